// The OpenGL renderer on a real X window through GLX (Xvfb in the test run): a frame drawn and
// swapped reads back from the screen. Skipped when no X server can be reached or it has no GLX.

#include "GLTestSupport.h"

#include "platform/WindowSystem.h"
#include "platform/testing/DisplayLock.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <link.h>
#include <string>
#include <vector>

namespace
{

using namespace VX;

// Mesa's GL driver is unloaded when its display closes while a few of its blocks are still held
// from its own data; the leak check at exit would then report them as lost. Kept loaded, they
// stay reachable.
void KeepGLDriversLoaded()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string::npos)
                static_cast<std::vector<std::string>*>(data)->push_back(name);
            return 0;
        },
        &drivers);
    for (const std::string& driver : drivers)
        dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

struct PaintCounter : Platform::IWindowEvents
{
    void OnPaint(const Platform::PaintEvent&) override { ++paints; }
    int paints = 0;
};

TEST(GLXWindow, a_frame_drawn_into_an_x_window_reaches_the_screen)
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        GTEST_SKIP() << "no X server";
    // Before the first connection: the lock may choose the server.
    Platform::Testing::DisplayLock lock;
    Display* reader = XOpenDisplay(nullptr);
    if (!reader)
        GTEST_SKIP() << "no X server";
    int opcode = 0, eventBase = 0, errorBase = 0;
    if (!XQueryExtension(reader, "GLX", &opcode, &eventBase, &errorBase))
    {
        XCloseDisplay(reader);
        GTEST_SKIP() << "the X server has no GLX";
    }
    Platform::WindowStatus status = Platform::WindowStatus::Ok;
    std::unique_ptr<Platform::WindowSystem> system = Platform::WindowSystem::Open(status);
    ASSERT_TRUE(system);
    PaintCounter events;
    Platform::WindowOptions options;
    options.rect = {60, 60, 64, 48};
    std::unique_ptr<Platform::Window> window;
    ASSERT_EQ(system->CreateWindow(options, events, window), Platform::WindowStatus::Ok);
    window->Show(Platform::ShowCommand::ShowNoActivate);
    // The loop paints before the server maps the window, and a frame sent to an unmapped window
    // is lost: wait until the reader sees it viewable too.
    const auto viewable = [&] {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(reader, static_cast<::Window>(window->GetNativeHandle()), &attributes) &&
               attributes.map_state == IsViewable;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const auto timer = system->StartTimer(10, [&] {
        if ((events.paints > 0 && viewable()) || std::chrono::steady_clock::now() > deadline)
            system->Quit(0);
    });
    system->Run();
    system->StopTimer(timer);
    ASSERT_GT(events.paints, 0);
    ASSERT_TRUE(viewable());

    {
        Testing::PinnedFontFolder fonts;
        ConstRCPtr<LRenderer> renderer = LGLRenderer::CreateRenderer(Rect(0, 0, 64, 48), &window->GetSurface());
        KeepGLDriversLoaded();
        ConstRCPtr<LRenderContextInfo> context;
        ASSERT_EQ(renderer->InitRenderContextInfo(Rect(0, 0, 64, 48), &window->GetSurface(), 0, context), 0);
        ASSERT_EQ(renderer->RenderStart(context), 0);
        renderer->FillRect(Rect(0, 0, 64, 48), Color::FromARGB(0xFFFF0000), false);
        renderer->FillRect(Rect(8, 8, 10, 10), Color::FromARGB(0xFF00FF00), true);
        renderer->RenderFinish(context);
        system->GetPointerPosition(); // a round trip: the server has the frame
        XSync(reader, False);

        XImage* image = XGetImage(reader, static_cast<::Window>(window->GetNativeHandle()), 0, 0, 64, 48, AllPlanes,
                                  ZPixmap);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(XGetPixel(image, 40, 30) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(XGetPixel(image, 12, 12) & 0xFFFFFF, 0x00FF00u);
        XDestroyImage(image);
    }
    window.reset();
    XCloseDisplay(reader);
}

} // namespace
