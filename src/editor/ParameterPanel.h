#pragma once
// VX::LVariantBufferSetterParameterPanel: edits one program parameter through its child
// "parameterControl" (a numeric up-down or the note selector) or "comboBox" (item index = stored
// value), turning the child's value into the parameter's 7-bit bytes and back. Its owner binds it with SetParameter; edits go
// to the root control as the tree's root module. One create function serves the editor's 21 edit
// panel class names. UI thread only.

#include "framework/controlbase/LPanel.h"
#include "framework/core/NotificationHandler.h"
#include "framework/core/ParamValues.h"

#include <array>
#include <cstdint>

namespace VX
{

class LVariantBufferSetterParameterPanel : public LPanel
{
public:
    LVariantBufferSetterParameterPanel(const ConstRCPtr<LControl>& parent, const String& name);
    ~LVariantBufferSetterParameterPanel() override;

    virtual const ParamDescriptor& SetParameter(const ParamDescriptor& parameter);
    // S_OK when the value has the mode's length (1 byte, or 2 in two-byte mode) and was shown;
    // E_FAIL and nothing changed otherwise.
    virtual VXRESULT SetControlValue(const Variant& value);
    virtual void SetValueOffset(double offset) { mValueOffset = offset; }
    virtual void SetTwoByteMode(bool on) { mTwoByteMode = on; }
    // (v / 128, v % 128), truncating toward zero.
    virtual std::array<std::int8_t, 2>& SplitToSevenBitPair(std::array<std::int8_t, 2>& out, std::int16_t value);
    virtual std::int16_t JoinSevenBitPair(std::int8_t msb, std::int8_t lsb);

    // The direct child of that name when it is an edit panel; empty otherwise.
    static RCPtr<LVariantBufferSetterParameterPanel> FindIn(const LControl& parent, const wchar_t* name);

    const ParamDescriptor& GetParameter() const { return mParameter; }
    double GetValueOffset() const { return mValueOffset; }
    bool GetTwoByteMode() const { return mTwoByteMode; }

    // ---- LControl
    VXRESULT Initialize() override;
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

protected:
    VXRESULT OnParameterControlValueChange(const RCPtr<LNotificationDistributor>& sender,
                                           const RCPtr<LNotification>& notification);
    VXRESULT OnComboBoxSelectionChange(const RCPtr<LNotificationDistributor>& sender,
                                       const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LVariantBufferSetterParameterPanel>> mParameterHandler;
    double mValueOffset = 0.0;
    ParamDescriptor mParameter;
    bool mTwoByteMode = false;
};

// Hands an edit's bytes to the root of the sender's tree when that is the root module (the main
// control); an edit panel placed elsewhere has nowhere to send it.
void SendToRootModule(const LControl& sender, const ParamDescriptor& parameter, const std::uint8_t* bytes,
                      std::uint32_t length);

// Puts the edit panel's create function under its 21 class names in the editor's class table where
// no other is in place; false when the table lacks one of them.
bool RegisterParameterPanelClasses();

} // namespace VX
