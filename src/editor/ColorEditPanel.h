#pragma once
// VX::LPadColorVariantBufferSetterParameterPanel, skin class "PresetEditor.ColorEditPanel": edits
// one pad colour through its colour selector ("parameterControl"), turning the selector's
// 0xRRGGBB into the colour's six 7-bit bytes and back, and shows the stored colour in its swatch
// ("dynamicColorLabel"). UI thread only.

#include "framework/controlbase/LPanel.h"
#include "framework/core/NotificationHandler.h"
#include "framework/core/ParamValues.h"
#include "framework/render/Color.h"

namespace VX
{

class LPadColorVariantBufferSetterParameterPanel : public LPanel
{
public:
    LPadColorVariantBufferSetterParameterPanel(const ConstRCPtr<LControl>& parent, const String& name);
    ~LPadColorVariantBufferSetterParameterPanel() override;

    virtual const ParamDescriptor& SetParameter(const ParamDescriptor& parameter);
    // S_OK for a value of six bytes, shown in the swatch and the selector; E_FAIL and nothing
    // changed otherwise.
    virtual VXRESULT SetControlValue(const Variant& value);

    // The opaque colour of six bytes; any other value gives the colour with all channels 0.
    static Color ColorFromSevenBitTriplet(const Variant& value);
    static bool IsColorValue(const Variant& value);

    const ParamDescriptor& GetParameter() const { return mParameter; }

    // ---- LControl
    VXRESULT Initialize() override;
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

protected:
    // The swatch is left alone here: it takes the colour when the engine's change comes back.
    VXRESULT OnColorValueChange(const RCPtr<LNotificationDistributor>& sender,
                                const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LPadColorVariantBufferSetterParameterPanel>> mColorHandler;
    ParamDescriptor mParameter;
};

} // namespace VX
