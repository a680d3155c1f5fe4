#pragma once
// Operating-system threads: created suspended, resumed once, prioritised. A thread is never
// terminated; its owner joins it or, when it cannot wait any longer, detaches it.

#include <cstdint>
#include <functional>
#include <memory>

// Thread priorities as the framework passes them with each job.
inline constexpr std::int32_t THREAD_PRIORITY_IDLE = -15;
inline constexpr std::int32_t THREAD_PRIORITY_LOWEST = -2;
inline constexpr std::int32_t THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr std::int32_t THREAD_PRIORITY_NORMAL = 0;
inline constexpr std::int32_t THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr std::int32_t THREAD_PRIORITY_HIGHEST = 2;
inline constexpr std::int32_t THREAD_PRIORITY_TIME_CRITICAL = 15;

namespace VX::Platform
{

class NativeThread
{
public:
    // The body runs on the new thread once Resume is called. Null when no thread could be made.
    static std::unique_ptr<NativeThread> CreateSuspended(std::function<void()> body);

    // Detaches a thread that was neither joined nor detached.
    ~NativeThread();
    NativeThread(const NativeThread&) = delete;
    NativeThread& operator=(const NativeThread&) = delete;

    // Lets the body run; later calls do nothing.
    void Resume();
    // False only for a value that is not one of the THREAD_PRIORITY_* constants. Where the
    // system does not allow the change, it is ignored and reported as done.
    bool SetPriority(std::int32_t priority);
    // Blocks until the body has returned and the thread has ended. Not from the thread itself.
    void Join();
    // The thread ends on its own; it keeps its body (and what the body holds) alive until then.
    void Detach();

    bool IsCurrentThread() const;
    // Waits for the new thread to have started, if it has not yet.
    std::uint32_t GetId() const;

    struct Control;

private:
    explicit NativeThread(std::shared_ptr<Control> control);
    std::shared_ptr<Control> m_control;
};

// Test seam: the next count thread creations fail as if the system had refused them.
void FailNextThreadCreations(std::uint32_t count);

} // namespace VX::Platform
