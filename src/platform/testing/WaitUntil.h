#pragma once
// Tests wait for the state they need, looked at every few milliseconds, never for a fixed time.

#include <chrono>
#include <functional>
#include <thread>

namespace VX::Platform::Testing
{

// True once done holds; false when it still does not once the limit has passed.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace VX::Platform::Testing
