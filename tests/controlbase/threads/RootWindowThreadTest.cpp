// A worker invalidating parts of a root window while the UI thread takes the dirty region and
// paints: every rectangle the worker dirtied is painted, none is lost between the two.

#include "../RootWindowSupport.h"

#include <atomic>
#include <latch>
#include <thread>

namespace
{

using namespace RootWindowTest;
using VX::Rect;

// Races InvalidateRect on a worker against TakeDirtyRegion, Paint and HandleResize on the test's
// thread, then checks the worker's rectangles against the sum of the regions taken. WorkerRect
// depends on the index alone, so the check rebuilds the list without sharing data between the
// threads. Its results stay inside the 200 x 100 root: the right edge is at most 189 + 9 = 198,
// the bottom 94 + 5 = 99.
Rect WorkerRect(int i)
{
    return Rect((i * 37) % 190, (i * 11) % 95, 1 + i % 9, 1 + i % 5);
}

TEST(RootWindowThreads, rectangles_invalidated_from_a_worker_while_the_ui_thread_paints_are_all_painted)
{
    constexpr int kRectangles = 3000;
    FakeWindow services;
    const auto renderer = VX::Testing::LRecordingRenderer::Create();
    const VX::RCPtr<VX::LRootWindow> window = VX::LRootWindow::Create(renderer, &services);
    const VX::RCPtr<Probe> root = MakeProbe(nullptr, "root", 0, 0, 200, 100);
    ASSERT_EQ(window->SetRootControl(root), S_OK);
    VX::LRectRegion painted;
    // What was dirty before the worker starts is thrown away, or it could hide a rectangle lost
    // later.
    window->TakeDirtyRegion(painted);
    painted.Clear();
    const int before = services.GetInvalidations();

    std::latch start(2);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        start.arrive_and_wait();
        for (int i = 0; i < kRectangles; ++i)
            window->InvalidateRect(WorkerRect(i));
        done = true;
    });

    const VX::ConstRCPtr<VX::LRenderContextInfo> context = renderer->MakeContext(Rect(0, 0, 200, 100));
    start.arrive_and_wait();
    int paints = 0;
    for (bool last = false; !last;)
    {
        // The flag is read before the region is taken, so the pass that sees it set still collects
        // the worker's last rectangles. Read afterwards, one added between the take and the read
        // would be missed.
        last = done.load();
        VX::LRectRegion dirty;
        window->TakeDirtyRegion(dirty);
        if (!dirty.IsEmpty())
        {
            renderer->RenderStart(context);
            window->Paint(dirty);
            renderer->RenderFinish(context);
            renderer->ClearCalls();
            for (const VX::detail::RegionNode* node = dirty.GetHead(); node; node = node->next)
                painted.AddRect(node->left, node->top, node->right, node->bottom);
            ++paints;
            // The UI thread reads and sets the window's size meanwhile.
            window->HandleResize(window->GetWindowSize());
            Events().clear();
        }
    }
    worker.join();

    VX::LRectRegion missed;
    for (int i = 0; i < kRectangles; ++i)
    {
        const Rect r = WorkerRect(i);
        missed.AddRect(r.x, r.y, r.x + r.width, r.y + r.height);
    }
    missed.SubtractFrom(painted);
    EXPECT_TRUE(missed.IsEmpty()) << missed.GetCount() << " pieces never painted";
    EXPECT_GE(paints, 1);
    // The exact count also requires that painting and resizing to the unchanged size add no
    // invalidations.
    EXPECT_EQ(services.GetInvalidations() - before, kRectangles) << "every rectangle reached the window as well";
}

} // namespace
