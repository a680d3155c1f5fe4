// The main window's placement under fvwm3 on Debian's stock configuration, as a person who installs
// it gets it: a 120-pixel panel on the right that the work area leaves out, four pages (2x2), a
// 5-pixel border and sloppy focus. The window, larger than the work area, is cut to it; every start
// then opens the frame where the first start left it, and a frame the user put partly beyond the
// work area's right, bottom or left edge, its title bar still to be taken, comes back to the pixel
// at the next start and stays there at the start after; from the second start on, the frame shows
// once, there, without a move after the map. The screens are a laptop's at 96 dpi and
// at 192, each on an X server of the test's own.
#include "Placement.h"

#include <string>

namespace EndToEnd
{
namespace
{

// Where the user puts the frame's outer corner, from the work area and the frame as it stands.
using Place = Point (*)(const Rect& area, const Rect& frame, int scale);

class PutByTheUser : public Placement
{
protected:
    // Started once, the window is moved by another program (as a pager, or fvwm3's own move, puts
    // it) so that its frame stands at the place, and the start is ended by Alt+F4. The two starts
    // after it open the window where it was put.
    void ExpectKept(Place place)
    {
        Point target{};
        Shown moved;
        Start(
            Ending::Close, [&](const Shown& now) { return PictureWhole(now); },
            [&](Driver& driver, WindowManagerView& view, ::Window main) {
                target = place(view.WorkArea(), Look(view, main).outer, Scale());
                MoveFrameAsAPager(driver, view, main, target, moved);
            });
        if (Stuck())
            return;
        ASSERT_TRUE(moved.FrameCorner() == target) << "the window could not be put at " << Text(target);
        const auto there = [&](const Shown& now) { return now.outer == moved.outer && now.client == moved.client; };
        for (int start = 2; start <= 3; ++start)
        {
            // On the page the user was on: asked to activate a window mostly beyond it, fvwm3 turns
            // to the page that holds it, and every other window goes from view.
            Point viewport{-1, -1};
            Trail trail;
            const Shown shown =
                WatchedStart(trail, Ending::Close, there,
                             [&](Driver&, WindowManagerView& view, ::Window) { viewport = view.Viewport(); });
            if (Stuck())
                return;
            ExpectShownOnce(trail, shown, start);
            ExpectStaticGravity(trail, start);
            EXPECT_TRUE(there(shown)) << "start " << start << ": put at " << Text(moved) << ", shown at "
                                      << Text(shown);
            EXPECT_TRUE(viewport == Point{}) << "start " << start << ": the desktop turned to the page at "
                                             << Text(viewport);
        }
    }
};

// 280 pixels of the frame (at 96 dpi) on the work area, by its right edge.
TEST_P(PutByTheUser, across_the_work_areas_right_edge_it_comes_back_there)
{
    ExpectKept([](const Rect& area, const Rect&, int scale) {
        return Point{area.x + area.width - 280 * scale, area.y + 60 * scale};
    });
}

// The title bar by the work area's bottom, most of the window below the screen.
TEST_P(PutByTheUser, with_its_title_bar_by_the_work_areas_bottom_it_comes_back_there)
{
    ExpectKept([](const Rect& area, const Rect&, int scale) {
        return Point{area.x + 70 * scale, area.y + area.height - 100 * scale};
    });
}

// 150 pixels of the frame (at 96 dpi) on the work area, by its left edge.
TEST_P(PutByTheUser, across_the_work_areas_left_edge_it_comes_back_there)
{
    ExpectKept([](const Rect& area, const Rect& frame, int scale) {
        return Point{area.x + 150 * scale - frame.width, area.y + 60 * scale};
    });
}

Setting Laptop(int dpi)
{
    return {WindowManager::Fvwm3, dpi, {}, dpi == 96 ? "1366x768" : "2560x1600"};
}

// Five starts, ended in turn by Alt+F4 and SIGTERM: the frame stands where the first start left it.
INSTANTIATE_TEST_SUITE_P(Fvwm3, Placement, ::testing::Values(Laptop(96), Laptop(192)), SettingName);
INSTANTIATE_TEST_SUITE_P(Fvwm3, PutByTheUser, ::testing::Values(Laptop(96), Laptop(192)), SettingName);

} // namespace
} // namespace EndToEnd
