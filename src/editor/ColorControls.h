#pragma once
// The pad colour controls. VX::LColorSelectorComboView ("PresetEditor.ColorSelectorComboView") is
// a combo view whose value is a colour 0xRRGGBB and whose drop-down is VX::LColorPaletteView
// ("PresetEditor.ColorSelectorComboView.View"): sixteen radio buttons in fixed colours and a box
// for six hexadecimal digits. VX::LDynamicColorLabel ("PresetEditor.DynamicColorLabel") paints
// one colour over its area. UI thread only.

#include "framework/containers/Array.h"
#include "framework/controlbase/LLabel.h"
#include "framework/controlbase/LPanel.h"
#include "framework/controls/DropDownControl.h"
#include "framework/core/NotificationHandler.h"
#include "framework/render/Color.h"

#include <cstdint>

namespace VX
{

class LButton;
class LTextBox;

class LColorPaletteView : public LPanel
{
public:
    static constexpr std::uint32_t ButtonCount = 16;
    static constexpr double HighestColor = 16777215.0;
    // The buttons' colours as 0xAARRGGBB, "color1" first.
    static const std::uint32_t Palette[ButtonCount];

    LColorPaletteView(const ConstRCPtr<LControl>& parent, const String& name);
    ~LColorPaletteView() override;

    // Exactly six hexadecimal digits, either case: the only entry that names a colour.
    static bool IsColorText(const String& text);
    // The colour an entry names; false for an entry the box refuses.
    static bool ReadColorEntry(const String& text, std::uint32_t& rgb);
    // The box's entry, when the box would refuse it, gives way to the colour held: closing the
    // palette abandons it, so the hidden box can let the focus go.
    void DropRefusedEntry();

    virtual VXRESULT OnColorButtonChange(const RCPtr<LNotificationDistributor>& sender,
                                         const RCPtr<LNotification>& notification);
    virtual VXRESULT OnColorTextValidating(const RCPtr<LNotificationDistributor>& sender,
                                           const RCPtr<LNotification>& notification);
    virtual VXRESULT OnColorTextValidated(const RCPtr<LNotificationDistributor>& sender,
                                          const RCPtr<LNotification>& notification);

    const RCPtr<LTextBox>& GetTextBox() const { return mTextBox; }

    // ---- LControl
    // Focus given to the palette itself, as opening it does, lands where Return keeps the colour
    // held: on its button, else on the box with the whole entry selected. No button changes state.
    VXRESULT SetFocus(bool forward) override;
    void OnValueChanged() override;
    VXRESULT DrawContent(const ConstRCPtr<LRenderer>& context) override;
    VXRESULT Initialize() override;
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

protected:
    // "NID_LEFT_CLICK" of a colour button, by mouse or by Return: a button that was on already
    // sends no value change, yet its colour is picked when the selector holds another one.
    VXRESULT OnColorButtonClick(const RCPtr<LNotificationDistributor>& sender,
                                const RCPtr<LNotification>& notification);
    VXRESULT DrawPalette(const ConstRCPtr<LRenderer>& context);
    // The sender is one of the colour buttons and is on: rgb is its colour.
    bool IsOnColorButton(const LNotificationDistributor* sender, std::uint32_t& rgb) const;
    // The selector holding the palette takes the colour (the palette itself when alone).
    void PickColor(std::uint32_t rgb);
    // The colour held, as the box shows it: six upper-case digits.
    String HeldColorText() const;
    // The button of the colour held, when it is one of the sixteen.
    RCPtr<LButton> HeldColorButton() const;

    RCPtr<LNotificationHandler<LColorPaletteView>> mHandler;
    RCPtrArray<LButton> mColorButtons;
    RCPtr<LTextBox> mTextBox;
    Array<Color> mPalette;
};

class LColorSelectorComboView : public LComboView
{
public:
    LColorSelectorComboView(const ConstRCPtr<LControl>& parent, const String& name);
    ~LColorSelectorComboView() override;

    // ---- LDropDownControl
    // However the palette closes, an entry it refused goes with it.
    VXRESULT ShowDropDown(bool show) override;

    // ---- LControl
    void OnValueChanged() override;
    VXRESULT Initialize() override;
    VXRESULT ReleaseInternalReferences() override;

protected:
    RCPtr<LNotificationHandler<LColorSelectorComboView>> mSelectorHandler;
};

class LDynamicColorLabel : public LLabel
{
public:
    LDynamicColorLabel(const ConstRCPtr<LControl>& parent, const String& name);
    ~LDynamicColorLabel() override;

    virtual void SetColor(const Color& color);
    const Color& GetColor() const { return mColor; }

    // ---- LControl
    VXRESULT DrawContent(const ConstRCPtr<LRenderer>& context) override;
    VXRESULT Initialize() override;
    VXRESULT ReleaseInternalReferences() override;

protected:
    VXRESULT DrawColor(const ConstRCPtr<LRenderer>& context);

    RCPtr<LNotificationHandler<LDynamicColorLabel>> mLabelHandler;
    Color mColor;
};

} // namespace VX
