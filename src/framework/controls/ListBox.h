#pragma once
// VX::LListBox, skin classes "Framework.ListBox" and "Framework.listboxNoScroll": a scrolling list
// that shows any number of items through one row control per visible line. Rows are cloned from
// the skin's "templateItem" and bound to items on demand; scrolling re-binds them instead of
// moving them. At most one item is selected. VX::LListBoxItem ("Framework.ListBoxItem",
// "Framework.OverlayButton") is the row. UI thread only.

#include "framework/controlbase/LScrollView.h"

#include <cstdint>
#include <vector>

namespace VX
{

class LListBox;

class LListBoxItem : public LControl
{
public:
    // Look indexes of a row, as skins declare them.
    static constexpr std::int32_t LookNormal = 0;
    static constexpr std::int32_t LookDisabled = 6;
    static constexpr std::int32_t LookSelected = 7;
    static constexpr std::int32_t LookSeparator = 13;

    LListBoxItem(const ConstRCPtr<LControl>& parent, const String& name);
    ~LListBoxItem() override;

    // ---- LControl
    void OnValueChanged() override;
    void OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions) override;
    // Rows never take the focus.
    VXRESULT OnInitialized() override;
    // The row's own text while it is clipped, else its tool tip.
    void GetToolTipText(String& text) override;
    // A drop-down row hands the drag to its list, so that the list holds the capture.
    std::int32_t HandleDragStart(std::int32_t button, std::int32_t x, std::int32_t y) override;
    // Never: a row takes the pointer over its whole rectangle, also where its look is clear,
    // or it would neither light up under the pointer nor be the row a press lands on.
    bool IsTransparentAt(const Point& point) override;

    // The look for the row's value, flags and pointer state (0 to 13).
    virtual std::int32_t GetLookIndexForState();

    // Setting it clears the text.
    void SetSeparator(bool separator);
    bool IsSeparator() const { return mSeparator; }
    // True when the flag changed.
    bool SetAlternateLook(bool alternate);
    bool IsAlternateLook() const { return mAlternateLook; }
    void SetDropDownRow(bool dropDown) { mDropDownRow = dropDown; }
    bool IsDropDownRow() const { return mDropDownRow; }
    // Selects the look for the current state and redraws the row.
    void RefreshLook();

private:
    friend class LListBox;

    bool mAlternateLook = false;
    bool mDropDownRow = false;
    bool mSeparator = false;
    // The list has moved the press that reached this row to another row: the drag start that
    // follows the press is not this row's.
    bool mPressMoved = false;
};

// One item of a list. Items added as text hold a string holder object.
struct ListItemRecord
{
    ConstRCPtr<LRefCountedObject> Object; // its text is the item's text; null: empty text
    double Value = 0.0;                   // 0.5 or more: selected
    bool AlternateLook = false;
    bool Separator = false;
    bool Hidden = false;
};

class LListBox : public LScrollView
{
public:
    // Largest item number a string table may name.
    static constexpr std::int32_t MaxTableItem = 65535;

    LListBox(const ConstRCPtr<LControl>& parent, const String& name);
    ~LListBox() override;

    // ---- LControl and LScrollView
    void OnBoundsChanged() override;
    void UpdateWindowRect(const PointT<double>& oldOffset, const PointT<double>& newOffset) override;
    std::int32_t InvalidateChildArea(const ConstRCPtr<LControl>& child) override;
    void OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions) override;
    void OnChildRemoved(const ConstRCPtr<LControl>& child, std::uint32_t index) override;
    VXRESULT ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor) override;
    void OnLeftButtonUp(const ConstRCPtr<LMouseButtonParam>& param) override;
    void OnMouseDragged(const ConstRCPtr<LPointWithModifiersParam>& param) override;
    std::int32_t OnKeyDown(const ConstRCPtr<LKeyParam>& key) override;
    VXRESULT Initialize() override;
    VXRESULT AddChild(const ConstRCPtr<LControl>& child, const ConstRCPtr<LControlDescriptor>& descriptor) override;
    void OnScrollBarVisibilityChanged(bool vertical) override;
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

    // ---- items, in the order derived lists refine them
    virtual std::uint32_t GetItemCount() const { return static_cast<std::uint32_t>(mItems.size()); }
    // The count, or minus the reached count when it differs.
    virtual std::int32_t SetItemCount(std::uint32_t count);
    // The new count; E_INVALIDARG past the end.
    virtual VXRESULT RemoveItem(std::uint32_t index);
    // 1 when already empty.
    virtual VXRESULT RemoveAllItems();
    // S_OK once sorted, else the failure (a list that keeps its own order refuses).
    virtual VXRESULT SortAllItems();
    // Measures the row height and text margin on the template control.
    virtual VXRESULT ComputeRowHeight(const RCPtr<LControl>& templateControl);
    // Runs before "NID_SELECTION_CHANGE" is sent.
    virtual void OnSelectionNotify() {}
    // Runs when an item is activated, before a drop-down list closes and the list tells its
    // listeners; false ends the activation there.
    virtual bool ActivateCurrentItem() { return true; }
    // -1 when the row shows no item.
    virtual std::int32_t GetItemIndexOfRow(const LControl* row) const;
    // 1 when unchanged; E_INVALIDARG past the end.
    virtual VXRESULT SetItemHidden(std::uint32_t index, bool hidden);
    virtual VXRESULT AddRowControl();
    // 1 when the item is not shown; row receives the row position.
    virtual VXRESULT BindItemToRow(std::uint32_t index, std::int32_t& row);
    // -1 when the item is before the first visible one, hidden or past the last row.
    virtual std::int32_t ItemToRowIndex(std::uint32_t index) const;
    virtual std::int32_t MeasureItemWidth(std::uint32_t index);
    virtual std::int32_t GetContentHeight() const;
    virtual bool IsItemSelectable(std::uint32_t index) const;
    virtual VXRESULT SwapItems(std::uint32_t a, std::uint32_t b);
    // 1 when count is 0; E_INVALIDARG when start + count passes the end.
    virtual VXRESULT SortItems(std::uint32_t start, std::uint32_t count);
    // The caller passes an index below the item count.
    virtual ListItemRecord& GetItemRecord(std::uint32_t index);
    virtual VXRESULT InsertItemRecord(std::uint32_t index);
    virtual VXRESULT EraseItemRecord(std::uint32_t index);

    // ---- items
    // Inserts at index (the end when past it); answers the index.
    std::int32_t AddItem(std::uint32_t index, const ConstRCPtr<LRefCountedObject>& object);
    std::int32_t AddTextItem(std::uint32_t index, const String& text);
    VXRESULT SetItemObject(std::uint32_t index, const ConstRCPtr<LRefCountedObject>& object);
    VXRESULT SetItemRecord(std::uint32_t index, const ListItemRecord& record);
    // 1 done, 0 past the end.
    VXRESULT SetItemAlternateLook(std::uint32_t index, bool alternate);
    VXRESULT SetItemSeparator(std::uint32_t index, bool separator);
    bool IsItemHidden(std::uint32_t index) const;
    ConstRCPtr<LRefCountedObject> GetItemObject(std::uint32_t index);
    String GetItemText(std::uint32_t index);
    // The items from empty string-holder records, "ITEM.n" giving item n.
    VXRESULT LoadItemsFromStringTable(const LStringTable* table);

    // ---- selection
    // Stores the value and re-binds the item's row; no notification by itself.
    VXRESULT SetItemValue(std::uint32_t index, double value);
    double GetItemValue(std::uint32_t index);
    bool IsItemSelected(std::uint32_t index);
    // Ascending; the array is the list's own and changes with the next call.
    const std::vector<std::uint32_t>& GetSelectedIndexes();
    std::int32_t GetSelectedCount() const { return mSelectedCount; }
    // to below 0 means from. Answers from; E_INVALIDARG when from is past the end.
    VXRESULT SelectRange(std::int32_t from, std::int32_t to, bool exclusive);
    VXRESULT ClearSelection();
    // The last item whose text equals; -1 when none.
    std::int32_t FindItemByText(const String& text, bool caseSensitive);
    // Searches after the index to the end, then from the start; selects the match. -1 when none.
    std::int32_t SelectItemByText(const String& text, std::int32_t after, bool caseSensitive);
    std::int32_t GetAnchorIndex() const { return mAnchorIndex; }
    std::int32_t GetCurrentIndex() const { return mCurrentIndex; }

    // ---- view
    // E_INVALIDARG past the end; 1 when nothing is shown.
    VXRESULT EnsureItemVisible(std::uint32_t index);
    std::uint32_t GetFirstVisible() const { return mFirstVisible; }
    std::int32_t GetRowHeight() const { return mRowHeight; }
    std::int32_t GetTextMargin() const { return mTextMargin; }
    std::int32_t GetWidestItemWidth() const { return mWidestWidth; }
    std::uint32_t GetRowCount() const { return static_cast<std::uint32_t>(mRows.size()); }
    const RCPtr<LListBoxItem>& GetRow(std::uint32_t row) const;
    // All zero when no row shows the item.
    RectT<double> GetItemRect(std::uint32_t index) const;
    // The highlight state of the item's row.
    void SetItemHighlight(std::uint32_t index, bool highlight);
    // That look of the item's row, alone, when the row has it.
    void SelectRowLook(std::uint32_t index, std::int32_t look);
    // -1 when no row under the point (list coordinates) shows an item.
    std::int32_t ItemFromPoint(const PointT<double>& point);
    // Makes the item the current one and activates it; nothing past the end or for an item that
    // is not selectable.
    void ActivateItem(std::uint32_t index);

    // ---- modes
    void SetDropDownMode(bool dropDown);
    bool IsDropDownMode() const { return mDropDownMode; }
    // The list as wide as its widest item, with its frame and the vertical bar when shown.
    void SetSizeToContentWidth(bool sizeToContent);
    const RCPtr<LControlDescriptor>& GetTemplate() const { return mTemplate; }

protected:
    // Binds every item from index to the one the last row shows.
    void RefreshRowsFrom(std::uint32_t index);
    void FillRows();
    // Extent, row widths and the content width from the widest item.
    void UpdateExtent();
    void RecomputeWidestWidth();
    // In drop-down mode the list is as tall as its items.
    void FitHeightToItems();
    // The list's own size on the axis: the content and the frame around its client area.
    void SetOwnSize(std::int32_t axis, double content);
    // The skin's minimum, maximum and absolute heights snapped to whole rows.
    void SnapHeightsToRows();
    void NotifySelection();
    // One item's hidden flag without the view's upkeep, so that many can change at once; true
    // when the item was selected and so deselected.
    bool ApplyHiddenFlag(std::uint32_t index, bool hidden);
    // The view's upkeep after hidden flags changed from the item on.
    void AfterHiddenChange(std::uint32_t from, bool deselected);
    // Deselects one item and moves the anchor and current index off it; true when it was selected.
    bool DeselectItem(std::uint32_t index);
    // The number of items before index that are not hidden.
    std::uint32_t ShownBefore(std::uint32_t index) const;
    // The n-th item not hidden, or the last one not hidden; -1 when none.
    std::int32_t NthShown(std::uint32_t n) const;
    // The nearest item not hidden, backwards first; -1 when none.
    std::int32_t NearestShown(std::uint32_t index) const;
    // The item at step places from index among the items not hidden; -1 when there is none.
    std::int32_t StepShown(std::int32_t index, std::int32_t step) const;
    // A press moved from row to the item's new row: the drag, the pointer and the hover follow.
    void MovePressToItemRow(LListBoxItem& from, std::uint32_t item, const ConstRCPtr<LMouseButtonParam>& press);
    // Takes a descriptor as the row template and measures it.
    void TakeTemplate(const RCPtr<LControlDescriptor>& descriptor);
    void ListenToRow(LListBoxItem& row);
    void SelectOwnLook();
    // Shows the n-th shown item at the top, as a scroll by the bar would.
    void ShowFromOffset(double offsetY);
    // A drop-down list closed on a choice or a release away from its owner.
    void CloseDropDown();

    // Row notifications.
    VXRESULT OnRowMouseDown(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VXRESULT OnRowMouseUp(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VXRESULT OnRowHoverChange(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VXRESULT OnRowLeftDragChange(const RCPtr<LNotificationDistributor>& sender,
                                 const RCPtr<LNotification>& notification);
    VXRESULT SendRowConditions(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification,
                               const wchar_t* name);

    RCPtr<LNotificationHandler<LListBox>> mListHandler;
    std::int32_t mTextMargin = 0;
    std::int32_t mWidestWidth = 0;
    std::vector<ListItemRecord> mItems;
    std::vector<RCPtr<LListBoxItem>> mRows;
    RCPtr<LControlDescriptor> mTemplate;
    std::int32_t mAnchorIndex = -1;
    std::int32_t mCurrentIndex = -1;
    bool mDropDownMode = false;
    std::int32_t mRowHeight = 14;
    std::vector<std::uint32_t> mSelectedScratch;
    std::int32_t mSelectedCount = 0;
    std::uint32_t mFirstVisible = 0;
    bool mFillingRows = false;
    bool mApplyingDescriptor = false;
    bool mRowHeightKnown = false;
    bool mSuspended = false;
    bool mSizeToContentWidth = false;
    // Hidden items make every row position a count; without any it is a subtraction.
    std::uint32_t mHiddenCount = 0;
};

} // namespace VX
