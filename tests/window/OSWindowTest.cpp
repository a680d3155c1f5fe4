// The operating-system window against the in-process display: capture rules, wheel steps, double
// clicks, keys and characters as key codes, painting through the "GDI+" renderer, sizing within
// the root control's limits, modal loops, closing, placement, drops and forwarded command lines.
#include "OSWindowSupport.h"

#include "../controlbase/ControlTreeSupport.h"

#include "framework/core/NotificationCenter.h"
#include "framework/render/Renderer.h"
#include "framework/window/WindowPlacementRecord.h"
#include "platform/RegistryStore.h"
#include "platform/VirtualKeys.h"
#include "platform/testing/FakeDisplay.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/MemoryRegistryStore.h"

#include <gtest/gtest.h>

namespace
{

using namespace VX;
using OSWindowTest::DropRegistrations;
using OSWindowTest::FakeApplication;
using Platform::Testing::FakeDisplay;
using Platform::Testing::FakeWindow;
using Platform::Testing::ManualClock;
using RootWindowTest::Events;
using RootWindowTest::MakeProbe;
using RootWindowTest::Probe;
using RootWindowTest::TakeEvents;

// Windows made with this class name answer true to IsMainWindow. The name is also the last part of
// the registry key that holds the placement, so the tests that read the store build the key from
// it.
constexpr const char* kMainClass = "Kestrel2ProgramEditorMainWindowClass";

// The events whose text starts with one of the prefixes, in order.
std::string Only(std::initializer_list<const char*> prefixes)
{
    // Reading the log uses it up: the final clear also drops events that matched no prefix, so a
    // second call in a test sees only what was logged after the first.
    std::string text;
    // rfind with position 0 can match only at the start of the text, so "wheel" does not pick up
    // an "hwheel" event and a test that wants both must name both. The break keeps an event that
    // fits two prefixes from being listed twice.
    for (const std::string& event : Events())
        for (const char* prefix : prefixes)
            if (event.rfind(prefix, 0) == 0)
            {
                text += (text.empty() ? "" : "; ") + event;
                break;
            }
    Events().clear();
    return text;
}

// Each test gets its own manual clock, in-process display, window system, application and
// in-memory registry. The drop registrar, the registry store, the event log and the live-control
// count are reached through static functions, so the constructor sets them up and the destructor
// puts them back or clears them.
class OSWindowFixture : public ::testing::Test
{
protected:
    // The registrar handed out here holds a pointer to drops, so it must not stay installed past
    // this fixture. That is why the one it replaces is kept.
    OSWindowFixture()
    {
        m_previousRegistrar = OSWindow::SetFileDropRegistrar(drops.Registrar());
        Platform::SetRegistryStore(store);
        Events().clear();
        ControlTest::LiveControls() = 0;
    }
    ~OSWindowFixture() override
    {
        // The order matters. The windows go first, while the system, the application and the
        // registrar they were made with still exist. Then the fixture's own references are
        // dropped, because a control still held by root or pad would count as alive in the check
        // at the end. Members of a derived fixture, such as tree and leaf, are already gone when
        // this body runs.
        OSWindow::DestroyAllWindows();
        root = nullptr;
        pad = nullptr;
        Events().clear();
        OSWindow::SetFileDropRegistrar(m_previousRegistrar);
        Platform::SetRegistryStore(nullptr);
        EXPECT_EQ(ControlTest::LiveControls(), 0) << "every control of every window was freed";
    }

    static Platform::WindowOptions Options(const char* className = "VXFrameworkWindow")
    {
        // The rectangle places the client area: its origin is at screen (100, 50) and it is 200 by
        // 100. Client point (5, 6) is therefore screen point (105, 56), and x = 250 lies outside
        // the window.
        Platform::WindowOptions options;
        options.className = className;
        options.rect = {100, 50, 200, 100};
        options.resizable = true;
        return options;
    }

    // A window with its renderer and root window, not shown.
    OSWindow* Make(const Platform::WindowOptions& options = Options())
    {
        // These checks are EXPECT and not ASSERT because the ASSERT macros return without a value,
        // which a function that returns a pointer cannot do. After a failed Create the next line
        // would still use the pointer.
        OSWindow* window = OSWindow::Create(*system, options);
        EXPECT_NE(window, nullptr);
        EXPECT_EQ(window->CreateRenderer(RendererTypeGdiPlus), S_OK);
        return window;
    }

    // A shown, active window whose tree is root (the whole window) with pad at (20, 20, 60, 30)
    // that captures on a press.
    OSWindow* MakeShown(const Platform::WindowOptions& options = Options(),
                        const std::function<void(LLayoutDescriptor&)>& limits = nullptr)
    {
        // The members root and pad hold the controls of the latest window only; a second call
        // replaces them while the first window keeps its own tree. The log is cleared after the
        // pending events have run, so whatever showing the window logged does not appear in a
        // test's expectations.
        OSWindow* window = Make(options);
        root = MakeProbe(nullptr, "root", 0, 0, 200, 100, limits);
        pad = MakeProbe(root.Get(), "pad", 20, 20, 60, 30);
        pad->capturesOnPress = true;
        EXPECT_EQ(window->GetRootWindow()->SetRootControl(root), S_OK);
        window->Show(static_cast<std::int32_t>(Platform::ShowCommand::ShowNormal));
        system->RunPending();
        Events().clear();
        return window;
    }

    const FakeWindow& Fake(OSWindow* window) const
    {
        // The lookup is dereferenced unchecked, so the window must still exist on the display. For
        // a window that has been destroyed, ask display.FindWindow directly and compare with
        // nullptr, as the closing tests do.
        return *display.FindWindow(window->GetPlatformWindow()->GetId());
    }
    Platform::WindowId Id(OSWindow* window) const { return window->GetPlatformWindow()->GetId(); }

    // The pointer at a client point of window, with buttons held.
    void PointerAt(OSWindow* window, Platform::Point client, std::uint32_t buttons)
    {
        // This sets only what the display answers when it is asked for the pointer. The event that
        // goes with it is sent separately, which lets a test make the two disagree.
        display.SetPointer(window->GetPlatformWindow()->ClientToScreen(client), buttons);
    }

    // The declaration order is also the lifetime order: the display keeps the address of the
    // clock, the system comes from the display, and both scopes refer to the application. Members
    // are destroyed in reverse, so each of these outlives what was built on it.
    ManualClock clock{1000};
    FakeDisplay display{&clock};
    std::unique_ptr<Platform::WindowSystem> system = display.CreateSystem();
    FakeApplication application;
    RootWindowApplication::Scoped rootApplication{application};
    OSWindowApplication::Scoped windowApplication{application};
    DropRegistrations drops;
    // Kept in memory and made anew for each test, so a placement saved by one window can be read
    // by the next window of the same test but does not reach another test.
    std::shared_ptr<Platform::IRegistryStore> store = Platform::Testing::CreateMemoryRegistryStore();
    RCPtr<Probe> root;
    RCPtr<Probe> pad;

private:
    OSWindow::FileDropRegistrar m_previousRegistrar;
};

// ---- capture

TEST_F(OSWindowFixture, the_capture_follows_presses_releases_moves_leaving_and_focus_as_the_table_says)
{
    using Platform::MouseButton::Left;
    using Platform::MouseButton::Right;
    enum Kind
    {
        Press,
        Release,
        Move,
        Leave,
        Blur
    };
    // One thing that happens to the window. The point is in client coordinates, and held is the
    // state after the step, so a release of the last button has held 0.
    struct Step
    {
        Kind kind;
        Platform::Point at;
        std::uint32_t held = 0; // buttons down after the step
        std::uint32_t button = Left;
        bool covered = false; // another program's window lies over the pointer
    };
    // The state expected after the last step. The press count belongs to the capture: it stays at
    // 1 after a release that keeps the capture and is back at 0 once the capture has ended.
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        bool captured;
        int presses;
        const char* expected; // the pad's and root's events that matter, in order
    };
    // The pad starts at (20, 20), so client (30, 30) is logged as (10, 10) and client (250, 30) as
    // (230, 10), a point beyond the pad that it gets only through the capture. Button masks add up
    // in the log: left is 1 and right is 4, so both together show as held 5, and letting go of the
    // left one leaves held 4.
    const Case cases[] = {
        {"a press takes the capture", {{Press, {30, 30}, Left}}, true, 1, "down pad b1 (10,10) held 1 #0"},
        {"a release over the window keeps it",
         {{Press, {30, 30}, Left}, {Release, {30, 30}, 0}},
         true,
         1,
         "down pad b1 (10,10) held 1 #0; up pad b1 (10,10) held 0 #0"},
        // The hover leaves the pad; its moves still come.
        {"a drag outside keeps it while the button is held",
         {{Press, {30, 30}, Left}, {Move, {250, 30}, Left}},
         true,
         1,
         "down pad b1 (10,10) held 1 #0; leave pad; move pad (230,10)"},
        {"the release outside with nothing held ends it",
         {{Press, {30, 30}, Left}, {Move, {250, 30}, Left}, {Release, {250, 30}, 0}},
         false,
         0,
         "down pad b1 (10,10) held 1 #0; leave pad; move pad (230,10); up pad b1 (230,10) held 0 #0"},
        {"the release over another program's window in front ends it",
         {{Press, {30, 30}, Left}, {Release, {30, 30}, 0, Left, true}},
         false,
         0,
         "down pad b1 (10,10) held 1 #0; up pad b1 (10,10) held 0 #0"},
        {"a release outside while another button is held keeps it",
         {{Press, {30, 30}, Left}, {Press, {30, 30}, Left | Right, Right}, {Release, {250, 30}, Right}},
         true,
         2,
         "down pad b1 (10,10) held 1 #0; down pad b4 (10,10) held 5 #0; up pad b1 (230,10) held 4 #0"},
        {"a move over the client area of the active window takes it",
         {{Move, {30, 30}, 0}},
         true,
         0,
         "move pad (10,10)"},
        {"a move past the client area with nothing held lets it go",
         {{Move, {30, 30}, 0}, {Move, {-5, 30}, 0}},
         false,
         0,
         "move pad (10,10); leave pad"},
        {"leaving with nothing held lets it go and ends the hover",
         {{Move, {30, 30}, 0}, {Leave, {-5, 30}, 0}},
         false,
         0,
         "move pad (10,10); leave pad"},
        {"leaving with a button held keeps it and the hover",
         {{Press, {30, 30}, Left}, {Leave, {-5, 30}, Left}},
         true,
         1,
         "down pad b1 (10,10) held 1 #0"},
        {"losing the focus lets it go",
         {{Press, {30, 30}, Left}, {Blur, {30, 30}, Left}},
         false,
         0,
         "down pad b1 (10,10) held 1 #0; capture lost pad; leave pad"},
    };
    for (const Case& c : cases)
    {
        OSWindow* window = MakeShown();
        const Platform::WindowId id = Id(window);
        for (const Step& step : c.steps)
        {
            // The display's state is set before the event is sent, so that a window which asks the
            // display while it handles the event finds the situation of this step.
            PointerAt(window, step.at, step.held);
            // An id of 0 belongs to none of the test's windows and so stands for the other
            // program's window. Steps that are not covered set nullopt, which keeps an earlier
            // covered step from having an effect on them.
            display.SetWindowUnderPointer(step.covered ? std::optional<Platform::WindowId>(0) : std::nullopt);
            switch (step.kind)
            {
            case Press:
                display.Button(id, Platform::ButtonAction::Press, step.button, step.at);
                break;
            case Release:
                display.Button(id, Platform::ButtonAction::Release, step.button, step.at);
                break;
            case Move:
                display.Move(id, step.at, step.held);
                break;
            case Leave:
                // The leave event is sent without a position or buttons. What tells leaving with a
                // button held from leaving with none is the state set by PointerAt and the events
                // before it.
                display.Send(id, Platform::PointerLeaveEvent{});
                break;
            case Blur:
                display.Focus(id, false);
                break;
            }
            // Presses of one case are no double click of the last.
            clock.Advance(1000);
            system->RunPending();
        }
        EXPECT_EQ(window->IsCaptured(), c.captured) << c.name;
        // The window's own flag and the system's capture are checked apart, since one could change
        // without the other.
        EXPECT_EQ(system->GetCaptureWindow() == window->GetPlatformWindow(), c.captured) << c.name;
        EXPECT_EQ(window->GetPressCount(), c.presses) << c.name;
        // Moves and leaves are listed for the pad only; those of root are left out because they do
        // not bear on who holds the capture. Presses, releases and a lost capture are listed for
        // both controls.
        EXPECT_EQ(Only({"down", "up", "move pad", "leave pad", "capture lost"}), c.expected) << c.name;
        window->DestroyWindow();
        // A destroyed window object is freed at the next turn of the loop. Running it here ends
        // the case completely, and the window pointer must not be used afterwards.
        system->RunPending();
    }
}

TEST_F(OSWindowFixture, while_captured_the_pointer_and_buttons_are_what_the_events_said)
{
    OSWindow* window = MakeShown();
    PointerAt(window, {30, 30}, Platform::MouseButton::Left);
    display.Button(Id(window), Platform::ButtonAction::Press, Platform::MouseButton::Left, {30, 30});
    system->RunPending();
    // The display has moved on; the window answers from its events while it holds the capture.
    PointerAt(window, {150, 70}, 0);
    // Still the position and button of the press at (30, 30), although the display now says (150,
    // 70) with nothing held.
    EXPECT_EQ(window->GetCursorPos(), Point(30, 30));
    EXPECT_EQ(window->GetMouseButtons(), 1);

    // Losing the focus ends the capture, and from then on the same two calls answer with the
    // display's state.
    display.Focus(Id(window), false);
    system->RunPending();
    ASSERT_FALSE(window->IsCaptured());
    EXPECT_EQ(window->GetCursorPos(), Point(150, 70));
    EXPECT_EQ(window->GetMouseButtons(), 0);
}

// A move says which buttons were held when it happened; the display's state read later may
// already differ, and it is the move that counts.
TEST_F(OSWindowFixture, a_move_outside_keeps_or_ends_the_capture_by_the_buttons_it_carries)
{
    using Platform::MouseButton::Left;
    for (const std::uint32_t carried : {Left, 0u})
    {
        OSWindow* window = MakeShown();
        PointerAt(window, {30, 30}, Left);
        display.Button(Id(window), Platform::ButtonAction::Press, Left, {30, 30});
        system->RunPending();
        ASSERT_TRUE(window->IsCaptured());
        // The display is given the opposite of what the move carries: when the move carries Left,
        // the display says 0, and when it carries 0, the display says Left. A window that asked
        // the display instead of reading the event would fail both rounds.
        PointerAt(window, {250, 30}, Left - carried);
        display.Move(Id(window), {250, 30}, carried);
        system->RunPending();
        EXPECT_EQ(window->IsCaptured(), carried != 0) << carried;
        window->DestroyWindow();
        system->RunPending();
    }
}

// ---- wheel and double clicks

TEST_F(OSWindowFixture, wheel_units_gather_until_a_whole_step_and_one_event_goes_out_per_message)
{
    // The units of several wheel messages on one window, with the events expected for all of them
    // together. Axis 0 is the vertical wheel and axis 1 the horizontal one.
    struct Case
    {
        std::vector<std::pair<int, std::int32_t>> deltas; // axis, units
        const char* expected;
    };
    // A step is 120 units. A single message of 240 still gives one event, and so does -360. The
    // signs mix: 60 - 180 = -120 is one step down. The axes gather apart, as the last case shows:
    // 119 on one and 1 on the other would make a step if they shared a sum. The point (150, 80)
    // lies outside the pad, so root gets the events.
    const Case cases[] = {
        {{{0, 240}}, "wheel root 1 at (150,80)"},
        {{{0, 100}}, ""},
        {{{0, 100}, {0, 50}}, "wheel root 1 at (150,80)"},
        // 30 were left by the step before: 30 + 90 is a step, 30 + 89 is not.
        {{{0, 100}, {0, 50}, {0, 90}}, "wheel root 1 at (150,80); wheel root 1 at (150,80)"},
        {{{0, 100}, {0, 50}, {0, 89}}, "wheel root 1 at (150,80)"},
        {{{0, -130}}, "wheel root 0 at (150,80)"},
        {{{0, 60}, {0, -180}}, "wheel root 0 at (150,80)"},
        {{{1, 120}}, "hwheel root 3"},
        {{{1, -360}, {1, -119}}, "hwheel root 2"},
        {{{0, 119}, {1, 1}}, ""},
    };
    for (const Case& c : cases)
    {
        // A new window for each case, because units left over from one case would otherwise count
        // towards the next.
        OSWindow* window = MakeShown();
        for (const auto& [axis, delta] : c.deltas)
            display.Wheel(Id(window), axis, delta, {150, 80});
        system->RunPending();
        std::string deltas;
        for (const auto& [axis, delta] : c.deltas)
            deltas += std::to_string(axis) + ":" + std::to_string(delta) + " ";
        EXPECT_EQ(Only({"wheel", "hwheel"}), c.expected) << deltas;
        window->DestroyWindow();
        system->RunPending();
    }
}

TEST_F(OSWindowFixture, a_quick_second_press_is_a_double_click_and_the_press_count_goes_on_rising)
{
    OSWindow* window = MakeShown();
    const Platform::WindowId id = Id(window);
    PointerAt(window, {30, 30}, 0);
    // The clock does not move between these presses, so all three fall within the double-click
    // time. Only the second is a double click; the third is a plain press again, since a double
    // click uses up the press before it.
    for (int i = 0; i < 3; ++i)
    {
        display.Button(id, Platform::ButtonAction::Press, Platform::MouseButton::Left, {30, 30});
        display.Button(id, Platform::ButtonAction::Release, Platform::MouseButton::Left, {30, 30});
    }
    system->RunPending();
    EXPECT_EQ(Only({"down"}),
              "down pad b1 (10,10) held 1 #0; down pad b1 (10,10) double held 1 #0; down pad b1 (10,10) held 1 #0");
    // The releases are over the window and keep the capture, so the count is not reset between the
    // presses.
    EXPECT_EQ(window->GetPressCount(), 3);
    EXPECT_TRUE(window->IsCaptured());
}

// ---- keys

// The root control keeps the key codes it is handed.
class KeyProbe : public Probe
{
public:
    using Probe::Probe;
    // Key releases and characters arrive here as well as key presses; the bits in the code tell
    // them apart. So one list is enough for the whole table.
    void HandleKeyDown(const ConstRCPtr<LKeyParam>& key) override { keys.push_back(key->Key); }
    std::vector<KeyCode> keys;
};

// Each case sends one platform event to a focused root control and compares the code, sides and
// repeat that arrive. Cases marked as not delivered must leave the list empty.
TEST_F(OSWindowFixture, keys_and_characters_become_key_codes_with_repeat_and_sides)
{
    namespace M = Platform::Modifier;
    namespace VK = Platform::VirtualKey;
    struct Case
    {
        const char* name;
        Platform::WindowEventData event;
        bool delivered;
        std::uint32_t code = 0;
        std::uint32_t sides = 0;
        std::uint8_t repeat = 0;
    };
    const std::uint32_t down = KeyCode::KeyDownBit;
    // A virtual key sits in the upper 16 bits and a character in the lower ones: 'A' down is 0x41
    // shifted to 0x410000 plus the down bit. An event with key number 0 passes only as a system
    // key or with Control and Alt together, and then carries just the modifier bits. Characters
    // keep their modifier bits but report no sides, even when the event names one.
    const Case cases[] = {
        {"a key down", Platform::KeyEvent{'A', true}, true, (0x41u << 16) | down, 0, 0},
        {"a held key down repeats", Platform::KeyEvent{'A', true, true}, true, (0x41u << 16) | down, 0, 1},
        {"a key up carries repeat 1 and no down bit", Platform::KeyEvent{'A', false}, true, 0x41u << 16, 0, 1},
        {"Alt+F4 as a system key", Platform::KeyEvent{VK::F4, true, false, M::Alt | M::LeftAlt, true}, true,
         (0x73u << 16) | down | KeyCode::AltBit, 0x10, 0},
        {"right Control with left Shift",
         Platform::KeyEvent{'S', true, false, M::Control | M::RightControl | M::Shift | M::LeftShift}, true,
         (0x53u << 16) | down | KeyCode::CtrlBit | KeyCode::ShiftBit, 0x1 | 0x8, 0},
        {"the Windows key", Platform::KeyEvent{'E', true, false, M::Windows | M::LeftWindows}, true,
         (0x45u << 16) | down | KeyCode::CmdBit, 0x40, 0},
        {"a key without a number alone", Platform::KeyEvent{0, true}, false},
        {"a key without a number with Control only", Platform::KeyEvent{0, true, false, M::Control}, false},
        {"a key without a number with Control and Alt", Platform::KeyEvent{0, true, false, M::Control | M::Alt}, true,
         KeyCode::CtrlBit | KeyCode::AltBit, 0, 0},
        {"a system key without a number", Platform::KeyEvent{0, true, false, M::Alt | M::RightAlt, true}, true,
         KeyCode::AltBit, 0x20, 0},
        {"a character", Platform::CharEvent{u'a', 0}, true, u'a', 0, 0},
        {"a character with Shift and its side", Platform::CharEvent{u'A', M::Shift | M::LeftShift}, true,
         u'A' | KeyCode::ShiftBit, 0, 0},
        {"a character outside ASCII", Platform::CharEvent{u'\u00e9', 0}, true, 0xE9, 0, 0},
        {"a character while a Windows key is down", Platform::CharEvent{u'e', M::Windows | M::LeftWindows}, false},
    };
    for (const Case& c : cases)
    {
        OSWindow* window = Make();
        const RCPtr<KeyProbe> probe(new KeyProbe(nullptr, ControlTest::W("root")));
        // MakeProbe builds a plain Probe, so the descriptor with an empty layout is applied by
        // hand here. Each case gets a new probe, which keeps its list free of earlier keys.
        const auto descriptor = RCPtr<LControlDescriptor>::New(ControlTest::W("Test.Probe"), ControlTest::W("root"), nullptr);
        descriptor->SetLayout(RCPtr<LLayoutDescriptor>::New());
        probe->ApplyDescriptor(descriptor);
        ASSERT_EQ(window->GetRootWindow()->SetRootControl(probe), S_OK);
        window->Show(static_cast<std::int32_t>(Platform::ShowCommand::ShowNormal));
        system->RunPending();
        display.Send(Id(window), c.event);
        system->RunPending();
        // The size is asserted before keys[0] is read, so a key that did not arrive ends the test
        // instead of reading past an empty list.
        ASSERT_EQ(probe->keys.size(), c.delivered ? 1u : 0u) << c.name;
        if (c.delivered)
        {
            EXPECT_EQ(probe->keys[0].Code, c.code) << c.name << std::hex << " got " << probe->keys[0].Code;
            EXPECT_EQ(probe->keys[0].Sides, c.sides) << c.name;
            EXPECT_EQ(probe->keys[0].Repeat, c.repeat) << c.name;
        }
        window->DestroyWindow();
        system->RunPending();
    }
}

// ---- painting and sizing

class PaintedWindow : public OSWindowFixture
{
protected:
    // Both colours are opaque, with 0xFF in the top byte, so a drawn pixel can be compared with
    // them exactly and the leaf hides the tree below it.
    static constexpr std::uint32_t kBlue = 0xFF2040A0u;
    static constexpr std::uint32_t kGreen = 0xFF20A040u;

    // The leaf covers client x 20 to 60 and y 20 to 50 on a tree that fills the window. Its
    // content callback counts draws, which tells a real paint from one that only copies the last
    // frame to the window.
    OSWindow* MakePainted()
    {
        OSWindow* window = Make();
        tree = ControlTest::Place(nullptr, "tree", {0, 0, 200, 100});
        ControlTest::GiveLooks(*tree, {{{kBlue}, 1.0f}});
        leaf = ControlTest::Place(tree.Get(), "leaf", {20, 20, 40, 30});
        ControlTest::GiveLooks(*leaf, {{{kGreen}, 1.0f}});
        leaf->onContent = [this](LRenderer&) { ++leafDraws; };
        EXPECT_EQ(window->GetRootWindow()->SetRootControl(tree), S_OK);
        window->Show(static_cast<std::int32_t>(Platform::ShowCommand::ShowNormal));
        system->RunPending();
        return window;
    }
    // The pixels are stored row by row. The checked access covers the buffer as a whole and not a
    // single row, so x has to stay below the width: a larger one would name a pixel of a later
    // row.
    std::uint32_t Pixel(OSWindow* window, int x, int y)
    {
        const FakeWindow& fake = Fake(window);
        const std::uint32_t p = fake.pixels.at(std::size_t(y) * fake.pixelsWidth + x);
        return p;
    }

    RCPtr<ControlTest::TreeControl> tree;
    RCPtr<ControlTest::TreeControl> leaf;
    int leafDraws = 0;
};

TEST_F(PaintedWindow, the_tree_is_drawn_through_the_renderer_and_presented_to_the_window)
{
    OSWindow* window = MakePainted();
    // Showing the window leads to a single paint, not one for the show and another for the first
    // expose.
    EXPECT_EQ(leafDraws, 1);
    EXPECT_EQ(Pixel(window, 5, 5), kBlue);
    EXPECT_EQ(Pixel(window, 30, 30), kGreen);
    EXPECT_EQ(Pixel(window, 199, 99), kBlue);
}

TEST_F(PaintedWindow, an_exposed_part_is_shown_again_from_the_last_frame_and_only_the_dirty_region_is_drawn)
{
    OSWindow* window = MakePainted();
    const Platform::WindowId id = Id(window);
    // What the display exposes and what the root window invalidates are separate inputs. An
    // exposed part can be copied from the last frame, while an invalidated part has to be drawn
    // again.
    struct Case
    {
        const char* name;
        std::vector<Platform::Rect> exposed;
        std::vector<Rect> invalidated; // by the root window
        int draws;                      // of the leaf
        std::vector<Platform::Rect> presented;
    };
    // The first expose lies inside the leaf and still draws nothing. In the third case the
    // invalidated square at (30, 30) lies in the leaf, which makes one draw, and the exposed part
    // is only shown. In the last case the dirty region starts at x = 150, far right of the leaf's
    // edge at 60.
    const Case cases[] = {
        {"an expose alone draws nothing", {{25, 25, 10, 10}}, {}, 0, {{25, 25, 10, 10}}},
        {"an expose over the whole view draws everything", {{0, 0, 200, 100}}, {}, 1, {{0, 0, 200, 100}}},
        {"the root window's region is drawn, the exposed part shown",
         {{150, 70, 10, 10}},
         {Rect(30, 30, 5, 5)},
         1,
         {{30, 30, 5, 5}, {150, 70, 10, 10}}},
        {"a dirty region away from the leaf does not draw it", {}, {Rect(150, 10, 20, 20)}, 0, {{150, 10, 20, 20}}},
    };
    for (const Case& c : cases)
    {
        leafDraws = 0;
        // The display's list of presented rectangles keeps growing over the cases, so the length
        // from before marks where this case's entries begin.
        const std::size_t before = Fake(window).presented.size();
        for (const Rect& r : c.invalidated)
            window->GetRootWindow()->InvalidateRect(r);
        for (const Platform::Rect& r : c.exposed)
            display.Expose(id, r);
        system->RunPending();
        EXPECT_EQ(leafDraws, c.draws) << c.name;
        std::vector<Platform::Rect> presented(Fake(window).presented.begin() + before, Fake(window).presented.end());
        // Sorted from top to bottom and then from left to right, because the order in which the
        // parts are presented is not what is being tested.
        std::sort(presented.begin(), presented.end(),
                  [](const auto& a, const auto& b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); });
        EXPECT_EQ(presented, c.presented) << c.name;
        // Whatever was drawn or copied, the picture must stay the same: one point in the leaf and
        // one in the tree outside it.
        EXPECT_EQ(Pixel(window, 30, 30), kGreen) << c.name;
        EXPECT_EQ(Pixel(window, 155, 75), kBlue) << c.name;
    }
}

TEST_F(PaintedWindow, a_resize_lays_the_tree_out_again_and_paints_the_whole_window)
{
    OSWindow* window = MakePainted();
    leafDraws = 0;
    // The origin stays at screen (100, 50), so only the size changes, from 200 by 100 to 300 by
    // 150.
    window->SetClientRect(Rect(100, 50, 300, 150));
    system->RunPending();
    EXPECT_EQ(window->GetRenderContext()->GetViewBounds(), Rect(0, 0, 300, 150));
    // The root control takes the size of the client area. The leaf keeps its place, so (30, 30) is
    // still green below.
    EXPECT_EQ(tree->GetSize(), PointT<double>(300, 150));
    EXPECT_EQ(leafDraws, 1) << "one full paint, not a second one for the repaint-all";
    EXPECT_EQ(Pixel(window, 290, 140), kBlue);
    EXPECT_EQ(Pixel(window, 30, 30), kGreen);
}

TEST_F(PaintedWindow, update_paints_at_once_and_a_display_change_or_a_return_from_off_the_work_area_repaints_all)
{
    OSWindow* window = MakePainted();
    const Platform::WindowId id = Id(window);
    leafDraws = 0;
    // Nothing was invalidated since the last paint, yet the leaf is drawn: Update paints the whole
    // tree without waiting for the loop.
    EXPECT_EQ(window->Update(), S_OK);
    EXPECT_EQ(leafDraws, 1) << "before Update returns";

    leafDraws = 0;
    display.Send(id, Platform::DisplayChangeEvent{});
    system->RunPending();
    EXPECT_EQ(leafDraws, 1);

    // Partly past the work area (1024 x 768 by default), then back: the next paint is a full one.
    window->SetClientRect(Rect(900, 50, 200, 100));
    // The place before reached 900 + 200 = 1100, which is 76 past the right edge of the work area.
    // Both moves happen without a turn of the loop between them.
    window->SetClientRect(Rect(100, 50, 200, 100));
    system->RunPending();
    // The count is reset after the moves have been handled, so only the next paint is measured.
    // The small expose at (150, 70) does not touch the leaf and would by itself be a mere copy, so
    // a draw here shows that the full repaint was still due.
    leafDraws = 0;
    display.Expose(id, {150, 70, 10, 10});
    system->RunPending();
    EXPECT_EQ(leafDraws, 1) << "the return repaints everything";
    leafDraws = 0;
    display.Expose(id, {150, 70, 10, 10});
    system->RunPending();
    EXPECT_EQ(leafDraws, 0) << "once";
}

TEST_F(OSWindowFixture, a_resize_past_the_root_controls_limits_is_held_at_them)
{
    // Index 0 is the width and index 1 the height.
    OSWindow* window = MakeShown(Options(), [](LLayoutDescriptor& layout) {
        layout.MinSize[0].Absolute = 150;
        layout.MinSize[1].Absolute = 80;
        layout.MaxSize[0].Absolute = 400;
        layout.MaxSize[1].Absolute = 300;
    });
    struct Case
    {
        Platform::Point proposed;
        Platform::Point held;
    };
    // The axes are held one by one: 500 by 90 becomes 400 by 90, with the height untouched, and
    // 160 by 301 loses a single row.
    for (const Case& c : {Case{{100, 50}, {150, 80}}, Case{{300, 200}, {300, 200}}, Case{{500, 90}, {400, 90}},
                          Case{{160, 301}, {160, 300}}})
    {
        // The size comes from the display's side, as when a user drags the border, not through
        // SetClientRect. The platform window and the renderer's view must both end at the held
        // size.
        display.Resize(Id(window), c.proposed.x, c.proposed.y);
        system->RunPending();
        const Platform::Rect client = window->GetPlatformWindow()->GetClientRect();
        EXPECT_EQ((Platform::Point{client.width, client.height}), c.held) << c.proposed.x << "x" << c.proposed.y;
        EXPECT_EQ(window->GetRenderContext()->GetViewBounds(), Rect(0, 0, c.held.x, c.held.y));
    }
}

// ---- modal loops and closing

// A root control that closes its window itself, as a dialog does.
class ClosingProbe : public Probe, public IRootCloseHandler
{
public:
    using Probe::Probe;
    // The log entry shows which result the close box passed in. EndModal hands the same result on,
    // and RunModal returns it.
    VXRESULT Close(std::int32_t result) override
    {
        Events().push_back("close " + std::to_string(result));
        return Root()->EndModal(result);
    }
};

TEST_F(OSWindowFixture, a_modal_window_disables_its_owner_ends_at_idle_and_is_destroyed)
{
    OSWindow* owner = MakeShown();
    Platform::WindowOptions options = Options();
    options.kind = Platform::WindowKind::Dialog;
    options.owner = owner->GetPlatformWindow();
    OSWindow* dialog = Make(options);
    const RCPtr<ClosingProbe> control(new ClosingProbe(nullptr, ControlTest::W("dialog")));
    const auto descriptor = RCPtr<LControlDescriptor>::New(ControlTest::W("Test.Probe"), ControlTest::W("dialog"), nullptr);
    descriptor->SetLayout(RCPtr<LLayoutDescriptor>::New());
    control->ApplyDescriptor(descriptor);
    ASSERT_EQ(dialog->GetRootWindow()->SetRootControl(control), S_OK);
    // A weak reference watches the object's lifetime without prolonging it.
    const std::weak_ptr<OSWindow> weak = dialog->GetWeak();

    // RunModal does not return before the dialog has ended, so the checks and the close are queued
    // now and run inside its loop. Then puts the checks behind the first idle pass, which is when
    // the dialog gets shown.
    display.Then();
    display.Call([&] {
        EXPECT_TRUE(dialog->IsModal());
        EXPECT_FALSE(owner->GetPlatformWindow()->IsEnabled());
        EXPECT_TRUE(dialog->GetPlatformWindow()->IsVisible()) << "shown at the first idle pass";
    });
    // The close box of a dialog cancels it.
    display.Close(Id(dialog));
    // The close box calls the root control's Close with 2, which ends the modal loop with that
    // value.
    EXPECT_EQ(dialog->RunModal(), 2);
    EXPECT_EQ(Only({"close"}), "close 2");
    EXPECT_TRUE(owner->GetPlatformWindow()->IsEnabled());
    EXPECT_TRUE(dialog->IsDestroyed());
    EXPECT_FALSE(dialog->IsModal());
    // What remains is the owner's root window.
    EXPECT_EQ(application.windows.size(), 1u) << "the dialog's root window left the list";
    // The two checks on the dialog above rely on this too: the raw pointer stays valid until the
    // loop turns again.
    ASSERT_FALSE(weak.expired()) << "the object outlives the call that ended it";
    system->RunPending();
    EXPECT_TRUE(weak.expired()) << "and is freed at the next turn of the loop";
    ASSERT_FALSE(application.idleCalls.empty());
    EXPECT_TRUE(application.idleCalls.front()) << "the first idle call of a period is flagged";
}

TEST_F(OSWindowFixture, a_quit_inside_a_modal_loop_answers_minus_one_and_stays_pending)
{
    Platform::WindowOptions options = Options();
    options.kind = Platform::WindowKind::Dialog;
    OSWindow* dialog = Make(options);
    display.Call([&] { system->Quit(7); });
    // The quit code 7 is not the answer of the modal call. The quit stays pending so that the loop
    // around this one ends as well.
    EXPECT_EQ(dialog->RunModal(), -1);
    EXPECT_TRUE(dialog->IsDestroyed());
    EXPECT_TRUE(system->IsQuitPending());
}

TEST_F(OSWindowFixture, end_modal_outside_a_modal_loop_closes_the_window_after_its_caller_returned)
{
    OSWindow* window = MakeShown();
    const std::weak_ptr<OSWindow> weak = window->GetWeak();
    // The root window ends the "modal loop" from its own idle pass, inside the window's calls.
    ASSERT_EQ(window->GetRootWindow()->EndModal(1), S_OK);
    // This reference keeps the root window alive after its window has been freed, so the last
    // checks can still ask it.
    const RCPtr<LRootWindow> rootWindow = window->GetRootWindow();
    // The idle pass finds the end of the modal state that EndModal asked for. Destroying the
    // window at this point would free it under the running call, so the close waits for the next
    // turn of the loop.
    rootWindow->ProcessQueues(true);
    EXPECT_FALSE(window->IsDestroyed()) << "not under its caller";
    EXPECT_EQ(rootWindow->GetServices(), window);
    system->RunPending();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(rootWindow->GetServices(), nullptr) << "the root window let its window go";
    EXPECT_EQ(rootWindow->GetRootControl(), nullptr) << "and its tree";
    // The window has been freed and can no longer be asked for its id, so the id is written out.
    EXPECT_EQ(display.FindWindow(1), nullptr);
}

TEST_F(OSWindowFixture, the_close_box_of_the_main_window_asks_the_application_to_exit)
{
    OSWindow* main = MakeShown(Options(kMainClass));
    ASSERT_TRUE(main->IsMainWindow());
    // The default centre is shared by the whole process. It is cleared before the count so that
    // notifications left over from elsewhere do not matter, and cleared again afterwards so that
    // the exit request is not left for later tests.
    const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetDefaultCenter();
    center->Clear();
    const std::uint32_t before = center->GetCount();
    display.Close(Id(main));
    system->RunPending();
    EXPECT_EQ(center->GetCount(), before + 1) << "NID_APP_EXIT_REQ posted";
    // The close box only asks. The window stays until the application sends the close itself.
    EXPECT_FALSE(main->IsDestroyed());
    center->Clear();

    // The close the application sends at exit destroys it at the next turn, saving the placement.
    main->PostClose();
    // PostClose only queues the close, so its caller can go on using the window until the loop
    // runs.
    EXPECT_FALSE(main->IsDestroyed());
    system->RunPending();
    EXPECT_EQ(display.FindWindow(1), nullptr);
    EXPECT_TRUE(WindowPlacementRecord::Load(kMainClass).has_value());
}

// ---- placement

TEST_F(OSWindowFixture, the_main_windows_placement_is_saved_when_it_goes_and_put_back_on_the_next_start)
{
    Platform::Rect frame;
    {
        OSWindow* main = MakeShown(Options(kMainClass));
        main->SetClientRect(Rect(40, 30, 320, 180));
        // The frame is read before the window goes and compared later with that of a second
        // window, so the test does not depend on how wide the borders are.
        frame = main->GetPlatformWindow()->GetFrameRect();
        main->DestroyWindow();
        system->RunPending();
    }
    Platform::RegistryKeyContents contents;
    ASSERT_TRUE(store->ReadKey(Platform::RegistryRoot::CurrentUser,
                               std::string(WindowPlacementRecord::kProfileKey) + "/" + kMainClass, contents)
                    .Ok());
    const Platform::RegistryValue* value = contents.FindValue("WP");
    ASSERT_NE(value, nullptr);
    // The size of a whole record, the same as in the encoding test below.
    EXPECT_EQ(value->bytes.size(), 44u);

    // This window starts with the default 200 by 100 and has not been shown, so the 320 by 180
    // below can only come from the stored record.
    OSWindow* again = Make(Options(kMainClass));
    ASSERT_TRUE(again->RestorePlacement());
    EXPECT_EQ(again->GetPlatformWindow()->GetFrameRect(), frame);
    EXPECT_EQ(again->GetPlatformWindow()->GetClientRect(), (Platform::Rect{0, 0, 320, 180}));

    // Another window's placement is never saved.
    OSWindow* other = MakeShown(Options("OtherClass"));
    ASSERT_FALSE(other->IsMainWindow());
    other->DestroyWindow();
    EXPECT_FALSE(WindowPlacementRecord::Load("OtherClass").has_value());
}

TEST(WindowPlacementRecordTest, a_record_round_trips_and_a_damaged_one_is_ignored)
{
    // Maximized, and with a negative left edge, so the test covers a show command other than the
    // normal one and the sign of a coordinate.
    const Platform::WindowPlacement placement{Platform::ShowCommand::ShowMaximized, {-20, 10, 640, 480}};
    const std::string bytes = WindowPlacementRecord::Encode(placement);
    ASSERT_EQ(bytes.size(), 44u);
    // The length is given because the text contains zero bytes, at which a plain literal would
    // end. The first word is the record's own size, 0x2c = 44, and the third, at offset 8, is the
    // show command.
    EXPECT_EQ(bytes.substr(0, 12), std::string("\x2c\0\0\0\0\0\0\0\3\0\0\0", 12));
    // The record stores edges and not a size: right is -20 + 640 = 620 = 0x26c, and bottom is 10 +
    // 480 = 490 = 0x1ea, each with the low byte first.
    EXPECT_EQ(bytes.substr(28), std::string("\xec\xff\xff\xff\x0a\0\0\0\x6c\x02\0\0\xea\x01\0\0", 16))
        << "left, top, right, bottom";
    const auto decoded = WindowPlacementRecord::Decode(bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->show, placement.show);
    EXPECT_EQ(decoded->normal, placement.normal);

    // Gives a copy of the good record with the 32-bit word at offset replaced, low byte first, so
    // each damaged case differs from a valid record in one field. The value is shifted as
    // unsigned, so negative numbers keep their bit pattern.
    auto with = [&](std::size_t offset, std::int32_t value) {
        std::string changed = bytes;
        for (int i = 0; i < 4; ++i)
            changed[offset + i] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
        return changed;
    };
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // Offsets 28, 32, 36 and 40 are left, top, right and bottom. A right edge of -20 equals the
    // left one, so the width is 0, and a bottom of 5 lies above the top of 10. With left at
    // INT32_MIN, 620 minus left no longer fits 32 bits, so the span has to be worked out in a
    // wider type before it is compared with the limit.
    const Case damaged[] = {
        {"one byte short", bytes.substr(0, 43)},
        {"one byte long", bytes + '\0'},
        {"empty", std::string()},
        {"a wrong length field", with(0, 40)},
        {"an empty rectangle", with(36, -20)},
        {"an inverted rectangle", with(40, 5)},
        {"wider than 32767", with(36, -20 + 32768)},
        {"taller than 32767", with(40, 10 + 32768)},
        {"a span that overflows 32 bits", with(28, INT32_MIN)},
        {"show command 0 hides", with(8, 0)},
        {"an unknown show command", with(8, 10)},
        {"a negative show command", with(8, -1)},
    };
    for (const Case& c : damaged)
        EXPECT_FALSE(WindowPlacementRecord::Decode(c.bytes).has_value()) << c.name;
    // The last width that is accepted: the right edge is 32747 with the left one at -20. One more
    // is refused above.
    EXPECT_TRUE(WindowPlacementRecord::Decode(with(36, -20 + 32767)).has_value()) << "exactly 32767 wide";
}

// The frame and the manager's rule beside the record: kept with a placement that has them, removed
// with one that has none (a record without them is read as earlier versions wrote it), ignored
// when they cannot be a frame of the rectangle or a rule of the frame.
TEST(WindowPlacementRecordTest, the_frame_and_the_managers_rule_beside_the_record_go_and_come_with_it)
{
    const std::shared_ptr<Platform::IRegistryStore> store = Platform::Testing::CreateMemoryRegistryStore();
    const std::string section = "Frames";
    const Platform::Rect normal{39, 20, 1282, 574};
    // The order is left, right, top, bottom, as the damaged cases below show: 641 + 641 uses up
    // the width of 1282, and 300 + 274 the height of 574.
    const Platform::FrameExtents frame{1, 1, 20, 4};
    const Platform::ManagerShift shift{{0, -13}, {-1, -20}};
    ASSERT_EQ(WindowPlacementRecord::Save(section, {Platform::ShowCommand::ShowNormal, normal, frame, shift}, store), S_OK);
    auto loaded = WindowPlacementRecord::Load(section, store);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->normal, normal);
    EXPECT_EQ(loaded->frame, frame);
    EXPECT_EQ(loaded->shift, shift);

    ASSERT_EQ(WindowPlacementRecord::Save(section, {Platform::ShowCommand::ShowNormal, normal, frame}, store), S_OK);
    loaded = WindowPlacementRecord::Load(section, store);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_FALSE(loaded->shift.has_value()) << "a rule written with an earlier record stays with it";
    // The shift is written once more, so that the next save, with neither frame nor shift, has
    // both of them to remove.
    ASSERT_EQ(WindowPlacementRecord::Save(section, {Platform::ShowCommand::ShowNormal, normal, frame, shift}, store), S_OK);
    ASSERT_EQ(WindowPlacementRecord::Save(section, {Platform::ShowCommand::ShowNormal, normal, std::nullopt}, store), S_OK);
    loaded = WindowPlacementRecord::Load(section, store);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_FALSE(loaded->frame.has_value()) << "a frame written with an earlier record stays with it";
    EXPECT_FALSE(loaded->shift.has_value());

    // A shift is judged against the frame it belongs to: 3 is more than the 1 + 1 of the two
    // sides, and 25 more than the 20 + 4 of top and bottom.
    for (const Platform::ManagerShift beyond : {Platform::ManagerShift{{3, 0}, {}}, Platform::ManagerShift{{}, {0, -25}}})
        EXPECT_FALSE(WindowPlacementRecord::DecodeShift(WindowPlacementRecord::EncodeShift(beyond), frame).has_value())
            << "beyond the frame";
    EXPECT_FALSE(WindowPlacementRecord::DecodeShift(std::string(15, '\0'), frame).has_value()) << "cut short";
    // A manager that puts a hanging frame on the area is told by a fifth word, written only then so
    // that earlier versions read every other rule.
    const Platform::ManagerShift onto{{0, -13}, {-1, -20}, true};
    EXPECT_EQ(WindowPlacementRecord::EncodeShift(shift).size(), WindowPlacementRecord::kShiftSize);
    EXPECT_EQ(WindowPlacementRecord::DecodeShift(WindowPlacementRecord::EncodeShift(onto), frame), onto);
    std::string two = WindowPlacementRecord::EncodeShift(onto);
    // Byte 16 is the first after the four words of a plain shift, and so the low byte of the fifth
    // word. A value of 2 is refused, not taken as true.
    two[16] = 2;
    EXPECT_FALSE(WindowPlacementRecord::DecodeShift(two, frame).has_value()) << "a fifth word of 2";

    struct Case
    {
        const char* name;
        Platform::FrameExtents frame;
    };
    const Case damaged[] = {
        {"a negative side", {-1, 1, 20, 4}},
        {"as wide as the rectangle", {641, 641, 20, 4}},
        {"as tall as the rectangle", {1, 1, 300, 274}},
    };
    for (const Case& c : damaged)
        EXPECT_FALSE(WindowPlacementRecord::DecodeFrame(WindowPlacementRecord::EncodeFrame(c.frame), normal).has_value())
            << c.name;
    EXPECT_FALSE(WindowPlacementRecord::DecodeFrame(std::string(15, '\0'), normal).has_value()) << "cut short";
}

// The size chosen beside the record, where the work area cut the window: kept while a placement has
// one, removed with one that has none, ignored when it is no size a window can have.
TEST(WindowPlacementRecordTest, the_size_chosen_beside_the_record_goes_and_comes_with_it)
{
    const std::shared_ptr<Platform::IRegistryStore> store = Platform::Testing::CreateMemoryRegistryStore();
    const std::string section = "Sizes";
    // The rectangle includes the frame and the chosen size does not. For 1280 by 550 the full
    // window would be 1280 + 1 + 1 = 1282 wide and 550 + 20 + 4 = 574 high; the stored width of
    // 1216 is what was left after the cut.
    Platform::WindowPlacement cut{Platform::ShowCommand::ShowNormal, {149, 20, 1216, 574}, Platform::FrameExtents{1, 1, 20, 4}};
    cut.size = Platform::Point{1280, 550};
    ASSERT_EQ(WindowPlacementRecord::Save(section, cut, store), S_OK);
    auto loaded = WindowPlacementRecord::Load(section, store);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->normal, cut.normal);
    EXPECT_EQ(loaded->size, cut.size);

    cut.size.reset();
    ASSERT_EQ(WindowPlacementRecord::Save(section, cut, store), S_OK);
    loaded = WindowPlacementRecord::Load(section, store);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_FALSE(loaded->size.has_value()) << "a size written with an earlier record stays with it";

    // The smallest and the largest accepted side in one value. Below, 0, -1 and 32768 are refused,
    // each in one direction with the other one valid.
    EXPECT_EQ(WindowPlacementRecord::DecodeSize(WindowPlacementRecord::EncodeSize({32767, 1})), (Platform::Point{32767, 1}));
    for (const Platform::Point damaged : {Platform::Point{0, 550}, Platform::Point{1280, -1}, Platform::Point{32768, 550}})
        EXPECT_FALSE(WindowPlacementRecord::DecodeSize(WindowPlacementRecord::EncodeSize(damaged)).has_value())
            << damaged.x << "x" << damaged.y;
    EXPECT_FALSE(WindowPlacementRecord::DecodeSize(std::string(7, '\0')).has_value()) << "cut short";
}

TEST_F(OSWindowFixture, a_damaged_stored_placement_leaves_the_window_where_it_was)
{
    OSWindow* main = Make(Options(kMainClass));
    // Encode does not check the rectangle, so a width of 50000, over the limit of 32767, can be
    // put into the store directly, as a damaged record would be. The refusal comes when it is
    // read.
    std::string bytes = WindowPlacementRecord::Encode({Platform::ShowCommand::ShowNormal, {0, 0, 50000, 300}});
    ASSERT_TRUE(store
                    ->WriteValue(Platform::RegistryRoot::CurrentUser,
                                 std::string(WindowPlacementRecord::kProfileKey) + "/" + kMainClass, "WP",
                                 {Platform::RegistryValueKind::Record, bytes})
                    .Ok());
    EXPECT_FALSE(main->RestorePlacement());
    EXPECT_EQ(main->GetPlatformWindow()->GetClientRect(), (Platform::Rect{0, 0, 200, 100}));
}

// ---- drops, forwarded command lines, services

TEST_F(OSWindowFixture, dropped_files_reach_the_root_window_until_the_window_is_destroyed)
{
    OSWindow* window = MakeShown();
    pad->acceptsFiles = true;
    ASSERT_EQ(drops.entries.size(), 1u);
    // The target belongs to the window and may be called only until the window is destroyed.
    Platform::IFileDropTarget* target = drops.entries[0]->target;
    // The files are named only on entering; the later calls carry just a point. The window
    // therefore has to keep the list until the drop, where the pad reports 2 files.
    target->OnDragEnter({"/tmp/a.syx", "/tmp/b.syx"});
    EXPECT_TRUE(target->OnDragOver({30, 30}));
    EXPECT_FALSE(target->OnDragOver({150, 80})) << "root does not take files";
    EXPECT_TRUE(target->OnDragOver({30, 30}));
    EXPECT_TRUE(target->OnDrop({30, 30}));
    EXPECT_EQ(Only({"drop"}), "drop pad 2");

    window->DestroyWindow();
    // The registration ends within DestroyWindow itself, with no turn of the loop in between, so
    // no drop can reach a window that is waiting to be freed.
    EXPECT_FALSE(drops.entries[0]->alive) << "drops end with the window";
}

TEST_F(OSWindowFixture, a_forwarded_command_line_reaches_the_application_only_while_the_window_is_enabled)
{
    OSWindow* window = MakeShown(Options(kMainClass));
    window->HandleCopyData(Platform::MakeForwardedCommandLine("kestrel \"My Program.syx\""));
    // Data with another id is not a command line and must not reach the application.
    window->HandleCopyData({0x466, std::string("other\0", 6)});
    window->GetPlatformWindow()->Enable(false);
    // A line that arrives while the window is disabled is dropped and not kept for later: it is
    // missing from the list even though the window is enabled again before the check.
    window->HandleCopyData(Platform::MakeForwardedCommandLine("while a dialog is up"));
    window->GetPlatformWindow()->Enable(true);
    window->HandleCopyData(Platform::MakeForwardedCommandLine("caf\xC3\xA9"));
    EXPECT_EQ(application.commandLines, (std::vector<std::string>{"kestrel \"My Program.syx\"", "caf\xC3\xA9"}));
}

// X11 cursors belong to each window: a cursor another window set last is still new to this one.
TEST_F(OSWindowFixture, each_window_keeps_its_own_cursor)
{
    OSWindow* first = MakeShown();
    OSWindow* second = MakeShown();
    // SetCursor answers the cursor that this window had before, which is 0 at the start. The
    // second window also answers 0, although the first one has just set the same cursor.
    EXPECT_EQ(first->SetCursor(7), 0);
    EXPECT_EQ(second->SetCursor(7), 0);
    EXPECT_EQ(Fake(second).cursor, 7u);
    EXPECT_EQ(first->SetCursor(5), 7);
    EXPECT_EQ(second->SetCursor(0), 7);
    EXPECT_EQ(Fake(first).cursor, 5u);
    EXPECT_EQ(Fake(second).cursor, 0u);
    EXPECT_EQ(first->SetCursor(5), 5) << "setting the same cursor again answers it";
}

TEST_F(OSWindowFixture, services_answer_for_the_window_and_fail_once_it_is_gone)
{
    OSWindow* window = MakeShown();
    EXPECT_EQ(window->SetTitle(ControlTest::W("Pad \xE2\x82\xAC")), S_OK);
    EXPECT_EQ(Fake(window).options.title, "Pad \xE2\x82\xAC");
    Point p(5, 6);
    window->ClientToScreen(p);
    EXPECT_EQ(p, Point(105, 56));
    window->ScreenToClient(p);
    EXPECT_EQ(p, Point(5, 6));
    EXPECT_TRUE(window->IsActive());
    EXPECT_TRUE(window->HasFocus());
    EXPECT_FALSE(window->IsModal());
    EXPECT_EQ(window->SetTopMost(true), S_OK);
    EXPECT_TRUE(Fake(window).topMost);
    // The handle given out is the platform window itself.
    EXPECT_EQ(window->GetWindowHandle(), window->GetPlatformWindow());

    EXPECT_TRUE(window->Show(static_cast<std::int32_t>(Platform::ShowCommand::Hide)));
    EXPECT_FALSE(window->Show(42)) << "an unknown command changes nothing";
    EXPECT_FALSE(window->GetPlatformWindow()->IsVisible());

    // The loop is not run after this, so the object still exists and can be called although its
    // platform window is gone. Calls with a result must report failure, and GetClientRect must
    // leave the caller's rectangle as it was.
    window->DestroyWindow();
    Rect rect(1, 2, 3, 4);
    window->GetClientRect(rect);
    EXPECT_EQ(rect, Rect(1, 2, 3, 4));
    EXPECT_EQ(window->SetTitle(ControlTest::W("x")), E_FAIL);
    EXPECT_EQ(window->BringToTop(), E_FAIL);
    EXPECT_EQ(window->SetTopMost(false), E_FAIL);
    EXPECT_EQ(window->SetFocus(), E_FAIL);
    EXPECT_EQ(window->Update(), E_FAIL);
    EXPECT_EQ(window->RunModal(), -1);
    // These two return nothing; the test is that they can still be called on a destroyed window.
    window->Invalidate();
    window->InvalidateRect(Rect(0, 0, 5, 5));
}

// A receiver that only counts; what registers it stands for a control asking for idle passes.
class IdleReceiver : public LNotificationReceiver
{
public:
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&) override
    {
        return S_OK;
    }
    // Answers the release by taking its registration off the sender. The id passed in is ignored,
    // since NID_IDLE is the only one this receiver is registered for.
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender, NotificationID) override
    {
        return sender->UnregisterClient(ConstRCPtr<LNotificationReceiver>(this), NID_IDLE);
    }
};

TEST_F(OSWindowFixture, the_tick_wakes_the_loop_every_33_ms_while_idle_ticks_are_wanted_and_not_after)
{
    // Not shown and without a root control, so no painting wakes the loop and the idle
    // registration is the only thing that asks for ticks.
    OSWindow* window = Make();
    const RCPtr<LRootWindow> rootWindow = window->GetRootWindow();
    const RCPtr<IdleReceiver> receiver(new IdleReceiver);
    ASSERT_EQ(rootWindow->RegisterClient(receiver, NID_IDLE), S_OK);
    std::vector<std::uint64_t> idleStarts;
    int waited = 0;
    // A count of 0 marks the first pass of an idle period, which means that something has just
    // woken the loop. Answering false lets the loop wait again, so the recorded times are the
    // wake-ups.
    system->SetIdleHandler([&](int count) {
        if (count == 0)
            idleStarts.push_back(clock.GetMilliseconds());
        // At the third wake-up the only receiver is taken off. The queued call then reads how long
        // the loop was ready to wait after that, and quits, since no tick would come to end the
        // test.
        if (count == 0 && idleStarts.size() == 3)
        {
            EXPECT_EQ(rootWindow->UnregisterClient(receiver, NID_IDLE), S_OK);
            display.Then();
            display.Call([&] {
                waited = display.GetLastWaitTimeout();
                system->Quit(0);
            });
        }
        return false;
    });
    system->Run();
    ASSERT_EQ(idleStarts.size(), 3u);
    // The interval can be compared exactly because the time is read from the manual clock and not
    // from a real one.
    EXPECT_EQ(idleStarts[1] - idleStarts[0], 33u);
    EXPECT_EQ(idleStarts[2] - idleStarts[1], 33u);
    EXPECT_EQ(waited, -1) << "with nothing wanting ticks the loop sleeps until something wakes it";
}

} // namespace
