#include "ScopedWindowManager.h"

#include "EndToEndDriver.h"

#include "platform/testing/DisplayLock.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace EndToEnd
{

namespace
{

// Some client redirects the root's children: what makes a window manager, whatever it announces.
bool RootRedirected(Display* display)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, DefaultRootWindow(display), &attributes) &&
           (attributes.all_event_masks & SubstructureRedirectMask) != 0;
}

// The 32-bit values of one of the root's properties, at most that many; none where it is not set.
std::vector<unsigned long> RootValues(Display* display, const char* name, Atom type, long most)
{
    std::vector<unsigned long> values;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False), 0, most, False, type,
                           &actual, &format, &count, &after, &data) == Success &&
        data)
    {
        if (format == 32)
            values.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
        XFree(data);
    }
    return values;
}

// The root's _NET_SUPPORTING_WM_CHECK names a window that exists: one the manager of a killed
// run left names none, and reading a property of a window that is gone would be an X error.
bool SupportingWindowLives(Display* display)
{
    const ::Window root = DefaultRootWindow(display);
    const std::vector<unsigned long> check = RootValues(display, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
    const ::Window named = check.size() == 1 ? static_cast<::Window>(check[0]) : 0;
    if (!named)
        return false;
    ::Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned childCount = 0;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &childCount))
        return false;
    const bool lives = std::find(children, children + childCount, named) != children + childCount;
    if (children)
        XFree(children);
    return lives;
}

// The desktop bspwm's configuration names, last of what it sets, and awesome's only tag.
constexpr const char* kDesktop = "editor";

// The root's _NET_DESKTOP_NAMES has that name.
bool DesktopNamed(Display* display, const char* name)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool named = false;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_DESKTOP_NAMES", False), 0,
                           256, False, XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) == Success &&
        data)
    {
        // Names one after another, each ended by a null.
        const char* text = reinterpret_cast<const char*>(data);
        for (std::size_t at = 0; at < count && !named; at += std::strlen(text + at) + 1)
            named = std::strcmp(text + at, name) == 0;
        XFree(data);
    }
    return named;
}

// The stock configuration fvwm3 runs on, as Debian installs it.
constexpr const char* kFvwm3StockConfig = "/usr/share/fvwm3/default-config/config";

// fvwm3's stock configuration has applied: its panel is among the managed windows and the work area
// leaves out the panel's strip on the right.
bool Fvwm3PanelStands(Display* display)
{
    const std::vector<unsigned long> area = RootValues(display, "_NET_WORKAREA", XA_CARDINAL, 4);
    const long areaWidth = area.size() == 4 ? static_cast<long>(area[2]) : 0;
    if (areaWidth <= 0 || areaWidth >= DisplayWidth(display, DefaultScreen(display)))
        return false;
    const std::vector<unsigned long> clients = RootValues(display, "_NET_CLIENT_LIST", XA_WINDOW, 1024);
    return std::any_of(clients.begin(), clients.end(), [&](::Window client) {
        XClassHint hint{};
        if (!XGetClassHint(display, client, &hint))
            return false;
        const bool panel = hint.res_name && std::strcmp(hint.res_name, "RightPanel") == 0;
        XFree(hint.res_name);
        XFree(hint.res_class);
        return panel;
    });
}

// The manager manages windows mapped from now on. openbox, icewm, pekwm and i3 own the screen's
// manager selection once they redirect; fluxbox, cwm, awesome, lwm, bspwm and rulewm take no
// selection and name their check window instead. wm2, and rulewm told to announce nothing, do
// neither: redirecting is all they do, and the window they are then asked to show waits for them.
// awesome and bspwm run their configuration once they have the screen: the tag or desktop the
// configuration names tells that it applies; fvwm3's panel, started as a module, tells it for fvwm3.
bool ManagesScreen(Display* display, WindowManager manager, bool announces)
{
    if (!RootRedirected(display))
        return false;
    if (!announces)
        return true;
    const bool announced =
        XGetSelectionOwner(display, XInternAtom(display, "WM_S0", False)) != 0 || SupportingWindowLives(display);
    const bool configured =
        (manager != WindowManager::Awesome && manager != WindowManager::Bspwm) || DesktopNamed(display, kDesktop);
    return announced && configured && (manager != WindowManager::Fvwm3 || Fvwm3PanelStands(display));
}

// The manager names itself on the root as it takes the screen: wm2 never does, rulewm not where
// its options say so.
bool Announces(WindowManager manager, const std::vector<std::string>& options)
{
    if (manager == WindowManager::Wm2)
        return false;
    for (std::size_t i = 0; i + 1 < options.size(); ++i)
        if (manager == WindowManager::Rulewm && options[i] == "--ewmh" && options[i + 1] == "no")
            return false;
    return true;
}

// How a manager is started on its configuration.
struct Launch
{
    Launch(std::vector<std::string> command, std::vector<std::string> environment = {})
        : command(std::move(command)), environment(std::move(environment))
    {
    }
    static Launch Fails(std::string why)
    {
        Launch launch({});
        launch.failure = std::move(why);
        return launch;
    }

    std::vector<std::string> command;
    std::vector<std::string> environment; // beside the home and its folders
    std::string failure;                  // why it cannot be started, when it cannot
};

// Writes the manager's configuration below home; how to start it on it. Each closes the focused
// window with Alt+F4, as openbox's usual configuration does; lwm and wm2 cannot bind a key, and
// bspwm binds none (a separate program does that for it): the editor's own Alt+F4 closes the
// window there.
Launch Configure(WindowManager manager, const VX::Platform::Testing::TempFolder& home)
{
    const std::string& path = home.Path();
    switch (manager)
    {
    case WindowManager::Openbox:
    {
        // Clicks into a window focus and raise it, as the usual configuration has them.
        std::string clientClicks;
        for (const char* button : {"Left", "Middle", "Right"})
            clientClicks += std::string("<mousebind button=\"") + button +
                            "\" action=\"Press\"><action name=\"Focus\"/><action name=\"Raise\"/></mousebind>";
        std::filesystem::create_directories(path + "/.config/openbox");
        const std::string rc = home.WriteFile(
            ".config/openbox/rc.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
            "<theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout></theme>\n"
            "<desktops><number>1</number></desktops>\n"
            "<keyboard><keybind key=\"A-F4\"><action name=\"Close\"/></keybind></keyboard>\n"
            "<mouse><context name=\"Client\">" +
                clientClicks +
                "</context></mouse>\n"
                "</openbox_config>\n");
        return Launch({"openbox", "--sm-disable", "--config-file", rc});
    }
    case WindowManager::Fluxbox:
    {
        // fluxbox fills a missing ~/.fluxbox with the system's files, its start-up file (the -rc
        // one) among them; the overlay keeps its style from setting a wallpaper through feh.
        struct File
        {
            const char* resource;
            const char* name;
            const char* contents;
        };
        static const File kFiles[] = {{"session.keyFile", "keys", "Mod1 F4 :Close\n"},
                                      {"session.styleOverlay", "overlay", "background: none\n"},
                                      {"session.appsFile", "apps", ""},
                                      {"session.menuFile", "menu", ""},
                                      {"session.screen0.windowMenu", "windowmenu", ""},
                                      {"session.slitlistFile", "slitlist", ""}};
        std::filesystem::create_directories(path + "/.fluxbox");
        std::string resources = "session.configVersion: 13\n"
                                "session.screen0.workspaces: 1\n"
                                "session.screen0.toolbar.visible: false\n";
        for (const File& file : kFiles)
            resources += std::string(file.resource) + ": " +
                         home.WriteFile(std::string(".fluxbox/") + file.name, file.contents) + "\n";
        const std::string init = home.WriteFile(".fluxbox/init", resources);
        return Launch({"fluxbox", "-rc", init});
    }
    case WindowManager::I3:
    {
        // No bar block: no i3bar. A font every machine with the project's fonts has.
        std::filesystem::create_directories(path + "/.config/i3");
        const std::string config = home.WriteFile(".config/i3/config", "# i3 config file (v4)\n"
                                                                        "font pango:DejaVu Sans 8\n"
                                                                        "ipc-socket " + path + "/i3-ipc\n"
                                                                        "bindsym Mod1+F4 kill\n");
        return Launch({"i3", "-c", config});
    }
    case WindowManager::Icewm:
    {
        // icewm alone, without icewm-session, which would start a background setter and a tray
        // and stand as a session manager; no taskbar; its own folder for every file it looks
        // up before the system's.
        std::filesystem::create_directories(path + "/.config/icewm");
        const std::string preferences = home.WriteFile(".config/icewm/preferences", "ShowTaskBar=0\n"
                                                                                    "KeyWinClose=\"Alt+F4\"\n");
        return Launch({"icewm", "--config=" + preferences}, {"ICEWM_PRIVCFG=" + path + "/.config/icewm"});
    }
    case WindowManager::Cwm:
    {
        // Only Alt+F4 taken from the keyboard; the border written down as cwm's usual one.
        const std::string rc = home.WriteFile(".cwmrc", "borderwidth 1\n"
                                                        "unbind-key all\n"
                                                        "bind-key M-F4 window-close\n");
        return Launch({"cwm", "-c", rc});
    }
    case WindowManager::Awesome:
    {
        // One tag, floating, for the window to stand where it asks; its usual theme's border and
        // a title bar on every window, as its usual configuration gives them, with no bar and
        // no wallpaper. The session bus is one that is not there: awesome would otherwise join
        // the desktop's, or start one.
        std::filesystem::create_directories(path + "/.config/awesome");
        const std::string rc = home.WriteFile(
            ".config/awesome/rc.lua",
            "local awful = require('awful')\n"
            "local beautiful = require('beautiful')\n"
            "local gears = require('gears')\n"
            "local wibox = require('wibox')\n"
            "beautiful.init(gears.filesystem.get_themes_dir() .. 'default/theme.lua')\n"
            "awful.layout.layouts = { awful.layout.suit.floating }\n"
            "awful.screen.connect_for_each_screen(function(s)\n"
            "    awful.tag({ '" + std::string(kDesktop) + "' }, s, awful.layout.suit.floating)\n"
            "end)\n"
            "awful.rules.rules = {\n"
            "    { rule = {}, properties = {\n"
            "        border_width = beautiful.border_width,\n"
            "        border_color = beautiful.border_normal,\n"
            "        focus = awful.client.focus.filter,\n"
            "        raise = true,\n"
            "        titlebars_enabled = true,\n"
            "        keys = awful.key({ 'Mod1' }, 'F4', function(c) c:kill() end),\n"
            "    } },\n"
            "}\n"
            "client.connect_signal('request::titlebars', function(c)\n"
            "    awful.titlebar(c):setup {\n"
            "        awful.titlebar.widget.titlewidget(c), layout = wibox.layout.flex.horizontal\n"
            "    }\n"
            "end)\n");
        return Launch({"awesome", "-c", rc}, {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + path + "/no-bus"});
    }
    case WindowManager::Lwm:
        // lwm reads nothing but the server's resources and binds no keys.
        return Launch({"lwm"});
    case WindowManager::Rulewm:
        // The build's own: its options are all its configuration, and it binds no keys.
        return Launch({VX_E2E_RULEWM});
    case WindowManager::Wm2:
        // wm2 is configured when it is built, and binds no keys.
        return Launch({"wm2"});
    case WindowManager::Pekwm:
    {
        // Started on a configuration of its own, it copies none of the system's files into its
        // home; every file the configuration names is there, the system's theme aside. One
        // workspace, Alt+F4, and clicks into a window focus and raise it.
        std::filesystem::create_directories(path + "/.pekwm");
        const std::string keys = home.WriteFile(".pekwm/keys", "Global {\n"
                                                              "    KeyPress = \"Mod1 F4\" { Actions = \"Close\" }\n"
                                                              "}\n");
        const std::string mouse =
            home.WriteFile(".pekwm/mouse", "Client {\n"
                                           "    ButtonPress = \"1\" { Actions = \"Focus; Raise\" }\n"
                                           "    ButtonPress = \"2\" { Actions = \"Focus; Raise\" }\n"
                                           "    ButtonPress = \"3\" { Actions = \"Focus; Raise\" }\n"
                                           "}\n");
        const std::string menu = home.WriteFile(".pekwm/menu", "");
        const std::string autoProperties = home.WriteFile(".pekwm/autoproperties", "");
        const std::string config = home.WriteFile(".pekwm/config", "Files {\n"
                                                                  "    Keys = \"" + keys + "\"\n"
                                                                  "    Mouse = \"" + mouse + "\"\n"
                                                                  "    Menu = \"" + menu + "\"\n"
                                                                  "    AutoProps = \"" + autoProperties + "\"\n"
                                                                  "    Theme = \"$_PEKWM_THEME_PATH/default\"\n"
                                                                  "}\n"
                                                                  "Screen {\n"
                                                                  "    Workspaces = \"1\"\n"
                                                                  "    ShowWorkspaceIndicator = \"0\"\n"
                                                                  "    FocusNew = \"True\"\n"
                                                                  "}\n");
        return Launch({"pekwm", "--config", config});
    }
    case WindowManager::Fvwm3:
    {
        // The stock configuration as it is, and Alt+F4, which it does not bind. Started on a file
        // it reads no ~/.fvwm/config and asks nothing; its folder for what it writes is the home.
        if (access(kFvwm3StockConfig, R_OK) != 0)
            return Launch::Fails(std::string(kFvwm3StockConfig) + " cannot be read (scripts/setup installs fvwm3)");
        std::filesystem::create_directories(path + "/.fvwm");
        const std::string config = home.WriteFile(".fvwm/editor-test-config", std::string("Read ") +
                                                                                   kFvwm3StockConfig + "\n"
                                                                                   "Key F4 A M Close\n");
        return Launch({"fvwm3", "-f", config}, {"FVWM_USERDIR=" + path + "/.fvwm"});
    }
    case WindowManager::Xfwm4:
    {
        // xfwm4 reads its settings, its keys among them, from xfconfd, which a session bus starts
        // on demand: a bus of its own in the home, ended with it. Its defaults close a window on
        // Alt+F4 and give a new one the keyboard.
        const std::string bus = FindProgram("dbus-daemon");
        const std::string xfwm4 = FindProgram("xfwm4");
        if (bus.empty() || xfwm4.empty())
            return Launch::Fails("xfwm4 and dbus-daemon are needed (scripts/setup installs them)");
        const std::string script = home.WriteFile(
            "xfwm4-session",
            "#!/bin/sh\n"
            "socket=\"$HOME/bus\"\n"
            "'" + bus + "' --session --address=\"unix:path=$socket\" --nofork --nopidfile &\n"
            "bus=$!\n"
            "tries=0\n"
            "while [ ! -S \"$socket\" ] && [ $tries -lt 200 ]; do sleep 0.05; tries=$((tries + 1)); done\n"
            "export DBUS_SESSION_BUS_ADDRESS=\"unix:path=$socket\"\n"
            "'" + xfwm4 + "' --compositor=off --sm-client-disable \"$@\" &\n"
            "wm=$!\n"
            "trap 'kill $wm $bus; wait' TERM\n"
            "wait $wm\n"
            "kill $bus\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
        return Launch({script}, {"NO_AT_BRIDGE=1", "GTK_A11Y=none"});
    }
    case WindowManager::Bspwm:
    {
        // bspwm runs its configuration as a program that talks to it through bspc, on a socket
        // in its home rather than in /tmp. The programs by their full path: the configuration
        // gets the test's PATH, which may hold only its fake helpers.
        const std::string bspc = FindProgram("bspc");
        if (bspc.empty())
            return Launch::Fails("bspc cannot be found (scripts/setup installs bspwm)");
        std::string script = "#!/bin/sh\n";
        for (const std::string& setting :
             {std::string("config border_width 1"), std::string("config window_gap 0"),
              std::string("monitor -d ") + kDesktop})
            script += "'" + bspc + "' " + setting + "\n";
        std::filesystem::create_directories(path + "/.config/bspwm");
        const std::string rc = home.WriteFile(".config/bspwm/bspwmrc", script);
        std::filesystem::permissions(rc, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
        return Launch({"bspwm", "-c", rc}, {"BSPWM_SOCKET=" + path + "/bspwm-socket"});
    }
    case WindowManager::Absent: break;
    }
    return Launch::Fails("no window manager to start");
}

} // namespace

// Looked up on the system's standard path: a test's PATH may hold only its fake helpers. A path
// is taken as it is.
std::string FindProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return access(name.c_str(), X_OK) == 0 ? name : std::string();
    std::string folders(confstr(_CS_PATH, nullptr, 0), '\0');
    confstr(_CS_PATH, folders.data(), folders.size());
    folders.resize(std::strlen(folders.c_str()));
    for (std::size_t from = 0; from <= folders.size();)
    {
        const std::size_t to = std::min(folders.find(':', from), folders.size());
        const std::string program = folders.substr(from, to - from) + "/" + name;
        if (access(program.c_str(), X_OK) == 0)
            return program;
        from = to + 1;
    }
    return {};
}

const char* NameOf(WindowManager manager)
{
    switch (manager)
    {
    case WindowManager::Absent: return "none";
    case WindowManager::Openbox: return "openbox";
    case WindowManager::Fluxbox: return "fluxbox";
    case WindowManager::Icewm: return "icewm";
    case WindowManager::Cwm: return "cwm";
    case WindowManager::Awesome: return "awesome";
    case WindowManager::Lwm: return "lwm";
    case WindowManager::Wm2: return "wm2";
    case WindowManager::Pekwm: return "pekwm";
    case WindowManager::Fvwm3: return "fvwm3";
    case WindowManager::Xfwm4: return "xfwm4";
    case WindowManager::Rulewm: return "rulewm";
    case WindowManager::I3: return "i3";
    case WindowManager::Bspwm: return "bspwm";
    }
    return "?";
}

bool Tiles(WindowManager manager)
{
    return manager == WindowManager::I3 || manager == WindowManager::Bspwm;
}

bool FocusFollowsPointer(WindowManager manager)
{
    // fvwm3's stock configuration: sloppy focus, and a new window is not given the keyboard.
    return manager == WindowManager::Wm2 || manager == WindowManager::Fvwm3;
}

ScopedWindowManager::ScopedWindowManager(WindowManager manager, const std::string& name,
                                         const std::vector<std::string>& options)
{
    const std::string managerName = NameOf(manager);
    Launch launch = Configure(manager, m_home);
    if (!launch.failure.empty())
    {
        m_failure = launch.failure;
        return;
    }
    std::vector<std::string>& command = launch.command;
    command.insert(command.end(), options.begin(), options.end());
    const bool announces = Announces(manager, options);
    Display* display = nullptr;
    // A server may turn a connection away for a moment.
    Driver::WaitUntil([&] { return (display = XOpenDisplay(name.c_str())) != nullptr; }, 2000);
    if (!display)
    {
        m_failure = "the X server " + name + " cannot be reached";
        return;
    }
    {
        // No other test's window shows while the manager takes the screen over.
        VX::Platform::Testing::DisplayLock lock;
        if (RootRedirected(display))
            m_failure = "another window manager already runs on " + name;
        else
        {
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
            const std::string program = FindProgram(command.front());
            std::vector<char*> argv;
            for (std::string& argument : command)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            // Its home is the temporary folder, for every file it reads or writes there.
            const std::string& home = m_home.Path();
            std::vector<std::string> own{"DISPLAY=" + name,
                                         "HOME=" + home,
                                         "XDG_CONFIG_HOME=" + home + "/.config",
                                         "XDG_CACHE_HOME=" + home + "/.cache",
                                         "XDG_DATA_HOME=" + home + "/.local/share",
                                         "XDG_STATE_HOME=" + home + "/.local/state",
                                         "XDG_RUNTIME_DIR=" + home};
            own.insert(own.end(), launch.environment.begin(), launch.environment.end());
            std::vector<char*> environment;
            for (std::string& variable : own)
                environment.push_back(variable.data());
            for (char** variable = environ; *variable; ++variable)
            {
                const std::string_view entry(*variable);
                const std::string_view key = entry.substr(0, entry.find('=') + 1);
                const bool replaced = std::any_of(own.begin(), own.end(), [&](const std::string& mine) {
                    return key == mine.substr(0, mine.find('=') + 1);
                });
                // A desktop's session manager would have the manager join the desktop's session.
                if (!replaced && key != "SESSION_MANAGER=")
                    environment.push_back(*variable);
            }
            environment.push_back(nullptr);
            const int error = program.empty() ? ENOENT
                                              : posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(),
                                                            environment.data());
            if (error != 0)
            {
                m_pid = -1;
                m_failure = managerName + " cannot be started (" + std::string(std::strerror(error)) +
                            "; scripts/setup installs it)";
            }
            posix_spawn_file_actions_destroy(&actions);
        }
        if (m_pid > 0 && !Driver::WaitUntil(
                             [&] {
                                 int status = 0;
                                 if (waitpid(m_pid, &status, WNOHANG) == m_pid)
                                 {
                                     m_pid = -1;
                                     return true;
                                 }
                                 return ManagesScreen(display, manager, announces);
                             },
                             15000))
            m_failure = managerName + " did not take the screen within 15 s";
        if (m_pid < 0 && m_failure.empty())
            m_failure = managerName + " ended at once";
    }
    XCloseDisplay(display);
}

ScopedWindowManager::~ScopedWindowManager()
{
    Stop();
}

void ScopedWindowManager::Stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    if (!Driver::WaitUntil([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, 5000))
    {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
}

} // namespace EndToEnd
