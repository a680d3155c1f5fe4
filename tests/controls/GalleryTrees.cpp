// The table and the tree of the gallery: a three-column list sorted by a click on its second
// header with one row chosen, and a tree three levels deep with one branch collapsed.

#include "GallerySupport.h"

#include "framework/controls/ListBox.h"
#include "framework/controls/MultiColumnListBox.h"
#include "framework/controls/TreeView.h"

#include <gtest/gtest.h>

namespace
{

using ControlsTest::Fill;

// Builds a sortable table and a tree from skin XML, fills them in code and drives the table with
// the pointer. The XML holds only one template row per list; the rows themselves are added by
// DriveTable and DriveTree once the window shows. DriveTable sorts by a header click before it
// clicks a row, while DriveTree sets parents, expansion and selection through calls alone. Both
// exhibits share the looks that the table registers.
constexpr int kColumnWidth = 84;
constexpr int kRows = 6;
constexpr int kTreeWidth = 170;

std::vector<Fill> RowLooks(int indent)
{
    const Fill plain{0xFFFFFFFFu, 0, 0xFF20242Au, 0.0f, indent};
    const Fill hover{0xFFDCE8F8u, 0, 0xFF20242Au, 0.0f, indent};
    const Fill stripe{0xFFF2F5F9u, 0, 0xFF20242Au, 0.0f, indent};
    const Fill disabled{0xFFFFFFFFu, 0, 0xFFA0A6AEu, 0.0f, indent};
    const Fill chosen{0xFF2F6BC8u, 0, 0xFFFFFFFFu, 0.0f, indent};
    // The first seven looks are for rows not chosen, the last seven for chosen ones. Index 3 is
    // the striped row, and 6 and 13 are the disabled ones.
    return {plain, hover, hover, stripe, hover, hover, disabled, chosen, chosen, chosen, chosen, chosen, chosen, disabled};
}

// Collapsed: an open square; expanded: a filled one; a leaf's disabled expander is not drawn.
std::vector<Fill> ExpanderLooks()
{
    const Fill collapsed{0xFFFFFFFFu, 0xFF6A7380u};
    const Fill expanded{0xFF2F6BC8u, 0xFF2F6BC8u};
    const Fill none{0x00000000u};
    // The halves follow the button's value, off and then on. The fill at 6 and 13 has zero alpha,
    // so a leaf shows no box.
    return {collapsed, collapsed, collapsed, collapsed, collapsed, collapsed, none,
            expanded,  expanded,  expanded,  expanded,  expanded,  expanded,  none};
}

std::string Column(int n)
{
    // n counts from 1 in the control names, while DriveTable's GetColumn counts from 0. The list
    // starts at 20, under its header, and is 120 high, exactly the six rows that are added, so it
    // needs no scrolling.
    return "<SubControl Class=\"Framework.listboxNoScroll\" Name=\"listboxNoScroll" + std::to_string(n) +
           "\" XPositionAbs=\"" + std::to_string((n - 1) * kColumnWidth) + "\" YPositionAbs=\"20\" XSizeAbs=\"" +
           std::to_string(kColumnWidth) + "\" YSizeAbs=\"" + std::to_string(kRows * 20) + "\">"
           "<Skin Name=\"c\" LookList=\"GalleryTableField\"/>"
           "<SubControl Class=\"Framework.ListBoxItem\" Name=\"templateItem\" XSizeToControl=\"Client\" XSizeRel=\"1\""
           " XSizeAbs=\"0\" YSizeAbs=\"20\"><Skin Name=\"row\" LookList=\"GalleryTableRow\"/></SubControl></SubControl>";
}

std::string Header(int n)
{
    return "<SubControl Class=\"Framework.Button\" Name=\"buttonColumnHeader" + std::to_string(n) +
           "\" XPositionAbs=\"" + std::to_string((n - 1) * kColumnWidth) + "\" XSizeAbs=\"" +
           std::to_string(kColumnWidth) + "\" YSizeAbs=\"20\"><Skin Name=\"h\" LookList=\"GalleryTableHeader\"/>"
           "</SubControl>";
}

std::string TableXml()
{
    // Three columns of 84 give 252, and the header plus six rows give 140; the exhibit's width and
    // height repeat these sums and must change with them.
    std::string table = "<SubControl Class=\"Framework.listbox2ColumnSortable\" Name=\"sorted\" XSizeAbs=\"" +
                        std::to_string(3 * kColumnWidth) + "\" YSizeAbs=\"" + std::to_string(20 + kRows * 20) +
                        "\"><Skin Name=\"sorted\" LookList=\"GalleryTableField\"/>";
    for (int n = 1; n <= 3; ++n)
        table += Header(n) + Column(n);
    return table + "</SubControl>";
}

std::string TreeXml()
{
    // The expander's middle is set on the row's middle: 10 high in a row of 20, it starts at 5. It
    // ends at 18 across, clear of the row text, which the looks indent by 24.
    return "<SubControl Class=\"Framework.TreeView\" Name=\"branches\" XSizeAbs=\"" + std::to_string(kTreeWidth) +
           "\" YSizeAbs=\"" + std::to_string(20 + kRows * 20) + "\"><Skin Name=\"branches\" LookList=\"GalleryTableField\"/>"
           "<SubControl Class=\"Framework.TreeViewItem\" Name=\"templateItem\" XSizeToControl=\"Client\" XSizeRel=\"1\""
           " XSizeAbs=\"0\" YSizeAbs=\"20\"><Skin Name=\"row\" LookList=\"GalleryTreeRow\"/>"
           "<SubControl Class=\"Framework.Button\" Name=\"checkBox\" XPositionAbs=\"4\" XSizeAbs=\"14\""
           " YPositionRel=\"0.5\" YPlacementAnchor=\"0.5\" YSizeAbs=\"10\"><Skin Name=\"box\""
           " LookList=\"GalleryExpander\"/></SubControl></SubControl></SubControl>";
}

std::string Strings()
{
    return Gallery::Texts("Framework.listbox2ColumnSortable", "buttonColumnHeader1", {{"LABEL", "Program"}}) +
           Gallery::Texts("Framework.listbox2ColumnSortable", "buttonColumnHeader2", {{"LABEL", "Bank"}}) +
           Gallery::Texts("Framework.listbox2ColumnSortable", "buttonColumnHeader3", {{"LABEL", "Steps"}});
}

template <class C>
VX::RCPtr<C> As(Gallery::Session& session, const std::string& path)
{
    // Gives null when the control is of another class, so callers assert on the result before
    // using it.
    return VX::RCPtr<C>(dynamic_cast<C*>(session.Find(path).Get()));
}

void DriveTable(Gallery::Session& session)
{
    const auto table = As<VX::LMultiColumnListBox>(session, "table/sorted");
    ASSERT_TRUE(table);
    ASSERT_EQ(table->GetColumnCount(), 3u);
    // The banks mix upper and lower case on purpose for the check: with case ignored, "D" sorts
    // last, whereas by character code "b" would.
    const char* const rows[][3] = {{"Warm Pad", "C", "16"},   {"Kick Grid", "A", "8"}, {"Glass Keys", "b", "12"},
                                   {"Night Drive", "D", "16"}, {"Tape Loop", "a", "4"}, {"Brass Hits", "B", "16"}};
    for (const auto& row : rows)
        for (std::uint32_t c = 0; c < 3; ++c)
        {
            // Every column is a list of its own, so a row exists only as the same index in all
            // three; each gets its item at the end to keep them in step.
            VX::LListBox& column = *table->GetColumn(c);
            column.AddTextItem(column.GetItemCount(), ControlsTest::W(row[c]));
        }
    const VX::Point header = session.CentreOf("table/sorted/buttonColumnHeader2");
    session.MovePointer(header.x, header.y);
    session.PressButton(true);
    session.PressButton(false);
    // Looks at the first column although the second header was clicked, which shows that whole
    // rows move: "Kick Grid" follows its bank "A" to the top.
    EXPECT_TRUE(session.RunUntil([&] { return table->GetColumn(0)->GetItemText(0) == L"Kick Grid"; }));
    EXPECT_EQ(ControlsTest::Utf8(table->GetColumn(1)->GetItemText(5)), "D");
    // ItemControl3 is the third row, index 2. The click lands in the first column and the check
    // reads the third, so the choice has to be shared by the columns.
    const VX::Point row = session.CentreOf("table/sorted/listboxNoScroll1/ItemControl3");
    session.MovePointer(row.x, row.y);
    session.PressButton(true);
    session.PressButton(false);
    EXPECT_TRUE(session.RunUntil([&] { return table->GetColumn(2)->IsItemSelected(2); }));
    // The header's centre is 10 below the table's top, so this takes the pointer 30 above the
    // table and no header or row stays in its hover look.
    session.MovePointer(header.x, header.y - 40);
}

void DriveTree(Gallery::Session& session)
{
    const auto tree = As<VX::LTreeView>(session, "tree/branches");
    ASSERT_TRUE(tree);
    // The number is the index of the parent in this same list, -1 for a root. A parent has to
    // stand before its children, since items are added in this order: "808 Kit" has parent 1,
    // "Kits", whose parent is 0, "Drums".
    const std::pair<const char*, int> items[] = {{"Drums", -1}, {"Kits", 0},  {"808 Kit", 1}, {"Loops", 0},
                                                 {"Keys", -1},  {"Piano", 4}, {"Pads", -1},   {"Warm", 6}};
    for (const auto& [text, parent] : items)
    {
        const std::int32_t at = tree->AddTextItem(tree->GetItemCount(), ControlsTest::W(text));
        tree->SetParentIndex(static_cast<std::uint32_t>(at), parent);
    }
    // Opens Drums, Kits and Pads. Of the eight items only "Piano" stays hidden, and the seven rows
    // left fill the tree's height of 140.
    for (const std::uint32_t open : {0u, 1u, 6u})
        tree->ExpandItem(open);
    // Item 4, "Keys", is left out of the loop above, and its child at 5 is the one expected to be
    // hidden below.
    tree->UpdateChildVisibility(4);
    tree->SelectRange(2, -1, true);
    EXPECT_EQ(tree->GetDepth(2), 2u);
    EXPECT_TRUE(tree->IsItemHidden(5)) << "Keys stays collapsed";
}

void Looks(ControlsTest::SkinBuilder& skin)
{
    const Fill header{0xFFE4E8ECu, 0xFFB4BCC6u, 0xFF20242Au, 0.0f, 6};
    const Fill headerHover{0xFFD4DCE6u, 0xFFB4BCC6u, 0xFF20242Au, 0.0f, 6};
    // Row texts are indented by 6 in the table but by 24 in the tree, where the expander stands in
    // front of them.
    skin.LookList("GalleryTableField", {{0xFFFFFFFFu, 0xFF8A929Cu}})
        .LookList("GalleryTableRow", RowLooks(6))
        .LookList("GalleryTreeRow", RowLooks(24))
        .LookList("GalleryExpander", ExpanderLooks())
        .LookList("GalleryTableHeader", {header, headerHover, headerHover, header, header, header, header, header,
                                         header, header, header, header, header, header});
}

const Gallery::Registration kTable{{
    .name = "table",
    .caption = "Table sorted by Bank",
    .order = 96,
    .width = 3 * kColumnWidth,
    .height = 20 + kRows * 20,
    .looks = Looks,
    .controls = TableXml(),
    .strings = Strings(),
    .drive = DriveTable,
}};

// Has no looks of its own: the test gathers the looks of all exhibits into one skin before loading
// it, so those registered with the table serve here too. The tree's texts are added by DriveTree,
// so it needs no strings either.
const Gallery::Registration kTree{{
    .name = "tree",
    .caption = "Tree",
    .order = 97,
    .width = kTreeWidth,
    .height = 20 + kRows * 20,
    .controls = TreeXml(),
    .drive = DriveTree,
}};

} // namespace
