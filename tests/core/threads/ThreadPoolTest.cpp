/*
 * Checks how the thread pool hands jobs to its workers: at once when one is idle, otherwise
 * through a queue ordered by priority and then by arrival. Jobs report to a shared Record, whose
 * semaphores tell the test when a job has started or ended and whose list keeps the order of
 * finishing. Gated jobs keep a worker busy until the test opens them, which makes the state of the
 * queue predictable. The Record is declared before the pool, because jobs hold just a reference to
 * it.
 */
#include "framework/core/ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

namespace
{

using VX::LThreadPool;
using VX::RCPtr;
using namespace std::chrono_literals;

constexpr auto kBound = 10s; // a lost job fails the test instead of hanging it

struct Record
{
    std::mutex mutex;
    std::vector<std::string> finished;
    std::counting_semaphore<> started{0};
    std::counting_semaphore<> done{0};

    // Uses up one permit per started job, so a later call waits for further starts. The bound
    // applies to each permit, not to the whole call.
    bool AwaitStarted(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            if (!started.try_acquire_for(kBound))
                return false;
        return true;
    }
    // Counts ends not yet awaited: after AwaitDone(2), a following AwaitDone() waits for a third
    // job.
    bool AwaitDone(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            if (!done.try_acquire_for(kBound))
                return false;
        return true;
    }
    // Returns a copy made under the lock, so the caller can compare it while jobs are still
    // finishing.
    std::vector<std::string> Finished()
    {
        std::lock_guard lock(mutex);
        return finished;
    }
};

// Records its name when it ends; a gated job runs until its gate opens.
class Job : public VX::LThreadWorker
{
public:
    Job(std::string name, Record& record, bool gated = false) : m_name(std::move(name)), m_record(record), m_gated(gated) {}

    VXRESULT DoWork(RCPtr<VX::LRefCountedObject>&) override
    {
        m_record.started.release();
        // If the gate stays shut, the job still ends after the bound and frees its worker.
        if (m_gated)
            (void)m_gate.try_acquire_for(kBound);
        {
            std::lock_guard lock(m_record.mutex);
            m_record.finished.push_back(m_name);
        }
        // Released after the name is stored, so a test that gets this permit finds the name in
        // Finished().
        m_record.done.release();
        return S_OK;
    }
    VX::StringT<wchar_t, char> ToString() const override
    {
        return VX::StringT<wchar_t, char>(std::wstring(m_name.begin(), m_name.end()).c_str());
    }
    // May come before the job reaches its gate, since the semaphore keeps the permit. It can keep
    // just one, so open a job once.
    void Open() { m_gate.release(); }

private:
    std::string m_name;
    Record& m_record;
    bool m_gated;
    std::binary_semaphore m_gate{0};
};

using Names = std::vector<std::string>;

RCPtr<Job> MakeJob(const std::string& name, Record& record, bool gated = false)
{
    return RCPtr<Job>(new Job(name, record, gated));
}

RCPtr<LThreadPool> MakePool(int workers)
{
    return RCPtr<LThreadPool>(new LThreadPool(workers, THREAD_PRIORITY_HIGHEST));
}

TEST(LThreadPool, idle_worker_takes_a_job_at_once_and_is_named_after_it)
{
    Record record;
    auto pool = MakePool(1);
    EXPECT_TRUE(pool->ToString() == L"Unnamed ThreadPool");
    EXPECT_TRUE(pool->GetQueueThreader().ToString() == L"LThreadPool::mQueueThreader");
    EXPECT_TRUE(pool->GetWorker(0).ToString().IsEmpty());

    EXPECT_EQ(pool->TryRunOnIdleWorker(MakeJob("first", record), nullptr, THREAD_PRIORITY_NORMAL), 0);
    ASSERT_TRUE(record.AwaitDone());
    // The done permit is released inside DoWork, so the worker may not be idle yet. Execute copes
    // with both cases, while TryRunOnIdleWorker could return -1 here.
    pool->Execute(MakeJob("second", record), nullptr, THREAD_PRIORITY_NORMAL);
    ASSERT_TRUE(record.AwaitDone());
    EXPECT_EQ(record.Finished(), (Names{"first", "second"}));
    EXPECT_TRUE(pool->GetWorker(0).ToString() == L"second");
}

TEST(LThreadPool, one_worker_runs_queued_jobs_in_arrival_order_without_overtaking)
{
    Record record;
    auto pool = MakePool(1);
    auto blocker = MakeJob("blocker", record, true);
    auto first = MakeJob("1", record, true);
    pool->Execute(blocker, nullptr, THREAD_PRIORITY_NORMAL);
    // Without this wait the blocker might not have left the queue yet, and the count of 3 below
    // would be uncertain.
    ASSERT_TRUE(record.AwaitStarted());
    pool->Execute(first, nullptr, THREAD_PRIORITY_NORMAL);
    pool->Execute(MakeJob("2", record), nullptr, THREAD_PRIORITY_NORMAL);
    pool->Execute(MakeJob("3", record), nullptr, THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(pool->GetQueuedCount(), 3u);
    // The only worker is held by the blocker, so the job is refused and not queued; "sneak" is
    // missing from the final list.
    EXPECT_EQ(pool->TryRunOnIdleWorker(MakeJob("sneak", record), nullptr, THREAD_PRIORITY_NORMAL), -1);

    blocker->Open();
    ASSERT_TRUE(record.AwaitStarted()); // "1" runs
    pool->Execute(MakeJob("4", record), nullptr, THREAD_PRIORITY_NORMAL);
    first->Open();
    // Right as a worker turns idle, a new job must still queue behind the others.
    pool->Execute(MakeJob("5", record), nullptr, THREAD_PRIORITY_NORMAL);
    // No end has been awaited before, so this covers the blocker and jobs 1 to 5.
    ASSERT_TRUE(record.AwaitDone(6));
    EXPECT_EQ(record.Finished(), (Names{"blocker", "1", "2", "3", "4", "5"}));
}

TEST(LThreadPool, queued_jobs_run_highest_priority_first)
{
    Record record;
    auto pool = MakePool(1);
    auto blocker = MakeJob("blocker", record, true);
    pool->Execute(blocker, nullptr, THREAD_PRIORITY_NORMAL);
    ASSERT_TRUE(record.AwaitStarted());
    // Queued as 0, 2, 1, 2 while the blocker holds the worker. Both jobs of priority 2 run first,
    // in arrival order, then 1, then 0.
    pool->Execute(MakeJob("p0", record), nullptr, 0);
    pool->Execute(MakeJob("p2", record), nullptr, 2);
    pool->Execute(MakeJob("p1", record), nullptr, 1);
    pool->Execute(MakeJob("p2b", record), nullptr, 2);
    blocker->Open();
    ASSERT_TRUE(record.AwaitDone(5));
    EXPECT_EQ(record.Finished(), (Names{"blocker", "p2", "p2b", "p1", "p0"}));
}

TEST(LThreadPool, queued_job_goes_to_the_first_worker_that_finishes)
{
    Record record;
    auto pool = MakePool(2);
    auto a = MakeJob("a", record, true);
    auto b = MakeJob("b", record, true);
    pool->Execute(a, nullptr, THREAD_PRIORITY_NORMAL);
    pool->Execute(b, nullptr, THREAD_PRIORITY_NORMAL);
    // Both workers must be held before the next job is posted, or it would start at once.
    ASSERT_TRUE(record.AwaitStarted(2));
    pool->Execute(MakeJob("queued", record), nullptr, THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(pool->GetQueuedCount(), 1u);
    b->Open();
    // Job a is still gated, so the two ends can be those of b and of the queued job alone.
    ASSERT_TRUE(record.AwaitDone(2));
    EXPECT_EQ(record.Finished(), (Names{"b", "queued"}));
    // The worker names show where the job went: worker 1 was freed by b, while worker 0 still
    // carries a.
    EXPECT_TRUE(pool->GetWorker(1).ToString() == L"queued");
    EXPECT_TRUE(pool->GetWorker(0).ToString() == L"a");
    a->Open();
    ASSERT_TRUE(record.AwaitDone());
}

TEST(LThreadPool, shut_down_or_empty_pool_drops_jobs)
{
    Record record;
    auto pool = MakePool(1);
    auto blocker = MakeJob("blocker", record, true);
    pool->Execute(blocker, nullptr, THREAD_PRIORITY_NORMAL);
    ASSERT_TRUE(record.AwaitStarted());
    RCPtr<Job> queued = MakeJob("queued", record);
    pool->Execute(queued, nullptr, THREAD_PRIORITY_NORMAL);
    // One reference is the test's own, the other the queue's.
    EXPECT_EQ(queued->GetRefCount(), 2) << "held by the queue";
    blocker->Open();
    // The freed worker may or may not take the queued job before the shutdown does, so the test
    // accepts either outcome and checks just that the reference is gone.
    pool->Shutdown();
    EXPECT_EQ(pool->GetWorkerCount(), 0);
    pool->Execute(MakeJob("late", record), nullptr, THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(pool->TryRunOnIdleWorker(MakeJob("late", record), nullptr, THREAD_PRIORITY_NORMAL), -1);
    EXPECT_EQ(pool->GetQueuedCount(), 0u);
    pool->Shutdown();
    EXPECT_EQ(queued->GetRefCount(), 1) << "dropped unrun or run, never kept";
    for (const auto& name : record.Finished())
        EXPECT_NE(name, "late");

    // With no workers a queued job could never run, so the pool must drop it rather than keep it.
    auto empty = MakePool(0);
    empty->Execute(MakeJob("nowhere", record), nullptr, THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(empty->GetQueuedCount(), 0u);
}

TEST(LThreadPool, jobs_from_several_threads_all_run_once)
{
    constexpr int kThreads = 4;
    constexpr int kJobs = 50;
    Record record;
    auto pool = MakePool(3);
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            // Each name is unique, such as "2:17", and i % 3 spreads the jobs over priorities 0 to
            // 2.
            for (int i = 0; i < kJobs; ++i)
                pool->Execute(MakeJob(std::to_string(t) + ":" + std::to_string(i), record), nullptr, i % 3);
        });
    for (auto& poster : posters)
        poster.join();
    ASSERT_TRUE(record.AwaitDone(kThreads * kJobs));
    auto names = record.Finished();
    std::sort(names.begin(), names.end());
    // Sorting puts equal names side by side, so this finds a job that ran twice. With 200 names
    // and no duplicates, each job ran once.
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kThreads * kJobs));
}

} // namespace
