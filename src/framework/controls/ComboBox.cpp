/*
 * Joins a drop-down list, the shown text and an optional text box into one control. A text set
 * from outside, an activated item and a validated text lead to SetSelectedIndex, which brings
 * list, text and mSelectedIndex into line and tells listeners. ShowDropDown has PlaceList size the
 * list and choose its side before making it visible. Initialize finds the children and subscribes
 * to them; after ReleaseInternalReferences they are null, so most entry points test mListBox
 * first.
 */
#include "framework/controls/ComboBox.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/detail/ConditionChange.h"
#include "framework/controls/ListBox.h"
#include "framework/controls/TextBox.h"
#include "framework/controls/detail/HandlerChain.h"
#include "framework/controls/detail/KeyWords.h"
#include "framework/core/DebugStream.h"
#include "framework/core/Exception.h"
#include "framework/core/StringConversion.h"
#include "framework/skin/StringTable.h"

#include <algorithm>
#include <cmath>

namespace VX
{

namespace
{

// Item numbers beyond this are not taken from text.
constexpr std::int32_t kLargestIndex = 65535;

ConstRCPtr<LNotificationDistributor> SenderOf(LControl* control)
{
    return ConstRCPtr<LNotificationDistributor>(static_cast<LNotificationDistributor*>(control));
}

} // namespace

LComboBox::LComboBox(const ConstRCPtr<LControl>& parent, const String& name) : LDropDownControl(parent, name)
{
}

LComboBox::~LComboBox() = default;

// ---- selection

std::int32_t LComboBox::SetSelectedIndex(std::int32_t index)
{
    // Keeps the combo box alive to the end of the method, since a listener called on the way may
    // drop the last outside reference.
    const RCPtr<LControl> self(this);
    const RCPtr<LListBox> list = mListBox;
    if (!list)
    {
        mSelectedIndex = -1;
        return -1;
    }
    if (index < 0)
    {
        // The text stays: the box still shows what was chosen last.
        mSelectedIndex = -1;
        // Clearing sends no NID_SELECTION_CHANGE. Choosing the former item again afterwards does,
        // because mSelectedIndex is -1 by then.
        list->ClearSelection();
        return -1;
    }
    const VXRESULT selected = list->SelectRange(index, index, true);
    const std::int32_t result = selected < 0 ? -1 : index;
    // Compared before the member is overwritten. Going from item 2 to item 3 notifies; choosing 2
    // again only writes its text anew, which replaces anything typed in the text box.
    const bool changed = result != mSelectedIndex;
    mSelectedIndex = result;
    if (result < 0)
        return -1;
    const String text = list->GetItemText(static_cast<std::uint32_t>(result));
    AssignText(text, true);
    if (const RCPtr<LTextBox> box = mTextBox)
        box->SetText(text);
    if (changed)
        Notify(L"NID_SELECTION_CHANGE");
    // The member is returned rather than result, as a listener may have chosen another item during
    // the notification.
    return mSelectedIndex;
}

VXRESULT LComboBox::SetText(const String& text)
{
    // The text is stored before the list is searched, so a text that matches no item stays shown
    // while the selection is cleared. A refused text ends here with 1 and leaves the selection
    // alone.
    if (!AssignText(text, true))
        return 1;
    const RCPtr<LControl> self(this);
    const std::int32_t match = mListBox ? mListBox->FindItemByText(text, false) : -1;
    SetSelectedIndex(match);
    return S_OK;
}

VXRESULT LComboBox::SetItemCount(std::uint32_t count)
{
    const RCPtr<LListBox> list = mListBox;
    if (!list)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    const VXRESULT result = list->SetItemCount(count);
    // With item 4 selected, a count of 5 keeps the selection and a count of 4 clears it. The sign
    // is tested first because -1 cast to unsigned would exceed any count.
    if (mSelectedIndex >= 0 && static_cast<std::uint32_t>(mSelectedIndex) >= count)
        SetSelectedIndex(-1);
    // An open list is shown again so that its height and side follow the new count; this also
    // repeats NID_DROPDOWN_OPENING.
    if (IsDropDownOpen())
        ShowDropDown(true);
    return result;
}

// ---- the list

bool LComboBox::IsDropDownOpen()
{
    return IsDropDownShown(mListBox.Get());
}

// Opens the list on the side with suitable room and gives it a height of whole rows. The caller
// must have made sure that there is a list box, as it is dereferenced untested.
void LComboBox::PlaceList()
{
    LListBox& list = *mListBox;
    const RCPtr<LLayoutDescriptor> layout = list.GetLayout();
    if (!layout)
        return;
    const RCPtr<LRootWindow> root = GetRootWindowRef();
    const RCPtr<LControl> top = GetTopLevel();
    const double windowHeight = root ? root->GetWindowSize().y : (top ? top->GetSize().y : 0.0);
    const double at = GetRootRect().y;
    // For a window 600 high, a box 20 high at 500 and a margin of 10, there is 490 above and 600 -
    // 520 - 10 = 70 below.
    const double above = at - WindowMargin;
    const double below = windowHeight - (at + mSize.y) - WindowMargin;
    // Multiplied in 64 bits so that many items cannot overflow; a negative row height counts as 0.
    const double content = static_cast<double>(static_cast<std::uint32_t>(list.GetItemCount()) *
                                               static_cast<std::uint64_t>(std::max(list.GetRowHeight(), 0)));
    const LLayoutDescriptor* skin = list.GetDescriptor() ? list.GetDescriptor()->GetLayout().Get() : nullptr;
    // Taken from the skin's descriptor because this method sets a maximum of its own on the list,
    // which must not be mistaken for the declared one at the next opening. A maximum tied to
    // another control counts as none.
    const double declared = skin && !skin->MaxSize[1].HasControl ? skin->MaxSize[1].Absolute : 0.0;

    bool openBelow;
    // If the declared height fits on either side, below is preferred. Otherwise the list opens
    // below when all items fit there or when there is at least as much room as above. With 70
    // below and 490 above, a declared 200 opens above; with none declared, 60 of content opens
    // below and 100 above.
    if (declared > 0.0 && (below >= declared || above >= declared))
        openBelow = below >= declared;
    else
        openBelow = below >= content || below >= above;
    const double available = std::max(openBelow ? below : above, 0.0);

    SizeLimit minimum;
    SizeLimit maximum;
    layout->GetSizeLimits(1, minimum, maximum);
    // The control and relative parts are cleared so that the absolute height worked out here is
    // the only limit.
    maximum.HasControl = false;
    maximum.Control = String();
    maximum.Relative = 0.0f;
    if (declared > 0.0)
        maximum.Absolute = std::min(available, declared);
    else
        maximum.Absolute = content > available ? available : 0.0;

    // Whole rows inside the frame, at least one.
    RectT<double> client;
    // Called on LControl explicitly, so an override in the list box is not used. The height this
    // rectangle lacks against the full size is taken as the frame.
    list.LControl::GetClientRect(client);
    const double frame = std::max(list.GetSize().y - client.height, 0.0);
    // At least 1, since whole divides by it.
    const double row = std::max(list.GetRowHeight(), 1);
    // With a frame of 4 and rows of 20, a height of 110 gives (110 - 4) / 20 = 5.3, so 5 rows and
    // 104. A height of 10 still gives one row, 24.
    const auto whole = [frame, row](double height) {
        return frame + row * std::max(std::floor((height - frame) / row), 1.0);
    };
    if (!minimum.HasControl && minimum.Absolute > 0.0)
        minimum.Absolute = whole(minimum.Absolute);
    // A maximum of 0, set above when the content fits, must stay 0; rounding would turn it into a
    // single row.
    if (maximum.Absolute > 0.0)
        maximum.Absolute = whole(maximum.Absolute);
    list.SetSizeLimits(1, minimum, maximum);

    AxisPosition position;
    AxisSize size;
    layout->GetAxisLayout(1, position, size);
    position.Kind = 0;
    position.Control = String();
    // Below, the list's top edge meets the bottom of the box; above, its bottom edge meets the top
    // of the box, so it grows upwards.
    position.Anchor = openBelow ? 0.0f : 1.0f;
    position.Relative = openBelow ? 1.0f : 0.0f;
    position.Absolute = 0.0;
    size.Kind = 2;
    size.Control = String();
    size.Relative = 0.0f;
    // With 100 of content, a frame of 4, rows of 20 and 70 available, the smaller of 104 and 70 is
    // rounded to three rows, 64.
    size.Absolute = whole(std::min(content + frame, available));
    list.SetPositionSpec(1, position, size);
    list.UpdateLayout();
}

VXRESULT LComboBox::ShowDropDown(bool show)
{
    const RCPtr<LListBox> list = mListBox;
    if (!list)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    if (!show)
    {
        list->SetVisible(false);
        return S_OK;
    }
    // Without a parent the list is neither measured nor matched to the text, but it is still shown
    // and focused below.
    if (mParent)
    {
        // A listener may fill the list before it is measured.
        Notify(L"NID_DROPDOWN_OPENING");
        PlaceList();
        // Counted only after the notification, as the listener may have added or removed items.
        const std::uint32_t count = list->GetItemCount();
        bool matched = false;
        // From the last to the first: the lowest match ends selected.
        for (std::uint32_t i = count; i-- > 0;)
            if (list->GetItemText(i) == mText)
            {
                list->SelectRange(static_cast<std::int32_t>(i), static_cast<std::int32_t>(i), true);
                list->EnsureItemVisible(i);
                matched = true;
            }
        // When no item has the shown text, the first row is selected in the list alone;
        // mSelectedIndex and the text stay as they are until an item is activated.
        if (!matched && count > 0)
        {
            list->SelectRange(0, 0, true);
            list->EnsureItemVisible(0);
        }
    }
    list->SetVisible(true);
    // The button is down only when a press opened the list. Opening by key or by a call skips the
    // drag.
    if (list->IsDropDownMode() && mButtonDown[0])
    {
        // The press that opened the list may be dragged into it and released on an item.
        list->HandleDragStart(1, Platform::RoundToInteger(mPressOffset.x), Platform::RoundToInteger(mPressOffset.y));
    }
    list->SetFocus(true);
    return S_OK;
}

// ---- input and looks

void LComboBox::OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions)
{
    if (!conditions)
        return;
    const RCPtr<LControl> self(this);
    // Kept before the base opens the list, which carries this press into it.
    if (detail::Gained(conditions->OldConditions, conditions->NewConditions, ConditionLeftPressed) &&
        mListBox)
        mPressOffset = PointT<double>(conditions->Position.x - mListBox->GetPosition().x,
                                      conditions->Position.y - mListBox->GetPosition().y);
    LDropDownControl::OnConditionsChanged(conditions);
    // Chosen after the base has run, because the base may have opened or closed the list.
    SelectLookForState();
}

std::int32_t LComboBox::OnKeyDown(const ConstRCPtr<LKeyParam>& key)
{
    if (key)
    {
        const RCPtr<LControl> self(this);
        const std::uint32_t code = key->Key.Code;
        // Down and Return are taken only while the list is closed; once it is open they go on to
        // the base. 0 means the key was used.
        if (!IsDropDownOpen() && (code == detail::kKeyDown || code == detail::kKeyReturn) && mListBox)
        {
            ShowDropDown(true);
            return 0;
        }
        if (IsDropDownOpen() && code == detail::kKeyEscape)
        {
            ShowDropDown(false);
            return 0;
        }
    }
    return LDropDownControl::OnKeyDown(key);
}

std::int32_t LComboBox::HandleHotKey(const ConstRCPtr<LKeyParam>& key)
{
    if (!key || key->Key.Code != detail::kKeyEscape || !mListBox)
        return 1;
    const RCPtr<LControl> self(this);
    ShowDropDown(false);
    return 0;
}

void LComboBox::SelectLookForState()
{
    SelectDropDownLook();
}

void LComboBox::GetToolTipText(String& text)
{
    // A text too long for the box is shown in full as the tool tip; otherwise the ordinary tool
    // tip is used.
    text = IsTextClipped() ? mText : mToolTip;
}

// ---- creation

VXRESULT LComboBox::ApplyCreateParams()
{
    const VXRESULT result = LDropDownControl::ApplyCreateParams();
    // Without the parameter the first item is chosen at start. A value of 3 chooses the fourth
    // item; -2 or 70000 is reported and becomes -1, which chooses none.
    mInitialSelectedIndex = 0;
    const LStringTable* params = mDescriptor ? mDescriptor->GetCreateParams().Get() : nullptr;
    String text;
    if (params && params->GetString(String(L"INITIAL_SELECTED_INDEX"), text))
    {
        const std::int32_t index = text.ToInt();
        if (index < 0 || index > kLargestIndex)
        {
            WriteDebugLine("Combo box \"" + ToUtf8(mName) + "\": INITIAL_SELECTED_INDEX \"" + ToUtf8(text) +
                           "\" is no item number; nothing is selected at start");
            mInitialSelectedIndex = -1;
        }
        else
            mInitialSelectedIndex = index;
    }
    return result;
}

VXRESULT LComboBox::Initialize()
{
    if (VX_FAILED(LDropDownControl::Initialize()))
        return E_FAIL;
    // Sought after the base has initialised. A child of this name that is not a list box counts as
    // missing, and the combo box cannot work without one.
    mListBox = RCPtr<LListBox>(dynamic_cast<LListBox*>(FindChildControl(String(L"listBox")).Get()));
    if (!mListBox)
        return E_FAIL;
    mComboHandler = RCPtr<LNotificationHandler<LComboBox>>(new LNotificationHandler<LComboBox>(*this));
    const auto subscribe = [this](auto member, LControl* sender, const wchar_t* name) {
        // A failed subscription throws out of Initialize instead of being returned as E_FAIL.
        ThrowIfFailed(mComboHandler->AddNotificationHandler(member, 0, SenderOf(sender), name),
                      "VX::LComboBox::Initialize", "Controls\\ComboBox", __LINE__);
    };
    subscribe(&LComboBox::OnListVisibility, mListBox.Get(), L"NID_VISIBLITY_CONDITION_CHANGE");
    subscribe(&LComboBox::OnItemActivated, mListBox.Get(), L"NID_ITEM_ACTIVATED");
    mTextBox = RCPtr<LTextBox>(dynamic_cast<LTextBox*>(FindChildControl(String(L"textBox")).Get()));
    // The text box is optional. Validating and text changes are merely passed on; the validated
    // text has a handler of its own because it must select an item first.
    if (LControl* box = mTextBox.Get())
    {
        subscribe(&LComboBox::OnTextBoxForward, box, L"NID_TEXTBOX_VALIDATING");
        subscribe(&LComboBox::OnTextBoxForward, box, L"NID_TEXTBOX_TEXT_CHANGE");
        subscribe(&LComboBox::OnTextValidated, box, L"NID_TEXTBOX_VALIDATED");
        subscribe(&LComboBox::OnTextBoxFocus, box, L"NID_HAS_FOCUS_CONDITION_CHANGE");
    }
    mListBox->SetDropDownMode(true);
    mListBox->SetVisible(false);
    if (const RCPtr<LStringTable> table = GetStringTable())
    {
        mListBox->LoadItemsFromStringTable(table.Get());
        const std::int32_t index = mInitialSelectedIndex;
        // The sign is tested before the cast, so -1 cannot pass as a huge index. With three items
        // an initial index of 5 selects nothing. The members are set directly, so no
        // NID_SELECTION_CHANGE is sent from here.
        if (index >= 0 && static_cast<std::uint32_t>(index) < mListBox->GetItemCount() &&
            mListBox->SelectRange(index, index, true) >= 0)
        {
            AssignText(mListBox->GetItemText(static_cast<std::uint32_t>(index)), true);
            mSelectedIndex = index;
        }
    }
    return S_OK;
}

VXRESULT LComboBox::OnInitialized()
{
    const VXRESULT result = LDropDownControl::OnInitialized();
    const RCPtr<LListBox> list = mListBox;
    if (!list)
        return E_FAIL;
    list->SetVisible(false);
    const LLayoutDescriptor* skin = list->GetDescriptor() ? list->GetDescriptor()->GetLayout().Get() : nullptr;
    const RCPtr<LLayoutDescriptor> layout = list->GetLayout();
    if (skin && layout)
    {
        // A limit the skin leaves at 0 is given one: the box's width, one row's height.
        const double lowest[2] = {std::trunc(mSize.x), static_cast<double>(list->GetRowHeight())};
        for (std::int32_t axis = 0; axis < 2; ++axis)
        {
            // An axis for which the skin gives both limits is left alone.
            if (skin->MinSize[axis].Absolute != 0.0 && skin->MaxSize[axis].Absolute != 0.0)
                continue;
            SizeLimit minimum;
            SizeLimit maximum;
            layout->GetSizeLimits(axis, minimum, maximum);
            // A box 120.7 wide gives a missing minimum width of 120. The maximum is written back
            // as it was read; PlaceList works out the vertical one when the list opens.
            if (skin->MinSize[axis].Absolute == 0.0)
            {
                minimum = SizeLimit();
                minimum.Absolute = lowest[axis];
            }
            list->SetSizeLimits(axis, minimum, maximum);
        }
    }
    SelectLookForState();
    return result;
}

VXRESULT LComboBox::ReleaseInternalReferences()
{
    mComboHandler = nullptr;
    mListBox = nullptr;
    mTextBox = nullptr;
    return LDropDownControl::ReleaseInternalReferences();
}

// ---- notifications

VXRESULT LComboBox::OnListVisibility(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    // The look depends on whether the list is open, and the list can be hidden without
    // ShowDropDown being called.
    SelectLookForState();
    return 1;
}

VXRESULT LComboBox::OnItemActivated(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    const RCPtr<LListBox> list = mListBox;
    if (!list)
        return 1;
    const std::int32_t current = list->GetCurrentIndex();
    // A current index outside the list, such as one left from a longer list, clears the selection.
    SetSelectedIndex(current >= 0 && static_cast<std::uint32_t>(current) < list->GetItemCount() ? current : -1);
    return 1;
}

VXRESULT LComboBox::OnTextBoxForward(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    // Sent again under the same identifier with the same payload but from the combo box, so
    // listeners need not know the inner text box.
    Notify(notification->GetIdentifier(), ConstRCPtr<LRefCountedObject>(notification->GetPayload().Get()));
    return 1;
}

VXRESULT LComboBox::OnTextValidated(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    const RCPtr<LControl> self(this);
    const ConstRCPtr<LRefCountedObject> payload(notification->GetPayload().Get());
    // The item is selected before the news is passed on, so listeners already find the new index.
    // Without a payload of this type the selection stays and the notification is still sent.
    if (const auto params = notification->GetPayloadAs<LTextValidationParams>(); params && mListBox)
        SetSelectedIndex(mListBox->SelectItemByText(params->Text, -1, false));
    Notify(L"NID_TEXTBOX_VALIDATED", payload);
    return 1;
}

VXRESULT LComboBox::OnTextBoxFocus(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>& notification)
{
    const auto conditions = notification->GetPayloadAs<LConditionsParam>();
    // Only gaining the focus closes the list; other condition changes of the text box do nothing
    // here.
    if (conditions && detail::Gained(conditions->OldConditions, conditions->NewConditions, ConditionHasFocus))
    {
        const RCPtr<LControl> self(this);
        ShowDropDown(false);
    }
    return 1;
}

VXRESULT LComboBox::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                   const RCPtr<LNotification>& notification)
{
    // The combo box's own handlers come first; an answer other than 0 ends the matter, and 0 lets
    // the base see the notification.
    const VXRESULT answer = detail::OfferToTable(mInitialized, mComboHandler, sender, notification);
    return answer != 0 ? answer : LDropDownControl::OnNotification(sender, notification);
}

VXRESULT LComboBox::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender, NotificationID identifier)
{
    // The table is told first so that it can drop the registration; the base is told in either
    // case.
    if (mComboHandler)
        mComboHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LDropDownControl::OnRegistrationReleased(sender, identifier);
}

} // namespace VX
