#pragma once
// VX::LMultiColumnListBox, skin class "Framework.listbox2ColumnSortable": a table shown as a row
// of list boxes, one per column ("listboxNoScroll1", "listboxNoScroll2", ...), kept in step: the
// same rows selected and highlighted everywhere, all columns scrolled by the box's own bars, and
// a click on a header button ("buttonColumnHeader1", ...) sorting every column by that one. Row r
// of the table is item r of every column. UI thread only.

#include "framework/controlbase/LPanel.h"

#include <vector>

namespace VX
{

class LButton;
class LListBox;

class LMultiColumnListBox : public LPanel
{
public:
    LMultiColumnListBox(const ConstRCPtr<LControl>& parent, const String& name);
    ~LMultiColumnListBox() override;

    // ---- LControl and LScrollView
    void UpdateWindowRect(const PointT<double>& oldOffset, const PointT<double>& newOffset) override;
    std::int32_t InvalidateChildArea(const ConstRCPtr<LControl>& child) override;
    void GetClientRect(RectT<double>& rect) override;
    VXRESULT Initialize() override;
    VXRESULT OnInitialized() override;
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

    // Sorts every column by the texts of one, ascending or descending as that column's next
    // turn says; no notification. A column whose selection subscription is gone makes it throw
    // before anything moves.
    void PerformSort(std::uint32_t column);

    std::uint32_t GetColumnCount() const { return static_cast<std::uint32_t>(mColumns.size()); }
    const RCPtr<LListBox>& GetColumn(std::uint32_t column) const;
    std::uint32_t GetHeaderCount() const { return static_cast<std::uint32_t>(mHeaders.size()); }
    // True: the column's next sort is ascending.
    bool IsNextSortAscending(std::uint32_t column) const;

private:
    VXRESULT OnColumnHover(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VXRESULT OnColumnSelection(const RCPtr<LNotificationDistributor>& sender,
                               const RCPtr<LNotification>& notification);
    VXRESULT OnColumnActivated(const RCPtr<LNotificationDistributor>& sender,
                               const RCPtr<LNotification>& notification);
    VXRESULT OnColumnDoubleClick(const RCPtr<LNotificationDistributor>& sender,
                                 const RCPtr<LNotification>& notification);
    VXRESULT OnColumnRightClick(const RCPtr<LNotificationDistributor>& sender,
                                const RCPtr<LNotification>& notification);
    VXRESULT OnFirstColumnScroll(const RCPtr<LNotificationDistributor>& sender,
                                 const RCPtr<LNotification>& notification);
    VXRESULT OnFirstColumnExtent(const RCPtr<LNotificationDistributor>& sender,
                                 const RCPtr<LNotification>& notification);
    VXRESULT OnHeaderClick(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);

    // -1 when the sender is none of the columns.
    std::int32_t ColumnIndexOf(const LNotificationDistributor* sender) const;
    // As wide as the columns reach, as tall as the first column's content.
    void UpdateExtentFromColumns();
    // The control stays where it is while the box scrolls vertically.
    static void DockVertically(LControl& control);
    // The sort's work, once every column's selection subscription is suspended.
    void SortSuspended(std::uint32_t column);
    // Suspends the columns' selection subscriptions from column down to 0, then sorts.
    // restoring turns true once the sort is done and the suspensions are being lifted.
    void SortWithSuspended(std::uint32_t column, std::uint32_t left, bool& restoring);

    RCPtr<LNotificationHandler<LMultiColumnListBox>> mHandler;
    std::vector<RCPtr<LListBox>> mColumns;
    std::vector<RCPtr<LButton>> mHeaders;
    std::vector<bool> mAscendingNext;
};

} // namespace VX
