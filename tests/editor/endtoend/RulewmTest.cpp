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

} // namespace
} // namespace EndToEnd
