// The main window's placement under rulewm (tools/rulewm), a reparenting manager whose rules its
// options choose: how it reads a position as it maps the window and after it (the gravity's
// reference point, the frame's corner, the client area's, or either shifted by a pixel or a title
// bar), its frame extents written at once, late or never, nothing announced, its own configures
// off by a border or missing, its answers late, a work area narrower than the screen or than the
// window, and a maximise at once or in steps, quick or slow, with the machine quiet or every core
// busy. What a musician sees is what the real managers' tests check: every start opens the window
// where the last one left it, its frame's corner where the first start's stood, the picture whole
// and the title bar on the screen; a window moved by another program comes back there; a window
// left maximised comes back maximised and, un-maximised, returns where it was. Each test runs on
// an X server of its own with the screen it needs, so that it shares no display with another and
// may run beside them.
#include "Placement.h"

#include <string>
#include <utility>
#include <vector>

namespace EndToEnd
{
namespace
{

using UnderRulewm = Placement;
using MaximisedUnderRulewm = Placement;
using AtTheWorkAreasEdge = Placement;

// Four starts, ended by Alt+F4, SIGTERM, Alt+F4 and Alt+F4: the second and third open the window
// as the first did; in the third it is moved as a pager moves it, and the fourth opens it there.
TEST_P(UnderRulewm, every_start_opens_the_window_where_the_last_one_left_it)
{
    const Shown first = FirstStart();
    if (Stuck())
        return;
    StartAsTheFirst(2, first, Ending::Close, Ending::Terminate, {}, Picture("placement"));
    if (Stuck())
        return;
    Shown before, moved;
    StartAsTheFirst(3, first, Ending::Terminate, Ending::Close,
                    [&](Driver& driver, WindowManagerView& view, ::Window main) {
                        MoveAsAPager(driver, view, main, before, moved);
                    });
    if (Stuck())
        return;
    ExpectBackWhereMoved(4, before, moved);
}

// "HighDPI" has a maximise box; the window at 96 dpi has none and declares a largest size, which
// rulewm's maximise goes beyond, as managers that ignore it do.
TEST_P(MaximisedUnderRulewm, comes_back_maximised_and_once_un_maximised_where_it_was_before)
{
    ExpectMaximiseKept();
}

TEST_P(MaximisedUnderRulewm, un_maximised_in_the_same_start_returns_where_it_was)
{
    ExpectMaximiseUndone();
}

// A work area the window does not fit in: it stands against one of the area's edges with a border
// (or more) hanging off, and each start must find it there again rather than fit it anew from
// where the last one left it. Five starts, ended by Alt+F4 and SIGTERM in turn.
TEST_P(AtTheWorkAreasEdge, every_start_stands_at_the_first_starts_frame_rectangle)
{
    const Shown first = FirstStart();
    if (Stuck())
        return;
    ExpectTitleBarInWorkArea(first, 1);
    Ending previous = Ending::Close;
    for (int start = 2; start <= 5; ++start)
    {
        const Ending ending = start % 2 == 0 ? Ending::Terminate : Ending::Close;
        const Shown shown = StartAsTheFirst(start, first, previous, ending);
        if (Stuck())
            return;
        ExpectTitleBarInWorkArea(shown, start);
        previous = ending;
    }
}

using RuleLearnt = Placement;
using CutToANarrowArea = Placement;
using MaximisedAsItShows = Placement;

// rulewm shifts the frame by a pixel from where the window asks: the first start moves the window
// to make up for it (at most twice: as it maps and after), and keeps the rule, so that the next
// shows it in place at once. Neither gives up static gravity, which another program's move relies
// on.
TEST_P(RuleLearnt, the_first_start_moves_to_make_up_for_it_and_the_next_not_at_all_both_with_static_gravity)
{
    Trail trail;
    const Shown first = WatchedStart(trail, Ending::Close, [&](const Shown& now) { return PictureWhole(now); });
    if (Stuck())
        return;
    ExpectPictureWhole(first, 1);
    EXPECT_TRUE(trail.frame.size() >= 2 && trail.frame.size() <= 3) << "start 1: " << trail.Text();
    ExpectStaticGravity(trail, 1);
    StartAsTheFirst(2, first, Ending::Close, Ending::Close);
}

// A window cut to a narrow work area keeps the size it was given: once the manager gives it the
// whole screen, the next start opens it whole; cut again on the narrow area, it is whole again
// after. The options give the narrow area; the wide one is the screen.
TEST_P(CutToANarrowArea, opens_whole_again_once_the_work_area_is_wide)
{
    const std::vector<std::string> narrow = GetParam().options;
    std::vector<std::string> wide;
    for (std::size_t i = 0; i < narrow.size(); ++i)
        if (narrow[i] == "--workarea")
            ++i;
        else
            wide.push_back(narrow[i]);
    const int scale = Scale();
    for (int start = 1; start <= 4; ++start)
    {
        const bool whole = start % 2 == 0;
        if (start > 1)
        {
            StartManager(WindowManager::Rulewm, whole ? wide : narrow);
            ASSERT_FALSE(HasFatalFailure());
        }
        Trail trail;
        const Shown shown =
            WatchedStart(trail, Ending::Close, [&](const Shown& now) { return PictureWhole(now); });
        if (Stuck())
            return;
        ExpectPictureWhole(shown, start);
        ExpectTitleBarInWorkArea(shown, start);
        ExpectStaticGravity(trail, start);
        if (whole)
        {
            EXPECT_EQ(shown.client.width, 1280 * scale) << "start " << start << ": " << Text(shown);
            EXPECT_EQ(shown.client.height, 550 * scale) << "start " << start << ": " << Text(shown);
        }
        else
            EXPECT_LT(shown.client.width, 1280 * scale)
                << "start " << start << ": not cut to the work area " << Text(WorkArea()) << ": " << Text(shown);
    }
}

// Maximised as soon as it shows, before its start has been judged, by a manager whose maximise
// comes in steps a second apart (the frame to the work area's corner, then the size, then the
// state): un-maximised, the window comes back to where a start without the maximise rests, within
// the run and after a run ended maximised.
TEST_P(MaximisedAsItShows, un_maximised_it_comes_back_to_its_normal_place)
{
    const Shown normal = FirstStart();
    if (Stuck())
        return;
    const auto maximise = [](Driver&, WindowManagerView& view, ::Window main) { view.Maximise(main, true); };
    const auto isMaximised = [&](const Shown& now) { return now.maximised && now.client != normal.client; };
    const auto isNormal = [&](const Shown& now) {
        return !now.maximised && now.client == normal.client && now.FrameCorner() == normal.FrameCorner();
    };
    const auto unmaximise = [&](Shown& restored) {
        return [&](Driver& driver, WindowManagerView& view, ::Window main) {
            view.Maximise(main, false);
            restored = Rest(driver, view, main, isNormal);
        };
    };

    Shown restored;
    const Shown maximised = Start(Ending::Close, isMaximised, unmaximise(restored), {}, maximise);
    if (Stuck())
        return;
    ASSERT_TRUE(isMaximised(maximised)) << "start 2: not maximised: " << Text(maximised);
    EXPECT_TRUE(isNormal(restored)) << "start 2, un-maximised: the window at " << Text(restored)
                                    << ", its normal place " << Text(normal);

    // Ended maximised this time; it shows first where the last start left it, un-maximised.
    Trail trail;
    const Shown maximisedAgain = WatchedStart(trail, Ending::Close, isMaximised, {}, {}, maximise);
    if (Stuck())
        return;
    ASSERT_TRUE(isMaximised(maximisedAgain)) << "start 3: not maximised: " << Text(maximisedAgain);
    EXPECT_TRUE(!trail.client.empty() && (trail.client.front() == Point{normal.client.x, normal.client.y}))
        << "start 3 showed the window first elsewhere than its normal place " << Text(normal) << ": "
        << trail.Text();

    const Shown back = Start(
        Ending::Close, [&](const Shown& now) { return now.maximised && now.client == maximisedAgain.client; },
        unmaximise(restored), Picture("unmaximised-after-a-maximised-end"));
    if (Stuck())
        return;
    EXPECT_TRUE(back.maximised && back.client == maximisedAgain.client)
        << "start 4 after a maximised end: the window at " << Text(back) << ", maximised at " << Text(maximisedAgain);
    EXPECT_TRUE(isNormal(restored)) << "start 4, un-maximised: the window at " << Text(restored)
                                    << ", its normal place " << Text(normal);

    StartAsTheFirst(5, normal, Ending::Close, Ending::Close);
}

// At 96 dpi on a screen wider than the picture and its frame, so that a frame a rule puts beside
// where it was asked still fits.
Setting Rules(std::string name, std::vector<std::string> options)
{
    return {WindowManager::Rulewm, 96, std::move(options), "1400x800", std::move(name)};
}

Setting HighDpiRules(std::string name, std::vector<std::string> options)
{
    return {WindowManager::Rulewm, 192, std::move(options), "2800x1600", std::move(name)};
}

INSTANTIATE_TEST_SUITE_P(
    Rules, UnderRulewm,
    ::testing::Values(
        Rules("gravity_gravity", {"--map", "gravity", "--after", "gravity"}),
        Rules("frame_frame", {"--map", "frame", "--after", "frame"}),
        Rules("client_client", {"--map", "client", "--after", "client"}),
        Rules("frame_client", {"--map", "frame", "--after", "client"}),
        Rules("client_frame", {"--map", "client", "--after", "frame"}),
        Rules("gravity_client", {"--map", "gravity", "--after", "client"}),
        Rules("offset_1_1", {"--map", "offset:1,1", "--after", "offset:1,1"}),
        Rules("offset_0_m13_at_map", {"--map", "offset:0,-13", "--after", "gravity"}),
        Rules("offset_m2_m2_at_map_client_after", {"--map", "offset:-2,-2", "--after", "client"}),
        Rules("client_at_map_offset_2_2_after", {"--map", "client", "--after", "offset:2,2"}),
        // Announced on the root but never written on the window: the window tree shows the frame.
        Rules("extents_never", {"--extents", "no"}),
        Rules("extents_late", {"--extents", "late"}),
        Rules("no_ewmh", {"--ewmh", "no"}),
        Rules("synthetic_border", {"--synthetic", "border"}),
        Rules("synthetic_none", {"--synthetic", "none"}),
        Rules("late_150", {"--late", "150"}),
        // A work area as wide as the picture: the frame's side borders hang off it.
        Rules("workarea_frame_client", {"--map", "frame", "--after", "client", "--workarea", "0,0,1280,800"}),
        Rules("workarea_gravity", {"--workarea", "0,0,1280,800"})),
    SettingName);

// Each maximise at both densities, quiet and with every core busy: the manager's size and its
// state then reach the window in either order. Steps a second apart (a manager on a loaded
// machine) leave the window resting in the normal state at the area's corner, then at the area's
// size, before the state comes: neither is the place to come back to.
std::vector<Setting> Maximises()
{
    std::vector<Setting> rows;
    for (const bool busy : {false, true})
        for (const auto& [name, options] : std::vector<std::pair<std::string, std::vector<std::string>>>{
                 {"steps", {"--maximise", "steps"}},
                 {"direct", {"--maximise", "direct"}},
                 {"steps_1000", {"--maximise", "steps", "--step", "1000"}}})
            for (Setting row : {HighDpiRules("maximise_" + name, options), Rules("maximise_" + name + "_96", options)})
            {
                row.busy = busy;
                rows.push_back(std::move(row));
            }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rules, MaximisedUnderRulewm, ::testing::ValuesIn(Maximises()), SettingName);

// At 96 dpi the frame is 1288x574 (the 1280x550 picture in rulewm's 4,4,20,4): each area is a
// little narrower or lower than that, with a panel on one side; the last one is narrower than the
// picture itself, a 1366x768 laptop screen with a 120 px panel, and cuts the window to its width.
// Each with rulewm reading a request after the map as the client area's corner, and by the
// window's gravity.
std::vector<Setting> WorkAreaEdges()
{
    Setting laptop = Rules("narrower_than_picture", {"--workarea", "120,0,1246,768"});
    laptop.screen = "1366x768";
    std::vector<Setting> rows;
    for (const Setting& area : {Rules("left_panel", {"--workarea", "120,0,1280,800"}),
                                Rules("right_panel", {"--workarea", "0,0,1280,800"}),
                                Rules("top_panel", {"--workarea", "0,230,1400,570"}),
                                Rules("bottom_panel", {"--workarea", "0,0,1400,570"}), laptop})
        for (const std::string rule : {"client", "gravity"})
        {
            Setting row = area;
            row.name = "workarea_" + area.name + "_" + rule;
            row.options.insert(row.options.end(), {"--after", rule});
            rows.push_back(std::move(row));
        }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rules, AtTheWorkAreasEdge, ::testing::ValuesIn(WorkAreaEdges()), SettingName);

INSTANTIATE_TEST_SUITE_P(
    Rules, RuleLearnt,
    ::testing::Values(Rules("offset_1_1_96", {"--map", "offset:1,1", "--after", "offset:1,1"}),
                      HighDpiRules("offset_1_1", {"--map", "offset:1,1", "--after", "offset:1,1"})),
    SettingName);

// 80 px (at 96 dpi) short of the frame's width, on the screen's left.
INSTANTIATE_TEST_SUITE_P(Rules, CutToANarrowArea,
                         ::testing::Values(Rules("narrow_area_96", {"--workarea", "0,0,1200,800"}),
                                           HighDpiRules("narrow_area", {"--workarea", "0,0,2300,1600"})),
                         SettingName);

// Quiet and with every core busy: the window judges its start while the steps come.
std::vector<Setting> MaximisesAsItShows()
{
    std::vector<Setting> rows;
    for (const bool busy : {false, true})
        for (Setting row : {Rules("maximise_steps_1000_96", {"--maximise", "steps", "--step", "1000"}),
                            HighDpiRules("maximise_steps_1000", {"--maximise", "steps", "--step", "1000"})})
        {
            row.busy = busy;
            rows.push_back(std::move(row));
        }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Rules, MaximisedAsItShows, ::testing::ValuesIn(MaximisesAsItShows()), SettingName);

} // namespace
} // namespace EndToEnd