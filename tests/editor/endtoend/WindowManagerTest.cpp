// The editor's windows under window managers, as their frames offer them. Under openbox: a
// window without a maximise box offers no maximise, and the About box keeps its size when
// another program asks for a new one. And the main window's placement over restarts with one
// settings folder, under openbox, fluxbox, icewm, cwm, awesome, lwm, wm2, pekwm, i3 and bspwm and
// without a manager, at both densities: every start, ended by Alt+F4 or by SIGTERM, opens the
// window where, and as large as, the last one left it, its frame where the last one's stood, with
// its title bar on the screen, and under a floating manager or none shows the picture of the
// controller whole; a window moved by the manager comes back where it was moved; a window left
// maximised comes back maximised and, un-maximised, returns to the place and size it had before;
// a window closed without a manager keeps its size and its corner under openbox's frame; and
// under a tiling manager, which gives the window the room it decides whatever its size hints say,
// the window comes to rest. Managers differ in how they frame a window and when they tell:
// openbox and icewm answer a request for the frame before the window shows (openbox at 96 dpi
// draws the frame anew once the window gives up being sized by the user), fluxbox says it answers
// but writes the frame only once it manages the window, as awesome does, i3 writes it only when
// asked, lwm, wm2 and pekwm never write it (the window tree shows their frame), and cwm and bspwm
// draw no frame: they give the window an X border.
#include "Placement.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace EndToEnd
{
namespace
{

using FramesUnderOpenbox = UnderWindowManager<EditorEndToEnd, WindowManager::Openbox>;

TEST_P(FramesUnderOpenbox, no_maximise_without_a_maximise_box_and_the_about_box_keeps_its_size)
{
    const int scale = GetParam() / 96;
    std::optional<std::vector<std::string>> mainActions, aboutActions;
    Rect aboutBefore{}, aboutAfter{}, aboutMoved{};
    bool moveSeen = false;
    EXPECT_EQ(RunEditor([&](Driver& driver) {
                  WindowManagerView view;
                  ASSERT_TRUE(view.Connected());
                  const ::Window main = view.Find(kMainClass);
                  ASSERT_NE(main, 0u);
                  // Only "HighDPI" has a maximise box; the manager hears of a frame without one
                  // once it has offered its actions, so the test waits for the answer to settle.
                  Driver::WaitUntil(
                      [&] {
                          mainActions = view.AllowedActions(main);
                          return mainActions && WindowManagerView::OffersMaximise(*mainActions) == (scale == 2);
                      },
                      10000);

                  driver.PostMenuCommand(L"NID_MENU_HELP_ABOUT_REQ");
                  ::Window about = 0;
                  ASSERT_TRUE(Driver::WaitUntil([&] { return (about = view.Find(kDialogClass)) != 0; }, 10000))
                      << "the About box did not show";
                  Driver::WaitUntil(
                      [&] {
                          aboutActions = view.AllowedActions(about);
                          return aboutActions && !WindowManagerView::OffersMaximise(*aboutActions);
                      },
                      10000);

                  // Asked for a new size as `xdotool windowsize` asks, then for a move: the
                  // manager answers requests in order, so once the move shows the resize has
                  // been answered too.
                  aboutBefore = view.ClientRect(about);
                  XResizeWindow(view.Get(), about, static_cast<unsigned>(aboutBefore.width + 300 * scale),
                                static_cast<unsigned>(aboutBefore.height + 200 * scale));
                  XMoveWindow(view.Get(), about, aboutBefore.x - 20 * scale, aboutBefore.y - 20 * scale);
                  XSync(view.Get(), False);
                  moveSeen = Driver::WaitUntil(
                      [&] {
                          aboutMoved = view.ClientRect(about);
                          return aboutMoved.x != aboutBefore.x || aboutMoved.y != aboutBefore.y;
                      },
                      10000);
                  driver.Settle();
                  aboutAfter = view.ClientRect(about);
                  // The About box as it stands after the request, to look at.
                  EXPECT_TRUE(driver.WritePng(ScreenshotFolder() + "/about-openbox-" + std::to_string(96 * scale) +
                                                  ".png",
                                              aboutAfter));
                  driver.Key(XK_Escape);
                  Driver::WaitUntil([&] { return view.Find(kDialogClass) == 0; }, 10000);
              }),
              0);

    ASSERT_TRUE(mainActions.has_value()) << "openbox wrote no actions on the main window";
    EXPECT_EQ(WindowManagerView::OffersMaximise(*mainActions), scale == 2)
        << (scale == 2 ? "\"HighDPI\" has a maximise box" : "\"Skin1\" has none");
    ASSERT_TRUE(aboutActions.has_value()) << "openbox wrote no actions on the About box";
    EXPECT_FALSE(WindowManagerView::OffersMaximise(*aboutActions));
    EXPECT_EQ(std::find(aboutActions->begin(), aboutActions->end(), "_NET_WM_ACTION_RESIZE"), aboutActions->end());
    EXPECT_EQ(aboutBefore.width, 500 * scale);
    EXPECT_EQ(aboutBefore.height, 200 * scale);
    EXPECT_TRUE(moveSeen) << "the move after the resize was never answered";
    EXPECT_EQ(aboutAfter.width, aboutBefore.width);
    EXPECT_EQ(aboutAfter.height, aboutBefore.height);
}

using MovedByTheManager = Placement;
using FrameChange = Placement;
using RestUnderTiling = Placement;
using Maximised = Placement;

// Five starts, ended in turn by Alt+F4 and by SIGTERM. From the second on, the window shows once,
// where it stays: no move after the map. Under a floating manager or none, the picture of the
// controller shows whole at each: the client area as large as the picture and all of it on the
// screen, even where the screen is just as wide as the picture (1280 pixels at 96 dpi) and the
// manager draws side borders. A tiling manager decides the size itself.
TEST_P(Placement, every_start_opens_the_window_as_the_last_one_left_it_with_its_title_bar_on_the_screen)
{
    const Shown first = FirstStart();
    if (Stuck())
        return;
    Ending previous = Ending::Close;
    for (int start = 2; start <= 5; ++start)
    {
        const Ending ending = start % 2 ? Ending::Close : Ending::Terminate;
        StartAsTheFirst(start, first, previous, ending, {}, start == 5 ? Picture("placement") : std::string());
        if (Stuck())
            return;
        previous = ending;
    }
}

// Moved as a pager moves it, from another program's connection.
TEST_P(MovedByTheManager, comes_back_where_it_was_moved)
{
    Shown before, moved;
    // Moved from where the window settles, not from a place the editor is about to leave: the
    // picture whole, or as the start leaves it after a while when it does not come.
    Start(Ending::Terminate, [&](const Shown& now) { return PictureWhole(now); },
          [&](Driver& driver, WindowManagerView& view, ::Window main) {
              MoveAsAPager(driver, view, main, before, moved);
          });
    if (Stuck())
        return;
    ExpectBackWhereMoved(2, before, moved);
}

// Closed without a window manager, started under openbox: the frame openbox adds goes around
// the window where it was, and does not eat into it. On a screen as wide as the window (1280
// pixels at 96 dpi) the client area stays on the screen whole and the side borders hang off.
TEST_P(FrameChange, a_window_closed_without_a_manager_keeps_its_size_and_its_corner_under_openbox)
{
    const Shown bare = Start(Ending::Close);
    if (Stuck())
        return;
    StartManager(WindowManager::Openbox);
    ASSERT_FALSE(HasFatalFailure());
    const Rect screen = WindowManagerView().Screen();
    const auto kept = [&](const Shown& now) {
        const Rect frame = now.FrameRect();
        if (now.client.width != bare.client.width || now.client.height != bare.client.height ||
            frame.y != bare.client.y)
            return false;
        if (frame.x >= 0 && frame.x + frame.width <= screen.width)
            return frame.x == bare.client.x;
        return now.client.x >= 0 && now.client.x + now.client.width <= screen.width;
    };
    const Shown framed = Start(Ending::Close, kept);
    if (Scale() == 1)
    {
        EXPECT_EQ(bare.client.width, 1280);
        EXPECT_EQ(bare.client.height, 550);
    }
    EXPECT_TRUE(kept(framed)) << "closed without a manager at " << Text(bare) << ", shown under openbox at "
                              << Text(framed) << " (the frame's corner at " << framed.FrameRect().x << ","
                              << framed.FrameRect().y << ")";
}

// A tiling manager gives the window the room it decides, whatever its size hints say; once it
// has, the window rests: a few configure events at most in three seconds, and almost no
// processor time.
TEST_P(RestUnderTiling, left_alone_the_window_rests)
{
    WindowManagerView::Activity activity;
    Start(Ending::Close, {}, [&](Driver&, WindowManagerView& view, ::Window main) {
        activity = view.Watch(main, std::chrono::seconds(3));
    });
    if (Stuck())
        return;
    EXPECT_LE(activity.configures, 4) << activity.Text();
    EXPECT_LT(activity.processorSeconds, 0.1 * activity.wallSeconds) << activity.Text();
}

// Maximised and ended by Alt+F4, then started twice: it comes back maximised each time. Then,
// un-maximised, it returns to the place and size it had before maximising; ended by Alt+F4 so,
// the next start opens it there. Only "HighDPI" has a maximise box.
TEST_P(Maximised, comes_back_maximised_and_once_un_maximised_where_it_was_before)
{
    ExpectMaximiseKept();
}

INSTANTIATE_TEST_SUITE_P(Managers, Placement,
                         ::testing::Values(Setting{WindowManager::Absent, 96}, Setting{WindowManager::Absent, 192},
                                           Setting{WindowManager::Openbox, 96}, Setting{WindowManager::Openbox, 192},
                                           Setting{WindowManager::Fluxbox, 96}, Setting{WindowManager::Fluxbox, 192},
                                           Setting{WindowManager::Icewm, 96}, Setting{WindowManager::Icewm, 192},
                                           Setting{WindowManager::Cwm, 96}, Setting{WindowManager::Cwm, 192},
                                           Setting{WindowManager::Awesome, 96}, Setting{WindowManager::Awesome, 192},
                                           Setting{WindowManager::Lwm, 96}, Setting{WindowManager::Lwm, 192},
                                           Setting{WindowManager::Wm2, 96}, Setting{WindowManager::Wm2, 192},
                                           Setting{WindowManager::Pekwm, 96}, Setting{WindowManager::Pekwm, 192},
                                           Setting{WindowManager::I3, 96}, Setting{WindowManager::I3, 192},
                                           Setting{WindowManager::Bspwm, 96}, Setting{WindowManager::Bspwm, 192}),
                         SettingName);
// The floating managers: a tiling one puts the window back where it decides.
INSTANTIATE_TEST_SUITE_P(Managers, MovedByTheManager,
                         ::testing::Values(Setting{WindowManager::Openbox, 96}, Setting{WindowManager::Openbox, 192},
                                           Setting{WindowManager::Fluxbox, 96}, Setting{WindowManager::Fluxbox, 192},
                                           Setting{WindowManager::Icewm, 96}, Setting{WindowManager::Icewm, 192},
                                           Setting{WindowManager::Cwm, 96}, Setting{WindowManager::Cwm, 192},
                                           Setting{WindowManager::Awesome, 96}, Setting{WindowManager::Awesome, 192},
                                           Setting{WindowManager::Lwm, 96}, Setting{WindowManager::Lwm, 192},
                                           Setting{WindowManager::Wm2, 96}, Setting{WindowManager::Wm2, 192},
                                           Setting{WindowManager::Pekwm, 96}, Setting{WindowManager::Pekwm, 192}),
                         SettingName);
// The first run without a manager; the test starts openbox for the second.
INSTANTIATE_TEST_SUITE_P(Managers, FrameChange,
                         ::testing::Values(Setting{WindowManager::Absent, 96}, Setting{WindowManager::Absent, 192}),
                         SettingName);
INSTANTIATE_TEST_SUITE_P(Managers, RestUnderTiling,
                         ::testing::Values(Setting{WindowManager::I3, 96}, Setting{WindowManager::I3, 192},
                                           Setting{WindowManager::Bspwm, 96}, Setting{WindowManager::Bspwm, 192}),
                         SettingName);
// "HighDPI" is the skin with a maximise box. The 96 dpi window asks for none; fluxbox maximises it
// all the same, beyond its largest size on a screen wider than it. (cwm maximises it to its largest
// size, but in a place that differs from one start to the next.)
INSTANTIATE_TEST_SUITE_P(Managers, Maximised,
                         ::testing::Values(Setting{WindowManager::Openbox, 192}, Setting{WindowManager::Icewm, 192},
                                           Setting{WindowManager::Fluxbox, 192}, Setting{WindowManager::Pekwm, 192},
                                           Setting{WindowManager::Cwm, 192}, Setting{WindowManager::Fluxbox, 96, {}, "1400x800"}),
                         SettingName);

INSTANTIATE_TEST_SUITE_P(Densities, FramesUnderOpenbox, ::testing::Values(96, 192), DensityName);

} // namespace
} // namespace EndToEnd
