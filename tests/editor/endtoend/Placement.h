#pragma once
// The main window's placement over restarts with one settings folder, under a window manager or
// none: the fixture that starts the editor again and again, reads where the window rests from the
// window tree, and the scenarios the tests under real managers and under rulewm's rules share.

#include "BusyCores.h"
#include "EndToEndDriver.h"
#include "FrameWatch.h"
#include "ScopedWindowManager.h"
#include "SidePanel.h"
#include "WindowManagerView.h"

#include "platform/testing/OwnXServer.h"
#include "platform/testing/ScopedEnvironment.h"

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace EndToEnd
{

// A point, and a window's place and size, as a person reads them.
std::string Text(const Point& point);
std::string Text(const Rect& rect);

// A window manager and a density; for rulewm, the options that choose its rules.
struct Setting
{
    WindowManager manager;
    int dpi;
    std::vector<std::string> options = {};
    // The screen ("1400x800") of an X server of the test's own; empty: the run's server of the
    // density.
    std::string screen = {};
    // The row's name, where the options tell the rows apart.
    std::string name = {};
    // Every core kept busy from before the X server starts to the test's end (BusyCores).
    bool busy = false;
    // A panel that wide (at 96 dpi) at the screen's left edge, out of the work area, from once the
    // manager runs; 0: none.
    int panel = 0;
};

std::string SettingName(const ::testing::TestParamInfo<Setting>& info);
void PrintTo(const Setting& setting, std::ostream* out);

// Alt+F4, which each manager's configuration and, without one, the editor itself take as
// closing the window; or SIGTERM, as the end of a session sends it.
enum class Ending
{
    Close,
    Terminate
};

const char* NameOf(Ending ending);

// The main window as a start showed it.
struct Shown
{
    enum Side
    {
        kLeft,
        kRight,
        kTop,
        kBottom
    };

    Rect client;
    std::vector<long> frame; // left, right, top, bottom; empty while the manager wrote none
    int border = 0;          // the window's own X border, around the client area
    Rect outer;              // the frame as the window tree has it
    bool maximised = false;

    // What the manager draws around the client area on that side: as it wrote it, or as the
    // tree has it where it wrote nothing (lwm, wm2 and pekwm never do).
    int Around(Side side) const;
    Rect FrameRect() const;
    // Where the frame stands, as a person sees it: its outer corner, border included.
    Point FrameCorner() const { return {outer.x, outer.y}; }
    bool operator==(const Shown&) const = default;
};

std::string Text(const Shown& shown);

// The main window's placement over restarts with one settings folder, under each window manager
// and without one. The manager is started before the test's first connection and goes after the
// editor; a test may start one between two starts. A setting with a screen of its own runs on an
// X server of the test's own, started before the manager and stopped after it. A busy setting keeps
// every core busy around all of them.
class Placement : public EditorEndToEndBase, public ::testing::WithParamInterface<Setting>
{
protected:
    using Act = std::function<void(Driver&, WindowManagerView&, ::Window)>;
    using Wanted = std::function<bool(const Shown&)>;

    int Dpi() const override { return GetParam().dpi; }
    std::string DisplayName() const override;
    int Scale() const { return GetParam().dpi / 96; }

    void SetUp() override;
    void TearDown() override;

    // Starts that manager on the test's server; options go on its command line.
    void StartManager(WindowManager manager, const std::vector<std::string>& options = {});

    // One start of the editor: once the manager has framed the window, atShow runs; once it
    // rests (as wanted, when that is given, or as it stands after a while), act runs, and the
    // editor is ended. The window as it rested.
    Shown Start(Ending ending, const Wanted& wanted = {}, const Act& act = {}, const std::string& picture = {},
                const Act& atShow = {});
    // The same, watched from before the window maps until it rests: trail is where its frame and
    // client area stood in turn meanwhile, and the gravity it rests with.
    Shown WatchedStart(Trail& trail, Ending ending, const Wanted& wanted = {}, const Act& act = {},
                       const std::string& picture = {}, const Act& atShow = {});
    // The window asks for its client area's corner (static gravity) whatever the start did.
    static void ExpectStaticGravity(const Trail& trail, int start);
    // From the second start on, the frame shows once, where it stays (shown, as it rested), and so
    // does the client area: a window that shows and then moves is seen jumping.
    void ExpectShownOnce(const Trail& trail, const Shown& shown, int start) const;

    // A start whose editor still ran then: the test ends after it.
    bool Stuck() const { return m_stuck; }

    // The window once its placement has judged where it rests and it is unchanged over two settles
    // of the editor's loop, with the manager's answers between them, and is as wanted; as it stands
    // when that does not come.
    static Shown Rest(Driver& driver, WindowManagerView& view, ::Window main, const Wanted& wanted = {});
    static Shown Look(WindowManagerView& view, ::Window main);

    // The screen and the work area, as the first start found them.
    Rect Screen() const { return m_screen; }
    Rect WorkArea() const { return m_area; }

    // The picture of the controller at its own size (1280x550 at 96 dpi), all of it on the work
    // area, none under a panel: what every start shows under a floating manager or none. A work
    // area narrower than the picture, or lower than it and the title bar, cuts it to fit. A tiling
    // manager decides the size itself.
    bool PictureWhole(const Shown& shown) const;
    void ExpectPictureWhole(const Shown& shown, int start) const;

    // The title bar, the frame's top band (the frame's width, its top side high), lies on the
    // screen where a person can take it: its top edge on the screen, and nothing but the side
    // borders beyond the screen's left or right edge.
    void ExpectTitleBarOnScreen(const Shown& shown, int start) const;
    // The same in the work area, where a panel beside it would cover it.
    void ExpectTitleBarInWorkArea(const Shown& shown, int start) const;

    // --- what the tests check, start after start

    // The first start, ended by Alt+F4: under a floating manager or none, the picture whole; the
    // title bar on the screen; static gravity, however often the start moved the window. The
    // window as it rested.
    Shown FirstStart();
    // A later start, after one ended by previous, and ended so: the window opens as the first
    // start showed it, its client area and its frame's corner where they were, the picture whole
    // and the title bar on the screen, shown once there with static gravity; act runs once it
    // rests, and the picture, when named, is written.
    Shown StartAsTheFirst(int start, const Shown& first, Ending previous, Ending ending, const Act& act = {},
                          const std::string& picture = {});
    // An act: the window moved as a pager moves it, from another program's connection, right and
    // down as far as its frame stays on the screen. before is where it rested, moved where it
    // rests after the move.
    void MoveAsAPager(Driver& driver, WindowManagerView& view, ::Window main, Shown& before, Shown& moved);
    // An act: the window moved as a pager moves it, its frame's outer corner to target, wherever
    // that is. moved is where it rests after the move.
    void MoveFrameAsAPager(Driver& driver, WindowManagerView& view, ::Window main, Point target, Shown& moved);
    // The start after that move, ended by Alt+F4: the window opens where it was moved, its title
    // bar on the screen.
    void ExpectBackWhereMoved(int start, const Shown& before, const Shown& moved);
    // Four starts: maximised and ended by Alt+F4, then started twice, it comes back maximised each
    // time; then, un-maximised, it returns to the place and size it had before maximising, and
    // ended by Alt+F4 so, the next start opens it there.
    void ExpectMaximiseKept();
    // One start: maximised, then un-maximised, the window returns to the place and size it had
    // before, its frame's corner where it stood; ended by Alt+F4 so, the next start opens it there.
    void ExpectMaximiseUndone();

    // The name of a picture of the setting: "what-openbox-96.png".
    std::string Picture(const std::string& what) const;

private:
    // Far beyond a start that goes as it should, and beyond the driver's wait for the editor's
    // loop to answer once the window shows.
    static constexpr std::chrono::seconds kStartLimit{40};

    // A manager can keep the editor's loop too busy to answer the driver, or to end: what the
    // window goes through is measured from outside, and the manager is stopped so that the
    // editor ends. Runs beside the driver, while the test waits for the editor.
    void EndStuckEditor();

    // What each manager has done once it has framed the window and the editor has answered.
    bool Framed(WindowManagerView& view, ::Window main) const;

    // The value of one of the setting's options; empty when it is not given.
    std::string Option(const std::string& name) const;

    // Beyond a busy run of the longest test, and within the time ctest gives a test.
    static constexpr std::chrono::seconds kBusyLimit{180};

    std::optional<BusyCores> m_busy;
    std::optional<VX::Platform::Testing::OwnXServer> m_server;
    std::optional<VX::Platform::Testing::ScopedEnvironment> m_serverDisplay;
    std::optional<VX::Platform::Testing::ScopedEnvironment> m_noPool;
    std::optional<ScopedWindowManager> m_manager;
    std::optional<SidePanel> m_panel;
    WindowManager m_current = WindowManager::Absent;
    Rect m_screen{};
    Rect m_area{};
    bool m_stuck = false;
};

} // namespace EndToEnd
