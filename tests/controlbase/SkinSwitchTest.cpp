// Switching skins re-applies the descriptors of live controls: the controls that hold on to
// children found by name must follow what the new skin left in the tree.

#include "ViewsTestSupport.h"

#include "framework/controlbase/LDialog.h"
#include "framework/controls/ScrollBar.h"

namespace
{

using namespace ViewsTest;
using VX::LControl;
using VX::LDialog;
using VX::LScrollbar;
using VX::RCPtr;

// The channel takes its full size from the bar, so the bar's height is also the length the thumb
// travels in. The pieces are joined as adjacent literals, so name, height and thumb must be string
// literals; an empty thumb gives a bar without one.
#define VX_BAR(name, height, thumb)                                                                                  \
    "<SubControl Class=\"Framework.ScrollBar\" Name=\"" name "\" XSizeAbs=\"16\" YSizeAbs=\"" height "\">"           \
    " <SubControl Class=\"Framework.ScrollChannel\" Name=\"channel\" XSizeToControl=\"Parent\" XSizeRel=\"1\""        \
    "  XSizeAbs=\"0\" YSizeToControl=\"Parent\" YSizeRel=\"1\" YSizeAbs=\"0\">" thumb "</SubControl>"              \
    "</SubControl>"
// The 10-pixel height is only a starting value: the bar sizes its thumb from the visible fraction,
// as the first test shows.
#define VX_THUMB                                                                                                     \
    "<SubControl Class=\"Test.Control\" Name=\"thumb\" XSizeToControl=\"Parent\" XSizeRel=\"1\" XSizeAbs=\"0\""       \
    " YSizeAbs=\"10\"/>"

// The second skin makes the bars shorter, takes the thumb out of "plain" and the Cancel button
// out of the dialog.
const char* const Skins = "<R><Application Name=\"Product\"><Skins>"
    "<Skin Name=\"Tall\">"
    "<SubControl Class=\"Test.Control\" Name=\"root\" XSizeAbs=\"400\" YSizeAbs=\"300\">"
    VX_BAR("bar", "200", VX_THUMB) VX_BAR("plain", "200", VX_THUMB)
    "</SubControl>"
    "<SubControl Class=\"Test.Dialog\" Name=\"dialog\" XSizeAbs=\"300\" YSizeAbs=\"100\">"
    " <SubControl Class=\"Test.Control\" Name=\"buttonOK\" XSizeAbs=\"30\" YSizeAbs=\"20\"/>"
    " <SubControl Class=\"Test.Control\" Name=\"buttonCancel\" XPositionAbs=\"40\" XSizeAbs=\"30\" YSizeAbs=\"20\"/>"
    "</SubControl>"
    "</Skin>"
    "<Skin Name=\"Short\">"
    "<SubControl Class=\"Test.Control\" Name=\"root\" XSizeAbs=\"400\" YSizeAbs=\"300\">"
    VX_BAR("bar", "120", VX_THUMB) VX_BAR("plain", "120", "")
    "</SubControl>"
    "<SubControl Class=\"Test.Dialog\" Name=\"dialog\" XSizeAbs=\"200\" YSizeAbs=\"80\">"
    " <SubControl Class=\"Test.Control\" Name=\"buttonOK\" XPositionAbs=\"100\" XSizeAbs=\"40\" YSizeAbs=\"20\"/>"
    "</SubControl>"
    "</Skin>"
    "</Skins></Application></R>";

// Holds two separate trees made from the same skin, the root with its bars and a top-level dialog,
// and switches both together.
class SkinSwitch : public ViewsFixture
{
protected:
    void SetUp() override
    {
        ViewsFixture::SetUp();
        // The class name must be registered before the dialog is created from its descriptor, or
        // there is nothing to build it with.
        m_factory->RegisterControlCreateFunction(L"Test.Dialog", &VX::CreateControlOf<LDialog>);
        Load(Skins);
        Open("root");
        VX::RCPtr<LControl> control;
        m_factory->CreateTopLevelControl(W("dialog"), control);
        dialog = RCPtr<LDialog>(dynamic_cast<LDialog*>(control.Get()));
        ASSERT_TRUE(dialog);
    }
    void TearDown() override
    {
        // The dialog is not part of the root's tree, so it is destroyed here on its own; the check
        // covers a SetUp that stopped before making it.
        if (dialog)
            dialog->Destroy();
        dialog = nullptr;
        ViewsFixture::TearDown();
    }

    // What the application does for each of its windows when the user picks another skin.
    void SwitchTo(std::int32_t index)
    {
        // The index follows the order in Skins, 0 for Tall and 1 for Short, and must be set first
        // because the descriptors are then taken from the current skin. A failed ASSERT here
        // leaves only this helper, not the calling test.
        m_factory->SetCurrentSkinIndex(index);
        ASSERT_EQ(m_factory->ApplySkinDescriptor(root.Get()), S_OK);
        ASSERT_EQ(m_factory->ApplySkinDescriptor(dialog.Get()), S_OK);
    }

    RCPtr<LDialog> dialog;
};

TEST_F(SkinSwitch, a_bar_moves_the_thumb_of_the_new_skin_along_the_new_channel)
{
    const RCPtr<LScrollbar> bar = Find<LScrollbar>("bar");
    const RCPtr<LScrollbar> plain = Find<LScrollbar>("plain");
    ASSERT_TRUE(bar && plain && plain->GetThumb());
    bar->SetVisibleFraction(0.25);
    bar->UpdateThumbSize();
    bar->SetNormalizedValue(0.5);
    // The reference is held across both switches, so the test can tell a kept thumb from a new one
    // with the same name.
    const RCPtr<LControl> thumb = Find("bar/channel/thumb");
    ASSERT_TRUE(thumb);
    // A quarter of the 200-pixel channel is 50, which leaves 150 of travel; value 0.5 puts the
    // thumb at 75.
    EXPECT_EQ(thumb->GetSize().y, 50.0);
    EXPECT_EQ(thumb->GetPosition().y, 75.0);

    SwitchTo(1);
    ASSERT_EQ(Find("bar/channel/thumb").Get(), thumb.Get()) << "kept by name";
    EXPECT_EQ(bar->GetThumb().Get(), thumb.Get());
    EXPECT_EQ(thumb->GetSize().y, 30.0) << "a quarter of the 120-pixel channel";
    EXPECT_EQ(thumb->GetPosition().y, 45.0) << "half of the 90 pixels of travel";
    bar->SetNormalizedValue(1.0);
    EXPECT_EQ(thumb->GetPosition().y, 90.0);

    EXPECT_FALSE(Find("plain/channel/thumb"));
    // The bar keeps its own reference to the thumb, so being gone from the tree is not enough: the
    // bar has to let go of it too.
    EXPECT_FALSE(plain->GetThumb()) << "the thumb the new skin dropped is out of the tree";

    SwitchTo(0);
    EXPECT_EQ(thumb->GetSize().y, 50.0);
    // The value 1.0 set under the other skin survives the switch: the travel is 150 again and the
    // thumb stands at its end.
    EXPECT_EQ(thumb->GetPosition().y, 150.0);
}

TEST_F(SkinSwitch, a_dialog_hears_the_buttons_the_new_skin_kept_and_lets_go_of_the_dropped_one)
{
    VX::LNotificationClient& client = *dialog;
    // The dialog holds one registration for each button it found by name, which makes the count a
    // measure of its bindings.
    ASSERT_EQ(client.GetRegistrationCount(), 2) << "OK and Cancel";
    ear->Listen(*dialog, L"NID_DIALOG_CLOSED");
    SwitchTo(1);
    EXPECT_FALSE(dialog->FindChildControl(W("buttonCancel")));
    EXPECT_EQ(client.GetRegistrationCount(), 1) << "Cancel went, and its binding with it";

    const RCPtr<LControl> ok = dialog->FindChildControl(W("buttonOK"));
    ASSERT_TRUE(ok);
    // Clicking the kept button shows that its binding still works after the switch, not just that
    // it is counted: the click sets the result and closes the dialog.
    ok->LeftClick(VX::LMouseButtonParam::Create(VX::LMouseButtonParam::Left, VX::Point(2, 2), 0, 0, 0, 0));
    EXPECT_EQ(dialog->GetResult(), LDialog::ResultOK);
    EXPECT_EQ(ear->Take(), "dialog:NID_DIALOG_CLOSED");
}

} // namespace
