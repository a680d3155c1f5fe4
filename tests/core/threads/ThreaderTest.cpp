/*
 * Checks two classes that run jobs on a thread of their own: one is handed a job by each trigger
 * call, the other repeats a fixed job when its event is signalled or its interval runs out. A job
 * signals started and can be held until proceed is set, so a test can examine the threader in
 * mid-run. Reference counts then show whether job and parameters were let go. The captured log
 * tells a normal stop, which writes nothing, from a detach.
 */
#include "ThreadTestSupport.h"

#include "platform/Thread.h"

#include <gtest/gtest.h>

namespace
{

using namespace ThreadTest;
using VX::RCPtr;

TEST(RetriggerableThreader, runs_the_handed_job_with_its_parameters_and_signals_when_idle)
{
    VX::RetriggerableThreader threader(L"worker");
    EXPECT_TRUE(threader.ToString() == L"worker");
    auto job = RCPtr<Job>::New();
    job->holdEachRun = true;
    auto parameters = RCPtr<VX::LRefCountedObject>::New();
    auto done = RCPtr<VX::LEvent>::New();
    // Signalled beforehand on purpose: if the hand-over did not reset it, the later wait would
    // return at once on this old signal.
    done->Set();

    ASSERT_EQ(threader.TriggerWithDoneEvent(job, parameters, done, THREAD_PRIORITY_NORMAL), S_OK);
    ASSERT_EQ(job->started.Wait(kBoundMs), WAIT_OBJECT_0);
    EXPECT_FALSE(done->IsSet()) << "the earlier signal was reset by the hand-over";
    EXPECT_TRUE(threader.IsBusy());
    EXPECT_EQ(job->lastParameters.load(), parameters.Get());

    job->proceed.Set();
    ASSERT_EQ(done->Wait(kBoundMs), WAIT_OBJECT_0);
    EXPECT_FALSE(threader.IsBusy()) << "idle before the done event is signalled";
    EXPECT_EQ(threader.GetResult(), 7);
    // Can be checked right after the wait because the threader drops its references before it
    // signals done. The one left is the test's own.
    EXPECT_EQ(job->GetRefCount(), 1) << "the threader let go of the job";
    EXPECT_EQ(parameters->GetRefCount(), 1) << "and of its parameters";
}

TEST(RetriggerableThreader, refuses_a_new_job_while_one_runs_and_takes_it_afterwards)
{
    VX::RetriggerableThreader threader;
    EXPECT_TRUE(threader.ToString().IsEmpty());
    auto job = RCPtr<Job>::New();
    job->holdEachRun = true;
    auto other = RCPtr<Job>::New();
    auto done = RCPtr<VX::LEvent>::New();

    ASSERT_EQ(threader.TriggerWithDoneEvent(job, nullptr, done, THREAD_PRIORITY_NORMAL), S_OK);
    ASSERT_EQ(job->started.Wait(kBoundMs), WAIT_OBJECT_0);
    // The refused job is not kept for later: other->runs ends at 1, which comes from the accepted
    // hand-over below.
    EXPECT_EQ(threader.Trigger(other, nullptr, THREAD_PRIORITY_NORMAL), E_FAIL);
    job->proceed.Set();
    ASSERT_EQ(done->Wait(kBoundMs), WAIT_OBJECT_0);
    EXPECT_EQ(job->runs, 1) << "the running job was not disturbed";
    EXPECT_TRUE(job->proceedOk);

    ASSERT_EQ(threader.TriggerWithDoneEvent(other, nullptr, done, THREAD_PRIORITY_NORMAL), S_OK);
    ASSERT_EQ(done->Wait(kBoundMs), WAIT_OBJECT_0);
    EXPECT_EQ(other->runs, 1);
}

TEST(RetriggerableThreader, hand_overs_that_cannot_run_fail)
{
    auto job = RCPtr<Job>::New();
    {
        VX::RetriggerableThreader threader;
        // This call needs an event to signal; a caller without one uses Trigger.
        EXPECT_EQ(threader.TriggerWithDoneEvent(job, nullptr, nullptr, THREAD_PRIORITY_NORMAL), E_INVALIDARG);
        // From here on hand-overs are refused, even though the threader is idle.
        threader.SetStopping();
        EXPECT_EQ(threader.Trigger(job, nullptr, THREAD_PRIORITY_NORMAL), E_FAIL);
    }
    {
        // Must come before the constructor, so that the threader is left without a thread.
        VX::Platform::FailNextThreadCreations(1);
        VX::RetriggerableThreader noThread;
        auto done = RCPtr<VX::LEvent>::New();
        EXPECT_EQ(noThread.Trigger(job, nullptr, THREAD_PRIORITY_NORMAL), E_FAIL);
        EXPECT_EQ(noThread.TriggerWithDoneEvent(job, nullptr, done, THREAD_PRIORITY_NORMAL), E_FAIL)
            << "no caller may wait for a done event that never comes";
        EXPECT_FALSE(noThread.IsBusy());
    }
    // Both threaders are destroyed by now, so none of the four refused hand-overs can still run
    // the job.
    EXPECT_EQ(job->runs, 0);
}

TEST(RetriggerableThreader, a_throwing_job_is_logged_and_the_threader_goes_on)
{
    LogCapture log;
    VX::RetriggerableThreader threader;
    auto job = RCPtr<Job>::New();
    auto done = RCPtr<VX::LEvent>::New();
    job->throwText = "job failed";
    ASSERT_EQ(threader.TriggerWithDoneEvent(job, nullptr, done, THREAD_PRIORITY_NORMAL), S_OK);
    ASSERT_EQ(done->Wait(kBoundMs), WAIT_OBJECT_0);
    // The exception replaces the job's own result of 7 with E_FAIL, and the done event is still
    // signalled, so waiters are not left hanging.
    EXPECT_EQ(threader.GetResult(), E_FAIL);
    ASSERT_EQ(LogCapture::Taken().size(), 1u);
    EXPECT_NE(LogCapture::Taken()[0].find("job failed"), std::string::npos);

    // Changed after the done wait, when the first run is over, so the second one sees no text and
    // returns normally.
    job->throwText = nullptr;
    ASSERT_EQ(threader.TriggerWithDoneEvent(job, nullptr, done, THREAD_PRIORITY_NORMAL), S_OK);
    ASSERT_EQ(done->Wait(kBoundMs), WAIT_OBJECT_0);
    EXPECT_EQ(threader.GetResult(), 7);
}

TEST(RetriggerableThreader, destroying_an_idle_threader_stops_it_without_running_the_job_again)
{
    LogCapture log;
    auto job = RCPtr<Job>::New();
    {
        VX::RetriggerableThreader threader;
        auto done = RCPtr<VX::LEvent>::New();
        ASSERT_EQ(threader.TriggerWithDoneEvent(job, nullptr, done, THREAD_PRIORITY_NORMAL), S_OK);
        ASSERT_EQ(done->Wait(kBoundMs), WAIT_OBJECT_0);
    }
    // Read after the destructor has returned, so an extra run caused by the stop itself would make
    // this 2.
    EXPECT_EQ(job->runs, 1);
    EXPECT_TRUE(LogCapture::Taken().empty()) << "stopped, not detached";
}

TEST(RetriggerableThreader, a_job_still_running_after_the_stop_wait_keeps_its_job_and_parameters)
{
    LogCapture log;
    ScopedStopTimeout shortStop(1);
    VX::TrafficLight parametersGone;
    auto job = RCPtr<Job>::New();
    job->holdEachRun = true;
    {
        VX::RetriggerableThreader threader;
        // The witness is passed as a temporary, so after this call the threader's side holds the
        // sole reference to it.
        ASSERT_EQ(threader.Trigger(job, RCPtr<Witness>(new Witness(parametersGone)), THREAD_PRIORITY_NORMAL), S_OK);
        ASSERT_EQ(job->started.Wait(kBoundMs), WAIT_OBJECT_0);
    }
    EXPECT_FALSE(LogCapture::Taken().empty()) << "the detach is logged";
    EXPECT_FALSE(parametersGone.IsSet());
    // One reference is the test's and one belongs to the thread, which outlived its threader.
    EXPECT_EQ(job->GetRefCount(), 2) << "the detached thread still holds the job";
    job->proceed.Set();
    // The light is a local that the witness sets when destroyed, so the test must not return
    // before this.
    EXPECT_EQ(parametersGone.Wait(kBoundMs), WAIT_OBJECT_0);
    EXPECT_EQ(job->runs, 1);
}

TEST(LEventGatedThreader, with_no_interval_runs_once_per_signal_and_collapses_signals_during_a_run)
{
    auto event = RCPtr<VX::LEvent>::New();
    auto job = RCPtr<Job>::New();
    job->holdEachRun = true;
    auto parameters = RCPtr<VX::LRefCountedObject>::New();
    auto threader = RCPtr<VX::LEventGatedThreader>::New(event, job, parameters, THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(threader->mInterval, INFINITE);
    EXPECT_FALSE(threader->mIsRunning);

    event->Set();
    ASSERT_EQ(job->started.Wait(kBoundMs), WAIT_OBJECT_0);
    EXPECT_TRUE(threader->mIsRunning);
    EXPECT_EQ(job->lastParameters.load(), parameters.Get());
    // The first run is still held, so these signals arrive while the loop is not waiting. The
    // event is either set or not and keeps no count of them.
    for (int i = 0; i < 3; ++i)
        event->Set();
    job->proceed.Set();
    ASSERT_EQ(job->started.Wait(kBoundMs), WAIT_OBJECT_0);
    EXPECT_EQ(job->runs, 2);
    // Checked while the second run is held, so a timeout means that the loop took the signal and
    // none is left for a third run.
    EXPECT_EQ(event->Wait(0), WAIT_TIMEOUT) << "the three signals made one further run";

    // The second run may be waiting for proceed or just about to read this flag. Clearing the flag
    // and then setting proceed lets it end either way.
    job->holdEachRun = false;
    job->proceed.Set();
    // Drops the last reference, so the destructor stops the loop here, before the counts are read.
    threader = nullptr;
    EXPECT_EQ(job->runs, 2) << "no run after the stop";
    EXPECT_EQ(job->GetRefCount(), 1);
    EXPECT_TRUE(job->proceedOk);
}

TEST(LEventGatedThreader, runs_again_each_time_its_interval_runs_out)
{
    auto event = RCPtr<VX::LEvent>::New();
    auto job = RCPtr<Job>::New();
    auto threader = RCPtr<VX::LEventGatedThreader>::New(event, job, nullptr, THREAD_PRIORITY_NORMAL);
    threader->mInterval = 1;
    // The loop may already be in a wait with the infinite interval it started with, and the signal
    // wakes it from that. The runs after it come from the 1 ms timeouts.
    event->Set(); // the loop reads the interval before its next wait
    for (int run = 1; run <= 3; ++run)
        ASSERT_EQ(job->started.Wait(kBoundMs), WAIT_OBJECT_0) << "run " << run;
    threader->mInterval = INFINITE;
    // More runs may fit in before the interval is reset, so the exact number is not known.
    EXPECT_GE(job->runs, 3);
}

TEST(LEventGatedThreader, destroying_a_waiting_threader_returns_and_releases_its_job)
{
    LogCapture log;
    auto event = RCPtr<VX::LEvent>::New();
    auto job = RCPtr<Job>::New();
    {
        auto threader = RCPtr<VX::LEventGatedThreader>::New(event, job, nullptr, THREAD_PRIORITY_NORMAL);
        event->Set();
        // One finished start proves that the loop is up, so the destructor meets a live thread and
        // not one still starting.
        ASSERT_EQ(job->started.Wait(kBoundMs), WAIT_OBJECT_0);
    }
    EXPECT_EQ(job->runs, 1);
    EXPECT_EQ(job->GetRefCount(), 1);
    EXPECT_EQ(event->GetRefCount(), 1);
    EXPECT_TRUE(LogCapture::Taken().empty());
}

// The job holds the last reference to its own threader and drops it while it runs.
class SelfReleasingJob : public VX::LThreadWorker
{
public:
    explicit SelfReleasingJob(VX::TrafficLight& ran) : m_ran(ran) {}
    VXRESULT DoWork(RCPtr<VX::LRefCountedObject>&) override
    {
        // Runs the threader's destructor on the threader's own thread, in the middle of this job.
        // Waiting there for the thread to end would wait for this very call.
        threader = nullptr;
        // Set after the release, so the signal proves that the destructor came back.
        m_ran.Set();
        return S_OK;
    }
    RCPtr<VX::LEventGatedThreader> threader;

private:
    VX::TrafficLight& m_ran;
};

TEST(LEventGatedThreader, a_job_that_releases_its_own_threader_does_not_wait_for_itself)
{
    LogCapture log;
    VX::TrafficLight ran;
    VX::TrafficLight parametersGone;
    auto event = RCPtr<VX::LEvent>::New();
    auto job = RCPtr<SelfReleasingJob>::New(ran);
    // The threader needs its job at construction, so the job gets its pointer afterwards. The two
    // then hold each other until DoWork clears the pointer.
    job->threader = RCPtr<VX::LEventGatedThreader>::New(event, job, RCPtr<Witness>(new Witness(parametersGone)),
                                                       THREAD_PRIORITY_NORMAL);
    // Signalled once the pointer is in place, so the job has a threader to release.
    event->Set();
    ASSERT_EQ(ran.Wait(kBoundMs), WAIT_OBJECT_0);
    ASSERT_EQ(parametersGone.Wait(kBoundMs), WAIT_OBJECT_0) << "the loop ended and let go of everything";
    const auto lines = LogCapture::Taken();
    // The one expected line is the report of the self-destruction; a second line, such as one for
    // a failed stop, would fail here.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("destroyed its own thread object"), std::string::npos) << lines[0];
}

} // namespace
