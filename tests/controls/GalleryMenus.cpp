// The menus of the gallery: a menu bar built from the program's own menu table with File open
// and its "Send Program" submenu beside it, and a context menu with a checked item on a label.

#include "GallerySupport.h"
#include "ShippedMenuTable.h"

#include "framework/controls/ComboMenu.h"
#include "framework/controls/MainMenu.h"
#include "framework/controls/PopupMenu.h"
#include "framework/controls/detail/WindowPlacement.h"

#include <gtest/gtest.h>

namespace
{

using ControlsTest::Fill;

// Describes the exhibit "menus" as control markup, skin looks and texts, and drives it with keys.
// The registration at the end calls Controls, Strings and PopupXml while namespace-scope objects
// are being initialised, and passes Looks and Focused as functions to be called later. PopupXml is
// used twice, inside the bar's template entry and for the top-level context menu, so both menus
// share one row layout and one set of looks. Focused takes the two menus in turn: it opens one,
// moves the choice, keeps the area for the picture and closes it before going on.
constexpr std::uint32_t kInk = 0xFF20242Au;
constexpr std::uint32_t kPaper = 0xFFFFFFFFu;
constexpr std::uint32_t kHighlight = 0xFF2F6BC8u;
constexpr std::uint32_t kBar = 0xFFE6E9EEu;

// A pop-up with its rows; the row template is 20 high, its caption after the check box.
std::string PopupXml(const std::string& name, int y)
{
    // In the bar, y is 24, which puts the pop-up just below its 24 high entry and wholly outside
    // that parent, hence ClipToParent false. The rows are not focusable because the pop-up itself
    // must hold the focus: Focused checks this before it sends any key. The hot key label is
    // anchored by its right edge, 15 short of the row's right edge.
    return "<SubControl Class=\"Framework.PopupMenu\" Name=\"" + name + "\" YPositionAbs=\"" + std::to_string(y) +
           "\" XSizeAbs=\"70\" YSizeAbs=\"71\" ClipToParent=\"False\" Z_Order=\"50\">"
           "<Skin Name=\"popup\" LookList=\"GalleryMenuPopup\"/>"
           "<SubControl Class=\"Framework.MenuItem\" Name=\"templateItem\" XSizeToControl=\"Client\" XSizeRel=\"1\""
           " XSizeAbs=\"0\" YSizeAbs=\"20\"><Skin Name=\"row\" LookList=\"GalleryMenuRow\"/>"
           "<CreateParamList><CreateParam ID=\"NOT_FOCUSABLE\">true</CreateParam></CreateParamList>"
           "<SubControl Class=\"Framework.Label\" Name=\"hotKeyLabel\" XPositionRel=\"1\" XPositionAbs=\"-15\""
           " XPlacementAnchor=\"1\" XSizeAbs=\"70\" YPositionRel=\"0.5\" YPlacementAnchor=\"0.5\" YSizeAbs=\"16\">"
           "<Skin Name=\"hotKey\" LookList=\"GalleryMenuHotKey\"/></SubControl>"
           "<SubControl Class=\"Framework.Button\" Name=\"checkBox\" XPositionAbs=\"5\" XSizeAbs=\"10\""
           " YPositionRel=\"0.5\" YPlacementAnchor=\"0.5\" YSizeAbs=\"10\"><Skin Name=\"check\""
           " LookList=\"GalleryMenuCheck\"/></SubControl></SubControl></SubControl>";
}

void Looks(ControlsTest::SkinBuilder& skin)
{
    // The last number, 22, is the caption's margin; it clears the check box, which ends at 5 + 10
    // = 15.
    const Fill plain{kPaper, 0, kInk, 0.0f, 22};
    const Fill hover{kHighlight, 0, kPaper, 0.0f, 22};
    const Fill disabled{kPaper, 0, 0xFFA0A6AEu, 0.0f, 22};
    const Fill separator{0xFFD4D8DEu, 0, 0, 0.0f, 22};
    // The position in the list selects the state, so entries cannot be reordered. Counted from 0,
    // row look 6 is the greyed row and 13 the separator. The check list has the same fourteen
    // places: the first seven are transparent, so an unchecked row shows no mark, then comes one
    // in ink and six in white that stay visible on the highlight.
    skin.LookList("GalleryMenuRow", {plain, hover, hover, plain, hover, hover, disabled, hover, hover, hover, hover,
                                     hover, hover, separator})
        .LookList("GalleryMenuPopup", {{kPaper, 0xFF8A929Cu}})
        .LookList("GalleryMenuHotKey", {{0, 0, 0xFF6A7280u, 1.0f, 0}})
        .LookList("GalleryMenuCheck", {{0}, {0}, {0}, {0}, {0}, {0}, {0}, {kInk}, {kPaper}, {kPaper}, {kPaper},
                                       {kPaper}, {kPaper}, {kPaper}})
        .LookList("GalleryMenuBar", {{kBar}})
        .LookList("GalleryMenuEntry", {{kBar, 0, kInk}, {0xFFD0D8E4u, 0, kInk}, {kHighlight, 0, kPaper},
                                       {kBar, 0, 0xFFA0A6AEu}})
        .LookList("GalleryMenuTarget", {{0xFFF4F5F7u, 0xFFB8BEC6u, kInk}});
}

std::string Controls()
{
    return "<SubControl Class=\"Framework.MainMenu\" Name=\"mainMenu\" XSizeToControl=\"Client\" XSizeRel=\"1\""
           " XSizeAbs=\"0\" YSizeAbs=\"24\"><Skin Name=\"bar\" LookList=\"GalleryMenuBar\"/>"
           "<SubControl Class=\"Framework.ComboMenu\" Name=\"templateMenu\" XSizeAbs=\"52\" YSizeAbs=\"24\">"
           "<Skin Name=\"entry\" LookList=\"GalleryMenuEntry\"/>" + PopupXml("popupMenu", 24) +
           "</SubControl></SubControl>" + Gallery::LabelXml("target", 300, 30, 120, 24, "GalleryMenuTarget");
}

std::string Strings()
{
    return Gallery::Texts("Framework.Panel", "target", {{"LABEL", "Right-click me"}}) +
           Gallery::Texts("Framework.Panel", "mainMenu", ControlsTest::ShippedMenuTable());
}

// Each menu holds the focus for its picture, and the keys that reach it move its choice: first
// the context menu, then the bar's File menu with "Send Program" opened by its key.
void Focused(Gallery::Session& session)
{
    const VX::RCPtr<VX::LControl> target = session.Find("menus/target");
    ASSERT_TRUE(target);
    const VX::RCPtr<VX::LMenuDescriptor> menu = VX::LMenuDescriptor::Create();
    // Each index is the current end of the list, so the calls must stay in ascending order. Only
    // "Snap to grid" sets the last flag, which makes it the checked item.
    menu->InsertItem(0, VX::String(L"Cut"), VX::String(L"NID_CUT"), true, false);
    menu->InsertItem(1, VX::String(L"Copy"), VX::String(L"NID_COPY"), true, false);
    menu->InsertSeparator(2);
    menu->InsertItem(3, VX::String(L"Snap to grid"), VX::String(L"NID_SNAP"), true, true);
    menu->InsertItem(4, VX::String(L"Reset"), VX::String(L"NID_RESET"), false, false);
    menu->GetItem(0)->HotKeyText = VX::String(L"Ctrl+X");
    menu->GetItem(1)->HotKeyText = VX::String(L"Ctrl+C");
    ASSERT_EQ(target->ShowContextMenu(VX::ConstRCPtr<VX::LRefCountedObject>(menu.Get())), S_OK);
    // The name must be the one given to PopupXml in the registration's topLevel.
    const VX::RCPtr<VX::LPopupMenu> context(
        dynamic_cast<VX::LPopupMenu*>(target->FindChildControl(VX::String(L"contextMenu")).Get()));
    ASSERT_TRUE(context);
    const VX::RectT<double> at = target->GetRootRect();
    // Fixes the spot for the picture: 10 in from the label's left edge and 24 - 4 = 20 below its
    // top, so the menu overlaps the label by 4.
    VX::detail::PlaceInWindow(*context, VX::PointT<double>(at.x + 10, at.y + at.height - 4), context->GetSize());
    EXPECT_TRUE(context->HasFocus());
    // Starts the choice at row 0. The first Down then goes to row 1, and the second skips the
    // separator at 2 and lands on 3.
    context->SelectRange(0, -1, true);
    for (const char* keys : {"Down", "Down"})
        session.PressKeys(keys);
    EXPECT_TRUE(session.RunUntil([&] { return context->IsItemSelected(3); })) << "past the separator";
    // The area has to be taken while the menu is up, so this comes before Escape.
    session.Keep(context->GetRootRect());
    session.PressKeys("Escape");
    EXPECT_TRUE(session.RunUntil([&] { return !context->IsEffectivelyVisible(true); }));

    const VX::RCPtr<VX::LMainMenu> bar(dynamic_cast<VX::LMainMenu*>(session.Find("menus/mainMenu").Get()));
    ASSERT_TRUE(bar);
    // The count and the index of File below both depend on the shipped menu table; a menu added
    // there or moved to the front changes them.
    ASSERT_EQ(bar->GetMenuCount(), 2);
    const VX::RCPtr<VX::LComboMenu> file = bar->GetMenu(0);
    ASSERT_EQ(file->ShowDropDown(true), S_OK);
    const VX::RCPtr<VX::LPopupMenu> popup = file->GetPopupMenu();
    EXPECT_TRUE(popup->HasFocus());
    popup->SelectRange(0, -1, true);
    session.PressKeys("Right");
    // No submenu exists until the key has been handled, so the null test must come before
    // HasFocus. Right acts on the selected row, which is why row 0 is selected first.
    ASSERT_TRUE(session.RunUntil([&] { return popup->GetOpenSubmenu() && popup->GetOpenSubmenu()->HasFocus(); }));
    const VX::RCPtr<VX::LPopupMenu> submenu = popup->GetOpenSubmenu();
    for (const char* keys : {"Down", "Down"})
        session.PressKeys(keys);
    EXPECT_TRUE(session.RunUntil([&] { return submenu->IsItemSelected(2) && submenu->IsEffectivelyVisible(true); }));
    // One rectangle around the bar entry, its pop-up and the submenu, measured before the
    // drop-down closes.
    session.Keep(Gallery::Union(Gallery::Union(file->GetRootRect(), popup->GetRootRect()), submenu->GetRootRect()));
    ASSERT_EQ(file->ShowDropDown(false), S_OK);
}

const Gallery::Registration kMenus{{
    .name = "menus",
    .caption = "Menus",
    .order = 900,
    .width = 436,
    .height = 160,
    .looks = Looks,
    .controls = Controls(),
    .strings = Strings(),
    .topLevel = PopupXml("contextMenu", 0),
    .focused = Focused,
}};

} // namespace
