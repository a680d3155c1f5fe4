// The main window's placement under the window managers people run, on the in-process display:
// a manager that tells the frame late (fluxbox), one that announces a frame and then draws another
// (openbox), one that puts the frame's corner at the position asked (Window Maker, cwm), a frame
// that changed since the placement was stored, a manager that imposes the window's size (a tiling
// one), the orders in which managers tell the frame, move the window and maximise it, and the
// user's own moves. Each start is a new window given the placement the last one left.
#include "platform/WindowSystem.h"
#include "platform/detail/PlacementPolicy.h"
#include "platform/testing/FakeDisplay.h"
#include "platform/testing/ManualClock.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using namespace VX::Platform;
using Testing::FakeDisplay;
using Testing::ManualClock;

// Sizes the window to its limit when it grows past it, as the editor's main window does.
struct LimitedWindow : IWindowEvents
{
    void OnSize(const SizeEvent& e) override
    {
        if (!window || e.kind != SizeKind::Restored || (e.width <= limit.x && e.height <= limit.y) || ++requests > 50)
            return;
        const Point origin = window->ClientToScreen({0, 0});
        window->SetClientRect({origin.x, origin.y, std::min(e.width, limit.x), std::min(e.height, limit.y)});
    }
    Window* window = nullptr;
    Point limit{32767, 32767};
    int requests = 0;
};

class Placement : public ::testing::Test
{
protected:
    Placement() : display(&clock), system(display.CreateSystem()) {}

    std::unique_ptr<Window> Make(const Rect& client = {40, 40, 1280, 550})
    {
        WindowOptions options;
        options.rect = client;
        std::unique_ptr<Window> window;
        EXPECT_EQ(system->CreateWindow(options, events, window), WindowStatus::Ok);
        events.window = window.get();
        return window;
    }
    // A start: the window made, given the stored placement (when there is one) and shown, and
    // whatever the manager does then has happened.
    std::unique_ptr<Window> Start(const std::optional<WindowPlacement>& stored)
    {
        auto window = Make();
        if (stored)
            window->SetPlacement(*stored);
        window->Show(ShowCommand::ShowNormal);
        system->RunPending();
        return window;
    }
    Rect OnDisplay(const Window& window) { return display.FindWindow(window.GetId())->clientRect; }

    ManualClock clock{1000};
    FakeDisplay display;
    std::unique_ptr<WindowSystem> system;
    LimitedWindow events;
};

// fluxbox tells no frame before it shows the window, then draws (1, 1, 20, 4).
TEST_F(Placement, a_frame_told_late_puts_the_window_back_where_it_was_at_every_start)
{
    const FrameExtents fluxbox{1, 1, 20, 4};
    display.AnnounceFrames(false);
    display.SetFrameExtents(fluxbox);
    std::optional<WindowPlacement> stored;
    for (int start = 1; start <= 5; ++start)
    {
        // The first start puts the frame's corner where the window was made.
        auto window = Start(stored);
        EXPECT_EQ(OnDisplay(*window), (Rect{41, 60, 1280, 550})) << "start " << start;
        EXPECT_EQ(window->GetFrameRect().y, 40) << "start " << start;
        stored = window->GetPlacement();
        EXPECT_EQ(stored->normal, (Rect{40, 40, 1282, 574})) << "start " << start;
        EXPECT_EQ(stored->frame, fluxbox) << "start " << start;
    }

    // A placement stored without its frame (by an earlier version) keeps its frame rectangle.
    auto window = Start(WindowPlacement{ShowCommand::ShowNormal, {99, 100, 1282, 574}, std::nullopt});
    EXPECT_EQ(OnDisplay(*window), (Rect{100, 120, 1280, 550}));
}

// Placed before the frame is known, the window's frame may reach beyond the screen: once drawn,
// the title bar is put on the screen. A client area as wide as the screen keeps its width, its
// side borders hanging off the edges, and the next start shows the window the same.
TEST_F(Placement, the_frame_first_drawn_puts_the_title_bar_on_a_screen_as_wide_as_the_window)
{
    display.SetScreen({0, 0, 1280, 1024}, {0, 0, 1280, 1024});
    display.AnnounceFrames(false);
    display.SetFrameExtents({1, 1, 20, 4});
    auto window = Make({0, -15, 1280, 550});
    window->Show(ShowCommand::ShowNormal);
    system->RunPending();
    EXPECT_EQ(OnDisplay(*window), (Rect{0, 20, 1280, 550}));
    const WindowPlacement stored = window->GetPlacement();
    EXPECT_EQ(stored.normal, (Rect{-1, 0, 1282, 574}));
    auto next = Start(stored);
    EXPECT_EQ(OnDisplay(*next), (Rect{0, 20, 1280, 550}));
}

TEST_F(Placement, nothing_is_stored_from_a_guessed_frame_and_the_programs_own_requests_keep_the_placement)
{
    display.AnnounceFrames(false);
    display.SetFrameExtents({1, 1, 20, 4});
    const WindowPlacement stored{ShowCommand::ShowNormal, {99, 100, 1282, 574}, FrameExtents{1, 1, 20, 4}};
    auto window = Make();
    window->SetPlacement(stored);
    EXPECT_EQ(window->GetPlacement().normal, stored.normal) << "before the frame is drawn, the placement held";

    // The program sizes the window to its limit before the manager has drawn the frame: the
    // frame's corner stays where the placement put it.
    const Point origin = window->ClientToScreen({0, 0});
    window->SetClientRect({origin.x, origin.y, 1000, 500});
    EXPECT_EQ(window->GetPlacement().normal, (Rect{99, 100, 1002, 524}));
    window->Show(ShowCommand::ShowNormal);
    system->RunPending();
    EXPECT_EQ(OnDisplay(*window), (Rect{100, 120, 1000, 500}));

    // Without a frame told or stored, the window is placed as if it had none, then moved.
    display.SetFrameExtents({3, 3, 30, 3});
    auto legacy = Make();
    legacy->SetPlacement({ShowCommand::ShowNormal, {99, 100, 1282, 574}, std::nullopt});
    EXPECT_EQ(OnDisplay(*legacy), (Rect{99, 100, 1282, 574}));
    EXPECT_EQ(legacy->GetPlacement().normal, (Rect{99, 100, 1282, 574}));
    legacy->Show(ShowCommand::ShowNormal);
    system->RunPending();
    EXPECT_EQ(OnDisplay(*legacy), (Rect{102, 130, 1276, 541}));
}

// Closed without a window manager, started under openbox (which announces a frame with a resize
// handle and draws it without), then under fluxbox, then without a manager again.
TEST_F(Placement, a_frame_that_changed_since_the_placement_keeps_the_client_size_and_the_frame_corner)
{
    const struct
    {
        const char* manager;
        std::optional<FrameExtents> announced;
        FrameExtents drawn;
    } runs[] = {
        {"openbox", FrameExtents{1, 1, 20, 5}, {1, 1, 20, 1}},
        {"openbox again", FrameExtents{1, 1, 20, 5}, {1, 1, 20, 1}},
        {"fluxbox", std::nullopt, {1, 1, 20, 4}},
        {"none", FrameExtents{}, {}},
    };
    std::optional<WindowPlacement> stored =
        WindowPlacement{ShowCommand::ShowNormal, {40, 40, 1280, 550}, FrameExtents{}};
    for (const auto& run : runs)
    {
        display.AnnounceFrames(run.announced.has_value());
        display.SetFrameExtents(run.announced.value_or(run.drawn));
        auto window = Make();
        window->SetPlacement(*stored);
        window->Show(ShowCommand::ShowNormal);
        display.SetFrameExtents(run.drawn);
        system->RunPending();
        EXPECT_EQ(window->GetClientRect(), (Rect{0, 0, 1280, 550})) << run.manager;
        EXPECT_EQ(window->GetFrameRect().x, 40) << run.manager;
        EXPECT_EQ(window->GetFrameRect().y, 40) << run.manager;
        stored = window->GetPlacement();
        EXPECT_EQ(stored->frame, run.drawn) << run.manager;
    }
}

// A tiling manager gives the window the whole screen whatever it asks; the window asks once for
// its limit at each change the manager makes, then takes what it got.
TEST_F(Placement, a_size_the_manager_imposes_is_taken_after_one_request)
{
    auto window = Start(std::nullopt);
    events.limit = {1280, 550};
    const Rect tiled{2, 2, 1396, 761};
    display.ImposeClientRect(window->GetId(), tiled);
    const std::size_t before = display.FindWindow(window->GetId())->requests.size();
    display.Configure(window->GetId(), tiled);
    system->RunPending();
    EXPECT_EQ(display.FindWindow(window->GetId())->requests.size(), before + 1);
    EXPECT_EQ(window->GetClientRect(), (Rect{0, 0, 1396, 761}));
    EXPECT_EQ(window->ClientToScreen({0, 0}), (Point{2, 2}));

    // Another window opens beside it: a new change, answered by one request again.
    const Rect half{2, 2, 697, 761};
    display.ImposeClientRect(window->GetId(), half);
    display.Configure(window->GetId(), half);
    system->RunPending();
    EXPECT_EQ(display.FindWindow(window->GetId())->requests.size(), before + 2);
    EXPECT_EQ(window->GetClientRect(), (Rect{0, 0, 697, 761}));
}

// A manager may size the window it maximises before it writes the state that says so.
TEST_F(Placement, a_state_written_after_its_configure_leaves_the_normal_rectangle_as_it_was)
{
    display.SetFrameExtents({1, 1, 21, 6});
    auto window = Start(std::nullopt);
    const WindowPlacement normal = window->GetPlacement();
    display.Configure(window->GetId(), {0, 20, 1280, 1004});
    display.Send(window->GetId(), SizeEvent{SizeKind::Maximized, 1280, 1004});
    system->RunPending();
    ASSERT_TRUE(window->IsMaximized());
    EXPECT_EQ(window->GetPlacement().show, ShowCommand::ShowMaximized);
    EXPECT_EQ(window->GetPlacement().normal, normal.normal);
}

// The user's move or size ends what the placement holds: a frame drawn anew later leaves the
// window where the user put it, and so does a frame drawn after the move. An event older than
// the program's request changes nothing.
TEST_F(Placement, the_users_move_and_size_end_the_hold_and_the_placement_follows_them)
{
    display.SetFrameExtents({1, 1, 20, 5});
    const WindowPlacement stored{ShowCommand::ShowNormal, {100, 50, 400, 300}, FrameExtents{1, 1, 20, 1}};

    // Stored without its frame, the placement keeps its frame rectangle: only the hold sizes the
    // client area to fit the frame drawn late.
    display.AnnounceFrames(false);
    auto stale = Make();
    stale->SetPlacement({ShowCommand::ShowNormal, {100, 50, 400, 300}, std::nullopt});
    display.Send(stale->GetId(), ConfigureEvent{{0, 0, 640, 480}, SizeKind::Restored, ConfigureCause::Stale});
    stale->Show(ShowCommand::ShowNormal);
    system->RunPending();
    EXPECT_EQ(OnDisplay(*stale), (Rect{101, 70, 398, 275})) << "a stale configure does not end the hold";
    EXPECT_EQ(stale->GetPlacement().normal, (Rect{100, 50, 400, 300}));
    display.AnnounceFrames(true);

    // Moved once shown but before the program has heard of the frame, the window stays where it
    // was moved.
    display.TellFramesLate(true);
    auto early = Make();
    early->SetPlacement(stored);
    early->Show(ShowCommand::ShowNormal);
    display.Configure(early->GetId(), {300, 170, 398, 279});
    system->RunPending();
    EXPECT_EQ(OnDisplay(*early), (Rect{300, 170, 398, 279}));
    EXPECT_EQ(early->GetPlacement().normal, (Rect{299, 150, 400, 304}));
    display.TellFramesLate(false);

    display.SetFrameExtents({1, 1, 20, 5});
    auto moved = Start(stored);
    display.Configure(moved->GetId(), {301, 170, 500, 275});
    system->RunPending();
    display.SetFrameExtents({1, 1, 20, 1});
    system->RunPending();
    EXPECT_EQ(OnDisplay(*moved), (Rect{301, 170, 500, 275}));
    EXPECT_EQ(moved->GetPlacement().normal, (Rect{300, 150, 502, 296}));
    EXPECT_EQ(moved->GetPlacement().frame, (FrameExtents{1, 1, 20, 1}));
}

// A window manager that draws a maximised window without its borders changes the frame as it
// maximises: the placement keeps the frame of the normal state, so that the normal rectangle it
// stores puts the window back exactly, start after start.
TEST_F(Placement, the_placement_of_a_maximised_window_keeps_the_frame_of_its_normal_state)
{
    display.SetFrameExtents({1, 1, 21, 6});
    auto window = Make({100, 50, 398, 273});
    window->Show(ShowCommand::ShowNormal);
    system->RunPending();
    const WindowPlacement normal = window->GetPlacement();
    EXPECT_EQ(normal.normal, (Rect{100, 50, 400, 300}));

    display.Configure(window->GetId(), {0, 20, 1280, 1004}, SizeKind::Maximized);
    system->RunPending();
    display.SetFrameExtents({0, 0, 20, 0});
    system->RunPending();
    ASSERT_TRUE(window->IsMaximized());
    EXPECT_EQ(window->GetFrameRect(), (Rect{0, 0, 1280, 1024})) << "the frame as it is now";
    const WindowPlacement maximized = window->GetPlacement();
    EXPECT_EQ(maximized.show, ShowCommand::ShowMaximized);
    EXPECT_EQ(maximized.normal, normal.normal);

    // The next start: put back by the stored record before the window shows.
    display.SetFrameExtents({1, 1, 21, 6});
    auto next = Make();
    next->SetPlacement(maximized);
    next->Show(ShowCommand::Show);
    system->RunPending();
    EXPECT_TRUE(next->IsMaximized());
    display.SetFrameExtents({0, 0, 20, 0});
    display.Configure(next->GetId(), {0, 20, 1280, 1004}, SizeKind::Maximized);
    system->RunPending();
    EXPECT_EQ(next->GetPlacement().normal, normal.normal) << "no drift from one start to the next";

    // Un-maximised, it is where it was; the manager puts it back, the window asks for nothing,
    // even when the state and the normal frame come before the configure that restores it.
    const std::size_t requests = display.FindWindow(next->GetId())->requests.size();
    display.Send(next->GetId(), SizeEvent{SizeKind::Restored, 1280, 1004});
    system->RunPending();
    display.SetFrameExtents({1, 1, 21, 6});
    display.Configure(next->GetId(), {101, 71, 398, 273});
    system->RunPending();
    EXPECT_EQ(display.FindWindow(next->GetId())->requests.size(), requests);
    EXPECT_EQ(next->GetFrameRect(), normal.normal);
    EXPECT_EQ(next->GetPlacement().show, ShowCommand::ShowNormal);
    EXPECT_EQ(next->GetPlacement().normal, normal.normal);
}

// A window that asked to be maximised once framed, under a manager that never maximises it: once
// the window is moved, the frames drawn later are normal ones again, and the placement keeps them.
TEST_F(Placement, a_maximise_the_manager_never_makes_does_not_outlive_a_move)
{
    display.SetFrameExtents({1, 1, 20, 4});
    auto window = Start(WindowPlacement{ShowCommand::ShowMaximized, {100, 50, 402, 324}, FrameExtents{1, 1, 20, 4}});
    display.Configure(window->GetId(), {201, 120, 400, 300});
    system->RunPending();
    display.SetFrameExtents({2, 2, 24, 2});
    system->RunPending();
    const WindowPlacement placement = window->GetPlacement();
    EXPECT_EQ(placement.show, ShowCommand::ShowNormal);
    EXPECT_EQ(placement.frame, (FrameExtents{2, 2, 24, 2}));
    EXPECT_EQ(placement.normal, (Rect{199, 96, 404, 326}));
}

// The client area keeps its size wherever it fits the work area; only the side and bottom borders
// may hang off, never the title bar.
TEST(FitClient, keeps_a_client_area_that_fits_whole_and_the_title_bar_on_the_area)
{
    const Rect area{0, 0, 1280, 1000};
    const FrameExtents frame{2, 3, 20, 4};
    const struct
    {
        const char* what;
        Rect client;
        Rect fitted;
    } cases[] = {
        {"frame and all inside", {40, 40, 800, 500}, {40, 40, 800, 500}},
        {"as wide as the area: side borders hang off", {1, 40, 1280, 550}, {0, 40, 1280, 550}},
        {"wider than the area: cut to it", {0, 40, 1500, 550}, {0, 40, 1280, 550}},
        {"title bar above the area", {40, 5, 800, 500}, {40, 20, 800, 500}},
        {"beyond the right edge", {900, 40, 800, 500}, {477, 40, 800, 500}},
        {"beyond the bottom", {40, 700, 800, 500}, {40, 496, 800, 500}},
        {"as tall as the area less the title bar: bottom border hangs off", {40, 40, 800, 980}, {40, 20, 800, 980}},
        {"taller than that: cut below the title bar", {40, 40, 800, 2000}, {40, 20, 800, 980}},
        {"far off to the left and up", {-5000, -5000, 800, 500}, {2, 20, 800, 500}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Detail::FitClient(c.client, frame, area), c.fitted) << c.what;
    EXPECT_EQ(Detail::FitClient({40, 40, 800, 500}, frame, {100, 50, 1180, 950}), (Rect{102, 70, 800, 500}))
        << "a work area that leaves out a panel";
}

// Window Maker and cwm put the frame's corner where the window asks for its client area, whatever
// the gravity: every start shows the window where the last one left it, and where the user moved it.
TEST_F(Placement, a_manager_that_puts_the_frames_corner_at_the_position_asked_makes_no_walk)
{
    for (const FrameExtents frame : {FrameExtents{1, 1, 24, 9}, FrameExtents{1, 1, 1, 1}})
    {
        display.PlaceRequests({Testing::Placing::FrameCorner, {}}, {Testing::Placing::FrameCorner, {}});
        display.AnnounceFrames(false);
        display.SetFrameExtents(frame);
        std::optional<WindowPlacement> stored;
        std::optional<Rect> first;
        for (int start = 1; start <= 5; ++start)
        {
            auto window = Start(stored);
            if (!first)
                first = OnDisplay(*window);
            EXPECT_EQ(OnDisplay(*window), *first) << "start " << start << ", frame top " << frame.top;
            EXPECT_EQ(window->GetClientRect(), (Rect{0, 0, first->width, first->height}));
            EXPECT_GE(window->GetFrameRect().y, 0) << "start " << start;
            stored = window->GetPlacement();
        }
        EXPECT_EQ(*first, (Rect{40 + frame.left, 40 + frame.top, 1280, 550})) << "the frame's corner where the window was made";

        auto moved = Start(stored);
        display.Configure(moved->GetId(), {300, 200, 1280, 550});
        system->RunPending();
        auto back = Start(moved->GetPlacement());
        EXPECT_EQ(OnDisplay(*back), (Rect{300, 200, 1280, 550})) << "frame top " << frame.top;
    }
}

// Managers put a window by rules of their own, one at the map and often another after it; the
// window asks for its frame's corner with the default gravity as it maps, compares where it
// stands with where it was meant to and asks once more where a manager's rule moved it. Under
// every rule, every start shows the window where the last one left it, a request of the
// program's after the map lands where asked, and a window the user moved comes back there.
TEST_F(Placement, under_every_managers_rule_the_window_does_not_walk)
{
    using Testing::Placing;
    using Testing::PlaceRule;
    const struct
    {
        const char* manager;
        PlaceRule atMap;
        PlaceRule afterMap;
        FrameExtents frame;
    } managers[] = {
        {"the frame's corner at the position (openbox, wm2, awesome)", {}, {}, {1, 1, 20, 5}},
        {"the client area at it at the map, the corner after (pekwm)", {Placing::ClientArea, {}}, {}, {2, 2, 22, 2}},
        {"the frame 13 px above it at the map (lwm)", {Placing::AsAsked, {0, -13}}, {}, {7, 7, 20, 7}},
        {"the frame 2 px up and left after the map (twm)", {}, {Placing::AsAsked, {-2, -2}}, {2, 2, 29, 2}},
        {"the client area at it after the map", {}, {Placing::ClientArea, {}}, {1, 1, 24, 9}},
        {"the frame's corner, whatever the gravity (Window Maker)", {Placing::FrameCorner, {}}, {Placing::FrameCorner, {}},
         {1, 1, 24, 9}},
        {"the window 5 px right at the map (a frame pulled onto the screen)", {Placing::AsAsked, {5, 0}}, {},
         {5, 5, 29, 5}},
    };
    for (const auto& m : managers)
    {
        display.PlaceRequests(m.atMap, m.afterMap);
        display.AnnounceFrames(false);
        display.SetFrameExtents(m.frame);
        std::optional<WindowPlacement> stored =
            WindowPlacement{ShowCommand::ShowNormal, {100, 80, 400 + m.frame.left + m.frame.right,
                                                      300 + m.frame.top + m.frame.bottom},
                            m.frame};
        const Rect placed{100 + m.frame.left, 80 + m.frame.top, 400, 300};
        for (int start = 1; start <= 4; ++start)
        {
            auto window = Start(stored);
            EXPECT_EQ(OnDisplay(*window), placed) << m.manager << ", start " << start;
            stored = window->GetPlacement();
            EXPECT_EQ(stored->normal.x, 100) << m.manager << ", start " << start;
            EXPECT_EQ(stored->normal.y, 80) << m.manager << ", start " << start;
        }

        // The program's own request after the map, twice: the second needs no correction.
        auto window = Start(stored);
        for (const Rect asked : {Rect{200, 150, 420, 310}, Rect{260, 170, 420, 310}})
        {
            window->SetClientRect(asked);
            system->RunPending();
            EXPECT_EQ(OnDisplay(*window), asked) << m.manager;
            EXPECT_EQ(window->ClientToScreen({0, 0}), (Point{asked.x, asked.y})) << m.manager;
        }
        const std::size_t requests = display.FindWindow(window->GetId())->requests.size();
        window->SetClientRect({300, 200, 420, 310});
        system->RunPending();
        EXPECT_EQ(display.FindWindow(window->GetId())->requests.size(), requests + 1)
            << m.manager << ": the rule learnt holds for later requests";

        // Moved by the user, it comes back there.
        display.Configure(window->GetId(), {500, 400, 420, 310});
        system->RunPending();
        auto back = Start(window->GetPlacement());
        EXPECT_EQ(OnDisplay(*back), (Rect{500, 400, 420, 310})) << m.manager;
    }
}

// On a screen as wide as the window, the frame's corner is off the screen: managers that place such
// a window themselves as they map it (fluxbox puts it in the corner) take it asked after the map.
// The picture shows whole at every start.
TEST_F(Placement, a_frame_off_the_screen_is_asked_for_once_the_window_is_mapped)
{
    display.SetScreen({0, 0, 1280, 1024}, {0, 0, 1280, 1024});
    display.PlaceRequests({Testing::Placing::AsAsked, {}, true}, {});
    display.SetFrameExtents({5, 5, 29, 5});
    std::optional<WindowPlacement> stored;
    for (int start = 1; start <= 4; ++start)
    {
        auto window = Start(stored);
        EXPECT_EQ(OnDisplay(*window), (Rect{0, 69, 1280, 550})) << "start " << start;
        stored = window->GetPlacement();
    }
    EXPECT_EQ(stored->normal, (Rect{-5, 40, 1290, 584}));

    // The manager's own configure of the map may come after the window's request (fluxbox): the
    // answer that follows tells where the window stands, and nothing is learnt from either.
    auto window = Start(stored);
    display.Send(window->GetId(), ConfigureEvent{{5, 69, 1280, 550}, SizeKind::Restored, ConfigureCause::Answer});
    display.Configure(window->GetId(), {0, 69, 1280, 550});
    system->RunPending();
    EXPECT_EQ(window->ClientToScreen({0, 0}), (Point{0, 69}));
    const std::size_t requests = display.FindWindow(window->GetId())->requests.size();
    window->SetClientRect({0, 100, 1280, 550});
    system->RunPending();
    EXPECT_EQ(OnDisplay(*window), (Rect{0, 100, 1280, 550}));
    EXPECT_EQ(display.FindWindow(window->GetId())->requests.size(), requests + 1);
}

// Managers that cut a window as they map it so that its frame fits the work area: the window asks
// for its size once more, which wm2 and pekwm grant after the map; under jwm, which cuts every
// request, it takes the width it is given. Either way every start shows the same.
TEST_F(Placement, a_window_cut_as_it_maps_asks_for_its_size_once_more)
{
    display.SetScreen({0, 0, 1280, 1024}, {0, 0, 1280, 1024});
    display.SetFrameExtents({25, 1, 8, 1});
    display.AnnounceFrames(false);
    for (const bool keepsCutting : {false, true})
    {
        display.PlaceRequests({Testing::Placing::AsAsked, {}, false, true},
                              {Testing::Placing::AsAsked, {}, false, keepsCutting});
        const std::int32_t width = keepsCutting ? 1254 : 1280;
        std::optional<WindowPlacement> stored;
        for (int start = 1; start <= 3; ++start)
        {
            auto window = Start(stored);
            const Testing::FakeWindow& shown = *display.FindWindow(window->GetId());
            EXPECT_EQ(shown.clientRect.width, width) << "start " << start << (keepsCutting ? ", cut again" : "");
            EXPECT_EQ(window->GetClientRect().width, width) << "start " << start;
            EXPECT_LE(shown.requests.size(), 2u) << "start " << start;
            stored = window->GetPlacement();
        }
        EXPECT_EQ(stored->normal.width, width + 26);
    }
}

// A drag by the user that comes right after the program's request, by less than the frame, is
// the user's move: it stays, and teaches nothing about where the manager puts the window.
TEST_F(Placement, the_users_drag_right_after_a_request_is_not_taken_for_the_managers_rule)
{
    display.SetFrameExtents({1, 1, 20, 5});
    auto window = Start(WindowPlacement{ShowCommand::ShowNormal, {100, 80, 402, 325}, FrameExtents{1, 1, 20, 5}});
    window->SetClientRect({200, 150, 400, 300});
    display.Send(window->GetId(), ConfigureEvent{{200, 150, 400, 300}, SizeKind::Restored, ConfigureCause::Answer});
    display.Configure(window->GetId(), {203, 152, 400, 300});
    system->RunPending();
    EXPECT_EQ(OnDisplay(*window), (Rect{203, 152, 400, 300}));
    EXPECT_EQ(window->ClientToScreen({0, 0}), (Point{203, 152}));

    window->SetClientRect({250, 160, 400, 300});
    system->RunPending();
    EXPECT_EQ(OnDisplay(*window), (Rect{250, 160, 400, 300})) << "a later request is sent as it was before";
    auto back = Start(window->GetPlacement());
    EXPECT_EQ(OnDisplay(*back), (Rect{250, 160, 400, 300}));
}

// Managers tell the frame before or after they move the window they take over, sometimes through
// a passing place (fluxbox reparents it first): wherever the window rests depends on what the
// manager does last, not on the order in which it is told.
TEST_F(Placement, the_window_rests_as_the_placement_says_whatever_the_order_of_frame_and_configures)
{
    const FrameExtents fluxbox{1, 1, 20, 4};
    const WindowPlacement stored{ShowCommand::ShowNormal, {39, 20, 1282, 574}, fluxbox};
    const Rect placed{40, 40, 1280, 550};
    const struct
    {
        const char* order;
        std::vector<Rect> before; // configures before the frame is drawn
        std::vector<Rect> after;  // and after it
    } orders[] = {
        {"frame, then the configure", {}, {placed}},
        {"configure, then the frame", {placed}, {}},
        {"a passing place, the frame, the place", {{41, 41, 1280, 550}}, {placed}},
        {"a passing place and back, then the frame", {{41, 41, 1280, 550}, placed}, {}},
    };
    for (const auto& order : orders)
    {
        display.AnnounceFrames(false);
        display.SetFrameExtents(fluxbox);
        // Made elsewhere: only the placement puts it there.
        auto window = Make({300, 300, 1280, 550});
        window->SetPlacement(stored);
        for (const Rect& client : order.before)
            display.Configure(window->GetId(), client);
        window->Show(ShowCommand::ShowNormal);
        for (const Rect& client : order.after)
            display.Configure(window->GetId(), client);
        system->RunPending();
        EXPECT_EQ(OnDisplay(*window), placed) << order.order;
        EXPECT_EQ(window->GetPlacement().normal, stored.normal) << order.order;
        EXPECT_EQ(window->GetPlacement().frame, fluxbox) << order.order;
    }
}

// Managers maximise in several orders: the state first (openbox), the configure first (icewm,
// often with a new frame between them), or in steps before the state (fluxbox: the frame, one
// axis, then the other). Whatever the order, and whatever the window asks meanwhile, the normal
// rectangle and frame kept are the ones it had before; and a size the user chose before a later
// maximise stays the normal one.
TEST_F(Placement, a_maximised_window_keeps_its_normal_rectangle_and_frame_whatever_the_order)
{
    const FrameExtents normalFrame{1, 1, 20, 4}, maximisedFrame{0, 0, 19, 3};
    struct Step
    {
        enum Kind
        {
            Configure,
            Frame,
            State
        } kind;
        Rect client;
    };
    // On a wide screen, and on one as wide as the window with its frame.
    for (const int width : {1920, 1002})
    {
        const Rect full{0, 19, width, 1018};
        const struct
        {
            const char* order;
            std::vector<Step> steps;
        } orders[] = {
            {"state, frame, configure", {{Step::State, {}}, {Step::Frame, {}}, {Step::Configure, full}}},
            {"configure, state", {{Step::Configure, full}, {Step::State, {}}}},
            {"configure, frame, state", {{Step::Configure, full}, {Step::Frame, {}}, {Step::State, {}}}},
            {"frame, one axis, the other, state",
             {{Step::Frame, {}}, {Step::Configure, {0, 19, 1000, 1018}}, {Step::Configure, {1, 20, 1000, 1018}},
              {Step::Configure, full}, {Step::State, {}}}},
        };
        const Rect stored{width > 1002 ? 100 : 0, 50, 1002, 574};
        for (const bool limited : {false, true})
            for (const auto& order : orders)
            {
                const std::string what = std::string(order.order) + " on a screen " + std::to_string(width) +
                                         " wide" + (limited ? ", the window limiting its size" : "");
                display.SetScreen({0, 0, width, 1040}, {0, 0, width, 1040});
                display.SetFrameExtents(normalFrame);
                auto window = Start(WindowPlacement{ShowCommand::ShowNormal, stored, normalFrame});
                events.limit = limited ? Point{width - 20, 1000} : Point{32767, 32767};
                ASSERT_EQ(window->GetPlacement().normal, stored) << what;
                for (const Step& step : order.steps)
                {
                    if (step.kind == Step::Configure)
                        display.Configure(window->GetId(), step.client,
                                          window->IsMaximized() ? SizeKind::Maximized : SizeKind::Restored);
                    else if (step.kind == Step::Frame)
                        display.Send(window->GetId(), FrameEvent{maximisedFrame, !window->IsMaximized()});
                    else
                        display.Send(window->GetId(), SizeEvent{SizeKind::Maximized, window->GetClientRect().width,
                                                                window->GetClientRect().height});
                    system->RunPending();
                }
                EXPECT_TRUE(window->IsMaximized()) << what;
                EXPECT_EQ(window->GetPlacement().show, ShowCommand::ShowMaximized) << what;
                EXPECT_EQ(window->GetPlacement().normal, stored) << what;
                EXPECT_EQ(window->GetPlacement().frame, normalFrame) << what;
                events.limit = {32767, 32767};
            }
    }

    // Sized by the user, later maximised state first: the user's size is the normal one, even one
    // that comes within a few pixels of the area's width.
    const Rect full{0, 19, 1920, 1018};
    for (const Rect& user : {Rect{101, 70, 1200, 700}, Rect{1, 20, 1900, 700}})
    {
        display.SetScreen({0, 0, 1920, 1040}, {0, 0, 1920, 1040});
        display.SetFrameExtents(normalFrame);
        auto window = Start(WindowPlacement{ShowCommand::ShowNormal, {100, 50, 1002, 574}, normalFrame});
        display.Configure(window->GetId(), user);
        system->RunPending();
        display.Send(window->GetId(), SizeEvent{SizeKind::Maximized, user.width, user.height});
        display.Configure(window->GetId(), full, SizeKind::Maximized);
        system->RunPending();
        EXPECT_EQ(window->GetPlacement().normal, (Rect{user.x - 1, user.y - 20, user.width + 2, user.height + 24}))
            << user.width << " wide";
    }
}

} // namespace
