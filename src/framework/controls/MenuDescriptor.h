#pragma once
// Menus as data: VX::LMenuDescriptor is one menu level, an ordered list of items; an item
// (VX::LMenuItemDescriptor) is itself a descriptor whose own items are its submenu. Menus are
// written as (name, value) pairs of a string table and read by LoadItems. UI thread only.

#include "framework/containers/RCPtrArray.h"
#include "framework/controlbase/StandardControls.h"
#include "framework/core/RefCountedObject.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/skin/StringTable.h"

#include <cstdint>

namespace VX
{

class LMenuItemDescriptor;

class LMenuDescriptor : public virtual LTaggableObject, public IMenuLevel
{
public:
    static RCPtr<LMenuDescriptor> Create();
    // Builds a tree from pairs in name order (item names without any menu prefix):
    // "03.NID_COMMAND" top-level item 3, "02.-" a separator, "00.KEY." an item opening the
    // submenu whose entries are "KEY.0.NID_...". A list takes its entries only in index order
    // 0, 1, 2, ...; any other entry is dropped. A value is "caption|help text".
    static RCPtr<LMenuDescriptor> LoadItems(const StringPairArray& items);

    std::uint32_t GetItemCount() const { return mItems.GetCount(); }
    // Null past the end.
    RCPtr<LMenuItemDescriptor> GetItem(std::uint32_t index) const;
    // E_INVALIDARG for an index past the count or a null item.
    VXRESULT InsertItem(std::uint32_t index, const RCPtr<LMenuItemDescriptor>& item);
    VXRESULT InsertItem(std::uint32_t index, const String& caption, const String& command, bool enabled,
                        bool checked);
    VXRESULT InsertSeparator(std::uint32_t index);
    // The descriptor whose item list holds this one; null for a root.
    const RCPtr<LMenuDescriptor>& GetParent() const { return mParent; }
    // Starts from (false, false, ""); E_INVALIDARG past the end.
    VXRESULT GetItemInfo(std::uint32_t index, MenuItemState& state) const;
    // Unlinks and drops the items, last to first, then the link to the parent.
    VXRESULT Clear();
    // A deep copy that shares nothing with this one; the copy is a root.
    RCPtr<LMenuDescriptor> Clone() const;

    // A tree held only by its items' links to their parents is emptied here.
    VXRESULT ReleaseInternalReferences() override;

    // ---- IMenuLevel
    std::uint32_t GetMenuItemCount() const override { return GetItemCount(); }
    String GetMenuItemCommand(std::uint32_t index) const override;
    IMenuLevel* GetMenuItemSubmenu(std::uint32_t index) const override;

protected:
    LMenuDescriptor() = default;
    void CopyItemsTo(LMenuDescriptor& target) const;
    // The link counts as an internal reference of the parent, so that a tree whose last outside
    // reference goes is cleared through the root's ReleaseInternalReferences.
    void SetParent(LMenuDescriptor* parent);

    RCPtrArray<LMenuItemDescriptor> mItems;
    RCPtr<LMenuDescriptor> mParent;
};

class LMenuItemDescriptor : public LMenuDescriptor
{
public:
    static RCPtr<LMenuItemDescriptor> Create(const String& caption, const String& command, bool enabled,
                                             bool checked, bool separator);
    String ToString() const override { return Caption; }
    bool HasSubmenu() const { return GetItemCount() > 0; }

    String Caption;
    String HotKeyText;
    String HelpText;
    String Command;
    bool Enabled = true;
    bool Checked = false;
    bool Separator = false;

private:
    LMenuItemDescriptor(const String& caption, const String& command, bool enabled, bool checked, bool separator)
        : Caption(caption), Command(command), Enabled(enabled), Checked(checked), Separator(separator)
    {
    }
};

} // namespace VX
