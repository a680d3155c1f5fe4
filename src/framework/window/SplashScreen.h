#pragma once
// A start-up picture with a progress bar, shown by a thread of its own with its own connection
// to the display, so that it keeps painting while the UI thread loads. The UI thread talks to
// it only through posted messages. Its methods are called by one thread (the UI thread).

#include "framework/core/RefCountedObject.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace VX
{

namespace Platform
{
class ISplashDisplay;
}

class LBitmap;

class SplashScreen
{
public:
    // The thread's messages.
    static constexpr std::uint32_t kSetProgress = 1026;
    static constexpr std::uint32_t kAnimateProgress = 1028;
    static constexpr std::uint32_t kSetBarColor = 1033;
    static constexpr std::uint32_t kQuit = 0x12;
    // The bar's colour message takes a 0x00BBGGRR colour; this one restores the default.
    static constexpr std::uint32_t kDefaultBarColor = 0xFF000000;

    SplashScreen();
    // Stops the thread.
    ~SplashScreen();
    SplashScreen(const SplashScreen&) = delete;
    SplashScreen& operator=(const SplashScreen&) = delete;

    // Keeps the first image given; later calls change nothing.
    void SetImage(const ConstRCPtr<LBitmap>& image);
    // Only when no thread exists: starts the thread and waits until its window is up or it gave
    // up (then "Error starting SplashThread" goes to the debug output). Answers whether the
    // window is up.
    bool Start();
    void SetProgress(std::int32_t position);
    // From position from to position to in seconds x 4 steps, one every 250 ms.
    void AnimateProgress(std::int32_t from, std::int32_t to, std::int32_t seconds);
    void SetBarColor(std::uint32_t colorRef);
    // Ends the thread and waits for it; the window is gone afterwards.
    void Stop();

    bool IsStarted() const { return m_thread.joinable(); }
    // The splash window's system handle while it is up, else 0.
    std::uint64_t GetWindowHandle() const { return m_windowHandle.load(); }

    // Waits shortened by tests: how long Start waits, and the animation's step.
    struct Timing
    {
        int startWaitMs = 5000;
        int stepMs = 250;
    };
    static Timing SetTiming(Timing timing);

private:
    struct Message
    {
        std::uint32_t id;
        std::uintptr_t wParam;
        std::intptr_t lParam;
    };

    void Post(std::uint32_t id, std::uintptr_t wParam, std::intptr_t lParam);
    void ThreadMain(std::vector<std::uint32_t> image, std::int32_t width, std::int32_t height, int stepMs);
    void SignalStarted(bool ok);

    std::vector<std::uint32_t> m_image; // straight ARGB, kept from SetImage
    std::int32_t m_imageWidth = 0;
    std::int32_t m_imageHeight = 0;
    bool m_hasImage = false;

    std::thread m_thread;
    std::atomic<std::uint64_t> m_windowHandle{0};

    // The thread's queue and its start signal.
    std::mutex m_lock;
    std::condition_variable m_startedSignal;
    bool m_startedSet = false;
    bool m_startedOk = false;
    bool m_accepting = false;
    std::deque<Message> m_messages;
    Platform::ISplashDisplay* m_display = nullptr; // the thread's, while its window is up
};

} // namespace VX
