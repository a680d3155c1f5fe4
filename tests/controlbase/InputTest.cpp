// Pointer, wheel and key input of controls, driven through a root window as the window system
// delivers it: press, move, release and click sequences, the move that opens a drag, capture
// with several buttons, the wheel passed beneath a pop-up, sibling keys, local, window and
// application hot keys, Tab, and a window following content of fixed size.

#include "InputTestSupport.h"

#include "framework/skin/HotKeys.h"

#include <gtest/gtest.h>

namespace InputTest
{
namespace
{

using Strings = std::vector<std::string>;
using VX::KeyCode;

// The journal without the scroll and drag-over lines a test is not about.
Strings Take()
{
    // Taking the lines empties the journal, so a test calls this to drop what set-up wrote and
    // later compares just what came after.
    return TakeJournal();
}

// Places one control at (10,20), 100 x 50, so a window point turns into a's own coordinates by
// taking off (10,20): a press at (30,40) is journalled as (20,20).
class PointerTest : public InputFixture
{
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        a = Add(root.Get(), "a", {.x = 10, .y = 20, .width = 100, .height = 50});
        Take();
    }
    void TearDown() override
    {
        a = nullptr;
        InputFixture::TearDown();
    }
    VX::RCPtr<InputControl> a;
};

TEST_F(PointerTest, PressAndReleaseInPlaceIsAClickAndGivesTheCaptureBack)
{
    Press(30, 40);
    EXPECT_TRUE(a->HasCapture());
    EXPECT_EQ(window->GetCaptureControl().Get(), a.Get());
    EXPECT_TRUE(a->HasFocus()) << "a focusable control takes focus when pressed";
    Release(30, 40);

    EXPECT_EQ(Take(), (Strings{"a:left down (20,20)", "a:MOUSE_DOWN (20,20)", "a:left up (20,20)", "a:MOUSE_UP (20,20)",
                               "a:left click (20,20)", "a:LEFT_CLICK (20,20)"}));
    EXPECT_FALSE(a->HasCapture());
    EXPECT_EQ(window->GetCaptureControl().Get(), nullptr);
    EXPECT_FALSE(a->Pressed(0));
}

TEST_F(PointerTest, AMoveOfOnePixelOpensTheDragWithAMoveAtThePressPointFirst)
{
    Press(30, 40);
    Take();
    a->journalConditions = true;
    Move(31, 40);
    a->journalConditions = false;
    // The move at the press point is reported while a still counts as pressed; then a single
    // change of the condition word, 1C1D to 1C8D, clears bit 0x10 and sets bit 0x80, so press
    // turns into drag with no state between; the real move follows.
    EXPECT_EQ(Take(), (Strings{"a:moved (20,20)", "a:MOUSE_MOVE (20,20)", "a:conditions 1C1D>1C8D", "a:moved (21,20)",
                               "a:MOUSE_MOVE (21,20)"}));
    EXPECT_TRUE(a->Dragging(0));
    EXPECT_FALSE(a->Pressed(0));

    // Without a drag mode the drag is still a click.
    Release(31, 40);
    EXPECT_EQ(Take(), (Strings{"a:left up (21,20)", "a:MOUSE_UP (21,20)", "a:left click (21,20)",
                               "a:LEFT_CLICK (21,20)"}));
}

TEST_F(PointerTest, BelowTheThresholdAMoveStaysAPress)
{
    a->SetDragThreshold(5);
    EXPECT_EQ(a->SetDragThreshold(-1), E_INVALIDARG) << "and the threshold stays 5";
    Press(30, 40);
    // 4 pixels on both axes stay a press although the straight distance is about 5.7, so the axes
    // are measured one by one. The next move, 5 on x, reaches the threshold: equal is enough.
    Move(34, 44);
    EXPECT_TRUE(a->Pressed(0));
    Move(35, 40);
    EXPECT_TRUE(a->Dragging(0));
}

TEST_F(PointerTest, TheMoveThatOpensTheDragDoesNotOpenItAgain)
{
    // With the threshold 0 every move reaches it, the one sent from the test as well.
    Press(30, 40);
    a->SetDragThreshold(0);
    Take();
    Move(30, 40);
    // Two pairs and no more: the one sent for the press point, then the move itself. Were the
    // first taken for a fresh move, distance 0 would reach the threshold 0 and open the drag
    // again.
    EXPECT_EQ(Take(), (Strings{"a:moved (20,20)", "a:MOUSE_MOVE (20,20)", "a:moved (20,20)", "a:MOUSE_MOVE (20,20)"}));
    EXPECT_TRUE(a->Dragging(0));
}

TEST_F(PointerTest, ADragModeChosenAtThePressWithThresholdZeroDragsAtOnceAndIsNoClick)
{
    a->onConditions = [](InputControl& control, std::int32_t oldWord, std::int32_t newWord) {
        // The callback runs on changes of the condition word; comparing old and new picks the
        // moment the pressed bit comes on, so the mode is set once, at the press.
        if ((newWord & VX::LControl::ConditionLeftPressed) && !(oldWord & VX::LControl::ConditionLeftPressed))
        {
            control.SetDragModeNow(2, 3);
            control.SetDragThreshold(0);
        }
    };
    Press(30, 40);
    EXPECT_EQ(Take(), (Strings{"a:left down (20,20)", "a:MOUSE_DOWN (20,20)", "a:begin drag", "a:drag to (20,20)"}));
    Move(40, 45);
    EXPECT_EQ(a->GetPosition(), VX::PointT<double>(20, 25));
    Release(40, 45);
    // The move is measured against a's old place, 40 - 10 and 45 - 20, and a then moves by (10,5)
    // to (20,25). The release at the same window point is therefore (20,20) again, where a was
    // gripped. With a drag mode the end of the drag replaces the click.
    EXPECT_EQ(Take(), (Strings{"a:moved (30,25)", "a:MOUSE_MOVE (30,25)", "a:drag to (30,25)", "a:left up (20,20)",
                               "a:MOUSE_UP (20,20)", "a:end drag"}));
}

TEST_F(PointerTest, TheCaptureStaysUntilTheLastButtonIsReleased)
{
    Press(30, 40, 1);
    Press(30, 40, 4);
    // Button 4, the right one, is still down, so releasing the left one must not give the capture
    // back; the left click is still counted once below.
    Release(30, 40, 1);
    EXPECT_TRUE(a->HasCapture());
    EXPECT_EQ(window->GetCaptureControl().Get(), a.Get());
    Release(30, 40, 4);
    EXPECT_FALSE(a->HasCapture());
    EXPECT_EQ(window->GetCaptureControl().Get(), nullptr);
    const Strings journal = Take();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a:left click (20,20)"), 1);
    // The right press joined the left one's capture and never became a press of its own.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a:right click (20,20)"), 0);
}

TEST_F(PointerTest, AReleaseAwayFromTheControlIsNoClick)
{
    Press(30, 40);
    Move(300, 250);
    EXPECT_FALSE(a->IsHovered());
    // a holds the capture, so it gets this release although (300,250) lies far outside its area,
    // and lets the capture go without a click.
    Release(300, 250);
    for (const std::string& line : Take())
        EXPECT_EQ(line.find("click"), std::string::npos) << line;
    EXPECT_FALSE(a->HasCapture());
}

TEST_F(PointerTest, TheWindowTakingTheCaptureAwayEndsTheDrag)
{
    a->onConditions = [](InputControl& control, std::int32_t, std::int32_t newWord) {
        if (newWord & VX::LControl::ConditionLeftPressed)
            control.SetDragModeNow(2, 3);
    };
    Press(30, 40);
    Move(35, 40);
    ASSERT_TRUE(a->Dragging(0));
    Take();
    window->HandleCaptureLost();
    // Losing the capture ends the drag by itself: no button-up and no click are reported.
    EXPECT_EQ(Take(), Strings{"a:end drag"});
    EXPECT_FALSE(a->HasCapture());
    EXPECT_FALSE(a->Dragging(0));
    EXPECT_EQ(window->GetCaptureControl().Get(), nullptr);
    // The second loss finds no capture to give up and answers 1.
    EXPECT_EQ(a->HandleCaptureLost(), 1);
}

TEST_F(PointerTest, BadParametersAndUnusableControls)
{
    using Button = VX::LMouseButtonParam;
    const auto press = [](std::int32_t button) { return Button::Create(button, VX::Point(1, 1), 0, 0, button, 0); };
    EXPECT_EQ(a->HandleMouseDown(nullptr), E_INVALIDARG);
    EXPECT_EQ(a->HandleMouseDown(press(3)), E_INVALIDARG);
    EXPECT_EQ(a->HandleMouseUp(nullptr), E_INVALIDARG);
    EXPECT_EQ(a->HandleMouseUp(press(8)), E_INVALIDARG);
    EXPECT_EQ(a->Click(press(8)), E_INVALIDARG);
    EXPECT_EQ(a->Click(nullptr), E_INVALIDARG);
    EXPECT_EQ(a->HandleMouseWheel(nullptr), -1);

    a->SetVisible(false);
    // 1 means the event was not handled, which is no error; a hidden control answers so, and one
    // under a disabled parent does too, though a itself was not disabled.
    EXPECT_EQ(a->HandleMouseDown(press(1)), 1);
    a->SetVisible(true);
    root->SetEnabled(false);
    EXPECT_EQ(a->HandleMouseDown(press(1)), 1);
    EXPECT_EQ(a->HandleMouseUp(press(1)), 1);
    EXPECT_EQ(a->HandleDragStart(1, 0, 0), 1);
    root->SetEnabled(true);

    // A drag needs the button down on the window.
    fakeWindow.buttons = 0;
    // root is enabled again, so the 1 now comes from the button state alone.
    EXPECT_EQ(a->HandleDragStart(1, 0, 0), 1);
    EXPECT_FALSE(a->HasCapture());
}

TEST_F(InputFixture, AWheelOverAPopUpThatRefusesItGoesToTheControlBeneath)
{
    auto panel = Add(root.Get(), "panel", {.x = 0, .y = 0, .width = 200, .height = 200});
    auto view = Add(panel.Get(), "view", {.x = 10, .y = 10, .width = 50, .height = 50});
    // A wheelResult of 0 marks the wheel as handled and ends the walk; 1, set on list further
    // down, passes it on.
    view->wheelResult = 0;
    auto list = Add(root.Get(), "list", {.x = 220, .y = 100, .width = 100, .height = 100});
    list->wheelResult = 0;
    auto owner = Add(root.Get(), "owner", {.x = 150, .y = 50, .width = 50, .height = 50});
    // popup sits at (150 + 60, 50 + 60) = (210,110) and reaches to (310,210), so the window point
    // (250,150) lies in popup, in its item and in list beneath, but not in owner.
    auto popup = Add(owner.Get(), "popup", {.x = 60, .y = 60, .width = 100, .height = 100, .clip = false, .z = 5});
    auto item = Add(popup.Get(), "item", {.x = 0, .y = 0, .width = 100, .height = 100});
    Take();

    window->HandleMouseWheel(VX::Point(25, 25), 0, 1);
    EXPECT_EQ(Take(), Strings{"view:wheel 1"}) << "the scroll view took it; its panel never sees it";

    window->HandleMouseWheel(VX::Point(250, 150), 0, 2);
    // The walk goes up from item to popup, and from there to what lies beneath the pointer; owner,
    // popup's parent, is not asked.
    EXPECT_EQ(Take(), (Strings{"item:hwheel 2", "popup:hwheel 2", "list:hwheel 2"}));
    EXPECT_FALSE(popup->IsHitTestExcluded());

    // Nothing beneath: the walk ends with "not handled".
    list->wheelResult = 1;
    const auto wheel = VX::LMouseWheelParam::Create(VX::Point(250, 150), 0, 0);
    EXPECT_EQ(item->HandleMouseWheel(wheel), 1);
    EXPECT_EQ(Take(), (Strings{"item:wheel 0", "popup:wheel 0", "list:wheel 0", "root:wheel 0"}));
}

TEST_F(InputFixture, AWindowFollowsTopLevelContentOfFixedSize)
{
    auto child = Add(root.Get(), "child", {.x = 0, .y = 0, .width = 50, .height = 50});
    // A window that fits its content, and content that sizes itself.
    fakeWindow.client = VX::Rect(0, 0, 450, 350);
    window->HandleResize(VX::Point(450, 350));
    EXPECT_EQ(window->GetWindowSize(), VX::Point(450, 350));
    VX::AxisPosition position;
    VX::AxisSize size[2];
    size[0].Kind = size[1].Kind = 2;
    size[0].Absolute = 400;
    size[1].Absolute = 300;
    root->SetPlacement(position, size[0], position, size[1]);
    fakeWindow.client = VX::Rect(0, 0, 500, 420); // the user pulled the frame
    window->HandleResize(VX::Point(500, 420));
    EXPECT_EQ(window->GetWindowSize(), VX::Point(400, 300));
    EXPECT_EQ(root->GetSize(), VX::PointT<double>(400, 300));
    // A resize of a control further down must not reach the window: 10 x 10 would otherwise
    // replace 400 x 300.
    child->HandleResize(VX::Point(10, 10));
    EXPECT_EQ(window->GetWindowSize(), VX::Point(400, 300));
}

// ---- keys

KeyCode Key(std::uint32_t virtualKey, std::uint32_t modifiers = 0)
{
    // The second argument true makes it a key press; the key-up test passes false there.
    return KeyCode::FromVirtualKey(virtualKey, true, 0, modifiers);
}

VX::RCPtr<VX::LKeyParam> KeyParam(const KeyCode& key)
{
    return VX::LKeyParam::Create(key, 1);
}

std::string KeyText(const KeyCode& key)
{
    return Utf8(KeyCode::ToString(key));
}

// Hears the application's hot keys.
class AppHotKeys : public VX::LNotificationReceiver
{
public:
    VXRESULT OnNotification(const VX::RCPtr<VX::LNotificationDistributor>&,
                            const VX::RCPtr<VX::LNotification>& notification) override
    {
        Journal().push_back("app:" + Utf8(VX::String(notification->GetIdentifier())));
        return S_OK;
    }
    VXRESULT OnRegistrationReleased(const VX::RCPtr<VX::LNotificationDistributor>&, VX::NotificationID) override
    {
        return S_OK;
    }
};

class KeyTest : public InputFixture
{
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        // The tab stop is the number of children so far, read before push_back adds the new one: a
        // gets 0, b 1, c 2.
        for (const char* name : {"a", "b", "c"})
            children.push_back(Add(root.Get(), name, {.x = 0, .y = 0, .width = 20, .height = 20,
                                                      .tabStop = static_cast<int>(children.size())}));
        a = children[0];
        b = children[1];
        a->SetFocus(true);
        ASSERT_TRUE(a->HasFocus());
        application = VX::RCPtr<AppHotKeys>(new AppHotKeys);
        VX::LGlobalHotKeyManager::SetApplicationManager(VX::LGlobalHotKeyManager::Create(application));
        // Watches the controls that exist now. One added in a test body needs its own Watch, as d
        // does in the sibling test.
        for (auto& control : controls)
            listener->Watch(*control, {"NID_KEY_K", "NID_KEY_J"});
        Take();
    }
    void TearDown() override
    {
        // The application manager is global; left in place it would pass the next test's keys to
        // this test's receiver.
        VX::LGlobalHotKeyManager::SetApplicationManager(nullptr);
        children.clear();
        a = b = nullptr;
        InputFixture::TearDown();
    }

    std::vector<VX::RCPtr<InputControl>> children;
    VX::RCPtr<InputControl> a, b;
    VX::RCPtr<AppHotKeys> application;
};

TEST_F(KeyTest, ALocalHotKeyOfTheFocusedControlTakesTheKeyBeforeOnKeyDown)
{
    a->AddLocalHotKey(Key('K', KeyCode::ModCtrl), "NID_KEY_K");
    window->DispatchKey(KeyParam(Key('K', KeyCode::ModCtrl)));
    EXPECT_EQ(Take(), Strings{"a:KEY_K"});
}

TEST_F(KeyTest, AKeyNobodyTakesGoesToTheSiblingsThenTheWindowThenTheApplication)
{
    b->AddLocalHotKey(Key('J', KeyCode::ModCtrl), "NID_KEY_J");
    window->GetHotKeyManager()->AddHotKey(Key('L', KeyCode::ModCtrl), W("NID_KEY_L"));
    // Ctrl+L is registered with both managers, so the test can show that the window's comes first:
    // no app line follows.
    VX::LGlobalHotKeyManager::GetApplicationManager()->AddHotKey(Key('L', KeyCode::ModCtrl), W("NID_APP_L"));
    VX::LGlobalHotKeyManager::GetApplicationManager()->AddHotKey(Key('M', KeyCode::ModCtrl), W("NID_APP_M"));

    window->DispatchKey(KeyParam(Key('J', KeyCode::ModCtrl)));
    EXPECT_EQ(Take(), (Strings{"a:key " + KeyText(Key('J', KeyCode::ModCtrl)), "b:KEY_J"}));

    window->DispatchKey(KeyParam(Key('L', KeyCode::ModCtrl)));
    EXPECT_EQ(Take(), Strings{"a:key " + KeyText(Key('L', KeyCode::ModCtrl))}) << "the window's hot key took it";

    window->DispatchKey(KeyParam(Key('M', KeyCode::ModCtrl)));
    EXPECT_EQ(Take(), (Strings{"a:key " + KeyText(Key('M', KeyCode::ModCtrl)), "app:NID_APP_M"}));

    // A control that takes the key itself stops it.
    a->keyResult = 0;
    window->DispatchKey(KeyParam(Key('M', KeyCode::ModCtrl)));
    EXPECT_EQ(Take(), Strings{"a:key " + KeyText(Key('M', KeyCode::ModCtrl))});

    // A hidden control ignores keys.
    a->SetVisible(false);
    a->HandleKeyDown(KeyParam(Key('M', KeyCode::ModCtrl)));
    EXPECT_TRUE(Take().empty());
}

TEST_F(KeyTest, TabMovesFocusUnlessTheControlWantsTab)
{
    const KeyCode tab = Key(0x09);
    window->DispatchKey(KeyParam(tab));
    EXPECT_TRUE(b->HasFocus());
    EXPECT_EQ(Take(), Strings{"a:key " + KeyText(tab)});

    b->WantsTabNow(true);
    window->DispatchKey(KeyParam(tab));
    EXPECT_TRUE(b->HasFocus()) << "the key reached OnKeyDown and stayed there";
    EXPECT_EQ(Take(), Strings{"b:key " + KeyText(tab)});

    // A Tab key-up is any other key.
    b->WantsTabNow(false);
    window->DispatchKey(KeyParam(KeyCode::FromVirtualKey(0x09, false, 0, 0)));
    EXPECT_TRUE(b->HasFocus());
}

TEST_F(KeyTest, SiblingKeysAreOfferedFromTheEndOfTheOrderSkippingTheSource)
{
    auto d = Add(root.Get(), "d", {.x = 0, .y = 0, .width = 20, .height = 20, .tabStop = 3});
    auto e = Add(root.Get(), "e", {.x = 0, .y = 0, .width = 20, .height = 20, .tabStop = 4});
    auto outsider = Add(nullptr, "outsider", {.width = 20, .height = 20, .tabStop = -1});
    a->SetNotFocusable(true);
    // Tab order a(0, not focusable) b(1) c(2) d(3) e(4); the key comes from c.
    const VX::RCPtr<VX::LKeyParam> key = KeyParam(Key('J', KeyCode::ModCtrl));
    key->AddControl(children[2].Get());
    const std::vector<VX::RCPtr<VX::LNotificationReceiver>> clients = {d, a, outsider, e, b, children[2]};
    std::vector<std::int32_t> order;
    // order receives indexes into clients: 2, 1, 0, 3, 4, 5 stands for outsider, a, d, e, b, c.
    // Read from the end, the source c is passed over, then come b, e, d, a and outsider.
    root->SortChildrenByPosition(key, clients, order);
    // Leading outsider and a up to the first focusable child, then past c, then b up to c.
    EXPECT_EQ(order, (std::vector<std::int32_t>{2, 1, 0, 3, 4, 5}));

    // b and d both take the key: the walk from the end of that order reaches b first.
    b->AddLocalHotKey(Key('J', KeyCode::ModCtrl), "NID_KEY_J");
    d->AddLocalHotKey(Key('J', KeyCode::ModCtrl), "NID_KEY_J");
    // d was added after set-up chose the controls to watch. Unwatched, it could take the key
    // without a line in the journal.
    listener->Watch(*d, {"NID_KEY_J"});
    Take();
    EXPECT_EQ(root->SendSiblingKey(key), 0);
    EXPECT_EQ(Take(), Strings{"b:KEY_J"});
    EXPECT_EQ(root->SendSiblingKey(KeyParam(Key('Q'))), 1);
    outsider->Destroy();
}

// Hears sibling keys on a control; what it does with one is up to the test.
class SiblingEar : public VX::LNotificationClient
{
public:
    VXRESULT OnNotification(const VX::RCPtr<VX::LNotificationDistributor>&,
                            const VX::RCPtr<VX::LNotification>& notification) override
    {
        ++heard;
        if (onKey)
            onKey(*notification->GetPayloadAs<VX::LSiblingKeyParam>());
        // The return value does not say whether the key was taken; that goes through Result in the
        // payload, where 0 means taken.
        return S_OK;
    }
    std::function<void(VX::LSiblingKeyParam&)> onKey;
    int heard = 0;
};

TEST_F(KeyTest, ASiblingListenerThatLeftDuringTheWalkIsNotOfferedTheKey)
{
    const VX::RCPtr<SiblingEar> first(new SiblingEar);
    const VX::RCPtr<SiblingEar> second(new SiblingEar);
    const VX::ConstRCPtr<VX::LNotificationDistributor> sender(root.Get());
    // The walk starts with the latest registration, so second hears the key before first.
    first->RegisterNotification(sender, L"NID_SIBLING_KEY");
    second->RegisterNotification(sender, L"NID_SIBLING_KEY");
    // first would take the key if it were asked, so a 1 from the walk shows that it was not.
    first->onKey = [](VX::LSiblingKeyParam& sibling) { sibling.Result = 0; };
    // Offered the key first, the later listener declines it and takes the other one away.
    second->onKey = [&](VX::LSiblingKeyParam&) {
        // The registrations change in the middle of the walk, so the sender must check that a
        // listener is still registered before it offers the key, not rely on the list it began
        // with.
        first->UnregisterNotification(sender, L"NID_SIBLING_KEY");
    };
    EXPECT_EQ(root->SendSiblingKey(KeyParam(Key('J', KeyCode::ModCtrl))), 1) << "nobody left took it";
    EXPECT_EQ(second->heard, 1);
    EXPECT_EQ(first->heard, 0);
    second->UnregisterAll();
}

} // namespace
} // namespace InputTest
