// On the X server too, another thread's invalidation wakes a loop blocked in poll().
#include "platform/WindowSystem.h"
#include "platform/testing/DisplayLock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <latch>
#include <thread>

namespace
{

using namespace VX::Platform;

struct PaintRecorder : IWindowEvents
{
    void OnPaint(const PaintEvent& e) override
    {
        paints.push_back(e);
        if (onPaint)
            onPaint(e);
    }
    std::vector<PaintEvent> paints;
    std::function<void(const PaintEvent&)> onPaint;
};

TEST(X11WindowThreads, another_threads_invalidation_wakes_the_loop_waiting_on_the_server)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no X server";
    // The window goes on the run's shared server, where other tests read pixels and send input.
    Testing::DisplayLock lock;
    WindowStatus status = WindowStatus::Ok;
    auto system = WindowSystem::Open(status);
    if (!system)
        GTEST_SKIP() << "no X server: " << WindowStatusText(status);

    PaintRecorder events;
    std::unique_ptr<VX::Platform::Window> window;
    WindowOptions options;
    options.rect = {50, 50, 120, 90};
    ASSERT_EQ(system->CreateWindow(options, events, window), WindowStatus::Ok);
    window->Show(ShowCommand::ShowNoActivate);

    // Once the first picture is up and the loop idles, the other thread asks for a part again;
    // nothing but that request can end the wait (no timer runs).
    std::latch idle(1);
    bool exposed = false, signalled = false;
    const Rect asked{7, 8, 9, 10};
    auto covers = [&](const PaintEvent& e) {
        return std::any_of(e.rects.begin(), e.rects.end(), [&](const Rect& r) { return Intersect(r, asked) == asked; });
    };
    events.onPaint = [&](const PaintEvent& e) {
        if (signalled && covers(e))
            system->Quit(0);
        exposed = true;
    };
    system->SetIdleHandler([&](int) {
        if (exposed && !signalled)
        {
            signalled = true;
            idle.count_down();
        }
        return false;
    });
    std::thread other([&] {
        idle.wait();
        window->Invalidate({7, 8, 9, 10});
    });
    EXPECT_EQ(system->Run(), 0);
    other.join();
    EXPECT_TRUE(covers(events.paints.back()));
}

} // namespace
