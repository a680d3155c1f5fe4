/*
 * Runs callables and reference-counted jobs on native threads, from a suspended start to a timed
 * wait for the end. A thread's state is shared between its owner and its routine, so a thread that
 * overruns the timeout can be detached and still keep what it uses. Two loops build on this: one
 * sleeps until a job is handed over, the other reruns one fixed job whenever its event is set or
 * an interval passes. Their destructors raise a stop flag, wake the loop and only then wait,
 * because stopping a thread does not interrupt its body.
 */
#include "framework/core/Thread.h"

#include "framework/core/Holder.h"
#include "framework/core/detail/DebugLog.h"

#include <exception>
#include <string>

namespace VX
{

namespace
{
std::atomic<std::uint32_t> g_stopTimeoutMs{Thread::kDefaultStopTimeoutMs};

// Bits of the run state.
constexpr std::int32_t kLetRun = 1;
// Makes the routine pass through without calling the body. With kLetRun (value 3) it marks a
// thread let go only to end; alone (value 2) it marks one that could not be created.
constexpr std::int32_t kSkipCallback = 2;

// An exception must not leave a thread: it would end the program.
template <class F>
std::uint32_t Guarded(const char* what, F&& call)
{
    try
    {
        return static_cast<std::uint32_t>(call());
    }
    catch (const std::exception& e)
    {
        detail::WriteDebugLine(std::string(what) + " threw: " + e.what());
    }
    catch (...)
    {
        detail::WriteDebugLine(std::string(what) + " threw");
    }
    // A throw looks like a returned E_FAIL: RunJob casts the same 32 bits back to a VXRESULT.
    return static_cast<std::uint32_t>(E_FAIL);
}

VXRESULT RunJob(LThreadWorker& job, RCPtr<LRefCountedObject>& parameters)
{
    return static_cast<VXRESULT>(Guarded("VX::LThreadWorker::DoWork", [&] { return job.DoWork(parameters); }));
}
} // namespace

// Shared by the owner and the routine, so that a detached thread keeps it.
struct Thread::State
{
    std::function<std::uint32_t()> body;
    SpinLock lock;
    std::atomic<std::int32_t> runState{0}; // written under the lock
    std::atomic<bool> started{false};
    TrafficLight startedSignal; // set with the started flag, so that Stop need not poll
    RCPtr<LWrapper<TrafficLight>> done;

    void Run()
    {
        RCPtr<LWrapper<TrafficLight>> keep = done;
        // The signal starts out set, so it must be reset before the started flag rises; otherwise
        // HasExited could report a thread as ended that has just begun.
        keep->Reset();
        started = true;
        startedSignal.Set();
        if (!(runState & kSkipCallback))
            (void)Guarded("VX::Thread callback", body);
        keep->Set();
    }
};

std::uint32_t Thread::GetStopTimeout()
{
    return g_stopTimeoutMs;
}

void Thread::SetStopTimeout(std::uint32_t timeoutMs)
{
    g_stopTimeoutMs = timeoutMs;
}

// Only the pointer is captured, so userData must stay valid until the callback returns, even on a
// detached thread.
Thread::Thread(Callback callback, void* userData) : Thread([callback, userData] { return callback(userData); })
{
}

Thread::Thread(std::function<std::uint32_t()> body) : m_state(std::make_shared<State>())
{
    m_state->body = std::move(body);
    // A thread that is not running counts as done.
    m_state->done = RCPtr<LWrapper<TrafficLight>>::New();
    m_state->done->Set();
    m_native = Platform::NativeThread::CreateSuspended([state = m_state] { state->Run(); });
    // Without a native thread the state is 2: Resume refuses, HasExited is true and Stop returns
    // before it touches m_native.
    m_state->runState = m_native ? 0 : kSkipCallback;
}

Thread::~Thread()
{
    const std::uint32_t timeoutMs = GetStopTimeout();
    const bool stopped = Stop(timeoutMs);
    if (!m_native)
        return;
    if (stopped)
    {
        m_native->Join();
        return;
    }
    const std::string id = std::to_string(m_native->GetId());
    detail::WriteDebugLine(m_native->IsCurrentThread()
                               ? "VX::Thread::~Thread : thread " + id + " destroyed its own thread object; detached"
                               : "VX::Thread::~Thread : thread " + id + " did not stop within " +
                                     std::to_string(timeoutMs) + " ms; detached");
    m_native->Detach();
}

// Works once. State 0 is the only one accepted, so a second call, or one after Stop has let the
// thread go, returns false.
bool Thread::Resume()
{
    SpinLockGuard guard(m_state->lock);
    if (m_state->runState != 0)
        return false;
    m_state->runState = kLetRun;
    m_native->Resume();
    return true;
}

// Before the routine has begun, states 0, 1 and 3 all count as not exited; only 2, a failed
// creation, counts as exited.
bool Thread::HasExited()
{
    SpinLockGuard guard(m_state->lock);
    if (m_state->started)
        return m_state->done->IsSet();
    if (m_state->runState & kLetRun)
        return false;
    return (m_state->runState & kSkipCallback) != 0;
}

// Waits for the end but does not ask the body to finish; the caller must arrange that first. The
// timeout limits only the wait for the done signal, not the wait for the start.
bool Thread::Stop(std::uint32_t timeoutMs)
{
    if (HasExited())
        return true;
    if (m_native->IsCurrentThread())
        return false;
    SpinLockGuard guard(m_state->lock);
    if (!(m_state->runState & kLetRun))
    {
        // A thread never resumed is let go with state 3, so the routine sets its signals without
        // running the body and the native thread can be joined.
        m_state->runState = kLetRun | kSkipCallback;
        m_native->Resume();
    }
    // Until the routine resets it, the done signal is still set from the constructor; waiting for
    // the start first keeps that from passing as the end.
    m_state->startedSignal.Wait(INFINITE);
    return m_state->done->Wait(timeoutMs) == WAIT_OBJECT_0;
}

bool Thread::SetPriority(std::int32_t priority)
{
    return m_native && m_native->SetPriority(priority);
}

bool Thread::SetPriorityBoost(bool)
{
    return m_native != nullptr;
}

// ---- RetriggerableThreader

// What the loop uses; shared with the thread so that a detached loop keeps it.
struct RetriggerableThreader::Core
{
    Event trigger{true};
    std::atomic<bool> busy{false};
    std::atomic<bool> stopping{false};
    RCPtr<LEvent> doneEvent;
    RCPtr<LThreadWorker> job;
    RCPtr<LRefCountedObject> parameters;
    std::atomic<VXRESULT> result{S_OK};

    std::uint32_t Loop()
    {
        while (!stopping)
        {
            trigger.Wait(INFINITE);
            if (!stopping && job)
                result = RunJob(*job, parameters);
            LetGo();
        }
        // A job handed over just before the stop never ran: let go of it too, since a job
        // may hold the threader's owner.
        LetGo();
        return 0;
    }

    // Drops what the last trigger handed over; idle before the done event tells anyone.
    void LetGo()
    {
        parameters = nullptr;
        job = nullptr;
        // Once busy falls, the next hand-over may replace doneEvent, so it is moved to a local
        // first. Setting it last lets a waiter trigger again without being refused as busy.
        RCPtr<LEvent> done = doneEvent;
        doneEvent = RCPtr<LEvent>::Null;
        busy = false;
        if (done)
            done->Set();
    }
};

RetriggerableThreader::RetriggerableThreader(const StringT<wchar_t, char>& name)
    : m_core(std::make_shared<Core>()), m_name(name), m_thread([core = m_core] { return core->Loop(); })
{
    m_thread.SetPriorityBoost(false);
    m_thread.Resume();
}

RetriggerableThreader::~RetriggerableThreader()
{
    SetStopping();
    m_core->trigger.Set();
    (void)m_thread.Stop(Thread::GetStopTimeout());
}

VXRESULT RetriggerableThreader::Trigger(const RCPtr<LThreadWorker>& job, const RCPtr<LRefCountedObject>& parameters,
                                        std::int32_t priority)
{
    return HandOver(job, parameters, RCPtr<LEvent>::Null, priority);
}

VXRESULT RetriggerableThreader::TriggerWithDoneEvent(const RCPtr<LThreadWorker>& job,
                                                     const RCPtr<LRefCountedObject>& parameters,
                                                     const RCPtr<LEvent>& doneEvent, std::int32_t priority)
{
    if (!doneEvent)
        return E_INVALIDARG;
    return HandOver(job, parameters, doneEvent, priority);
}

// Holds one job at a time and does not queue: a call while a job is pending or running gets
// E_FAIL.
VXRESULT RetriggerableThreader::HandOver(const RCPtr<LThreadWorker>& job, const RCPtr<LRefCountedObject>& parameters,
                                         const RCPtr<LEvent>& doneEvent, std::int32_t priority)
{
    if (m_core->stopping || IsBusy())
        return E_FAIL;
    // A thread that never started or has ended would leave the job unrun.
    if (m_thread.HasExited())
        return E_FAIL;
    (void)m_thread.SetPriority(priority);
    // The loop reads these fields without a lock, so they are stored before the trigger wakes it.
    // The done event is reset before that too, or a quick job's signal could be wiped out.
    m_core->job = job;
    m_core->parameters = parameters;
    m_core->doneEvent = doneEvent;
    if (doneEvent)
        doneEvent->Reset();
    m_core->busy = true;
    return m_core->trigger.Set() ? S_OK : E_FAIL;
}

bool RetriggerableThreader::IsBusy()
{
    // A thread that has ended can no longer clear the flag itself.
    if (m_core->busy && m_thread.HasExited())
        m_core->busy = false;
    return m_core->busy;
}

// S_OK until a first job has run, then the latest job's result, stored before its done event is
// set. A job dropped by a stop also sets its done event but leaves the earlier result.
VXRESULT RetriggerableThreader::GetResult() const
{
    return m_core->result;
}

// Does not wake the loop; one asleep on the trigger notices the flag only after the trigger is
// set.
void RetriggerableThreader::SetStopping()
{
    m_core->stopping = true;
}

bool RetriggerableThreader::IsStopping() const
{
    return m_core->stopping;
}

Event& RetriggerableThreader::GetTrigger()
{
    return m_core->trigger;
}

// ---- LEventGatedThreader

struct LEventGatedThreader::Core
{
    RCPtr<LEvent> event;
    std::atomic<bool> stop{false};
    RCPtr<LThreadWorker> job;
    RCPtr<LRefCountedObject> parameters;
    std::atomic<std::uint32_t> interval{INFINITE};
    std::atomic<bool> isRunning{false};

    std::uint32_t Loop()
    {
        while (!stop)
        {
            // Runs the job also when the wait fails.
            event->Wait(interval);
            // Checked again after the wait, so the destructor's wake-up does not run the job once
            // more.
            if (stop)
                break;
            if (job)
            {
                isRunning = true;
                (void)RunJob(*job, parameters);
                isRunning = false;
            }
        }
        return 0;
    }
};

LEventGatedThreader::LEventGatedThreader(const RCPtr<LEvent>& event, const RCPtr<LThreadWorker>& job,
                                         const RCPtr<LRefCountedObject>& parameters, std::int32_t priority)
    : m_core(std::make_shared<Core>()), mInterval(m_core->interval), mIsRunning(m_core->isRunning),
      m_thread([core = m_core] { return core->Loop(); })
{
    // The thread is still suspended here, so the fields can be filled without a lock; Resume must
    // stay last.
    m_core->event = event ? event : RCPtr<LEvent>::New();
    m_core->job = job;
    m_core->parameters = parameters;
    (void)m_thread.SetPriority(priority);
    (void)m_thread.SetPriorityBoost(false);
    (void)m_thread.Resume();
}

LEventGatedThreader::~LEventGatedThreader()
{
    m_core->stop = true;
    // Also sets the caller's own event if one was passed in.
    m_core->event->Set();
    (void)m_thread.Stop(Thread::GetStopTimeout());
}

} // namespace VX
