#pragma once
// A window manager (openbox, fluxbox, icewm, cwm, awesome, lwm, wm2, pekwm, fvwm3, xfwm4, i3, bspwm, or
// the build's rulewm on the rules its options choose) on an X server, for as long as the object
// lives: started before the editor maps its window, ended after. Tests that must hold under
// window managers as well as without one run their scenario inside it. Each manager runs on a
// small configuration of the test's own (lwm and wm2 read no file: they run as they come), in a
// temporary folder that is its home, so the machine's user configuration does not reach it and
// nothing it writes lands outside. Started before the test's own first connection closes, it also
// keeps the server from resetting (and forgetting its resources, such as Xft.dpi) between the
// test's connections.

#include "EndToEndDriver.h"

#include "platform/testing/TempFolder.h"

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace EndToEnd
{

enum class WindowManager
{
    Absent, // none runs

    // Floating: they place the window where it asks.
    Openbox,
    Fluxbox,
    Icewm,
    Cwm,
    Awesome, // on a tag whose layout floats
    Lwm,
    Wm2,
    Pekwm,
    Fvwm3, // on its stock configuration: a panel on the right, four pages, sloppy focus
    Xfwm4, // on its defaults, without the compositor, its settings daemon on a bus of its own
    Rulewm, // the build's own (tools/rulewm), its rules chosen by its options

    // Tiling: they decide the window's place and size themselves.
    I3,
    Bspwm
};

// "none", "openbox", "fluxbox", "icewm", "cwm", "awesome", "lwm", "wm2", "pekwm", "fvwm3", "xfwm4", "rulewm",
// "i3", "bspwm".
const char* NameOf(WindowManager manager);
// One of the tiling ones.
bool Tiles(WindowManager manager);
// The keyboard goes to the window the pointer enters, and only so.
bool FocusFollowsPointer(WindowManager manager);
// Looked up on the system's standard path: a test's PATH may hold only its fake helpers. A path
// is taken as it is. Empty when there is none.
std::string FindProgram(const std::string& name);

class ScopedWindowManager
{
public:
    // options go on the manager's command line after those of its configuration.
    ScopedWindowManager(WindowManager manager, const std::string& display,
                        const std::vector<std::string>& options = {});
    ~ScopedWindowManager();
    ScopedWindowManager(const ScopedWindowManager&) = delete;
    ScopedWindowManager& operator=(const ScopedWindowManager&) = delete;

    // It manages the screen; otherwise Failure() says why not.
    bool Running() const { return m_failure.empty(); }
    const std::string& Failure() const { return m_failure; }
    // Ends it before the object goes (once; later calls do nothing).
    void Stop();

private:
    // The manager's home; the destructor ends the manager before the folder goes.
    VX::Platform::Testing::TempFolder m_home;
    pid_t m_pid = -1;
    std::string m_failure;
};

// Each test of Fixture (an editor test at a density) with that manager on the density's X
// server: it takes the screen before the test's own first connection, and goes after the editor.
template <class Fixture, WindowManager kManager>
class UnderWindowManager : public Fixture
{
protected:
    void SetUp() override
    {
        if (const char* display = DisplayOfDensity(this->Dpi()))
        {
            m_manager.emplace(kManager, display);
            ASSERT_TRUE(m_manager->Running()) << m_manager->Failure();
        }
        Fixture::SetUp();
    }
    void TearDown() override
    {
        Fixture::TearDown();
        m_manager.reset();
    }

private:
    std::optional<ScopedWindowManager> m_manager;
};

} // namespace EndToEnd
