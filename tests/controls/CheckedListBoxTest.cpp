// The checked list box: check boxes on scrolled rows report their own item once, binding and
// scrolling report nothing, the click-only mode, the checked count through the item changes, the
// icons of the icon variant, and the row highlighted while its check box is pointed at.

#include "ListBoxTestSupport.h"

#include "framework/controls/Button.h"
#include "framework/controls/CheckedListBox.h"
#include "framework/render/Bitmap.h"
#include "framework/render/Look.h"
#include "framework/render/VisualPart.h"
#include "platform/Resources.h"

#include <optional>

namespace
{

using namespace ListTest;
using VX::LCheckedListBox;
using VX::LCheckedListBoxItem;
using VX::RCPtr;

// Has to stay a string literal, because it is joined to its neighbours when the skin constant
// below is compiled. The check box of 14 is centred in the row's 20, and the row is 16 narrower
// than the client area.
#define VX_CHECKED_TEMPLATE                                                                                          \
    "<SubControl Class=\"Framework.CheckedListBoxItem\" Name=\"templateItem\" XSizeToControl=\"Client\""             \
    " XSizeRel=\"1\" XSizeAbs=\"-16\" YSizeAbs=\"20\"><Skin Name=\"row\" LookList=\"Rows\"/>"                          \
    " <SubControl Class=\"Framework.Button\" Name=\"checkBox\" XPositionAbs=\"3\" XSizeAbs=\"14\""                      \
    "  YPositionRel=\"0.5\" YPlacementAnchor=\"0.5\" YSizeAbs=\"14\"><Skin Name=\"box\" LookList=\"Box\"/>"            \
    " </SubControl></SubControl>"

// Both lists are 100 high with rows of 20, so each shows five rows. They share the row template
// and differ in class and looks, which puts the icon variant's behaviour down to these two.
const char* const Skin = "<R><Application Name=\"Product\">" VX_LIST_LOOKS "<Skins><Skin Name=\"Only\">"
    "<SubControl Class=\"Test.Control\" Name=\"root\" XSizeToControl=\"Active Window\" XSizeRel=\"1\" XSizeAbs=\"0\""
    " YSizeToControl=\"Active Window\" YSizeRel=\"1\" YSizeAbs=\"0\"><Skin Name=\"root\" LookList=\"Back\"/>"
    " <SubControl Class=\"Framework.CheckedListBox\" Name=\"checks\" XPositionAbs=\"10\" YPositionAbs=\"10\""
    "  XSizeAbs=\"136\" YSizeAbs=\"100\"><Skin Name=\"list\" LookList=\"List\"/>"
    VX_LIST_BAR VX_CHECKED_TEMPLATE "</SubControl>"
    " <SubControl Class=\"Framework.ListBoxWithIcons\" Name=\"icons\" XPositionAbs=\"160\" YPositionAbs=\"10\""
    "  XSizeAbs=\"136\" YSizeAbs=\"100\"><Skin Name=\"icons\" LookList=\"Icons\"/>"
    VX_LIST_BAR VX_CHECKED_TEMPLATE "</SubControl>"
    "</SubControl></Skin></Skins></Application></R>";

// Gives the list named "icons" its five items, two more than there are icons. The other list has
// no table here and is filled in SetUp.
const char* const Strings = "<Root><StringTable ID=\"Test.Control|icons\">"
    "<String ID=\"ITEM.0\"><Locale LCID=\"0x0409\">zero</Locale></String>"
    "<String ID=\"ITEM.1\"><Locale LCID=\"0x0409\">one</Locale></String>"
    "<String ID=\"ITEM.2\"><Locale LCID=\"0x0409\">two</Locale></String>"
    "<String ID=\"ITEM.3\"><Locale LCID=\"0x0409\">three</Locale></String>"
    "<String ID=\"ITEM.4\"><Locale LCID=\"0x0409\">four</Locale></String>"
    "</StringTable></Root>";

class CheckedLists : public ListFixture
{
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        // Done before the skin is loaded, since the icon looks draw on this strip. The optional
        // keeps the registration until the fixture object is destroyed, after TearDown.
        m_icons.emplace(VX::Platform::RegisterResource(VX::Platform::kImageResourceType, "ICONS_PNG", IconStrip()));
        Load(Skin, Strings);
        Open("root");
        checks = Find<LCheckedListBox>("checks");
        ASSERT_TRUE(checks);
        // Fifty items on five rows make ten pages, enough for a row to show quite different items
        // as the list scrolls.
        for (std::uint32_t i = 0; i < 50; ++i)
            checks->AddTextItem(i, W("c" + std::to_string(i)));
        // Listening starts after the items have been added, and covers both check notifications,
        // so that a test can tell which of the two was sent.
        ear->Listen(*checks, L"NID_ITEM_CHECK_CHANGE");
        ear->Listen(*checks, L"NID_ITEM_CHECKBOX_CLICKED");
        ear->Listen(*checks, L"NID_SELECTION_CHANGE");
        // Keeps "item=value" for notifications with an indexed payload; others are heard by name
        // only.
        ear->onHeard = [this](VX::LNotificationDistributor*, VX::LNotification* notification) {
            if (auto param = notification->GetPayloadAs<VX::LIndexedDataWithValueParam>())
                payloads.push_back(std::to_string(param->Index) + "=" + std::to_string(static_cast<int>(param->Value)));
        };
    }
    void TearDown() override
    {
        // The list is let go before the base class tears down.
        checks = nullptr;
        ListFixture::TearDown();
    }

    // Takes a row number, not an item number. With item 10 at the top, row 2 belongs to item 12.
    VX::Point BoxCentre(std::uint32_t row) { return Centre(*checks->GetRowControl(row)->GetCheckBox()); }
    void ClickBox(std::uint32_t row) { Click(BoxCentre(row)); }

    RCPtr<LCheckedListBox> checks;
    std::vector<std::string> payloads;

private:
    std::optional<VX::Platform::ResourceRegistration> m_icons;
};

TEST_F(CheckedLists, a_check_box_on_a_scrolled_row_reports_its_own_item_once_and_binding_and_scrolling_report_nothing)
{
    ASSERT_EQ(checks->GetRowCount(), 5u);
    EXPECT_EQ(ear->Take(), "") << "filling the rows told nothing";
    checks->OnKeyDown(Key(0x20220000)); // Page Down
    checks->OnKeyDown(Key(0x20220000));
    // Each Page Down moves on by a full page of five rows, from 0 to 5 to 10.
    const std::uint32_t first = checks->GetFirstVisible();
    ASSERT_EQ(first, 10u);
    EXPECT_EQ(ear->Take(), "");

    ClickBox(2);
    // The click first selects the item and then checks it, and the listeners hear both in that
    // order, once each.
    EXPECT_EQ(ear->Take(), "checks:NID_SELECTION_CHANGE checks:NID_ITEM_CHECK_CHANGE");
    // The number is the item's, 10 + 2, and not the row's. Two notifications but one entry also
    // show that the selection change brings no indexed payload.
    EXPECT_EQ(payloads, std::vector<std::string>{"12=1"});
    EXPECT_TRUE(checks->IsItemChecked(12));
    EXPECT_TRUE(checks->IsItemSelected(12));
    EXPECT_EQ(checks->GetCheckedCount(), 1);

    // Scrolled away and back, the rows show each item's own state and say nothing.
    payloads.clear();
    // With item 5 at the top, row 2 now stands for item 7. The box that was just checked has to
    // take on that item's state instead of keeping its own.
    checks->OnKeyDown(Key(0x20210000)); // Page Up
    EXPECT_EQ(checks->GetRowControl(2)->GetCheckBox()->GetNormalizedValue(), 0.0) << "item 7 is not checked";
    checks->OnKeyDown(Key(0x20220000));
    EXPECT_EQ(checks->GetRowControl(2)->GetCheckBox()->GetNormalizedValue(), 1.0);
    // Row 1 shows item 11 at this point, so its box must follow a check made by code at once,
    // without a notification.
    checks->SetItemChecked(11, true);
    EXPECT_EQ(checks->GetRowControl(1)->GetCheckBox()->GetNormalizedValue(), 1.0);
    EXPECT_EQ(ear->Take(), "");
    EXPECT_TRUE(payloads.empty());

    // Clicked again, it goes off.
    ClickBox(2);
    EXPECT_EQ(ear->Take(), "checks:NID_ITEM_CHECK_CHANGE") << "the item was selected already";
    EXPECT_EQ(payloads, std::vector<std::string>{"12=0"});
    // The one left is item 11, checked by code above.
    EXPECT_EQ(checks->GetCheckedCount(), 1);
}

TEST_F(CheckedLists, without_auto_check_a_click_is_reported_and_the_listener_decides)
{
    // The first call changes the mode and returns S_OK; the second finds it set already and
    // returns 1.
    EXPECT_EQ(checks->SetAutoCheck(false), S_OK);
    EXPECT_EQ(checks->SetAutoCheck(false), 1);
    ClickBox(1);
    EXPECT_EQ(ear->Take(), "checks:NID_SELECTION_CHANGE checks:NID_ITEM_CHECKBOX_CLICKED");
    // The payload holds the state as it is at the click, still 0, since changing it is left to the
    // listener.
    EXPECT_EQ(payloads, std::vector<std::string>{"1=0"}) << "the box did not toggle itself";
    EXPECT_FALSE(checks->IsItemChecked(1));
    EXPECT_EQ(checks->GetCheckedCount(), 0);

    checks->SetAutoCheck(true);
    payloads.clear();
    // Item 1 has been selected since the first click, so no selection change comes with this one.
    ClickBox(1);
    EXPECT_EQ(payloads, std::vector<std::string>{"1=1"});
    EXPECT_EQ(ear->Take(), "checks:NID_ITEM_CHECK_CHANGE");
}

TEST_F(CheckedLists, the_checked_count_follows_setting_hiding_swapping_removing_and_resizing)
{
    // Item 3 is set twice but must count once. Item 41 counts although it is hidden, and 99 is
    // past the 50 items and is ignored, which leaves 3, 40 and 41.
    checks->SetItemChecked(3, true);
    checks->SetItemChecked(3, true);
    checks->SetItemChecked(40, true);
    checks->SetItemHidden(41, true);
    checks->SetItemChecked(41, true);
    checks->SetItemChecked(99, true);
    EXPECT_EQ(checks->GetCheckedCount(), 3);
    EXPECT_FALSE(checks->IsItemChecked(99));

    const VX::ConstRCPtr<VX::LBitmap> image = VX::LBitmap::CreateFilledBitmap(VX::PointT<std::int32_t>(4, 4), VX::Color::FromARGB(0xFF102030u));
    checks->SetItemImage(3, image);
    // The check and the image belong to the item and move with it, so item 4 now has both and item
    // 3 neither.
    checks->SwapItems(3, 4);
    EXPECT_FALSE(checks->IsItemChecked(3));
    EXPECT_TRUE(checks->IsItemChecked(4));
    EXPECT_EQ(checks->GetItemImage(4).Get(), image.Get());
    EXPECT_FALSE(checks->GetItemImage(3));
    // Index 50 is the first one past the end; asking for its image gives null.
    EXPECT_FALSE(checks->GetItemImage(50));

    // Removes the checked item itself. The two others move down to 39 and 40 and stay checked.
    checks->RemoveItem(4);
    EXPECT_EQ(checks->GetCheckedCount(), 2);
    // Cutting the list to ten drops both remaining checks, and growing it again must not bring any
    // of them back.
    checks->SetItemCount(10);
    EXPECT_EQ(checks->GetCheckedCount(), 0);
    checks->SetItemCount(20);
    EXPECT_FALSE(checks->IsItemChecked(15));
    EXPECT_EQ(checks->GetCheckedCount(), 0);
    EXPECT_EQ(ear->Take(), "");
}

TEST_F(CheckedLists, the_icon_variant_cycles_its_icons_through_the_items_and_its_boxes_let_the_pointer_through)
{
    const RCPtr<LCheckedListBox> icons = Find<LCheckedListBox>("icons");
    ASSERT_TRUE(icons);
    ASSERT_EQ(icons->GetIconImages().size(), 3u);
    // The icons of the skin's strip, in their order: red, green, blue.
    const std::uint32_t strip[] = {0xFFE02020u, 0xFF20A040u, 0xFF2040E0u};
    // The pixel at (4, 4) of each icon is compared, which proves that the strip was cut into three
    // and kept in order.
    for (std::size_t i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(icons->GetIconImages()[i]) << i;
        EXPECT_EQ(icons->GetIconImages()[i]->GetPixel(4, 4).ToARGB(), strip[i]) << "icon " << i;
    }
    EXPECT_TRUE(icons->AreCheckBoxesPassive());
    EXPECT_FALSE(checks->AreCheckBoxesPassive());
    EXPECT_TRUE(checks->GetIconImages().empty()) << "the plain list has no fourth look";
    // Five items share three icons, so the items 0 to 4 get the icons 0, 1, 2, 0 and 1. Both the
    // box's overlay and the item's own image must be that same bitmap.
    for (std::uint32_t item = 0; item < 5; ++item)
    {
        const VX::RCPtr<VX::LControl> box = icons->GetRowControl(item)->GetCheckBox();
        const VX::ConstRCPtr<VX::LVisualPart>& overlay = box->GetLook(0)->GetOverlayPart();
        ASSERT_TRUE(overlay) << item;
        EXPECT_EQ(overlay->GetContentRef().Get(), icons->GetIconImages()[item % 3].Get()) << item;
        EXPECT_EQ(icons->GetItemImage(item).Get(), icons->GetIconImages()[item % 3].Get()) << item;
    }
    // Past the last item the box is hidden and shows nothing.
    const VX::RCPtr<VX::LControl> spare = icons->GetRowControl(4)->GetCheckBox();
    // Row 4 loses its item but the control is still held here, so its old icon would be seen if it
    // had not been cleared.
    icons->SetItemCount(4);
    EXPECT_FALSE(spare->IsEffectivelyVisible(false));
    EXPECT_FALSE(spare->GetLook(0)->GetOverlayPart());

    // A press on a passive box is a press on its row.
    ear->Listen(*icons, L"NID_ITEM_CHECK_CHANGE");
    ear->Listen(*icons, L"NID_SELECTION_CHANGE");
    // The press goes 4 pixels inside the box's corner, well within its 14 x 14, so it really
    // starts on the check box and not beside it.
    const VX::RectT<double> box = icons->GetRowControl(1)->GetCheckBox()->GetRootRect();
    pointer.Press(static_cast<std::int32_t>(box.x) + 4, static_cast<std::int32_t>(box.y) + 4);
    pointer.Release(static_cast<std::int32_t>(box.x) + 4, static_cast<std::int32_t>(box.y) + 4);
    EXPECT_EQ(ear->Take(), "icons:NID_SELECTION_CHANGE");
    EXPECT_TRUE(icons->IsItemSelected(1));
    EXPECT_FALSE(icons->IsItemChecked(1));
}

TEST_F(CheckedLists, pointing_at_a_check_box_highlights_its_row)
{
    const RCPtr<LCheckedListBoxItem> row = checks->GetRowControl(1);
    const VX::Point box = BoxCentre(1);
    Move(box.x, box.y);
    // The window takes the check box as the control pointed at, so the row has to be told of it to
    // show its own hover look.
    EXPECT_EQ(window->GetHoverControl().Get(), row->GetCheckBox().Get());
    EXPECT_EQ(row->GetActiveLookIndex(), 1) << "the row's hover look";
    // Still on the same row but to the right of its box: the control pointed at changes, while the
    // row's look must not.
    Move(box.x + 40, box.y);
    EXPECT_EQ(window->GetHoverControl().Get(), row.Get());
    EXPECT_EQ(row->GetActiveLookIndex(), 1);
    // This point lies outside both lists, so the highlight has to go.
    Move(300, 250);
    EXPECT_EQ(row->GetActiveLookIndex(), 0);
    // The row has 14 looks, 0 to 13, so 7 is taken and 14 is refused.
    EXPECT_TRUE(row->SetRowLook(7));
    EXPECT_EQ(row->GetActiveLookIndex(), 7);
    EXPECT_FALSE(row->SetRowLook(14));
    EXPECT_EQ(row->SetCheckBoxLook(8, 0), S_OK);
    EXPECT_EQ(row->GetCheckBox()->GetActiveLookIndex(), 8);
}

} // namespace
