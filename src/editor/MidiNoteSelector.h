#pragma once
// VX::LMidiNoteSelector, skin class "PresetEditor.MidiNoteSelector": a numeric up-down for a MIDI
// note 0-127 with the note's name and octave beside it, taken from the two labels' string tables.
// A skin that lacks one of the three children gives an inert selector. UI thread only.

#include "framework/controlbase/LPanel.h"
#include "framework/core/NotificationHandler.h"

#include <cstdint>

namespace VX
{

class LLabel;
class LNumericUpDown;
class LStringTable;

class LMidiNoteSelector : public LPanel
{
public:
    LMidiNoteSelector(const ConstRCPtr<LControl>& parent, const String& name);
    ~LMidiNoteSelector() override;

    // Sets the label to entry index of the table in identifier order; an index past the end
    // changes nothing.
    virtual VXRESULT SetLabelFromTable(const RCPtr<LStringTable>& table, std::uint32_t index,
                                       const RCPtr<LLabel>& label);

    bool IsBound() const { return mHandler && mNoteNameLabel && mOctaveNameLabel && mUpDown; }

    // ---- LControl
    double SetNormalizedValue(double position) override;
    VXRESULT Initialize() override;
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

protected:
    VXRESULT OnNoteValueChange(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    void UpdateNoteLabels();

    RCPtr<LNotificationHandler<LMidiNoteSelector>> mHandler;
    RCPtr<LLabel> mNoteNameLabel;
    RCPtr<LLabel> mOctaveNameLabel;
    RCPtr<LNumericUpDown> mUpDown;
};

} // namespace VX
