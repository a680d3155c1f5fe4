// The built program under the run's X server: its main window, a later start handing over its
// command line, and SIGTERM ending it with its settings and placement written.
#include "platform/testing/DisplayLock.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr auto ReadFile = &VX::Platform::Testing::TempFolder::ReadFile;

// The program with the environment of the test; its output goes to the file.
pid_t Start(const std::vector<std::string>& arguments, const std::string& config, const std::string& runtime,
            const std::string& output)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("VX_MIDI_BACKEND", "loopback", 1);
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
    for (const auto end = Clock::now() + std::chrono::seconds(15); Clock::now() < end;)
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
        display = name && *name ? XOpenDisplay(nullptr) : nullptr;
        if (!display)
            GTEST_SKIP() << "no X server";
        lock.emplace();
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
    EXPECT_EQ(WaitFor(second, std::chrono::seconds(15)), 0) << ReadFile(config.Path() + "/second.log");
    std::string log;
    for (const auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end;)
    {
        log = ReadFile(firstOutput);
        if (log.find("a program.kestrel2") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_NE(log.find("Command line from a later instance: "), std::string::npos) << log;
    EXPECT_NE(log.find("\"a program.kestrel2\""), std::string::npos) << log;

    ASSERT_EQ(::kill(first, SIGTERM), 0);
    EXPECT_EQ(WaitFor(first, std::chrono::seconds(15)), 0) << ReadFile(firstOutput);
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
    EXPECT_EQ(WaitFor(program, std::chrono::seconds(15)), 0) << ReadFile(output);

    EXPECT_EQ(ReadFile(path + ".damaged"), damaged);
    EXPECT_NE(ReadFile(path).find("<key>CurrentSkinIndex</key>"), std::string::npos) << ReadFile(path);
    const std::string line = path + " could not be read (XML Load Error \"unclosed token\" line 1); it was moved to " +
                             path + ".damaged and defaults are used\n";
    EXPECT_NE(ReadFile(output).find(line), std::string::npos) << ReadFile(output);
}

} // namespace
