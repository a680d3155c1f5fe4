// Buttons: the look chosen for each state, clicks of plain, toggle and radio buttons with the
// order of their value notifications, the press-and-hold repeat and the Return flash on the
// manual clock, passive buttons, and drawing only the chosen look.

#include "ControlsTestSupport.h"

#include "framework/controls/Button.h"
#include "framework/render/RectRegion.h"
#include "platform/testing/ManualClock.h"

#include <set>
#include <sstream>

namespace
{

using namespace ControlsTest;
using VX::LButton;
using VX::RCPtr;

// Drives buttons from a skin with a simulated pointer and hand-moved clocks, and checks look
// indices, values and the order of the notifications heard. The fixture loads this skin and opens
// its root before a test body runs, so the coordinates in the tests depend on the positions here:
// 20,80 falls on "toggle", which spans 70 to 90 downwards, and 210,85 on "r3", inside a group
// shifted right by 200. Timed behaviour needs two steps, moving the clock and then an idle pass in
// which the button notices it.
std::string ButtonSkin()
{
    const auto button = [](const char* name, int x, int y, const std::string& inner) {
        return std::string("<SubControl Class=\"Framework.Button\" Name=\"") + name + "\" XPositionAbs=\"" +
               std::to_string(x) + "\" YPositionAbs=\"" + std::to_string(y) +
               "\" XSizeAbs=\"80\" YSizeAbs=\"20\" TabStop=\"1\">" + inner + "</SubControl>";
    };
    const auto params = [](const std::string& entries) { return "<CreateParamList>" + entries + "</CreateParamList>"; };
    const auto param = [](const char* id, const char* value) {
        return std::string("<CreateParam ID=\"") + id + "\">" + value + "</CreateParam>";
    };
    const std::string looks = "<Skin Name=\"b\" LookList=\"Button\"/>";
    const std::string radio = param("IS_RADIO", "true") + param("AUTO_VALUE_SET", "true");
    return SkinBuilder()
        .LookList("Button", NumberedLooks(0xFF101000))
        .LookList("Short", NumberedLooks(0xFF202000, 3))
        .LookList("Back", {{0xFFFFFFFF}})
        .Controls("<SubControl Class=\"Test.Control\" Name=\"root\" XSizeAbs=\"400\" YSizeAbs=\"300\">"
                  "<Skin Name=\"root\" LookList=\"Back\"/>" +
                  button("push", 10, 10, looks) +
                  button("flat", 10, 40, looks + params(param("NOT_FOCUSABLE", "true"))) +
                  button("toggle", 10, 70, looks + params(param("AUTO_VALUE_SET", " TRUE "))) +
                  button("short", 10, 100, "<Skin Name=\"s\" LookList=\"Short\"/>") +
                  button("rep", 10, 130, looks + params(param("NOT_FOCUSABLE", "true"))) +
                  "<SubControl Class=\"Test.Control\" Name=\"group\" XPositionAbs=\"200\" XSizeAbs=\"100\""
                  " YSizeAbs=\"120\"><Skin Name=\"group\" LookList=\"Back\"/>" +
                  button("r1", 0, 0, looks + params(radio + param("INITIAL_VALUE", "1"))) +
                  button("r2", 0, 25, looks + params(radio)) +
                  button("other", 0, 50, looks + params(param("AUTO_VALUE_SET", "true"))) +
                  button("r3", 0, 75, looks + params(radio)) + "</SubControl></SubControl>")
        .Document();
}

class Buttons : public ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        Load(ButtonSkin());
        Open("root");
    }

    RCPtr<LButton> Button(const char* path) { return Find<LButton>(path); }
    static std::int32_t Look(const LButton& button) { return button.GetActiveLookIndex(); }
    void Listen(const char* path, const wchar_t* name) { ear->Listen(*Button(path), name); }
    static void Focus(LButton& button)
    {
        button.SetFocus(true);
        // A failed ASSERT leaves this helper and not the test that called it, so the test goes on
        // after the failure is reported.
        ASSERT_TRUE(button.HasFocus());
    }
    // A click as a hand makes it: moved there, pressed, released.
    void Click(std::int32_t x, std::int32_t y)
    {
        Move(x, y);
        Press(x, y);
        Release(x, y);
    }
    // Gives the code straight to the button, without going through the window, so the tests can
    // send a key-up word by the same route.
    void Key(LButton& button, std::uint32_t code)
    {
        VX::KeyCode key;
        key.Code = code;
        button.HandleKeyDown(VX::LKeyParam::Create(key, 0));
    }
};

// One row of the look table. An enabled button shows 0 at rest, 1 under the pointer and 2 pressed,
// plus 3 with focus; a disabled one shows 6 whatever the pointer does. Being on adds 7 to either.
// On, focused and pressed is 7 + 3 + 2 = 12; on and disabled is 7 + 6 = 13.
struct LookCase
{
    const char* state; // "normal", "hover", "pressed", "dragged off", "dragged off, kept"
    bool on;
    bool enabled;
    bool focus;
    std::int32_t look;
};

TEST_F(Buttons, the_look_follows_pointer_press_focus_value_and_enabled_state)
{
    // A press dragged off falls back to the hover look, 1 or 8, and not to the look at rest,
    // unless the button keeps its pressed look outside.
    const LookCase cases[] = {
        {"normal", false, true, false, 0},       {"normal", true, true, false, 7},
        {"hover", false, true, false, 1},        {"hover", true, true, false, 8},
        {"pressed", false, true, false, 2},      {"pressed", true, true, false, 9},
        {"normal", false, true, true, 3},        {"normal", true, true, true, 10},
        {"hover", false, true, true, 4},         {"hover", true, true, true, 11},
        {"pressed", false, true, true, 5},       {"pressed", true, true, true, 12},
        {"normal", false, false, false, 6},      {"normal", true, false, false, 13},
        {"hover", true, false, false, 13},       {"dragged off", false, true, false, 1},
        {"dragged off", true, true, false, 8},   {"dragged off, kept", false, true, false, 2},
        {"dragged off, kept", true, true, true, 12},
    };
    for (const LookCase& c : cases)
    {
        // A press takes the focus of a focusable button, so the unfocused rows use one that is not.
        const RCPtr<LButton> button = Button(c.focus ? "push" : "flat");
        const std::string state = c.state;
        SCOPED_TRACE(state + (c.on ? " on" : " off") + (c.enabled ? "" : " disabled") + (c.focus ? " focused" : ""));
        // The rows share two buttons, so this setting, the value and the enabled state are written
        // anew for each row.
        button->SetKeepPressedOutside(state == "dragged off, kept");
        button->SetChecked(c.on);
        button->SetEnabled(c.enabled);
        if (c.focus)
            Focus(*button);
        // Both buttons span 10 to 90 across and are 20 high, so this is the middle of either:
        // 50,20 for "push" and 50,50 for "flat".
        const VX::Point inside(50, static_cast<std::int32_t>(button->GetPosition().y) + 10);
        Move(inside.x, inside.y);
        if (state != "normal" && state != "hover")
            Press(inside.x, inside.y);
        // Searching from position 0 only makes this a prefix test, which matches both dragged
        // states.
        if (state.rfind("dragged off", 0) == 0)
            Move(390, 290);
        // The normal rows have been over the button as well, so they also show that leaving it
        // takes the hover look away.
        if (state == "normal")
            Move(390, 290);
        EXPECT_EQ(Look(*button), c.look);

        // Undoes the row before the next one: the release outside ends a press without a click,
        // and focusing "toggle" takes the focus from "push".
        Release(390, 290);
        Move(390, 290);
        button->SetEnabled(true);
        Focus(*Button("toggle"));
    }
}

TEST_F(Buttons, a_passive_button_keeps_the_look_its_owner_chose_and_lets_the_pointer_through)
{
    const RCPtr<LButton> flat = Button("flat");
    flat->SetPassive(true);
    // Look 11 stands for on, focused and hovered, while this button is off and unfocused. A look
    // worked out from its state would be 0 or 1, so 11 surviving shows that none was chosen.
    flat->SelectLook(11);
    flat->SetChecked(false);
    Move(50, 50);
    EXPECT_EQ(Look(*flat), 11);
    EXPECT_FALSE(flat->IsHovered()) << "hit testing passes it by";
    EXPECT_EQ(window->GetHoverControl().Get(), root.Get());

    // A list that lacks a state's look keeps what it shows.
    const RCPtr<LButton> shortList = Button("short");
    shortList->SetChecked(true);
    EXPECT_EQ(Look(*shortList), 0) << "no look 7";
    Move(50, 110);
    EXPECT_EQ(Look(*shortList), 0) << "no look 8";
    // The pointer is still over the button, so turning it off asks for look 1, which the
    // three-look list does have.
    shortList->SetChecked(false);
    EXPECT_EQ(Look(*shortList), 1);
}

TEST_F(Buttons, plain_and_toggle_buttons_click_as_their_flags_say)
{
    for (const char* name : {"flat", "toggle"})
    {
        Listen(name, L"NID_VALUE_CHANGE");
        Listen(name, L"NID_LEFT_CLICK");
    }
    const RCPtr<LButton> toggle = Button("toggle");
    EXPECT_TRUE(toggle->IsAutoValueSet()) << "the parameter is read trimmed, whatever its case";
    EXPECT_FALSE(Button("flat")->IsAutoValueSet());

    // The value starts at 0, so three clicks give 1, 0, 1, with the value notification ahead of
    // the click each time.
    for (const double expected : {1.0, 0.0, 1.0})
    {
        Click(20, 80);
        EXPECT_EQ(toggle->GetNormalizedValue(), expected);
    }
    EXPECT_EQ(ear->Take(), "toggle:NID_VALUE_CHANGE toggle:NID_LEFT_CLICK toggle:NID_VALUE_CHANGE "
                           "toggle:NID_LEFT_CLICK toggle:NID_VALUE_CHANGE toggle:NID_LEFT_CLICK");

    Click(20, 50);
    EXPECT_EQ(ear->Take(), "flat:NID_LEFT_CLICK") << "without auto-value-set the value stays";

    // Pressed, dragged off and released outside: no click.
    Press(20, 50);
    Move(150, 250);
    Release(150, 250);
    Press(20, 80);
    Move(150, 250);
    Release(150, 250);
    EXPECT_EQ(ear->Take(), "");
    EXPECT_EQ(toggle->GetNormalizedValue(), 1.0);
}

TEST_F(Buttons, a_radio_group_is_its_parents_radio_buttons_turned_off_last_to_first_before_the_new_one)
{
    ASSERT_TRUE(Button("group/r1"));
    EXPECT_EQ(Button("group/r1")->GetNormalizedValue(), 1.0) << "from INITIAL_VALUE";
    for (const char* name : {"group/r1", "group/r2", "group/other", "group/r3"})
        ear->Listen(*Button(name), L"NID_VALUE_CHANGE");
    // Two on at once, so that the order of the siblings shows.
    const RCPtr<LButton> r2 = Button("group/r2");
    // Turning r2 on as a radio button would turn r1 off. Taking it out of the group for that
    // moment leaves both on.
    r2->SetIsRadio(false);
    r2->SetChecked(true);
    r2->SetIsRadio(true);
    Button("group/other")->SetChecked(true);
    // Drops the notifications caused by the setup, so the next Take holds just those of r3.
    ear->Take();

    // The siblings stand in the order r1, r2, other, r3. Going backwards from the end meets r2
    // before r1 and skips "other", and r3 announces itself after they are off.
    EXPECT_TRUE(Button("group/r3")->SetChecked(true));
    EXPECT_EQ(ear->Take(), "r2:NID_VALUE_CHANGE r1:NID_VALUE_CHANGE r3:NID_VALUE_CHANGE");
    EXPECT_EQ(Button("group/other")->GetNormalizedValue(), 1.0) << "not a radio button";

    // A click on the one that is on changes nothing; a click on another moves the choice.
    Click(210, 85);
    // Auto-value-set would flip a toggle here; a radio button that is on stays on, or the group
    // could end up with no choice.
    EXPECT_EQ(ear->Take(), "");
    EXPECT_EQ(Button("group/r3")->GetNormalizedValue(), 1.0);
    Click(210, 5);
    EXPECT_EQ(ear->Take(), "r3:NID_VALUE_CHANGE r1:NID_VALUE_CHANGE");
    // The click moved both the focus and the pointer to r1, so r3 is back at the plain look 0,
    // while r1 shows 7 + 3 + 1 = 11.
    EXPECT_EQ(Look(*Button("group/r3")), 0);
    EXPECT_EQ(Look(*Button("group/r1")), 11) << "on, focused and under the pointer";
}

TEST_F(Buttons, holding_an_auto_repeat_button_repeats_on_the_clock_and_only_over_the_button)
{
    const RCPtr<LButton> rep = Button("rep");
    rep->SetAutoRepeat(true);
    std::vector<std::uint32_t> times;
    ear->Listen(*rep, L"NID_BUTTON_AUTOREPEAT");
    const std::uint32_t start = services.now;
    ear->onHeard = [&](VX::LNotificationDistributor*, VX::LNotification*) { times.push_back(services.now - start); };

    // Steps the clock by 10 ms with an idle pass after each step, and stops at the pass that
    // brings the count up to the one wanted. The limit ends the loop if the repeats never come.
    const auto runUntil = [&](std::size_t count, std::uint32_t limit) {
        for (std::uint32_t t = 0; t < limit && times.size() < count; t += 10)
        {
            Advance(10);
            Idle();
        }
    };
    Press(20, 140);
    ASSERT_EQ(times, std::vector<std::uint32_t>{0}) << "one step at the press";
    RunIdle(290, 10);
    EXPECT_EQ(times.size(), 1u) << "nothing before 0.3 s";
    runUntil(8, 1000);
    ASSERT_EQ(times.size(), 8u);
    EXPECT_EQ(times, (std::vector<std::uint32_t>{0, 300, 400, 500, 600, 700, 800, 900}));

    // Off the button the clock stands still; back on, the rest of the interval runs out, once.
    RunIdle(40, 10);
    // With 40 ms gone since the last repeat, 60 of the 100 remain. The ninth repeat must then come
    // 60 to 70 ms after the pointer returns, the extra 10 being one pass.
    const std::uint32_t sinceLast = services.now - start - times.back();
    Move(200, 250);
    RunIdle(1000, 10);
    EXPECT_EQ(times.size(), 8u) << "nothing while the pointer is off";
    Move(20, 140);
    const std::uint32_t back = services.now - start;
    runUntil(10, 300);
    ASSERT_EQ(times.size(), 10u);
    EXPECT_GE(times[8] - back, 100 - sinceLast) << "no burst for the time spent outside";
    EXPECT_LE(times[8] - back, 100 - sinceLast + 10);
    EXPECT_GE(times[9] - times[8], 100u);

    Release(20, 140);
    RunIdle(1000, 10);
    EXPECT_EQ(times.size(), 10u) << "nothing after the release";
    EXPECT_FALSE(rep->IsRepeating());
    // The repeat needs idle passes, and its request for them must be given back when it ends.
    EXPECT_EQ(rep->GetIdleRequests(), 0);

    // A disabled button does not start.
    rep->SetEnabled(false);
    // A repeat that started would be heard at the press itself, so no time has to pass for this
    // check.
    Press(20, 140);
    Release(20, 140);
    EXPECT_EQ(times.size(), 10u);
}

TEST_F(Buttons, repeats_keep_their_schedule_on_the_platform_clock_whatever_the_passes)
{
    const RCPtr<LButton> rep = Button("rep");
    rep->SetAutoRepeat(true);
    std::vector<std::uint64_t> times;
    ear->Listen(*rep, L"NID_BUTTON_AUTOREPEAT");
    // Makes the services read seconds from the platform's clock, which the ManualClock of each row
    // controls, instead of from their own counter.
    services.secondsFromPlatform = true;
    struct Case
    {
        std::uint64_t start; // the clock at the press
        std::uint32_t pass;  // milliseconds between idle passes
        std::uint64_t stallAt; // the pass after this time comes stall milliseconds later
        std::uint32_t stall;
        std::vector<std::uint64_t> expected;
    };
    // A late pass gives its repeat late and the next ones stay on their due times; one late by
    // more than an interval gives a single repeat, not a burst to catch up.
    const Case cases[] = {
        {0, 10, 0, 0, {0, 300, 400, 500, 600, 700}},
        {5000, 10, 0, 0, {0, 300, 400, 500, 600, 700}},
        {123456789, 10, 0, 0, {0, 300, 400, 500, 600, 700}},
        {5000, 33, 0, 0, {0, 330, 429, 528, 627}},
        {5000, 10, 300, 350, {0, 300, 650, 750, 850}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("start " + std::to_string(c.start) + ", passes of " + std::to_string(c.pass) + " ms");
        // The clock must exist before the press, because the schedule counts from the time read
        // there. Three different starts share one expected list, so the start itself must not
        // matter.
        VX::Platform::Testing::ManualClock clock(c.start);
        const auto elapsed = [&] { return clock.GetMilliseconds() - c.start; };
        times.clear();
        ear->onHeard = [&](VX::LNotificationDistributor*, VX::LNotification*) { times.push_back(elapsed()); };
        Press(20, 140);
        while (elapsed() < c.expected.back())
        {
            // Rows without a stall have stallAt 0 as well, which matches at the press. Without the
            // check of c.stall they would advance by 0 and the loop would never end.
            clock.Advance(c.stall && elapsed() == c.stallAt ? c.stall : c.pass);
            Idle();
        }
        Release(20, 140);
        EXPECT_EQ(times, c.expected);
    }
}

TEST_F(Buttons, return_flashes_the_pressed_look_then_clicks_and_a_second_press_clicks_at_once)
{
    const RCPtr<LButton> toggle = Button("toggle");
    Focus(*toggle);
    Listen("toggle", L"NID_LEFT_CLICK");
    EXPECT_EQ(Look(*toggle), 3);

    Key(*toggle, LButton::ReturnKeyDown);
    // A focused press by pointer would show 5; the flash shows 2, without the 3 for focus.
    EXPECT_EQ(Look(*toggle), 2) << "the pressed look, not its focused form";
    // 149 + 1 ms brackets the 150 ms flash: nothing at the first pass, the click at the second.
    Advance(149);
    Idle();
    EXPECT_EQ(ear->Take(), "");
    EXPECT_EQ(toggle->GetNormalizedValue(), 0.0) << "the click comes at the end";
    Advance(1);
    Idle();
    EXPECT_EQ(ear->Take(), "toggle:NID_LEFT_CLICK");
    EXPECT_EQ(toggle->GetNormalizedValue(), 1.0);
    EXPECT_EQ(Look(*toggle), 10);
    EXPECT_EQ(toggle->GetIdleRequests(), 0);

    Key(*toggle, 0x000D0000); // the key-up
    // Twice the length of a flash, so a click started by the key-up would have arrived by now.
    Advance(300);
    Idle();
    EXPECT_EQ(ear->Take(), "") << "a key-up does not click";

    // Return held: each auto-repeated key-down delivers the click before.
    Key(*toggle, LButton::ReturnKeyDown);
    EXPECT_EQ(Look(*toggle), 9);
    Advance(50);
    Idle();
    // This key-down comes 50 ms into the first flash. It delivers that flash's click at once and
    // starts a new 150 ms, so the second click is due at 200 ms and not at 150.
    Key(*toggle, LButton::ReturnKeyDown);
    EXPECT_EQ(ear->Take(), "toggle:NID_LEFT_CLICK");
    Advance(149);
    Idle();
    EXPECT_EQ(ear->Take(), "") << "the second flash runs its full time";
    Advance(1);
    Idle();
    EXPECT_EQ(ear->Take(), "toggle:NID_LEFT_CLICK");
    // Two clicks took the value from 1 to 0 and back to 1.
    EXPECT_EQ(toggle->GetNormalizedValue(), 1.0);
    EXPECT_EQ(toggle->GetIdleRequests(), 0);
}

TEST_F(Buttons, a_simulated_click_comes_from_any_sender_unless_the_button_is_disabled)
{
    const RCPtr<LButton> flat = Button("flat");
    Listen("flat", L"NID_LEFT_CLICK");
    // The answer is 1 whether or not a flash starts, so IsFlashing has to tell the two cases
    // apart.
    const auto request = [&] {
        return flat->OnNotification(nullptr, VX::LNotification::Create(L"NID_SIMULATE_CLICK", nullptr));
    };
    root->SetEnabled(false);
    EXPECT_EQ(request(), 1);
    EXPECT_FALSE(flat->IsFlashing()) << "a disabled parent disables it";
    root->SetEnabled(true);
    EXPECT_EQ(request(), 1);
    EXPECT_TRUE(flat->IsFlashing());
    // Disabled during the flash: the flash ends without a click.
    Advance(100);
    Idle();
    // 100 ms into the flash, before the click is due; the next 100 ms carry the clock past its end
    // at 150.
    flat->SetEnabled(false);
    Advance(100);
    Idle();
    EXPECT_FALSE(flat->IsFlashing());
    EXPECT_EQ(ear->Take(), "");
    EXPECT_EQ(Look(*flat), 6);
}

TEST_F(Buttons, a_button_draws_only_its_chosen_look)
{
    const RCPtr<LButton> push = Button("push");
    Move(50, 20);
    ASSERT_EQ(Look(*push), 1);
    const VX::RCPtr<VX::Testing::LRecordingRenderer> renderer = services.renderer;
    const VX::ConstRCPtr<VX::LRenderContextInfo> context = renderer->MakeContext(VX::Rect(0, 0, 400, 300));
    VX::LRectRegion dirty;
    // The dirty region covers the whole window, so no look is left out for lying outside it.
    dirty.AddRect(0, 0, 400, 300);
    renderer->RenderStart(context);
    // Cleared after RenderStart, so the calls examined below begin with the button's own drawing.
    renderer->ClearCalls();
    VX::RCPtrArray<VX::LControl> unclipped;
    ASSERT_EQ(push->Draw(renderer, dirty, unclipped, false), S_OK);
    renderer->RenderFinish(context);
    std::set<std::string> colours;
    for (const VX::Testing::RecordedCall* call : renderer->GetCallsNamed("FillRect"))
        colours.insert(call->arguments.substr(call->arguments.find('#'), 9));
    EXPECT_EQ(colours, std::set<std::string>{"#FF101001"});
}

} // namespace
