/*
 * Makes several list boxes side by side behave as one table with a shared vertical scroll,
 * selection, highlight and sort order. Initialize finds the columns and headers by name and
 * subscribes to their notifications; OnInitialized then sets sizes and scroll units. From there
 * each event in one column is copied to the others and, where it concerns the outside, raised
 * again as this control's own. The first column leads for row count, row height and scrolling.
 * Where changing a column would raise an event that comes back here, that subscription is
 * suspended for the time of the change.
 */
#include "framework/controls/MultiColumnListBox.h"

#include "framework/controls/detail/HandlerChain.h"

#include "framework/controlbase/detail/ConditionChange.h"
#include "framework/controls/Button.h"
#include "framework/controls/ListBox.h"
#include "framework/core/Exception.h"
#include "framework/core/StringConversion.h"

#include <algorithm>
#include <numeric>

namespace VX
{

namespace
{

using Disabler = CAutoNotificationDisabler<LMultiColumnListBox>;

} // namespace

LMultiColumnListBox::LMultiColumnListBox(const ConstRCPtr<LControl>& parent, const String& name)
    : LPanel(parent, name)
{
}

LMultiColumnListBox::~LMultiColumnListBox() = default;

const RCPtr<LListBox>& LMultiColumnListBox::GetColumn(std::uint32_t column) const
{
    // A reference is returned, so the out-of-range case needs a null pointer that outlives the
    // call.
    return column < mColumns.size() ? mColumns[column] : RCPtr<LListBox>::Null;
}

// Tells the direction the next sort by this column will take, not the one now shown; false past
// the end.
bool LMultiColumnListBox::IsNextSortAscending(std::uint32_t column) const
{
    return column < mAscendingNext.size() && mAscendingNext[column];
}

void LMultiColumnListBox::DockVertically(LControl& control)
{
    if (!control.GetLayout())
        return;
    AxisPosition position;
    AxisSize size;
    // The present values are read first so that only the docked flag changes on axis 1.
    control.GetLayout()->GetAxisLayout(1, position, size);
    position.IsDocked = true;
    control.SetPositionSpec(1, position, size);
}

VXRESULT LMultiColumnListBox::Initialize()
{
    const VXRESULT result = LPanel::Initialize();
    // The table must exist before the loops below, which register every subscription in it.
    mHandler = RCPtr<LNotificationHandler<LMultiColumnListBox>>(new LNotificationHandler<LMultiColumnListBox>(*this));
    for (std::int32_t n = 1;; ++n)
    {
        auto* column = dynamic_cast<LListBox*>(FindChildControl(String::Format(L"listboxNoScroll%d", n)).Get());
        // Numbering starts at 1 and the first gap ends the search: with 1, 2 and 4 present, only
        // two columns are taken. A child of that name that is not a list box ends it too.
        if (!column)
            break;
        mColumns.emplace_back(column);
        const ConstRCPtr<LNotificationDistributor> sender(column);
        mHandler->AddNotificationHandler(&LMultiColumnListBox::OnColumnHover, 0, sender,
                                         L"NID_ITEM_HOVER_CONDITION_CHANGE");
        mHandler->AddNotificationHandler(&LMultiColumnListBox::OnColumnSelection, 0, sender, L"NID_SELECTION_CHANGE");
        mHandler->AddNotificationHandler(&LMultiColumnListBox::OnColumnActivated, 0, sender, L"NID_ITEM_ACTIVATED");
        mHandler->AddNotificationHandler(&LMultiColumnListBox::OnColumnDoubleClick, 0, sender,
                                         L"NID_ITEM_DOUBLE_CLICKED");
        mHandler->AddNotificationHandler(&LMultiColumnListBox::OnColumnRightClick, 0, sender, L"NID_ITEM_RIGHT_CLICK");
        // Only the first column reports scrolling and extent; the others are moved to follow it.
        if (n == 1)
        {
            mHandler->AddNotificationHandler(&LMultiColumnListBox::OnFirstColumnScroll, 0, sender,
                                             L"NID_SCROLL_OFFSET_CHANGE");
            mHandler->AddNotificationHandler(&LMultiColumnListBox::OnFirstColumnExtent, 0, sender,
                                             L"NID_CLIENT_EXTENT_CHANGE");
        }
        DockVertically(*column);
    }
    for (std::int32_t n = 1;; ++n)
    {
        auto* header = dynamic_cast<LButton*>(FindChildControl(String::Format(L"buttonColumnHeader%d", n)).Get());
        if (!header)
            break;
        mHeaders.emplace_back(header);
        mHandler->AddNotificationHandler(&LMultiColumnListBox::OnHeaderClick, 0,
                                         ConstRCPtr<LNotificationDistributor>(header), L"NID_LEFT_CLICK");
        DockVertically(*header);
    }
    // One flag per column, so each column's first sort is ascending.
    mAscendingNext.assign(mColumns.size(), true);
    SetScrollBarModes(0, 0, 0);
    // A unit of 1 serves until OnInitialized can ask the first column for its row height.
    SetUnitMode(1, true, 1);
    return result;
}

VXRESULT LMultiColumnListBox::OnInitialized()
{
    const VXRESULT result = LPanel::OnInitialized();
    if (mColumns.empty())
        return result;
    // Only the first column takes the keyboard focus.
    for (std::size_t c = 1; c < mColumns.size(); ++c)
        mColumns[c]->SetNotFocusable(true);
    // Vertical scrolling goes by whole rows of the first column.
    SetUnitMode(1, true, mColumns.front()->GetRowHeight());
    UpdateScrollBars();
    for (std::size_t c = mColumns.size(); c-- > 0;)
    {
        LListBox& column = *mColumns[c];
        const RCPtr<LLayoutDescriptor>& layout = column.GetLayout();
        if (!layout)
            continue;
        SizeLimit minimum;
        SizeLimit maximum;
        layout->GetSizeLimits(0, minimum, maximum);
        // Only a maximum with neither an absolute value nor a control behind it is changed; one
        // that was set in either way stays, and the minimum is written back as read.
        if (maximum.Absolute == 0.0 && !maximum.HasControl)
        {
            maximum.Relative = 0.0f;
            column.SetSizeLimits(0, minimum, maximum);
        }
        layout->GetSizeLimits(1, minimum, maximum);
        const bool noMinimum = minimum.Absolute == 0.0 && !minimum.HasControl;
        const bool noMaximum = maximum.Absolute == 0.0 && !maximum.HasControl;
        if (noMinimum || noMaximum)
        {
            // On the vertical axis a column without a minimum gets the height of one row; for
            // 18-high rows that is 18.
            if (noMinimum)
            {
                minimum.Relative = 0.0f;
                minimum.Absolute = column.GetRowHeight();
            }
            if (noMaximum)
                maximum.Relative = 0.0f;
            column.SetSizeLimits(1, minimum, maximum);
        }
    }
    UpdateExtentFromColumns();
    return result;
}

void LMultiColumnListBox::UpdateExtentFromColumns()
{
    if (mColumns.empty())
        return;
    const LListBox& last = *mColumns.back();
    // The width reaches to the right edge of the last column: at x 180 with width 120 it is 300.
    // The height is the first column's extent.
    SetClientExtent(last.GetPosition().x + last.GetSize().x, mColumns.front()->GetClientExtent().y);
}

void LMultiColumnListBox::GetClientRect(RectT<double>& rect)
{
    if (mColumns.empty())
    {
        rect = RectT<double>();
        return;
    }
    const LListBox& first = *mColumns.front();
    const double bar = IsBarShown(true) ? GetBarThickness().x : 0.0;
    // The bar comes off this control's width, never below zero: 200 with a bar of 16 leaves 184,
    // while 10 leaves 0.
    rect = RectT<double>(first.GetPosition().x, first.GetPosition().y, std::max(mSize.x - bar, 0.0), first.GetSize().y);
}

std::int32_t LMultiColumnListBox::InvalidateChildArea(const ConstRCPtr<LControl>& child)
{
    // Names count from 1, so the column whose number equals the count is the last one, the one
    // whose right edge sets the extent width. Changes in other children are ignored here.
    if (!mColumns.empty() && child && child->GetName() == String::Format(L"listboxNoScroll%d", GetColumnCount()))
        UpdateExtentFromColumns();
    return 0;
}

void LMultiColumnListBox::UpdateWindowRect(const PointT<double>& oldOffset, const PointT<double>& newOffset)
{
    if (!mColumns.empty() && mHandler)
    {
        // Holds this control while the columns scroll.
        const RCPtr<LControl> self(this);
        const ConstRCPtr<LNotificationDistributor> first(mColumns.front().Get());
        // The first column's own scroll is where this one may have come from.
        if (mHandler->HasHandler(first.Get(), L"NID_SCROLL_OFFSET_CHANGE"))
        {
            // Scrolling the first column would otherwise call OnFirstColumnScroll, which sets this
            // control's offset again in the middle of the update.
            Disabler quiet(*mHandler, first, L"NID_SCROLL_OFFSET_CHANGE");
            // Each column keeps its own horizontal offset and takes only the vertical one.
            for (const RCPtr<LListBox>& column : mColumns)
                column->SetScrollOffset(PointT<double>(column->GetScrollOffset().x, newOffset.y));
        }
    }
    LPanel::UpdateWindowRect(oldOffset, newOffset);
}

// Compares addresses as LNotificationDistributor, the type in which the handlers get their sender.
// Returns -1 for a sender that is no column, which callers use to ignore it.
std::int32_t LMultiColumnListBox::ColumnIndexOf(const LNotificationDistributor* sender) const
{
    for (std::size_t c = 0; c < mColumns.size(); ++c)
        if (static_cast<const LNotificationDistributor*>(mColumns[c].Get()) == sender)
            return static_cast<std::int32_t>(c);
    return -1;
}

VXRESULT LMultiColumnListBox::OnFirstColumnScroll(const RCPtr<LNotificationDistributor>&,
                                                  const RCPtr<LNotification>&)
{
    // The other half of the scroll link: the first column's vertical offset is taken over here,
    // and UpdateWindowRect hands it on to all columns.
    if (!mColumns.empty())
        SetScrollOffset(PointT<double>(mScrollOffset.x, mColumns.front()->GetScrollOffset().y));
    return 1;
}

VXRESULT LMultiColumnListBox::OnFirstColumnExtent(const RCPtr<LNotificationDistributor>&,
                                                  const RCPtr<LNotification>&)
{
    if (mColumns.empty())
        return 1;
    // The row height may have changed along with the extent, so the scroll unit is set again
    // before the bars are updated.
    SetUnitMode(1, true, mColumns.front()->GetRowHeight());
    UpdateScrollBars();
    UpdateExtentFromColumns();
    return 1;
}

// Copies the selected state of each row from the column that changed to all others, touching only
// rows that differ, and then raises one notification for the whole change.
VXRESULT LMultiColumnListBox::OnColumnSelection(const RCPtr<LNotificationDistributor>& sender,
                                                const RCPtr<LNotification>&)
{
    const std::int32_t source = ColumnIndexOf(sender.Get());
    if (source < 0)
        return 1;
    const RCPtr<LControl> self(this);
    LListBox& from = *mColumns[static_cast<std::uint32_t>(source)];
    // The first column's row count stands for all columns.
    for (std::uint32_t r = mColumns.front()->GetItemCount(); r-- > 0;)
    {
        const bool selected = from.IsItemSelected(r);
        for (std::size_t e = mColumns.size(); e-- > 0;)
        {
            LListBox& column = *mColumns[e];
            if (e == static_cast<std::size_t>(source) || column.IsItemSelected(r) == selected)
                continue;
            const auto follow = [&column, r, selected] {
                if (selected)
                    column.SelectRange(static_cast<std::int32_t>(r), -1, true);
                else
                    column.SetItemValue(r, 0.0);
            };
            const ConstRCPtr<LNotificationDistributor> other(&column);
            // A column whose subscription is gone cannot answer back anyway.
            if (!mHandler->HasHandler(other.Get(), L"NID_SELECTION_CHANGE"))
            {
                follow();
                continue;
            }
            // Without this the followed column would report its own change and become the source
            // of another round.
            Disabler quiet(*mHandler, other, L"NID_SELECTION_CHANGE");
            follow();
        }
    }
    Notify(L"NID_SELECTION_CHANGE");
    return 1;
}

VXRESULT LMultiColumnListBox::OnColumnHover(const RCPtr<LNotificationDistributor>& sender,
                                            const RCPtr<LNotification>& notification)
{
    const std::int32_t source = ColumnIndexOf(sender.Get());
    const RCPtr<LItemConditionsParam> param =
        notification ? notification->GetPayloadAs<LItemConditionsParam>() : nullptr;
    // A missing payload or a negative row leaves nothing to copy.
    if (source < 0 || !param || param->RowIndex < 0)
        return 1;
    const std::uint32_t item = static_cast<std::uint32_t>(param->RowIndex);
    const bool rose = detail::Gained(param->OldConditions, param->NewConditions, ConditionHighlight);
    const bool fell = detail::Lost(param->OldConditions, param->NewConditions, ConditionHighlight);
    for (std::size_t e = mColumns.size(); e-- > 0;)
    {
        if (e == static_cast<std::size_t>(source))
            continue;
        // There are four cases: a highlight gained by hovering is set in the other columns, a lost
        // one is removed, and with neither the row's look is copied. A highlight gained without
        // hovering changes nothing.
        if (rose && param->Hover)
            mColumns[e]->SetItemHighlight(item, true);
        else if (fell)
            mColumns[e]->SetItemHighlight(item, false);
        else if (!rose)
            mColumns[e]->SelectRowLook(item, param->LookIndex);
    }
    return 1;
}

VXRESULT LMultiColumnListBox::OnColumnActivated(const RCPtr<LNotificationDistributor>& sender,
                                                const RCPtr<LNotification>&)
{
    // Raised again from this control, so listeners subscribe to the table and need not know its
    // columns.
    if (ColumnIndexOf(sender.Get()) >= 0)
        Notify(L"NID_ITEM_ACTIVATED");
    return 1;
}

VXRESULT LMultiColumnListBox::OnColumnDoubleClick(const RCPtr<LNotificationDistributor>& sender,
                                                  const RCPtr<LNotification>&)
{
    if (ColumnIndexOf(sender.Get()) >= 0)
        Notify(L"NID_ITEM_DOUBLE_CLICKED");
    return 1;
}

VXRESULT LMultiColumnListBox::OnColumnRightClick(const RCPtr<LNotificationDistributor>& sender,
                                                 const RCPtr<LNotification>&)
{
    if (ColumnIndexOf(sender.Get()) >= 0)
        Notify(L"NID_ITEM_RIGHT_CLICK");
    return 1;
}

VXRESULT LMultiColumnListBox::OnHeaderClick(const RCPtr<LNotificationDistributor>& sender,
                                            const RCPtr<LNotification>&)
{
    // Header n sorts column n. The smaller count bounds the search, so with four headers and three
    // columns the fourth does nothing.
    for (std::size_t h = std::min(mHeaders.size(), mColumns.size()); h-- > 0;)
        if (static_cast<const LNotificationDistributor*>(mHeaders[h].Get()) == sender.Get())
        {
            PerformSort(static_cast<std::uint32_t>(h));
            break;
        }
    return 1;
}

void LMultiColumnListBox::PerformSort(std::uint32_t column)
{
    if (mColumns.empty() || !mHandler)
        return;
    const RCPtr<LControl> self(this);
    // Set once the sort itself is done. It tells an exception from the sort, which is passed on
    // unchanged, from one thrown while the subscriptions are being restored, which becomes E_FAIL.
    bool restoring = false;
    try
    {
        SortWithSuspended(column, static_cast<std::uint32_t>(mColumns.size()), restoring);
    }
    catch (const std::exception&)
    {
        if (!restoring)
            throw;
        ThrowIfFailed(E_FAIL, "VX::LMultiColumnListBox::PerformSort", "Controls\\MultiColumnListBox", 768);
    }
}

// Recursion keeps one Disabler alive per column: with three columns, the calls with `left` 3, 2
// and 1 suspend columns 2, 1 and 0, and the call with 0 sorts. Returning restores them in reverse
// order.
void LMultiColumnListBox::SortWithSuspended(std::uint32_t column, std::uint32_t left, bool& restoring)
{
    if (left == 0)
    {
        SortSuspended(column);
        restoring = true;
        return;
    }
    const ConstRCPtr<LNotificationDistributor> sender(mColumns[left - 1].Get());
    // Checked on the way down, so a column without a subscription stops the sort before any row
    // has moved.
    if (!mHandler->HasHandler(sender.Get(), L"NID_SELECTION_CHANGE"))
        ThrowIfFailed(E_FAIL, "VX::LMultiColumnListBox::PerformSort", "Controls\\MultiColumnListBox", 725);
    // Scoped, so that a sort that fails anywhere leaves every column subscribed as before.
    Disabler quiet(*mHandler, sender, L"NID_SELECTION_CHANGE");
    SortWithSuspended(column, left - 1, restoring);
}

// Runs with every column's selection notification suspended. Texts, alternate looks and selection
// are all read by old row number first, because the steps below overwrite them.
void LMultiColumnListBox::SortSuspended(std::uint32_t column)
{
    LListBox& first = *mColumns.front();
    const std::uint32_t count = first.GetItemCount();
    const LListBox* keyColumn = column < mColumns.size() ? mColumns[column].Get() : nullptr;
    std::vector<String> texts(count);
    std::vector<bool> alternate(count);
    for (std::uint32_t r = 0; r < count; ++r)
    {
        // Rows the key column lacks keep an empty text. With no such key column all texts are
        // equal, and the stable sort leaves the order as it was.
        if (keyColumn && r < keyColumn->GetItemCount())
            texts[r] = VX::ToString(const_cast<LListBox*>(keyColumn)->GetItemObject(r));
        alternate[r] = first.GetItemRecord(r).AlternateLook;
    }
    std::vector<bool> selected(count);
    if (keyColumn)
        for (const std::uint32_t r : const_cast<LListBox*>(keyColumn)->GetSelectedIndexes())
            if (r < count)
                selected[r] = true;

    // Selection belongs to row numbers, not to objects; left in place, it would end up on whatever
    // object moves into the row.
    for (std::size_t c = mColumns.size(); c-- > 0;)
        mColumns[c]->ClearSelection();

    // After the sort, order[n] is the old row that goes to row n: "pear", "Apple", "fig" ascending
    // gives 1, 2, 0.
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    const bool ascending = column < mAscendingNext.size() ? mAscendingNext[column] : true;
    std::stable_sort(order.begin(), order.end(), [&texts, ascending](std::uint32_t a, std::uint32_t b) {
        const std::int32_t compared = texts[a].CompareNoCase(texts[b].GetText());
        // Both directions use a strict comparison, as std::stable_sort requires. Equal texts
        // therefore keep their present order whether ascending or descending.
        return ascending ? compared < 0 : compared > 0;
    });
    // Only this column's flag turns; the others keep the direction they had.
    if (column < mAscendingNext.size())
        mAscendingNext[column] = !ascending;

    for (std::size_t c = mColumns.size(); c-- > 0;)
    {
        LListBox& each = *mColumns[c];
        // All objects are collected before the first write, since row n may receive an object from
        // a row that has already been overwritten.
        std::vector<ConstRCPtr<LRefCountedObject>> objects(count);
        for (std::uint32_t r = 0; r < count && r < each.GetItemCount(); ++r)
            objects[r] = each.GetItemObject(r);
        // Only the objects move; the widest width stays what it was.
        for (std::uint32_t n = 0; n < count && n < each.GetItemCount(); ++n)
        {
            // The whole record is read back and only its object replaced, so the rest stays with
            // the row.
            ListItemRecord record = each.GetItemRecord(n);
            record.Object = objects[order[n]];
            each.SetItemRecord(n, record);
        }
    }
    // The alternate look and the selection follow their item: new row n takes what old row
    // order[n] had, in every column.
    for (std::uint32_t n = count; n-- > 0;)
    {
        for (const RCPtr<LListBox>& each : mColumns)
            each->SetItemAlternateLook(n, alternate[order[n]]);
        if (!selected[order[n]])
            continue;
        for (const RCPtr<LListBox>& each : mColumns)
            if (VX_FAILED(each->SelectRange(static_cast<std::int32_t>(n), -1, false)))
                break;
    }
}

VXRESULT LMultiColumnListBox::ReleaseInternalReferences()
{
    // Later calls find no columns and no table, which the methods here test for before using
    // either.
    mAscendingNext.clear();
    mHeaders.clear();
    mColumns.clear();
    mHandler = nullptr;
    return LPanel::ReleaseInternalReferences();
}

VXRESULT LMultiColumnListBox::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                             const RCPtr<LNotification>& notification)
{
    // A nonzero answer ends the handling here; only 0 lets LPanel see the notification.
    if (const VXRESULT result = detail::OfferToTable(mInitialized, mHandler, sender, notification); result != 0)
        return result;
    return LPanel::OnNotification(sender, notification);
}

VXRESULT LMultiColumnListBox::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                                     NotificationID identifier)
{
    // The table is told before the base class, if it still exists.
    if (mHandler)
        mHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LPanel::OnRegistrationReleased(sender, identifier);
}

} // namespace VX
