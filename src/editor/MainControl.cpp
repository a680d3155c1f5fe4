/*
 * Connects the engine's parameter model with the controls on screen, in both directions. An engine
 * notification is unpacked into single values, which go to the modules owning their identifiers,
 * found through the device view; a changed value goes the other way, through ChangeParamValue to
 * the engine. m_applied joins the two paths: it names the parameter being shown, so that a control
 * reporting it back does not send it to the engine again. Initialize has to find the device view
 * before the identifiers are handed down to it.
 */
#include "editor/MainControl.h"

#include "device/ApplicationEngine.h"
#include "device/ProgramLayout.h"
#include "editor/DeviceView.h"
#include "framework/containers/Pair.h"
#include "framework/controlbase/LPanel.h"
#include "framework/core/Holder.h"
#include "framework/core/NotificationCenter.h"

#include <stdexcept>

namespace VX
{

namespace
{

// Module-level values the editor does not show.
bool IsHiddenParamID(std::int32_t id)
{
    // Tested only on the way to the panels, in ApplyParamValue; ChangeParamValue does not filter
    // these identifiers.
    return id == -2 || id == -4 || id == -8;
}

// Quietly does nothing while there is no engine; AdjustWindowRect asks again whenever it is
// called.
void SwitchAutoConnectOn()
{
    if (const RCPtr<LPresetEditorAppEngine> engine = GetApplicationEngine())
        (void)engine->SetAutoConnect(true);
}

} // namespace

LMainControl::LMainControl(const ConstRCPtr<LControl>& parent, const String& name) : LControl(parent, name)
{
}

LMainControl::~LMainControl() = default;

std::int32_t LMainControl::AdjustWindowRect(RectT<double>&)
{
    SwitchAutoConnectOn();
    return 0;
}

VXRESULT LMainControl::Initialize()
{
    VXRESULT result = LControl::Initialize();
    if (result >= 0)
    {
        m_handler = RCPtr<LNotificationHandler<LMainControl>>(new LNotificationHandler<LMainControl>(*this));
        try
        {
            m_deviceView = RCPtr<LDeviceView>(dynamic_cast<LDeviceView*>(FindChildControl(String(L"viewDevice")).Get()));
            if (!m_deviceView)
                VX_THROW(std::runtime_error, "Null Pointer : LMainControl couldn't find viewDevice",
                         "VX::LMainControl::Initialize");
            // These two panels may be missing without an error, whereas a missing device view has
            // already thrown and skipped both lookups and the subscription.
            m_statusPanel = RCPtr<LPanel>(dynamic_cast<LPanel*>(FindChildControl(String(L"viewStatus")).Get()));
            m_deviceSelectorPanel =
                RCPtr<LPanel>(dynamic_cast<LPanel*>(FindChildControl(String(L"panelDeviceSelector")).Get()));
            VX_THROW_IF_FAILED(m_handler->AddNotificationHandler(&LMainControl::OnParamModuleStateChange, 0,
                                                                 ConstRCPtr<LNotificationDistributor>(
                                                                     GetNotificationCenter().Get()),
                                                                 NID_PARAM_MODULE_STATE_CHANGE),
                               "VX::LMainControl::Initialize");
        }
        catch (const std::runtime_error&)
        {
            // Without the view the control stays inert: nothing is shown and nothing subscribed.
        }
        // Runs after a failed lookup too: the control then still takes its own identifiers and
        // only the hand-down to the view is left out. Without an engine the first identifier is 0.
        const RCPtr<LPresetEditorAppEngine> engine = GetApplicationEngine();
        static_cast<IRootModule&>(*this).SetFirstParamID(nullptr, engine ? engine->GetRootModuleFirstParamID() : 0, 0);
    }
    SwitchAutoConnectOn();
    return result;
}

PointT<double> LMainControl::GetMaximumFor(const PointT<double>& size)
{
    PointT<double> most = LControl::GetMaximumFor(size);
    if (!m_deviceView)
        return most;
    const PointT<double>& bars = m_deviceView->GetBarThickness();
    // A shortage in one direction adds a scroll bar's thickness in the other. With a maximum of
    // 800 by 600, bars of 17 and a size of 700 by 600, the height grows to 617. Both tests come
    // before either addition; otherwise 600 would count as low against 617 and widen the result as
    // well.
    const bool narrow = most.x > 0.0 && size.x < most.x;
    const bool low = most.y > 0.0 && size.y < most.y;
    if (narrow && most.y > 0.0)
        most.y += bars.y;
    if (low && most.x > 0.0)
        most.x += bars.x;
    return most;
}

void LMainControl::SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index)
{
    LParameterizedModule::SetFirstParamID(parent, firstId, index);
    if (m_deviceView)
        static_cast<IDevice&>(*m_deviceView).SetFirstParamID(this, firstId, 0);
}

ConstRCPtr<LParameterizedModule> LMainControl::GetParamModuleConst(std::int32_t id) const
{
    if (OffsetOf(id) >= static_cast<std::uint32_t>(ProgramLayout::ParamCount) || !m_deviceView)
        return {};
    return static_cast<const IDevice&>(*m_deviceView).GetParamModuleConst(id);
}

ConstRCPtr<IDevice> LMainControl::GetDeviceConst() const
{
    return ConstRCPtr<IDevice>(m_deviceView.Get());
}

VXRESULT LMainControl::ChangeParamValue(const ParamValue& record, const Variant& value, std::int32_t)
{
    // Reports success without an engine call while this very parameter is being shown, which ends
    // the echo between display and engine.
    if (record.descriptor.id == m_applied.id && record.descriptor.qualifier == m_applied.qualifier)
        return S_OK;
    if (const RCPtr<LPresetEditorAppEngine> engine = GetApplicationEngine())
    {
        ParamValue change;
        change.descriptor = record.descriptor;
        return engine->SetParamValue(change, value);
    }
    return E_FAIL;
}

void LMainControl::ApplyParamValue(const ParamDescriptor& descriptor, const Variant& value)
{
    m_applied = descriptor;
    // Clears m_applied on the early return and on an exception as well. Left set, it would make
    // ChangeParamValue swallow the next change of that parameter.
    struct Reset
    {
        ParamDescriptor& applied;
        ~Reset() { applied = ParamDescriptor(); }
    } reset{m_applied};
    if (IsHiddenParamID(descriptor.id) || value.IsEmpty())
        return;
    if (const ConstRCPtr<LParameterizedModule> owner = GetParamModuleConst(descriptor.id))
    {
        ParamValue record;
        record.descriptor = descriptor;
        (void)const_cast<LParameterizedModule&>(*owner).SetParamValueLocal(record, value, true);
    }
}

VXRESULT LMainControl::OnParamModuleStateChange(const RCPtr<LNotificationDistributor>&,
                                                const RCPtr<LNotification>& notification)
{
    // The payload is either one descriptor with its value or a packed list; another type, or none,
    // is ignored.
    const LRefCountedObject* payload = notification ? notification->GetPayload().Get() : nullptr;
    if (const auto* pair = dynamic_cast<const LParamChangePair*>(payload))
        ApplyParamValue(pair->first, pair->second);
    else if (const auto* list = dynamic_cast<const LWrapper<ParamValues>*>(payload))
    {
        // The walk stops at a record whose size is below a record or beyond the bytes left.
        const std::uint32_t count = list->GetCount();
        for (std::uint32_t i = 0; i < count; ++i)
        {
            Variant value;
            std::int32_t id = -1;
            Variant qualifier;
            if (list->GetAt(i, value, id, qualifier) < 0)
            {
                // Whatever a failed GetAt left in the outputs is discarded. ApplyParamValue drops
                // the empty value and the loop goes on to the next record.
                value.Clear();
                id = -1;
            }
            ApplyParamValue(ParamDescriptor(id, qualifier), value);
        }
    }
    // Not 0, so OnNotification returns at once and the base class does not see the notification.
    return 1;
}

VXRESULT LMainControl::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                      const RCPtr<LNotification>& notification)
{
    if (!IsInitialized())
        return S_OK;
    // The local pointer keeps the handler table alive should a handler lead to
    // ReleaseInternalReferences, which clears m_handler.
    if (const RCPtr<LNotificationHandler<LMainControl>> handler = m_handler)
    {
        const VXRESULT handled = handler->InvokeHandler(sender, notification);
        if (handled != 0)
            return handled;
    }
    return LControl::OnNotification(sender, notification);
}

VXRESULT LMainControl::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                              NotificationID identifier)
{
    if (m_handler)
        m_handler->OnRegistrationReleased(sender.Get(), identifier);
    return LControl::OnRegistrationReleased(sender, identifier);
}

VXRESULT LMainControl::ReleaseInternalReferences()
{
    // The client's own release ends the registration the table made.
    m_handler = nullptr;
    m_deviceView = nullptr;
    m_statusPanel = nullptr;
    m_deviceSelectorPanel = nullptr;
    return LControl::ReleaseInternalReferences();
}

} // namespace VX
