/*
 * Ties one colour parameter to a selector and a swatch. SetControlValue brings a stored value in:
 * six bytes are decoded and shown in both. An edit goes out through OnColorValueChange, which
 * reads the selector, encodes the colour and sends it under the descriptor kept by SetParameter,
 * so that has to be set before the first edit. Both children are found by name at each use, and
 * either may be absent.
 */
#include "editor/ColorEditPanel.h"

#include "device/ProgramLayout.h"
#include "editor/ColorControls.h"
#include "editor/ParameterPanel.h"
#include "editor/WholeValue.h"
#include "framework/controls/detail/HandlerChain.h"
#include "framework/core/Exception.h"

#include <new>

namespace VX
{

namespace
{

// 0xFFFFFF, the same top as LColorPaletteView::HighestColor; with two different tops the picked
// number would shift.
constexpr double kHighestColor = 16777215.0;

} // namespace

LPadColorVariantBufferSetterParameterPanel::LPadColorVariantBufferSetterParameterPanel(
    const ConstRCPtr<LControl>& parent, const String& name)
    : LPanel(parent, name)
{
}

LPadColorVariantBufferSetterParameterPanel::~LPadColorVariantBufferSetterParameterPanel() = default;

const ParamDescriptor& LPadColorVariantBufferSetterParameterPanel::SetParameter(const ParamDescriptor& parameter)
{
    mParameter = parameter;
    return mParameter;
}

bool LPadColorVariantBufferSetterParameterPanel::IsColorValue(const Variant& value)
{
    std::uint32_t size = 0;
    // The order matters: GetData fills size before it is compared, and null data is refused.
    return value.GetType() == VariantTag::Bytes && value.GetData(size) && size == ProgramLayout::ColorLength;
}

Color LPadColorVariantBufferSetterParameterPanel::ColorFromSevenBitTriplet(const Variant& value)
{
    if (!IsColorValue(value))
        return Color();
    // Only needed by GetData's signature; IsColorValue has already checked the length.
    std::uint32_t size = 0;
    return Color::FromARGB(ProgramLayout::DecodeColor(value.GetData(size)));
}

VXRESULT LPadColorVariantBufferSetterParameterPanel::Initialize()
{
    const VXRESULT result = LPanel::Initialize();
    if (VX_FAILED(result))
        return result;
    mColorHandler = RCPtr<LNotificationHandler<LPadColorVariantBufferSetterParameterPanel>>(
        new (std::nothrow) LNotificationHandler<LPadColorVariantBufferSetterParameterPanel>(*this));
    // Without a handler or a selector the panel stays as it is and reports the base class's
    // result.
    if (!mColorHandler)
        return result;
    const RCPtr<LControl>& control = FindChildControl(String(L"parameterControl"));
    if (!control)
        return result;
    control->SetValueRange(0.0, kHighestColor, 0);
    // Only a combo view is subscribed to; another control gets the range, but its edits are not
    // sent. A failed registration throws, as the selector's edits would otherwise be lost
    // unnoticed.
    if (auto* view = dynamic_cast<LComboView*>(control.Get()))
        ThrowIfFailed(mColorHandler->AddNotificationHandler(
                          &LPadColorVariantBufferSetterParameterPanel::OnColorValueChange, 0,
                          ConstRCPtr<LNotificationDistributor>(static_cast<LNotificationDistributor*>(view)),
                          L"NID_VALUE_CHANGE"),
                      "LPadColorVariantBufferSetterParameterPanel::Initialize",
                      "UI\\PadColorVariantBufferSetterParameterPanel", 38);
    return result;
}

VXRESULT LPadColorVariantBufferSetterParameterPanel::SetControlValue(const Variant& value)
{
    if (!IsColorValue(value))
        return E_FAIL;
    // Setting the selector's value can run handlers; this reference keeps the panel alive
    // meanwhile.
    const RCPtr<LControl> self(this);
    const Color color = ColorFromSevenBitTriplet(value);
    if (auto* swatch = dynamic_cast<LDynamicColorLabel*>(FindChildControl(String(L"dynamicColorLabel")).Get()))
        swatch->SetColor(color);
    // The alpha has to go: 0xFFFFA500 lies far above the selector's range, 0xFFA500 within it.
    if (const RCPtr<LControl> control = FindChildControl(String(L"parameterControl")))
        control->SetNormalizedValue(control->PositionFromValue(color.ToARGB() & 0xFFFFFFu));
    return S_OK;
}

VXRESULT LPadColorVariantBufferSetterParameterPanel::OnColorValueChange(const RCPtr<LNotificationDistributor>&,
                                                                        const RCPtr<LNotification>&)
{
    const RCPtr<LControl> control = FindChildControl(String(L"parameterControl"));
    if (!control)
        return 1;
    // Rounded as every edit panel reads its control.
    const auto rgb = static_cast<std::uint32_t>(WholeValueOf(*control));
    // A local buffer, gone when this method returns; SendToRootModule gets its address and length.
    const auto bytes = ProgramLayout::EncodeColor(rgb);
    SendToRootModule(*this, mParameter, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return 1;
}

VXRESULT LPadColorVariantBufferSetterParameterPanel::ReleaseInternalReferences()
{
    mColorHandler = nullptr;
    return LPanel::ReleaseInternalReferences();
}

VXRESULT LPadColorVariantBufferSetterParameterPanel::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                                                    const RCPtr<LNotification>& notification)
{
    // LPanel sees only what the table answers with 0.
    const VXRESULT answer = detail::OfferToTable(mInitialized, mColorHandler, sender, notification);
    return answer != 0 ? answer : LPanel::OnNotification(sender, notification);
}

VXRESULT LPadColorVariantBufferSetterParameterPanel::OnRegistrationReleased(
    const RCPtr<LNotificationDistributor>& sender, NotificationID identifier)
{
    if (mColorHandler)
        mColorHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LPanel::OnRegistrationReleased(sender, identifier);
}

} // namespace VX
