// The main window's placement under the window managers people run, played on the in-process
// display: each manager a rule as it maps a window and another after it, telling what it does at
// once or late, in any order, truly or not, and maximising at once, in steps or state first. Each
// start is a new window given the placement the last one left; the window is judged where it rests
// (the tests run the loop, on the manual clock, until the window has settled and the manager has
// told all it does).
#include "platform/WindowSystem.h"
#include "platform/detail/PlacementPolicy.h"
#include "platform/detail/WindowBackend.h"
#include "platform/testing/FakeDisplay.h"
#include "platform/testing/ManualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace VX::Platform
{
void PrintTo(const Rect& r, std::ostream* out)
{
    *out << r.x << "," << r.y << " " << r.width << "x" << r.height;
}
void PrintTo(const Point& p, std::ostream* out)
{
    *out << p.x << "," << p.y;
}
} // namespace VX::Platform

namespace
{

using namespace VX::Platform;
using Testing::FakeDisplay;
using Testing::ManagerTelling;
using Testing::ManualClock;
using Testing::PlaceRule;
using Testing::Placing;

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

std::string Text(const Rect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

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
    // Runs the loop until the window rests, judged, and the manager has told all it does.
    void Settle(const Window& window)
    {
        ASSERT_TRUE(system->RunUntil([&] { return window.IsSettled() && display.IsQuiet(); }));
    }
    // A start: the window made, given the stored placement (when there is one) and shown, and
    // left until it rests.
    std::unique_ptr<Window> Start(const std::optional<WindowPlacement>& stored, const Rect& made = {40, 40, 1280, 550})
    {
        auto window = Make(made);
        if (stored)
            window->SetPlacement(*stored);
        window->Show(ShowCommand::ShowNormal);
        Settle(*window);
        return window;
    }
    // Maximised and un-maximised by the manager, each left until the window rests.
    void MaximiseAndBack(const Window& window)
    {
        display.Maximise(window.GetId(), true);
        Settle(window);
        display.Maximise(window.GetId(), false);
        Settle(window);
    }
    const Testing::FakeWindow& Record(const Window& window) { return *display.FindWindow(window.GetId()); }
    Rect OnDisplay(const Window& window) { return Record(window).clientRect; }
    std::size_t Requests(const Window& window) { return Record(window).requests.size(); }
    // The requests sent from that one on, for a failure's message.
    std::string Sent(const Window& window, std::size_t from = 0)
    {
        std::string text = "sent:";
        const auto& requests = Record(window).requests;
        for (std::size_t i = from; i < requests.size(); ++i)
            text += " [" + Text(requests[i]) + "]";
        return text;
    }
    // The frame as the display has it.
    Rect FrameOnDisplay(const Window& window)
    {
        const Rect client = OnDisplay(window);
        const FrameExtents frame = Record(window).frame.value_or(FrameExtents{});
        return {client.x - frame.left, client.y - frame.top, client.width + frame.left + frame.right,
                client.height + frame.top + frame.bottom};
    }

    ManualClock clock{1000};
    FakeDisplay display;
    std::unique_ptr<WindowSystem> system;
    LimitedWindow events;
};

// The title bar (the frame's top band) lies in the work area: its top edge in it, and nothing but
// the side borders beyond its left or right edge.
bool TitleBarInArea(const Rect& frame, const FrameExtents& extents, const Rect& area)
{
    return frame.y >= area.y && frame.y + extents.top <= area.Bottom() && frame.x + extents.left >= area.x &&
           frame.Right() - extents.right <= area.Right();
}

// A person can take the title bar: its top edge in the work area, and at least 100 px of the frame's
// width across it (all of it for a narrower window).
bool TitleBarReachable(const Rect& frame, const FrameExtents& extents, const Rect& area)
{
    const std::int64_t across =
        std::min<std::int64_t>(frame.Right(), area.Right()) - std::max<std::int64_t>(frame.x, area.x);
    return frame.y >= area.y && frame.y + extents.top <= area.Bottom() &&
           across >= std::min<std::int64_t>(frame.width, 100);
}

// A manager's rule moves the window by no more than its frame on each axis: beyond it, a place is
// someone's choice, and nothing promises that the window stands still.
bool RuleWithinFrame(const PlaceRule& rule, const FrameExtents& frame)
{
    const Point shift{rule.offset.x - (rule.placing == Placing::ClientArea ? frame.left : 0),
                      rule.offset.y - (rule.placing == Placing::ClientArea ? frame.top : 0)};
    return std::abs(shift.x) <= frame.left + frame.right && std::abs(shift.y) <= frame.top + frame.bottom;
}

// Managers put a window by a rule as they map it and often another after it, draw frames of any
// shape, tell what they did late (later than the window's quiet time too), out of order or
// wrongly, pass through another place first, maximise at once, in steps or state first (steps
// slower than the quiet time too), to a frame of another shape and beyond the window's largest
// size, and give back a size of their own; work areas leave out panels on any side and may be
// narrower than the frame or the window. Under each of them, from the first start on every start
// stands at the same frame rectangle with the title bar in the work area and stores what the next
// start stores, a request of the program's lands, a window the user moves comes back
// there, a maximised window comes back maximised and then returns where it was whatever the program
// asked meanwhile, a drag while the window is judged or right after a request teaches nothing and
// is not held against later asks.
TEST_F(Placement, under_every_managers_rule_and_telling_the_window_stands_still)
{
    // Held at its limit like the editor's window, which every maximise here goes beyond.
    events.limit = {1280, 550};
    const Rect wide{0, 0, 1400, 800};
    const Rect asWide{0, 0, 1280, 800};
    // A 1366x768 laptop with a panel on the right: a work area narrower than the window.
    const Rect laptop{0, 0, 1366, 768};
    const Rect laptopArea{0, 0, 1246, 768};
    // Work areas as wide as the window, so narrower than its frame, with a panel on each side.
    const Rect panelLeft{120, 0, 1280, 800};
    const Rect panelTopScreen{0, 0, 1280, 830};
    const Rect panelTop{0, 30, 1280, 800};
    const Rect panelBottomScreen{0, 0, 1280, 620};
    const Rect panelBottom{0, 0, 1280, 590};
    // only: the one of the frames below the manager draws (else each of them); learnt: the start
    // from which every start stands still (a rule at the map that the manager's own placing of a
    // frame off the area hid is seen at the second).
    const struct
    {
        const char* manager;
        PlaceRule atMap;
        PlaceRule afterMap;
        Rect screen;
        Rect area;
        std::optional<FrameExtents> only = std::nullopt;
        int learnt = 2;
    } managers[] = {
        {"gravity at the map and after", {}, {}, wide, wide},
        {"the frame's corner whatever the gravity", {Placing::FrameCorner}, {Placing::FrameCorner}, wide, wide},
        {"the client area at the map and after", {Placing::ClientArea}, {Placing::ClientArea}, wide, wide},
        {"the frame's corner at the map, the client area after", {Placing::FrameCorner}, {Placing::ClientArea}, wide, wide},
        {"the client area at the map, the frame's corner after (pekwm)", {Placing::ClientArea}, {Placing::FrameCorner}, wide,
         wide},
        {"gravity at the map, the client area after", {}, {Placing::ClientArea}, wide, wide},
        {"1,1 off at the map and after (a border counted twice)", {Placing::AsAsked, {1, 1}}, {Placing::AsAsked, {1, 1}},
         wide, wide},
        {"13 px up at the map (lwm)", {Placing::AsAsked, {0, -13}}, {}, wide, wide},
        {"13 px up at the map and after", {Placing::AsAsked, {0, -13}}, {Placing::AsAsked, {0, -13}}, wide, wide},
        {"2 px up and left at the map, the client area after", {Placing::AsAsked, {-2, -2}}, {Placing::ClientArea}, wide,
         wide},
        {"the client area at the map, 2 px down and right after", {Placing::ClientArea}, {Placing::AsAsked, {2, 2}}, wide,
         wide},
        {"2 px up and left after the map (twm)", {}, {Placing::AsAsked, {-2, -2}}, wide, wide},
        {"a frame off the area put in its corner at the map (fluxbox), on a screen as wide as the window",
         {Placing::AsAsked, {}, true}, {}, asWide, asWide},
        {"a frame off the area put in its corner at the map, and 1,1 off at the map and after, as wide as the window",
         {Placing::AsAsked, {1, 1}, true}, {Placing::AsAsked, {1, 1}}, asWide, asWide, std::nullopt, 3},
        {"the window cut to fit its frame at the map (wm2, pekwm), as wide as the window", {Placing::AsAsked, {}, false, true},
         {}, asWide, asWide},
        {"the window cut to fit its frame always (jwm), as wide as the window", {Placing::AsAsked, {}, false, true},
         {Placing::AsAsked, {}, false, true}, asWide, asWide},
        {"the frame's corner at the map, the client area after, in a work area narrower than the frame",
         {Placing::FrameCorner}, {Placing::ClientArea}, wide, {0, 0, 1280, 800}},
        {"gravity, in a work area narrower than the frame", {}, {}, wide, {0, 0, 1280, 800}},
        {"gravity, a panel left of a work area narrower than the frame", {}, {}, wide, panelLeft},
        {"the frame's corner at the map, the client area after, a panel left of a work area narrower than the frame",
         {Placing::FrameCorner}, {Placing::ClientArea}, wide, panelLeft},
        {"gravity, a panel above a work area narrower than the frame", {}, {}, panelTopScreen, panelTop},
        {"the frame's corner at the map, the client area after, a panel above a work area narrower than the frame",
         {Placing::FrameCorner}, {Placing::ClientArea}, panelTopScreen, panelTop},
        {"gravity, a panel below a work area narrower than the frame", {}, {}, panelBottomScreen, panelBottom},
        {"the frame's corner at the map, the client area after, a panel below a work area narrower than the frame",
         {Placing::FrameCorner}, {Placing::ClientArea}, panelBottomScreen, panelBottom},
        {"gravity, a work area narrower than the window", {}, {}, laptop, laptopArea},
        {"the frame's corner at the map, the client area after, a work area narrower than the window",
         {Placing::FrameCorner}, {Placing::ClientArea}, laptop, laptopArea},
        {"2 px up and left after the map (twm), a work area narrower than the window", {},
         {Placing::AsAsked, {-2, -2}}, laptop, laptopArea},
        {"13 px up at the map (lwm), a work area narrower than the window", {Placing::AsAsked, {0, -13}}, {}, laptop,
         laptopArea},
        // Further than the title bar, within the frame only with its bottom border.
        {"22 px down at the map", {Placing::AsAsked, {0, 22}}, {}, wide, wide},
        {"22 px down after the map", {}, {Placing::AsAsked, {0, 22}}, wide, wide},
        // fvwm3 reads a request after the map as the client area's corner; the window made at 40,40
        // stands with its frame in the area's top left corner, the side border hanging off.
        {"the client area after the map (fvwm3), in the corner of a work area narrower than the frame", {},
         {Placing::ClientArea}, {0, 0, 1280, 840}, {0, 40, 1280, 800}, FrameExtents{5, 5, 23, 5}},
    };
    const struct
    {
        const char* shape;
        FrameExtents frame;
    } frames[] = {
        {"a title bar and borders", {4, 4, 20, 4}},
        {"a title bar and hairlines", {1, 1, 20, 1}},
        {"a wide left handle", {25, 1, 8, 1}},
        {"a title bar and borders of 5 (fvwm3)", {5, 5, 23, 5}},
        {"no frame", {}},
    };
    ManagerTelling plain;
    ManagerTelling lying;
    lying.own = ManagerTelling::Own::Border;
    lying.mapConfigureDelayMs = 150;
    ManagerTelling late;
    late.own = ManagerTelling::Own::AskedSize;
    late.frameDelayMs = 300;
    late.answerDelayMs = 150;
    late.maximise = ManagerTelling::Maximise::InSteps;
    late.maximisedFrame = FrameExtents{0, 0, 16, 0};
    ManagerTelling slow;
    slow.answerDelayMs = 600;
    slow.frameDelayMs = 600;
    slow.mapConfigureDelayMs = 700;
    slow.maximise = ManagerTelling::Maximise::StateFirst;
    slow.restoredSize = Point{853, 550};
    ManagerTelling passing;
    passing.passMs = 120;
    passing.jitterMs = 100;
    passing.maximise = ManagerTelling::Maximise::StateFirst;
    passing.maximisedFrame = FrameExtents{0, 0, 18, 0};
    // Through the area's corner to where its rule puts the window, a step quicker than the quiet time.
    ManagerTelling passingSlowly;
    passingSlowly.passMs = 300;
    // Steps of a maximise slower than the window's quiet time.
    ManagerTelling steps700;
    steps700.maximise = ManagerTelling::Maximise::InSteps;
    steps700.stepMs = 700;
    ManagerTelling steps1000 = steps700;
    steps1000.stepMs = 1000;
    ManagerTelling stateFirst700 = steps700;
    stateFirst700.maximise = ManagerTelling::Maximise::StateFirst;
    ManagerTelling stateFirst1000 = stateFirst700;
    stateFirst1000.stepMs = 1000;
    ManagerTelling shuffled;
    shuffled.own = ManagerTelling::Own::Exact;
    shuffled.jitterMs = 250;
    shuffled.maximise = ManagerTelling::Maximise::InSteps;
    shuffled.restoredSize = Point{853, 550};
    // holdMs: how long the user holds the button after a drag.
    const struct
    {
        const char* telling;
        ManagerTelling how;
        bool announces;
        int holdMs;
    } tellings[] = {
        {"at once", plain, true, 0},
        {"its own configures 1 px off, and the map told again 150 ms later", lying, true, 600},
        {"the frame 300 ms late and not announced, answers 150 ms late, its configures telling the size asked, "
         "maximised in steps to a thinner frame",
         late, false, 0},
        {"answers and the frame 600 ms late, the map told again 700 ms later, un-maximising to a size of its own",
         slow, true, 600},
        {"through the area's corner first, in any order within 100 ms", passing, true, 0},
        {"through the area's corner first, 300 ms before where it puts the window", passingSlowly, false, 0},
        {"in any order within 250 ms, un-maximising to a size of its own", shuffled, false, 600},
        {"maximised in steps 700 ms apart", steps700, true, 0},
        {"maximised in steps 1000 ms apart", steps1000, true, 0},
        {"maximised state first, the place and size 700 ms later", stateFirst700, true, 0},
        {"maximised state first, the place and size 1000 ms later", stateFirst1000, false, 0},
    };
    for (const auto& m : managers)
        for (const auto& f : frames)
            for (const auto& t : tellings)
            {
                if (!RuleWithinFrame(m.atMap, f.frame) || !RuleWithinFrame(m.afterMap, f.frame) ||
                    (m.only && *m.only != f.frame))
                    continue;
                const FrameExtents frame = f.frame;
                const std::string what = std::string(m.manager) + "; " + f.shape + "; told " + t.telling;
                SCOPED_TRACE(what);
                display.SetScreen(m.screen, m.area);
                display.PlaceRequests(m.atMap, m.afterMap);
                ManagerTelling how = t.how;
                how.seed = 7;
                display.TellAs(how);
                display.AnnounceFrames(t.announces);
                display.SetFrameExtents(frame);

                // Five starts from the place the window is made at, each storing what the last one did;
                // the picture whole unless the manager cuts every request or the work area is narrower.
                std::optional<WindowPlacement> stored;
                std::optional<Rect> first;
                for (int start = 1; start <= 5; ++start)
                {
                    auto window = Start(stored);
                    const Rect shown = FrameOnDisplay(*window);
                    if (!first)
                        first = shown;
                    EXPECT_EQ(shown, *first) << "start " << start << " stands at " << Text(shown);
                    EXPECT_TRUE(TitleBarInArea(shown, frame, m.area))
                        << "start " << start << ", the frame at " << Text(shown);
                    EXPECT_EQ(window->GetClientRect().width, OnDisplay(*window).width) << "start " << start;
                    // Cut to a narrower work area, the window loses its borders' width too.
                    const int width = m.area.width >= 1280 ? 1280 : m.area.width - frame.left - frame.right;
                    if (!m.afterMap.fits)
                    {
                        EXPECT_EQ(window->GetClientRect(), (Rect{0, 0, width, 550})) << "start " << start;
                    }
                    // From the second start on, the frame shows once, where it stays; only a frame hanging
                    // off the area by its borders that the manager puts on the area as it maps it is
                    // moved by its border once mapped, so that the picture shows whole.
                    if (start >= m.learnt)
                    {
                        const Rect mapped = Record(*window).mapped;
                        const bool onArea = (m.atMap.onScreen || m.atMap.ontoArea) && m.area.width == 1280;
                        EXPECT_EQ((Point{mapped.x - (onArea ? frame.left : 0), mapped.y}),
                                  (Point{OnDisplay(*window).x, OnDisplay(*window).y}))
                            << "start " << start << " mapped at " << Text(mapped) << ", " << Sent(*window);
                    }
                    EXPECT_EQ(window->ClientToScreen({0, 0}), (Point{OnDisplay(*window).x, OnDisplay(*window).y}))
                        << "start " << start;
                    EXPECT_LE(Requests(*window), start == 1 ? 3u : 2u) << "start " << start;
                    const WindowPlacement now = window->GetPlacement();
                    // What a start stores is what the next asks for: from the first on, the same.
                    if (start > 1)
                    {
                        EXPECT_EQ(now.normal, stored->normal) << "start " << start << " stores " << Text(now.normal);
                        EXPECT_EQ(now.frame, stored->frame) << "start " << start;
                        EXPECT_EQ(now.size, stored->size) << "start " << start;
                    }
                    if (start >= m.learnt)
                    {
                        EXPECT_EQ(now.shift, stored->shift) << "start " << start << ": the rule learnt holds";
                    }
                    stored = now;
                }

                // The program's own requests land, the second without a correction.
                auto window = Start(stored);
                for (const Rect asked : {Rect{90, 110, 1000, 500}, Rect{60, 90, 1000, 500}})
                {
                    const std::size_t before = Requests(*window);
                    window->SetClientRect(asked);
                    Settle(*window);
                    EXPECT_EQ(OnDisplay(*window), asked);
                    EXPECT_EQ(window->ClientToScreen({0, 0}), (Point{OnDisplay(*window).x, OnDisplay(*window).y}));
                    if (asked.x == 60)
                    {
                        EXPECT_EQ(Requests(*window), before + 1) << "the rule learnt holds for later requests";
                    }
                }

                // Moved by the user, it comes back there.
                display.Drag(window->GetId(), {200, 150, 1000, 500}, t.holdMs);
                Settle(*window);
                EXPECT_EQ(OnDisplay(*window), (Rect{200, 150, 1000, 500}));
                auto back = Start(window->GetPlacement());
                EXPECT_EQ(OnDisplay(*back), (Rect{200, 150, 1000, 500}));

                // Maximised, it comes back maximised, and un-maximised where it was before.
                display.Maximise(back->GetId(), true);
                Settle(*back);
                ASSERT_TRUE(back->IsMaximized());
                auto maximised = Start(back->GetPlacement());
                EXPECT_TRUE(maximised->IsMaximized());
                // What the program asks while maximised is not where it comes back to.
                maximised->SetClientRect({500, 300, 900, 400});
                Settle(*maximised);
                display.Maximise(maximised->GetId(), false);
                Settle(*maximised);
                EXPECT_FALSE(maximised->IsMaximized());
                EXPECT_EQ(OnDisplay(*maximised), (Rect{200, 150, 1000, 500}));
                auto after = Start(maximised->GetPlacement());
                EXPECT_EQ(OnDisplay(*after), (Rect{200, 150, 1000, 500}));

                // Maximised and un-maximised in one run, it comes back too.
                MaximiseAndBack(*after);
                EXPECT_EQ(OnDisplay(*after), (Rect{200, 150, 1000, 500})) << "maximised in the same run";

                // A drag right after a request, by less than the frame, is the user's: it stays (unless
                // the manager answers the request after it), and a later request lands as sent.
                after->SetClientRect({300, 200, 1000, 500});
                display.Drag(after->GetId(), {302, 210, 1000, 500}, t.holdMs);
                Settle(*after);
                if (t.how.answerDelayMs == 0)
                {
                    EXPECT_EQ(OnDisplay(*after), (Rect{302, 210, 1000, 500}));
                }
                const std::size_t before = Requests(*after);
                after->SetClientRect({320, 220, 1000, 500});
                Settle(*after);
                EXPECT_EQ(OnDisplay(*after), (Rect{320, 220, 1000, 500}));
                EXPECT_EQ(Requests(*after), before + 1);

                // Dragged while a start is judged, the window stays where the user left it, and a
                // maximise after that comes back there at its size.
                auto dragged = Make();
                dragged->SetPlacement(*stored);
                dragged->Show(ShowCommand::ShowNormal);
                ASSERT_TRUE(system->RunUntil([&] { return display.IsQuiet(); }));
                ASSERT_FALSE(dragged->IsSettled());
                const Rect started = OnDisplay(*dragged);
                const Rect moved{started.x, started.y + 30, started.width, started.height};
                display.Drag(dragged->GetId(), moved, t.holdMs);
                Settle(*dragged);
                EXPECT_EQ(OnDisplay(*dragged), moved) << "dragged as it started";
                MaximiseAndBack(*dragged);
                EXPECT_EQ(OnDisplay(*dragged), moved) << "dragged as it started, then maximised";
            }
}

// A frame drawn anew while the window is judged, after the manager's rule has been corrected
// once, moves what the window wants: it asks once more, and its frame's corner stands where the
// program asked, in the new frame.
TEST_F(Placement, a_frame_drawn_anew_while_the_window_is_judged_is_followed_once_more)
{
    display.SetScreen({0, 0, 1400, 800}, {0, 0, 1400, 800});
    display.PlaceRequests({}, {Placing::AsAsked, {2, 2}});
    display.SetFrameExtents({4, 4, 20, 4});
    auto window = Start(std::nullopt);
    const Rect asked{300, 200, 1000, 500};
    const std::size_t before = Requests(*window);
    window->SetClientRect(asked);
    // The manager put it 2 px off; the window asks once more, and the manager draws a taller
    // title bar before that has rested, keeping the client area where it stood.
    ASSERT_TRUE(system->RunUntil([&] { return Requests(*window) == before + 2; }));
    display.SetFrameExtents({4, 4, 30, 4});
    Settle(*window);
    EXPECT_EQ(FrameOnDisplay(*window), (Rect{296, 180, 1008, 534}));
    EXPECT_EQ(OnDisplay(*window), (Rect{300, 210, 1000, 500}));
}

// A placement held before the manager frames the window: what is stored meanwhile is the placement
// (nothing from a guessed frame), the program's own requests change it, and once framed the frame's
// corner and the client size stand, whatever frame the manager then draws (openbox announces one
// with a resize handle and draws one without; fluxbox announces none). A placement stored without
// its frame keeps its frame rectangle.
TEST_F(Placement, a_placement_holds_its_frames_corner_and_client_size_whatever_frame_is_drawn)
{
    const WindowPlacement stored{ShowCommand::ShowNormal, {99, 100, 1282, 574}, FrameExtents{1, 1, 20, 4}};
    const struct
    {
        const char* manager;
        std::optional<FrameExtents> announced;
        FrameExtents drawn;
    } runs[] = {
        {"openbox", FrameExtents{1, 1, 20, 5}, {1, 1, 20, 1}},
        {"fluxbox", std::nullopt, {1, 1, 20, 4}},
        {"none", FrameExtents{}, {}},
    };
    for (const auto& run : runs)
    {
        SCOPED_TRACE(run.manager);
        display.AnnounceFrames(run.announced.has_value());
        display.SetFrameExtents(run.announced.value_or(run.drawn));
        auto window = Make();
        window->SetPlacement(stored);
        EXPECT_EQ(window->GetPlacement().normal, stored.normal);
        EXPECT_EQ(window->GetPlacement().frame, stored.frame);
        const Point origin = window->ClientToScreen({0, 0});
        window->SetClientRect({origin.x, origin.y, 1000, 500});
        const WindowPlacement held = window->GetPlacement();
        const FrameExtents with = held.frame.value_or(FrameExtents{});
        EXPECT_EQ(held.normal, (Rect{99, 100, 1000 + with.left + with.right, 500 + with.top + with.bottom}));
        window->Show(ShowCommand::ShowNormal);
        display.SetFrameExtents(run.drawn);
        Settle(*window);
        EXPECT_EQ(FrameOnDisplay(*window).x, 99);
        EXPECT_EQ(FrameOnDisplay(*window).y, 100);
        EXPECT_EQ(window->GetClientRect(), (Rect{0, 0, 1000, 500}));
        EXPECT_EQ(window->GetPlacement().frame, run.drawn);
    }

    display.AnnounceFrames(false);
    display.SetFrameExtents({3, 3, 30, 3});
    auto legacy = Start(WindowPlacement{ShowCommand::ShowNormal, {99, 100, 1282, 574}});
    EXPECT_EQ(OnDisplay(*legacy), (Rect{102, 130, 1276, 541}));
    // Once framed, it is stored with its frame: under another frame the client area keeps its size.
    const WindowPlacement framed = legacy->GetPlacement();
    EXPECT_EQ(framed.frame, (FrameExtents{3, 3, 30, 3}));
    display.SetFrameExtents({1, 1, 20, 4});
    auto next = Start(framed);
    EXPECT_EQ(OnDisplay(*next), (Rect{100, 120, 1276, 541}));
}

// Made where its frame would reach beyond the work area (the editor's first start on a screen as
// wide as its picture), the window is fitted before it is mapped, not moved once it shows.
TEST_F(Placement, a_window_made_beyond_the_work_area_is_fitted_before_it_is_mapped)
{
    display.SetScreen({0, 0, 1280, 1024}, {0, 0, 1280, 1024});
    auto window = Make({40, 40, 1280, 550});
    window->Show(ShowCommand::ShowNormal);
    ASSERT_EQ(Requests(*window), 1u);
    EXPECT_EQ(OnDisplay(*window), (Rect{0, 40, 1280, 550}));
    Settle(*window);
    EXPECT_EQ(OnDisplay(*window), (Rect{0, 40, 1280, 550}));
    EXPECT_EQ(Requests(*window), 1u);
}

// Asked by the program for a place beyond the work area before it shows, the window is kept on the
// area as its place would be.
TEST_F(Placement, a_request_made_before_the_window_shows_is_kept_on_the_work_area)
{
    display.SetScreen({0, 0, 1400, 800}, {0, 0, 1400, 800});
    display.SetFrameExtents({4, 4, 20, 4});
    auto window = Make();
    window->SetClientRect({1000, 700, 1280, 550});
    window->Show(ShowCommand::ShowNormal);
    Settle(*window);
    EXPECT_EQ(OnDisplay(*window), (Rect{116, 246, 1280, 550}));
}

// Cut to a work area narrower than it (a laptop with a panel at the side), the window is not made
// smaller for good: the size stored is its own, fitted afresh at each start, so that it opens whole
// once the area is wide enough (the panel moved to the bottom, a wide monitor), and cut again on
// the narrow one, also once moved while cut; a place someone gave it is not lost to a start that
// fitted it. A size the program asked for is kept the same way.
TEST_F(Placement, a_window_cut_to_a_narrow_work_area_opens_whole_on_a_wide_one)
{
    events.limit = {1280, 550};
    const FrameExtents frame{1, 1, 20, 4};
    display.SetFrameExtents(frame);
    const Rect laptop{0, 0, 1366, 768};
    const Rect panelLeft{150, 0, 1216, 768};
    const Rect panelBottom{0, 0, 1366, 738};
    display.SetScreen(laptop, panelLeft);
    auto cut = Start(std::nullopt);
    EXPECT_EQ(OnDisplay(*cut), (Rect{151, 60, 1214, 550})) << "cut, its frame on the area";
    const WindowPlacement stored = cut->GetPlacement();
    EXPECT_EQ(stored.normal, (Rect{150, 40, 1216, 574}));
    EXPECT_EQ(stored.size, (Point{1280, 550}));
    EXPECT_EQ(Start(stored)->GetPlacement().size, stored.size) << "the same start again";

    display.SetScreen(laptop, panelBottom);
    auto whole = Start(stored);
    EXPECT_EQ(OnDisplay(*whole), (Rect{85, 60, 1280, 550}));
    EXPECT_FALSE(whole->GetPlacement().size.has_value());
    display.SetScreen({0, 0, 2560, 1440}, {0, 0, 2560, 1440});
    EXPECT_EQ(OnDisplay(*Start(stored)), (Rect{151, 60, 1280, 550})) << "a wide monitor";

    display.SetScreen(laptop, panelLeft);
    auto again = Start(whole->GetPlacement());
    EXPECT_EQ(OnDisplay(*again), (Rect{151, 60, 1214, 550}));

    // Moved while cut, by another program or dragged by the user, it keeps the size chosen; a place
    // the user gave comes back after a start on the narrow area fitted it.
    for (const bool dragged : {false, true})
    {
        SCOPED_TRACE(dragged ? "dragged" : "moved by another program");
        display.SetScreen(laptop, panelLeft);
        auto cutAgain = Start(stored);
        const Rect moved{200, 100, 1214, 550};
        if (dragged)
            display.Drag(cutAgain->GetId(), moved);
        else
            display.Configure(cutAgain->GetId(), moved);
        Settle(*cutAgain);
        ASSERT_EQ(OnDisplay(*cutAgain), moved);
        const WindowPlacement kept = cutAgain->GetPlacement();
        display.SetScreen(laptop, panelBottom);
        auto wide = Start(kept);
        EXPECT_EQ(OnDisplay(*wide), (Rect{200, 100, 1280, 550}));
        display.SetScreen(laptop, panelLeft);
        auto narrowAgain = Start(wide->GetPlacement());
        EXPECT_EQ(OnDisplay(*narrowAgain), moved) << "cut where it was put, partly off the area";
        display.SetScreen(laptop, panelBottom);
        EXPECT_EQ(OnDisplay(*Start(narrowAgain->GetPlacement())), (Rect{200, 100, 1280, 550}));
    }

    // Asked for a size by the program, the window comes back at that size.
    again->SetClientRect({200, 100, 1250, 500});
    Settle(*again);
    display.SetScreen(laptop, panelBottom);
    EXPECT_EQ(OnDisplay(*Start(again->GetPlacement())).width, 1250);
}

// A tiling manager gives the window the room it decides whatever it asks: the window asks once for
// its own size at each change the manager makes, and takes what it is given.
TEST_F(Placement, a_size_the_manager_imposes_is_taken_after_one_request)
{
    events.limit = {1280, 550};
    display.SetScreen({0, 0, 1280, 800}, {0, 0, 1280, 800});
    for (const Rect tiled : {Rect{2, 2, 1276, 796}, Rect{0, 0, 1274, 776}})
    {
        auto window = Make();
        display.ImposeClientRect(window->GetId(), tiled);
        window->Show(ShowCommand::ShowNormal);
        Settle(*window);
        EXPECT_EQ(OnDisplay(*window), tiled);
        EXPECT_EQ(window->GetClientRect(), (Rect{0, 0, tiled.width, tiled.height}));
        EXPECT_LE(Requests(*window), 2u) << Text(tiled) << ": the map, and one request";

        // Another window opens beside it: one request again.
        const Rect half{tiled.x, tiled.y, tiled.width / 2, tiled.height};
        const std::size_t before = Requests(*window);
        display.ImposeClientRect(window->GetId(), half);
        display.Configure(window->GetId(), half);
        Settle(*window);
        EXPECT_EQ(window->GetClientRect(), (Rect{0, 0, half.width, half.height}));
        EXPECT_EQ(Requests(*window), before + 1);

        // Given a size within its own for a while, then the first again: the refusal ended when the
        // window rested elsewhere, and it asks once more.
        const Rect small{tiled.x, tiled.y, 1000, 500};
        display.ImposeClientRect(window->GetId(), small);
        display.Configure(window->GetId(), small);
        Settle(*window);
        display.ImposeClientRect(window->GetId(), half);
        display.Configure(window->GetId(), half);
        Settle(*window);
        EXPECT_EQ(window->GetClientRect(), (Rect{0, 0, half.width, half.height}));
        EXPECT_EQ(Requests(*window), before + 2);
    }
}

// A request the manager never answers, or answers only after a configure the display sent before
// it: once the window rests it stands where the display has it. The program asked for its place:
// that is stored, and the next start, under a manager that answers, stands there.
TEST_F(Placement, a_request_nobody_answers_leaves_the_window_where_the_display_has_it)
{
    display.SetFrameExtents({4, 4, 20, 4});
    auto window = Start(std::nullopt);
    const Rect shown = OnDisplay(*window);
    ManagerTelling silent;
    silent.answerDelayMs = -1;
    display.TellAs(silent);
    window->SetClientRect({300, 200, 1000, 500});
    display.Send(window->GetId(), ConfigureEvent{{0, 0, 640, 480}, SizeKind::Restored, true});
    ASSERT_TRUE(system->RunUntil([&] { return display.IsQuiet(); }));
    EXPECT_EQ(window->GetClientRect(), (Rect{0, 0, 1000, 500})) << "a stale configure changes nothing";
    EXPECT_EQ(window->ClientToScreen({0, 0}), (Point{300, 200})) << "a stale configure changes nothing";
    Settle(*window);
    EXPECT_EQ(window->ClientToScreen({0, 0}), (Point{shown.x, shown.y}));
    EXPECT_EQ(window->GetClientRect(), (Rect{0, 0, shown.width, shown.height}));
    EXPECT_EQ(window->GetPlacement().normal, (Rect{296, 180, 1008, 524}));
    display.TellAs(ManagerTelling{});
    auto next = Start(window->GetPlacement());
    EXPECT_EQ(OnDisplay(*next), (Rect{300, 200, 1000, 500}));
}

// Moved by someone else (a pager, the keyboard) further than a manager's rule goes, even while the
// start is still being judged: the window stays there, and it is stored so even when the program
// ends before the window rests.
TEST_F(Placement, a_move_by_someone_else_stands_and_is_stored_before_it_rests)
{
    display.SetFrameExtents({4, 4, 20, 4});
    const WindowPlacement stored{ShowCommand::ShowNormal, {100, 80, 1288, 574}, FrameExtents{4, 4, 20, 4}};
    for (const bool rested : {false, true})
    {
        auto window = Make();
        window->SetPlacement(stored);
        window->Show(ShowCommand::ShowNormal);
        display.Configure(window->GetId(), {400, 300, 1280, 550});
        if (rested)
            Settle(*window);
        else
            system->RunPending();
        EXPECT_EQ(window->GetPlacement().normal, (Rect{396, 280, 1288, 574})) << (rested ? "rested" : "before it rests");
        Settle(*window);
        EXPECT_EQ(OnDisplay(*window), (Rect{400, 300, 1280, 550}));
    }
}

// Moved by someone else (a pager, the keyboard) once it rests, the window stays there, and is
// stored so even when the program ends before it rests again. Once it has stood there a few
// seconds it is the place a maximise comes back to; a place a slow maximise passes through (the
// frame to the area's corner, its size a second later, the state a second after that) is not.
TEST_F(Placement, a_move_by_someone_else_stands_and_becomes_the_place_once_it_has_stood)
{
    display.SetScreen({0, 0, 1400, 800}, {0, 0, 1400, 800});
    display.SetFrameExtents({4, 4, 20, 4});
    auto window = Start(WindowPlacement{ShowCommand::ShowNormal, {100, 80, 1288, 574}, FrameExtents{4, 4, 20, 4}});
    ASSERT_EQ(OnDisplay(*window), (Rect{104, 100, 1280, 550}));
    display.Configure(window->GetId(), {400, 300, 1280, 550});
    system->RunPending();
    EXPECT_EQ(window->GetPlacement().normal, (Rect{396, 280, 1288, 574})) << "before it rests";
    Settle(*window);
    EXPECT_EQ(OnDisplay(*window), (Rect{400, 300, 1280, 550}));
    EXPECT_EQ(window->GetPlacement().normal, (Rect{396, 280, 1288, 574})) << "rested";

    ManagerTelling slow;
    slow.maximise = ManagerTelling::Maximise::InSteps;
    slow.stepMs = 1000;
    display.TellAs(slow);
    MaximiseAndBack(*window);
    EXPECT_EQ(OnDisplay(*window), (Rect{400, 300, 1280, 550}));
    auto next = Start(window->GetPlacement());
    EXPECT_EQ(OnDisplay(*next), (Rect{400, 300, 1280, 550}));
}

// Moved by someone else, the window comes back from a maximise to the place it had before unless the
// move has stood 3 s since the window rested there: maximised 2.5 s after the move, it returns where
// it was before; 3.5 s after, where it was moved. Either way the move is stored for the next start.
TEST_F(Placement, a_move_by_someone_else_is_what_a_maximise_returns_to_only_once_it_has_stood_3_s)
{
    display.SetScreen({0, 0, 1400, 800}, {0, 0, 1400, 800});
    display.SetFrameExtents({4, 4, 20, 4});
    const WindowPlacement stored{ShowCommand::ShowNormal, {100, 80, 1288, 574}, FrameExtents{4, 4, 20, 4}};
    const Rect moved{400, 300, 1280, 550};
    for (const int after : {2500, 3500})
    {
        SCOPED_TRACE(std::to_string(after) + " ms after the move");
        auto window = Start(stored);
        display.Configure(window->GetId(), moved);
        const std::uint64_t movedAt = clock.GetMilliseconds();
        ASSERT_TRUE(system->RunUntil([&] { return clock.GetMilliseconds() >= movedAt + 400; }));
        system->RunPending();
        EXPECT_EQ(window->GetPlacement().normal, (Rect{396, 280, 1288, 574}));
        clock.Advance(after - (clock.GetMilliseconds() - movedAt));
        system->RunPending();
        display.Maximise(window->GetId(), true);
        Settle(*window);
        ASSERT_TRUE(window->IsMaximized());
        EXPECT_EQ(window->GetPlacement().normal, after < 3000 ? stored.normal : (Rect{396, 280, 1288, 574}));
        display.Maximise(window->GetId(), false);
        Settle(*window);
        EXPECT_EQ(OnDisplay(*window), after < 3000 ? (Rect{104, 100, 1280, 550}) : moved);
    }
}

// Maximised as soon as it shows, while its start is still judged, by a manager that maximises in
// steps however far apart (the frame to the work area's corner, its size, then the state), the
// window comes back to its place, in the same run and at the next start. Steps that pass through
// the corner are no one's place.
TEST_F(Placement, a_maximise_made_as_the_window_shows_comes_back_to_its_place_whatever_the_steps_pace)
{
    display.SetScreen({0, 0, 1400, 800}, {0, 0, 1400, 800});
    display.SetFrameExtents({4, 4, 20, 4});
    display.PlaceRequests({Placing::AsAsked, {0, -13}}, {});
    const WindowPlacement stored{ShowCommand::ShowNormal, {40, 40, 1288, 574}, FrameExtents{4, 4, 20, 4}};
    const Rect place{44, 60, 1280, 550};
    for (const int stepMs : {100, 1000, 2500, 5000})
    {
        SCOPED_TRACE("steps " + std::to_string(stepMs) + " ms apart");
        ManagerTelling steps;
        steps.maximise = ManagerTelling::Maximise::InSteps;
        steps.stepMs = stepMs;
        display.TellAs(steps);
        auto window = Make();
        window->SetPlacement(stored);
        window->Show(ShowCommand::ShowNormal);
        system->RunPending();
        display.Maximise(window->GetId(), true);
        Settle(*window);
        ASSERT_TRUE(window->IsMaximized());
        const WindowPlacement maximised = window->GetPlacement();
        EXPECT_EQ(maximised.normal, stored.normal);
        display.Maximise(window->GetId(), false);
        Settle(*window);
        EXPECT_EQ(OnDisplay(*window), place) << "in the same run";
        auto next = Start(maximised);
        ASSERT_TRUE(next->IsMaximized());
        display.Maximise(next->GetId(), false);
        Settle(*next);
        EXPECT_EQ(OnDisplay(*next), place) << "at the next start";
        // Maximised again once rested, as slowly: the same.
        display.Maximise(next->GetId(), true);
        Settle(*next);
        display.Maximise(next->GetId(), false);
        Settle(*next);
        EXPECT_EQ(OnDisplay(*next), place) << "maximised again";
    }
}

// A person who presses on the title bar as the window is about to be judged, and holds the button
// past the quiet time without moving, has the window where it stands: it is not moved under the
// pointer. The mark ends with that ask: un-maximised later to a size of the manager's own, the
// window asks for its own size again.
TEST_F(Placement, a_button_held_across_the_quiet_time_makes_the_place_the_users_until_the_next_ask)
{
    display.SetScreen({0, 0, 1400, 800}, {0, 0, 1400, 800});
    display.SetFrameExtents({4, 4, 20, 4});
    display.PlaceRequests({Placing::AsAsked, {0, -13}}, {});
    ManagerTelling kwin;
    kwin.restoredSize = Point{853, 550};
    display.TellAs(kwin);
    auto window = Make({40, 40, 1280, 550});
    window->Show(ShowCommand::ShowNormal);
    ASSERT_TRUE(system->RunUntil([&] { return display.IsQuiet(); }));
    const Rect mapped = OnDisplay(*window);
    EXPECT_EQ(mapped, (Rect{44, 47, 1280, 550})) << "put 13 px up by the manager's rule";
    const std::size_t before = Requests(*window);
    display.HoldButton(1000);
    Settle(*window);
    EXPECT_EQ(OnDisplay(*window), mapped) << "moved under a held button";
    EXPECT_EQ(Requests(*window), before);

    // A button held while the window is maximised (a drag on another window, the manager telling
    // the place again) is no drag of an ask: none is judged until it is back.
    display.Maximise(window->GetId(), true);
    Settle(*window);
    display.HoldButton(500);
    display.Configure(window->GetId(), OnDisplay(*window), SizeKind::Maximized);
    Settle(*window);
    display.Maximise(window->GetId(), false);
    Settle(*window);
    EXPECT_EQ(OnDisplay(*window), mapped) << "un-maximised";
}

// Started under one manager, then under another with another frame or rule, or none, and back:
// the frame's corner and the client size stand. A rule learnt under one manager is not taken where
// the frame drawn now could not hold it, and one that no longer holds costs one request. (Under a
// manager with a rule after the map, the first start may rest off by that rule, not learnt yet.)
TEST_F(Placement, a_placement_stands_from_one_manager_to_another)
{
    display.SetScreen({0, 0, 1400, 800}, {0, 0, 1400, 800});
    const struct
    {
        const char* manager;
        PlaceRule atMap;
        PlaceRule afterMap;
        FrameExtents frame;
        bool ruleAfterMap;
    } managers[] = {
        {"13 px up at the map (lwm)", {Placing::AsAsked, {0, -13}}, {}, {4, 4, 20, 4}, false},
        {"none", {}, {}, {}, false},
        {"13 px up at the map again", {Placing::AsAsked, {0, -13}}, {}, {4, 4, 20, 4}, false},
        {"the client area at the map, a thin frame", {Placing::ClientArea}, {}, {1, 1, 20, 1}, false},
        {"2 px up and left after the map (twm)", {}, {Placing::AsAsked, {-2, -2}}, {2, 2, 22, 2}, true},
        {"none again", {}, {}, {}, false},
        {"the frame's corner, a wide left handle", {Placing::FrameCorner}, {}, {25, 1, 8, 1}, false},
    };
    std::optional<WindowPlacement> stored;
    std::optional<Point> corner;
    for (int round = 1; round <= 2; ++round)
        for (const auto& m : managers)
        {
            SCOPED_TRACE(std::string(m.manager) + ", round " + std::to_string(round));
            display.PlaceRequests(m.atMap, m.afterMap);
            display.SetFrameExtents(m.frame);
            for (int start = 1; start <= 2; ++start)
            {
                auto window = Start(stored);
                const Rect frame = FrameOnDisplay(*window);
                if (corner && (start == 2 || !m.ruleAfterMap))
                {
                    EXPECT_EQ((Point{frame.x, frame.y}), *corner) << "start " << start << " at " << Text(frame);
                }
                corner = Point{frame.x, frame.y};
                EXPECT_EQ(window->GetClientRect(), (Rect{0, 0, 1280, 550})) << "start " << start;
                EXPECT_LE(Requests(*window), start == 1 ? 3u : 2u) << "start " << start;
                stored = window->GetPlacement();
            }
        }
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
        {"wider than the area: cut to it, less the borders so that the frame lies on it", {0, 40, 1500, 550},
         {2, 40, 1275, 550}},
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

// A stored placement stands wherever its title bar can be taken, even partly off the work area, cut
// where it stands when it is wider than the area; one whose title bar cannot be taken (above the
// area, or all but a few pixels beside it), or taller than the area, is fitted.
TEST(KeepReachable, keeps_a_window_whose_title_bar_can_be_taken_and_fits_the_others)
{
    const Rect area{0, 0, 1400, 800};
    const FrameExtents frame{25, 1, 8, 1};
    const struct
    {
        const char* what;
        Rect client;
        Rect kept;
    } cases[] = {
        {"inside", {125, 128, 1000, 500}, {125, 128, 1000, 500}},
        {"6 px beyond the right edge (wm2 moved by a pager)", {125, 128, 1280, 550}, {125, 128, 1280, 550}},
        {"just under half beyond the left edge", {-600, 128, 1280, 550}, {-600, 128, 1280, 550}},
        {"all but 100 px beyond the right edge", {1325, 128, 1280, 550}, {1325, 128, 1280, 550}},
        {"all but 99 px beyond the right edge", {1326, 128, 1280, 550}, {119, 128, 1280, 550}},
        {"all but 100 px beyond the left edge", {-1181, 128, 1280, 550}, {-1181, 128, 1280, 550}},
        {"all but 99 px beyond the left edge", {-1182, 128, 1280, 550}, {25, 128, 1280, 550}},
        {"the title bar above the area", {125, 4, 1280, 550}, {119, 8, 1280, 550}},
        {"the title bar below the area", {125, 805, 1000, 500}, {125, 299, 1000, 500}},
        {"wider than the area: cut where it stands", {0, 128, 1500, 550}, {0, 128, 1374, 550}},
        {"wider than the area, cut where its title bar cannot be taken", {1330, 128, 1500, 550}, {25, 128, 1374, 550}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Detail::KeepReachable(c.client, frame, area), c.kept) << c.what;
}

// Stored partly off the work area (wm2's window moved there by a pager), the window comes back
// there; stored within it (closed without a manager on a screen as wide as the picture), it stays
// within it under a manager whose frame would push it off.
TEST_F(Placement, a_stored_placement_comes_back_within_the_work_area_or_partly_off_it_as_it_was_left)
{
    display.SetScreen({0, 0, 1400, 800}, {0, 0, 1400, 800});
    display.SetFrameExtents({25, 1, 8, 1});
    auto off = Start(WindowPlacement{ShowCommand::ShowNormal, {100, 120, 1306, 559}, FrameExtents{25, 1, 8, 1}});
    EXPECT_EQ(OnDisplay(*off), (Rect{125, 128, 1280, 550}));
    EXPECT_EQ(Requests(*off), 1u);

    display.SetScreen({0, 0, 1280, 1024}, {0, 0, 1280, 1024});
    display.SetFrameExtents({1, 1, 20, 1});
    auto within = Start(WindowPlacement{ShowCommand::ShowNormal, {0, 40, 1280, 550}, FrameExtents{}});
    EXPECT_EQ(OnDisplay(*within), (Rect{0, 60, 1280, 550}));
}

// Left partly off the work area with its title bar on it, the window comes back to the pixel and
// stands there start after start, under a manager that keeps the place asked as it maps a window
// and one that reads a request after the map as the client area's corner. Under ones that put a
// window on the area as they map it, it stays where they put it, as any window does, and nothing
// more is sent; its place is kept for the next start all the same. What those do teaches no rule:
// a start after it in the middle of the area is mapped right at once. Left with a client area
// taller than the area below its title bar, it is fitted instead.
TEST_F(Placement, a_place_partly_off_the_work_area_with_the_title_bar_on_it_comes_back_to_the_pixel)
{
    const Rect area{0, 0, 1400, 800};
    display.SetScreen(area, area);
    const FrameExtents frame{4, 4, 20, 4};
    display.SetFrameExtents(frame);
    const struct
    {
        const char* manager;
        PlaceRule atMap;
        PlaceRule afterMap;
    } managers[] = {
        {"gravity at the map and after", {}, {}},
        {"gravity at the map, the client area after (fvwm3)", {}, {Placing::ClientArea}},
        {"a frame off the area put in its corner at the map", {Placing::AsAsked, {}, true}, {}},
        {"a frame off the area put 2 px left of its corner at the map (fluxbox)",
         {Placing::AsAsked, {}, true, false, false, {-2, 0}}, {}},
        {"a frame moved just onto the area at the map (xfwm4)", {Placing::AsAsked, {}, false, false, true}, {}},
    };
    const struct
    {
        const char* where;
        Rect normal;
    } places[] = {
        {"400 px showing at the right edge", {1000, 100, 1288, 574}},
        {"6 px beyond the right edge", {118, 100, 1288, 574}},
        {"the title bar along the bottom edge", {100, 780, 1288, 574}},
        {"150 px showing at the left edge", {-1138, 100, 1288, 574}},
    };
    for (const auto& m : managers)
        for (const auto& p : places)
        {
            SCOPED_TRACE(std::string(m.manager) + "; " + p.where);
            display.PlaceRequests(m.atMap, m.afterMap);
            // Known to put a frame hanging off by its borders on the area: a place partly off is no
            // such frame, and is mapped as it is.
            const bool putsOnArea = m.atMap.onScreen || m.atMap.ontoArea;
            WindowPlacement stored{ShowCommand::ShowNormal, p.normal, frame};
            if (putsOnArea)
                stored.shift = ManagerShift{{}, {}, true};
            for (int start = 1; start <= 3; ++start)
            {
                auto window = Start(stored);
                if (!putsOnArea)
                {
                    EXPECT_EQ(FrameOnDisplay(*window), p.normal) << "start " << start;
                }
                else
                {
                    EXPECT_EQ(OnDisplay(*window), Record(*window).mapped) << "start " << start;
                    EXPECT_TRUE(TitleBarReachable(FrameOnDisplay(*window), frame, area)) << "start " << start;
                    EXPECT_EQ(Requests(*window), 1u) << "start " << start << ", " << Sent(*window);
                }
                const WindowPlacement now = window->GetPlacement();
                EXPECT_EQ(now.normal, p.normal) << "start " << start;
                if (start > 1)
                {
                    EXPECT_EQ(now.shift, stored.shift) << "start " << start;
                }
                stored = now;
            }
            auto middle = Start(WindowPlacement{ShowCommand::ShowNormal, {50, 50, 1288, 574}, frame, stored.shift});
            EXPECT_EQ(FrameOnDisplay(*middle), (Rect{50, 50, 1288, 574}));
            EXPECT_EQ(Requests(*middle), 1u) << Sent(*middle);
        }

    // 790 px of client area below a title bar of 20 in an area 800 tall: the whole frame is brought
    // into the area and the client area cut to the 780 px below the title bar.
    display.PlaceRequests({}, {});
    auto tall = Start(WindowPlacement{ShowCommand::ShowNormal, {1000, 100, 1288, 814}, frame});
    EXPECT_EQ(OnDisplay(*tall), (Rect{116, 20, 1280, 780}));
}

// Maximised on a large screen (2560x1440) that then gives way to a small one (1366x768), and
// un-maximised there by a manager that gives back the place it had: the window lands with its
// title bar on the new work area, whether it stood off the small screen or across its edge, and
// whether a stored placement or the user's drag put it there.
TEST_F(Placement, a_window_maximised_as_the_screen_shrinks_comes_back_with_its_title_bar_on_the_new_area)
{
    const FrameExtents frame{4, 4, 20, 4};
    const Rect large{0, 0, 2560, 1440};
    const Rect small{0, 0, 1366, 768};
    const Rect smallArea{0, 0, 1366, 740};
    ManagerTelling stateFirst;
    stateFirst.maximise = ManagerTelling::Maximise::StateFirst;
    const struct
    {
        const char* telling;
        ManagerTelling how;
    } tellings[] = {
        {"at once", {}},
        {"state first", stateFirst},
    };
    const struct
    {
        const char* where;
        Rect normal;
        ShowCommand show;
        bool dragged;
    } places[] = {
        {"wholly off the small screen", {1800, 1000, 1288, 574}, ShowCommand::ShowNormal, false},
        {"across the small screen's corner", {1200, 700, 1288, 574}, ShowCommand::ShowNormal, false},
        {"wholly off the small screen, started maximised", {1800, 1000, 1288, 574}, ShowCommand::ShowMaximized, false},
        {"dragged wholly off the small screen", {1800, 1000, 1288, 574}, ShowCommand::ShowNormal, true},
    };
    display.SetFrameExtents(frame);
    for (const auto& t : tellings)
        for (const auto& p : places)
        {
            SCOPED_TRACE(std::string(p.where) + "; " + t.telling);
            display.TellAs(t.how);
            display.SetScreen(large, large);
            auto window = Start(WindowPlacement{p.show, p.dragged ? Rect{100, 100, 1288, 574} : p.normal, frame});
            if (p.dragged)
            {
                display.Drag(window->GetId(), {p.normal.x + 4, p.normal.y + 20, 1280, 550});
                Settle(*window);
            }
            if (p.show == ShowCommand::ShowNormal)
            {
                EXPECT_EQ(FrameOnDisplay(*window), p.normal);
                display.Maximise(window->GetId(), true);
                Settle(*window);
            }
            ASSERT_TRUE(window->IsMaximized());
            display.SetScreen(small, smallArea);
            Settle(*window);
            EXPECT_TRUE(window->IsMaximized());
            display.Maximise(window->GetId(), false);
            Settle(*window);
            EXPECT_FALSE(window->IsMaximized());
            const Rect shown = FrameOnDisplay(*window);
            EXPECT_TRUE(TitleBarReachable(shown, frame, smallArea)) << "the frame at " << Text(shown);
        }
}

// --- promises the placement makes, each where a fault would break it

// Moved far left by someone else while a start is judged, under a manager that puts every request
// after the map 2 px off, the window stays where it was put, its title bar still to be taken:
// nothing asks it back onto the work area.
TEST_F(Placement, a_place_someone_else_gives_off_the_work_area_is_not_asked_back)
{
    display.SetScreen({0, 0, 1400, 800}, {0, 0, 1400, 800});
    display.SetFrameExtents({4, 4, 20, 4});
    display.PlaceRequests({}, {Placing::AsAsked, {2, 2}});
    auto window = Make();
    window->SetPlacement({ShowCommand::ShowNormal, {100, 80, 1288, 574}, FrameExtents{4, 4, 20, 4}});
    window->Show(ShowCommand::ShowNormal);
    ASSERT_TRUE(system->RunUntil([&] { return display.IsQuiet(); }));
    ASSERT_FALSE(window->IsSettled());
    const std::size_t before = Requests(*window);
    display.Configure(window->GetId(), {-900, 300, 1280, 550});
    Settle(*window);
    EXPECT_EQ(Requests(*window), before) << Sent(*window, before);
    EXPECT_EQ(OnDisplay(*window), (Rect{-900, 300, 1280, 550}));
    EXPECT_EQ(window->GetPlacement().normal, (Rect{-904, 280, 1288, 574}));
}

// A rule learnt under one manager (13 px up as it maps a window) is nothing to a manager that
// announces no frame and draws a thin one that could not hold it: the start under it stands with
// its frame's corner where it was stored, not 13 px lower.
TEST_F(Placement, a_rule_stored_under_another_manager_does_not_move_a_start_under_a_thin_unannounced_frame)
{
    display.SetScreen({0, 0, 1400, 800}, {0, 0, 1400, 800});
    display.SetFrameExtents({4, 4, 20, 4});
    display.PlaceRequests({Placing::AsAsked, {0, -13}}, {});
    auto lwm = Start(WindowPlacement{ShowCommand::ShowNormal, {100, 80, 1288, 574}, FrameExtents{4, 4, 20, 4}});
    lwm = Start(lwm->GetPlacement());
    const WindowPlacement stored = lwm->GetPlacement();
    lwm.reset();
    ASSERT_TRUE(stored.shift.has_value());
    ASSERT_EQ(stored.shift->atMap, (Point{0, -13}));

    display.PlaceRequests({}, {});
    display.AnnounceFrames(false);
    display.SetFrameExtents({2, 2, 2, 2});
    auto window = Start(stored);
    const Rect shown = FrameOnDisplay(*window);
    EXPECT_EQ((Point{shown.x, shown.y}), (Point{stored.normal.x, stored.normal.y})) << "the frame at " << Text(shown);

    // Announced, the thin frame keeps the rule out of the map's request: nothing to correct.
    display.AnnounceFrames(true);
    auto announced = Start(stored);
    EXPECT_EQ(FrameOnDisplay(*announced), shown);
    EXPECT_EQ(Requests(*announced), 1u) << Sent(*announced);
}

// Stored with its frame hanging off a screen as wide as the picture by its side borders, the window
// is mapped as it is; a manager that places a frame whose corner lies off the screen itself
// (fluxbox, in the screen's corner) has it asked back once, and that is learnt: the next start maps
// the frame's corner on the screen, where the manager leaves it a border's width from its place,
// not a title bar's height. A manager that keeps such a frame where it is asked is asked nothing
// more.
TEST_F(Placement, a_frame_hanging_off_by_its_borders_is_mapped_a_border_from_its_place)
{
    display.SetScreen({0, 0, 1280, 1024}, {0, 0, 1280, 1024});
    const FrameExtents frame{1, 1, 20, 4};
    display.SetFrameExtents(frame);
    const WindowPlacement hanging{ShowCommand::ShowNormal, {-1, 40, 1282, 574}, frame};
    auto keeps = Start(hanging);
    EXPECT_EQ(Record(*keeps).mapped, (Rect{0, 60, 1280, 550}));
    EXPECT_EQ(Requests(*keeps), 1u) << Sent(*keeps);
    EXPECT_FALSE(keeps->GetPlacement().shift.has_value());

    display.PlaceRequests({Placing::AsAsked, {}, true}, {});
    auto first = Start(hanging);
    EXPECT_EQ(Record(*first).mapped, (Rect{1, 20, 1280, 550})) << "in the screen's corner";
    EXPECT_EQ(OnDisplay(*first), (Rect{0, 60, 1280, 550}));
    const WindowPlacement learnt = first->GetPlacement();
    ASSERT_TRUE(learnt.shift.has_value());
    EXPECT_TRUE(learnt.shift->ontoArea);
    auto next = Start(learnt);
    EXPECT_EQ(Record(*next).mapped, (Rect{1, 60, 1280, 550}));
    EXPECT_EQ(OnDisplay(*next), (Rect{0, 60, 1280, 550}));

    // Another manager, drawing another frame, that keeps a hanging frame where it is asked: what the
    // last one did is forgotten, and the start after maps the window as it stands.
    display.PlaceRequests({}, {});
    display.SetFrameExtents({1, 1, 22, 4});
    auto other = Start(learnt);
    EXPECT_EQ(OnDisplay(*other), (Rect{0, 62, 1280, 550}));
    const WindowPlacement forgotten = other->GetPlacement();
    EXPECT_FALSE(forgotten.shift && forgotten.shift->ontoArea);
    auto otherNext = Start(forgotten);
    EXPECT_EQ(Record(*otherNext).mapped, (Rect{0, 62, 1280, 550}));
    EXPECT_EQ(Requests(*otherNext), 1u) << Sent(*otherNext);
    display.SetFrameExtents(frame);

    // A manager whose rule at the map moves every window 1 px right looks, for a frame hanging off by
    // its 1 px border, like one that puts it on the area: the start after tells them apart, and the
    // next maps the window right at once.
    display.PlaceRequests({Placing::AsAsked, {1, 0}}, {});
    std::optional<WindowPlacement> stored = hanging;
    for (int start = 1; start <= 4; ++start)
    {
        auto window = Start(stored);
        EXPECT_EQ(OnDisplay(*window), (Rect{0, 60, 1280, 550})) << "start " << start;
        if (start >= 3)
        {
            EXPECT_EQ(Record(*window).mapped, OnDisplay(*window)) << "start " << start << ", " << Sent(*window);
        }
        stored = window->GetPlacement();
    }
    ASSERT_TRUE(stored->shift.has_value());
    EXPECT_EQ(*stored->shift, (ManagerShift{{1, 0}, {}, false}));
}

// Dragged by the user, then asked by the program for a place before the window rests: where the
// request's answer rests is judged as any ask's (the manager's rule after the map learnt, and the
// window put where the program asked), not taken for the user's.
TEST_F(Placement, a_request_right_after_a_drag_is_the_programs_ask)
{
    display.SetScreen({0, 0, 1400, 800}, {0, 0, 1400, 800});
    display.SetFrameExtents({4, 4, 20, 4});
    display.PlaceRequests({}, {Placing::AsAsked, {-2, -2}});
    auto window = Start(std::nullopt);
    display.Drag(window->GetId(), {200, 150, 1000, 500});
    system->RunPending();
    ASSERT_EQ(OnDisplay(*window), (Rect{200, 150, 1000, 500}));
    window->SetClientRect({300, 200, 1000, 500});
    Settle(*window);
    EXPECT_EQ(OnDisplay(*window), (Rect{300, 200, 1000, 500})) << Sent(*window);
}

// A hidden window given a placement has an ask still to be judged: it is not settled until shown
// and rested.
TEST_F(Placement, a_hidden_window_holding_a_placement_not_shown_yet_is_not_settled)
{
    display.SetFrameExtents({4, 4, 20, 4});
    auto window = Make();
    window->SetPlacement({ShowCommand::ShowNormal, {100, 80, 1288, 574}, FrameExtents{4, 4, 20, 4}});
    EXPECT_FALSE(window->IsSettled());
    window->Show(ShowCommand::ShowNormal);
    Settle(*window);
    EXPECT_EQ(FrameOnDisplay(*window), (Rect{100, 80, 1288, 574}));
}

// A window a manager put elsewhere by a rule of its own is moved once for each rule it shows: under
// a rule as it maps a window and another for a request after it, the first start sends what it
// maps with and two corrections, and stands where asked; the next start, both rules learnt, maps
// it there at once.
TEST_F(Placement, under_rules_at_the_map_and_after_it_the_window_is_moved_once_for_each_rule)
{
    display.SetScreen({0, 0, 1400, 800}, {0, 0, 1400, 800});
    display.SetFrameExtents({4, 4, 20, 4});
    const struct
    {
        const char* manager;
        PlaceRule atMap;
        PlaceRule afterMap;
    } managers[] = {
        {"13 px up at the map, 2 px up and left after", {Placing::AsAsked, {0, -13}}, {Placing::AsAsked, {-2, -2}}},
        {"the client area at the map, the frame's corner after (pekwm)", {Placing::ClientArea}, {Placing::FrameCorner}},
        {"2 px up and left at the map, the client area after", {Placing::AsAsked, {-2, -2}}, {Placing::ClientArea}},
        {"1,1 off at the map and after", {Placing::AsAsked, {1, 1}}, {Placing::AsAsked, {1, 1}}},
    };
    for (const auto& m : managers)
        for (const bool stored : {false, true})
        {
            SCOPED_TRACE(std::string(m.manager) + (stored ? ", from a stored placement" : ", as made"));
            display.PlaceRequests(m.atMap, m.afterMap);
            auto window = Start(stored ? std::optional<WindowPlacement>(WindowPlacement{
                                             ShowCommand::ShowNormal, {100, 80, 1288, 574}, FrameExtents{4, 4, 20, 4}})
                                       : std::nullopt);
            const Rect first = FrameOnDisplay(*window);
            if (stored)
            {
                EXPECT_EQ(first, (Rect{100, 80, 1288, 574}));
            }
            EXPECT_LE(Requests(*window), 3u) << Sent(*window);
            auto next = Start(window->GetPlacement());
            EXPECT_EQ(FrameOnDisplay(*next), first);
            EXPECT_EQ(Requests(*next), 1u) << Sent(*next);
        }
}

// A size the manager refused is not asked again while the window rests where the manager left it
// then; another size is.
TEST_F(Placement, a_request_answered_with_another_size_is_not_sent_again_while_the_window_rests_there)
{
    display.SetScreen({0, 0, 1400, 800}, {0, 0, 1400, 800});
    display.SetFrameExtents({4, 4, 20, 4});
    auto window = Start(std::nullopt);
    const Rect given{100, 100, 900, 500};
    display.ImposeClientRect(window->GetId(), given);
    const std::size_t before = Requests(*window);
    window->SetClientRect({100, 100, 1000, 500});
    Settle(*window);
    ASSERT_EQ(OnDisplay(*window), given);
    const std::size_t refused = Requests(*window);
    EXPECT_GE(refused, before + 1);
    window->SetClientRect({100, 100, 1000, 500});
    Settle(*window);
    EXPECT_EQ(Requests(*window), refused) << "asked again where the manager refused it";
    window->SetClientRect({100, 100, 1000, 480});
    Settle(*window);
    EXPECT_EQ(Requests(*window), refused + 1) << "another size is asked";
}

// A manager that never lets the window land where it asks (it puts the window 3 px off, wherever
// it is sent): the ask is sent three times, the bound, and then the window rests where it is put.
TEST_F(Placement, an_ask_the_manager_never_grants_is_sent_three_times)
{
    display.SetScreen({0, 0, 1400, 800}, {0, 0, 1400, 800});
    const FrameExtents frame{4, 4, 20, 4};
    display.SetFrameExtents(frame);
    {
        SCOPED_TRACE("a stored placement");
        auto window = Make();
        display.ImposeClientRect(window->GetId(), Rect{107, 103, 1280, 550});
        window->SetPlacement({ShowCommand::ShowNormal, {100, 80, 1288, 574}, frame});
        window->Show(ShowCommand::ShowNormal);
        Settle(*window);
        EXPECT_EQ(Requests(*window), 3u) << Sent(*window);
        EXPECT_EQ(OnDisplay(*window), (Rect{107, 103, 1280, 550}));
    }
    {
        SCOPED_TRACE("a request of the program's");
        auto window = Start(std::nullopt);
        display.ImposeClientRect(window->GetId(), Rect{303, 203, 1000, 500});
        const std::size_t before = Requests(*window);
        window->SetClientRect({300, 200, 1000, 500});
        Settle(*window);
        EXPECT_EQ(Requests(*window) - before, 3u) << Sent(*window, before);
        EXPECT_EQ(OnDisplay(*window), (Rect{303, 203, 1000, 500}));
    }
}

// On a busy machine the loop reads what the display told late. Under twm (a request after the map
// put 2 px up and left), the answer to a request reaches the loop 2 s after the display told it:
// the window waits for it rather than judging where it stood before (which would take the old
// place, then leave the window 2 px off), and so lands where it asked.
TEST_F(Placement, a_window_waits_for_geometry_the_display_told_and_the_loop_has_not_read)
{
    display.SetScreen({0, 0, 1400, 800}, {0, 0, 1400, 800});
    display.SetFrameExtents({4, 4, 20, 4});
    display.PlaceRequests({}, {Placing::AsAsked, {-2, -2}});
    auto window = Start(std::nullopt);
    display.HoldDelivery(2000);
    const Rect asked{300, 200, 1000, 500};
    window->SetClientRect(asked);
    ASSERT_TRUE(system->RunUntil([&] { return window->GetNative().HasGeometryPending(); }));
    EXPECT_EQ(OnDisplay(*window).width, 1280) << "held: the loop has not read the answer";
    Settle(*window);
    display.HoldDelivery(0);
    EXPECT_EQ(OnDisplay(*window), asked);
    EXPECT_FALSE(window->GetNative().HasGeometryPending());
}

} // namespace
