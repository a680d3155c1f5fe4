// Other threads reach the loop only by posting and invalidating; both must wake a loop that is
// blocked waiting.
#include "platform/WindowSystem.h"
#include "platform/testing/FakeDisplay.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

namespace
{

using namespace VX::Platform;
using VX::Platform::Testing::FakeDisplay;

// Stores the paint before calling the hook, so a hook that quits the loop does not lose the paint
// that made it quit. An empty hook is skipped.
struct PaintRecorder : IWindowEvents
{
    void OnPaint(const PaintEvent& e) override
    {
        paints.push_back(e);
        if (onPaint)
            onPaint();
    }
    std::vector<PaintEvent> paints;
    std::function<void()> onPaint;
};

TEST(WindowLoopThreads, another_threads_invalidation_wakes_the_waiting_loop)
{
    FakeDisplay display;
    display.AllowRealWaits(10000);
    auto system = display.CreateSystem();
    PaintRecorder events;
    std::unique_ptr<Window> window;
    WindowOptions options;
    options.rect = {0, 0, 100, 100};
    ASSERT_EQ(system->CreateWindow(options, events, window), WindowStatus::Ok);
    window->Show(ShowCommand::ShowNoActivate);
    system->RunPending();
    // The paints from showing the window are dropped, so the count of 1 below covers only the
    // other thread's invalidation.
    events.paints.clear();

    // Holds the other thread back until the loop has gone idle; an earlier invalidation could be
    // painted without waking anything.
    std::latch idle(1);
    bool signalled = false;
    system->SetIdleHandler([&](int) {
        // The handler may be called again, but a latch of 1 may be counted down only once.
        if (!signalled)
        {
            signalled = true;
            idle.count_down();
        }
        return false;
    });
    events.onPaint = [&] { system->Quit(0); };
    std::thread other([&] {
        idle.wait();
        window->Invalidate({10, 20, 30, 40});
    });
    EXPECT_EQ(system->Run(), 0);
    other.join();
    // One paint with just the invalidated rectangle, not the whole 100 x 100 window.
    ASSERT_EQ(events.paints.size(), 1u);
    EXPECT_EQ(events.paints[0].rects, (std::vector<Rect>{{10, 20, 30, 40}}));
}

TEST(WindowLoopThreads, tasks_posted_from_other_threads_run_in_order_on_the_loop_thread)
{
    FakeDisplay display;
    display.AllowRealWaits(10000);
    auto system = display.CreateSystem();
    constexpr int kPerThread = 500;
    // The tasks append to these on the loop thread, one after the other, so no lock is used;
    // offThread checks that this holds.
    std::vector<int> seenA, seenB;
    std::atomic<bool> offThread{false};
    int done = 0;
    auto poster = [&](std::vector<int>& seen) {
        for (int i = 0; i < kPerThread; ++i)
            system->Post([&, i] {
                offThread = offThread || !system->IsUiThread();
                seen.push_back(i);
                // i is 499 in the last task of each poster. Quitting at the first of the two would
                // leave tasks of the other thread unrun, so done counts to 2.
                if (i == kPerThread - 1 && ++done == 2)
                    system->Quit(0);
            });
    };
    std::thread a(poster, std::ref(seenA));
    std::thread b(poster, std::ref(seenB));
    system->Run();
    a.join();
    b.join();
    EXPECT_FALSE(offThread.load());
    // The sizes are checked before the order, since a list with tasks missing could be sorted too.
    // How the two threads' tasks interleave is left open.
    ASSERT_EQ(seenA.size(), std::size_t(kPerThread));
    ASSERT_EQ(seenB.size(), std::size_t(kPerThread));
    EXPECT_TRUE(std::is_sorted(seenA.begin(), seenA.end()));
    EXPECT_TRUE(std::is_sorted(seenB.begin(), seenB.end()));
}

} // namespace

namespace
{
// The frame and the placement come from the display, which only the UI thread may use: another
// thread gets nothing and changes nothing.
TEST(WindowLoopThreads, frame_and_placement_are_refused_off_the_ui_thread)
{
    FakeDisplay display;
    display.SetFrameExtents({4, 4, 24, 4});
    auto system = display.CreateSystem();
    PaintRecorder events;
    std::unique_ptr<Window> window;
    WindowOptions options;
    options.rect = {100, 100, 200, 150};
    ASSERT_EQ(system->CreateWindow(options, events, window), WindowStatus::Ok);
    // Proves that the UI thread gets a real frame, so the zeros further down come from the calling
    // thread and not from an empty setup.
    ASSERT_EQ(window->GetFrameExtents().top, 24);

    // Filled with ones, so the zeros after the join can only be what the refused calls answered.
    FrameExtents extents{1, 1, 1, 1};
    WindowPlacement placement;
    placement.normal = {1, 1, 1, 1};
    std::thread other([&] {
        extents = window->GetFrameExtents();
        placement = window->GetPlacement();
        WindowPlacement moved;
        moved.show = ShowCommand::ShowMaximized;
        moved.normal = {300, 300, 400, 300};
        window->SetPlacement(moved);
    });
    other.join();
    EXPECT_EQ(extents.top + extents.left + extents.right + extents.bottom, 0);
    EXPECT_TRUE(placement.normal.IsEmpty());
    EXPECT_EQ(window->GetPlacement().show, ShowCommand::ShowNormal);
    // Shown and run once more, so that a maximized state kept back from the refused call would
    // come to light.
    window->Show(ShowCommand::ShowNormal);
    system->RunPending();
    EXPECT_FALSE(window->IsMaximized());
}
} // namespace
