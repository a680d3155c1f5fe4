// Invalidation from a worker while the UI thread runs the loop: every rectangle the worker
// dirtied reaches the screen, and a window destroyed meanwhile takes no more of them.
#include "../OSWindowSupport.h"

#include "framework/render/RectRegion.h"
#include "framework/render/Renderer.h"
#include "platform/SingleInstance.h"
#include "platform/testing/FakeDisplay.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

namespace
{

using namespace VX;
using OSWindowTest::DropRegistrations;
using OSWindowTest::FakeApplication;
using Platform::Testing::FakeDisplay;
using RootWindowTest::MakeProbe;
using RootWindowTest::Probe;

// Depends on i alone, so the check can recompute exactly what the worker invalidated. For i = 7 it
// gives x 69, y 77, width 8 and height 3. The right edge stays at or below 198 and the bottom at
// or below 99, so every rectangle lies inside the 200x100 window.
Rect WorkerRect(int i)
{
    return Rect((i * 37) % 190, (i * 11) % 95, 1 + i % 9, 1 + i % 5);
}

class OSWindowThreads : public ::testing::Test
{
protected:
    OSWindowThreads()
    {
        // Replaces the registrar for the life of the fixture; the destructor puts the previous one
        // back once the windows are gone.
        m_previous = OSWindow::SetFileDropRegistrar(drops.Registrar());
        display.AllowRealWaits(5000);
    }
    ~OSWindowThreads() override
    {
        // The destructor's body runs before the members are destroyed, so the windows go while the
        // system and the application still exist.
        OSWindow::DestroyAllWindows();
        root = nullptr;
        OSWindow::SetFileDropRegistrar(m_previous);
        RootWindowTest::Events().clear();
    }

    OSWindow* MakeShown()
    {
        Platform::WindowOptions options;
        options.rect = {100, 50, 200, 100};
        OSWindow* window = OSWindow::Create(*system, options);
        // EXPECT is used because the ASSERT macros return without a value, which a function
        // returning a pointer does not allow.
        EXPECT_EQ(window->CreateRenderer(RendererTypeGdiPlus), S_OK);
        root = MakeProbe(nullptr, "root", 0, 0, 200, 100);
        EXPECT_EQ(window->GetRootWindow()->SetRootControl(root), S_OK);
        window->Show(static_cast<std::int32_t>(Platform::ShowCommand::ShowNormal));
        // Handles the work pending from showing the window, so that the tests start from a window
        // that has settled.
        system->RunPending();
        return window;
    }

    FakeDisplay display;
    std::unique_ptr<Platform::WindowSystem> system = display.CreateSystem();
    FakeApplication application;
    RootWindowApplication::Scoped rootApplication{application};
    OSWindowApplication::Scoped windowApplication{application};
    DropRegistrations drops;
    RCPtr<Probe> root;

private:
    OSWindow::FileDropRegistrar m_previous;
};

TEST_F(OSWindowThreads, rectangles_a_worker_invalidates_while_the_loop_runs_are_all_presented)
{
    constexpr int kRectangles = 2000;
    OSWindow* window = MakeShown();
    const RCPtr<LRootWindow> rootWindow = window->GetRootWindow();
    const Platform::WindowId id = window->GetPlatformWindow()->GetId();
    // Marks where the rectangles already presented end, so the first paint, which may cover the
    // whole window, cannot hide a lost one.
    const std::size_t before = display.FindWindow(id)->presented.size();

    // Holds both threads until each has arrived, so the invalidations overlap with the running
    // loop.
    std::latch start(2);
    std::thread worker([&] {
        start.arrive_and_wait();
        for (int i = 0; i < kRectangles; ++i)
            rootWindow->InvalidateRect(WorkerRect(i));
        // Quit waits for the painting the rectangles asked for.
        system->Post([&] { system->Quit(0); });
    });
    start.arrive_and_wait();
    system->Run();
    // The worker's last act is posting the task that ends the loop, so it may still be returning
    // when Run does.
    worker.join();

    const auto& presented = display.FindWindow(id)->presented;
    LRectRegion shown;
    for (std::size_t i = before; i < presented.size(); ++i)
        shown.AddRect(presented[i].x, presented[i].y, presented[i].x + presented[i].width,
                      presented[i].y + presented[i].height);
    LRectRegion missed;
    for (int i = 0; i < kRectangles; ++i)
    {
        const Rect r = WorkerRect(i);
        missed.AddRect(r.x, r.y, r.x + r.width, r.y + r.height);
    }
    // Compares areas and not lists, because several invalidated rectangles may be presented as
    // one. Whatever remains after the subtraction was never shown.
    missed.SubtractFrom(shown);
    EXPECT_TRUE(missed.IsEmpty()) << missed.GetCount() << " pieces never presented";
}

TEST_F(OSWindowThreads, a_window_destroyed_while_a_worker_invalidates_it_takes_no_more)
{
    OSWindow* window = MakeShown();
    // Keeps the object alive for the worker, which goes on calling it after DestroyWindow.
    const std::shared_ptr<OSWindow> held = window->GetWeak().lock();
    std::latch start(2);
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::thread worker([&] {
        start.arrive_and_wait();
        // The index wraps at 1000 so that the loop can run until stop is set; odd values
        // invalidate the whole window and even ones a single rectangle.
        for (int i = 0; !stop.load(); i = (i + 1) % 1000)
        {
            if (i % 2)
                held->Invalidate();
            else
                held->InvalidateRect(WorkerRect(i));
            // The loop destroys the window while this thread keeps invalidating it. A posted task
            // and not the idle handler: a loop kept busy painting may not go idle for long.
            if (++calls == 200)
                system->Post([&] {
                    window->DestroyWindow();
                    system->Quit(0);
                });
        }
    });
    start.arrive_and_wait();
    // Stops and joins the worker however the test is left. It is declared after the thread and so
    // destroyed before it; destroying a std::thread that is still joinable would end the process.
    struct Join
    {
        std::atomic<bool>& stop;
        std::thread& worker;
        ~Join()
        {
            stop = true;
            worker.join();
        }
    } join{stop, worker};
    system->Run();
    // The worker goes on while the loop frees the window's object (the test still holds it).
    const int atDestroy = calls.load();
    // Waits for 100 further calls, so the worker is certain to have used the window after its
    // destruction.
    while (calls.load() < atDestroy + 100)
        system->RunPending();
    EXPECT_TRUE(held->IsDestroyed());
    EXPECT_EQ(held->GetPlatformWindow(), nullptr);
}

// Counts the window's "NID_VALUE_CHANGE" notifications and ends the loop at the first.
class QuitOnDelivery : public LNotificationReceiver
{
public:
    explicit QuitOnDelivery(Platform::WindowSystem& system) : m_system(system) {}
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) override
    {
        // Reached through ProcessQueues in the idle handler, on the thread that runs the loop, so
        // a plain int is enough.
        ++delivered;
        m_system.Quit(0);
        return S_OK;
    }
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender, NotificationID) override
    {
        return sender->UnregisterClient(ConstRCPtr<LNotificationReceiver>(this), NID_VALUE_CHANGE);
    }
    int delivered = 0;

private:
    // Held by reference, so the system has to outlive the receiver.
    Platform::WindowSystem& m_system;
};

TEST_F(OSWindowThreads, a_notification_a_worker_posts_wakes_the_loop_sleeping_without_ticks)
{
    OSWindow* window = MakeShown();
    const RCPtr<LRootWindow> rootWindow = window->GetRootWindow();
    const RCPtr<QuitOnDelivery> receiver(new QuitOnDelivery(*system));
    ASSERT_EQ(rootWindow->RegisterClient(receiver, NID_VALUE_CHANGE), S_OK);
    // The worker starts once the loop has had its first idle pass, after which nothing wants
    // ticks and the loop sleeps; the display gives up when nothing wakes it within 5 s.
    struct Worker
    {
        // Stays empty until the idle handler starts it, which is why the destructor asks joinable
        // first.
        std::thread thread;
        ~Worker()
        {
            if (thread.joinable())
                thread.join();
        }
    } worker;
    // The thread is joinable from its start until it is joined, so later idle passes do not start
    // a second one. Each pass also processes the window's queues, which is how the posted
    // notification gets delivered.
    system->SetIdleHandler([&](int count) {
        if (!worker.thread.joinable())
            worker.thread = std::thread([&] { (void)rootWindow->PostNew(NID_VALUE_CHANGE); });
        return rootWindow->ProcessQueues(count == 0);
    });
    system->Run();
    EXPECT_EQ(receiver->delivered, 1);
    rootWindow->UnregisterClient(receiver, NID_VALUE_CHANGE);
}

TEST_F(OSWindowThreads, a_command_line_another_instance_forwards_reaches_the_application_through_the_main_window)
{
    Platform::Testing::TempFolder folder;
    const auto first = Platform::SingleInstance::Acquire("oswindow-test", folder.Path());
    // The same name and folder as above, so this second instance finds the first and does not
    // become the first itself.
    const auto later = Platform::SingleInstance::Acquire("oswindow-test", folder.Path());
    ASSERT_TRUE(first && later);
    ASSERT_TRUE(first->IsFirst());
    ASSERT_FALSE(later->IsFirst());
    OSWindow* window = MakeShown();
    ASSERT_TRUE(window->ListenForOtherInstances(*first));

    std::latch start(2);
    Platform::ForwardResult result = Platform::ForwardResult::Failed;
    std::thread worker([&] {
        start.arrive_and_wait();
        // Forwarding happens on the worker because this thread has to run the loop that receives
        // the text. The quit is posted only after Forward has returned, so the loop is still
        // running while it waits.
        result = later->Forward(Platform::MakeForwardedCommandLine("kestrel --open \"Warm Keys.syx\""), 3000);
        system->Post([&] { system->Quit(0); });
    });
    start.arrive_and_wait();
    system->Run();
    worker.join();
    // The worker writes result without a lock; reading it here is in order because the join comes
    // first.
    EXPECT_EQ(result, Platform::ForwardResult::Delivered);
    EXPECT_EQ(application.commandLines, (std::vector<std::string>{"kestrel --open \"Warm Keys.syx\""}));

    window->DestroyWindow();
    EXPECT_FALSE(first->IsListening()) << "the window stops listening when it goes";
}

} // namespace
