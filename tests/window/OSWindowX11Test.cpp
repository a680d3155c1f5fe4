// The operating-system window on a real X server (Xvfb in the test run): the tree painted through
// the "GDI+" renderer and read back from the screen, a size from outside held within the root
// control's limits, and the main window's placement kept through a restart of the program.
// Skipped when no server can be reached. VX_SCREENSHOT_DIR names a folder for a picture of the
// painted window.
#include "OSWindowSupport.h"
#include "X11PixelsSupport.h"

#include "../controlbase/ControlTreeSupport.h"

#include "framework/render/Font.h"
#include "framework/window/WindowPlacementRecord.h"
#include "platform/Canvas.h"
#include "platform/RegistryStore.h"
#include "platform/WindowSystem.h"
#include "platform/detail/WindowBackend.h"
#include "platform/testing/DisplayLock.h"
#include "platform/testing/TempFolder.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

// POSIX leaves the declaration of this array to the program; RunPhase walks it to build the
// environment of the child process.
extern char** environ;

namespace
{

using namespace VX;
using OSWindowTest::FakeApplication;

// The phase test creates its window under this class name and the restart test loads the stored
// record by it, so both have to use the same constant.
constexpr const char* kMainClass = "Kestrel2ProgramEditorMainWindowClass";
// The colours here have full alpha because ReadX11Pixels reports every pixel with alpha 0xFF; a
// translucent one could not be compared by equality.
constexpr std::uint32_t kFrame = 0xFF303848u;
constexpr std::uint32_t kClient = 0xFFD8DCE4u;
constexpr std::uint32_t kPads[] = {0xFFE04030u, 0xFFF0A020u, 0xFF30A050u, 0xFF3060D0u};

bool HaveDisplay()
{
    // A DISPLAY that is set but empty counts as no server, the same as one that is unset.
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

using OSWindowTest::RunUntil;

// Works over two connections to the server: system drives the window under test, and reader is a
// plain Xlib connection that asks the server what it really holds. The checks thus do not rest on
// the platform layer's own idea of the window.
class OSWindowX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HaveDisplay())
            GTEST_SKIP() << "no X server";
        // Before the first connection: the lock may choose the server.
        lock = std::make_unique<Platform::Testing::DisplayLock>();
        // A null name makes Xlib take the server from DISPLAY, so this has to come after the lock,
        // which may have changed it.
        if (!(reader = XOpenDisplay(nullptr)))
            GTEST_SKIP() << "no X server";
        Platform::WindowStatus status = Platform::WindowStatus::Ok;
        system = Platform::WindowSystem::Open(status);
        ASSERT_NE(system, nullptr) << Platform::WindowStatusText(status);
        // Starts the count afresh, so the check in TearDown covers the controls of this test
        // alone.
        ControlTest::LiveControls() = 0;
    }
    void TearDown() override
    {
        // Windows go first, while the system they were created on is still open. The fixture's own
        // reference to the tree follows, so that no control is left alive when the count is
        // checked at the end.
        OSWindow::DestroyAllWindows();
        tree = nullptr;
        system.reset();
        // GoogleTest calls TearDown after a skipped SetUp too, so the connection may never have
        // been opened.
        if (reader)
            XCloseDisplay(reader);
        EXPECT_EQ(ControlTest::LiveControls(), 0);
    }

    // The window's pixels as the server shows them, straight 0xAARRGGBB.
    std::vector<std::uint32_t> ReadWindow(OSWindow& window, int width, int height)
    {
        system->GetPointerPosition(); // a round trip: what was presented is on the server
        // X window ids are valid across the whole server, so an id obtained over one connection
        // can be read through the other.
        const auto xid = static_cast<::Window>(window.GetPlatformWindow()->GetNativeHandle());
        return OSWindowTest::ReadX11Pixels(reader, xid, 0, 0, width, height);
    }
    // Returns 0 when the server refuses the read. That equals none of the expected colours, which
    // are opaque, so a RunUntil condition using it simply keeps waiting.
    std::uint32_t PixelAt(OSWindow& window, int x, int y)
    {
        const auto xid = static_cast<::Window>(window.GetPlatformWindow()->GetNativeHandle());
        system->GetPointerPosition();
        const std::vector<std::uint32_t> pixel = OSWindowTest::ReadX11Pixels(reader, xid, x, y, 1, 1);
        return pixel.empty() ? 0 : pixel[0];
    }
    // Asks the server for the window's size over the second connection, so a size the platform
    // layer merely believes in is not enough.
    Platform::Point ServerSize(OSWindow& window)
    {
        ::Window rootWindow = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(reader, static_cast<::Window>(window.GetPlatformWindow()->GetNativeHandle()), &rootWindow, &x, &y,
                     &width, &height, &border, &depth);
        return {int(width), int(height)};
    }

    // A small tree: a framed panel with a title, four pads and a caption under them.
    void BuildTree(OSWindow& window)
    {
        using ControlTest::GiveLooks;
        using ControlTest::Place;
        // The same size as the 320 by 200 client area the test asks for, so positions in the tree
        // are also positions in the window's pixels.
        tree = Place(nullptr, "tree", {0, 0, 320, 200});
        GiveLooks(*tree, {{{kClient}, 1.0f}});
        LLayoutDescriptor& layout = *tree->GetLayout();
        // Index 0 is the width and index 1 the height, which limits the tree to between 240x150
        // and 480x300. The expected sizes in the resize cases follow from these four numbers.
        layout.MinSize[0].Absolute = 240;
        layout.MinSize[1].Absolute = 150;
        layout.MaxSize[0].Absolute = 480;
        layout.MaxSize[1].Absolute = 300;
        const auto titleFont = LFont::Get(String(L"DejaVu Sans"), 10.0f, 1);
        const auto font = LFont::Get(String(L"DejaVu Sans"), 9.0f, 0);
        const auto title = Place(tree.Get(), "title", {0, 0, 320, 24});
        GiveLooks(*title, {{{kFrame}, 1.0f}});
        // The font is captured by value because the callback runs when the window is painted,
        // after BuildTree has returned.
        title->onContent = [titleFont](LRenderer& renderer) {
            renderer.DrawText(String(L"Kestrel II \u2013 Pads"), titleFont, Point(4, 4),
                              Color::FromARGB(0xFFFFFFFFu));
        };
        for (int i = 0; i < 4; ++i)
        {
            const std::string name = "pad" + std::to_string(i + 1);
            // The pads start at x = 16, 84, 152 and 220 and are 56 wide, which leaves 12 between
            // neighbours and ends the last one at 276. The pixel checks in the test repeat this
            // arithmetic.
            const auto pad = Place(tree.Get(), name.c_str(), {double(16 + i * 68), 40, 56, 56});
            GiveLooks(*pad, {{{kPads[i], 2, 0xFF202020u, 0xFF202020u}, 1.0f}});
            const String label = String::Format(L"Pad %d", i + 1);
            pad->onContent = [font, label](LRenderer& renderer) {
                renderer.DrawText(label, font, Point(8, 18), Color::FromARGB(0xFFFFFFFFu));
            };
        }
        const auto caption = Place(tree.Get(), "caption", {16, 112, 260, 24});
        GiveLooks(*caption, {{{0xFFFFFFFFu, 1, 0xFF808890u, 0xFF808890u}, 1.0f}});
        caption->onContent = [font](LRenderer& renderer) {
            renderer.DrawText(String(L"Program 12: \"Warm Keys\""), font, Point(4, 3), Color::FromARGB(0xFF202020u));
        };
        ASSERT_EQ(window.GetRootWindow()->SetRootControl(tree), S_OK);
    }

    Display* reader = nullptr;
    // Declared before system, so even when members are destroyed without a full SetUp the lock is
    // released after the window system is gone.
    std::unique_ptr<Platform::Testing::DisplayLock> lock;
    std::unique_ptr<Platform::WindowSystem> system;
    FakeApplication application;
    // Both registrations refer to application and are declared after it, so they are undone before
    // it is destroyed.
    RootWindowApplication::Scoped rootApplication{application};
    OSWindowApplication::Scoped windowApplication{application};
    RCPtr<ControlTest::TreeControl> tree;
};

// Goes from a first paint checked pixel by pixel to three resizes, each checked in the platform
// window, on the server, in the tree and in the render context.
TEST_F(OSWindowX11, the_tree_is_painted_through_the_renderer_and_a_size_from_outside_is_held_within_its_limits)
{
    Platform::WindowOptions options;
    options.title = "Kestrel II Program Editor";
    options.className = "VXFrameworkWindow";
    options.rect = {200, 150, 320, 200};
    options.resizable = true;
    OSWindow* window = OSWindow::Create(*system, options);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->CreateRenderer(RendererTypeGdiPlus), S_OK);
    BuildTree(*window);
    window->Show(static_cast<std::int32_t>(Platform::ShowCommand::ShowNormal));
    // The point (300, 190) lies right of the last pad and below the caption, so the client colour
    // there comes from the tree's own background.
    ASSERT_TRUE(RunUntil(*system, [&] { return PixelAt(*window, 300, 190) == kClient; })) << "never painted";

    const std::vector<std::uint32_t> pixels = ReadWindow(*window, 320, 200);
    ASSERT_EQ(pixels.size(), 320u * 200u);
    // Pixels are stored row by row, so (200, 2) is read at index 2 * 320 + 200 = 840.
    auto at = [&](int x, int y) { return pixels[std::size_t(y) * 320 + std::size_t(x)]; };
    // Row 2 is inside the 24 high title bar but above its text, which is drawn from y = 4.
    EXPECT_EQ(at(200, 2), kFrame) << "the frame bar";
    EXPECT_EQ(at(2, 190), kClient) << "the client part";
    // Samples 50 pixels into each 56 pixel pad, for example (66, 90) for the first, which keeps
    // clear of the pad's edge and of the label's start at (8, 18).
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(at(16 + i * 68 + 50, 40 + 50), kPads[i]) << "pad " << i + 1;
    if (const char* folder = std::getenv("VX_SCREENSHOT_DIR"))
        Platform::PixelSurface::FromStraight(pixels.data(), 320, 200, 320 * 4)
            ->WritePng(std::string(folder) + "/os_window_tree.png");

    // Sizes as a window manager or another client would set them, past the limits and within.
    struct Case
    {
        Platform::Point proposed;
        Platform::Point held;
    };
    // The first case is below both minimums and is raised to 240x150, the second lies within the
    // limits and stays, and the third exceeds only the maximum width, so 900 becomes 480 while the
    // height of 280 is kept.
    for (const Case& c : {Case{{100, 60}, {240, 150}}, Case{{400, 250}, {400, 250}}, Case{{900, 280}, {480, 280}}})
    {
        const Platform::Point origin = window->GetPlatformWindow()->ClientToScreen({0, 0});
        // The request goes to the native window and not through OSWindow, so the new size arrives
        // as one the framework did not ask for. The current origin is passed along to change the
        // size only.
        window->GetPlatformWindow()->GetNative().SetClientRect({origin.x, origin.y, c.proposed.x, c.proposed.y}, origin);
        // The server applies and reports a resize asynchronously, so the loop runs until all three
        // agree: the platform's client rectangle, the server's geometry and the paint. The pixel 2
        // in from the far corner shows that the area was painted out to its new edge.
        const bool settled = RunUntil(*system, [&] {
            const Platform::Rect client = window->GetPlatformWindow()->GetClientRect();
            return Platform::Point{client.width, client.height} == c.held && ServerSize(*window) == c.held &&
                   PixelAt(*window, c.held.x - 2, c.held.y - 2) == kClient;
        });
        EXPECT_TRUE(settled) << c.proposed.x << "x" << c.proposed.y;
        EXPECT_EQ(tree->GetSize(), PointT<double>(c.held.x, c.held.y));
        EXPECT_EQ(window->GetRenderContext()->GetViewBounds(), Rect(0, 0, c.held.x, c.held.y));
    }
}

// ---- the placement through a restart: each phase is a process of its own

constexpr const char* kPhase = "VX_WP_PHASE";
// Both names begin with VX_WP_, the prefix by which RunPhase drops inherited copies before adding
// its own.
constexpr const char* kFolder = "VX_WP_FOLDER";
// The outer rectangle, frame included. It differs from the {10, 10, 200, 120} the window is
// created with, so a restore that did nothing would be noticed.
constexpr Platform::Rect kPlaced{123, 77, 345, 210};

// Runs this same test binary as a child, limited to the one phase test, and waits for it. Returns
// the child's exit code, or -1 when it could not be started or waited for, or did not exit
// normally, for instance after a signal.
int RunPhase(const std::string& phase, const std::string& folder)
{
    const std::string filter = "--gtest_filter=OSWindowRestart.one_phase_of_a_run";
    std::vector<std::string> arguments = {"/proc/self/exe", filter};
    std::vector<std::string> variables;
    // Inherited GTEST_ settings would steer the child as well; with sharding variables, for
    // example, it might run no test at all.
    for (char** entry = environ; *entry; ++entry)
        if (std::string_view(*entry).rfind("VX_WP_", 0) != 0 && std::string_view(*entry).rfind("GTEST_", 0) != 0)
            variables.emplace_back(*entry);
    variables.push_back(std::string(kPhase) + "=" + phase);
    variables.push_back(std::string(kFolder) + "=" + folder);
    // These arrays point into the strings above, so they are filled only once both string vectors
    // are complete. A later push_back could move the strings and leave the pointers dangling.
    std::vector<char*> argv, envp;
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Two child processes share one folder as their registry store. Separate processes make sure that
// nothing but the stored record carries the placement from one run to the next.
TEST(OSWindowRestart, the_main_windows_placement_is_saved_at_the_end_of_one_run_and_restored_by_the_next)
{
    if (!HaveDisplay())
        GTEST_SKIP() << "no X server";
    if (std::getenv(kPhase))
        GTEST_SKIP() << "inside a phase";
    // Held for both phases, which open windows on the server it holds and take no lock themselves.
    Platform::Testing::DisplayLock lock;
    Platform::Testing::TempFolder folder;
    ASSERT_EQ(RunPhase("save", folder.Path()), 0);
    // Looks at the store between the phases, so a record that was never saved is told apart from
    // one that was not restored.
    const auto stored = WindowPlacementRecord::Load(kMainClass, Platform::CreateFileRegistryStore(folder.Path()));
    ASSERT_TRUE(stored.has_value()) << "nothing stored in " << folder.Path();
    ASSERT_EQ(RunPhase("restore", folder.Path()), 0);
}

// One run of the program as far as its main window goes.
TEST(OSWindowRestart, one_phase_of_a_run)
{
    // An ordinary run of the whole suite sets neither variable and skips this test; RunPhase sets
    // both.
    const char* phase = std::getenv(kPhase);
    const char* folder = std::getenv(kFolder);
    if (!phase || !folder)
        GTEST_SKIP() << "run by the restart test";
    // Installed before the window exists, so its placement is kept in the folder shared by the two
    // phases.
    Platform::SetRegistryStore(Platform::CreateFileRegistryStore(folder));
    Platform::WindowStatus status = Platform::WindowStatus::Ok;
    std::unique_ptr<Platform::WindowSystem> system = Platform::WindowSystem::Open(status);
    ASSERT_NE(system, nullptr) << Platform::WindowStatusText(status);
    FakeApplication application;
    RootWindowApplication::Scoped rootApplication(application);
    OSWindowApplication::Scoped windowApplication(application);

    Platform::WindowOptions options;
    options.className = kMainClass;
    options.rect = {10, 10, 200, 120};
    options.resizable = true;
    OSWindow* window = OSWindow::Create(*system, options);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->CreateRenderer(RendererTypeGdiPlus), S_OK);
    ASSERT_TRUE(window->IsMainWindow());
    const Platform::FrameExtents frame = window->GetPlatformWindow()->GetFrameExtents();
    // Takes the frame off the outer rectangle to get the client area. With extents of 4 left,
    // right and bottom and 20 on top, {123, 77, 345, 210} becomes {127, 97, 337, 186}; without a
    // frame the two are equal.
    const Platform::Rect client{kPlaced.x + frame.left, kPlaced.y + frame.top, kPlaced.width - frame.left - frame.right,
                                kPlaced.height - frame.top - frame.bottom};
    if (std::string(phase) == "save")
    {
        window->SetClientRect(Rect(client.x, client.y, client.width, client.height));
        // The close is only posted here; RunPending carries it out, after which the list of
        // windows has to be empty.
        window->PostClose();
        system->RunPending();
        EXPECT_TRUE(OSWindow::GetWindows().empty()) << "closed";
    }
    else
    {
        // The window still has its creation size at this point, so the placement checked next can
        // only come from the record of the earlier process.
        ASSERT_TRUE(window->RestorePlacement());
        EXPECT_EQ(window->GetPlatformWindow()->GetFrameRect(), kPlaced);
        EXPECT_EQ(window->GetPlatformWindow()->ClientToScreen({0, 0}), (Platform::Point{client.x, client.y}));
    }
    OSWindow::DestroyAllWindows();
    system.reset();
    Platform::SetRegistryStore(nullptr);
}

} // namespace
