// The condition word and what UpdateConditions announces: the change, then each changed group
// in a fixed order, drags begun and ended around it, listeners that change conditions again,
// the subtree following enabled and visibility, and hover handed on when a control hides; in a
// window with an operating-system side, the cursor, the title and Tab wrapping at the top.

#include "RootWindowSupport.h"
#include "StateTestSupport.h"

namespace
{

using namespace ControlTest;
using VX::LControl;

using Conditions = StateFixture;

// The journal prints the word in hex, and its entries below show these bits: Focus 1, Hover 4,
// Capture 8, LeftDown 10, LeftDrag 80, Enabled 400, Visible 800 and Highlight 1000.
constexpr std::uint32_t Focus = LControl::ConditionHasFocus;
constexpr std::uint32_t Inside = LControl::ConditionContainsFocus;
constexpr std::uint32_t Hover = LControl::ConditionHover;
constexpr std::uint32_t Capture = LControl::ConditionCapture;
constexpr std::uint32_t LeftDown = LControl::ConditionLeftPressed;
constexpr std::uint32_t MiddleDown = LControl::ConditionMiddlePressed;
constexpr std::uint32_t RightDown = LControl::ConditionRightPressed;
constexpr std::uint32_t LeftDrag = LControl::ConditionLeftDragging;
constexpr std::uint32_t MiddleDrag = LControl::ConditionMiddleDragging;
constexpr std::uint32_t RightDrag = LControl::ConditionRightDragging;
constexpr std::uint32_t Highlight = LControl::ConditionHighlight;
// These two come from the layout, not from SetFlags: after SetFlags(0) an enabled, visible control
// still reads C00, so expected words are built with Shown added.
constexpr std::uint32_t Shown = LControl::ConditionEnabled | LControl::ConditionVisible;

TEST_F(Conditions, the_word_has_one_bit_per_flag_and_nothing_above_bit_12)
{
    root->SetFlags(Focus | Inside | Capture | LeftDown | RightDrag);
    EXPECT_EQ(root->GetFlags(), Focus | Inside | Capture | LeftDown | RightDrag | Shown);
    root->SetFlags(Hover);
    EXPECT_EQ(root->GetFlags(), Hover | Highlight | Shown) << "hover shows in bit 2 and bit 12";
    root->SetFlags(Highlight);
    EXPECT_EQ(root->GetFlags(), Highlight | Shown);
    // The ten low bits and bit 12 go in, and Shown adds bits 10 and 11. Together they fill 1FFF,
    // and nothing may show beyond that.
    root->SetFlags(0x3FF | Highlight);
    EXPECT_EQ(root->GetFlags() & ~0x1FFFu, 0u);

    const auto child = Add(root.Get(), "child", 0);
    // The enabled bit is worked out when the word is read and takes the ancestors into account, so
    // no UpdateConditions is needed here. The changed size further down is read after UpdateLayout
    // has run.
    root->GetLayout()->Enabled = false;
    EXPECT_EQ(child->GetFlags() & LControl::ConditionEnabled, 0u) << "an ancestor disabled counts";
    root->GetLayout()->Enabled = true;
    child->GetLayout()->Size[0].Absolute = 0.0;
    child->UpdateLayout();
    EXPECT_EQ(child->GetFlags() & LControl::ConditionVisible, 0u) << "no width, not visible";
}

TEST_F(Conditions, each_change_is_announced_then_its_groups_in_a_fixed_order)
{
    struct Case
    {
        std::uint32_t from;
        std::uint32_t to;
        std::vector<std::string> heard; // after "changed" and "CONDITION_CHANGE"
        const char* why;
    };
    // HOVER follows the highlight bit, which hover also sets, so a highlighted control that gains
    // hover announces a change without a group. A button's press and drag bits share one group, so
    // moving from one to the other is announced once.
    const Case cases[] = {
        {0, Focus, {"HAS_FOCUS"}, "focus gained"},
        {Focus, Inside, {"HAS_FOCUS", "CONTAINS_FOCUS"}, "focus moved into a child"},
        {0, Hover, {"HOVER"}, "hover follows bit 12"},
        {Highlight, Highlight | Hover, {}, "a highlighted row gaining hover: bit 12 stays"},
        {0, Highlight, {"HOVER"}, "highlight alone"},
        {0, Capture, {"CAPTURE"}, "capture"},
        {LeftDown, LeftDrag, {"LEFT_DRAG"}, "press turning into a drag: once"},
        {0, LeftDown | MiddleDown, {"LEFT_DRAG", "MIDDLE_DRAG"}, "two buttons"},
        {MiddleDown, MiddleDrag, {"MIDDLE_DRAG"}, "middle drag"},
        {0, RightDown, {"RIGHT_DRAG"}, "right press"},
        {RightDown, RightDrag, {"RIGHT_DRAG"}, "right drag"},
        {0,
         Focus | Inside | Hover | Capture | LeftDown | MiddleDrag | RightDown,
         {"HAS_FOCUS", "CONTAINS_FOCUS", "HOVER", "CAPTURE", "LEFT_DRAG", "MIDDLE_DRAG", "RIGHT_DRAG"},
         "everything at once, in table order"},
    };
    for (const Case& c : cases)
    {
        // The first update brings the control to the starting word and its entries are thrown
        // away, so the journal then holds just the step under test.
        root->SetFlags(c.from);
        root->UpdateConditions();
        TakeJournal();
        root->SetFlags(c.to);
        root->UpdateConditions();
        std::vector<std::string> expected;
        // The left side rebuilds the starting word as GetFlags would have given it: the flags,
        // Shown, and the highlight bit that hover brings. For the highlighted row gaining hover
        // the entry reads "root:changed 1C00>1C04" and no group follows.
        if ((c.from | Shown | (c.from & Hover ? Highlight : 0)) != root->GetFlags())
        {
            expected.push_back("root:changed " + Hex(static_cast<std::int32_t>(
                                                     c.from | Shown | (c.from & Hover ? Highlight : 0))) +
                               ">" + Hex(static_cast<std::int32_t>(root->GetFlags())));
            expected.push_back("root:CONDITION_CHANGE");
            for (const std::string& group : c.heard)
                expected.push_back("root:" + group);
        }
        EXPECT_EQ(TakeJournal(), expected) << c.why;
        // Nothing changed since: nothing to say.
        root->UpdateConditions();
        EXPECT_TRUE(TakeJournal().empty()) << c.why;
    }
}

TEST_F(Conditions, enabled_and_visibility_groups_close_the_order_and_reach_the_subtree)
{
    const auto panel = Add(root.Get(), "panel", 0);
    const auto item = Add(panel.Get(), "item", 0);
    const auto off = Add(panel.Get(), "off", 0);
    off->GetLayout()->Enabled = false;
    off->UpdateConditions();
    panel->SetFlags(Focus);
    panel->UpdateConditions();
    TakeJournal();

    // Focus lost and the panel disabled in one step: focus first, enabled last. The children
    // follow last to first; "off" was disabled by its own flag and has nothing to say.
    panel->SetFlags(0);
    panel->GetLayout()->Enabled = false;
    // Losing focus clears bit 1 and being disabled clears 400, so the panel goes from C01 to 800
    // in one change with two groups.
    panel->UpdateConditions();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"panel:changed C01>800", "panel:CONDITION_CHANGE",
                                                       "panel:HAS_FOCUS", "panel:ENABLED", "item:changed C00>800",
                                                       "item:CONDITION_CHANGE", "item:ENABLED"}));

    // Hiding clears 800 on the whole subtree. root was enabled and keeps 400; the panel and its
    // children were disabled already and fall to 0. Each control announces its change in full
    // before the next one starts, and off, silent before, now speaks ahead of item because
    // children go last to first.
    root->SetVisible(false);
    EXPECT_EQ(TakeJournal(),
              (std::vector<std::string>{"root:changed C00>400", "root:CONDITION_CHANGE", "root:VISIBLITY",
                                        "panel:changed 800>0", "panel:CONDITION_CHANGE", "panel:VISIBLITY",
                                        "off:changed 800>0", "off:CONDITION_CHANGE", "off:VISIBLITY", "item:changed 800>0",
                                        "item:CONDITION_CHANGE", "item:VISIBLITY"}));
}

TEST_F(Conditions, drags_end_before_the_change_is_heard_and_begin_after_it)
{
    root->SetDragMode(1, 3);
    root->SetFlags(LeftDown);
    root->UpdateConditions();
    TakeJournal();
    root->SetFlags(LeftDrag);
    root->UpdateConditions();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"root:changed C10>C80", "root:CONDITION_CHANGE", "root:LEFT_DRAG",
                                                       "root:begin drag"}));
    // The end of a drag comes ahead of the control's own change entry and the notifications, so
    // whoever hears the change finds the drag already over. A begin comes last, after the group.
    root->SetFlags(0);
    root->UpdateConditions();
    EXPECT_EQ(TakeJournal(),
              (std::vector<std::string>{"root:end drag", "root:changed C80>C00", "root:CONDITION_CHANGE", "root:LEFT_DRAG"}));

    // Without a drag mode neither runs; a mode chosen while the change is heard starts the drag.
    root->SetDragMode(0, 0);
    root->SetFlags(LeftDrag);
    root->UpdateConditions();
    EXPECT_EQ(TakeJournal().back(), "root:LEFT_DRAG");
    root->SetFlags(LeftDown);
    root->UpdateConditions();
    // The drag mode is looked at after this hook has run, so a mode set here is early enough for
    // the drag that is just starting.
    root->onConditions = [](StateControl& control) {
        if (control.GetFlags() & LeftDrag)
            control.SetDragMode(6, 1);
    };
    root->SetFlags(LeftDrag);
    root->UpdateConditions();
    EXPECT_EQ(TakeJournal().back(), "root:begin drag");
    // Middle and right drags never start the framework's drag.
    root->SetFlags(0);
    root->UpdateConditions();
    root->SetFlags(MiddleDrag | RightDrag);
    root->UpdateConditions();
    // A drag begun here would have put "begin drag" after the last group, so a journal ending on
    // RIGHT_DRAG shows that there was none.
    EXPECT_EQ(TakeJournal().back(), "root:RIGHT_DRAG");
}

TEST_F(Conditions, a_listener_that_changes_conditions_again_does_not_garble_the_first_change)
{
    // Hearing the hover arrive, a listener takes the capture at once: the inner change is
    // announced whole inside the outer one, and the outer one still announces its own groups,
    // hover, and not the capture a second time.
    bool once = false;
    listener->onNotification = [&](LControl&, const std::string& label) {
        if (label == "CONDITION_CHANGE" && !once)
        {
            once = true;
            root->SetFlags(Hover | Capture);
            root->UpdateConditions();
        }
    };
    root->SetFlags(Hover);
    root->UpdateConditions();
    // The outer change takes its groups from its own two words, C00 and 1C04. Had it compared with
    // the latest word, 1C0C, it would have announced CAPTURE again.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"root:changed C00>1C04", "root:CONDITION_CHANGE",
                                                       "root:changed 1C04>1C0C", "root:CONDITION_CHANGE", "root:CAPTURE",
                                                       "root:HOVER"}));
    // The shared parameter ends with the latest change.
    EXPECT_EQ(root->GetConditionsParam()->OldConditions, 0x1C04);
    EXPECT_EQ(root->GetConditionsParam()->NewConditions, 0x1C0C);

    // The same from OnConditionsChanged, which runs before anything is sent: a drag that ends
    // inside the change of its start is ended once and not begun afterwards.
    listener->onNotification = nullptr;
    root->SetFlags(LeftDown);
    root->UpdateConditions();
    root->SetDragMode(2, 1);
    bool dropped = false;
    root->onConditions = [&](StateControl& control) {
        if (!dropped && (control.GetFlags() & LeftDrag))
        {
            dropped = true;
            control.SetFlags(0);
            control.UpdateConditions();
        }
    };
    TakeJournal();
    root->SetFlags(LeftDrag);
    root->UpdateConditions();
    // The hook clears the flags while C10>C80 is being handled. The inner update ends the drag and
    // announces C80>C00 whole; the outer one then sends its own CONDITION_CHANGE and LEFT_DRAG and
    // begins nothing, because the control is no longer dragging. The end runs although no begin
    // came before it.
    EXPECT_EQ(TakeJournal(),
              (std::vector<std::string>{"root:changed C10>C80", "root:end drag", "root:changed C80>C00",
                                        "root:CONDITION_CHANGE", "root:LEFT_DRAG", "root:CONDITION_CHANGE", "root:LEFT_DRAG"}));
}

TEST_F(Conditions, highlight_is_a_state_flag_of_its_own)
{
    // SetStateFlag updates the conditions itself, so no separate call follows. The second call
    // leaves the word at 1C00 and is not heard.
    root->SetStateFlag(true);
    root->SetStateFlag(true);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"root:changed C00>1C00", "root:CONDITION_CHANGE", "root:HOVER"}));
    root->SetFlags(Hover | Highlight);
    root->UpdateConditions();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"root:changed 1C00>1C04", "root:CONDITION_CHANGE"}));
    root->SetStateFlag(false);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{})) << "hover keeps bit 12: the word is the same";
}

TEST_F(Conditions, a_hovered_control_that_hides_or_a_capture_that_ends_elsewhere_asks_the_window_again)
{
    const auto button = Add(root.Get(), "button", 0);
    button->SetFlags(Hover);
    button->UpdateConditions();
    // hitTests counts how often the window was asked what lies under the pointer. It is cleared
    // after a preparing step so that the checks measure what follows.
    window->hitTests = 0;

    // Hidden under the pointer while holding the capture: the capture keeps it.
    button->SetFlags(Hover | Capture);
    button->UpdateConditions();
    button->SetVisible(false);
    EXPECT_EQ(window->hitTests, 0);
    button->SetVisible(true);
    button->SetFlags(Hover);
    button->UpdateConditions();
    EXPECT_EQ(window->hitTests, 0) << "a capture ending on the hovered control leaves hover alone";

    button->SetVisible(false);
    EXPECT_EQ(window->hitTests, 1) << "hidden under the pointer";
    button->SetVisible(true);
    button->SetFlags(0);
    button->UpdateConditions();
    window->hitTests = 0;
    button->SetVisible(false);
    EXPECT_EQ(window->hitTests, 0) << "not hovered: nothing to hand on";
    button->SetVisible(true);

    button->SetFlags(Capture);
    button->UpdateConditions();
    // The button holds the capture without hover, so the pointer may be over something else, and
    // letting go makes the window look once. Earlier, with hover still set, the end of the capture
    // did not ask.
    button->SetFlags(0);
    button->UpdateConditions();
    EXPECT_EQ(window->hitTests, 1) << "the capture ended away from the control";
}

} // namespace

namespace
{

using namespace ControlTest;
using VX::LControl;

// The same tree in a window with an operating-system side: the cursor and the title reach it.
class InWindow : public StateFixture
{
protected:
    // The application is installed and the window made before the base fixture sets up, so both
    // are in place for it. The log is emptied at the end, so a test sees just the calls it causes
    // itself.
    void SetUp() override
    {
        previous = VX::RootWindowApplication::Install(&application);
        fake.cursor = 3; // someone else's cursor
        window = ProbeWindow::Create(services.renderer, &fake);
        StateFixture::SetUp();
        fake.TakeLog();
    }
    // The base goes first, so the fake application is still installed while the tree is taken
    // down; the earlier one is put back last.
    void TearDown() override
    {
        StateFixture::TearDown();
        VX::RootWindowApplication::Install(previous);
    }

    RootWindowTest::FakeWindow fake;
    RootWindowTest::FakeApplication application;
    VX::IRootWindowApplication* previous = nullptr;
};

TEST_F(InWindow, the_cursor_follows_hover_and_capture_and_is_given_back)
{
    // The id is kept until hover arrives. Then 5 is shown and the cursor found on screen, 3, is
    // remembered. Changing the id to 6 while hovered shows it at once and leaves the remembered
    // one alone, so leaving gives back 3, not 5.
    root->SetCursorId(5);
    EXPECT_EQ(fake.TakeLog(), std::vector<std::string>{}) << "not hovered: nothing on screen";
    root->SetFlags(LControl::ConditionHover);
    root->UpdateConditions();
    EXPECT_EQ(fake.TakeLog(), std::vector<std::string>{"cursor 5"});
    root->SetCursorId(6);
    root->SetFlags(0);
    root->UpdateConditions();
    EXPECT_EQ(fake.TakeLog(), (std::vector<std::string>{"cursor 6", "cursor 3"}))
        << "a second id replaces the first and the cursor saved before either comes back";

    // Entering while holding the capture changes nothing; losing the capture away from the
    // control restores; losing it over the control keeps the control's cursor.
    root->SetFlags(LControl::ConditionCapture);
    root->UpdateConditions();
    root->SetFlags(LControl::ConditionCapture | LControl::ConditionHover);
    root->UpdateConditions();
    EXPECT_EQ(fake.TakeLog(), std::vector<std::string>{});
    root->SetFlags(LControl::ConditionHover);
    root->UpdateConditions();
    EXPECT_EQ(fake.TakeLog(), std::vector<std::string>{});
    // Hover goes while the capture is held, then the capture ends: the two updates together give
    // the cursor back once.
    root->SetFlags(LControl::ConditionCapture);
    root->UpdateConditions();
    root->SetFlags(0);
    root->UpdateConditions();
    EXPECT_EQ(fake.TakeLog(), std::vector<std::string>{"cursor 3"});

    // Id 0 on a hovered control shows the arrow.
    root->SetFlags(LControl::ConditionHover);
    root->UpdateConditions();
    // The log shows 6 first, because the id set earlier is used on entering, then 77, which stands
    // for the arrow in the fake window.
    root->SetCursorId(0);
    EXPECT_EQ(fake.TakeLog(), (std::vector<std::string>{"cursor 6", "cursor 77"}));
}

TEST_F(InWindow, a_hovered_control_hidden_under_the_pointer_loses_hover_and_gives_the_cursor_back)
{
    window->SetRootControl(root);
    GiveLooks(*root, {{{}, 1.0f}});
    const auto button = Add(root.Get(), "button", 0);
    GiveLooks(*button, {{{}, 1.0f}});
    button->SetCursorId(9);
    // No second mouse move is sent after the one below, so hiding the button must by itself make
    // the window look again.
    fake.pointer = VX::Point(10, 10);
    window->HandleMouseMove(fake.pointer, 0, 0);
    ASSERT_EQ(window->GetHoverControl().Get(), button.Get());
    ASSERT_TRUE(button->IsHovered());
    fake.TakeLog();
    TakeJournal();

    button->SetVisible(false);
    EXPECT_FALSE(button->IsHovered());
    EXPECT_EQ(window->GetHoverControl().Get(), root.Get()) << "hover moved to what lies under the pointer";
    EXPECT_EQ(fake.TakeLog(), std::vector<std::string>{"cursor 3"});
}

TEST_F(InWindow, a_top_level_text_is_the_window_title)
{
    root->SetText(W("Editor"));
    EXPECT_EQ(fake.TakeLog(), std::vector<std::string>{"title Editor"});
    const auto child = Add(root.Get(), "child", 0);
    child->SetText(W("Not a title"));
    EXPECT_EQ(fake.TakeLog(), std::vector<std::string>{});
    // Leaving the window and joining it again sends the title without another SetText: the text
    // stays with the control and is passed on when it is attached.
    root->SetRootWindow(nullptr);
    root->SetRootWindow(VX::ConstRCPtr<VX::LRootWindow>(window.Get()));
    EXPECT_EQ(fake.TakeLog(), std::vector<std::string>{"title Editor"});
}

TEST_F(InWindow, tab_past_the_last_control_of_the_only_window_wraps_to_the_first)
{
    const auto a = Add(root.Get(), "a", 1);
    const auto b = Add(root.Get(), "b", 2);
    window->SetRootControl(root);
    // Sends one Tab key for the control in focus through its parent and returns the name of the
    // control in focus afterwards. a and b sit directly under root, so the call goes to the
    // top-level control, the place where running out of tab stops matters.
    const auto tab = [&](std::uint32_t modifiers) {
        const VX::RCPtr<LControl> focus = window->GetFocusControl();
        const VX::RCPtr<VX::LKeyParam> key =
            VX::LKeyParam::Create(VX::KeyCode::FromVirtualKey(0x09, true, 0, modifiers), 1);
        key->AddControl(focus.Get());
        VX::RCPtr<LControl>(focus->GetParent())->NavigateFocus(key);
        return Utf8(window->GetFocusControl()->GetName());
    };
    // b has the last tab stop, so Tab wraps to a; from a, the first, Shift+Tab wraps back to b;
    // Ctrl+Tab then goes from b to a.
    b->SetFocus(true);
    EXPECT_EQ(tab(0), "a");
    EXPECT_FALSE(b->HasFocus());
    EXPECT_EQ(tab(VX::KeyCode::ModShift), "b");
    EXPECT_EQ(tab(VX::KeyCode::ModCtrl), "a") << "Ctrl+Tab at the top goes to the window as well";
}

} // namespace
