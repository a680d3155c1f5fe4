/*
 * Keeps an up-down child and two labels in step for one note value. Initialize finds the three
 * children, sets the range and then subscribes to the up-down's value changes. A change comes
 * through OnNotification and the handler table to OnNoteValueChange, which stores it as the
 * selector's own value and then has UpdateNoteLabels read it back. SetNormalizedValue and
 * OnNoteValueChange leave everything as it is unless IsBound holds.
 */
#include "editor/MidiNoteSelector.h"

#include "editor/WholeValue.h"
#include "framework/controlbase/LLabel.h"
#include "framework/controls/NumericUpDown.h"
#include "framework/controls/detail/HandlerChain.h"
#include "framework/core/Exception.h"
#include "framework/skin/EventParams.h"
#include "framework/skin/StringTable.h"

#include <new>

namespace VX
{

namespace
{

template <class C>
RCPtr<C> FindChildAs(const LControl& parent, const wchar_t* name)
{
    return RCPtr<C>(dynamic_cast<C*>(parent.FindChildControl(String(name)).Get()));
}

} // namespace

LMidiNoteSelector::LMidiNoteSelector(const ConstRCPtr<LControl>& parent, const String& name) : LPanel(parent, name)
{
}

// The header only forward-declares the label and up-down classes, so the members are destroyed
// here, where both types are complete.
LMidiNoteSelector::~LMidiNoteSelector() = default;

VXRESULT LMidiNoteSelector::Initialize()
{
    const VXRESULT result = LPanel::Initialize();
    if (VX_FAILED(result))
        return result;
    mHandler = RCPtr<LNotificationHandler<LMidiNoteSelector>>(new (std::nothrow)
                                                                   LNotificationHandler<LMidiNoteSelector>(*this));
    if (!mHandler)
        return result;
    mNoteNameLabel = FindChildAs<LLabel>(*this, L"noteNameLabel");
    mOctaveNameLabel = FindChildAs<LLabel>(*this, L"octaveNameLabel");
    mUpDown = FindChildAs<LNumericUpDown>(*this, L"numericUpDown");
    if (!IsBound())
    {
        // Without its parts the selector stays inert rather than half working.
        mHandler = nullptr;
        return S_OK;
    }
    AdmitSevenBitValues(*mUpDown);
    SetValueRange(0.0, 127.0, 0);
    UpdateNoteLabels();
    // Subscribed last, so a value change raised by setting the range above does not reach
    // OnNoteValueChange.
    VX_THROW_IF_FAILED(mHandler->AddNotificationHandler(
                           &LMidiNoteSelector::OnNoteValueChange, 0,
                           ConstRCPtr<LNotificationDistributor>(static_cast<LNotificationDistributor*>(mUpDown.Get())),
                           L"NID_VALUE_CHANGE"),
                       "LMidiNoteSelector::Initialize");
    return S_OK;
}

double LMidiNoteSelector::SetNormalizedValue(double position)
{
    if (!IsBound())
        return mNormalizedValue;
    // Both references last until the call returns: ReleaseInternalReferences may clear mUpDown
    // meanwhile. The base stores the position the up-down answered with, not the one asked for, so
    // the two agree.
    const RCPtr<LControl> self(this);
    const RCPtr<LNumericUpDown> upDown = mUpDown;
    const double taken = upDown->SetNormalizedValue(position);
    return LPanel::SetNormalizedValue(taken);
}

VXRESULT LMidiNoteSelector::OnNoteValueChange(const RCPtr<LNotificationDistributor>&,
                                              const RCPtr<LNotification>& notification)
{
    if (!notification->GetPayloadAs<LValueParam>() || !IsBound())
        return S_OK;
    const RCPtr<LControl> self(this);
    // Has to come before UpdateNoteLabels, which reads the selector's value and not the up-down's.
    SetNormalizedValue(PositionFromValue(mUpDown->GetValue()));
    UpdateNoteLabels();
    return 1;
}

void LMidiNoteSelector::UpdateNoteLabels()
{
    const std::int32_t note = WholeValueOf(*this);
    if (note < 0)
        return;
    const auto n = static_cast<std::uint32_t>(note);
    // Note 60 takes name entry 0 (60 % 12) and octave entry 5 (60 / 12); note 127 takes entries 7
    // and 10. The tables therefore need 12 and 11 entries to cover the whole range.
    SetLabelFromTable(mNoteNameLabel->GetStringTable(), n % 12, mNoteNameLabel);
    SetLabelFromTable(mOctaveNameLabel->GetStringTable(), n / 12, mOctaveNameLabel);
}

VXRESULT LMidiNoteSelector::SetLabelFromTable(const RCPtr<LStringTable>& table, std::uint32_t index,
                                              const RCPtr<LLabel>& label)
{
    if (!table || !label)
        return E_INVALIDARG;
    StringPairArray entries;
    table->GetSortedEntries(entries);
    if (index >= entries.GetCount())
        return S_OK;
    return label->SetText(entries.GetAtConst(index).second);
}

VXRESULT LMidiNoteSelector::ReleaseInternalReferences()
{
    // With the handler gone IsBound is false, so a late SetNormalizedValue just answers the stored
    // value.
    mHandler = nullptr;
    mNoteNameLabel = nullptr;
    mOctaveNameLabel = nullptr;
    mUpDown = nullptr;
    return LPanel::ReleaseInternalReferences();
}

VXRESULT LMidiNoteSelector::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                           const RCPtr<LNotification>& notification)
{
    const VXRESULT answer = detail::OfferToTable(mInitialized, mHandler, sender, notification);
    return answer != 0 ? answer : LPanel::OnNotification(sender, notification);
}

VXRESULT LMidiNoteSelector::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                                   NotificationID identifier)
{
    if (mHandler)
        mHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LPanel::OnRegistrationReleased(sender, identifier);
}

} // namespace VX
