// The checked combo box: its looks tell whether any item is checked, its own check box mirrors
// the selected item, the open list's checks reach its listeners once each, the icon variant, and
// a list that is no checked list leaving it inert.

#include "ListBoxTestSupport.h"

#include "framework/controls/CheckedComboBox.h"
#include "framework/controls/CheckedListBox.h"
#include "framework/render/Bitmap.h"
#include "framework/render/Look.h"
#include "framework/render/VisualPart.h"
#include "platform/Resources.h"

#include <optional>

namespace
{

using namespace ListTest;
using VX::LCheckedComboBox;
using VX::LCheckedListBox;
using VX::RCPtr;

// A macro rather than a constant, so that it can be used wherever a string literal is needed. The
// row is 20 high and 16 narrower than the list's client area; its check box of 14 is centred
// vertically, which leaves 3 above and below.
#define VX_BOX_TEMPLATE                                                                                              \
    "<SubControl Class=\"Framework.CheckedListBoxItem\" Name=\"templateItem\" XSizeToControl=\"Client\""             \
    " XSizeRel=\"1\" XSizeAbs=\"-16\" YSizeAbs=\"20\"><Skin Name=\"row\" LookList=\"Rows\"/>"                          \
    " <SubControl Class=\"Framework.Button\" Name=\"checkBox\" XPositionAbs=\"3\" XSizeAbs=\"14\""                      \
    "  YPositionRel=\"0.5\" YPlacementAnchor=\"0.5\" YSizeAbs=\"14\"><Skin Name=\"box\" LookList=\"Box\"/>"            \
    " </SubControl></SubControl>"

// A combo box 150 x 20 with its own check box; its 14 looks are the row looks, told apart by index.
std::string Combo(const char* className, const char* name, int y, const char* listClass, const char* listLooks,
                  const char* rowTemplate)
{
    // Only the class names, the list's looks and the row template vary, so any difference in
    // behaviour between the combo boxes comes from these. The list starts hidden at the bottom
    // edge of a box only 20 high, so it must not be clipped to its parent or nothing of it would
    // show.
    return std::string("<SubControl Class=\"") + className + "\" Name=\"" + name + "\" XPositionAbs=\"20\"" +
           " YPositionAbs=\"" + std::to_string(y) + "\" XSizeAbs=\"150\" YSizeAbs=\"20\" TabStop=\"1\">"
           "<Skin Name=\"c\" LookList=\"Rows\"/>"
           "<SubControl Class=\"" + listClass + "\" Name=\"listBox\" IsVisible=\"False\" ClipToParent=\"False\""
           " Z_Order=\"5\" XSizeToControl=\"Parent\" XSizeRel=\"1\" XSizeAbs=\"0\" YPositionToControl=\"Parent\""
           " YPositionRel=\"1\" YSizeAbs=\"80\"><Skin Name=\"l\" LookList=\"" + listLooks + "\"/>" VX_LIST_BAR +
           rowTemplate + "</SubControl>"
           "<SubControl Class=\"Framework.Button\" Name=\"checkBox\" XPositionAbs=\"2\" XSizeAbs=\"14\""
           " YPositionAbs=\"3\" YSizeAbs=\"14\"><Skin Name=\"box\" LookList=\"Box\"/></SubControl></SubControl>";
}

// Three combo boxes with different lists: a checked list, an icon list, and a plain list box under
// a checked combo box. The last pairing is wrong on purpose, to reach the case where no checked
// list is found.
std::string Skin()
{
    return "<R><Application Name=\"Product\">" VX_LIST_LOOKS "<Skins><Skin Name=\"Only\">"
           "<SubControl Class=\"Test.Control\" Name=\"root\" XSizeAbs=\"400\" YSizeAbs=\"300\">"
           "<Skin Name=\"root\" LookList=\"Back\"/>" +
           Combo("Framework.CheckedComboBox", "checked", 20, "Framework.CheckedListBox", "List", VX_BOX_TEMPLATE) +
           Combo("Framework.ComboBoxWithIcons", "icons", 150, "Framework.ListBoxWithIcons", "Icons", VX_BOX_TEMPLATE) +
           Combo("Framework.CheckedComboBox", "plain", 200, "Framework.ListBox", "List",
                 VX_LIST_TEMPLATE("Framework.ListBoxItem")) +
           "</SubControl></Skin></Skins></Application></R>";
}

class CheckedCombos : public ListFixture
{
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        // The strip is registered before the skin is loaded, so that the icons can be found then.
        // The registration lives as long as the fixture object, which outlasts TearDown.
        m_icons.emplace(VX::Platform::RegisterResource(VX::Platform::kImageResourceType, "ICONS_PNG", IconStrip()));
        Load(Skin());
        Open("root");
        combo = Find<LCheckedComboBox>("checked");
        ASSERT_TRUE(combo);
        ASSERT_TRUE(combo->GetCheckedList());
        list = combo->GetCheckedList();
        // Inserting at the current count appends, so Mute is item 0, Solo 1 and Arm 2.
        for (const char* item : {"Mute", "Solo", "Arm"})
            list->AddTextItem(list->GetItemCount(), W(item));
        ear->Listen(*combo, L"NID_ITEM_CHECK_CHANGE");
        // Each check change is kept as "index=value", such as "2=1". A notification without an
        // indexed payload adds nothing to the list.
        ear->onHeard = [this](VX::LNotificationDistributor*, VX::LNotification* notification) {
            if (auto param = notification->GetPayloadAs<VX::LIndexedDataWithValueParam>())
                payloads.push_back(std::to_string(param->Index) + "=" + std::to_string(static_cast<int>(param->Value)));
        };
    }
    void TearDown() override
    {
        // Both references go before the base class tears down, so that the fixture keeps neither
        // the combo box nor its list.
        combo = nullptr;
        list = nullptr;
        ListFixture::TearDown();
    }

    // This is the box on the combo box itself; the check boxes on the list's rows bear the same
    // name.
    VX::RCPtr<VX::LControl> OwnBox() { return combo->FindChildControl(W("checkBox")); }
    // The list must be open, as the click goes to the place of the row's check box. Row and item
    // numbers agree only while the list is not scrolled, which holds for three items.
    void ClickListBox(std::uint32_t row) { ClickCentre(*list->GetRowControl(row)->GetCheckBox()); }

    RCPtr<LCheckedComboBox> combo;
    RCPtr<LCheckedListBox> list;
    std::vector<std::string> payloads;

private:
    std::optional<VX::Platform::ResourceRegistration> m_icons;
};

TEST_F(CheckedCombos, the_looks_tell_whether_any_item_is_checked_and_each_check_is_passed_on_once)
{
    // The looks come in two sets of seven: 0 to 6 while nothing is checked, and the same states
    // again from 7 to 13 once any item is.
    EXPECT_LT(combo->GetActiveLookIndex(), 7) << "nothing checked";
    combo->ShowDropDown(true);
    ASSERT_TRUE(combo->IsDropDownOpen());
    const std::int32_t openLook = combo->GetActiveLookIndex();
    EXPECT_GE(openLook, 4);
    EXPECT_LE(openLook, 5);

    struct Step
    {
        std::uint32_t row;
        const char* payload;
        bool anyChecked;
    };
    // Item 0 is switched off while item 2 is still on, so the third step shows that one remaining
    // check is enough. Only the fourth step, which clears the last one, returns the box to the
    // lower set.
    const Step steps[] = {{0, "0=1", true}, {2, "2=1", true}, {0, "0=0", true}, {2, "2=0", false}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.payload);
        payloads.clear();
        ClickListBox(step.row);
        EXPECT_EQ(ear->Take(), "checked:NID_ITEM_CHECK_CHANGE");
        // Comparing the whole vector also catches a check that is passed on twice.
        EXPECT_EQ(payloads, std::vector<std::string>{step.payload});
        const std::int32_t look = combo->GetActiveLookIndex();
        EXPECT_EQ(look >= 7, step.anyChecked) << look;
        // The remainder takes the checked offset away: looks 11 and 12 become 4 and 5, the open
        // pair. A click on a check box therefore has not closed the list.
        EXPECT_EQ(look % 7 >= 4 && look % 7 <= 5, true) << "still the open look: " << look;
    }

    // The check is set by code this time, and the looks have to follow it just as they follow a
    // click. Closed looks 0 to 3 plus the offset of 7 give the range 7 to 10.
    list->SetItemChecked(1, true);
    combo->ShowDropDown(false);
    EXPECT_FALSE(combo->IsDropDownOpen());
    EXPECT_GE(combo->GetActiveLookIndex(), 7) << "closed with an item checked";
    EXPECT_LE(combo->GetActiveLookIndex(), 10);
}

TEST_F(CheckedCombos, its_check_box_mirrors_the_selected_item_and_minus_one_clears_only_the_image)
{
    const VX::ConstRCPtr<VX::LBitmap> image =
        VX::LBitmap::CreateFilledBitmap(VX::PointT<std::int32_t>(4, 4), VX::Color::FromARGB(0xFF102030u));
    // The check and the image are both set before item 1 is selected, so the selection alone has
    // to carry them to the combo box's own check box.
    list->SetItemChecked(1, true);
    list->SetItemImage(1, image);
    // Writes one letter for each look, "I" with an overlay and "." without, so one comparison
    // covers all looks of the box.
    const auto overlays = [this]() {
        std::string text;
        for (std::uint32_t look = 0; look < OwnBox()->GetLookCount(); ++look)
            text += OwnBox()->GetLook(look)->GetOverlayPart() ? "I" : ".";
        return text;
    };
    ASSERT_EQ(OwnBox()->GetLookCount(), 14u);

    EXPECT_EQ(combo->SetSelectedIndex(1), 1);
    EXPECT_EQ(OwnBox()->GetNormalizedValue(), 1.0);
    EXPECT_EQ(overlays(), "IIIIIIIIIIIIII");
    // The pointers are compared: the box shows the very bitmap given to the item, not a copy with
    // the same pixels.
    EXPECT_EQ(OwnBox()->GetLook(9)->GetOverlayPart()->GetContentRef().Get(), image.Get());

    // Item 1 was checked, so a value still at 1.0 afterwards shows that dropping the selection
    // leaves the value untouched.
    EXPECT_EQ(combo->SetSelectedIndex(-1), -1);
    EXPECT_EQ(overlays(), "..............");
    EXPECT_EQ(OwnBox()->GetNormalizedValue(), 1.0) << "the value stays";

    // Item 2 has neither a check nor an image, so both the value and the overlays must now come
    // out empty.
    EXPECT_EQ(combo->SetSelectedIndex(2), 2);
    EXPECT_EQ(OwnBox()->GetNormalizedValue(), 0.0);
    EXPECT_EQ(overlays(), "..............");
    // Index 9 is past the last item, 2, and is treated as no selection.
    EXPECT_EQ(combo->SetSelectedIndex(9), -1);
    EXPECT_EQ(OwnBox()->GetNormalizedValue(), 0.0);
    // Neither the check set by code nor the mirrored value counts as a check change for the
    // listeners.
    EXPECT_EQ(ear->Take(), "");
}

TEST_F(CheckedCombos, the_icon_variant_shows_the_selected_items_icon_in_a_passive_box)
{
    const RCPtr<LCheckedComboBox> icons = Find<LCheckedComboBox>("icons");
    ASSERT_TRUE(icons);
    ASSERT_TRUE(icons->GetCheckedList());
    EXPECT_TRUE(icons->IsCheckBoxPassive());
    EXPECT_FALSE(combo->IsCheckBoxPassive());
    const RCPtr<LCheckedListBox> iconList = icons->GetCheckedList();
    ASSERT_EQ(iconList->GetIconImages().size(), 3u);
    for (const char* item : {"Mute", "Solo", "Arm"})
        iconList->AddTextItem(iconList->GetItemCount(), W(item));
    // Three icons for three items, so the item at index 2 shows the icon at index 2.
    icons->SetSelectedIndex(2);
    const VX::RCPtr<VX::LControl> box = icons->FindChildControl(W("checkBox"));
    ASSERT_TRUE(box->GetLook(0)->GetOverlayPart());
    const VX::ConstRCPtr<VX::LBitmap>& shown = box->GetLook(0)->GetOverlayPart()->GetContentRef();
    // The combo box shares the list's bitmap and does not load its own.
    EXPECT_EQ(shown.Get(), iconList->GetIconImages()[2].Get());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->GetPixel(4, 4).ToARGB(), 0xFF2040E0u) << "the strip's third icon, blue";
}

TEST_F(CheckedCombos, a_list_that_is_no_checked_list_leaves_the_control_inert)
{
    // The line was written while SetUp opened the skin, so it is there before the test does
    // anything.
    EXPECT_NE(DebugText().find("\"plain\": its \"listBox\" is no checked list"), std::string::npos) << DebugText();
    const RCPtr<LCheckedComboBox> plain = Find<LCheckedComboBox>("plain");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->GetCheckedList());
    EXPECT_FALSE(plain->IsEnabled(false));
    EXPECT_EQ(plain->SetSelectedIndex(0), -1) << "its list is empty";
    EXPECT_EQ(plain->GetSelectedIndex(), -1);
    // Called directly, because choosing a look must also work without a checked list. It then
    // counts as nothing checked and stays in the lower set.
    plain->SelectLookForState();
    EXPECT_LT(plain->GetActiveLookIndex(), 7);
}

} // namespace
