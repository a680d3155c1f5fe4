/*
 * Joins a combo box to a checked drop-down list and mirrors the selected item in its own check
 * box. Initialize finds the list and subscribes to its NID_ITEM_CHECK_CHANGE, which
 * OnItemCheckChange passes on after refreshing the look. The flags and images stay in the list, so
 * they are read from there when needed. A null mCheckedList means the control is inert, hence the
 * tests before its use.
 */
#include "framework/controls/CheckedComboBox.h"

#include "framework/controls/detail/HandlerChain.h"

#include "framework/controls/Button.h"
#include "framework/controls/CheckedListBox.h"
#include "framework/core/DebugStream.h"
#include "framework/core/StringConversion.h"
#include "framework/render/Bitmap.h"

namespace VX
{

LCheckedComboBox::LCheckedComboBox(const ConstRCPtr<LControl>& parent, const String& name) : LComboBox(parent, name)
{
}

LCheckedComboBox::~LCheckedComboBox() = default;

VXRESULT LCheckedComboBox::Initialize()
{
    // Looked up before the base class initialises, so that an override called during that time
    // already finds the list. The cast gives null both for a missing child and for one of another
    // type.
    mCheckedList =
        RCPtr<LCheckedListBox>(dynamic_cast<LCheckedListBox*>(FindChildControl(String(L"listBox")).Get()));
    const VXRESULT result = LComboBox::Initialize();
    // A failed base class and an unsuitable list both end here. Clearing the pointer below makes
    // the null tests in the other methods skip the list.
    if (VX_FAILED(result) || !mCheckedList)
    {
        WriteDebugLine("Checked combo box \"" + ToUtf8(mName) + "\": its \"listBox\" is no checked list; it stays inert");
        // Nothing the user does can reach a half-made control.
        mCheckedList = nullptr;
        SetEnabled(false);
        return E_FAIL;
    }
    const RCPtr<LControl>& checkBox = FindChildControl(String(L"checkBox"));
    if (checkBox)
        checkBox->SetUseParentToolTip(true);
    mCheckedList->SetDropDownMode(true);
    // The list collects its icon images in its own Initialize, so that has to have run by now.
    // With icons its row check boxes are passive, and this one is made to match.
    if (!mCheckedList->GetIconImages().empty())
    {
        mPassiveCheckBox = true;
        if (auto* button = dynamic_cast<LButton*>(checkBox.Get()))
            button->SetPassive(true);
    }
    mCheckedComboHandler =
        RCPtr<LNotificationHandler<LCheckedComboBox>>(new LNotificationHandler<LCheckedComboBox>(*this));
    ThrowIfFailed(mCheckedComboHandler->AddNotificationHandler(&LCheckedComboBox::OnItemCheckChange, 0,
                                                               ConstRCPtr<LNotificationDistributor>(mCheckedList.Get()),
                                                               L"NID_ITEM_CHECK_CHANGE"),
                  "VX::LCheckedComboBox::Initialize", "Controls\\CheckedComboBox", __LINE__);
    return result;
}

VXRESULT LCheckedComboBox::OnInitialized()
{
    // Only the image is set here, not the check value; a negative index means no selection and
    // leaves the looks alone.
    const RCPtr<LControl>& checkBox = FindChildControl(String(L"checkBox"));
    if (mCheckedList && checkBox && mSelectedIndex >= 0)
        SetCheckBoxImage(*checkBox, mCheckedList->GetItemImage(static_cast<std::uint32_t>(mSelectedIndex)));
    return LComboBox::OnInitialized();
}

void LCheckedComboBox::SetCheckBoxImage(LControl& checkBox, const ConstRCPtr<LBitmap>& image)
{
    // The test comes before the decrement: three looks are visited as 2, 1, 0, and a count of zero
    // never wraps the unsigned index.
    for (std::uint32_t look = checkBox.GetLookCount(); look-- > 0;)
        checkBox.SetLookOverlay(static_cast<std::int32_t>(look), image);
}

std::int32_t LCheckedComboBox::SetSelectedIndex(std::int32_t index)
{
    const RCPtr<LControl> checkBox = FindChildControl(String(L"checkBox"));
    if (mCheckedList && checkBox)
    {
        // With five items, 0 to 4 are mirrored, while -1 and 5 go to the else branch. The mirror
        // is updated before the base class takes the index, so whatever that call sets off finds
        // the check box up to date.
        if (index >= 0 && static_cast<std::uint32_t>(index) < mCheckedList->GetItemCount())
        {
            const auto item = static_cast<std::uint32_t>(index);
            checkBox->SetNormalizedValue(mCheckedList->IsItemChecked(item) ? 1.0 : 0.0);
            SetCheckBoxImage(*checkBox, mCheckedList->GetItemImage(item));
        }
        else
        {
            SetCheckBoxImage(*checkBox, nullptr);
        }
    }
    return LComboBox::SetSelectedIndex(index);
}

VXRESULT LCheckedComboBox::SetItemCount(std::uint32_t count)
{
    const VXRESULT result = LComboBox::SetItemCount(count);
    // The list recounts its checked items without a check notification when its item count is set,
    // so the look has to be picked again here.
    SelectLookForState();
    return result;
}

void LCheckedComboBox::SelectLookForState()
{
    const bool anyChecked = mCheckedList && mCheckedList->GetCheckedCount() > 0;
    // Drop-down look 2 becomes 9 once an item is checked.
    SelectLook(GetDropDownLookIndex() + (anyChecked ? 7 : 0), 1);
}

// The list updates its count before it notifies, so the count read here is the one after the
// change. Going from 0 to 1 or from 1 to 0 switches the look, 2 to 1 picks the same look again,
// and 1 to 2 is skipped.
VXRESULT LCheckedComboBox::OnItemCheckChange(const RCPtr<LNotificationDistributor>&,
                                             const RCPtr<LNotification>& notification)
{
    const RCPtr<LControl> self(this);
    // Only a count of 0 or 1 can have crossed between none and some.
    if (mCheckedList && mCheckedList->GetCheckedCount() <= 1)
        SelectLookForState();
    Notify(L"NID_ITEM_CHECK_CHANGE", notification ? notification->GetPayload() : nullptr);
    return 1;
}

VXRESULT LCheckedComboBox::ReleaseInternalReferences()
{
    mCheckedComboHandler = nullptr;
    mCheckedList = nullptr;
    return LComboBox::ReleaseInternalReferences();
}

VXRESULT LCheckedComboBox::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                          const RCPtr<LNotification>& notification)
{
    // Its own table is asked first, and a non-zero answer ends the handling; the combo box sees
    // the notification only on 0.
    if (const VXRESULT result = detail::OfferToTable(mInitialized, mCheckedComboHandler, sender, notification);
        result != 0)
        return result;
    return LComboBox::OnNotification(sender, notification);
}

VXRESULT LCheckedComboBox::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                                  NotificationID identifier)
{
    if (mCheckedComboHandler)
        mCheckedComboHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LComboBox::OnRegistrationReleased(sender, identifier);
}

} // namespace VX
