// The root window against a fake operating-system window: pointer routing with hover, capture
// and double clicks, tool tips, wheel and keys, focus bookkeeping, painting with the controls
// that do not clip to their parents drawn last in Z order, the dirty region, the window
// rectangle and its size constraint, file drops, and the idle pass with its end of the modal
// loop.

#include "RootWindowSupport.h"

#include "framework/render/ApplicationServices.h"
#include "framework/skin/HotKeys.h"
#include "framework/skin/StringTable.h"
#include "platform/VirtualKeys.h"

#include <algorithm>
#include <variant>

namespace
{

using namespace RootWindowTest;
using ControlTest::LiveControls;
using VX::ConstRCPtr;
using VX::LControl;
using VX::LRootWindow;
using VX::Point;
using VX::RCPtr;
using VX::Rect;

// Holds one root window on a recording renderer with both fakes around it. The window starts
// without controls; a test calls BuildTree or sets a root control of its own.
class RootWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The event list and the live count belong to the whole process, so what an earlier test
        // left behind would show up in this one.
        Events().clear();
        LiveControls() = 0;
        window = LRootWindow::Create(renderer, &services);
    }
    void TearDown() override
    {
        // The test's own references go first, as they would keep controls alive past their window.
        // Releasing the window then takes down the tree, and the count has to come out at zero.
        root = a = b = b1 = nullptr;
        window = nullptr;
        EXPECT_EQ(LiveControls(), 0) << "controls outlived their window";
    }

    // root fills the 200 x 100 window; a (10,10 50x30) takes the capture on a press; b
    // (100,10 60x40) holds b1 (5,5 20x20), which sits at (105,15) in the window.
    void BuildTree()
    {
        root = MakeProbe(nullptr, "root", 0, 0, 200, 100);
        a = MakeProbe(root.Get(), "a", 10, 10, 50, 30);
        a->capturesOnPress = true;
        b = MakeProbe(root.Get(), "b", 100, 10, 60, 40);
        b1 = MakeProbe(b.Get(), "b1", 5, 5, 20, 20);
        // ASSERT_EQ leaves only this function when it fails, and it needs a function that returns
        // void.
        ASSERT_EQ(window->SetRootControl(root), S_OK);
        // Setting the root control gave it the focus, since services.focused is true. The event is
        // dropped here but the state stays: tests that send a key or a tab next start with root as
        // the focus control.
        Events().clear();
        services.TakeLog();
    }

    VX::RCPtr<VX::LKeyParam> Key(const char* text)
    {
        return VX::LKeyParam::Create(VX::KeyCode::Parse(W(text)), 1);
    }

    // The window gets the bare address of this object, so it must live longer than the window.
    FakeWindow services;
    FakeApplication application;
    // Declared after application, so it is destroyed first and the installed reference does not
    // outlast its object.
    VX::RootWindowApplication::Scoped installed{application};
    RCPtr<VX::Testing::LRecordingRenderer> renderer = VX::Testing::LRecordingRenderer::Create();
    RCPtr<LRootWindow> window;
    RCPtr<Probe> root, a, b, b1;
};

// ---- pointer sequences

struct Move
{
    // Window coordinates, as in the steps below; the expected events hold the point inside the
    // control instead.
    int x, y;
};
struct Press
{
    int x, y;
    // A bit, not an index: the cases use 1, 2 and 4, and the events print it as b1, b2 and b4.
    int button = 1;
};
struct Release
{
    int x, y;
    int button = 1;
};
struct DoubleClick
{
    int x, y;
    int button = 1;
};
// A press where the window's pointer has not arrived yet.
struct PressElsewhere
{
    int x, y;
};
using Step = std::variant<Move, Press, Release, DoubleClick, PressElsewhere>;

struct PointerCase
{
    // Becomes part of the test's name in GoogleTest, so it has to be unique and made of letters,
    // digits and underscores.
    const char* name;
    std::vector<Step> steps;
    const char* events;
    const char* hover;   // "" for none
    const char* capture; // "" for none
};

// Looks for one whole entry anywhere in the log; its place and the other entries do not matter.
bool Logged(const std::vector<std::string>& log, const std::string& entry)
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// No control gives an empty string, so hover and capture can be compared with "" for none.
std::string NameOf(const RCPtr<LControl>& control)
{
    return control ? Utf8(control->GetName()) : "";
}

class PointerSequences : public RootWindow, public ::testing::WithParamInterface<PointerCase>
{
protected:
    void Run(const Step& step)
    {
        if (const auto* move = std::get_if<Move>(&step))
        {
            // The fake window's pointer moves first, so that the window finds it where the event
            // says it is. PressElsewhere leaves this step out: its press at (20,20) meets a
            // pointer still at its old place, and the window makes up the missing move.
            services.pointer = Point(move->x, move->y);
            window->HandleMouseMove(services.pointer, 0, 0);
        }
        else if (const auto* press = std::get_if<Press>(&step))
            Button(0, press->button, press->x, press->y);
        else if (const auto* release = std::get_if<Release>(&step))
            Button(1, release->button, release->x, release->y);
        else if (const auto* twice = std::get_if<DoubleClick>(&step))
            Button(2, twice->button, twice->x, twice->y);
        else if (const auto* early = std::get_if<PressElsewhere>(&step))
            window->HandleMouseButton(0, 1, 0, Point(early->x, early->y), 0);
    }
    // Action 0 is a press, 1 a release and 2 a double click. services.buttons is not touched,
    // which is why the expected events read "held 0" even for a press.
    void Button(int action, int button, int x, int y)
    {
        services.pointer = Point(x, y);
        window->HandleMouseButton(action, button, 0, services.pointer, 0);
    }
};

TEST_P(PointerSequences, deliver_to_the_right_control_and_keep_hover_and_capture)
{
    const PointerCase& c = GetParam();
    BuildTree();
    for (const Step& step : c.steps)
        Run(step);
    // Compares the whole sequence, so an extra or missing event fails the case as surely as a
    // wrong one.
    EXPECT_EQ(TakeEvents(), c.events);
    EXPECT_EQ(NameOf(window->GetHoverControl()), c.hover);
    EXPECT_EQ(NameOf(window->GetCaptureControl()), c.capture);
}

// In the capture case the press at (20,20) gives the capture to a, placed at (10,10). The move to
// (150,40) lies over b, yet a gets it as (140,30), outside its own bounds. The hover leaves a
// there without entering b, and comes back with the move to (30,20). The release ends the capture
// but not the hover. In the case without a control the press at x 250 is beyond the window's width
// of 200.
INSTANTIATE_TEST_SUITE_P(
    RootWindow, PointerSequences,
    ::testing::Values(
        PointerCase{"moves_follow_the_pointer",
                    {Move{20, 20}, Move{30, 25}, Move{150, 40}, Move{5, 5}},
                    "enter a; move a (10,10); move a (20,15); leave a; enter b; move b (50,30); leave b; enter root; "
                    "move root (5,5)",
                    "root", ""},
        PointerCase{"the_deepest_control_is_hit_with_its_own_point",
                    {Move{110, 20}, Move{150, 40}},
                    "enter b1; move b1 (5,5); leave b1; enter b; move b (50,30)", "b", ""},
        PointerCase{"capture_keeps_the_moves_and_limits_hover_to_itself",
                    {Press{20, 20}, Move{150, 40}, Move{30, 20}, Release{30, 20}},
                    "enter a; down a b1 (10,10) held 0 #0; leave a; move a (140,30); enter a; move a (20,10); "
                    "up a b1 (20,10) held 0 #0",
                    "a", ""},
        PointerCase{"a_release_without_capture_reaches_no_control",
                    {Press{150, 40, 4}, Release{150, 40, 4}},
                    "enter b; down b b4 (50,30) held 0 #0", "b", ""},
        PointerCase{"a_double_click_is_a_press_with_the_flag_and_so_is_its_release",
                    {Press{20, 20}, Release{20, 20}, DoubleClick{20, 20}, Release{20, 20}},
                    "enter a; down a b1 (10,10) held 0 #0; up a b1 (10,10) held 0 #0; "
                    "down a b1 (10,10) double held 0 #0; up a b1 (10,10) double held 0 #0",
                    "a", ""},
        PointerCase{"a_press_away_from_the_pointer_moves_there_first",
                    {PressElsewhere{20, 20}},
                    "enter a; move a (10,10); down a b1 (10,10) held 0 #0", "a", "a"},
        PointerCase{"a_press_outside_every_control_ends_the_hover",
                    {Move{20, 20}, Press{250, 50}},
                    "enter a; move a (10,10); leave a", "", ""},
        PointerCase{"a_press_while_captured_goes_to_the_capture_control",
                    {Press{20, 20}, Press{150, 40, 2}},
                    "enter a; down a b1 (10,10) held 0 #0; down a b2 (140,30) held 0 #0", "a", "a"}),
    [](const ::testing::TestParamInfo<PointerCase>& info) { return info.param.name; });

TEST_F(RootWindow, pointer_events_of_an_inactive_window_or_one_without_services_are_dropped)
{
    BuildTree();
    // The pointer is over a, so without the inactive state each of these calls would have reached
    // a control.
    services.active = false;
    window->HandleMouseMove(Point(20, 20), 0, 0);
    window->HandleMouseButton(0, 1, 0, Point(20, 20), 0);
    window->HandleMouseWheel(Point(20, 20), 0, 1);
    EXPECT_EQ(TakeEvents(), "");
    EXPECT_FALSE(window->GetHoverControl());

    // A window without services still takes a root control, but has no system window to end a
    // modal loop for, so EndModal reports E_FAIL.
    const RCPtr<LRootWindow> detached = LRootWindow::Create(renderer, nullptr);
    const RCPtr<Probe> alone = MakeProbe(nullptr, "alone", 0, 0, 50, 50);
    detached->SetRootControl(alone);
    Events().clear();
    detached->HandleMouseButton(0, 1, 0, Point(5, 5), 0);
    EXPECT_EQ(TakeEvents(), "");
    EXPECT_EQ(detached->EndModal(1), E_FAIL);
}

TEST_F(RootWindow, button_states_are_kept_per_pointer_and_an_index_past_the_last_is_delivered_untracked)
{
    BuildTree();
    // The window system reports 1 and 4 as held throughout. The events print this mask, while
    // GetButtonState follows the presses and releases of each pointer.
    services.buttons = 5;
    services.pointer = Point(150, 40);
    window->HandleMouseButton(0, 1, 0, services.pointer, 3);
    window->HandleMouseButton(0, 4, 0, services.pointer, 3);
    window->HandleMouseButton(0, 2, 0, services.pointer, 10);
    // Pointer 3 pressed 1 and then 4, which makes 5. Pointer 0 did nothing, and index 10 is
    // delivered to b but not stored, so it reads 0.
    EXPECT_EQ(window->GetButtonState(3), 5);
    EXPECT_EQ(window->GetButtonState(0), 0);
    EXPECT_EQ(window->GetButtonState(10), 0);
    // Takes bit 1 out of 5 and leaves 4. No "up" event follows, because b holds no capture and a
    // release without one reaches no control.
    window->HandleMouseButton(1, 1, 0, services.pointer, 3);
    EXPECT_EQ(window->GetButtonState(3), 4);
    EXPECT_EQ(TakeEvents(), "enter b; down b b1 (50,30) held 5 #3; down b b4 (50,30) held 5 #3; "
                            "down b b2 (50,30) held 5 #10");
}

TEST_F(RootWindow, a_wheel_the_control_leaves_unhandled_reaches_the_focus_control)
{
    BuildTree();
    a->SetFocus(true);
    Events().clear();
    services.pointer = Point(150, 40);
    // Makes b answer that it did not handle the wheel, so each of the next two calls goes on to a,
    // which has the focus.
    b->wheelResult = 1;
    window->HandleMouseWheel(services.pointer, 0x8, 1);
    // The last argument is the direction: 0 and 1 go to the vertical handler, 3 to the horizontal
    // one.
    window->HandleMouseWheel(services.pointer, 0, 3);
    EXPECT_EQ(TakeEvents(), "enter b; wheel b 1 at (150,40); wheel a 1 at (150,40); hwheel b 3; hwheel a 3");

    // With 0 the wheel counts as handled at b, and a is not asked.
    b->wheelResult = 0;
    window->HandleMouseWheel(services.pointer, 0, 0);
    EXPECT_EQ(TakeEvents(), "wheel b 0 at (150,40)");

    // Over nothing: no control, the focus control included.
    window->HandleMouseWheel(Point(300, 300), 0, 0);
    EXPECT_EQ(TakeEvents(), "leave b");
}

TEST_F(RootWindow, the_tool_tip_comes_from_the_nearest_ancestor_with_a_text_through_controls_that_use_their_parents)
{
    BuildTree();
    root->SetToolTipText("root tip");
    b->SetUseParentToolTip(true);
    b1->SetUseParentToolTip(true);
    // b1 has no text and asks b, which has none and asks the root.
    window->SetHoverControl(b1);
    EXPECT_EQ(TakeEvents(), "tip on root; enter b1");
    EXPECT_EQ(NameOf(window->GetToolTipControl()), "root");
    // The same owner: the tip stays.
    window->SetHoverControl(b);
    EXPECT_EQ(TakeEvents(), "leave b1; enter b");
    // A control with a text of its own shows it.
    b->SetToolTipText("b tip");
    window->SetHoverControl(b1);
    EXPECT_EQ(TakeEvents(), "tip off root; tip on b; leave b; enter b1");
    // a has none and does not use its parent's: no tip at all.
    window->SetHoverControl(a);
    EXPECT_EQ(TakeEvents(), "tip off b; leave b1; enter a");
    EXPECT_FALSE(window->GetToolTipControl());

    // Presses, wheels and keys hide the tip on show.
    window->SetHoverControl(b);
    Events().clear();
    services.pointer = Point(150, 40);
    window->HandleMouseButton(0, 1, 0, services.pointer, 0);
    // The expected events hold "tip off b" twice: hiding the tip does not make the window forget
    // its control, so the key hides it again. The key goes to root, which has had the focus since
    // BuildTree.
    window->DispatchKey(Key("VKEY_A"));
    EXPECT_EQ(TakeEvents(), "tip off b; down b b1 (50,30) held 0 #0; tip off b; key root VKEY_A");
}

TEST_F(RootWindow, keys_go_to_the_focus_control_at_once_or_queued_until_the_idle_pass)
{
    BuildTree();
    b1->SetFocus(true);
    Events().clear();
    window->DispatchKey(Key("Ctrl+VKEY_C"));
    EXPECT_EQ(TakeEvents(), "key b1 Ctrl+VKEY_C");

    // Queued keys wait for ProcessQueues and are then delivered in the order they were queued.
    window->QueueKey(Key("VKEY_LEFT"));
    window->QueueKey(Key("VKEY_RIGHT"));
    EXPECT_EQ(TakeEvents(), "");
    window->ProcessQueues(false);
    EXPECT_EQ(TakeEvents(), "key b1 VKEY_LEFT; key b1 VKEY_RIGHT");

    // Without a focus control a key is dropped; it does not fall back to the root control.
    window->ClearFocusControl();
    window->DispatchKey(Key("VKEY_UP"));
    EXPECT_EQ(TakeEvents(), "");
}

TEST_F(RootWindow, focus_bookkeeping_remembers_the_last_focus_control_for_the_window_regaining_focus)
{
    BuildTree();
    b1->SetFocus(true);
    // Empties the current focus control but not the remembered one, which RestoreFocus then uses.
    window->ClearFocusControl();
    EXPECT_EQ(NameOf(window->GetFocusControl()), "");
    EXPECT_EQ(NameOf(window->GetLastFocusControl()), "b1");
    Events().clear();
    window->RestoreFocus();
    EXPECT_EQ(TakeEvents(), "focus b1");

    // A last focus control that left the tree does not come back; the root takes the focus.
    window->ClearFocusControl();
    // The fixture still holds b1, so the object lives on. What rules it out is that it no longer
    // belongs to the window's tree.
    b1->SetParent(nullptr);
    Events().clear();
    window->RestoreFocus();
    EXPECT_EQ(TakeEvents(), "focus root");

    // The window losing the keyboard: the hover goes, the focused chain lets go.
    window->SetHoverControl(a);
    Events().clear();
    // The hover ends first, then root is given the focus and told it has lost it. Root therefore
    // is the control remembered for the window's return.
    window->ResetFocus();
    EXPECT_EQ(TakeEvents(), "leave a; focus root; focus lost root");
    EXPECT_FALSE(window->GetHoverControl());
    EXPECT_EQ(NameOf(window->GetLastFocusControl()), "root");
}

TEST_F(RootWindow, a_new_capture_control_first_takes_the_capture_from_the_old_one)
{
    BuildTree();
    // Null is no way to let go of the capture and is refused; ReleaseCaptureControl does that.
    EXPECT_EQ(window->SetCaptureControl(nullptr), E_INVALIDARG);
    EXPECT_EQ(window->SetCaptureControl(a), S_OK);
    // The old holder hears of the loss while it still holds the capture, so its own release runs
    // before b is stored and does not undo it.
    EXPECT_EQ(window->SetCaptureControl(b), S_OK);
    EXPECT_EQ(TakeEvents(), "capture lost a");
    EXPECT_EQ(NameOf(window->GetCaptureControl()), "b");
    // The window passes the loss on to b, and the probe's handler releases the capture, which
    // leaves none.
    window->HandleCaptureLost();
    EXPECT_EQ(TakeEvents(), "capture lost b");
    EXPECT_FALSE(window->GetCaptureControl());
}

// ---- the tree

TEST_F(RootWindow, a_root_control_fills_the_window_takes_its_global_hot_keys_and_the_old_tree_goes)
{
    // Starts with a position, a size and rules that do not fill the window, so the checks below
    // can tell what SetRootControl overwrites from what it leaves alone.
    root = MakeProbe(nullptr, "root", 7, 8, 20, 30, [](VX::LLayoutDescriptor& layout) {
        layout.Position[0].Control = W("ref");
        layout.Position[0].IsDocked = true;
        layout.Position[0].Anchor = 0.5f;
        layout.Size[1].Control = W("sized");
    });
    const auto params = RCPtr<VX::LStringTable>::New();
    // The GHK. entry becomes a hot key of the window, with the rest of its name as the
    // notification; the LHK. entry is not registered there.
    params->SetString(W("GHK.NID_TEST_SAVE"), W("Ctrl+VKEY_S"));
    params->SetString(W("LHK.NID_TEST_LOCAL"), W("Ctrl+VKEY_L"));
    root->GetDescriptor()->SetCreateParams(params);
    services.logInvalidations = true;
    ASSERT_EQ(window->SetRootControl(root), S_OK);

    EXPECT_EQ(root->GetRootWindowRef().Get(), window.Get());
    const VX::LLayoutDescriptor& layout = *root->GetLayout();
    for (int axis = 0; axis < 2; ++axis)
    {
        // Kind, anchor and amounts are replaced by rules that fill the window on both axes. The
        // control references and the docking flag checked below survive.
        EXPECT_EQ(layout.Position[axis].Kind, 1);
        EXPECT_EQ(layout.Position[axis].Anchor, 0.0f);
        EXPECT_EQ(layout.Position[axis].Absolute, 0.0);
        EXPECT_EQ(layout.Size[axis].Kind, 1);
        EXPECT_EQ(layout.Size[axis].Relative, 1.0f);
        EXPECT_EQ(layout.Size[axis].Absolute, 0.0);
    }
    EXPECT_EQ(Utf8(layout.Position[0].Control), "ref");
    EXPECT_TRUE(layout.Position[0].IsDocked);
    EXPECT_EQ(Utf8(layout.Size[1].Control), "sized");
    EXPECT_EQ(Utf8(window->GetHotKeyManager()->FindHotKey(VX::KeyCode::Parse(W("Ctrl+VKEY_S")))), "NID_TEST_SAVE");
    EXPECT_EQ(Utf8(window->GetHotKeyManager()->FindHotKey(VX::KeyCode::Parse(W("Ctrl+VKEY_L")))), "");
    // The window had the keyboard: the root takes the focus; all of the window is dirty.
    EXPECT_EQ(TakeEvents(), "focus root");
    EXPECT_TRUE(Logged(services.TakeLog(), "invalidate (0,0,200,100)"));

    const RCPtr<Probe> next = MakeProbe(nullptr, "next", 0, 0, 10, 10);
    // Takes the other path for the focus: the new root control gets none, and the window asks the
    // system for the keyboard.
    services.focused = false;
    ControlTest::Log().clear();
    ASSERT_EQ(window->SetRootControl(next), S_OK);
    // The old tree is destroyed as part of the change although the test still holds root; the
    // object remains, without a window.
    EXPECT_EQ(ControlTest::Log(), std::vector<std::string>{"destroy root"});
    EXPECT_FALSE(root->GetRootWindowRef());
    // The hot keys went with the control that brought them; next has none of its own.
    EXPECT_EQ(Utf8(window->GetHotKeyManager()->FindHotKey(VX::KeyCode::Parse(W("Ctrl+VKEY_S")))), "");
    EXPECT_FALSE(window->GetFocusControl());
    // Without the keyboard the window asks for it instead.
    const std::vector<std::string> log = services.TakeLog();
    EXPECT_TRUE(Logged(log, "take focus"));
    EXPECT_TRUE(Logged(log, "invalidate (0,0,200,100)"));

    // Null is allowed here and leaves the window empty, with next detached from it.
    ASSERT_EQ(window->SetRootControl(nullptr), S_OK);
    EXPECT_FALSE(window->GetRootControl());
    EXPECT_FALSE(next->GetRootWindowRef());
}

TEST_F(RootWindow, releasing_the_last_reference_takes_the_tree_down_and_leaves_the_window_alone)
{
    BuildTree();
    // Hover and capture each point at a control of the tree, so this also covers the window
    // letting go of those.
    window->SetHoverControl(b1);
    window->SetCaptureControl(a);
    root = a = b = b1 = nullptr;
    // Shows that the window alone keeps the tree alive once the test's references are gone;
    // otherwise the zero below would prove nothing.
    ASSERT_GT(LiveControls(), 0);
    window = nullptr;
    EXPECT_EQ(LiveControls(), 0);
}

// ---- invalidation and paint

TEST_F(RootWindow, invalidation_is_clipped_to_the_window_and_taken_as_a_whole)
{
    BuildTree();
    VX::LRectRegion taken;
    window->TakeDirtyRegion(taken); // what the new root made dirty
    services.logInvalidations = true;
    // Spans x from -10 to 20 and y from 90 to 120; cut to the window of 200 x 100, that leaves
    // (0,90,20,10).
    window->InvalidateRect(Rect(-10, 90, 30, 30));
    // Starts right at the window's edge, so nothing is left of it. The next one has no width.
    // Neither is passed on to the window system, which leaves one entry in the log.
    window->InvalidateRect(Rect(200, 0, 10, 10));
    window->InvalidateRect(Rect(50, 50, 0, 10));
    EXPECT_EQ(services.TakeLog(), std::vector<std::string>{"invalidate (0,90,20,10)"});

    taken.AddRect(1, 1, 2, 2); // replaced, not added to
    window->TakeDirtyRegion(taken);
    VX::Array<Rect> rects;
    taken.GetRects(rects);
    ASSERT_EQ(rects.GetCount(), 1u);
    EXPECT_EQ(rects.GetAtConst(0), Rect(0, 90, 20, 10));
    // Taking the region also empties it, so a second call finds nothing.
    window->TakeDirtyRegion(taken);
    EXPECT_TRUE(taken.IsEmpty());

    // Makes the next take return the whole window, without any rectangle having been added.
    window->SetRepaintAll();
    window->TakeDirtyRegion(taken);
    taken.GetRects(rects);
    ASSERT_EQ(rects.GetCount(), 1u);
    EXPECT_EQ(rects.GetAtConst(0), Rect(0, 0, 200, 100));
    window->TakeDirtyRegion(taken);
    EXPECT_TRUE(taken.IsEmpty()) << "the repaint-all request is used once";
}

class Painting : public RootWindow
{
protected:
    // The names drawn with the origin and clip they were drawn in.
    std::string Drawn()
    {
        std::string text;
        // Each probe draws its name once, so the text calls in their order are the paint order.
        for (const VX::Testing::RecordedCall* call : renderer->GetCallsNamed("DrawText"))
        {
            // The recorded arguments start with the quoted name: for "root" the closing quote is
            // at index 5, which gives a length of 4.
            const std::string name = call->arguments.substr(1, call->arguments.find('"', 1) - 1);
            text += (text.empty() ? "" : "; ") + name + " at " +
                    VX::Testing::LRecordingRenderer::Text(call->state.origin) + " clip " +
                    VX::Testing::LRecordingRenderer::Text(call->state.clip);
        }
        // Cleared so that the next call reports only what is painted after this one.
        renderer->ClearCalls();
        return text;
    }
    // Paint needs a frame already started on a context, and must leave that context's state stack
    // as it found it.
    void PaintFrame(const VX::LRectRegion& region)
    {
        const ConstRCPtr<VX::LRenderContextInfo> context = renderer->MakeContext(Rect(0, 0, 200, 100));
        renderer->RenderStart(context);
        window->Paint(region);
        EXPECT_TRUE(context->GetStateStack().empty()) << "paint left a state pushed";
        renderer->RenderFinish(context);
    }
    static VX::LRectRegion Whole()
    {
        VX::LRectRegion region;
        region.AddRect(0, 0, 200, 100);
        return region;
    }
};

TEST_F(Painting, controls_that_do_not_clip_are_drawn_last_in_z_order_and_clipped_only_by_their_bounds)
{
    root = MakeProbe(nullptr, "root", 0, 0, 200, 100);
    const auto clipped = MakeProbe(root.Get(), "clipped", 10, 10, 50, 30);
    // Returns a setup function for the given Z order. The inner lambda copies z, because the outer
    // call is over by the time MakeProbe uses it.
    const auto unclipped = [](int z) {
        return [z](VX::LLayoutDescriptor& layout) {
            layout.ClipToParent = false;
            layout.Z_Order = z;
        };
    };
    // Collected in the order g3, g5 (under clipped), u2, u3 (under the root).
    MakeProbe(clipped.Get(), "g5", 40, 0, 30, 10, unclipped(5));
    // Lands at (10,35) in the window and reaches down to 45, past the bottom of clipped at 40, so
    // its full clip shows that the parent does not cut it.
    MakeProbe(clipped.Get(), "g3", 0, 25, 10, 10, unclipped(3));
    MakeProbe(root.Get(), "u2", 150, 50, 20, 20, unclipped(2));
    const auto u3 = MakeProbe(root.Get(), "u3", 120, 60, 10, 10, unclipped(3));
    // What a non-clipping control holds is drawn with it, after it.
    MakeProbe(u3.Get(), "u3child", 2, 2, 4, 4, unclipped(0));
    ASSERT_EQ(window->SetRootControl(root), S_OK);

    PaintFrame(Whole());
    // The Z orders come out as 2, 3, 3, 5. g3 and u3 tie and keep the order they were collected
    // in, so the sort must be stable. u3child has Z 0 and still follows u3, because it is
    // collected while u3 is drawn and does not compete with the others.
    EXPECT_EQ(Drawn(), "root at (0,0) clip (0,0,200,100); clipped at (10,10) clip (0,0,50,30); "
                       "u2 at (150,50) clip (0,0,20,20); g3 at (10,35) clip (0,0,10,10); "
                       "u3 at (120,60) clip (0,0,10,10); u3child at (122,62) clip (0,0,4,4); "
                       "g5 at (50,10) clip (0,0,30,10)");
}

TEST_F(Painting, the_paint_clip_is_cut_to_the_dirty_region_and_an_empty_region_draws_nothing)
{
    root = MakeProbe(nullptr, "root", 0, 0, 200, 100);
    // Reaches 20 beyond the window on both axes. Its expected clip is its full 30 x 30, so neither
    // the window nor the dirty region cuts it.
    MakeProbe(root.Get(), "only", 190, 90, 30, 30, [](VX::LLayoutDescriptor& layout) { layout.ClipToParent = false; });
    ASSERT_EQ(window->SetRootControl(root), S_OK);

    PaintFrame(VX::LRectRegion());
    EXPECT_EQ(Drawn(), "");

    VX::LRectRegion region;
    // AddRect takes two corners, unlike Rect. (20,30)-(60,40) and (50,35)-(80,70) together are
    // bounded by (20,30)-(80,70), which is the clip of root: position (20,30), size 60 x 40.
    region.AddRect(20, 30, 60, 40);
    region.AddRect(50, 35, 80, 70);
    PaintFrame(region);
    EXPECT_EQ(Drawn(), "root at (0,0) clip (20,30,60,40); only at (190,90) clip (0,0,30,30)");
}

TEST_F(Painting, a_paint_inside_a_frame_still_drawing_asks_for_the_whole_window_instead)
{
    BuildTree();
    const ConstRCPtr<VX::LRenderContextInfo> context = renderer->MakeContext(Rect(0, 0, 200, 100));
    renderer->RenderStart(context);
    // A state left pushed on the context is what an unfinished frame looks like to Paint. It then
    // draws nothing and asks the system to invalidate the whole window, so the picture comes with
    // a later paint.
    renderer->PushState();
    window->Paint(Whole());
    renderer->PopState();
    renderer->RenderFinish(context);
    EXPECT_EQ(Drawn(), "");
    EXPECT_EQ(services.TakeLog(), std::vector<std::string>{"invalidate all"});
}

// ---- the window

TEST_F(RootWindow, the_window_rectangle_comes_from_the_window_and_moves_it_only_when_it_changes)
{
    BuildTree();
    EXPECT_EQ(window->GetWindowRect(), Rect(300, 200, 200, 100));
    EXPECT_EQ(window->GetWindowSize(), Point(200, 100));
    // The same rectangle as the present one, so no request goes out to the window system.
    window->SetWindowRect(Rect(300, 200, 200, 100));
    EXPECT_TRUE(services.TakeLog().empty());
    window->SetWindowRect(Rect(10, 20, 120, 90));
    EXPECT_EQ(services.TakeLog(), std::vector<std::string>{"client (10,20,120,90)"});
    EXPECT_EQ(window->GetWindowRect(), Rect(10, 20, 120, 90));

    services.logInvalidations = true;
    // Works with the size the fake took over from SetWindowRect: all of 120 x 90 becomes dirty
    // before the update is asked for, as the log order shows.
    window->ApplyWindowSize();
    EXPECT_EQ(services.TakeLog(), (std::vector<std::string>{"invalidate (0,0,120,90)", "update"}));

    const RCPtr<LRootWindow> detached = LRootWindow::Create(renderer, nullptr);
    // Without services the window keeps a rectangle of its own, which starts at this size and
    // takes any value set.
    EXPECT_EQ(detached->GetWindowRect(), Rect(0, 0, 1024, 768));
    detached->SetWindowRect(Rect(1, 2, 3, 4));
    EXPECT_EQ(detached->GetWindowRect(), Rect(1, 2, 3, 4));
}

TEST_F(RootWindow, a_proposed_window_size_is_held_within_the_root_layouts_limits_and_at_least_one_pixel)
{
    Point size(0, -5);
    // The result tells whether the size was changed. Here both 0 and -5 are raised to 1.
    EXPECT_TRUE(window->ConstrainWindowSize(size)) << "without a root control";
    EXPECT_EQ(size, Point(1, 1));

    root = MakeProbe(nullptr, "root", 0, 0, 200, 100, [](VX::LLayoutDescriptor& layout) {
        layout.MinSize[0].Absolute = 150;
        layout.MinSize[1].Absolute = 80;
        layout.MaxSize[0].Absolute = 400;
        layout.MaxSize[1].Absolute = 300;
    });
    ASSERT_EQ(window->SetRootControl(root), S_OK);
    struct Case
    {
        Point proposed;
        Point constrained;
    };
    // The axes are held separately: 500 x 90 loses only width, 150 x 301 only one row, and 300 x
    // 200 stays as it is, for which the call returns false.
    for (const Case& c : {Case{{100, 50}, {150, 80}}, Case{{300, 200}, {300, 200}}, Case{{500, 90}, {400, 90}},
                          Case{{150, 301}, {150, 300}}})
    {
        size = c.proposed;
        EXPECT_EQ(window->ConstrainWindowSize(size), c.proposed != c.constrained) << Text(c.proposed);
        EXPECT_EQ(size, c.constrained) << Text(c.proposed);
    }
    EXPECT_EQ(window->GetWindowSize(), Point(200, 100)) << "only a proposal: the window stays";
}

// Its height limit takes 20 more where the width it is offered is short of its width limit; it
// follows the window as a control does.
class WideningProbe : public Probe
{
public:
    using Probe::Probe;
    // Skips the logging version in Probe, which does nothing with the size, so that this control
    // is really laid out again.
    std::int32_t HandleResize(const VX::Point& size) override { return LControl::HandleResize(size); }

protected:
    VX::PointT<double> GetMaximumFor(const VX::PointT<double>& size) override
    {
        VX::PointT<double> most = Probe::GetMaximumFor(size);
        // Strictly smaller: with limits of 400 x 300, a width of 399 allows a height of 320, while
        // 400 and more allow 300.
        if (size.x < most.x)
            most.y += 20;
        return most;
    }
};

TEST_F(RootWindow, a_root_control_widens_its_limits_for_the_size_it_is_offered_and_its_layout_agrees)
{
    const RCPtr<WideningProbe> widening =
        MakeProbe<WideningProbe>(nullptr, "root", 0, 0, 200, 100, [](VX::LLayoutDescriptor& layout) {
            layout.MaxSize[0].Absolute = 400;
            layout.MaxSize[1].Absolute = 300;
        });
    ASSERT_EQ(window->SetRootControl(widening), S_OK);
    struct Case
    {
        Point proposed;
        Point constrained;
    };
    // 300 x 350 is held to 320 rows by the widened limit, and 300 x 310 fits within it unchanged.
    // 500 x 350 is over the width limit, so the height gets no extra and both axes come down to
    // 400 x 300.
    for (const Case& c : {Case{{300, 350}, {300, 320}}, Case{{300, 310}, {300, 310}}, Case{{399, 500}, {399, 320}},
                          Case{{400, 350}, {400, 300}}, Case{{500, 350}, {400, 300}}})
    {
        Point size = c.proposed;
        EXPECT_EQ(window->ConstrainWindowSize(size), c.proposed != c.constrained) << Text(c.proposed);
        EXPECT_EQ(size, c.constrained) << Text(c.proposed);
        // A window that takes the proposal anyway holds a root control laid out as the proposal
        // was held, and asks for that size.
        services.client = Rect(services.client.x, services.client.y, c.proposed.x, c.proposed.y);
        // The fake already has the proposed size, as if the system had ignored the limits. The
        // window then has to ask for the constrained one, which the fake accepts, so GetWindowSize
        // agrees with the control.
        window->HandleResize(c.proposed);
        EXPECT_EQ(widening->GetSize().RoundToInt(), c.constrained) << Text(c.proposed);
        EXPECT_EQ(window->GetWindowSize(), c.constrained) << Text(c.proposed);
    }
}

TEST_F(RootWindow, pointer_buttons_and_keys_outside_an_active_window_come_from_the_application)
{
    BuildTree();
    services.pointer = Point(5, 6);
    services.buttons = 1;
    application.screenPointer = Point(310, 230);
    application.buttons = 4;
    EXPECT_EQ(window->GetCursorPosition(), Point(5, 6));
    EXPECT_EQ(window->GetMouseButtons(), 1);
    services.active = false;
    // The application gives a screen point, so the client area's position is taken off: (310,230)
    // less (300,200) is (10,30).
    EXPECT_EQ(window->GetCursorPosition(), Point(10, 30));
    EXPECT_EQ(window->GetMouseButtons(), 4);

    EXPECT_EQ(window->GetModifierState(), 0);
    application.keysDown = {VX::Platform::VirtualKey::Control, VX::Platform::VirtualKey::Menu};
    EXPECT_EQ(window->GetModifierState(), 0x41);
    // Replaces the whole list, so Control and Menu no longer count and only the bit for Shift is
    // left.
    application.keysDown = {VX::Platform::VirtualKey::Shift};
    EXPECT_EQ(window->GetModifierState(), 0x8);

    EXPECT_EQ(window->SetCursor(5), 0);
    // 0 asks for the arrow, which the application knows as 77, as the log shows. The return value
    // is the 5 set before.
    EXPECT_EQ(window->SetCursor(0), 5);
    EXPECT_EQ(services.TakeLog(), (std::vector<std::string>{"cursor 5", "cursor 77"}));

    const RCPtr<LRootWindow> detached = LRootWindow::Create(renderer, nullptr);
    // Without services the application's pointer and buttons, still set above, are not used
    // either; the answers are zero.
    EXPECT_EQ(detached->GetCursorPosition(), Point());
    EXPECT_EQ(detached->GetMouseButtons(), 0);
    EXPECT_EQ(detached->SetCursor(3), 0);
}

TEST_F(RootWindow, text_input_state_goes_through_only_for_the_focused_control_and_is_always_cleared)
{
    BuildTree();
    b1->SetFocus(true);
    // The focus is at b1, so switching text input on for a is dropped without a trace in the log.
    window->SetTextInputState(true, a, 3);
    window->SetTextInputState(true, b1, 4);
    // Switching off passes for any control and sends 0, not the 5 given here.
    window->SetTextInputState(false, a, 5);
    EXPECT_EQ(services.TakeLog(), (std::vector<std::string>{"text input 4", "text input 0"}));
}

TEST_F(RootWindow, files_dropped_go_to_the_control_under_them_and_nothing_there_takes_none)
{
    BuildTree();
    b->acceptsFiles = true;
    const auto files = RCPtr<LRootWindow::FileList>::New();
    files->Add(W("/tmp/one.syx"));
    files->Add(W("/tmp/two.syx"));
    // The files have to be set before the target is updated, because the control under the pointer
    // is asked with this list.
    window->SetDragFiles(files);

    EXPECT_TRUE(window->UpdateDropTarget(Point(150, 40)));
    EXPECT_TRUE(window->UpdateDropTarget(Point(151, 41))) << "the same control is not asked again";
    EXPECT_EQ(TakeEvents(), "can accept b 2");
    EXPECT_FALSE(window->GetHoverControl()) << "a drag leaves the hover alone";
    // Off every control the earlier answer no longer holds.
    EXPECT_FALSE(window->UpdateDropTarget(Point(250, 40)));
    // Returns 1 with no "drop" event: there is no control left to ask, although b accepted the
    // files a moment ago.
    EXPECT_EQ(window->DropFiles(), 1);

    EXPECT_FALSE(window->UpdateDropTarget(Point(20, 20)));
    // A refusal while dragging does not stop the drop from being delivered: a gets it and answers
    // 1 itself, hence "drop a 2" in the events.
    EXPECT_EQ(window->DropFiles(), 1);
    EXPECT_TRUE(window->UpdateDropTarget(Point(150, 40)));
    EXPECT_EQ(window->DropFiles(), 0);
    EXPECT_EQ(TakeEvents(), "can accept a 2; drop a 2; can accept b 2; drop b 2");

    // Forgets the drop target, so a drop after it reaches no control and returns 1.
    window->ClearDrag();
    EXPECT_FALSE(window->GetDropTargetControl());
    EXPECT_EQ(window->DropFiles(), 1);
}

TEST_F(RootWindow, tab_past_the_ends_wraps_in_the_only_window_and_moves_on_between_windows)
{
    BuildTree();
    // The application lists no windows here, so the focus goes round inside this one: root loses
    // it and gets it back.
    window->ActivateNextRootWindow(Key("VKEY_TAB"));
    EXPECT_EQ(TakeEvents(), "focus lost root; focus root");
    window->ActivateNextRootWindow(Key("Shift+VKEY_TAB"));
    EXPECT_EQ(TakeEvents(), "focus lost root; focus root backward");

    // A modal window keeps the focus where it is, and nothing happens at all.
    services.modal = true;
    window->ActivateNextRootWindow(Key("VKEY_TAB"));
    EXPECT_EQ(TakeEvents(), "");
    services.modal = false;

    FakeWindow second;
    FakeWindow third;
    // Leaves the fixture's window as the only active one of the three.
    second.active = third.active = false;
    const RCPtr<LRootWindow> secondWindow = LRootWindow::Create(renderer, &second);
    const RCPtr<LRootWindow> thirdWindow = LRootWindow::Create(renderer, &third);
    application.windows = {window, secondWindow, thirdWindow};
    window->ActivateNextRootWindow(Key("VKEY_TAB"));
    EXPECT_EQ(second.TakeLog(), std::vector<std::string>{"take focus"});
    // Backwards from the first window wraps round to the last one. Both calls start from the
    // first, since the fakes only log the request for focus and become neither active nor focused.
    window->ActivateNextRootWindow(Key("Shift+VKEY_TAB"));
    EXPECT_EQ(third.TakeLog(), std::vector<std::string>{"take focus"});
    EXPECT_EQ(TakeEvents(), "");
    // The fixture's list would otherwise keep both windows alive after the local fakes they point
    // to are gone.
    application.windows.clear();
}

// ---- idle

TEST_F(RootWindow, an_end_of_the_modal_loop_waits_for_the_idle_pass)
{
    BuildTree();
    // S_OK only says that the request is stored. The idle pass sends it to the window system once,
    // and the next pass finds nothing.
    EXPECT_EQ(window->EndModal(7), S_OK);
    EXPECT_TRUE(services.TakeLog().empty());
    window->ProcessQueues(false);
    EXPECT_EQ(services.TakeLog(), std::vector<std::string>{"end modal 7"});
    window->ProcessQueues(false);
    EXPECT_TRUE(services.TakeLog().empty());

    // The root probe is no IRootCloseHandler, so the window turns the request into an end of the
    // modal loop with the result 0.
    window->RequestClose();
    window->ProcessQueues(true);
    EXPECT_EQ(services.TakeLog(), std::vector<std::string>{"end modal 0"});
}

class ClosingProbe : public Probe, public VX::IRootCloseHandler
{
public:
    using Probe::Probe;
    // Only logs the result and does not end the modal loop, so any "end modal" entry would have to
    // come from the window.
    VXRESULT Close(std::int32_t result) override
    {
        Events().push_back("close " + std::to_string(result));
        return S_OK;
    }
};

TEST_F(RootWindow, a_close_request_leaves_closing_to_a_root_control_that_closes_itself)
{
    const RCPtr<ClosingProbe> dialog(new ClosingProbe(nullptr, W("dialog")));
    window->SetRootControl(dialog);
    Events().clear();
    window->RequestClose();
    window->ProcessQueues(true);
    // The window hands the closing over with the result 2, and leaves no end of the loop pending
    // of its own.
    EXPECT_EQ(TakeEvents(), "close 2");
    EXPECT_FALSE(window->IsEndModalPending());
    for (const std::string& entry : services.TakeLog())
        EXPECT_EQ(entry.find("end modal"), std::string::npos) << entry;
}

// Runs a given action for each notification it receives, whichever one it is; a test that has to
// tell two apart registers two listeners.
class Listener : public VX::LNotificationReceiver
{
public:
    explicit Listener(std::function<void()> action) : m_action(std::move(action)) {}
    VXRESULT OnNotification(const RCPtr<VX::LNotificationDistributor>&, const RCPtr<VX::LNotification>&) override
    {
        m_action();
        return S_OK;
    }
    VXRESULT OnRegistrationReleased(const RCPtr<VX::LNotificationDistributor>& sender, VX::NotificationID) override
    {
        // Ends every registration with this sender, not only the one named by the ID, which is not
        // used.
        sender->UnregisterClientFromAll(ConstRCPtr<VX::LNotificationReceiver>(this));
        return S_OK;
    }

private:
    std::function<void()> m_action;
};

TEST_F(RootWindow, the_idle_pass_sends_the_windows_notifications_and_its_hot_keys_there)
{
    BuildTree();
    int idle = 0;
    int saves = 0;
    // The actions refer to the local counters, so no notification may reach the listeners after
    // this test's body has ended.
    const auto onIdle = RCPtr<Listener>::New([&] { ++idle; });
    const auto onSave = RCPtr<Listener>::New([&] { ++saves; });
    window->RegisterClient(onIdle, L"NID_IDLE");
    window->RegisterClient(onSave, L"NID_TEST_SAVE");
    window->GetHotKeyManager()->AddHotKey(VX::KeyCode::Parse(W("Ctrl+VKEY_S")), W("NID_TEST_SAVE"));

    // 0 says the hot key was found; its notification is only queued, which the next line checks.
    EXPECT_EQ(window->GetHotKeyManager()->HandleKey(VX::KeyCode::Parse(W("Ctrl+VKEY_S"))), 0);
    EXPECT_EQ(saves, 0) << "hot keys are queued";
    // Sends queued hot keys but not NID_IDLE. That one comes from ProcessQueues, which is why idle
    // is still 0 here.
    EXPECT_FALSE(window->ProcessQueuedKeys(false));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(idle, 0);
    window->ProcessQueues(true);
    EXPECT_EQ(idle, 1);
}

TEST_F(RootWindow, an_idle_pass_that_lets_the_window_go_finishes_before_the_window_is_freed)
{
    BuildTree();
    root->SetFocus(true);
    Events().clear();
    // The fixture's reference is dropped in the middle of the idle pass, so the calls go through a
    // plain pointer, which does not keep the window alive.
    LRootWindow* raw = window.Get();
    // The key and the notification each drop what the test holds: the window's only owner.
    root->onKey = [this] { window = nullptr; };
    // From here the window owns the tree alone, so the controls go when it does.
    root = a = b = b1 = nullptr;
    raw->EndModal(3);
    raw->QueueKey(Key("VKEY_ESCAPE"));
    raw->QueueKey(Key("VKEY_RETURN"));
    // The first key drops the last outside reference. The pass has to hold one of its own, so that
    // the second key and the stored end of the loop are still delivered. The window is freed when
    // the pass returns, and raw must not be used after that.
    raw->ProcessQueues(true);
    EXPECT_EQ(TakeEvents(), "key root VKEY_ESCAPE; key root VKEY_RETURN");
    EXPECT_EQ(services.TakeLog(), std::vector<std::string>{"end modal 3"});
    EXPECT_EQ(LiveControls(), 0);
}

} // namespace
