// The tree view: depths, descendant counts, collapsing and expanding through the expanders,
// erasing and inserting in the middle, moving whole subtrees, malformed parent links, the quiet
// binding, and rows indented by depth drawn on Cairo.

#include "../render/PixelCheckSupport.h"
#include "ListBoxTestSupport.h"

#include "framework/controls/TreeView.h"
#include "framework/render/RectRegion.h"

#include <map>

namespace
{

using namespace ListTest;
using VX::LTreeView;
using VX::RCPtr;

// Rows 20 high whose 14-wide expander sits at the row's left edge.
#define VX_TREE_TEMPLATE                                                                                             \
    "<SubControl Class=\"Framework.TreeViewItem\" Name=\"templateItem\" XSizeToControl=\"Client\""                   \
    " XSizeRel=\"1\" XSizeAbs=\"-16\" YSizeAbs=\"20\"><Skin Name=\"row\" LookList=\"Rows\"/>"                          \
    " <SubControl Class=\"Framework.Button\" Name=\"checkBox\" XPositionAbs=\"0\" XSizeAbs=\"14\""                      \
    "  YPositionRel=\"0.5\" YPlacementAnchor=\"0.5\" YSizeAbs=\"14\"><Skin Name=\"box\" LookList=\"Box\"/>"            \
    " </SubControl></SubControl>"

// The tree is 120 high and the rows 20, so six rows fit; that is why the expected row texts below
// have six entries, "-" standing for a row without an item.
const char* const Skin = "<R><Application Name=\"Product\">" VX_LIST_LOOKS "<Skins><Skin Name=\"Only\">"
    "<SubControl Class=\"Test.Control\" Name=\"root\" XSizeToControl=\"Active Window\" XSizeRel=\"1\" XSizeAbs=\"0\""
    " YSizeToControl=\"Active Window\" YSizeRel=\"1\" YSizeAbs=\"0\"><Skin Name=\"root\" LookList=\"Back\"/>"
    " <SubControl Class=\"Framework.TreeView\" Name=\"tree\" XPositionAbs=\"10\" YPositionAbs=\"10\""
    "  XSizeAbs=\"136\" YSizeAbs=\"120\"><Skin Name=\"list\" LookList=\"List\"/>"
    VX_LIST_BAR VX_TREE_TEMPLATE "</SubControl>"
    "</SubControl></Skin></Skins></Application></R>";

// The fixture gives each test an empty tree. A test fills it with Build and then compares three
// views of it: Shape for the parent links, RowTexts for what is on the screen, and the ear for the
// notifications since the last Take.
class Trees : public ListFixture
{
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        Load(Skin);
        Open("root");
        tree = Find<LTreeView>("tree");
        ASSERT_TRUE(tree);
        // Only these two notifications are recorded, so an empty Take means that neither was sent,
        // not that the tree sent nothing at all.
        ear->Listen(*tree, L"NID_ITEM_CHECK_CHANGE");
        ear->Listen(*tree, L"NID_SELECTION_CHANGE");
    }
    void TearDown() override
    {
        // The fixture's own reference goes first, so that it does not keep the tree alive while
        // the base class takes the window and the skin down.
        tree = nullptr;
        ListFixture::TearDown();
    }

    // Items appended in order, each under the item of the given text ("" for the top level),
    // then every item with children expanded.
    void Build(const std::vector<std::pair<std::string, std::string>>& items)
    {
        // Parents are looked up by text, so texts must be unique and a parent must stand before
        // its children in the list; at() throws otherwise. The stored indices stay right because
        // items are only appended.
        std::map<std::string, std::int32_t> index;
        for (const auto& [text, parent] : items)
        {
            const std::int32_t at = tree->AddTextItem(tree->GetItemCount(), W(text));
            tree->SetParentIndex(static_cast<std::uint32_t>(at), parent.empty() ? -1 : index.at(parent));
            index[text] = at;
        }
        // Expanding waits until all links are set, because an item counts as having children only
        // once they point to it. The expanding also moves the selection: BuildExample leaves K
        // selected, the last item with children.
        for (std::uint32_t i = 0; i < tree->GetItemCount(); ++i)
            if (tree->GetDescendantCount(i) > 0)
                tree->ExpandItem(i);
        // Drops what the building itself reported, so that a test's first Take holds only its own
        // doings.
        ear->Take();
    }
    // R1 with its child K and grandchild G, then R2.
    void BuildExample() { Build({{"R1", ""}, {"K", "R1"}, {"G", "K"}, {"R2", ""}}); }

    // "text<parent" for every item in order; a bare text for the top level.
    std::string Shape()
    {
        std::string shape;
        for (std::uint32_t i = 0; i < tree->GetItemCount(); ++i)
        {
            const std::int32_t parent = tree->GetParentIndex(i);
            // BuildExample gives "R1 K<R1 G<K R2". The parent is written by its text, so the
            // expected strings show whether links still name the same item after indices have
            // shifted.
            shape += (i ? " " : "") + Utf8(tree->GetItemText(i)) +
                     (parent >= 0 ? "<" + Utf8(tree->GetItemText(static_cast<std::uint32_t>(parent))) : "");
        }
        return shape;
    }
    // Every parent before its children and every subtree one run.
    void ExpectInvariants()
    {
        // A top-level item passes the first check with its parent -1, even at index 0. For G at 2
        // under K at 1 with one descendant the second check is 2 <= 1 + 1; an item beyond that sum
        // would have a stranger between it and its parent.
        for (std::uint32_t i = 0; i < tree->GetItemCount(); ++i)
        {
            const std::int32_t parent = tree->GetParentIndex(i);
            EXPECT_LT(parent, static_cast<std::int32_t>(i)) << Shape();
            if (parent >= 0)
                EXPECT_LE(i, static_cast<std::uint32_t>(parent) + tree->GetDescendantCount(static_cast<std::uint32_t>(parent)))
                    << "item " << i << " lies outside its parent's run: " << Shape();
        }
    }
    // Takes a row on the screen, not an item index. The two agree only while nothing above the row
    // is hidden and the list is not scrolled.
    void ClickExpander(std::uint32_t row) { ClickCentre(*tree->GetRowControl(row)->GetCheckBox()); }

    RCPtr<LTreeView> tree;
};

TEST_F(Trees, depths_descendants_and_ancestors_follow_the_parent_links)
{
    BuildExample();
    struct Case
    {
        std::uint32_t item;
        std::int32_t parent;
        std::uint32_t depth;
        std::uint32_t descendants;
    };
    // Item 9 does not exist: the queries answer like a childless top-level item instead of
    // failing.
    for (const Case& c : {Case{0, -1, 0, 2}, Case{1, 0, 1, 1}, Case{2, 1, 2, 0}, Case{3, -1, 0, 0}, Case{9, -1, 0, 0}})
    {
        EXPECT_EQ(tree->GetParentIndex(c.item), c.parent) << c.item;
        EXPECT_EQ(tree->GetDepth(c.item), c.depth) << c.item;
        EXPECT_EQ(tree->GetDescendantCount(c.item), c.descendants) << c.item;
    }
    EXPECT_TRUE(tree->IsAncestor(0, 2));
    EXPECT_TRUE(tree->IsAncestor(1, 2));
    EXPECT_FALSE(tree->IsAncestor(2, 2)) << "not a proper ancestor";
    EXPECT_FALSE(tree->IsAncestor(2, 0));
    EXPECT_FALSE(tree->IsAncestor(0, 3));
    EXPECT_FALSE(tree->IsAncestor(0, 9));
}

TEST_F(Trees, expanders_collapse_and_expand_and_a_collapsed_child_stays_collapsed)
{
    BuildExample();
    EXPECT_EQ(RowTexts(*tree), "R1,K,G,R2,-,-");

    ClickExpander(0);
    EXPECT_EQ(RowTexts(*tree), "R1,R2,-,-,-,-") << "collapsing R1 hides K and G";
    EXPECT_TRUE(tree->IsItemHidden(1));
    EXPECT_TRUE(tree->IsItemHidden(2));
    // K, selected by the last expand, loses its selection as it hides; then R1 is selected.
    EXPECT_EQ(ear->Take(), "tree:NID_SELECTION_CHANGE tree:NID_SELECTION_CHANGE tree:NID_ITEM_CHECK_CHANGE");
    EXPECT_TRUE(tree->IsItemSelected(0));

    // K collapsed while hidden, then R1 opened: K comes back, G stays hidden.
    tree->SetItemChecked(1, false);
    ClickExpander(0);
    EXPECT_EQ(RowTexts(*tree), "R1,K,R2,-,-,-");
    EXPECT_FALSE(tree->IsItemChecked(1));
    // One check change, from the click on R1; closing K through SetItemChecked added none. No
    // selection change either, as R1 was already selected.
    EXPECT_EQ(ear->Take(), "tree:NID_ITEM_CHECK_CHANGE");

    tree->ExpandItem(1);
    EXPECT_EQ(RowTexts(*tree), "R1,K,G,R2,-,-");
    // Checked means expanded, so the two are R1 and K.
    EXPECT_EQ(tree->GetCheckedCount(), 2);
}

TEST_F(Trees, binding_is_quiet_and_only_items_with_children_have_an_enabled_expander)
{
    BuildExample();
    // A leaf marked expanded still has nothing to expand.
    tree->SetItemChecked(2, true);
    tree->SetItemChecked(3, true);
    // Whether the expander is enabled follows the children, its value follows the checked state.
    // Here all four items are checked, so every value is 1.0 although G and R2 have nothing to
    // open.
    const bool expected[] = {true, true, false, false};
    for (std::uint32_t row = 0; row < 4; ++row)
    {
        EXPECT_EQ(tree->GetRowControl(row)->GetCheckBox()->IsEnabled(false), expected[row]) << row;
        EXPECT_EQ(tree->GetRowControl(row)->GetCheckBox()->GetNormalizedValue(), 1.0) << row;
    }
    // Scrolling re-binds every row with a value; none of it is news.
    tree->SetItemCount(40);
    tree->OnKeyDown(Key(0x20220000));
    tree->OnKeyDown(Key(0x20210000));
    EXPECT_EQ(ear->Take(), "");
}

TEST_F(Trees, erasing_an_item_takes_its_subtree_and_lowers_the_later_parents)
{
    Build({{"R1", ""}, {"K", "R1"}, {"G", "K"}, {"R2", ""}, {"C", "R2"}, {"D", "C"}});
    // Selects G alone, to see that a selection inside the removed subtree is not left behind on
    // whatever item moves up to index 2.
    tree->SelectRange(2, -1, true);
    ear->Take();
    // K and G go, and 4 is the number of items left of six. R2 moves from 3 to 1 and C from 4 to
    // 2, so C's parent link has to drop from 3 to 1 and D's from 4 to 2.
    EXPECT_EQ(tree->RemoveItem(1), 4);
    EXPECT_EQ(Shape(), "R1 R2 C<R2 D<C");
    EXPECT_EQ(tree->GetSelectedCount(), 0) << "the selected grandchild went with its parent";
    EXPECT_EQ(tree->GetCheckedCount(), 3) << "R1's, R2's and C's expanders; K's went";
    EXPECT_EQ(RowTexts(*tree), "R1,R2,C,D,-,-");
    ExpectInvariants();
    EXPECT_EQ(tree->EraseItemRecord(9), E_INVALIDARG);
}

TEST_F(Trees, an_item_inserted_in_the_middle_leaves_every_other_item_under_its_parent)
{
    BuildExample();
    // N arrives at the top level between K and its child G. G moves to 3 and keeps its link to K
    // at 1, which did not move. K's run is now broken by N, so ExpectInvariants is not called in
    // this test.
    EXPECT_EQ(tree->AddTextItem(2, W("N")), 2);
    EXPECT_EQ(Shape(), "R1 K<R1 N G<K R2");
    // An insert at the front shifts every item, so each link has to rise by one: K's from 0 to 1,
    // G's from 1 to 2.
    EXPECT_EQ(tree->AddTextItem(0, W("F")), 0);
    EXPECT_EQ(Shape(), "F R1 K<R1 N G<K R2");
    EXPECT_EQ(tree->GetDepth(4), 2u);
}

TEST_F(Trees, moving_takes_the_subtree_along_and_keeps_every_run_whole)
{
    struct Case
    {
        const char* what;
        std::uint32_t item;
        std::int32_t parent;
        // The index at which the item stands after the move, or the error.
        std::int32_t result;
        const char* shape;
    };
    // The moved run lands behind its new parent's last descendant, or at the end for the top
    // level. Taking R1 with K and G out from before R2 lets R2 drop from 3 to 0, so R1 lands at 1,
    // not 4. A refused move must leave the shape untouched.
    const Case cases[] = {
        {"a grandchild to the top level", 2, -1, 3, "R1 K<R1 R2 G"},
        {"a child with its own child to the top level", 1, -1, 2, "R1 R2 K G<K"},
        {"under an earlier sibling", 3, 0, 3, "R1 K<R1 G<K R2<R1"},
        {"a root with its subtree under a later item", 0, 3, 1, "R2 R1<R2 K<R1 G<K"},
        {"a grandchild under a later root", 2, 3, 3, "R1 K<R1 R2 G<R2"},
        {"the first item, unchanged parent", 0, -1, 0, "R1 K<R1 G<K R2"},
        {"under its own child", 0, 1, E_INVALIDARG, "R1 K<R1 G<K R2"},
        {"under its own grandchild", 0, 2, E_INVALIDARG, "R1 K<R1 G<K R2"},
        {"under itself", 1, 1, E_INVALIDARG, "R1 K<R1 G<K R2"},
        {"past the end", 4, -1, E_INVALIDARG, "R1 K<R1 G<K R2"},
        {"under an item past the end", 1, 4, E_INVALIDARG, "R1 K<R1 G<K R2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        tree->RemoveAllItems();
        BuildExample();
        EXPECT_EQ(tree->MoveItem(c.item, c.parent), c.result);
        EXPECT_EQ(Shape(), c.shape);
        ExpectInvariants();
    }
}

TEST_F(Trees, a_move_under_a_collapsed_item_opens_it_and_the_selection_follows_the_item)
{
    BuildExample();
    tree->SelectRange(0, -1, true);
    ClickExpander(3); // R2 has no children: its expander does nothing
    EXPECT_FALSE(tree->IsItemChecked(3));
    // Selects R1 again, so that the move starts with it selected whatever the click on R2's row
    // did to the selection.
    tree->SelectRange(0, -1, true);
    // From here on R2 is item 0 and R1 item 1; the indices below are the new ones.
    EXPECT_EQ(tree->MoveItem(0, 3), 1);
    EXPECT_TRUE(tree->IsItemChecked(0)) << "R2 opened to show what came under it";
    EXPECT_TRUE(tree->IsItemSelected(1));
    EXPECT_EQ(tree->GetAnchorIndex(), 1);
    EXPECT_EQ(RowTexts(*tree), "R2,R1,K,G,-,-");
    // Its new parent collapsed, the moved subtree hides with it.
    ClickExpander(0);
    EXPECT_EQ(RowTexts(*tree), "R2,-,-,-,-,-");
}

TEST_F(Trees, malformed_parent_links_end_every_walk)
{
    BuildExample();
    // A forward link closing a loop with a backward one, and a self link.
    tree->SetParentIndex(1, 3);
    tree->SetParentIndex(3, 1);
    tree->SetParentIndex(2, 2);
    // The links are now -1, 3, 2 and 1. Only a link to a lower index counts: item 1 points forward
    // and item 2 at itself, so both have depth 0. Item 3 points back to 1, which gives 1, and the
    // walk ends there.
    const std::uint32_t depths[] = {0, 0, 0, 1};
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(tree->GetDepth(i), depths[i]) << i;
        EXPECT_FALSE(tree->IsAncestor(3, i)) << i;
        // These two calls have no expected result; the point is that they return at all on links
        // that form a loop.
        tree->UpdateChildVisibility(i);
        tree->GetDescendantCount(i);
    }
    // A negative link other than -1 also means the top level, so R1 has lost its only child.
    tree->SetParentIndex(1, -7);
    EXPECT_EQ(tree->GetDepth(1), 0u);
    EXPECT_EQ(tree->GetDescendantCount(0), 0u);
}

TEST_F(Trees, sorting_is_refused_and_only_swaps_that_keep_the_tree_are_made)
{
    // The texts are out of alphabetical order on purpose: had a refused sort moved anything, Shape
    // would show it.
    Build({{"R1", ""}, {"b", "R1"}, {"a", "R1"}, {"R0", ""}});
    EXPECT_EQ(tree->SortAllItems(), E_NOTIMPL);
    EXPECT_EQ(tree->SortItems(0, 4), E_NOTIMPL);
    EXPECT_EQ(Shape(), "R1 b<R1 a<R1 R0");
    EXPECT_EQ(tree->SwapItems(0, 3), E_INVALIDARG) << "R1 has children";
    EXPECT_EQ(tree->SwapItems(1, 3), E_INVALIDARG) << "different parents";
    EXPECT_EQ(Shape(), "R1 b<R1 a<R1 R0");
    EXPECT_EQ(tree->SwapItems(1, 2), S_OK);
    EXPECT_EQ(Shape(), "R1 a<R1 b<R1 R0");
}

TEST_F(Trees, rows_are_indented_by_depth_times_the_expander_width_on_cairo)
{
    BuildExample();
    // Building left K selected; without this its row would be drawn as a selected one.
    tree->ClearSelection();
    root->UpdateLayout();
    const VX::ConstRCPtr<VX::LRenderer> renderer = VX::LRenderer::Create(VX::RendererTypeGdiPlus, {}, nullptr);
    VX::ConstRCPtr<VX::LRenderContextInfo> context;
    ASSERT_EQ(renderer->InitRenderContextInfo({0, 0, 200, 140}, nullptr, 1, context), S_OK);
    VX::LRectRegion dirty;
    dirty.AddRect(0, 0, 200, 140);
    renderer->RenderStart(context);
    {
        // The inner block ends the clip before RenderFinish is called on the same context.
        VX::CAutoClip window(renderer, VX::RectT<double>(0, 0, 200, 140), VX::RectT<double>(0, 0, 200, 140), nullptr,
                             false);
        VX::RCPtrArray<VX::LControl> floating;
        ASSERT_EQ(root->Draw(renderer, dirty, floating, false), S_OK);
    }
    renderer->RenderFinish(context);
    // The list's client area starts at x 10; expanders (dark: expanded, light: collapsed) at
    // 10 + depth * 14, rows 20 high from y 10.
    constexpr std::uint32_t kOn = 0xFF183060u;
    constexpr std::uint32_t kOff = 0xFFF4F4F4u;
    constexpr std::uint32_t kList = 0xFFB0B0B0u;
    constexpr std::uint32_t kRow = 0xFFFFFFFFu;
    // The points are centres: 17, 31 and 45 are 10 + depth * 14 + 7, and the rows have their
    // middles at y 20, 40, 60 and 80. A list-coloured point left of an expander shows that the
    // whole row moved in, not just its box.
    PixelCheck::Expect(PixelCheck::Drawn(context, "VX_TREE_PNG"), {
        {17, 20, kOn, "R1's expander at depth 0"},
        {17, 40, kList, "K's row starts one expander further"},
        {31, 40, kOn, "K's expander at depth 1"},
        {31, 60, kList, "G's row starts two expanders in"},
        {45, 60, kOff, "G's expander at depth 2"},
        {17, 80, kOff, "R2's expander back at depth 0"},
        {60, 80, kRow, "R2's row"},
    });
}

} // namespace
