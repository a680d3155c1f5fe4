// The built program under the run's X server: its main window, a later start handing over its
// command line, and SIGTERM ending it with its settings and placement written.
#include "platform/testing/DisplayLock.h"
#include "platform/testing/OwnXServer.h"
#include "platform/testing/TempFolder.h"
#include "platform/testing/WaitUntil.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
using VX::Platform::Testing::WaitUntil;

// A sanitizer build on a machine loaded by a parallel run can take many seconds to start, show
// its window or end; these only bound a failure.
constexpr std::chrono::seconds kSlowestStep{60};

constexpr auto ReadFile = &VX::Platform::Testing::TempFolder::ReadFile;

using Environment = std::vector<std::pair<std::string, std::string>>;

// The program with the environment of the test, and more given; its output goes to the file.
pid_t Start(const std::vector<std::string>& arguments, const std::string& config, const std::string& runtime,
            const std::string& output, const Environment& more = {})
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("VX_MIDI_BACKEND", "loopback", 1);
    for (const auto& [name, value] : more)
        ::setenv(name.c_str(), value.c_str(), 1);
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(VX_EDITOR_PROGRAM));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(VX_EDITOR_PROGRAM, argv.data());
    ::_exit(127);
}

// The exit status, or -1 when it did not end in time.
int WaitFor(pid_t pid, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    int status = 0;
    while (Clock::now() < end)
    {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // Another process, not a thread of ours: nothing to wait on but its end.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

Window FindByClass(Display* display, Window window, const char* className)
{
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint))
    {
        const bool match = hint.res_class && std::strcmp(hint.res_class, className) == 0;
        XFree(hint.res_name);
        XFree(hint.res_class);
        if (match)
            return window;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count))
    {
        for (unsigned int i = 0; i < count && !found; ++i)
            found = FindByClass(display, children[i], className);
        if (children)
            XFree(children);
    }
    return found;
}

std::string Title(Display* display, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    std::string title;
    if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data)
    {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return title;
}

// The class is set as the window is made, its title and size after: the window counts as up
// once the program has shown it. 0 when it did not come up in time.
Window WaitForMainWindow(Display* display, XWindowAttributes& attributes)
{
    Window window = 0;
    for (const auto end = Clock::now() + kSlowestStep; Clock::now() < end;)
    {
        if (!window)
            window = FindByClass(display, DefaultRootWindow(display), "Kestrel2ProgramEditorMainWindowClass");
        if (window && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

// The run's X server, held for the test, and the program's folders.
class Program : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name)
            GTEST_SKIP() << "no X server";
        // Before the first connection: the lock may choose the server.
        lock.emplace();
        if (!(display = XOpenDisplay(nullptr)))
            GTEST_SKIP() << "no X server";
        ::chmod(runtime.Path().c_str(), 0700);
    }
    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
    }

    Display* display = nullptr;
    std::optional<VX::Platform::Testing::DisplayLock> lock;
    VX::Platform::Testing::TempFolder config;
    VX::Platform::Testing::TempFolder runtime;
};

TEST_F(Program, opens_its_window_takes_a_later_command_line_and_ends_cleanly_on_sigterm)
{
    const std::string firstOutput = config.Path() + "/first.log";

    const pid_t first = Start({}, config.Path(), runtime.Path(), firstOutput);
    ASSERT_GT(first, 0);
    XWindowAttributes attributes{};
    const Window window = WaitForMainWindow(display, attributes);
    ASSERT_NE(window, 0u) << ReadFile(firstOutput);
    ASSERT_EQ(attributes.map_state, IsViewable) << ReadFile(firstOutput);
    EXPECT_EQ(attributes.width, 1280);
    EXPECT_EQ(attributes.height, 550);
    EXPECT_EQ(Title(display, window), "Brightwave");

    const pid_t second = Start({"a program.kestrel2"}, config.Path(), runtime.Path(), config.Path() + "/second.log");
    EXPECT_EQ(WaitFor(second, kSlowestStep), 0) << ReadFile(config.Path() + "/second.log");
    std::string log;
    for (const auto end = Clock::now() + kSlowestStep; Clock::now() < end;)
    {
        log = ReadFile(firstOutput);
        if (log.find("a program.kestrel2") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(log.find("Command line from a later instance: "), std::string::npos) << log;
    EXPECT_NE(log.find("\"a program.kestrel2\""), std::string::npos) << log;

    ASSERT_EQ(::kill(first, SIGTERM), 0);
    EXPECT_EQ(WaitFor(first, kSlowestStep), 0) << ReadFile(firstOutput);
    const std::string settings = ReadFile(config.Path() + "/kestrel2-editor/UserSettings.ini");
    EXPECT_NE(settings.find("<key>CurrentSkinIndex</key>"), std::string::npos) << settings;
    const std::string registry = ReadFile(config.Path() + "/kestrel2-editor/registry/current-user.vxreg");
    EXPECT_NE(registry.find("Kestrel2ProgramEditorMainWindowClass"), std::string::npos) << registry;
    EXPECT_NE(registry.find("record \"WP\""), std::string::npos) << registry;
}

// A damaged settings file is kept aside before the program saves its settings at start-up.
TEST_F(Program, keeps_a_damaged_settings_file_aside_and_says_where)
{
    ASSERT_EQ(::mkdir((config.Path() + "/kestrel2-editor").c_str(), 0700), 0);
    const std::string damaged = "<dict><key>1_0_0</key><dict><key>CurrentSkinIndex</key><integer>1</int";
    const std::string path = config.WriteFile("kestrel2-editor/UserSettings.ini", damaged);
    const std::string output = config.Path() + "/program.log";

    const pid_t program = Start({}, config.Path(), runtime.Path(), output);
    ASSERT_GT(program, 0);
    XWindowAttributes attributes{};
    EXPECT_NE(WaitForMainWindow(display, attributes), 0u) << ReadFile(output);
    ASSERT_EQ(::kill(program, SIGTERM), 0);
    EXPECT_EQ(WaitFor(program, kSlowestStep), 0) << ReadFile(output);

    EXPECT_EQ(ReadFile(path + ".damaged"), damaged);
    EXPECT_NE(ReadFile(path).find("<key>CurrentSkinIndex</key>"), std::string::npos) << ReadFile(path);
    const std::string line = path + " could not be read (XML Load Error \"unclosed token\" line 1); it was moved to " +
                             path + ".damaged and defaults are used\n";
    EXPECT_NE(ReadFile(output).find(line), std::string::npos) << ReadFile(output);
}

// An X server of the test's own, so that moving windows, a window manager and keys touch no
// other test; openbox on it when asked.
class OwnServer
{
public:
    OwnServer(const std::string& screen, int dpi, bool windowManager) : m_server(screen, dpi)
    {
        if (!m_server.Running())
            return;
        display = m_server.Display();
        name = m_server.Name();
        if (!windowManager)
            return;
        m_manager = ::fork();
        if (m_manager == 0)
        {
            ::setenv("DISPLAY", name.c_str(), 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execlp("openbox", "openbox", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // openbox has taken the screen once it names itself on the root window.
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
        WaitUntil(
            [&] {
                Atom type = 0;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;
                if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                       &format, &count, &after, &data) == Success &&
                    data)
                {
                    managed = count == 1;
                    XFree(data);
                }
                if (!managed && ::waitpid(m_manager, nullptr, WNOHANG) == m_manager)
                {
                    m_manager = -1;
                    return true;
                }
                return managed;
            },
            kSlowestStep);
    }
    ~OwnServer()
    {
        if (m_manager > 0)
        {
            ::kill(m_manager, SIGTERM);
            ::waitpid(m_manager, nullptr, 0);
        }
    }
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    Display* display = nullptr; // the server's own connection, held while it runs
    std::string name;           // ":N"; empty when no server could be started
    bool managed = false;       // openbox runs on it

private:
    VX::Platform::Testing::OwnXServer m_server;
    pid_t m_manager = -1;
};

struct Position
{
    int x = 0;
    int y = 0;
    bool operator==(const Position&) const = default;
};

// Where the window's client area is on the screen, frame or not.
Position ClientOrigin(Display* display, Window window)
{
    Position at;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &at.x, &at.y, &child);
    return at;
}

// Runs the program on the server; after each run's window is up, at (its client area's origin),
// looks and ends it with SIGTERM. The exit status.
int RunOnce(OwnServer& server, const std::string& config, const std::string& runtime, const std::string& output,
            const std::function<void(Window)>& look, const Environment& more = {})
{
    Environment environment = more;
    environment.emplace_back("DISPLAY", server.name);
    const pid_t program = Start({}, config, runtime, output, environment);
    if (program <= 0)
        return -1;
    XWindowAttributes attributes{};
    const Window window = WaitForMainWindow(server.display, attributes);
    EXPECT_NE(window, 0u) << ReadFile(output);
    if (window)
        look(window);
    ::kill(program, SIGTERM);
    const int status = WaitFor(program, kSlowestStep);
    if (status < 0)
    {
        ::kill(program, SIGKILL);
        (void)WaitFor(program, std::chrono::seconds(5));
    }
    return status;
}

// With a reparenting window manager the client area sits inside a frame: what is kept between
// runs must put the window back where it was, not one frame's width further each start.
class ProgramPlacement : public ::testing::TestWithParam<bool>
{
};

TEST_P(ProgramPlacement, comes_back_where_it_was_left_over_five_restarts)
{
    const bool windowManager = GetParam();
    OwnServer server("1600x1200", 96, windowManager);
    if (server.name.empty())
        GTEST_SKIP() << "no X server of its own could be started (Xvfb)";
    ASSERT_EQ(server.managed, windowManager) << "openbox did not start (scripts/setup installs it)";
    VX::Platform::Testing::TempFolder config, runtime;
    ::chmod(runtime.Path().c_str(), 0700);
    const std::string output = config.Path() + "/run.log";

    // Moved (through the window manager when there is one, which puts the frame's corner there),
    // then left there.
    const Position left{240, 290};
    Position moved;
    const int status = RunOnce(server, config.Path(), runtime.Path(), output, [&](Window window) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(server.display, window, &root, &parent, &children, &count) && children)
            XFree(children);
        EXPECT_EQ(parent != root, windowManager) << "framed by a window manager";
        // The program learns of the move from the notice the window gets (a window manager
        // sends its own once it has moved the frame): only that notice is sure to reach the
        // program before the request to end does.
        XSelectInput(server.display, window, StructureNotifyMask);
        const Position before = ClientOrigin(server.display, window);
        XMoveWindow(server.display, window, left.x, left.y);
        XSync(server.display, False);
        std::vector<Position> told;
        EXPECT_TRUE(WaitUntil(
            [&] {
                XEvent event;
                while (XCheckTypedWindowEvent(server.display, window, ConfigureNotify, &event))
                    told.push_back({event.xconfigure.x, event.xconfigure.y});
                moved = ClientOrigin(server.display, window);
                return moved != before && std::find(told.begin(), told.end(), moved) != told.end();
            },
            kSlowestStep));
        if (!windowManager)
        {
            EXPECT_EQ(moved, left);
        }
    });
    ASSERT_EQ(status, 0) << ReadFile(output);
    for (int run = 1; run <= 5; ++run)
    {
        Position back;
        const int again = RunOnce(server, config.Path(), runtime.Path(), output, [&](Window window) {
            WaitUntil([&] { return (back = ClientOrigin(server.display, window)) == moved; }, kSlowestStep);
        });
        ASSERT_EQ(again, 0) << ReadFile(output);
        EXPECT_EQ(back.x, moved.x) << "start " << run;
        EXPECT_EQ(back.y, moved.y) << "start " << run;
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManager, ProgramPlacement, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("openbox") : std::string("none");
                         });

Window WaitForClass(Display* display, const char* className)
{
    Window found = 0;
    XWindowAttributes attributes{};
    WaitUntil(
        [&] {
            found = FindByClass(display, DefaultRootWindow(display), className);
            return found && XGetWindowAttributes(display, found, &attributes) && attributes.map_state == IsViewable;
        },
        kSlowestStep);
    return attributes.map_state == IsViewable ? found : 0;
}

void PressControlO(Display* display, Window window)
{
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L), o = XKeysymToKeycode(display, XK_o);
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    XTestFakeKeyEvent(display, o, True, CurrentTime);
    XTestFakeKeyEvent(display, o, False, CurrentTime);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    XSync(display, False);
}

// Neither the portal nor a helper program can show a file chooser: File > Open says so in a box.
Environment WithoutFileChoosers(const std::string& emptyFolder)
{
    return {{"PATH", emptyFolder}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + emptyFolder + "/no-bus"}};
}

// A box runs a loop of its own; a request to end from outside must not wait for the user.
TEST(ProgramExit, sigterm_ends_it_with_a_message_box_open_and_writes_its_settings)
{
    OwnServer server("1600x1200", 96, false);
    if (server.name.empty())
        GTEST_SKIP() << "no X server of its own could be started (Xvfb)";
    VX::Platform::Testing::TempFolder config, runtime, empty;
    ::chmod(runtime.Path().c_str(), 0700);
    const std::string output = config.Path() + "/run.log";
    Environment environment = WithoutFileChoosers(empty.Path());
    environment.emplace_back("DISPLAY", server.name);

    const pid_t program = Start({}, config.Path(), runtime.Path(), output, environment);
    ASSERT_GT(program, 0);
    XWindowAttributes attributes{};
    const Window window = WaitForMainWindow(server.display, attributes);
    ASSERT_NE(window, 0u) << ReadFile(output);
    PressControlO(server.display, window);
    const bool boxShown = WaitForClass(server.display, "VXMessageBox") != 0;
    EXPECT_TRUE(boxShown) << ReadFile(output);

    ASSERT_EQ(::kill(program, SIGTERM), 0);
    const int status = WaitFor(program, kSlowestStep);
    if (status < 0)
    {
        ::kill(program, SIGKILL);
        (void)WaitFor(program, std::chrono::seconds(5));
    }
    ASSERT_EQ(status, 0) << "SIGTERM did not end it while the box was open\n" << ReadFile(output);
    // Both are written at the end of a run: the window's placement only then.
    const std::string settings = ReadFile(config.Path() + "/kestrel2-editor/UserSettings.ini");
    EXPECT_NE(settings.find("<key>CurrentSkinIndex</key>"), std::string::npos) << settings;
    const std::string registry = ReadFile(config.Path() + "/kestrel2-editor/registry/current-user.vxreg");
    EXPECT_NE(registry.find("record \"WP\""), std::string::npos) << registry;
}

// The height of the first glyph from the left within the band (window coordinates), in pixels
// that ink picks out; 0 when there is none yet (not painted).
int FirstGlyphHeight(Display* display, Window window, int width, int height,
                     const std::function<bool(unsigned long)>& ink)
{
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image)
        return 0;
    auto inked = [&](int x, int y) { return ink(XGetPixel(image, x, y)); };
    auto columnInked = [&](int x) {
        for (int y = 0; y < height; ++y)
            if (inked(x, y))
                return true;
        return false;
    };
    int first = 0;
    while (first < width && !columnInked(first))
        ++first;
    int last = first;
    while (last + 1 < width && columnInked(last + 1))
        ++last;
    auto rowInked = [&](int y) {
        for (int x = first; x <= last; ++x)
            if (inked(x, y))
                return true;
        return false;
    };
    int top = 0;
    while (first < width && top < height && !rowInked(top))
        ++top;
    int bottom = top;
    while (bottom + 1 < height && rowInked(bottom + 1))
        ++bottom;
    XDestroyImage(image);
    return first < width && top < height ? bottom - top + 1 : 0;
}

int Channel(unsigned long pixel, int shift)
{
    return static_cast<int>((pixel >> shift) & 0xFF);
}

bool IsWhite(Display* display, Window window, int x, int y)
{
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return false;
    const bool white = (XGetPixel(image, 0, 0) & 0xFFFFFF) == 0xFFFFFF;
    XDestroyImage(image);
    return white;
}

// The box is drawn by the program itself, not by the skin: at 192 dpi it must grow with the
// window it stands over. Measured on capitals: the box's first "N" against the menu bar's "F".
TEST(ProgramMessageBox, text_is_as_tall_as_the_main_windows_at_96_and_192_dpi)
{
    for (const int dpi : {96, 192})
    {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        OwnServer server(dpi == 96 ? "1600x1200" : "2800x1600", dpi, false);
        if (server.name.empty())
            GTEST_SKIP() << "no X server of its own could be started (Xvfb)";
        VX::Platform::Testing::TempFolder config, runtime, empty;
        ::chmod(runtime.Path().c_str(), 0700);
        const std::string output = config.Path() + "/run.log";
        const int scale = dpi / 96;
        int menuText = 0, boxText = 0;
        const auto light = [](unsigned long p) {
            return Channel(p, 16) > 0xA0 && Channel(p, 8) > 0xA0 && Channel(p, 0) > 0xA0;
        };
        const auto black = [](unsigned long p) {
            return Channel(p, 16) < 0x60 && Channel(p, 8) < 0x60 && Channel(p, 0) < 0x60;
        };
        const auto look = [&](Window window) {
            // Light text on the dark menu bar at the top left of the window.
            WaitUntil(
                [&] {
                    return (menuText = FirstGlyphHeight(server.display, window, 100 * scale, 20 * scale, light)) > 0;
                },
                kSlowestStep);
            PressControlO(server.display, window);
            const Window box = WaitForClass(server.display, "VXMessageBox");
            ASSERT_NE(box, 0u) << ReadFile(output);
            XWindowAttributes attributes{};
            XGetWindowAttributes(server.display, box, &attributes);
            // Black text on white in the upper half; the icon and the edge are not black. Until
            // the box is painted its window may be black all over.
            WaitUntil(
                [&] {
                    return IsWhite(server.display, box, attributes.width / 2, 3 * scale) &&
                           (boxText = FirstGlyphHeight(server.display, box, attributes.width, attributes.height / 2,
                                                       black)) > 0;
                },
                kSlowestStep);
        };
        const int status =
            RunOnce(server, config.Path(), runtime.Path(), output, look, WithoutFileChoosers(empty.Path()));
        EXPECT_EQ(status, 0) << ReadFile(output);
        ASSERT_GT(menuText, 0) << "the menu bar's text was not found";
        ASSERT_GT(boxText, 0) << "the box's text was not found";
        EXPECT_GE(boxText * 5, menuText * 4) << "box " << boxText << " px, menu bar " << menuText << " px";
        EXPECT_LE(boxText * 4, menuText * 5) << "box " << boxText << " px, menu bar " << menuText << " px";
    }
}

} // namespace
