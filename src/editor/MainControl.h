#pragma once
// LMainControl: the skin's top control "mainControl". It is the root of the editor's copy of the
// parameter model: the engine's value changes reach the panels through it at idle, and the
// panels' edits reach the engine through it. UI thread only.

#include "device/RootModule.h"
#include "framework/controlbase/LControl.h"
#include "framework/core/NotificationHandler.h"

namespace VX
{

class LDeviceView;
class LPanel;

class LMainControl : public LControl, public IRootModule
{
public:
    LMainControl(const ConstRCPtr<LControl>& parent, const String& name);
    ~LMainControl() override;

    // Answers 0 (no resize) and switches the engine's automatic connection on.
    std::int32_t AdjustWindowRect(RectT<double>& rect) override;
    VXRESULT Initialize() override;

    // An edit of a panel: sent to the engine unless it is the echo of the value being shown.
    VXRESULT ChangeParamValue(const ParamValue& record, const Variant& value, std::int32_t flags) override;
    ConstRCPtr<IDevice> GetDeviceConst() const override;
    using IRootModule::GetDevice;
    // The panels are written only through the engine's changes.
    VXRESULT SetModuleParamValue(const ParamValue&, const Variant&) override { return E_NOTIMPL; }
    VXRESULT GetModuleParamValue(const ParamValue&, Variant& value) override
    {
        value.Clear();
        return E_NOTIMPL;
    }

    void SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index) override;
    ConstRCPtr<LParameterizedModule> GetParamModuleConst(std::int32_t id) const override;

    // Shows one of the engine's values in the panel that owns it.
    void ApplyParamValue(const ParamDescriptor& descriptor, const Variant& value);
    const RCPtr<LDeviceView>& GetDeviceView() const { return m_deviceView; }

    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;
    VXRESULT ReleaseInternalReferences() override;

protected:
    // The skin's limit is the picture's size; where the room is short of it on one axis the
    // other takes the device view's bar too, so that only that axis scrolls.
    PointT<double> GetMaximumFor(const PointT<double>& size) override;

private:
    VXRESULT OnParamModuleStateChange(const RCPtr<LNotificationDistributor>& sender,
                                      const RCPtr<LNotification>& notification);

    RCPtr<LNotificationHandler<LMainControl>> m_handler;
    ParamDescriptor m_applied; // the value being shown, id -1 when none
    RCPtr<LDeviceView> m_deviceView;
    RCPtr<LPanel> m_statusPanel;
    RCPtr<LPanel> m_deviceSelectorPanel;
};

} // namespace VX
