#pragma once
// An in-process splash display for tests: installed as the splash display factory while it
// lives, it records the window and every picture shown. Any thread.

#include "platform/SplashWindow.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace VX::Platform::Testing
{

class FakeSplashDisplay
{
public:
    // alpha: whether a compositor runs.
    explicit FakeSplashDisplay(bool alpha = false);
    ~FakeSplashDisplay();
    FakeSplashDisplay(const FakeSplashDisplay&) = delete;
    FakeSplashDisplay& operator=(const FakeSplashDisplay&) = delete;

    void SetWorkArea(Rect area);
    void FailOpen(bool fail);
    void FailCreate(bool fail);

    struct Picture
    {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::vector<std::uint32_t> pixels; // premultiplied ARGB
        std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    };
    std::vector<Picture> GetPictures() const;
    Rect GetWindowRect() const;
    std::string GetClassName() const;
    std::thread::id GetWindowThread() const;
    int GetOpenCount() const;
    bool IsWindowUp() const;

    // Bounded waits; false on time-out.
    bool WaitForPicture(const std::function<bool(const Picture&)>& test, int timeoutMs = 5000) const;
    bool WaitForPictureCount(std::size_t count, int timeoutMs = 5000) const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    SplashDisplayFactory m_previous;
};

} // namespace VX::Platform::Testing
