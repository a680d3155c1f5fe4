// The lists of the gallery: a list of forty programs scrolled to its middle with one row chosen
// by the pointer and one highlighted, and a list with icons whose check boxes show them.

#include "GallerySupport.h"

#include "framework/controls/CheckedListBox.h"
#include "framework/controls/ListBox.h"
#include "platform/Resources.h"
#include "platform/testing/PngEncoder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

using ControlsTest::Fill;

// Shows two lists side by side, one of forty programs with a scroll bar and one whose rows carry
// icon check boxes. The icons are drawn in code, encoded as PNG and registered as an image
// resource, which the skin parts then cut into three. Controls and Strings supply the layout and
// the item texts under the same control names, and Drive scrolls, chooses, highlights and checks
// items through the pointer and the list's own methods. Many names are shared as plain text
// between the XML, the look lists and the paths, so they have to change together.
constexpr int kRowHeight = 20;

// Three 12 x 12 icons side by side: a red dot, an amber square, a green triangle, on clear.
std::vector<std::uint8_t> IconStrip()
{
    // One row of the strip is 36 pixels, so each icon is written at y * 36 plus its own offset of
    // 0, 12 or 24. Pixels no shape covers stay 0, fully transparent.
    std::vector<std::uint32_t> pixels(36 * 12, 0u);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
        {
            // The centre of a 12 pixel cell lies at 5.5, between two pixels; doubling keeps the
            // distances whole. The limit of 100 is then (2 * 5) squared, a radius of 5. In row 5,
            // x = 1 gives 81 + 1 = 82 and is painted, x = 0 gives 121 + 1 = 122 and stays clear.
            const int dx = 2 * x - 11;
            const int dy = 2 * y - 11;
            if (dx * dx + dy * dy <= 100)
                pixels[static_cast<std::size_t>(y * 36 + x)] = 0xFFD83A2Eu;
            if (x >= 1 && x <= 10 && y >= 1 && y <= 10)
                pixels[static_cast<std::size_t>(y * 36 + 12 + x)] = 0xFFE8A020u;
            // The triangle widens downwards from its tip: row 1 has only x = 6, row 2 has 5 to 7,
            // and row 11 has 1 to 11.
            if (y >= 1 && 2 * std::abs(x - 6) <= y)
                pixels[static_cast<std::size_t>(y * 36 + 24 + x)] = 0xFF2E9E4Au;
        }
    return VX::Platform::Testing::EncodePng(36, 12, pixels);
}

// The strip is made and registered during static initialisation. The icon parts in the skin refer
// to it as "::gallery_list_icons.png", so a new name is needed in both places.
const VX::Platform::ResourceRegistration kIcons =
    VX::Platform::RegisterResource(VX::Platform::kImageResourceType, "GALLERY_LIST_ICONS_PNG", IconStrip());

// Rows: plain, hover, pressed; the same for the alternate look; disabled; then chosen.
std::vector<Fill> RowLooks(int indent)
{
    const Fill plain{0xFFFFFFFFu, 0, 0xFF20242Au, 0.0f, indent};
    const Fill hover{0xFFDCE8F8u, 0, 0xFF20242Au, 0.0f, indent};
    const Fill pressed{0xFFB8CEEEu, 0, 0xFF20242Au, 0.0f, indent};
    const Fill disabled{0xFFF1F2F4u, 0, 0xFFA0A6AEu, 0.0f, indent};
    const Fill chosen{0xFF2F6BC8u, 0, 0xFFFFFFFFu, 0.0f, indent};
    const Fill chosenHover{0xFF3F7BD8u, 0, 0xFFFFFFFFu, 0.0f, indent};
    // Indexes 7 to 13 repeat the order of the first seven for a chosen row. A pressed chosen row
    // looks like a hovered one, and a disabled row looks the same chosen or not.
    return {plain, hover, pressed, plain, hover, pressed, disabled,
            chosen, chosenHover, chosenHover, chosen, chosenHover, chosenHover, disabled};
}

std::vector<Fill> BoxLooks()
{
    const Fill off{0xFFFFFFFFu, 0xFF8A929Cu};
    const Fill on{0xFFBFD4F2u, 0xFF2F6BC8u};
    return {off, off, off, off, off, off, off, on, on, on, on, on, on, on};
}

// The field inside a frame, so that the rows, placed in the client area, leave the frame showing.
// Its parts are the fill look "GalleryListField"'s.
std::string FramedField()
{
    // These part names follow SkinBuilder's scheme, "P" and the colour in hex. The parts exist
    // only if some look list uses the same colours, so a colour changed here must also change in
    // "GalleryListField", or the look names a part that the skin does not define.
    const std::string fill = "P" + ControlsTest::Hex(0xFFF7F8FAu);
    const std::string frame = "P" + ControlsTest::Hex(0xFF8A929Cu);
    // The fill is inset by one pixel on each side, unlike SkinBuilder's own client fill, which
    // covers the whole control.
    return "<ClientPart Name=\"" + fill + "\" OffsetLeft=\"1\" OffsetTop=\"1\" OffsetRight=\"-1\" OffsetBottom=\"-1\"/>"
           "<NonClientParts>"
           "<NonClientPart Name=\"" + frame + "\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\" Height=\"1\"/>"
           "<NonClientPart Name=\"" + frame + "\" OffsetLeft=\"0\" OffsetBottom=\"0\" OffsetRight=\"0\" Height=\"1\"/>"
           "<NonClientPart Name=\"" + frame + "\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetBottom=\"0\" Width=\"1\"/>"
           "<NonClientPart Name=\"" + frame + "\" OffsetRight=\"0\" OffsetTop=\"0\" OffsetBottom=\"0\" Width=\"1\"/>"
           "</NonClientParts>";
}

std::string Bar()
{
    // The bar is anchored to the right edge, 16 wide and as high as its parent. Both lists use it,
    // and their row templates give up the same 16 pixels with XSizeAbs -16.
    return ControlsTest::ScrollBarXml("vBar", true,
                                      "XIsDocked=\"True\" YIsDocked=\"True\" XPositionToControl=\"Parent\""
                                      " XPositionRel=\"1\" XPlacementAnchor=\"1\" XSizeAbs=\"16\""
                                      " YSizeToControl=\"Parent\" YSizeRel=\"1\" YSizeAbs=\"0\"",
                                      "GalleryListBar", "GalleryListStep", "GalleryListChannel");
}

std::string Controls()
{
    // Eight rows inside a one-pixel frame.
    const std::string rows = std::to_string(8 * kRowHeight + 2);
    // The row templates spell out their height as 20, so they have to follow kRowHeight if it
    // changes. The height here is 8 * 20 + 2 = 162, which leaves exactly eight whole rows inside
    // the frame.
    return "<SubControl Class=\"Framework.ListBox\" Name=\"programList\" XSizeAbs=\"186\" YSizeAbs=\"" + rows + "\">"
           "<Skin Name=\"programList\" LookList=\"GalleryListFramed\"/>" + Bar() +
           "<SubControl Class=\"Framework.ListBoxItem\" Name=\"templateItem\" XSizeToControl=\"Client\" XSizeRel=\"1\""
           " XSizeAbs=\"-16\" YSizeAbs=\"20\"><Skin Name=\"row\" LookList=\"GalleryListRow\"/></SubControl>"
           "</SubControl>"
           "<SubControl Class=\"Framework.ListBoxWithIcons\" Name=\"iconList\" XPositionAbs=\"198\" XSizeAbs=\"186\""
           " YSizeAbs=\"" + rows + "\"><Skin Name=\"iconList\" LookList=\"GalleryListIcons\"/>" + Bar() +
           "<SubControl Class=\"Framework.CheckedListBoxItem\" Name=\"templateItem\" XSizeToControl=\"Client\""
           " XSizeRel=\"1\" XSizeAbs=\"-16\" YSizeAbs=\"20\"><Skin Name=\"row\" LookList=\"GalleryCheckedRow\"/>"
           "<SubControl Class=\"Framework.Button\" Name=\"checkBox\" XPositionAbs=\"3\" XSizeAbs=\"16\""
           " YPositionRel=\"0.5\" YPlacementAnchor=\"0.5\" YSizeAbs=\"16\"><Skin Name=\"box\" LookList=\"GalleryListBox\"/>"
           "</SubControl></SubControl></SubControl>";
}

std::string Strings()
{
    const char* const names[] = {"Warm Pad", "Brass Hits", "Kick Grid", "Night Drive", "Glass Keys",
                                 "Low Strings", "Tape Loop", "Hand Drums"};
    std::vector<std::pair<std::string, std::string>> programs;
    // Numbers are shown from 1 and padded to two digits, while the names repeat after eight: i = 0
    // gives "P01 Warm Pad", i = 9 gives "P10 Brass Hits".
    for (int i = 0; i < 40; ++i)
        programs.emplace_back("ITEM." + std::to_string(i),
                              "P" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + " " + names[i % 8]);
    // The keys ITEM.0, ITEM.1 and so on carry the item index, and the second argument has to match
    // the list's control name.
    return Gallery::Texts("Framework.Panel", "programList", programs) +
           Gallery::Texts("Framework.Panel", "iconList",
                          {{"ITEM.0", "Record"}, {"ITEM.1", "Hold"}, {"ITEM.2", "Play"}, {"ITEM.3", "Record again"},
                           {"ITEM.4", "Hold again"}, {"ITEM.5", "Play again"}});
}

void Drive(Gallery::Session& session)
{
    const auto list = VX::RCPtr<VX::LListBox>(dynamic_cast<VX::LListBox*>(session.Find("lists/programList").Get()));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetItemCount(), 40u);
    // The scrolling and the row picked below depend on exactly eight rows being in view.
    ASSERT_EQ(list->GetRowCount(), 8u);
    // Scrolled to the middle, then a row chosen by the pointer and the one two below highlighted.
    list->EnsureItemVisible(16);
    // Items 16 and 23 are both in view only if the eight rows are 16 to 23, so this second call
    // settles the first visible item at 16.
    list->EnsureItemVisible(23);
    ASSERT_EQ(list->GetFirstVisible(), 16u);
    // Row controls count from 1 within the visible part, not over all the items: the fourth row
    // shows item 16 + 3 = 19.
    const VX::Point row = session.CentreOf("lists/programList/ItemControl4");
    session.MovePointer(row.x, row.y);
    session.PressButton(true);
    session.PressButton(false);
    EXPECT_TRUE(session.RunUntil([&] { return list->IsItemSelected(19); }));
    list->SetItemHighlight(21, true);

    const auto icons = VX::RCPtr<VX::LCheckedListBox>(dynamic_cast<VX::LCheckedListBox*>(session.Find("lists/iconList").Get()));
    ASSERT_TRUE(icons);
    // Three is the number of parts in the look "GalleryIconStrip", which is entry 3 of the look
    // list "GalleryListIcons".
    EXPECT_EQ(icons->GetIconImages().size(), 3u);
    icons->SetItemChecked(0, true);
    icons->SetItemChecked(2, true);
    icons->SelectRange(1, -1, true);
}

// The width is the second list's position plus its own width, 198 + 186 = 384.
const Gallery::Registration kLists{{
    .name = "lists",
    .caption = "List, and list with icons",
    .order = 30,
    .width = 384,
    .height = 8 * kRowHeight + 2,
    .looks =
        [](ControlsTest::SkinBuilder& skin) {
            // The same fill serves all fourteen button states, so the arrows and the thumb do not
            // change under the pointer.
            const Fill step{0xFFE4E8ECu, 0xFFB4BCC6u, 0xFF4A525Cu};
            // No control here names "GalleryListField". Adding it makes SkinBuilder write the two
            // colour parts that FramedField refers to.
            skin.LookList("GalleryListField", {{0xFFF7F8FAu, 0xFF8A929Cu}})
                .LookList("GalleryListRow", RowLooks(6))
                .LookList("GalleryCheckedRow", RowLooks(26))
                .LookList("GalleryListBox", BoxLooks())
                .LookList("GalleryListBar", {{0xFFE9ECF0u}})
                .LookList("GalleryListChannel", {{0xFFE9ECF0u}})
                .LookList("GalleryListStep", std::vector<Fill>(14, step))
                .Raw("<Part Name=\"GalleryIcon0\" Width=\"12\" Height=\"12\" ResizeType=\"Center\""
                     " ImageFile=\"::gallery_list_icons.png\" ImageLocX=\"0\" ImageLocY=\"0\"/>"
                     "<Part Name=\"GalleryIcon1\" Width=\"12\" Height=\"12\" ResizeType=\"Center\""
                     " ImageFile=\"::gallery_list_icons.png\" ImageLocX=\"12\" ImageLocY=\"0\"/>"
                     "<Part Name=\"GalleryIcon2\" Width=\"12\" Height=\"12\" ResizeType=\"Center\""
                     " ImageFile=\"::gallery_list_icons.png\" ImageLocX=\"24\" ImageLocY=\"0\"/>",
                     "<Look Name=\"GalleryIconStrip\"><NonClientPart Name=\"GalleryIcon0\" OffsetLeft=\"0\"/>"
                     "<NonClientPart Name=\"GalleryIcon1\" OffsetLeft=\"12\"/>"
                     "<NonClientPart Name=\"GalleryIcon2\" OffsetLeft=\"24\"/></Look>"
                     "<Look Name=\"GalleryListFrame\">" + FramedField() + "</Look>",
                     "<LookList Name=\"GalleryListFramed\" NumLooks=\"1\"><Look Name=\"GalleryListFrame\" Index=\"0\"/>"
                     "</LookList><LookList Name=\"GalleryListIcons\" NumLooks=\"4\">"
                     "<Look Name=\"GalleryListFrame\" Index=\"0\"/><Look Name=\"GalleryListFrame\" Index=\"1\"/>"
                     "<Look Name=\"GalleryListFrame\" Index=\"2\"/><Look Name=\"GalleryIconStrip\" Index=\"3\"/>"
                     "</LookList>");
        },
    .controls = Controls(),
    .strings = Strings(),
    .drive = Drive,
}};

} // namespace
