// The splash screen on the X server of the test run (Xvfb, no window manager, no compositor):
// an unmanaged window of its own connection, read back with XGetImage.

#include "SplashPicture.h"

#include "framework/render/Bitmap.h"
#include "framework/window/SplashScreen.h"
#include "platform/Canvas.h"
#include "platform/SplashWindow.h"
#include "platform/testing/DisplayLock.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

using namespace VX;

namespace
{
using namespace SplashTest;

// The X11 splash display, counting what it presented so the test knows when to look.
class Presents
{
public:
    Presents()
    {
        // The factory keeps a pointer to this object, so a Presents must be declared before the
        // splash that uses it and be destroyed after it.
        m_previous = Platform::InstallSplashDisplayFactory([this](std::string& error) -> std::unique_ptr<Platform::ISplashDisplay> {
            auto real = Platform::Detail::OpenX11SplashDisplay(error);
            // When the real display can't be opened, null goes on to the caller with the error
            // text that the real call left.
            return real ? std::make_unique<Counting>(std::move(real), *this) : nullptr;
        });
    }
    ~Presents() { Platform::InstallSplashDisplayFactory(m_previous); }

    // The count is the total since construction, not since this call: the picture shown by Start
    // is 1, the next is 2. A picture that came before the call satisfies it at once; after five
    // seconds without enough of them it returns false.
    bool WaitFor(int count)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_count >= count; });
    }

private:
    // Passes every call on to the real display; only Present adds something.
    class Counting final : public Platform::ISplashDisplay
    {
    public:
        Counting(std::unique_ptr<Platform::ISplashDisplay> real, Presents& owner) : m_real(std::move(real)), m_owner(owner) {}
        Platform::Rect GetWorkArea() override { return m_real->GetWorkArea(); }
        bool HasAlpha() const override { return m_real->HasAlpha(); }
        bool CreateWindow(const Platform::Rect& rect, const std::string& name) override { return m_real->CreateWindow(rect, name); }
        bool Present(const Platform::PixelView& pixels) override
        {
            // Present first and count afterwards, so that a test woken by the count finds the
            // picture already handed over. The splash's thread counts while the test's thread
            // reads, hence the lock.
            const bool shown = m_real->Present(pixels);
            {
                std::lock_guard lock(m_owner.m_lock);
                ++m_owner.m_count;
            }
            m_owner.m_changed.notify_all();
            return shown;
        }
        void Wait(int timeoutMs) override { m_real->Wait(timeoutMs); }
        void Wake() override { m_real->Wake(); }
        void ProcessEvents() override { m_real->ProcessEvents(); }
        std::uint64_t GetWindowHandle() const override { return m_real->GetWindowHandle(); }

    private:
        std::unique_ptr<Platform::ISplashDisplay> m_real;
        Presents& m_owner;
    };

    Platform::SplashDisplayFactory m_previous;
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_count = 0;
};

class SplashX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name)
            GTEST_SKIP() << "no X server";
        // Before the first connection: the lock may choose the server.
        lock = std::make_unique<Platform::Testing::DisplayLock>();
        // A null name makes Xlib read DISPLAY now, after the lock has had its chance to change it.
        if (!(display = XOpenDisplay(nullptr)))
            GTEST_SKIP() << "no X server";
    }
    // Runs after a skipped SetUp too, when there may be no connection. The lock is a member and
    // goes later, so the connection is closed while it is still held.
    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
    }

    // ARGB words of the window's pixels, alpha as the window's depth gives it.
    std::vector<std::uint32_t> Read(::Window window, int& depth)
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        depth = attributes.depth;
        // Null when the server can't deliver the image. The caller then gets an empty list, which
        // is why the tests check the size before they look at pixels.
        XImage* image = XGetImage(display, window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        std::vector<std::uint32_t> pixels;
        if (!image)
            return pixels;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const auto value = static_cast<std::uint32_t>(XGetPixel(image, x, y));
                // Only a window of depth 32 carries alpha; for others the top byte is set so that
                // the same opaque ARGB values can be expected.
                pixels.push_back(depth == 32 ? value : (value | 0xFF000000u));
            }
        XDestroyImage(image);
        return pixels;
    }

    // Searches the root's list instead of asking about the window itself: a request for a window
    // that is gone raises an X error, which by default ends the process.
    bool IsChildOfRoot(::Window window)
    {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        bool found = false;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        {
            for (unsigned i = 0; i < count; ++i)
                found = found || children[i] == window;
            XFree(children);
        }
        return found;
    }

    Display* display = nullptr;
    std::unique_ptr<Platform::Testing::DisplayLock> lock;
};

std::uint32_t At(const std::vector<std::uint32_t>& pixels, int x, int y)
{
    // Rows follow one another without padding: (10, 88) is entry 88 * 250 + 10 = 22010.
    return pixels[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)];
}
} // namespace

TEST_F(SplashX11, an_unmanaged_window_shows_the_picture_opaque_over_black_with_its_bar)
{
    Presents presents;
    SplashScreen splash;
    splash.SetImage(Picture());
    ASSERT_TRUE(splash.Start());
    // Window ids are valid across the whole server, so the test's own connection can inspect a
    // window made by the splash's.
    const auto window = static_cast<::Window>(splash.GetWindowHandle());
    ASSERT_NE(window, 0u);

    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, window, &attributes));
    // With this flag a window manager neither moves nor decorates the window, so the position
    // below is the one the splash asked for.
    EXPECT_TRUE(attributes.override_redirect);
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_EQ(attributes.width, kWidth);
    EXPECT_EQ(attributes.height, kHeight);
    // No window manager: the work area is the screen.
    EXPECT_EQ(attributes.x, (DisplayWidth(display, DefaultScreen(display)) - kWidth) / 2);
    EXPECT_EQ(attributes.y, (DisplayHeight(display, DefaultScreen(display)) - kHeight) / 2);
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(display, window, &hint));
    EXPECT_STREQ(hint.res_class, "SplashWnd");
    // XGetClassHint allocates both strings and leaves it to the caller to free them.
    XFree(hint.res_name);
    XFree(hint.res_class);

    splash.SetProgress(50);
    // The first picture came from Start, the second shows the bar. Reading earlier could still
    // find the window without it.
    ASSERT_TRUE(presents.WaitFor(2));
    int depth = 0;
    const auto pixels = Read(window, depth);
    ASSERT_EQ(pixels.size(), std::size_t(kWidth * kHeight));
    EXPECT_EQ(At(pixels, 0, 0), 0xFF000000u);
    EXPECT_EQ(At(pixels, 10, 0), 0xFF800000u);
    EXPECT_EQ(At(pixels, 200, 0), 0xFF3366CCu);
    EXPECT_EQ(At(pixels, 10, 88), 0xFFBCBCBCu);         // the bar's frame
    // Position 50 fills 114 pixels, columns 11 to 124, so 124 is the last green one and 125 the
    // first in the empty colour.
    EXPECT_EQ(At(pixels, 11 + 113, 88), 0xFF06B025u);    // half filled
    EXPECT_EQ(At(pixels, 11 + 114, 88), 0xFFE6E6E6u);

    // Set this variable to a file name to keep what the server showed as a PNG; the checks don't
    // depend on it.
    if (const char* snapshot = std::getenv("VX_SPLASH_SNAPSHOT"))
    {
        auto surface = Platform::PixelSurface::FromStraight(pixels.data(), kWidth, kHeight, kWidth * 4);
        surface->WritePng(snapshot);
    }

    splash.Stop();
    EXPECT_FALSE(IsChildOfRoot(window));
}

TEST_F(SplashX11, with_a_compositor_the_window_has_alpha)
{
    // Stand in for a compositor: own the screen's compositing-manager selection.
    const ::Window owner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    char name[32];
    // The selection is named per screen, for example _NET_WM_CM_S0 for screen 0.
    std::snprintf(name, sizeof name, "_NET_WM_CM_S%d", DefaultScreen(display));
    const Atom manager = XInternAtom(display, name, False);
    XSetSelectionOwner(display, manager, owner, CurrentTime);
    // The splash looks from another connection. Without this round trip it could ask before the
    // server has handled the new owner and take the opaque path.
    XSync(display, False);
    XVisualInfo info{};
    // Both are needed for the alpha window: the selection really held by this test, and a 32-bit
    // visual on this screen.
    if (XGetSelectionOwner(display, manager) != owner || !XMatchVisualInfo(display, DefaultScreen(display), 32, TrueColor, &info))
    {
        XDestroyWindow(display, owner);
        GTEST_SKIP() << "the server has no 32-bit visual";
    }

    Presents presents;
    SplashScreen splash;
    splash.SetImage(Picture());
    ASSERT_TRUE(splash.Start());
    int depth = 0;
    const auto pixels = Read(static_cast<::Window>(splash.GetWindowHandle()), depth);
    EXPECT_EQ(depth, 32);
    ASSERT_EQ(pixels.size(), std::size_t(kWidth * kHeight));
    // The same picture as in the test above, now with its alpha: clear stays clear, and half red
    // is stored premultiplied as 0x80800000.
    EXPECT_EQ(At(pixels, 0, 0), 0x00000000u);
    EXPECT_EQ(At(pixels, 10, 0), 0x80800000u);
    EXPECT_EQ(At(pixels, 200, 0), 0xFF3366CCu);
    splash.Stop();

    // Given up only after Stop, and synchronised, so that the next test meets a server without a
    // compositor.
    XSetSelectionOwner(display, manager, None, CurrentTime);
    XDestroyWindow(display, owner);
    XSync(display, False);
}
