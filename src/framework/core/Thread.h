#pragma once
// Framework threads, the job interface, and the two long-lived threads that run jobs. No thread
// is ever terminated: when a stop wait runs out, the thread is logged and detached, and what it
// uses (its state, a threader's job and parameters) stays alive until it has left them.

#include "framework/core/Locks.h"
#include "framework/core/RefCountedObject.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace VX
{

// An operating-system thread created suspended, whose routine runs one callback and then
// signals its done event. Resume, HasExited and Stop may be called from any thread.
class Thread
{
public:
    using Callback = std::uint32_t (*)(void* userData);

    // The stop wait of the destructors; tests shorten it.
    static constexpr std::uint32_t kDefaultStopTimeoutMs = 60000;
    static std::uint32_t GetStopTimeout();
    static void SetStopTimeout(std::uint32_t timeoutMs);

    Thread(Callback callback, void* userData);
    explicit Thread(std::function<std::uint32_t()> body);
    // Stop with the stop time-out; a thread still running then is logged and detached.
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // True only for the call that let a never-resumed thread run.
    bool Resume();
    // True once the callback has returned, or when it never will because creation failed.
    bool HasExited();
    // Waits for the thread to finish (running a never-resumed one without its callback); false
    // when the wait ran out, or when called from the thread itself.
    bool Stop(std::uint32_t timeoutMs);
    bool SetPriority(std::int32_t priority);
    // There is no dynamic boost to switch; true when the thread exists.
    bool SetPriorityBoost(bool enable);

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<Platform::NativeThread> m_native;
};

// A job. DoWork runs on a threader's thread and must not destroy that threader; parameters is
// the threader's own reference to the job's parameter object and may be empty.
class LThreadWorker : public virtual LRefCountedObject
{
public:
    virtual VXRESULT DoWork(RCPtr<LRefCountedObject>& parameters) = 0;
};

// A named thread that runs the one job it is handed per trigger. Trigger, TriggerWithDoneEvent
// and IsBusy are called by one owning thread at a time.
class RetriggerableThreader : public IStringable
{
public:
    explicit RetriggerableThreader(const StringT<wchar_t, char>& name = StringT<wchar_t, char>());
    virtual ~RetriggerableThreader();
    RetriggerableThreader(const RetriggerableThreader&) = delete;
    RetriggerableThreader& operator=(const RetriggerableThreader&) = delete;

    // E_FAIL when stopping, still busy, the thread is gone, or the trigger could not be set.
    VXRESULT Trigger(const RCPtr<LThreadWorker>& job, const RCPtr<LRefCountedObject>& parameters,
                     std::int32_t priority);
    // As Trigger; the done event is reset now and set once the job has returned and the
    // threader is idle again. E_INVALIDARG for an empty event.
    VXRESULT TriggerWithDoneEvent(const RCPtr<LThreadWorker>& job, const RCPtr<LRefCountedObject>& parameters,
                                  const RCPtr<LEvent>& doneEvent, std::int32_t priority);
    bool IsBusy();
    // The result of the last DoWork.
    VXRESULT GetResult() const;

    StringT<wchar_t, char> ToString() const override { return m_name; }
    const StringT<wchar_t, char>& GetName() const { return m_name; }
    void SetName(const StringT<wchar_t, char>& name) { m_name = name; }

    // For owners that stop the thread themselves: set the stopping flag (final: every later
    // trigger fails), set the trigger, then Stop the thread.
    void SetStopping();
    bool IsStopping() const;
    Event& GetTrigger();
    Thread& GetThread() { return m_thread; }

    struct Core;

private:
    VXRESULT HandOver(const RCPtr<LThreadWorker>& job, const RCPtr<LRefCountedObject>& parameters,
                      const RCPtr<LEvent>& doneEvent, std::int32_t priority);

    std::shared_ptr<Core> m_core;
    StringT<wchar_t, char> m_name;
    Thread m_thread;
};

// A counted thread that runs its job each time its event is signalled or its interval runs
// out. Signals that arrive while the job runs collapse into one further run.
class LEventGatedThreader : public virtual LRefCountedObject
{
    struct Core;
    std::shared_ptr<Core> m_core;

public:
    LEventGatedThreader(const RCPtr<LEvent>& event, const RCPtr<LThreadWorker>& job,
                        const RCPtr<LRefCountedObject>& parameters, std::int32_t priority);
    ~LEventGatedThreader() override;

    // Time-out of each wait in milliseconds, INFINITE after construction. The owner changes it
    // at any time; the loop reads it before each wait.
    std::atomic<std::uint32_t>& mInterval;
    // True while DoWork runs; written by the loop only.
    const std::atomic<bool>& mIsRunning;

private:
    Thread m_thread;
};

} // namespace VX
