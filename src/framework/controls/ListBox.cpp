/*
 * Shows a list of item records through a small pool of row controls, cloned from a template and
 * bound to the shown items from mFirstVisible on. The scroll offset and mFirstVisible describe the
 * same place: UpdateWindowRect turns a new offset into a first item, and EnsureItemVisible turns a
 * wanted item into an offset. Code that adds or removes items changes the records first, then
 * fills and rebinds rows, then updates the extent, and reports a lost selection last. Presses and
 * hovering reach the list as notifications from its rows; keys come to the list itself.
 */
#include "framework/controls/ListBox.h"

#include "framework/controls/DropDownControl.h"
#include "framework/controls/detail/HandlerChain.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/StandardControls.h"
#include "framework/controlbase/WindowOSServices.h"
#include "framework/controlbase/detail/LayoutMath.h"
#include "framework/core/DebugStream.h"
#include "framework/core/StringConversion.h"
#include "framework/core/Holder.h"
#include "framework/render/ApplicationServices.h"
#include "framework/render/Renderer.h"
#include "framework/skin/ControlFactory.h"
#include "framework/skin/KeyCode.h"
#include "framework/controlbase/detail/ConditionChange.h"
#include "framework/controls/detail/KeyWords.h"
#include "framework/controls/detail/AxisRules.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace VX
{

using Platform::RoundToInteger;

namespace
{

using TextItem = LWrapperStringable<String>;

// OnKeyDown treats these two codes like the plain arrows, so they move a single selection and do
// not extend it.
constexpr std::uint32_t kKeyShiftUp = 0x22260000;
constexpr std::uint32_t kKeyShiftDown = 0x22280000;

// The bar's own key handling takes the key as one its parent passes on.
void HandKeyToBar(LControl& list, const RCPtr<LControl>& bar, const ConstRCPtr<LKeyParam>& key)
{
    if (!bar)
        return;
    const RCPtr<LSiblingKeyParam> sibling = LSiblingKeyParam::Create(key->Key, ConstRCPtr<LRefCountedObject>(&list));
    bar->OnNotification(RCPtr<LNotificationDistributor>(&list), LNotification::Create(L"NID_SIBLING_KEY", sibling));
}

// "_wcsicmp" order: A-Z folded to a-z, then UTF-16 units.
bool TextLessNoCase(const String& a, const String& b)
{
    return a.CompareNoCase(b.GetText()) < 0;
}

} // namespace

// ---- the row

LListBoxItem::LListBoxItem(const ConstRCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

LListBoxItem::~LListBoxItem() = default;

// Looks 0 to 2 are a plain row, 3 to 5 the alternate one, 7 to 9 a selected row and 10 to 12 a
// selected alternate one, each group in the order of the states below. A selected alternate row
// under the pointer gives 10 + 1 = 11. Separator and disabled are tested first and have no hover
// or pressed form.
std::int32_t LListBoxItem::GetLookIndexForState()
{
    if (mSeparator)
        return LookSeparator;
    const bool selected = mNormalizedValue >= 0.5;
    if (!IsEnabled(true))
        return selected ? LookSeparator : LookDisabled;
    const std::uint32_t word = GetConditionFlags();
    const bool pointerOver = (word & (ConditionHover | ConditionHighlight)) != 0;
    // 0 normal, 1 hover, 2 pressed.
    std::int32_t state = 0;
    // A row held by a left press shows as pressed while the pointer is on it and falls back to
    // hover when the pointer slides off. A capture without a left drag leaves it normal.
    if ((word & ConditionCapture) && (word & ConditionLeftDragging))
        state = pointerOver ? 2 : 1;
    else if (pointerOver && !(word & ConditionCapture))
        state = 1;
    const std::int32_t base = selected ? (mAlternateLook ? 10 : 7) : (mAlternateLook ? 3 : 0);
    return base + state;
}

void LListBoxItem::RefreshLook()
{
    const std::int32_t look = GetLookIndexForState();
    // A skin with fewer looks keeps the look the row had; the row is redrawn all the same.
    if (look >= 0 && static_cast<std::uint32_t>(look) < GetLookCount())
        SetLookWeight(static_cast<std::uint32_t>(look), 1.0f, true);
    InvalidateWhole();
}

void LListBoxItem::OnValueChanged()
{
    LControl::OnValueChanged();
    RefreshLook();
}

void LListBoxItem::OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions)
{
    LControl::OnConditionsChanged(conditions);
    RefreshLook();
}

VXRESULT LListBoxItem::OnInitialized()
{
    // Rows stay out of the focus so that keys go on reaching the list, whose OnKeyDown moves the
    // selection.
    SetNotFocusable(true);
    return S_OK;
}

void LListBoxItem::GetToolTipText(String& text)
{
    // A text that is cut off is shown in full as the tip; otherwise the row's own tip is used.
    text = IsTextClipped() ? mText : mToolTip;
}

std::int32_t LListBoxItem::HandleDragStart(std::int32_t button, std::int32_t x, std::int32_t y)
{
    // MovePressToItemRow has already started this press on another row, so the start that still
    // arrives here is swallowed, once.
    if (mPressMoved)
    {
        mPressMoved = false;
        return 1;
    }
    // In a drop-down the list takes the drag in place of the row, so that OnMouseDragged and
    // OnLeftButtonUp of the list can follow the pointer over several rows. The point is moved into
    // the list's coordinates: (5, 3) in a row at (0, 28) becomes (5, 31).
    if (mDropDownRow && mParent)
    {
        const RCPtr<LControl> parent = mParent;
        const PointT<double> offset = GetPositionInParent();
        return static_cast<UITarget*>(parent.Get())
            ->HandleDragStart(button, x + static_cast<std::int32_t>(offset.x), y + static_cast<std::int32_t>(offset.y));
    }
    return LControl::HandleDragStart(button, x, y);
}

bool LListBoxItem::IsTransparentAt(const Point&)
{
    // The whole rectangle of a row takes the pointer, whatever its picture shows there.
    return false;
}

void LListBoxItem::SetSeparator(bool separator)
{
    mSeparator = separator;
    if (separator)
        SetText(String());
    RefreshLook();
}

bool LListBoxItem::SetAlternateLook(bool alternate)
{
    // The return value tells whether anything changed; an unchanged flag costs no redraw.
    if (mAlternateLook == alternate)
        return false;
    mAlternateLook = alternate;
    RefreshLook();
    return true;
}

// ---- the list: construction and the control base

LListBox::LListBox(const ConstRCPtr<LControl>& parent, const String& name) : LScrollView(parent, name) {}

LListBox::~LListBox() = default;

// There are two ways to get rows. With a child "templateItem" the list measures it, keeps its
// descriptor and makes rows as needed, with items from the string table. Without one, the rows the
// skin made are taken over and each brings its text along as an item.
VXRESULT LListBox::Initialize()
{
    const VXRESULT result = LScrollView::Initialize();
    // Made before the result is tested and before rows exist, because ListenToRow uses it without
    // a check.
    mListHandler = RCPtr<LNotificationHandler<LListBox>>(new LNotificationHandler<LListBox>(*this));
    if (VX_FAILED(result))
        return result;
    SetScrollBarModes(0, 0, 0);
    if (const RCPtr<LControl> templateControl = FindChildControl(String(L"templateItem")))
    {
        // The descriptor is what later rows are cloned from, so it is taken before the control
        // goes. The control itself serves only for measuring.
        mTemplate = templateControl->GetDescriptor();
        ComputeRowHeight(templateControl);
        templateControl->Destroy();
        // One scroll unit on the vertical axis is one row, so the row height must have been
        // measured by now.
        SetUnitMode(1, true, mRowHeight);
        UpdateBarsAndExtent();
        const RCPtr<LStringTable> table = GetStringTable();
        LoadItemsFromStringTable(table.Get());
        return result;
    }

    // Rows the skin made itself, "item1", "item2", ... while they are found.
    for (std::int32_t n = 1; n <= MaxTableItem; ++n)
    {
        const RCPtr<LControl>& child = FindChildControl(String::Format(L"item%d", n));
        // The first missing number, or a child of another type, ends the search: with item1, item2
        // and item4 the list has two rows.
        auto* row = dynamic_cast<LListBoxItem*>(child.Get());
        if (!row)
            break;
        // The first row's height is used for the whole list.
        if (n == 1)
            ComputeRowHeight(child);
        mRows.emplace_back(row);
        InsertItemRecord(GetItemCount());
        // The row's text is copied into the record, as RefreshRowsFrom below writes the records
        // back into the rows.
        GetItemRecord(GetItemCount() - 1).Object = TextItem::Create(row->GetText());
        ListenToRow(*row);
        row->SetDropDownRow(mDropDownMode);
    }
    SetUnitMode(1, true, mRowHeight);
    RefreshRowsFrom(0);
    FitHeightToItems();
    UpdateExtent();
    return result;
}

VXRESULT LListBox::AddChild(const ConstRCPtr<LControl>& child, const ConstRCPtr<LControlDescriptor>& descriptor)
{
    if (!child)
    {
        // A template can come as a descriptor without a control; other calls without a child fail.
        if (!descriptor || descriptor->GetName() != L"templateItem")
            return E_FAIL;
        TakeTemplate(RCPtr<LControlDescriptor>(descriptor));
        return S_OK;
    }
    const String& name = child->GetName();
    if (dynamic_cast<LListBoxItem*>(child.Get()) && name.GetLength() > 4 && name.Left(4) == L"item")
    {
        const std::int32_t n = name.Mid(4).ToInt();
        // The number only decides whether a message is written; the child is added below in either
        // case.
        if (n < 1 || n > MaxTableItem)
            WriteDebugLine("List \"" + ToUtf8(mName) + "\": \"" + ToUtf8(name) + "\" is not taken as a row");
    }
    return LScrollView::AddChild(child, descriptor);
}

void LListBox::TakeTemplate(const RCPtr<LControlDescriptor>& descriptor)
{
    mTemplate = descriptor;
    const RCPtr<LControlFactory> factory = LControlFactory::GetInstance();
    if (!factory || !descriptor)
        return;
    // A control made just to be measured. If it cannot be made, the template is still kept and the
    // row height stays as it was.
    const RCPtr<LControl> measured = factory->CreateControlFromDescriptor<LControl>(descriptor, this);
    if (!measured)
        return;
    ComputeRowHeight(measured);
    measured->Destroy();
    SetUnitMode(1, true, mRowHeight);
}

VXRESULT LListBox::ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor)
{
    if (!mInitialized)
        return LScrollView::ApplyDescriptor(descriptor);
    const RCPtr<LControl> self(this);
    const std::uint32_t first = mFirstVisible;
    // With the template gone and the flag set, FillRows does nothing while the base replaces the
    // children; otherwise rows of the old kind could be made halfway through.
    mTemplate = nullptr;
    mApplyingDescriptor = true;
    const VXRESULT result = LScrollView::ApplyDescriptor(descriptor);
    mApplyingDescriptor = false;
    // The template made no control the skin change could hand back: it is taken from the skin.
    if (descriptor)
    {
        const RCPtrArray<LControlDescriptor, 1, 0>& subControls = descriptor->GetSubControls();
        for (std::uint32_t i = 0; i < subControls.GetCount(); ++i)
            if (subControls.GetAtConst(i) && subControls.GetAtConst(i)->GetName() == L"templateItem")
                TakeTemplate(subControls.GetAtConst(i));
    }
    RecomputeWidestWidth();
    UpdateExtent();
    // The view stays at its first item; the offset that shows it follows the new row height.
    mFirstVisible = std::min(first, GetItemCount() > 0 ? GetItemCount() - 1 : 0u);
    // The offset is set before FillRows, which includes it in the edge the rows have to reach.
    SetScrollOffset(PointT<double>(mScrollOffset.x, static_cast<double>(ShownBefore(mFirstVisible)) * mRowHeight));
    FillRows();
    RefreshRowsFrom(mFirstVisible);
    return result;
}

void LListBox::OnBoundsChanged()
{
    LScrollView::OnBoundsChanged();
    // A taller list needs more rows. EnsureItemVisible then pulls the view back when fewer items
    // than a page would be left below the first one.
    FillRows();
    if (GetItemCount() > 0)
        EnsureItemVisible(std::min<std::uint32_t>(mFirstVisible, GetItemCount() - 1));
}

std::int32_t LListBox::InvalidateChildArea(const ConstRCPtr<LControl>& child)
{
    const std::int32_t result = LScrollView::InvalidateChildArea(child);
    FillRows();
    return result;
}

void LListBox::OnScrollBarVisibilityChanged(bool vertical)
{
    LScrollView::OnScrollBarVisibilityChanged(vertical);
    // The content width follows the vertical bar when the list sizes itself to its items.
    if (vertical && mTemplate)
        UpdateExtent();
}

void LListBox::OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions)
{
    LScrollView::OnConditionsChanged(conditions);
    if (conditions && ((conditions->OldConditions ^ conditions->NewConditions) & (ConditionEnabled | ConditionHasFocus)))
        SelectOwnLook();
}

void LListBox::SelectOwnLook()
{
    // Look 1 is for disabled, 2 for focused and 0 for the rest; disabled wins over focused. A
    // missing look falls back to 0, and a list without looks changes nothing.
    std::uint32_t look = !IsEnabled(true) ? 1 : mHasFocus ? 2 : 0;
    if (look >= GetLookCount())
        look = 0;
    if (look < GetLookCount())
        SetLookWeight(look, 1.0f, true);
}

void LListBox::OnChildRemoved(const ConstRCPtr<LControl>& child, std::uint32_t index)
{
    const auto it = std::find_if(mRows.begin(), mRows.end(),
                                 [&child](const RCPtr<LListBoxItem>& row) { return row.Get() == child.Get(); });
    // The pool must not keep a row that has left the list, since binding and hit tests walk it by
    // position.
    if (it != mRows.end())
        mRows.erase(it);
    LScrollView::OnChildRemoved(child, index);
}

VXRESULT LListBox::ReleaseInternalReferences()
{
    mRows.clear();
    mTemplate = nullptr;
    mListHandler = nullptr;
    mItems.clear();
    return LScrollView::ReleaseInternalReferences();
}

VXRESULT LListBox::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                  const RCPtr<LNotification>& notification)
{
    // The list's own handlers come first, and an answer other than 0 ends the matter; with 0 the
    // scroll view gets its turn.
    if (const VXRESULT result = detail::OfferToTable(mInitialized, mListHandler, sender, notification); result != 0)
        return result;
    return LScrollView::OnNotification(sender, notification);
}

VXRESULT LListBox::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender, NotificationID identifier)
{
    if (mListHandler)
        mListHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LScrollView::OnRegistrationReleased(sender, identifier);
}

// ---- rows

const RCPtr<LListBoxItem>& LListBox::GetRow(std::uint32_t row) const
{
    // The shared null pointer lets the method return a reference even for a row number past the
    // pool.
    return row < mRows.size() ? mRows[row] : RCPtr<LListBoxItem>::Null;
}

void LListBox::ListenToRow(LListBoxItem& row)
{
    const ConstRCPtr<LNotificationDistributor> sender(&row);
    mListHandler->AddNotificationHandler(&LListBox::OnRowMouseDown, 0, sender, L"NID_MOUSE_DOWN");
    mListHandler->AddNotificationHandler(&LListBox::OnRowMouseUp, 0, sender, L"NID_MOUSE_UP");
    mListHandler->AddNotificationHandler(&LListBox::OnRowHoverChange, 0, sender, L"NID_HOVER_CONDITION_CHANGE");
    mListHandler->AddNotificationHandler(&LListBox::OnRowLeftDragChange, 0, sender, L"NID_LEFT_DRAG_CONDITION_CHANGE");
}

VXRESULT LListBox::AddRowControl()
{
    const RCPtr<LControlFactory> factory = LControlFactory::GetInstance();
    if (!factory || !mTemplate)
        return E_FAIL;
    const std::uint32_t rowIndex = GetRowCount();
    // A copy, so that placing this row leaves the template's own layout as it was.
    const RCPtr<LLayoutDescriptor> layout =
        mTemplate->GetLayout() ? mTemplate->GetLayout()->Clone() : RCPtr<LLayoutDescriptor>(new LLayoutDescriptor());
    layout->IsVisible = true;
    // Stacked from the top of the client area, each row right below the one before.
    AxisPosition& y = layout->Position[1];
    y.IsDocked = true;
    y.Anchor = 0.0f;
    y.Absolute = 0.0;
    if (rowIndex == 0)
    {
        y.Kind = 1;
        y.Control = String();
        y.Relative = 0.0f;
    }
    else
    {
        // The row hangs on the lower edge of the row before it, which it finds by name. The
        // numbered names given below therefore have to differ from row to row.
        y.Kind = 2;
        y.Control = mRows.back()->GetName();
        y.Relative = 1.0f;
    }
    const RCPtr<LControlDescriptor> descriptor =
        factory->CloneControlDescriptor(*mTemplate, layout, String::Format(L"ItemControl%d", rowIndex + 1));
    const RCPtr<LControl> control = factory->CreateControlFromDescriptor<LControl>(descriptor, this);
    // A template that yields another kind of control is of no use as a row; it is destroyed, and
    // the failure ends the loop in FillRows.
    auto* row = dynamic_cast<LListBoxItem*>(control.Get());
    if (!row)
    {
        if (control)
            control->Destroy();
        return E_FAIL;
    }
    ListenToRow(*row);
    // Rows made after SetDropDownMode need the mode too, as that method reaches only the rows that
    // exist when it runs.
    row->SetDropDownRow(mDropDownMode);
    row->SetUseParentToolTip(true);
    mRows.emplace_back(row);
    std::int32_t bound = 0;
    BindItemToRow(mFirstVisible + rowIndex, bound);
    return S_OK;
}

// Adds rows until the last one reaches the bottom edge, so the last row may be cut off: a client
// height of 100 with rows of 16 takes seven, since six end at 96. Rows are not taken away when the
// list shrinks, and there can be more rows than items; the spare ones are bound as empty entries.
void LListBox::FillRows()
{
    // OnBoundsChanged and InvalidateChildArea both call this method and may do so while a row is
    // being added; mFillingRows turns such calls away.
    if (mFillingRows || mApplyingDescriptor || !mRowHeightKnown || !mTemplate)
        return;
    const RCPtr<LControl> self(this);
    mFillingRows = true;
    RectT<double> client;
    GetClientRect(client);
    const double bottom = client.y + client.height + mScrollOffset.y;
    for (;;)
    {
        if (!mRows.empty())
        {
            const LListBoxItem& last = *mRows.back();
            // A row without height would never fill anything.
            if (last.GetSize().y < 1.0 || last.GetPosition().y + last.GetSize().y >= bottom)
                break;
        }
        else if (client.height <= 0.0)
        {
            break;
        }
        if (VX_FAILED(AddRowControl()))
            break;
    }
    mFillingRows = false;
}

VXRESULT LListBox::BindItemToRow(std::uint32_t index, std::int32_t& row)
{
    // On a return of 1 the row number stays -1: the item lies above the view, is hidden or falls
    // below the last row.
    row = -1;
    const std::uint32_t count = GetItemCount();
    if (index < mFirstVisible || (index < count && GetItemRecord(index).Hidden))
        return 1;
    // The row number is the count of shown items from the top of the view. With the view at 10 and
    // items 11 and 12 hidden, item 13 sits in row 1. Past the end the distance is added: 20 items,
    // view at 15, index 22 gives 5 + 2 = 7.
    const std::uint32_t position = index < count ? ShownBefore(index) - ShownBefore(mFirstVisible)
                                                 : ShownBefore(count) - ShownBefore(std::min(mFirstVisible, count)) +
                                                       (index - std::max(mFirstVisible, count));
    if (position >= mRows.size())
        return 1;
    row = static_cast<std::int32_t>(position);
    const RCPtr<LListBoxItem> control = mRows[position];
    if (index < count)
    {
        const ListItemRecord& record = GetItemRecord(index);
        control->SetText(record.Separator ? String() : VX::ToString(record.Object));
        control->SetNormalizedValue(record.Value);
        control->SetAlternateLook(record.AlternateLook);
        // The row may have shown an empty entry before, which disables it.
        control->SetEnabled(true);
        control->SetSeparator(record.Separator);
    }
    else
    {
        // A row past the last item is blanked and disabled, so that it neither keeps an old text
        // nor reports hovering through SendRowConditions.
        control->SetText(String());
        control->SetNormalizedValue(0.0);
        control->SetAlternateLook(false);
        control->SetEnabled(false);
        control->SetSeparator(false);
    }
    return S_OK;
}

void LListBox::RefreshRowsFrom(std::uint32_t index)
{
    if (mRows.empty())
        return;
    // Every row at or after the item's own shows something to bind, an empty entry past the end.
    std::uint32_t item = std::max(index, mFirstVisible);
    const std::uint32_t count = GetItemCount();
    std::int32_t row = 0;
    while (item < count)
    {
        if (!GetItemRecord(item).Hidden)
        {
            if (BindItemToRow(item, row) != S_OK)
                return;
            // Stops once the last row is bound. Trying one more item would only fail, after
            // counting the hidden items again.
            if (static_cast<std::uint32_t>(row) + 1 >= mRows.size())
                return;
        }
        ++item;
    }
    // Rows below the last item.
    for (;; ++item)
        if (BindItemToRow(item, row) != S_OK)
            return;
}

std::int32_t LListBox::GetItemIndexOfRow(const LControl* row) const
{
    for (std::uint32_t r = 0; r < mRows.size(); ++r)
    {
        if (mRows[r].Get() != row)
            continue;
        // With hidden items the row number has to be counted out over the shown ones, starting at
        // the top of the view; without them it is a plain sum. A row below the last item and a
        // control that is not a row both give -1.
        std::uint32_t item = mFirstVisible;
        std::uint32_t shown = 0;
        const std::uint32_t count = const_cast<LListBox*>(this)->GetItemCount();
        if (mHiddenCount == 0)
            return mFirstVisible + r < count ? static_cast<std::int32_t>(mFirstVisible + r) : -1;
        for (; item < count; ++item)
        {
            if (const_cast<LListBox*>(this)->GetItemRecord(item).Hidden)
                continue;
            if (shown == r)
                return static_cast<std::int32_t>(item);
            ++shown;
        }
        return -1;
    }
    return -1;
}

std::int32_t LListBox::ItemToRowIndex(std::uint32_t index) const
{
    auto& self = const_cast<LListBox&>(*this);
    // The reverse of GetItemIndexOfRow: an item that is out of view, hidden or out of range has no
    // row and gives -1.
    if (index < mFirstVisible || index >= self.GetItemCount() || self.GetItemRecord(index).Hidden)
        return -1;
    const std::uint32_t position = ShownBefore(index) - ShownBefore(mFirstVisible);
    return position < mRows.size() ? static_cast<std::int32_t>(position) : -1;
}

RectT<double> LListBox::GetItemRect(std::uint32_t index) const
{
    const std::int32_t row = ItemToRowIndex(index);
    // An empty rectangle stands for an item that has no row at the moment.
    if (row < 0)
        return RectT<double>();
    const LListBoxItem& control = *mRows[static_cast<std::uint32_t>(row)];
    return RectT<double>(control.GetPosition().x, control.GetPosition().y, control.GetSize().x, control.GetSize().y);
}

void LListBox::SetItemHighlight(std::uint32_t index, bool highlight)
{
    const std::int32_t row = ItemToRowIndex(index);
    // The state is put on the row and not in the record, so an item out of view takes none.
    if (row >= 0)
        mRows[static_cast<std::uint32_t>(row)]->SetStateFlag(highlight);
}

void LListBox::SelectRowLook(std::uint32_t index, std::int32_t look)
{
    const std::int32_t row = ItemToRowIndex(index);
    if (row < 0 || look < 0)
        return;
    LListBoxItem& control = *mRows[static_cast<std::uint32_t>(row)];
    // The look lasts until the row's next RefreshLook, which picks one from the row's state again.
    if (static_cast<std::uint32_t>(look) < control.GetLookCount())
        control.SetLookWeight(static_cast<std::uint32_t>(look), 1.0f, true);
}

std::int32_t LListBox::ItemFromPoint(const PointT<double>& point)
{
    // The point is relative to the list, while rows are compared in root coordinates. Right and
    // lower edges are left out, so a point on the line between two rows belongs to the lower one.
    // An empty row gives -1.
    const RectT<double> list = GetRootRect();
    const double x = list.x + point.x;
    const double y = list.y + point.y;
    for (const RCPtr<LListBoxItem>& row : mRows)
    {
        if (!row->IsEffectivelyVisible(true))
            continue;
        const RectT<double> r = row->GetRootRect();
        // Rows below the client area are cut off by it.
        if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height && y < list.y + list.height)
            return GetItemIndexOfRow(row.Get());
    }
    return -1;
}

// ---- hidden items

std::uint32_t LListBox::ShownBefore(std::uint32_t index) const
{
    // Counts the shown items in front of an index, which may lie past the end. With hidden items
    // each call walks the records, so it is costly inside a loop. mHiddenCount must agree with the
    // flags, because zero takes the short way without looking at them.
    auto& self = const_cast<LListBox&>(*this);
    const std::uint32_t end = std::min(index, self.GetItemCount());
    if (mHiddenCount == 0)
        return end;
    std::uint32_t shown = 0;
    for (std::uint32_t i = 0; i < end; ++i)
        shown += self.GetItemRecord(i).Hidden ? 0 : 1;
    return shown;
}

// Finds the shown item with n shown ones before it. Of five items with 1 and 2 hidden, n = 1 gives
// item 3. An n past the end gives the last shown item, here 4, and -1 comes back when nothing is
// shown.
std::int32_t LListBox::NthShown(std::uint32_t n) const
{
    auto& self = const_cast<LListBox&>(*this);
    const std::uint32_t count = self.GetItemCount();
    if (mHiddenCount == 0)
        return count == 0 ? -1 : static_cast<std::int32_t>(std::min(n, count - 1));
    std::int32_t last = -1;
    std::uint32_t shown = 0;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (self.GetItemRecord(i).Hidden)
            continue;
        if (shown++ == n)
            return static_cast<std::int32_t>(i);
        last = static_cast<std::int32_t>(i);
    }
    return last;
}

// Looks at the item itself, then upwards, and only then downwards: with 3 to 5 hidden, item 4
// gives 2. The result is -1 when every item is hidden.
std::int32_t LListBox::NearestShown(std::uint32_t index) const
{
    auto& self = const_cast<LListBox&>(*this);
    const std::uint32_t count = self.GetItemCount();
    for (std::uint32_t i = std::min(index + 1, count); i-- > 0;)
        if (!self.GetItemRecord(i).Hidden)
            return static_cast<std::int32_t>(i);
    for (std::uint32_t i = index + 1; i < count; ++i)
        if (!self.GetItemRecord(i).Hidden)
            return static_cast<std::int32_t>(i);
    return -1;
}

// Moves by a number of shown items, skipping hidden ones, and gives -1 when that passes either end
// instead of stopping there. Callers choose their own fallback. A step of 0 returns the index
// unchanged.
std::int32_t LListBox::StepShown(std::int32_t index, std::int32_t step) const
{
    auto& self = const_cast<LListBox&>(*this);
    const std::int32_t count = static_cast<std::int32_t>(self.GetItemCount());
    if (mHiddenCount == 0)
    {
        // Added in 64 bits so that a large step cannot overflow before the range test.
        const std::int64_t target = static_cast<std::int64_t>(index) + step;
        return target >= 0 && target < count ? static_cast<std::int32_t>(target) : -1;
    }
    const std::int32_t direction = step < 0 ? -1 : 1;
    std::int32_t left = step < 0 ? -step : step;
    std::int32_t i = index;
    while (left > 0)
    {
        i += direction;
        if (i < 0 || i >= count)
            return -1;
        if (!self.GetItemRecord(static_cast<std::uint32_t>(i)).Hidden)
            --left;
    }
    return i;
}

VXRESULT LListBox::SetItemHidden(std::uint32_t index, bool hidden)
{
    if (index >= GetItemCount())
        return E_INVALIDARG;
    if (GetItemRecord(index).Hidden == hidden)
        return 1;
    const RCPtr<LControl> self(this);
    // Two stages: the first changes flag, count and selection, the second brings view, extent and
    // listeners up to date. An item that is hidden loses its selection.
    const bool deselected = ApplyHiddenFlag(index, hidden);
    AfterHiddenChange(index, deselected);
    return S_OK;
}

bool LListBox::ApplyHiddenFlag(std::uint32_t index, bool hidden)
{
    ListItemRecord& record = GetItemRecord(index);
    if (record.Hidden == hidden)
        return false;
    const bool deselected = hidden && DeselectItem(index);
    // The record is looked up again after the call to DeselectItem. Adding the unsigned -1 below
    // wraps round and so takes one off the count.
    GetItemRecord(index).Hidden = hidden;
    mHiddenCount += hidden ? 1 : static_cast<std::uint32_t>(-1);
    return deselected;
}

void LListBox::AfterHiddenChange(std::uint32_t from, bool deselected)
{
    // The top of the view has to be a shown item, since row positions are counted from it.
    if (mFirstVisible < GetItemCount() && GetItemRecord(mFirstVisible).Hidden)
    {
        const std::int32_t nearest = NearestShown(mFirstVisible);
        mFirstVisible = nearest < 0 ? 0 : static_cast<std::uint32_t>(nearest);
    }
    RefreshRowsFrom(std::min(from, mFirstVisible));
    // The extent comes before the offset, so that the offset is set against the new content
    // height.
    UpdateExtent();
    // The offset counts the shown items above the view, which have just changed.
    SetScrollOffset(PointT<double>(mScrollOffset.x, static_cast<double>(ShownBefore(mFirstVisible)) * mRowHeight));
    if (deselected)
        NotifySelection();
}

bool LListBox::IsItemHidden(std::uint32_t index) const
{
    return index < const_cast<LListBox*>(this)->GetItemCount() && const_cast<LListBox*>(this)->GetItemRecord(index).Hidden;
}

// ---- measuring

VXRESULT LListBox::ComputeRowHeight(const RCPtr<LControl>& templateControl)
{
    if (!templateControl)
        return S_OK;
    const RCPtr<LControl> self(this);
    const RCPtr<LLayoutDescriptor> ownLayout = mLayout ? mLayout->Clone() : nullptr;
    const String text = templateControl->GetText();
    templateControl->SetText(String());
    templateControl->UpdateLayout();
    // With no text, the width is what the row adds around its text; MeasureItemWidth adds the text
    // to it, as in 8 + 50 = 58.
    mTextMargin = RoundToInteger(templateControl->GetSize().x);
    // A sample with capitals, descenders and brackets, so that the height suits ordinary texts.
    templateControl->SetText(String(L"{WXyg|}"));
    templateControl->UpdateLayout();
    const std::int32_t height = RoundToInteger(templateControl->GetSize().y);
    // A template without height would make the later divisions and row counts meaningless, so 14
    // stands in.
    mRowHeight = height < 1 ? 14 : height;
    templateControl->SetText(text);
    templateControl->UpdateLayout();
    // Measuring may have stretched the list; its own rules come back.
    if (ownLayout)
    {
        for (std::int32_t axis = 0; axis < 2; ++axis)
        {
            AxisPosition position;
            AxisSize size;
            SizeLimit minimum;
            SizeLimit maximum;
            ownLayout->GetAxisLayout(axis, position, size);
            ownLayout->GetSizeLimits(axis, minimum, maximum);
            SetPositionSpec(axis, position, size);
            SetSizeLimits(axis, minimum, maximum);
        }
    }
    // Opens FillRows, which makes no rows while their height is unknown.
    mRowHeightKnown = true;
    SnapHeightsToRows();
    FitHeightToItems();
    return S_OK;
}

void LListBox::SnapHeightsToRows()
{
    if (!mLayout || mRowHeight < 1)
        return;
    RectT<double> client;
    LControl::GetClientRect(client);
    const double nonClient = std::max(mSize.y - client.height, 0.0);
    // Rounds a height down to whole rows plus the part outside the client area, with one row as
    // the least. With 4 outside and rows of 16, a height of 110 gives 6 rows and 100, and a height
    // of 10 gives 20.
    const auto snap = [this, nonClient](double h) {
        const double rows = std::floor((h - nonClient) / mRowHeight);
        return nonClient + mRowHeight * std::max(rows, 1.0);
    };
    SizeLimit minimum;
    SizeLimit maximum;
    mLayout->GetSizeLimits(1, minimum, maximum);
    // A limit that depends on another control, or is not set, is left alone. The same goes for a
    // height that is not a fixed length.
    if (!minimum.HasControl && minimum.Absolute > 0.0)
        minimum.Absolute = snap(minimum.Absolute);
    if (!maximum.HasControl && maximum.Absolute > 0.0)
        maximum.Absolute = snap(maximum.Absolute);
    SetSizeLimits(1, minimum, maximum);
    AxisPosition position;
    AxisSize size;
    mLayout->GetAxisLayout(1, position, size);
    if (size.Kind == 2 && size.Absolute > 0.0)
    {
        size.Absolute = snap(size.Absolute);
        SetPositionSpec(1, position, size);
    }
}

std::int32_t LListBox::MeasureItemWidth(std::uint32_t index)
{
    // The font comes from the first row, so without rows there is nothing to measure with and the
    // width is 0.
    if (index >= GetItemCount() || mRows.empty())
        return 0;
    const String text = VX::ToString(GetItemRecord(index).Object);
    if (text.IsEmpty())
        return mTextMargin;
    RectT<float> box;
    AppServices::GetRenderer()->MeasureText(box, text, mRows.front()->GetFont());
    return SaturateToInteger(std::int64_t{mTextMargin} + RoundToInteger(box.width));
}

std::int32_t LListBox::GetContentHeight() const
{
    const std::uint32_t shown = ShownBefore(const_cast<LListBox*>(this)->GetItemCount());
    // Hidden items take no height. The product is formed in 64 bits and capped, as a long list
    // would overflow 32.
    return static_cast<std::int32_t>(std::min<std::int64_t>(static_cast<std::int64_t>(shown) * mRowHeight, INT32_MAX));
}

void LListBox::RecomputeWidestWidth()
{
    std::int32_t widest = 0;
    // Measures each text afresh. AddItem and RemoveItem avoid this where one comparison is enough.
    for (std::uint32_t i = 0; i < GetItemCount(); ++i)
        widest = std::max(widest, MeasureItemWidth(i));
    mWidestWidth = widest;
}

void LListBox::UpdateExtent()
{
    // During a bulk change the widths and counts are still in flux; the code that set mSuspended
    // calls this again at its end.
    if (mSuspended)
        return;
    const RCPtr<LControl> self(this);
    const RCPtr<LLayoutDescriptor> templateLayout = mTemplate ? mTemplate->GetLayout() : nullptr;
    // Sideways scrolling exists only when the row width is left to the text. A template with
    // another width rule keeps it, and the extent stays 0.
    const bool followsWidest = !templateLayout || templateLayout->Size[0].Kind == 3;
    double extentX = 0.0;
    if (followsWidest)
    {
        extentX = mWidestWidth;
        for (const RCPtr<LListBoxItem>& row : mRows)
        {
            if (!row->GetLayout())
                continue;
            AxisPosition position;
            AxisSize size;
            row->GetLayout()->GetAxisLayout(0, position, size);
            // The row is as wide as the widest text and is centred, its own middle placed on the
            // middle of its container.
            position.Kind = 1;
            position.Relative = 0.5f;
            position.Anchor = 0.5f;
            position.Absolute = 0.0;
            size.Kind = 2;
            size.Relative = 0.0f;
            size.Absolute = mWidestWidth;
            row->SetPositionSpec(0, position, size);
        }
    }
    SetClientExtent(extentX, GetContentHeight());
    // The vertical bar takes its width from the content, so it is added;
    // OnScrollBarVisibilityChanged calls in again when the bar comes or goes.
    if (mSizeToContentWidth)
        SetOwnSize(0, mWidestWidth + (IsBarShown(true) ? mBarThickness.x : 0.0));
}

void LListBox::SetOwnSize(std::int32_t axis, double content)
{
    if (!mLayout)
        return;
    RectT<double> client;
    LControl::GetClientRect(client);
    // What lies between the outer and the client size, such as a frame, is added to the wanted
    // content: 64 of rows and 4 of frame make 68.
    const double nonClient = std::max((axis == 0 ? mSize.x - client.width : mSize.y - client.height), 0.0);
    detail::SetAbsoluteLength(*this, axis, content + nonClient);
}

void LListBox::FitHeightToItems()
{
    // A drop-down list is as tall as its shown items, and one row tall when there are none.
    if (mDropDownMode && !mSuspended)
        SetOwnSize(1, std::max(GetContentHeight(), mRowHeight));
}

void LListBox::SetSizeToContentWidth(bool sizeToContent)
{
    mSizeToContentWidth = sizeToContent;
    UpdateExtent();
}

// ---- items

ListItemRecord& LListBox::GetItemRecord(std::uint32_t index)
{
    // The index is not tested here, so callers compare it with GetItemCount first. An insertion or
    // removal can move the records, so a reference must not be kept across one.
    return mItems[index];
}

VXRESULT LListBox::InsertItemRecord(std::uint32_t index)
{
    // An index past the end appends. The counts, the anchor and the current index are left to the
    // caller.
    mItems.insert(mItems.begin() + std::min<std::size_t>(index, mItems.size()), ListItemRecord());
    return S_OK;
}

VXRESULT LListBox::EraseItemRecord(std::uint32_t index)
{
    if (index < mItems.size())
        mItems.erase(mItems.begin() + index);
    return S_OK;
}

VXRESULT LListBox::SwapItems(std::uint32_t a, std::uint32_t b)
{
    std::swap(GetItemRecord(a), GetItemRecord(b));
    return S_OK;
}

std::int32_t LListBox::AddItem(std::uint32_t index, const ConstRCPtr<LRefCountedObject>& object)
{
    const RCPtr<LControl> self(this);
    index = std::min(index, GetItemCount());
    // An index past the end was cut to the end above. The record must exist before the rows are
    // bound to it.
    InsertItemRecord(index);
    GetItemRecord(index).Object = object;
    // Positions after the new item move down with their items.
    if (mAnchorIndex >= static_cast<std::int32_t>(index))
        ++mAnchorIndex;
    if (mCurrentIndex >= static_cast<std::int32_t>(index))
        ++mCurrentIndex;
    FillRows();
    RefreshRowsFrom(index);
    // Measured after FillRows: the very first item may find no row before it, and then no font.
    const std::int32_t width = MeasureItemWidth(index);
    if (width > mWidestWidth)
        mWidestWidth = width;
    UpdateExtent();
    FitHeightToItems();
    return static_cast<std::int32_t>(index);
}

std::int32_t LListBox::AddTextItem(std::uint32_t index, const String& text)
{
    return AddItem(index, TextItem::Create(text));
}

VXRESULT LListBox::SetItemObject(std::uint32_t index, const ConstRCPtr<LRefCountedObject>& object)
{
    if (index >= GetItemCount())
        return E_INVALIDARG;
    GetItemRecord(index).Object = object;
    std::int32_t row = 0;
    BindItemToRow(index, row);
    // The old text may have been the widest, so comparing with the new one would not be enough.
    RecomputeWidestWidth();
    UpdateExtent();
    return S_OK;
}

VXRESULT LListBox::SetItemRecord(std::uint32_t index, const ListItemRecord& record)
{
    if (index >= GetItemCount())
        return E_INVALIDARG;
    ListItemRecord& target = GetItemRecord(index);
    // Hidden is not copied, because mHiddenCount has to move with it; SetItemHidden does that.
    // mSelectedCount is corrected below by the difference, so replacing a selected record with an
    // unselected one takes off 1. Nobody is notified.
    target.Object = record.Object;
    const bool wasSelected = target.Value >= 0.5;
    target.Value = record.Value;
    mSelectedCount += (record.Value >= 0.5 ? 1 : 0) - (wasSelected ? 1 : 0);
    target.AlternateLook = record.AlternateLook;
    target.Separator = record.Separator;
    std::int32_t row = 0;
    BindItemToRow(index, row);
    return S_OK;
}

VXRESULT LListBox::SetItemAlternateLook(std::uint32_t index, bool alternate)
{
    // Here 1 means done and 0 means a bad index, unlike the methods above, which return S_OK or
    // E_INVALIDARG.
    if (index >= GetItemCount())
        return 0;
    GetItemRecord(index).AlternateLook = alternate;
    std::int32_t row = 0;
    BindItemToRow(index, row);
    return 1;
}

VXRESULT LListBox::SetItemSeparator(std::uint32_t index, bool separator)
{
    if (index >= GetItemCount())
        return 0;
    GetItemRecord(index).Separator = separator;
    std::int32_t row = 0;
    BindItemToRow(index, row);
    return 1;
}

ConstRCPtr<LRefCountedObject> LListBox::GetItemObject(std::uint32_t index)
{
    return index < GetItemCount() ? GetItemRecord(index).Object : ConstRCPtr<LRefCountedObject>();
}

String LListBox::GetItemText(std::uint32_t index)
{
    return VX::ToString(GetItemObject(index));
}

// Grows or cuts the list at its end. The result is the new count, or the count reached, made
// negative, when a record could not be added or removed.
std::int32_t LListBox::SetItemCount(std::uint32_t count)
{
    const RCPtr<LControl> self(this);
    const bool wasSuspended = mSuspended;
    // Restored to its old value and not simply cleared, as LoadItemsFromStringTable calls this
    // with the flag already set.
    mSuspended = true;
    bool deselected = false;
    while (GetItemCount() > count)
    {
        const std::uint32_t last = GetItemCount() - 1;
        // The call stands first, so that an earlier true cannot skip it.
        deselected = DeselectItem(last) || deselected;
        if (GetItemRecord(last).Hidden)
            --mHiddenCount;
        EraseItemRecord(last);
    }
    while (GetItemCount() < count)
        InsertItemRecord(GetItemCount());
    mSuspended = wasSuspended;
    if (GetItemCount() > 0 && mFirstVisible >= GetItemCount())
        mFirstVisible = GetItemCount() - 1;
    // Inside a larger bulk change its end does the rest once.
    if (!mSuspended)
    {
        FillRows();
        RefreshRowsFrom(mFirstVisible);
        RecomputeWidestWidth();
        UpdateExtent();
        FitHeightToItems();
    }
    if (deselected)
        NotifySelection();
    const std::uint32_t reached = GetItemCount();
    return reached == count ? static_cast<std::int32_t>(count) : -static_cast<std::int32_t>(reached);
}

VXRESULT LListBox::RemoveItem(std::uint32_t index)
{
    if (index >= GetItemCount())
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    // Width, selection and hidden flag are read while the record still exists.
    const std::int32_t width = MeasureItemWidth(index);
    const bool deselected = DeselectItem(index);
    if (GetItemRecord(index).Hidden)
        --mHiddenCount;
    EraseItemRecord(index);
    const std::int32_t removed = static_cast<std::int32_t>(index);
    // With both marks behind the removed item they move up with their items: anchor 5 and current
    // 7 become 4 and 6 when item 2 goes. Removing item 6, between them, clears both. Marks in
    // front of it stay.
    if (mAnchorIndex > removed && mCurrentIndex > removed)
    {
        --mAnchorIndex;
        --mCurrentIndex;
    }
    else if ((removed >= mAnchorIndex && removed <= mCurrentIndex) ||
             (removed >= mCurrentIndex && removed <= mAnchorIndex))
    {
        mAnchorIndex = -1;
        mCurrentIndex = -1;
    }
    if (mFirstVisible > index)
        --mFirstVisible;
    FillRows();
    RefreshRowsFrom(std::min(index, mFirstVisible));
    // A new maximum is needed only when the removed item was as wide as the widest.
    if (width >= mWidestWidth)
        RecomputeWidestWidth();
    UpdateExtent();
    FitHeightToItems();
    if (GetItemCount() > 0)
        EnsureItemVisible(std::min(mFirstVisible, GetItemCount() - 1));
    // Listeners hear of it last, when records, rows and extent agree again.
    if (deselected)
        NotifySelection();
    // The result is the number of items left, so a good call seldom returns S_OK.
    return static_cast<VXRESULT>(GetItemCount());
}

VXRESULT LListBox::RemoveAllItems()
{
    if (GetItemCount() == 0)
        return 1;
    const RCPtr<LControl> self(this);
    SetScrollOffset(PointT<double>(mScrollOffset.x, 0.0));
    // Done while the items are still there, so a listener is called with the list still complete.
    ClearSelection();
    VXRESULT result = S_OK;
    for (std::uint32_t i = GetItemCount(); i-- > 0;)
        if (VX_FAILED(EraseItemRecord(i)))
            result = E_FAIL;
    mHiddenCount = 0;
    mFirstVisible = 0;
    FillRows();
    RefreshRowsFrom(0);
    RecomputeWidestWidth();
    UpdateExtent();
    FitHeightToItems();
    return result;
}

VXRESULT LListBox::LoadItemsFromStringTable(const LStringTable* table)
{
    if (!table)
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    const bool wasSuspended = mSuspended;
    mSuspended = true;
    RemoveAllItems();
    StringPairArray entries;
    table->GetEntriesWithPrefix(String(L"ITEM."), entries);
    // The numbers are collected first, because the highest one decides how many items are made.
    // ITEM.0 and ITEM.3 give four items, of which 1 and 2 have an empty text.
    std::vector<std::pair<std::int32_t, String>> taken;
    std::int32_t highest = -1;
    for (std::uint32_t i = 0; i < entries.GetCount(); ++i)
    {
        const Pair<String, String>& entry = entries.GetAtConst(i);
        // The number starts after the five characters of the prefix.
        const std::int32_t n = entry.first.Mid(5).ToInt();
        if (n < 0 || n > MaxTableItem)
        {
            WriteDebugLine("List \"" + ToUtf8(mName) + "\": string \"" + ToUtf8(entry.first) +
                           "\" ignored, its item number is outside 0 to 65535");
            continue;
        }
        taken.emplace_back(n, entry.second);
        highest = std::max(highest, n);
    }
    // Without a usable entry the highest number is still -1 and the list stays empty.
    SetItemCount(static_cast<std::uint32_t>(highest + 1));
    for (std::uint32_t i = 0; i < GetItemCount(); ++i)
        GetItemRecord(i).Object = TextItem::Create(String());
    for (const auto& [n, text] : taken)
        GetItemRecord(static_cast<std::uint32_t>(n)).Object = TextItem::Create(text);
    // Rows, widths and extent were held back above, or done for unfinished items, and are now done
    // once for the whole list.
    mSuspended = wasSuspended;
    FillRows();
    RefreshRowsFrom(mFirstVisible);
    RecomputeWidestWidth();
    UpdateExtent();
    FitHeightToItems();
    return S_OK;
}

bool LListBox::IsItemSelectable(std::uint32_t) const
{
    // Every item can be chosen here. The arrow keys and ActivateItem ask this method first.
    return true;
}

VXRESULT LListBox::SortAllItems()
{
    const VXRESULT result = SortItems(0, GetItemCount());
    // An empty list makes SortItems answer 1, which counts as success here.
    return VX_FAILED(result) ? result : S_OK;
}

VXRESULT LListBox::SortItems(std::uint32_t start, std::uint32_t count)
{
    if (count == 0)
        return 1;
    // Added in 64 bits, so that a large start and count cannot wrap round and pass the test.
    if (static_cast<std::uint64_t>(start) + count > GetItemCount())
        return E_INVALIDARG;
    const RCPtr<LControl> self(this);
    // The texts are read once, as the comparison runs many times. The sort is stable, so items
    // with equal texts keep their order.
    std::vector<String> texts(count);
    for (std::uint32_t i = 0; i < count; ++i)
        texts[i] = VX::ToString(GetItemRecord(start + i).Object);
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&texts](std::uint32_t a, std::uint32_t b) { return TextLessNoCase(texts[a], texts[b]); });
    // order[k] is the old place of the item that goes to k; the records move by swaps, so that
    // derived lists keep their own record types.
    std::vector<std::uint32_t> place(count); // where each old item is now
    std::vector<std::uint32_t> at(count);    // which old item is at each place now
    std::iota(place.begin(), place.end(), 0u);
    std::iota(at.begin(), at.end(), 0u);
    for (std::uint32_t k = 0; k < count; ++k)
    {
        // For texts c, a, b the order is 1, 2, 0. The first swap gives a, c, b and notes that old
        // item 0 now sits at 1; the second swaps places 1 and 2 and gives a, b, c. The notes are
        // needed because a swap moves an item that has not had its turn yet.
        const std::uint32_t from = place[order[k]];
        if (from == k)
            continue;
        SwapItems(start + k, start + from);
        const std::uint32_t displaced = at[k];
        at[from] = displaced;
        place[displaced] = from;
        at[k] = order[k];
        place[order[k]] = k;
    }
    // The selected state travels inside the records, but the two marks are plain positions and
    // must be moved. In the example above a mark on c goes from 0 to 2. A mark outside the sorted
    // part, or -1, stays.
    const auto follow = [start, count, &place](std::int32_t& index) {
        if (index >= static_cast<std::int32_t>(start) && index < static_cast<std::int32_t>(start + count))
            index = static_cast<std::int32_t>(start + place[static_cast<std::uint32_t>(index) - start]);
    };
    follow(mAnchorIndex);
    follow(mCurrentIndex);
    RefreshRowsFrom(mFirstVisible);
    if (mCurrentIndex >= 0)
        EnsureItemVisible(static_cast<std::uint32_t>(mCurrentIndex));
    return S_OK;
}

// ---- selection

VXRESULT LListBox::SetItemValue(std::uint32_t index, double value)
{
    if (index >= GetItemCount())
        return E_INVALIDARG;
    ListItemRecord& record = GetItemRecord(index);
    const bool was = record.Value >= 0.5;
    record.Value = value;
    // A value of 0.5 or more counts as selected, and the count changes only when that line is
    // crossed. Marks and listeners are left to the caller.
    mSelectedCount += (value >= 0.5 ? 1 : 0) - (was ? 1 : 0);
    std::int32_t row = 0;
    BindItemToRow(index, row);
    return S_OK;
}

double LListBox::GetItemValue(std::uint32_t index)
{
    return index < GetItemCount() ? GetItemRecord(index).Value : 0.0;
}

bool LListBox::IsItemSelected(std::uint32_t index)
{
    return GetItemValue(index) >= 0.5;
}

// The result lies in a shared buffer that the next call overwrites, so loops that deselect items
// work on a copy. The indexes rise, and the search ends as soon as mSelectedCount of them are
// found.
const std::vector<std::uint32_t>& LListBox::GetSelectedIndexes()
{
    mSelectedScratch.clear();
    for (std::uint32_t i = 0; mSelectedScratch.size() < static_cast<std::size_t>(mSelectedCount) && i < GetItemCount(); ++i)
        if (GetItemRecord(i).Value >= 0.5)
            mSelectedScratch.push_back(i);
    return mSelectedScratch;
}

void LListBox::NotifySelection()
{
    OnSelectionNotify();
    // In a drop-down the selection follows the pointer, so changes are not announced; the choice
    // is reported by ActivateItem as NID_ITEM_ACTIVATED.
    if (!mDropDownMode)
        Notify(L"NID_SELECTION_CHANGE");
}

// Answers whether the item was selected and leaves the notification to the caller, which can then
// send one for several items.
bool LListBox::DeselectItem(std::uint32_t index)
{
    if (index >= GetItemCount() || GetItemRecord(index).Value < 0.5)
        return false;
    SetItemValue(index, 0.0);
    if (mSelectedCount == 0)
    {
        mAnchorIndex = -1;
        mCurrentIndex = -1;
        return true;
    }
    if (mCurrentIndex == static_cast<std::int32_t>(index))
    {
        // The current mark moves to the item after, else the one before, else the last selected
        // one. With 3, 4 and 7 selected and 4 current, deselecting 4 makes 3 current. The anchor
        // goes along only if it was on the same item.
        const bool anchorFollows = mAnchorIndex == mCurrentIndex;
        std::int32_t next = -1;
        if (IsItemSelected(index + 1))
            next = static_cast<std::int32_t>(index + 1);
        else if (index > 0 && IsItemSelected(index - 1))
            next = static_cast<std::int32_t>(index - 1);
        else if (!GetSelectedIndexes().empty())
            next = static_cast<std::int32_t>(mSelectedScratch.back());
        mCurrentIndex = next;
        if (anchorFollows)
            mAnchorIndex = next;
    }
    return true;
}

// Selects everything between two items, in either direction: from 5 to 2 puts the anchor on 5, the
// current mark on 2 and selects 2 to 5. A negative end means one item. With exclusive set, the
// selection outside the range is dropped. A good call returns the start index.
VXRESULT LListBox::SelectRange(std::int32_t from, std::int32_t to, bool exclusive)
{
    const std::int32_t count = static_cast<std::int32_t>(GetItemCount());
    if (from < 0 || from >= count)
        return E_INVALIDARG;
    if (to < 0)
        to = from;
    to = std::min(to, count - 1);
    const RCPtr<LControl> self(this);
    // The item is already selected as asked, so it is only scrolled into view and no change is
    // reported.
    if (from == to && IsItemSelected(static_cast<std::uint32_t>(from)) && (!exclusive || mSelectedCount == 1))
    {
        EnsureItemVisible(static_cast<std::uint32_t>(from));
        return from;
    }
    mAnchorIndex = from;
    mCurrentIndex = to;
    const std::int32_t low = std::min(from, to);
    const std::int32_t high = std::max(from, to);
    bool changed = false;
    if (exclusive)
        for (const std::uint32_t selected : std::vector<std::uint32_t>(GetSelectedIndexes()))
            if (static_cast<std::int32_t>(selected) < low || static_cast<std::int32_t>(selected) > high)
            {
                SetItemValue(selected, 0.0);
                changed = true;
            }
    for (std::int32_t i = low; i <= high; ++i)
        if (!IsItemSelected(static_cast<std::uint32_t>(i)))
        {
            SetItemValue(static_cast<std::uint32_t>(i), 1.0);
            changed = true;
        }
    // The view moves before listeners are told, so they find the item in its final place.
    EnsureItemVisible(static_cast<std::uint32_t>(mCurrentIndex));
    if (changed)
        NotifySelection();
    return from;
}

VXRESULT LListBox::ClearSelection()
{
    const RCPtr<LControl> self(this);
    const bool any = mSelectedCount > 0;
    // A copy, because the loop changes the selection it is reading.
    const std::vector<std::uint32_t> selected = GetSelectedIndexes();
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        SetItemValue(*it, 0.0);
    mAnchorIndex = -1;
    mCurrentIndex = -1;
    if (any)
        NotifySelection();
    return S_OK;
}

std::int32_t LListBox::FindItemByText(const String& text, bool caseSensitive)
{
    // Runs from the end, so of several equal texts the last one is found.
    for (std::uint32_t i = GetItemCount(); i-- > 0;)
    {
        const String item = VX::ToString(GetItemRecord(i).Object);
        if (caseSensitive ? item == text : item.CompareNoCase(text.GetText()) == 0)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t LListBox::SelectItemByText(const String& text, std::int32_t after, bool caseSensitive)
{
    const std::int32_t count = static_cast<std::int32_t>(GetItemCount());
    if (after < -1 || after >= count)
        after = -1;
    const auto matches = [&](std::int32_t i) {
        const String item = VX::ToString(GetItemRecord(static_cast<std::uint32_t>(i)).Object);
        return caseSensitive ? item == text : item.CompareNoCase(text.GetText()) == 0;
    };
    for (std::int32_t k = 1; k <= count; ++k)
    {
        // Starts behind the given item and wraps round, testing that item last: with 5 items and 3
        // given, the order is 4, 0, 1, 2, 3. Calling again with the result finds the next match.
        // An empty list never gets to the division.
        const std::int32_t i = (after + k) % count;
        if (matches(i))
        {
            SelectRange(i, -1, true);
            return i;
        }
    }
    return -1;
}

// ---- view

VXRESULT LListBox::EnsureItemVisible(std::uint32_t index)
{
    const std::uint32_t count = GetItemCount();
    if (index >= count)
        return E_INVALIDARG;
    if (GetItemRecord(index).Hidden)
    {
        const std::int32_t nearest = NearestShown(index);
        if (nearest < 0)
            return 1;
        index = static_cast<std::uint32_t>(nearest);
    }
    if (mRows.empty())
        return 1;
    RectT<double> client;
    GetClientRect(client);
    const std::int32_t fitting = static_cast<std::int32_t>(std::floor(client.height / std::max(mRowHeight, 1)));
    // The distance from the first to the last item of a full page. A client height of 100 with
    // rows of 16 holds six whole rows, so this is 5; a cut-off seventh row does not count as
    // visible.
    const std::int32_t c = std::max(std::min<std::int32_t>(fitting, static_cast<std::int32_t>(mRows.size())) - 1, 0);
    const std::int32_t lastShown = NthShown(ShownBefore(count) - 1);
    // L: the first item of the last full page.
    std::int32_t pageStart = StepShown(lastShown, -c);
    if (pageStart < 0)
        pageStart = NthShown(0);
    std::int32_t last = StepShown(static_cast<std::int32_t>(mFirstVisible), c);
    if (last < 0)
        last = lastShown;
    const std::int32_t item = static_cast<std::int32_t>(index);
    const std::int32_t first = static_cast<std::int32_t>(mFirstVisible);
    // Being in view is not enough: if the view starts below the last page's start there would be
    // blank space at the end, and it is pulled back.
    if (item >= first && item <= last && pageStart >= first)
        return S_OK;
    std::int32_t newFirst;
    // With the last page at 14, the view at 0 and a page distance of 5, item 18 moves the view to
    // 14 and item 8 moves it to 3, where it is the last whole row. An item above the view becomes
    // its first.
    if (item > pageStart)
        newFirst = pageStart;
    else if (item < first)
        newFirst = item;
    else
    {
        newFirst = StepShown(item, -c);
        if (newFirst < 0)
            newFirst = NthShown(0);
    }
    const bool dropDown = mDropDownMode;
    // Scrolling makes the hovered row hear the pointer leave and return. In drop-down mode
    // OnRowHoverChange would answer by selecting that row's item, in the middle of this move, so
    // the mode is switched off for the moment.
    mDropDownMode = false;
    SetScrollOffset(PointT<double>(mScrollOffset.x,
                                   static_cast<double>(ShownBefore(static_cast<std::uint32_t>(newFirst))) * mRowHeight));
    mDropDownMode = dropDown;
    // An offset that stayed where it was still has the rows show the new first item.
    if (static_cast<std::int32_t>(mFirstVisible) != newFirst)
    {
        mFirstVisible = static_cast<std::uint32_t>(newFirst);
        RefreshRowsFrom(mFirstVisible);
    }
    return S_OK;
}

void LListBox::UpdateWindowRect(const PointT<double>& oldOffset, const PointT<double>& newOffset)
{
    // Sideways scrolling leaves the same items in the rows, so they are not bound again.
    if (newOffset.y != oldOffset.y)
        ShowFromOffset(newOffset.y);
    LScrollView::UpdateWindowRect(oldOffset, newOffset);
}

void LListBox::ShowFromOffset(double offsetY)
{
    // An offset of 50 with rows of 16 has passed three whole rows, so the view starts at the shown
    // item with three before it. NthShown keeps a larger offset on the last item.
    const std::uint32_t n = static_cast<std::uint32_t>(std::max(std::floor(offsetY / std::max(mRowHeight, 1)), 0.0));
    const std::int32_t first = NthShown(n);
    mFirstVisible = first < 0 ? 0 : static_cast<std::uint32_t>(first);
    RefreshRowsFrom(mFirstVisible);
    // The row under a still pointer shows another item now: it hears the pointer leave and
    // come back.
    if (const RCPtr<LRootWindow> root = GetRootWindowRef())
    {
        const RCPtr<LControl> hover = root->GetHoverControl();
        for (const RCPtr<LListBoxItem>& row : mRows)
            if (row.Get() == hover.Get() && !row->HasCapture())
            {
                row->SetVisible(false);
                row->SetVisible(true);
                break;
            }
    }
}

void LListBox::SetDropDownMode(bool dropDown)
{
    mDropDownMode = dropDown;
    // The flag decides in HandleDragStart whether a row's drag goes to the list, so rows already
    // made must follow the mode.
    for (const RCPtr<LListBoxItem>& row : mRows)
        row->SetDropDownRow(dropDown);
}

VXRESULT LListBox::OnRowMouseUp(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    // Answers 0 where the other row handlers answer 1, so OnNotification hands the release on to
    // the scroll view.
    return S_OK;
}

// ---- input

VXRESULT LListBox::OnRowMouseDown(const RCPtr<LNotificationDistributor>& sender,
                                  const RCPtr<LNotification>& notification)
{
    auto* row = dynamic_cast<LListBoxItem*>(sender.Get());
    const RCPtr<LMouseButtonParam> press = notification ? notification->GetPayloadAs<LMouseButtonParam>() : nullptr;
    if (!row || !press)
        return 1;
    const RCPtr<LControl> self(this);
    const RCPtr<LListBoxItem> heldRow(row);
    // A hand-over that no drag start followed is over with the next press.
    for (const RCPtr<LListBoxItem>& each : mRows)
        each->mPressMoved = false;
    // Looked up before anything scrolls, because afterwards the same row may stand for another
    // item. A press on an empty row is ignored.
    const std::int32_t item = GetItemIndexOfRow(row);
    if (item < 0)
        return 1;
    if (press->Button == LMouseButtonParam::Left)
    {
        // In a drop-down a press selects nothing; hovering, dragging and the release choose the
        // item.
        if (!mDropDownMode)
        {
            SelectRange(item, -1, true);
            // SelectRange may have scrolled the item into another row. The same is done after the
            // right-click notification, since a handler may select or scroll.
            MovePressToItemRow(*row, static_cast<std::uint32_t>(item), press);
        }
        if (press->DoubleClick)
            Notify(L"NID_ITEM_DOUBLE_CLICKED");
    }
    else if (press->Button == LMouseButtonParam::Right && !press->DoubleClick)
    {
        Notify(L"NID_ITEM_RIGHT_CLICK", ConstRCPtr<LRefCountedObject>(new LHolder<int>(item)));
        MovePressToItemRow(*row, static_cast<std::uint32_t>(item), press);
    }
    return 1;
}

// Keeps a press on its item when the list scrolls under it. With seven rows of which six fit,
// pressing item 6 in the cut-off last row moves the view to item 1 and the item to row 5. That row
// then takes over the press, the hover and the pointer, at the same point inside the row.
void LListBox::MovePressToItemRow(LListBoxItem& from, std::uint32_t item, const ConstRCPtr<LMouseButtonParam>& press)
{
    const std::int32_t rowIndex = ItemToRowIndex(item);
    if (rowIndex < 0 || mRows[static_cast<std::uint32_t>(rowIndex)].Get() == &from)
        return;
    const RCPtr<LListBoxItem> to = mRows[static_cast<std::uint32_t>(rowIndex)];
    // Tells the old row to ignore the drag start that follows this press.
    from.mPressMoved = true;
    static_cast<UITarget*>(to.Get())->HandleDragStart(press->Button, press->X, press->Y);
    const RCPtr<LRootWindow> root = GetRootWindowRef();
    if (!root)
        return;
    root->SetHoverControl(to);
    // The pointer goes where the item went; a pointer that cannot be moved stays.
    const RectT<double> target = to->GetRootRect();
    Point screen(static_cast<std::int32_t>(target.x) + press->X, static_cast<std::int32_t>(target.y) + press->Y);
    if (IWindowOSServices* services = root->GetServices())
        services->ClientToScreen(screen);
    (void)RootWindowApplication::Get().SetCursorPos(screen.x, screen.y);
}

VXRESULT LListBox::SendRowConditions(const RCPtr<LNotificationDistributor>& sender,
                                     const RCPtr<LNotification>& notification, const wchar_t* name)
{
    auto* row = dynamic_cast<LListBoxItem*>(sender.Get());
    const auto* conditions =
        notification ? dynamic_cast<const LConditionsParam*>(notification->GetPayload().Get()) : nullptr;
    // Rows without an item are disabled, so nothing is reported for them.
    if (!row || !conditions || !row->IsEnabled(true))
        return 1;
    // The report names the item and not the row, together with the look and hover state of that
    // moment.
    const RCPtr<LItemConditionsParam> param = LItemConditionsParam::Create(
        GetItemIndexOfRow(row), row->GetActiveLookIndex(), row->IsHovered() ? 1 : 0, conditions->OldConditions,
        conditions->NewConditions, conditions->Position);
    Notify(name, param);
    return 1;
}

VXRESULT LListBox::OnRowHoverChange(const RCPtr<LNotificationDistributor>& sender,
                                    const RCPtr<LNotification>& notification)
{
    const RCPtr<LControl> self(this);
    auto* row = dynamic_cast<LListBoxItem*>(sender.Get());
    const auto* conditions =
        notification ? dynamic_cast<const LConditionsParam*>(notification->GetPayload().Get()) : nullptr;
    // In a drop-down the highlight itself selects. The selection is made first, so that listeners
    // to the notification below find it in place.
    if (mDropDownMode && row && conditions && row->IsEnabled(true) &&
        detail::Gained(conditions->OldConditions, conditions->NewConditions, ConditionHighlight))
    {
        const std::int32_t item = GetItemIndexOfRow(row);
        if (item >= 0)
            SelectRange(item, -1, true);
    }
    return SendRowConditions(sender, notification, L"NID_ITEM_HOVER_CONDITION_CHANGE");
}

VXRESULT LListBox::OnRowLeftDragChange(const RCPtr<LNotificationDistributor>& sender,
                                       const RCPtr<LNotification>& notification)
{
    return SendRowConditions(sender, notification, L"NID_ITEM_LEFT_DRAG_CONDITION_CHANGE");
}

void LListBox::OnMouseDragged(const ConstRCPtr<LPointWithModifiersParam>& param)
{
    LScrollView::OnMouseDragged(param);
    // The list has the drag only because a drop-down row passes its drag start on. Off the rows
    // the selection is cleared, so nothing looks chosen there.
    if (!mDropDownMode || !param || !mDragging[0])
        return;
    const std::int32_t item = ItemFromPoint(PointT<double>(param->X, param->Y));
    if (item >= 0)
        SelectRange(item, -1, true);
    else
        ClearSelection();
}

void LListBox::OnLeftButtonUp(const ConstRCPtr<LMouseButtonParam>& param)
{
    LScrollView::OnLeftButtonUp(param);
    if (!mDropDownMode || !param || !mParent)
        return;
    const std::int32_t item = ItemFromPoint(PointT<double>(param->X, param->Y));
    if (item >= 0)
    {
        ActivateItem(static_cast<std::uint32_t>(item));
        return;
    }
    // Released over neither an item nor the box that owns the list, the press gives up the
    // choice; released on the box, the list stays open for a click on an item.
    const RCPtr<LDropDownControl> owner(dynamic_cast<LDropDownControl*>(mParent.Get()));
    if (!owner)
        return;
    const RectT<double> list = GetRootRect();
    const RectT<double> box = owner->GetRootRect();
    const double x = list.x + param->X;
    const double y = list.y + param->Y;
    if (x < box.x || y < box.y || x >= box.x + box.width || y >= box.y + box.height)
        CloseDropDown();
}

void LListBox::CloseDropDown()
{
    const RCPtr<LControl> self(this);
    // The owner closes its list, as it does for Escape and a focus change, so that what it does
    // on closing happens whatever the cause; a list it did not close (a pop-up menu has no such
    // owner) hides itself.
    if (const RCPtr<LDropDownControl> owner{dynamic_cast<LDropDownControl*>(mParent.Get())})
        owner->ShowDropDown(false);
    SetVisible(false);
}

void LListBox::ActivateItem(std::uint32_t index)
{
    if (index >= GetItemCount() || !IsItemSelectable(index))
        return;
    const RCPtr<LControl> self(this);
    // The item named is the one activated, whatever was current: a release over a row the
    // pointer did not light up on its way chooses that row.
    if (mCurrentIndex != static_cast<std::int32_t>(index))
        SelectRange(static_cast<std::int32_t>(index), -1, true);
    // A refusal leaves a drop-down open and sends nothing.
    if (!ActivateCurrentItem())
        return;
    if (mDropDownMode)
        CloseDropDown();
    // Handlers run while the list closes and may take it off its parent; then nothing is
    // announced.
    if (mParent)
        Notify(L"NID_ITEM_ACTIVATED");
}

// Answers 0 for keys the list uses, even when they had no effect, and 1 for the rest.
std::int32_t LListBox::OnKeyDown(const ConstRCPtr<LKeyParam>& key)
{
    if (!key)
        return 1;
    const RCPtr<LControl> self(this);
    const std::uint32_t code = key->Key.Code;
    switch (code)
    {
    case detail::kKeyUp:
    case kKeyShiftUp:
    case detail::kKeyDown:
    case kKeyShiftDown:
    {
        // Without a current item the arrows have nowhere to start from.
        if (mCurrentIndex < 0)
            return 0;
        const std::int32_t step = (code == detail::kKeyUp || code == kKeyShiftUp) ? -1 : 1;
        // StepShown passes over hidden items and this loop over those that cannot be selected. At
        // either end it gives -1 and the selection stays.
        for (std::int32_t i = StepShown(mCurrentIndex, step); i >= 0; i = StepShown(i, step))
            if (IsItemSelectable(static_cast<std::uint32_t>(i)))
            {
                SelectRange(i, -1, true);
                break;
            }
        return 0;
    }
    case detail::kKeyLeft:
    case detail::kKeyRight:
        HandKeyToBar(*this, mHorizontalBar, key);
        return 0;
    case detail::kKeyPageUp:
    case detail::kKeyPageDown:
        HandKeyToBar(*this, mVerticalBar, key);
        return 0;
    // Home and End go to both bars and so move the view; the selection is not changed here.
    case detail::kKeyHome:
    case detail::kKeyEnd:
        HandKeyToBar(*this, mHorizontalBar, key);
        HandKeyToBar(*this, mVerticalBar, key);
        return 0;
    case detail::kKeyReturn:
        if (mCurrentIndex >= 0)
            ActivateItem(static_cast<std::uint32_t>(mCurrentIndex));
        return 0;
    default:
        return 1;
    }
}

} // namespace VX
