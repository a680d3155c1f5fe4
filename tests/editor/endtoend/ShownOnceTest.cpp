// The main window shows once, where it stays, from the second start on, watched from the moment it
// maps: beside a panel at the screen's left edge under openbox and xfwm4, which leave the panel out
// of the work area; and put partly off the screen by the user, under managers that put such a
// window on the screen as they map it (xfwm4, fluxbox). And another program's move (xdotool
// windowmove) lands the client area's corner where it says, at one start as at the next: the
// window keeps static gravity all its life.
#include "Placement.h"

#include <algorithm>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace EndToEnd
{
namespace
{

using MovedByAnotherProgram = Placement;

// Where the user puts the frame's outer corner, from the screen, the work area and the frame.
using Place = Point (*)(const Rect& screen, const Rect& area, const Rect& frame, int scale);

class PutPartlyOff : public Placement
{
protected:
    // Put there by another program, as a pager or the manager's own move puts it, and ended: the
    // next start shows the window where the manager maps it (there, or on the work area for a
    // manager that keeps windows on it as it maps them) and does not move it after it shows; its
    // title bar can be taken; the start after shows it at the same place again.
    void ExpectShownOnceWhereTheManagerPutsIt(Place place, const std::string& picture)
    {
        Shown moved;
        Point target{};
        Start(
            Ending::Close, [&](const Shown& now) { return PictureWhole(now); },
            [&](Driver& driver, WindowManagerView& view, ::Window main) {
                target = place(view.Screen(), view.WorkArea(), Look(view, main).outer, Scale());
                MoveFrameAsAPager(driver, view, main, target, moved);
            });
        if (Stuck())
            return;
        ASSERT_TRUE(moved.FrameCorner() == target) << "the window could not be put at " << Text(target);

        Shown second;
        for (int start = 2; start <= 3; ++start)
        {
            Trail trail;
            const Wanted again = [&](const Shown& now) { return now == second; };
            const Shown shown = WatchedStart(trail, Ending::Close, start == 2 ? Wanted{} : again, {},
                                             start == 3 ? Picture(picture) : std::string());
            if (Stuck())
                return;
            ExpectShownOnce(trail, shown, start);
            ExpectStaticGravity(trail, start);
            ExpectTitleBarReachable(shown, start);
            EXPECT_EQ(shown.client.width, moved.client.width) << "start " << start << ": " << Text(shown);
            EXPECT_EQ(shown.client.height, moved.client.height) << "start " << start << ": " << Text(shown);
            if (start == 2)
                second = shown;
            else
                EXPECT_EQ(shown, second) << "put at " << Text(moved) << ", shown at start 2 at " << Text(second)
                                         << ", at start 3 at " << Text(shown);
        }
    }

    // The frame's top on the work area and at least 100 px of its width across it.
    void ExpectTitleBarReachable(const Shown& shown, int start) const
    {
        const Rect frame = shown.FrameRect(), area = WorkArea();
        const int across = std::min(frame.x + frame.width, area.x + area.width) - std::max(frame.x, area.x);
        EXPECT_TRUE(frame.y >= area.y && frame.y + shown.Around(Shown::kTop) <= area.y + area.height &&
                    across >= std::min(100, frame.width))
            << "start " << start << ": the title bar cannot be taken on the work area " << Text(area)
            << "; the window at " << Text(shown);
    }
};

// xfwm4 puts a window that reaches beyond any edge on the screen; fluxbox only one whose frame would
// start beyond the left or top edge.
class PutOffTheRight : public PutPartlyOff
{
};
class PutOffTheLeft : public PutPartlyOff
{
};

// 300 px of the frame (at 96 dpi) on the screen, by its right edge.
TEST_P(PutOffTheRight, by_the_screens_right_edge_it_shows_once_where_the_manager_puts_it)
{
    ExpectShownOnceWhereTheManagerPutsIt([](const Rect& screen, const Rect& area, const Rect&, int scale) {
        return Point{screen.width - 300 * scale, area.y + 60 * scale};
    }, "put-off-the-right");
}

// 150 px of the frame (at 96 dpi) on the work area, by its left edge: beyond the screen's.
TEST_P(PutOffTheLeft, by_the_work_areas_left_edge_it_shows_once_where_the_manager_puts_it)
{
    ExpectShownOnceWhereTheManagerPutsIt([](const Rect&, const Rect& area, const Rect& frame, int scale) {
        return Point{area.x + 150 * scale - frame.width, area.y + 60 * scale};
    }, "put-off-the-left");
}

// Runs it to its end; its exit status, or -1.
int RunToItsEnd(std::vector<std::string> command)
{
    std::vector<char*> argv;
    for (std::string& argument : command)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// `xdotool windowmove` on the client window at two starts, to two points: the client area's
// corner lands on each, and the start after opens it there.
TEST_P(MovedByAnotherProgram, with_xdotool_its_client_area_lands_where_asked_at_every_start)
{
    const std::string xdotool = FindProgram("xdotool");
    if (xdotool.empty())
        GTEST_SKIP() << "xdotool is not installed";
    const Shown first = FirstStart();
    if (Stuck())
        return;
    const int scale = Scale();
    const Rect area = WorkArea();
    const Rect frame = first.FrameRect();
    // Inside the work area, away from where the window stands and from each other.
    const std::vector<Point> targets{
        {area.x + first.Around(Shown::kLeft) + 10 * scale, area.y + first.Around(Shown::kTop) + 20 * scale},
        {area.x + area.width - frame.width - 10 * scale + first.Around(Shown::kLeft),
         area.y + area.height - frame.height - 20 * scale + first.Around(Shown::kTop)}};
    Point expected{first.client.x, first.client.y};
    const auto atExpected = [&](const Shown& now) { return now.client.x == expected.x && now.client.y == expected.y; };
    for (int start = 2; start <= 3; ++start)
    {
        const Point target = targets[static_cast<std::size_t>(start - 2)];
        Shown moved;
        Trail trail;
        const Shown shown = WatchedStart(
            trail, Ending::Close, atExpected,
            [&](Driver& driver, WindowManagerView& view, ::Window main) {
                ASSERT_EQ(RunToItsEnd({xdotool, "windowmove", std::to_string(main), std::to_string(target.x),
                               std::to_string(target.y)}),
                          0);
                moved = Rest(driver, view, main,
                             [&](const Shown& now) { return now.client.x == target.x && now.client.y == target.y; });
            });
        if (Stuck())
            return;
        EXPECT_TRUE(shown.client.x == expected.x && shown.client.y == expected.y)
            << "start " << start << ": the window shows at " << Text(shown) << ", left with its client area at "
            << Text(expected);
        ExpectStaticGravity(trail, start);
        EXPECT_TRUE(moved.client.x == target.x && moved.client.y == target.y)
            << "start " << start << ": moved from " << Text(shown) << " by xdotool windowmove to " << Text(target)
            << ", the window rests at " << Text(moved);
        expected = target;
    }
    const Shown last = Start(Ending::Close, atExpected);
    EXPECT_TRUE(last.client.x == expected.x && last.client.y == expected.y)
        << "start 4: the window shows at " << Text(last) << ", moved at start 3 to " << Text(expected);
}

// A screen wider than the picture beside the panel: 150 px at 96 dpi, 300 at 192.
Setting BesidePanel(WindowManager manager, int dpi)
{
    Setting setting{manager, dpi, {}, dpi == 96 ? "1600x900" : "3200x1800"};
    setting.name = std::string(NameOf(manager)) + "_panel_" + std::to_string(dpi);
    setting.panel = 150;
    return setting;
}

Setting Alone(WindowManager manager, int dpi)
{
    return {manager, dpi, {}, dpi == 96 ? "1400x800" : "2800x1600"};
}

// Five starts beside the panel: the frame stands where the first start left it, and from the second
// start on shows once, there.
INSTANTIATE_TEST_SUITE_P(Panel, Placement,
                         ::testing::Values(BesidePanel(WindowManager::Openbox, 96),
                                           BesidePanel(WindowManager::Openbox, 192),
                                           BesidePanel(WindowManager::Xfwm4, 96),
                                           BesidePanel(WindowManager::Xfwm4, 192)),
                         SettingName);
// Managers that keep a window on the screen as they map it.
INSTANTIATE_TEST_SUITE_P(Managers, PutOffTheRight,
                         ::testing::Values(BesidePanel(WindowManager::Xfwm4, 96),
                                           BesidePanel(WindowManager::Xfwm4, 192)),
                         SettingName);
INSTANTIATE_TEST_SUITE_P(Managers, PutOffTheLeft,
                         ::testing::Values(BesidePanel(WindowManager::Xfwm4, 96),
                                           BesidePanel(WindowManager::Xfwm4, 192),
                                           Alone(WindowManager::Fluxbox, 96), Alone(WindowManager::Fluxbox, 192)),
                         SettingName);
INSTANTIATE_TEST_SUITE_P(Managers, MovedByAnotherProgram,
                         ::testing::Values(BesidePanel(WindowManager::Openbox, 96),
                                           BesidePanel(WindowManager::Openbox, 192)),
                         SettingName);

} // namespace
} // namespace EndToEnd
