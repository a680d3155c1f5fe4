// Drop-down controls through the combo view: a press opens, a press on the open control closes
// without reopening, focus elsewhere or a press outside closes; the view kept inside the root
// control; the value shared both ways with the view and shown as text; and a combo view without
// a view.

#include "ValueControlsTestSupport.h"

#include "framework/controlbase/LPanel.h"
#include "framework/controls/DropDownControl.h"

namespace
{

using namespace ValueControlsTest;
using VX::LComboView;
using VX::RCPtr;

// The name must be a string literal, since it is joined to its neighbours, while x, y and
// viewWidth are turned into text as written and so must be plain numbers. The view starts at the
// combo's bottom edge, 20 down, and 10 to its right. It lies wholly outside the combo, so clipping
// it to its parent would leave nothing to see.
#define VX_COMBO(name, x, y, viewWidth)                                                                               \
    "<SubControl Class=\"Test.ComboView\" Name=\"" name "\" XPositionAbs=\"" #x "\" YPositionAbs=\"" #y "\""          \
    " XSizeAbs=\"60\" YSizeAbs=\"20\"><Skin Name=\"" name "\" LookList=\"Combo\"/>"                                   \
    "<CreateParamList><CreateParam ID=\"NOT_FOCUSABLE\">false</CreateParam></CreateParamList>"                        \
    "<SubControl Class=\"Framework.Panel\" Name=\"view\" XPositionAbs=\"10\" YPositionAbs=\"20\" XSizeAbs=\""         \
    #viewWidth "\" YSizeAbs=\"50\" ClipToParent=\"False\"><Skin Name=\"view\" LookList=\"Solid\"/>"                 \
    "<CreateParamList><CreateParam ID=\"NOT_FOCUSABLE\">false</CreateParam></CreateParamList></SubControl>"           \
    "</SubControl>"

// The positions are chosen against the 400 by 300 root, and the placement test depends on them:
// "fits" has room, "nearEdge" and "wide" would run past the right edge and "low" past the bottom.
// The child of "viewless" has the expected name "view" but is a plain test control.
const char* const Skin = "<R><Application Name=\"Product\">" VX_VALUE_LOOKS "<Skins><Skin Name=\"Only\">"
    "<SubControl Class=\"Test.Control\" Name=\"root\" XSizeAbs=\"400\" YSizeAbs=\"300\">"
    " <Skin Name=\"root\" LookList=\"Solid\"/>"
    VX_COMBO("fits", 20, 20, 150) VX_COMBO("nearEdge", 300, 100, 150) VX_COMBO("wide", 20, 200, 500)
    VX_COMBO("low", 100, 262, 150)
    " <SubControl Class=\"Test.ComboView\" Name=\"viewless\" XPositionAbs=\"200\" YPositionAbs=\"20\""
    "  XSizeAbs=\"60\" YSizeAbs=\"20\"><Skin Name=\"viewless\" LookList=\"Combo\"/>"
    "  <SubControl Class=\"Test.Control\" Name=\"view\" XSizeAbs=\"50\" YSizeAbs=\"50\"/></SubControl>"
    VX_ANCHOR("other", 200, 250)
    "</SubControl></Skin></Skins></Application></R>";

class ComboViews : public ValueFixture
{
protected:
    void SetUp() override
    {
        ValueFixture::SetUp();
        // The skin names "Test.ComboView", so the factory has to know the class before any control
        // is built from it.
        m_factory->RegisterControlCreateFunction(L"Test.ComboView", &VX::CreateControlOf<LComboView>);
        Load(Skin);
        Open("root");
        combo = Find<LComboView>("fits");
        ASSERT_TRUE(combo && combo->GetDropDownViewRef());
        // With a range of 0 to 100 and no decimals, a normalised 0.256 stands for 25.6 and reads
        // "26".
        combo->SetValueRange(0.0, 100.0, 0);
    }
    void TearDown() override
    {
        // Let go before the base class tears down, so that the fixture no longer holds a control
        // by then.
        combo = nullptr;
        ValueFixture::TearDown();
    }
    // Clicks 5 in from the control's top left corner. The place is read afresh at each call and
    // rounded, because the rectangle may hold fractions and the pointer takes whole numbers.
    void Click(LComboView& control)
    {
        const VX::Point at = control.GetRootRect().RoundToInt().TopLeft();
        Press(at.x + 5, at.y + 5);
        Release(at.x + 5, at.y + 5);
    }

    RCPtr<LComboView> combo;
};

TEST_F(ComboViews, open_on_a_press_and_close_on_the_next_without_opening_again)
{
    Watch(*combo);
    EXPECT_FALSE(combo->IsDropDownOpen());
    EXPECT_FALSE(combo->GetDropDownViewRef()->GetLayout()->IsVisible) << "hidden from the start";
    EXPECT_EQ(combo->GetActiveLookIndex(), 1) << "closed, with the window's first focus";

    Click(*combo);
    EXPECT_TRUE(combo->IsDropDownOpen());
    // Said() hands back only what was reported since it was last asked, so each check stands for
    // the click just before it.
    EXPECT_EQ(Said(), "DROPDOWN_OPENING");
    EXPECT_TRUE(combo->GetDropDownViewRef()->HasFocus()) << "the view takes the focus";
    EXPECT_TRUE(combo->ContainsFocus());
    EXPECT_EQ(combo->GetActiveLookIndex(), 5) << "open, under the pointer";

    // The focus is in the view now, so this press both takes it away and lands on the combo. If
    // the two were handled separately, the first would close the view and the second would open it
    // again with another "DROPDOWN_OPENING".
    Click(*combo);
    EXPECT_FALSE(combo->IsDropDownOpen());
    EXPECT_EQ(Said(), "") << "the second press only closed it";

    Click(*combo);
    EXPECT_TRUE(combo->IsDropDownOpen()) << "and the third opens it again";
    EXPECT_EQ(Said(), "DROPDOWN_OPENING");

    // Focus moving to a control outside closes it.
    Find("other")->SetFocus(true);
    EXPECT_FALSE(combo->IsDropDownOpen());
    EXPECT_EQ(combo->GetActiveLookIndex(), 2) << "closed, the pointer still over it";
    combo->SetEnabled(false);
    // Being disabled outranks the pointer, which has not moved: the look goes from 2 to 6.
    EXPECT_EQ(combo->GetActiveLookIndex(), 6);
}

TEST_F(ComboViews, a_press_outside_the_open_view_closes_it_and_one_inside_does_not)
{
    const auto pressAt = [&](std::int32_t x, std::int32_t y) {
        Press(x, y);
        Release(x, y);
    };
    // Read while the view is still closed, which works because "fits" opens at the skin's offsets:
    // 20 + 10 and 20 + 20 give (30, 40). The press at (35, 45) is then inside the view and below
    // the combo's bottom edge at 40, so it cannot toggle the combo instead.
    const VX::Point view = combo->GetDropDownViewRef()->GetRootRect().RoundToInt().TopLeft();
    Click(*combo);
    ASSERT_TRUE(combo->IsDropDownOpen());
    pressAt(view.x + 5, view.y + 5);
    EXPECT_TRUE(combo->IsDropDownOpen()) << "a press inside the view";

    // A disabled control takes neither the press nor the focus: only the press closes the view.
    const VX::Point other = Find("other")->GetRootRect().RoundToInt().TopLeft();
    Find("other")->SetEnabled(false);
    pressAt(other.x + 5, other.y + 5);
    EXPECT_FALSE(combo->IsDropDownOpen()) << "a press on a disabled control";
    EXPECT_TRUE(combo->HasFocus()) << "the focus stays on the combo";

    // Once enabled, the same control can take the focus as well, so closing the view must not pull
    // the focus back to the combo as it did above.
    Find("other")->SetEnabled(true);
    Click(*combo);
    ASSERT_TRUE(combo->IsDropDownOpen());
    pressAt(other.x + 5, other.y + 5);
    EXPECT_FALSE(combo->IsDropDownOpen()) << "a press on another control";
    EXPECT_TRUE(Find("other")->HasFocus()) << "the focus goes where the press went";
}

TEST_F(ComboViews, keep_the_view_inside_the_root_control)
{
    struct Case
    {
        const char* combo;
        // Equals inRoot less the combo's own X: "nearEdge" must start at 400 - 150 = 250, and 250
        // - 300 = -50.
        double offset; // the view's X in the combo
        double inRoot; // and in the root control
        // Negative when the view opens upwards: -50 puts the view of "low", 50 high, at 212 to
        // 262, where the combo begins.
        double y;      // the view's Y in the combo
    };
    // Ending "wide" at the right edge would start it at 400 - 500 = -100, so the left edge takes
    // precedence and holds it at 0.
    const Case cases[] = {
        {"fits", 10, 30, 20},      // the skin's offsets stand
        {"nearEdge", -50, 250, 20}, // 300 + 10 + 150 passes 400: moved to end at the edge
        {"wide", -20, 0, 20},      // wider than the root: at its left edge
        {"low", 10, 110, -50},     // 262 + 20 + 50 passes 300: opens upwards, ending at the combo's top
    };
    for (const Case& c : cases)
    {
        const RCPtr<LComboView> control = Find<LComboView>(c.combo);
        control->ShowDropDown(true);
        const RCPtr<VX::LScrollView>& view = control->GetDropDownViewRef();
        EXPECT_EQ(view->GetPosition().x, c.offset) << c.combo;
        EXPECT_EQ(view->GetRootRect().x, c.inRoot) << c.combo;
        EXPECT_EQ(view->GetPosition().y, c.y) << c.combo;
        // Closed again so that the next case starts with no other view open.
        control->ShowDropDown(false);
    }
}

TEST_F(ComboViews, share_their_value_with_the_view_both_ways_and_show_it_as_a_whole_number)
{
    const RCPtr<VX::LScrollView>& view = combo->GetDropDownViewRef();
    Watch(*combo);
    view->SetNormalizedValue(0.256);
    EXPECT_EQ(combo->GetNormalizedValue(), 0.256);
    EXPECT_EQ(Utf8(combo->GetText()), "26");
    EXPECT_EQ(Said(), "VALUE 0.256");

    // The view takes the value and passes it back. A combo that reported the echo too would give
    // "VALUE 0.7, VALUE 0.7" below.
    combo->SetNormalizedValue(0.7);
    EXPECT_EQ(view->GetNormalizedValue(), 0.7);
    EXPECT_EQ(Utf8(combo->GetText()), "70");
    EXPECT_EQ(Said(), "VALUE 0.7") << "once: the view's echo is the same value";
}

TEST_F(ComboViews, without_a_scroll_view_never_open_but_keep_value_and_text)
{
    const RCPtr<LComboView> viewless = Find<LComboView>("viewless");
    EXPECT_FALSE(viewless->GetDropDownViewRef()) << "its \"view\" is no scroll view";
    EXPECT_EQ(viewless->ShowDropDown(true), E_FAIL);
    EXPECT_FALSE(viewless->IsDropDownOpen());
    viewless->SetValueRange(0.0, 10.0, 0);
    // There is no view to pass the value to, yet it is kept: 0.42 of 0 to 10 is 4.2, shown as "4".
    viewless->SetNormalizedValue(0.42);
    EXPECT_EQ(Utf8(viewless->GetText()), "4");
}

TEST(ComboValueText, keeps_the_decimals_between_none_and_fifteen)
{
    struct Case
    {
        double value;
        std::int32_t decimals;
        const char* text;
    };
    // Decimals outside 0 to 15 are brought to the nearer end: -1 counts as 0 and turns 2.75 into
    // "3", and 20 counts as 15. The values are exact in binary, so the expected text does not hang
    // on a representation error.
    for (const Case& each : {Case{2.75, 2, "2.75"}, Case{-0.125, 1, "-0.1"}, Case{2.75, -1, "3"},
                             Case{0.5, 20, "0.500000000000000"}})
        EXPECT_EQ(Utf8(LComboView::FormatValueText(each.value, each.decimals)), each.text)
            << each.value << " with " << each.decimals;
}

} // namespace
