#include "platform/Thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace VX::Platform
{

namespace
{
std::atomic<std::uint32_t> g_failingCreations{0};

// Out of the nice range: the first priority is always applied (threads inherit their creator's).
constexpr int kNiceUnknown = 1000;

bool TakeInjectedFailure()
{
    std::uint32_t left = g_failingCreations.load();
    while (left > 0 && !g_failingCreations.compare_exchange_weak(left, left - 1))
    {
    }
    return left > 0;
}

// Nice values for the framework's priorities; a raise above normal usually needs privileges.
std::optional<int> NiceValueOf(std::int32_t priority)
{
    switch (priority)
    {
    case THREAD_PRIORITY_IDLE: return 19;
    case THREAD_PRIORITY_LOWEST: return 10;
    case THREAD_PRIORITY_BELOW_NORMAL: return 5;
    case THREAD_PRIORITY_NORMAL: return 0;
    case THREAD_PRIORITY_ABOVE_NORMAL: return -5;
    case THREAD_PRIORITY_HIGHEST: return -10;
    case THREAD_PRIORITY_TIME_CRITICAL: return -20;
    default: return std::nullopt;
    }
}
} // namespace

// Shared by the owner and the thread, so that a detached thread keeps its body alive.
struct NativeThread::Control
{
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;   // the thread has published its id
    bool resumed = false;   // the gate is open
    bool cancelled = false; // the body must not run
    std::atomic<pid_t> id{0};
    std::atomic<bool> finished{false};
    // As last applied; before the thread has started, what it applies to itself when it does.
    std::atomic<int> nice{kNiceUnknown};
    bool released = false;  // joined or detached
    pthread_t handle{};
    std::function<void()> body;
};

namespace
{
void* Trampoline(void* argument)
{
    auto* passed = static_cast<std::shared_ptr<NativeThread::Control>*>(argument);
    std::shared_ptr<NativeThread::Control> control = std::move(*passed);
    delete passed;
    bool run = false;
    {
        std::unique_lock lock(control->mutex);
        control->id = gettid();
        if (const int nice = control->nice.load(); nice != kNiceUnknown)
            (void)setpriority(PRIO_PROCESS, static_cast<id_t>(control->id.load()), nice);
        control->started = true;
        control->changed.notify_all();
        control->changed.wait(lock, [&] { return control->resumed; });
        run = !control->cancelled;
    }
    if (run)
        control->body();
    control->finished = true;
    return nullptr;
}
} // namespace

std::unique_ptr<NativeThread> NativeThread::CreateSuspended(std::function<void()> body)
{
    if (TakeInjectedFailure())
        return nullptr;
    auto control = std::make_shared<Control>();
    control->body = std::move(body);
    auto* passed = new std::shared_ptr<Control>(control);
    if (pthread_create(&control->handle, nullptr, Trampoline, passed) != 0)
    {
        delete passed;
        return nullptr;
    }
    // The new thread is not waited for: a priority set before it starts is applied by the
    // thread itself, before its body runs.
    return std::unique_ptr<NativeThread>(new NativeThread(std::move(control)));
}

NativeThread::NativeThread(std::shared_ptr<Control> control) : m_control(std::move(control))
{
}

NativeThread::~NativeThread()
{
    {
        std::lock_guard lock(m_control->mutex);
        if (!m_control->resumed)
        {
            m_control->cancelled = true;
            m_control->resumed = true;
            m_control->changed.notify_all();
        }
    }
    Detach();
}

void NativeThread::Resume()
{
    std::lock_guard lock(m_control->mutex);
    m_control->resumed = true;
    m_control->changed.notify_all();
}

bool NativeThread::SetPriority(std::int32_t priority)
{
    const std::optional<int> nice = NiceValueOf(priority);
    if (!nice)
        return false;
    {
        std::lock_guard lock(m_control->mutex);
        if (!m_control->started)
        {
            m_control->nice = *nice;
            return true;
        }
    }
    // Refused changes (no privilege) and a thread that has ended are not failures. Jobs carry
    // their priority, so most calls change nothing and skip the system call.
    if (!m_control->finished && m_control->nice.exchange(*nice) != *nice)
        (void)setpriority(PRIO_PROCESS, static_cast<id_t>(m_control->id), *nice);
    return true;
}

void NativeThread::Join()
{
    if (m_control->released)
        return;
    m_control->released = true;
    pthread_join(m_control->handle, nullptr);
}

void NativeThread::Detach()
{
    if (m_control->released)
        return;
    m_control->released = true;
    pthread_detach(m_control->handle);
}

bool NativeThread::IsCurrentThread() const
{
    // Before the thread has published its id, no caller is that thread.
    return gettid() == m_control->id.load();
}

std::uint32_t NativeThread::GetId() const
{
    std::unique_lock lock(m_control->mutex);
    m_control->changed.wait(lock, [&] { return m_control->started; });
    return static_cast<std::uint32_t>(m_control->id.load());
}

void FailNextThreadCreations(std::uint32_t count)
{
    g_failingCreations = count;
}

} // namespace VX::Platform
