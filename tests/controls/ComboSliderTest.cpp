// Combo sliders: the panel opened by press and by Down or Return, closed by Escape, kept inside
// the window; the caption and value following the panel's slider at every step with one more
// "NID_VALUE_CHANGE" at the release; a value set on the combo during the drag reaching the
// slider at the release; and keys from the open panel going no further.

#include "ValueControlsTestSupport.h"

#include "framework/controlbase/LPanel.h"
#include "framework/controls/ComboSlider.h"
#include "framework/controls/Slider.h"

namespace
{

using namespace ValueControlsTest;
using VX::LComboSlider;
using VX::RCPtr;
namespace Key = VX::Platform::VirtualKey;

#define VX_COMBO_SLIDER(name, x, y, panelWidth)                                                                       \
    "<SubControl Class=\"Framework.ComboSlider\" Name=\"" name "\" XPositionAbs=\"" #x "\" YPositionAbs=\"" #y "\""   \
    " XSizeAbs=\"60\" YSizeAbs=\"20\"><Skin Name=\"" name "\" LookList=\"Combo\"/>"                                   \
    "<CreateParamList><CreateParam ID=\"NOT_FOCUSABLE\">false</CreateParam></CreateParamList>"                        \
    "<SubControl Class=\"Framework.ComboSlider.DropDownPanel\" Name=\"dropDownPanel\" YPositionAbs=\"20\""            \
    " ClipToParent=\"False\" Z_Order=\"1\""                                                                             \
    " XSizeAbs=\"" #panelWidth "\" YSizeAbs=\"30\"><Skin Name=\"dropDownPanel\" LookList=\"Solid\"/>"                 \
    "<SubControl Class=\"Framework.Slider\" Name=\"slider\" XPositionAbs=\"10\" YPositionAbs=\"5\" XSizeAbs=\"120\""  \
    " YSizeAbs=\"20\"><Skin Name=\"slider\" LookList=\"Slider\"/>" VX_ANCHOR("thumbStart", 0, 5)                      \
    VX_ANCHOR("thumbEnd", 100, 5) "</SubControl></SubControl></SubControl>"

const char* const Skin = "<R><Application Name=\"Product\">" VX_VALUE_LOOKS "<Skins><Skin Name=\"Only\">"
    "<SubControl Class=\"Test.KeyRoot\" Name=\"root\" XSizeAbs=\"400\" YSizeAbs=\"300\">"
    " <Skin Name=\"root\" LookList=\"Solid\"/>"
    VX_COMBO_SLIDER("combo", 20, 20, 140) VX_COMBO_SLIDER("nearEdge", 300, 100, 140)
    VX_COMBO_SLIDER("wide", 20, 200, 600)
    "</SubControl></Skin></Skins></Application></R>";

class ComboSliders : public ValueFixture
{
protected:
    void SetUp() override
    {
        ValueFixture::SetUp();
        Load(Skin);
        Open("root");
        combo = Find<LComboSlider>("combo");
        ASSERT_TRUE(combo && combo->GetSlider());
    }
    void TearDown() override
    {
        combo = nullptr;
        ValueFixture::TearDown();
    }

    RCPtr<LComboSlider> combo;
};

TEST_F(ComboSliders, open_by_press_and_keys_and_stay_inside_the_window)
{
    ASSERT_FALSE(combo->IsDropDownOpen());
    Press(30, 30);
    Release(30, 30);
    EXPECT_TRUE(combo->IsDropDownOpen());
    Press(30, 30);
    Release(30, 30);
    EXPECT_FALSE(combo->IsDropDownOpen()) << "a press on the open combo closes it";

    combo->SetFocus(true);
    Key(Key::Down, true);
    EXPECT_TRUE(combo->IsDropDownOpen());
    Key(Key::Escape, true);
    EXPECT_FALSE(combo->IsDropDownOpen());
    Key(Key::Return, true);
    EXPECT_TRUE(combo->IsDropDownOpen());
    Key(Key::Return, true);
    EXPECT_TRUE(combo->IsDropDownOpen()) << "Return does not close it";

    // Keys that the open panel's slider leaves go no further than the combo.
    combo->GetSlider()->GetThumb()->SetFocus(true);
    EXPECT_TRUE(combo->IsDropDownOpen()) << "the focus moved into the panel";
    Key(Key::Up, true, VX::KeyCode::ModShift);
    Key(Key::Tab, true, VX::KeyCode::ModCtrl);
    EXPECT_EQ(Find<KeyRoot>("")->keys, "");
    Key(Key::Escape, true);
    EXPECT_FALSE(combo->IsDropDownOpen()) << "Escape from inside the panel";

    struct Case
    {
        const char* combo;
        double offset; // the panel's X in the combo
        double left;   // and in the window
    };
    for (const Case& c : {Case{"combo", 0, 20}, Case{"nearEdge", -40, 260}, Case{"wide", -20, 0}})
    {
        const RCPtr<LComboSlider> control = Find<LComboSlider>(c.combo);
        EXPECT_EQ(control->ShowDropDown(true), S_OK);
        EXPECT_EQ(control->GetDropDownPanel()->GetPosition().x, c.offset) << c.combo;
        EXPECT_EQ(control->GetDropDownPanel()->GetRootRect().x, c.left) << c.combo;
    }
}

TEST_F(ComboSliders, follow_their_slider_and_report_the_release_once_more)
{
    combo->ShowDropDown(true);
    Watch(*combo);
    // The slider's thumb is at (30, 50) in the window at 0; held at its centre.
    Press(35, 55);
    Move(60, 55);
    EXPECT_EQ(Utf8(combo->GetText()), "32") << "0.25 of 127";
    Move(90, 55);
    EXPECT_EQ(Utf8(combo->GetText()), "70");
    EXPECT_EQ(Said(), "VALUE 0.25, VALUE 0.55");

    EXPECT_EQ(combo->SetNormalizedValue(0.1), 0.1) << "the combo takes it at once";
    EXPECT_EQ(Utf8(combo->GetText()), "13");
    EXPECT_EQ(combo->GetSlider()->GetNormalizedValue(), 0.55) << "the slider only at the release";
    EXPECT_EQ(Said(), "VALUE 0.1");
    Release(90, 55);
    EXPECT_EQ(combo->GetSlider()->GetNormalizedValue(), 0.1);
    EXPECT_EQ(combo->GetNormalizedValue(), 0.1);
    EXPECT_EQ(Said(), "VALUE 0.1, VALUE 0.1") << "the slider's catching up, then the release";

    Press(45, 55);
    Move(65, 55);
    Release(65, 55);
    EXPECT_EQ(Said(), "VALUE 0.3, VALUE 0.3");
    EXPECT_EQ(Utf8(combo->GetText()), "38");
}

} // namespace
