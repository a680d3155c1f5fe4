/*
 * Keeps a checked list box as a tree: the items stay in one flat list, and mParents, parallel to
 * the item records, holds the index of the parent of the item at the same place, or -1 at the top
 * level. An item comes before its descendants and its subtree is one unbroken run, which the
 * depth, child and subtree queries rely on. An item's check mark is its expanded state, so a check
 * change recomputes the hidden flags below it and then refreshes the rows. Inserting, erasing and
 * moving renumber the parent indexes together with the records, and binding a row turns depth into
 * an indent.
 */
#include "framework/controls/TreeView.h"

#include <algorithm>

namespace VX
{

// ---- the row

LTreeViewItem::LTreeViewItem(const ConstRCPtr<LControl>& parent, const String& name)
    : LCheckedListBoxItem(parent, name)
{
}

LTreeViewItem::~LTreeViewItem() = default;

// Shifts the check box right by its own width per level, so depth 2 with a box 16 wide gives 32. A
// row without a check box or layout is left as it is.
void LTreeViewItem::SetIndent(std::uint32_t depth)
{
    const RCPtr<LControl> checkBox = GetCheckBox();
    if (!checkBox || !mLayout)
        return;
    AxisPosition position;
    AxisSize size;
    mLayout->GetAxisLayout(0, position, size);
    const double indent = static_cast<double>(depth) * checkBox->GetSize().x;
    // The offset is computed the same way on each bind, so an unchanged depth compares equal and
    // sets no new position.
    if (position.Absolute != indent)
    {
        position.Absolute = indent;
        SetPositionSpec(0, position, size);
    }
}

// ---- the tree

LTreeView::LTreeView(const ConstRCPtr<LControl>& parent, const String& name) : LCheckedListBox(parent, name) {}

LTreeView::~LTreeView() = default;

void LTreeView::OnIdle()
{
    ReleaseIdle();
}

// One step towards the root. A stored parent that does not lie before its item counts as none, so
// the index falls with each step and the loops built on this must end.
std::int32_t LTreeView::WalkUp(std::uint32_t index) const
{
    if (index >= mParents.size())
        return -1;
    const std::int32_t parent = mParents[index];
    return parent >= 0 && static_cast<std::uint32_t>(parent) < index ? parent : -1;
}

// The stored value as it is, without the order check of WalkUp.
std::int32_t LTreeView::GetParentIndex(std::uint32_t index) const
{
    return index < mParents.size() ? mParents[index] : -1;
}

// Only stores the link: hidden flags, indents and rows are not updated here. A parent at or after
// the item is stored too, but the walks then treat the item as top level.
void LTreeView::SetParentIndex(std::uint32_t index, std::int32_t parent)
{
    if (index < mParents.size())
        mParents[index] = parent;
}

std::uint32_t LTreeView::GetDepth(std::uint32_t index) const
{
    std::uint32_t depth = 0;
    for (std::int32_t p = WalkUp(index); p >= 0; p = WalkUp(static_cast<std::uint32_t>(p)))
        ++depth;
    return depth;
}

bool LTreeView::IsAncestor(std::uint32_t a, std::uint32_t b) const
{
    if (a >= mParents.size() || b >= mParents.size())
        return false;
    // Indexes fall on the way up, so once p is below a the walk cannot meet a any more.
    for (std::int32_t p = WalkUp(b); p >= static_cast<std::int32_t>(a); p = WalkUp(static_cast<std::uint32_t>(p)))
        if (p == static_cast<std::int32_t>(a))
            return true;
    return false;
}

// Counts the deeper items that directly follow. With parents {-1, 0, 1, 0, -1} the depths are 0,
// 1, 2, 1, 0, so item 0 has 3 descendants and item 1 has 1.
std::uint32_t LTreeView::GetDescendantCount(std::uint32_t index) const
{
    if (index >= mParents.size())
        return 0;
    const std::uint32_t depth = GetDepth(index);
    std::uint32_t end = index + 1;
    while (end < mParents.size() && GetDepth(end) > depth)
        ++end;
    return end - index - 1;
}

// A first child sits directly after its parent, so looking at the next item is enough.
bool LTreeView::HasChildren(std::uint32_t index) const
{
    return index + 1 < mParents.size() && WalkUp(index + 1) == static_cast<std::int32_t>(index);
}

// The item's own check mark does not count, and a top-level item yields true.
bool LTreeView::AncestorsExpanded(std::uint32_t index) const
{
    for (std::int32_t p = WalkUp(index); p >= 0; p = WalkUp(static_cast<std::uint32_t>(p)))
        if (!mCheckedItems[static_cast<std::uint32_t>(p)].Checked)
            return false;
    return true;
}

void LTreeView::UpdateChildVisibility(std::uint32_t index)
{
    const RCPtr<LControl> self(this);
    bool deselected = false;
    bool changed = false;
    for (std::uint32_t i = index + 1; i < mParents.size() && IsAncestor(index, i); ++i)
    {
        const bool hidden = !AncestorsExpanded(i);
        if (mCheckedItems[i].Hidden == hidden)
            continue;
        changed = true;
        // The call stands left of the || so that it runs for every changed item, even after an
        // earlier one reported a deselection.
        deselected = ApplyHiddenFlag(i, hidden) || deselected;
    }
    if (changed)
        AfterHiddenChange(index, deselected);
}

// An unchecked item with a bound row is opened through its check box when mAutoCheck is set, so
// control and record do not part. Otherwise the record is set directly and the hidden flags are
// updated here.
void LTreeView::ExpandItem(std::uint32_t index)
{
    if (index >= GetItemCount())
        return;
    const std::int32_t row = ItemToRowIndex(index);
    const RCPtr<LCheckedListBoxItem> control = row >= 0 ? GetRowControl(static_cast<std::uint32_t>(row)) : nullptr;
    const RCPtr<LControl> checkBox = control ? control->GetCheckBox() : nullptr;
    if (checkBox && mAutoCheck && !IsItemChecked(index))
    {
        checkBox->SetNormalizedValue(1.0);
        return;
    }
    SetItemChecked(index, true);
    UpdateChildVisibility(index);
}

VXRESULT LTreeView::HandleCheckBox(const RCPtr<LNotificationDistributor>& sender, bool countChange,
                                   const wchar_t* name)
{
    // Binding sets the expander's value to show the item; that is no user's change.
    if (mBinding)
        return 1;
    return LCheckedListBox::HandleCheckBox(sender, countChange, name);
}

// The hidden flags come first, because the row refresh and the width depend on which items show.
void LTreeView::OnItemCheckChanged(std::uint32_t index)
{
    UpdateChildVisibility(index);
    RefreshRowsFrom(index);
    RecomputeWidestWidth();
}

VXRESULT LTreeView::BindItemToRow(std::uint32_t index, std::int32_t& row)
{
    // Restoring the old value rather than false keeps the flag set for an outer bind when binds
    // nest.
    const bool wasBinding = mBinding;
    mBinding = true;
    const VXRESULT result = LCheckedListBox::BindItemToRow(index, row);
    if (result == S_OK && row >= 0)
    {
        const RCPtr<LCheckedListBoxItem> control = GetRowControl(static_cast<std::uint32_t>(row));
        // An item without children has nothing to open, so its expander is disabled.
        if (const RCPtr<LControl> checkBox = control ? control->GetCheckBox() : nullptr)
            checkBox->SetEnabled(HasChildren(index));
        if (auto* item = dynamic_cast<LTreeViewItem*>(control.Get()))
            item->SetIndent(index < GetItemCount() ? GetDepth(index) : 0);
    }
    mBinding = wasBinding;
    return result;
}

// The new item starts at the top level. Inserting at 1 into parents {-1, -1, 1} gives {-1, -1, -1,
// 2}.
VXRESULT LTreeView::InsertItemRecord(std::uint32_t index)
{
    index = std::min<std::uint32_t>(index, static_cast<std::uint32_t>(mParents.size()));
    const VXRESULT result = LCheckedListBox::InsertItemRecord(index);
    // The items that moved down take their parents' new places with them.
    for (std::int32_t& parent : mParents)
        if (parent >= static_cast<std::int32_t>(index))
            ++parent;
    mParents.insert(mParents.begin() + index, -1);
    return result;
}

// Erases the record and, by recursion, its whole subtree.
VXRESULT LTreeView::EraseItemRecord(std::uint32_t index)
{
    if (index >= mParents.size())
        return E_INVALIDARG;
    LCheckedListBox::EraseItemRecord(index);
    mParents.erase(mParents.begin() + index);
    const std::int32_t removed = static_cast<std::int32_t>(index);
    // Runs backwards so that deeper items are renumbered before their own parent is erased.
    // Erasing 0 from {-1, 0, 1} leaves {0, 1}; the last entry becomes 0, then entry 0 is erased as
    // a child, and that call finds the remaining entry with parent 0 and erases it too.
    for (std::uint32_t j = static_cast<std::uint32_t>(mParents.size()); j-- > index;)
    {
        if (mParents[j] == removed)
        {
            // The caller kept the counts of the item it removed; its descendants are ours to keep.
            ListItemRecord& record = mCheckedItems[j];
            if (record.Value >= 0.5)
                --mSelectedCount;
            if (record.Hidden)
                --mHiddenCount;
            EraseItemRecord(j);
        }
        else if (mParents[j] > removed)
        {
            --mParents[j];
        }
    }
    return S_OK;
}

VXRESULT LTreeView::RemoveItem(std::uint32_t index)
{
    if (index >= GetItemCount())
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    // The last item of a subtree has no children left, so the list's removal fits it.
    for (std::uint32_t last = index + GetDescendantCount(index); last > index; --last)
        LListBox::RemoveItem(last);
    return LListBox::RemoveItem(index);
}

// Only childless siblings may trade places: the swap leaves mParents alone, which stays right only
// when both entries are equal and no item points to either.
VXRESULT LTreeView::SwapItems(std::uint32_t a, std::uint32_t b)
{
    if (a >= GetItemCount() || b >= GetItemCount())
        return E_INVALIDARG;
    if (a == b)
        return S_OK;
    if (mParents[a] != mParents[b] || HasChildren(a) || HasChildren(b))
        return E_INVALIDARG;
    return LCheckedListBox::SwapItems(a, b);
}

// Moves an item with its subtree to become the last child of newParent, any negative value meaning
// the top level, and returns its new index. An item cannot go under itself or its own descendant.
std::int32_t LTreeView::MoveItem(std::uint32_t item, std::int32_t newParent)
{
    const std::uint32_t count = GetItemCount();
    if (newParent < 0)
        newParent = -1;
    if (item >= count || newParent >= static_cast<std::int32_t>(count) ||
        newParent == static_cast<std::int32_t>(item) ||
        (newParent >= 0 && IsAncestor(item, static_cast<std::uint32_t>(newParent))))
        return E_INVALIDARG;
    if (mParents[item] == newParent)
        return static_cast<std::int32_t>(item);
    const RCPtr<LControl> self(this);
    const std::uint32_t size = GetDescendantCount(item) + 1;
    // The block lands after the new parent's last descendant, or at the end for the top level.
    const std::uint32_t target =
        newParent < 0 ? count
                      : static_cast<std::uint32_t>(newParent) + GetDescendantCount(static_cast<std::uint32_t>(newParent)) + 1;
    // With parents {-1, 0, -1, 2}, moving item 0 under item 2 gives target 4 and order {2, 3, 0,
    // 1}. The parents become {-1, 0, 0, 2} and the result is 2.
    std::vector<std::uint32_t> order; // order[k]: the old index of the item that goes to k
    order.reserve(count);
    for (std::uint32_t i = 0; i < target; ++i)
        if (i < item || i >= item + size)
            order.push_back(i);
    for (std::uint32_t i = item; i < item + size; ++i)
        order.push_back(i);
    for (std::uint32_t i = target; i < count; ++i)
        if (i < item || i >= item + size)
            order.push_back(i);
    std::vector<std::int32_t> place(count); // place[old]: its new index
    for (std::uint32_t k = 0; k < count; ++k)
        place[order[k]] = static_cast<std::int32_t>(k);

    std::vector<CheckedItemRecord> items(count);
    std::vector<std::int32_t> parents(count);
    for (std::uint32_t k = 0; k < count; ++k)
    {
        items[k] = std::move(mCheckedItems[order[k]]);
        const std::int32_t parent = mParents[order[k]];
        parents[k] = parent >= 0 && parent < static_cast<std::int32_t>(count) ? place[static_cast<std::uint32_t>(parent)]
                                                                             : parent;
    }
    const std::uint32_t moved = static_cast<std::uint32_t>(place[item]);
    // The remapping above carried over the old parent, so the root of the moved block gets its new
    // one here.
    parents[moved] = newParent < 0 ? -1 : place[static_cast<std::uint32_t>(newParent)];
    mCheckedItems = std::move(items);
    mParents = std::move(parents);
    // The anchor and the current item keep pointing at the same items; -1 stays as it is.
    const auto follow = [&place](std::int32_t& index) {
        if (index >= 0 && static_cast<std::size_t>(index) < place.size())
            index = place[static_cast<std::uint32_t>(index)];
    };
    follow(mAnchorIndex);
    follow(mCurrentIndex);

    // The new parent opens to show what came under it; the block shows what its ancestors allow.
    if (mParents[moved] >= 0)
        SetItemChecked(static_cast<std::uint32_t>(mParents[moved]), true);
    bool deselected = false;
    for (std::uint32_t k = moved; k < moved + size; ++k)
        deselected = ApplyHiddenFlag(k, !AncestorsExpanded(k)) || deselected;
    AfterHiddenChange(std::min(item, moved), deselected);
    RefreshRowsFrom(mFirstVisible);
    return static_cast<std::int32_t>(moved);
}

VXRESULT LTreeView::ReleaseInternalReferences()
{
    // With the table empty, parent walks end at once and HasChildren answers false.
    mParents.clear();
    return LCheckedListBox::ReleaseInternalReferences();
}

} // namespace VX
