#pragma once
// VX::LTreeView, skin class "Framework.TreeView": a tree shown as a checked list whose items are
// kept flat in display order, every item followed by its descendants, each knowing its parent's
// index. A row's check box is its expander (checked: expanded); an item is shown while all its
// ancestors are expanded. VX::LTreeViewItem ("Framework.TreeViewItem") is the row, indented by
// depth. UI thread only.

#include "framework/controls/CheckedListBox.h"

#include <vector>

namespace VX
{

class LTreeViewItem : public LCheckedListBoxItem
{
public:
    LTreeViewItem(const ConstRCPtr<LControl>& parent, const String& name);
    ~LTreeViewItem() override;

    // The row's X placement keeps its rule; its amount becomes depth check-box widths.
    void SetIndent(std::uint32_t depth);
};

class LTreeView : public LCheckedListBox
{
public:
    LTreeView(const ConstRCPtr<LControl>& parent, const String& name);
    ~LTreeView() override;

    // ---- LControl and the lists
    void OnIdle() override;
    // Display order is the tree's own.
    VXRESULT SortAllItems() override { return E_NOTIMPL; }
    VXRESULT SortItems(std::uint32_t, std::uint32_t) override { return E_NOTIMPL; }
    // The item and its whole subtree.
    VXRESULT RemoveItem(std::uint32_t index) override;
    VXRESULT BindItemToRow(std::uint32_t index, std::int32_t& row) override;
    // Only records whose exchange keeps every item under its parent: two leaves of one parent.
    VXRESULT SwapItems(std::uint32_t a, std::uint32_t b) override;
    // A top-level, collapsed item; later items keep their parents.
    VXRESULT InsertItemRecord(std::uint32_t index) override;
    // The item and its descendants; E_INVALIDARG past the end.
    VXRESULT EraseItemRecord(std::uint32_t index) override;

    // ---- the tree
    // Moves the item with its subtree to the end of the new parent's children (negative: the
    // top level) and answers its new index; E_INVALIDARG, with nothing changed, for an index
    // past the end or a new parent inside the item's own subtree.
    virtual std::int32_t MoveItem(std::uint32_t item, std::int32_t newParent);
    // -1 for a top-level item or an index past the end.
    virtual std::int32_t GetParentIndex(std::uint32_t index) const;
    virtual std::uint32_t GetDepth(std::uint32_t index) const;
    virtual std::uint32_t GetDescendantCount(std::uint32_t index) const;
    virtual void UpdateChildVisibility(std::uint32_t index);
    // Sets the raw link, unchecked; callers building a tree keep parents before their children.
    void SetParentIndex(std::uint32_t index, std::int32_t parent);
    // True when a is a proper ancestor of b.
    bool IsAncestor(std::uint32_t a, std::uint32_t b) const;
    void ExpandItem(std::uint32_t index);

    VXRESULT ReleaseInternalReferences() override;

protected:
    VXRESULT HandleCheckBox(const RCPtr<LNotificationDistributor>& sender, bool countChange,
                            const wchar_t* name) override;
    void OnItemCheckChanged(std::uint32_t index) override;

private:
    // The parent of index when it lies before it; -1 otherwise, which ends every upward walk.
    std::int32_t WalkUp(std::uint32_t index) const;
    bool AncestorsExpanded(std::uint32_t index) const;
    bool HasChildren(std::uint32_t index) const;

    // Parallel to the checked list's records.
    std::vector<std::int32_t> mParents;
    bool mBinding = false;
};

} // namespace VX
