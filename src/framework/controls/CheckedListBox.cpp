/*
 * Adds a check flag and an image to each item of a list box. Both live in mCheckedItems, indexed
 * by item, while a row's check box only shows the item bound to it at the moment. BindItemToRow
 * carries the data to the row. In the other direction a notification from the check box reaches
 * HandleCheckBox, which finds the item, stores the flag, selects the item and tells the listeners.
 * mAutoCheck decides whether that notification is a value change or a left click.
 */
#include "framework/controls/CheckedListBox.h"

#include "framework/controls/detail/HandlerChain.h"

#include "framework/controlbase/detail/ConditionChange.h"
#include "framework/controls/Button.h"
#include "framework/render/Bitmap.h"
#include "framework/render/Look.h"
#include "framework/render/VisualPart.h"

#include <typeinfo>

namespace VX
{

namespace
{

// Null for a check box that is no button; such a box is still subscribed, but gets no passive or
// auto-value setting.
LButton* AsButton(const RCPtr<LControl>& control)
{
    return dynamic_cast<LButton*>(control.Get());
}

} // namespace

// ---- the row

LCheckedListBoxItem::LCheckedListBoxItem(const ConstRCPtr<LControl>& parent, const String& name)
    : LListBoxItem(parent, name)
{
}

LCheckedListBoxItem::~LCheckedListBoxItem() = default;

// Searched by name on each call and not cached, so callers have to test for null.
const RCPtr<LControl>& LCheckedListBoxItem::GetCheckBox() const
{
    return FindChildControl(String(L"checkBox"));
}

VXRESULT LCheckedListBoxItem::Initialize()
{
    const VXRESULT result = LListBoxItem::Initialize();
    mRowHandler =
        RCPtr<LNotificationHandler<LCheckedListBoxItem>>(new LNotificationHandler<LCheckedListBoxItem>(*this));
    const RCPtr<LControl> checkBox = GetCheckBox();
    // A row without a check box is allowed and works as a plain list row.
    if (!checkBox)
        return result;
    mRowHandler->AddNotificationHandler(&LCheckedListBoxItem::OnCheckBoxHover, 0,
                                        ConstRCPtr<LNotificationDistributor>(checkBox.Get()),
                                        L"NID_HOVER_CONDITION_CHANGE");
    checkBox->SetNotFocusable(true);
    checkBox->SetUseParentToolTip(true);
    return result;
}

// The pointer over the check box is still over the row, so the row's hover flag is set from the
// check box's change of conditions. A notification without such a payload leaves the flag alone.
VXRESULT LCheckedListBoxItem::OnCheckBoxHover(const RCPtr<LNotificationDistributor>&,
                                              const RCPtr<LNotification>& notification)
{
    const RCPtr<LConditionsParam> conditions = notification ? notification->GetPayloadAs<LConditionsParam>() : nullptr;
    if (!conditions)
        return 1;
    SetStateFlag(detail::Gained(conditions->OldConditions, conditions->NewConditions, ConditionHover));
    return 1;
}

bool LCheckedListBoxItem::SetRowLook(std::int32_t look)
{
    // The sign is tested before the cast. With four looks, 0 to 3 pass and -1 and 4 return false.
    if (look < 0 || static_cast<std::uint32_t>(look) >= GetLookCount())
        return false;
    return VX_SUCCEEDED(SetLookWeight(static_cast<std::uint32_t>(look), 1.0f, true));
}

VXRESULT LCheckedListBoxItem::SetCheckBoxLook(std::int32_t look, std::int32_t fade)
{
    const RCPtr<LControl> checkBox = GetCheckBox();
    if (!mInitialized || !checkBox)
        return 1;
    return checkBox->SelectLook(look, fade);
}

VXRESULT LCheckedListBoxItem::ReleaseInternalReferences()
{
    mRowHandler = nullptr;
    return LListBoxItem::ReleaseInternalReferences();
}

VXRESULT LCheckedListBoxItem::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                  const RCPtr<LNotification>& notification)
{
    if (const VXRESULT result = detail::OfferToTable(mInitialized, mRowHandler, sender, notification); result != 0)
        return result;
    return LListBoxItem::OnNotification(sender, notification);
}

VXRESULT LCheckedListBoxItem::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                                     NotificationID identifier)
{
    if (mRowHandler)
        mRowHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LListBoxItem::OnRegistrationReleased(sender, identifier);
}

// ---- the list

LCheckedListBox::LCheckedListBox(const ConstRCPtr<LControl>& parent, const String& name) : LListBox(parent, name) {}

LCheckedListBox::~LCheckedListBox() = default;

VXRESULT LCheckedListBox::Initialize()
{
    // The rows made while the list box initialises are wired here already.
    mCheckedHandler = RCPtr<LNotificationHandler<LCheckedListBox>>(new LNotificationHandler<LCheckedListBox>(*this));
    const VXRESULT result = LListBox::Initialize();
    // The icon variant is this class itself with a fourth look; lists built on this one have
    // their own use of that look.
    if (typeid(*this) == typeid(LCheckedListBox) && GetLookCount() >= 4 && mLooks.GetAtConst(3))
    {
        const LLook& look = *mLooks.GetAtConst(3);
        // Parts without content are skipped, so they take no place in the cycle. The order of
        // collection, docked parts first and the client part last, decides which item gets which
        // icon.
        const auto take = [this](const ConstRCPtr<LVisualPart>& part) {
            if (part && part->GetContentRef())
                mIconImages.push_back(part->GetContentRef());
        };
        const ConstRCPtrArray<LVisualPart>& docked = look.GetDockedParts();
        for (std::uint32_t i = 0; i < docked.GetCount(); ++i)
            take(docked.GetAtConst(i));
        take(look.GetClientPart());
        if (!mIconImages.empty())
        {
            // Rows made by the base class above were bound while there were no icons, so they are
            // switched to passive and refreshed here.
            SetCheckBoxesPassive(true);
            RefreshRowsFrom(mFirstVisible);
        }
    }
    return result;
}

// Keeps a check box subscribed to just one of the two notifications. Dropping the other first lets
// SetAutoCheck call this again for a row already wired; with both in place one click could be
// handled twice.
void LCheckedListBox::SubscribeCheckBox(LControl& checkBox)
{
    const ConstRCPtr<LNotificationDistributor> sender(&checkBox);
    if (mAutoCheck)
    {
        mCheckedHandler->RemoveNotificationHandler(sender, L"NID_LEFT_CLICK");
        mCheckedHandler->AddNotificationHandler(&LCheckedListBox::OnCheckBoxValueChange, 0, sender, L"NID_VALUE_CHANGE");
    }
    else
    {
        mCheckedHandler->RemoveNotificationHandler(sender, L"NID_VALUE_CHANGE");
        mCheckedHandler->AddNotificationHandler(&LCheckedListBox::OnCheckBoxClick, 0, sender, L"NID_LEFT_CLICK");
    }
}

VXRESULT LCheckedListBox::AddRowControl()
{
    const std::size_t before = mRows.size();
    const VXRESULT result = LListBox::AddRowControl();
    // The base class may succeed without adding a row. Comparing the sizes keeps an older last row
    // from being wired again and back() from being called on an empty array.
    if (VX_FAILED(result) || mRows.size() == before)
        return result;
    auto* row = dynamic_cast<LCheckedListBoxItem*>(mRows.back().Get());
    const RCPtr<LControl> checkBox = row ? row->GetCheckBox() : nullptr;
    if (!checkBox)
        return result;
    if (LButton* button = AsButton(checkBox))
    {
        // SetAutoCheck and SetCheckBoxesPassive reach only the rows that exist when they are
        // called, so a new row takes both settings from the members.
        button->SetPassive(mPassiveCheckBoxes);
        button->SetAutoValueSet(mAutoCheck);
    }
    SubscribeCheckBox(*checkBox);
    return result;
}

void LCheckedListBox::SetCheckBoxValueQuietly(LControl& checkBox, double value)
{
    const ConstRCPtr<LNotificationDistributor> sender(&checkBox);
    if (mAutoCheck && mCheckedHandler && mCheckedHandler->HasHandler(sender.Get(), L"NID_VALUE_CHANGE"))
    {
        // Binding a row to another item changes the check box's value too. Unmuted, that would
        // arrive in HandleCheckBox like a user's click, select the item and notify listeners. The
        // disabler has to live until the value is set. In click mode value changes are not
        // subscribed, so the other branch needs none.
        CAutoNotificationDisabler<LCheckedListBox> quiet(*mCheckedHandler, sender, L"NID_VALUE_CHANGE");
        checkBox.SetNormalizedValue(value);
    }
    else
    {
        checkBox.SetNormalizedValue(value);
    }
}

VXRESULT LCheckedListBox::BindItemToRow(std::uint32_t index, std::int32_t& row)
{
    const VXRESULT result = LListBox::BindItemToRow(index, row);
    // The base class chooses the row and writes its number to the reference; a negative one leaves
    // no check box to fill.
    if (result != S_OK || row < 0)
        return result;
    auto* control = dynamic_cast<LCheckedListBoxItem*>(mRows[static_cast<std::uint32_t>(row)].Get());
    const RCPtr<LControl> checkBox = control ? control->GetCheckBox() : nullptr;
    if (!checkBox)
        return result;
    // A row beyond the last item is cleared, and its check box hidden. mCheckedItems is indexed
    // below without a test of its own, so it must hold a record for each item that GetItemCount
    // counts.
    const bool exists = index < GetItemCount();
    SetCheckBoxValueQuietly(*checkBox, exists && mCheckedItems[index].Checked ? 1.0 : 0.0);
    const ConstRCPtr<LBitmap> image = exists ? GetItemImage(index) : nullptr;
    // The image goes on every look, so that it stays when the check box changes between normal,
    // hover and pressed.
    for (std::uint32_t look = checkBox->GetLookCount(); look-- > 0;)
        checkBox->SetLookOverlay(static_cast<std::int32_t>(look), image);
    checkBox->SetVisible(exists);
    return result;
}

VXRESULT LCheckedListBox::HandleCheckBox(const RCPtr<LNotificationDistributor>& sender, bool countChange,
                                         const wchar_t* name)
{
    auto* checkBox = dynamic_cast<LControl*>(sender.Get());
    if (!checkBox)
        return 1;
    // The calls below can run listeners that let go of the list; this reference keeps it alive
    // until the method returns.
    const RCPtr<LControl> self(this);
    // The check box's parent is the row, and the item behind a row depends on what is bound to it
    // now. A negative index means the row shows no item.
    const std::int32_t index = GetItemIndexOfRow(checkBox->GetParent().Get());
    if (index < 0)
        return 1;
    const double value = checkBox->GetNormalizedValue();
    // Built before any other code runs, so listeners get the index and value of this change even
    // if the check box has moved on since.
    const RCPtr<LIndexedDataWithValueParam> payload = LIndexedDataWithValueParam::Create(nullptr, index, value);
    // This reference into the vector is good only until items are inserted or erased, so it is not
    // used after the flag is stored.
    CheckedItemRecord& record = mCheckedItems[static_cast<std::uint32_t>(index)];
    // The same threshold as LButton::IsChecked. With a count of 2, a value of 1.0 on an unchecked
    // item gives 3; a second 1.0 leaves it at 3.
    const bool checked = value >= 0.5;
    // The count follows the flags, so a flag that stays as it was changes nothing.
    if (countChange && record.Checked != checked)
        mCheckedCount += checked ? 1 : -1;
    record.Checked = checked;
    // Runs after flag and count are stored, so the hook, the selection and the listeners see the
    // new state. The checked combo box relies on this when it reads the count in its handler.
    OnItemCheckChanged(static_cast<std::uint32_t>(index));
    SelectRange(index, -1, true);
    Notify(name, payload);
    return 1;
}

VXRESULT LCheckedListBox::OnCheckBoxValueChange(const RCPtr<LNotificationDistributor>& sender,
                                                const RCPtr<LNotification>&)
{
    return HandleCheckBox(sender, true, L"NID_ITEM_CHECK_CHANGE");
}

VXRESULT LCheckedListBox::OnCheckBoxClick(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>&)
{
    // In this mode a button is told not to set its own value, so the click reports the value
    // already shown. A listener that wants the item changed can call SetItemChecked.
    return HandleCheckBox(sender, false, L"NID_ITEM_CHECKBOX_CLICKED");
}

std::int32_t LCheckedListBox::SetItemCount(std::uint32_t count)
{
    const std::int32_t result = LListBox::SetItemCount(count);
    // Setting the count can add or drop many records at once, so the total is taken afresh from
    // the flags.
    RecountChecked();
    return result;
}

void LCheckedListBox::RecountChecked()
{
    mCheckedCount = 0;
    for (const CheckedItemRecord& record : mCheckedItems)
        mCheckedCount += record.Checked ? 1 : 0;
}

VXRESULT LCheckedListBox::InsertItemRecord(std::uint32_t index)
{
    // An index past the end appends: with 3 records, index 10 inserts at 3. Without the limit the
    // iterator would lie outside the vector.
    mCheckedItems.insert(mCheckedItems.begin() + std::min<std::size_t>(index, mCheckedItems.size()),
                         CheckedItemRecord());
    return S_OK;
}

VXRESULT LCheckedListBox::EraseItemRecord(std::uint32_t index)
{
    if (index >= mCheckedItems.size())
        return S_OK;
    // The flag has to be read before the erase, which removes it.
    if (mCheckedItems[index].Checked)
        --mCheckedCount;
    mCheckedItems.erase(mCheckedItems.begin() + index);
    return S_OK;
}

// Flag and image travel together and the count stays the same. Both indexes must be in range, as
// neither is tested. Icon images go by position and do not move with the items.
VXRESULT LCheckedListBox::SwapItems(std::uint32_t a, std::uint32_t b)
{
    std::swap(mCheckedItems[a], mCheckedItems[b]);
    return S_OK;
}

bool LCheckedListBox::IsItemChecked(std::uint32_t index) const
{
    return index < mCheckedItems.size() && mCheckedItems[index].Checked;
}

void LCheckedListBox::SetItemChecked(std::uint32_t index, bool checked)
{
    // Leaving early on an unchanged flag also keeps the count from being adjusted twice.
    if (index >= mCheckedItems.size() || mCheckedItems[index].Checked == checked)
        return;
    mCheckedItems[index].Checked = checked;
    mCheckedCount += checked ? 1 : -1;
    std::int32_t row = 0;
    // Shows the new flag if the item has a row. In auto-check mode the box is set quietly, so this
    // method itself sends no NID_ITEM_CHECK_CHANGE.
    BindItemToRow(index, row);
}

ConstRCPtr<LBitmap> LCheckedListBox::GetItemImage(std::uint32_t index) const
{
    if (index >= mCheckedItems.size())
        return nullptr;
    // Icons repeat down the list and take precedence over an item's own image: with 3 icons, item
    // 7 gets icon 1.
    if (!mIconImages.empty())
        return mIconImages[index % mIconImages.size()];
    return mCheckedItems[index].Image;
}

void LCheckedListBox::SetItemImage(std::uint32_t index, const ConstRCPtr<LBitmap>& image)
{
    if (index >= mCheckedItems.size())
        return;
    mCheckedItems[index].Image = image;
    std::int32_t row = 0;
    BindItemToRow(index, row);
}

VXRESULT LCheckedListBox::SetAutoCheck(bool autoCheck)
{
    if (mAutoCheck == autoCheck)
        return 1;
    // Set before the loop, because SubscribeCheckBox reads it to choose the notification.
    mAutoCheck = autoCheck;
    for (std::size_t r = mRows.size(); r-- > 0;)
    {
        const RCPtr<LCheckedListBoxItem> row = GetRowControl(static_cast<std::uint32_t>(r));
        const RCPtr<LControl> checkBox = row ? row->GetCheckBox() : nullptr;
        if (!checkBox)
            continue;
        if (LButton* button = AsButton(checkBox))
            button->SetAutoValueSet(autoCheck);
        SubscribeCheckBox(*checkBox);
    }
    return S_OK;
}

void LCheckedListBox::SetCheckBoxesPassive(bool passive)
{
    mPassiveCheckBoxes = passive;
    for (std::size_t r = mRows.size(); r-- > 0;)
    {
        const RCPtr<LCheckedListBoxItem> row = GetRowControl(static_cast<std::uint32_t>(r));
        if (LButton* button = row ? AsButton(row->GetCheckBox()) : nullptr)
            button->SetPassive(passive);
    }
}

RCPtr<LCheckedListBoxItem> LCheckedListBox::GetRowControl(std::uint32_t row) const
{
    // Null both for a row number past the end and for a row of another type.
    return RCPtr<LCheckedListBoxItem>(row < mRows.size() ? dynamic_cast<LCheckedListBoxItem*>(mRows[row].Get())
                                                         : nullptr);
}

VXRESULT LCheckedListBox::ReleaseInternalReferences()
{
    // From here on SetCheckBoxValueQuietly and OnRegistrationReleased find no table and skip it.
    mCheckedHandler = nullptr;
    mCheckedItems.clear();
    mIconImages.clear();
    return LListBox::ReleaseInternalReferences();
}

VXRESULT LCheckedListBox::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                  const RCPtr<LNotification>& notification)
{
    if (const VXRESULT result = detail::OfferToTable(mInitialized, mCheckedHandler, sender, notification); result != 0)
        return result;
    return LListBox::OnNotification(sender, notification);
}

VXRESULT LCheckedListBox::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                                 NotificationID identifier)
{
    // This class and its base each keep their own registrations, so both are told that this one
    // has ended.
    if (mCheckedHandler)
        mCheckedHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LListBox::OnRegistrationReleased(sender, identifier);
}

} // namespace VX
