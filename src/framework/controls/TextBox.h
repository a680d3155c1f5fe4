#pragma once
// VX::LTextBox, skin class "Framework.TextBox": a one-line editable text field with a caret and a
// selection, editing from the keyboard, the mouse and the clipboard, an optional character filter
// and maximum length, a placeholder shown while it is empty and unfocused, and a validation round
// (Enter, or the focus about to leave) in which listeners may refuse or rewrite the text.
// Positions count UTF-16 units. UI thread only.

#include "framework/controlbase/LScrollView.h"
#include "framework/controls/TextValidationParams.h"

namespace VX
{

class LTextBox : public LScrollView
{
public:
    static constexpr std::int32_t LookNormal = 0;
    static constexpr std::int32_t LookHot = 1;
    static constexpr std::int32_t LookPlaceholderShown = 2;
    static constexpr std::int32_t LookFocused = 3;
    static constexpr std::int32_t LookDisabled = 6;
    static constexpr std::int32_t LookPlaceholder = 9;
    static constexpr std::int32_t LookHighlight = 10;

    // Caret phases, in seconds.
    static constexpr double CaretShownTime = 0.5;
    static constexpr double CaretHiddenTime = 0.3;

    LTextBox(const ConstRCPtr<LControl>& parent, const String& name);
    ~LTextBox() override;

    // ---- added to the table
    virtual VXRESULT SetTextEx(const String& text, bool resetCaret);

    // 1 when the text was equal, else 0.
    VXRESULT ReplaceText(const String& text, bool resetCaret);
    void SetMaxLength(std::int32_t length);
    std::int32_t GetMaxLength() const { return mMaxLength; }
    // allows: typed characters must be in the filter (else: must not be); empty admits any.
    void SetCharacterFilter(const String& filter, bool allows = true);
    const String& GetCharacterFilter() const { return mFilter; }
    // ASCII letters typed or pasted go in upper case, typed ones before the filter sees them.
    void SetUpperCaseEntry(bool upper) { mUpperCaseEntry = upper; }
    // E_INVALIDARG outside [0, length]; 1 when already there.
    VXRESULT SetCaret(std::int32_t index, bool forced = false);
    std::int32_t GetCaret() const { return mCaret; }
    void ClearSelection();
    // (0, -1) selects everything; first -1 clears.
    void SetSelection(std::int32_t first, std::int32_t last);
    void SetSelectionRange(std::int32_t start, std::int32_t length, std::int32_t anchor);
    void ExtendSelectionTo(std::int32_t index);
    std::int32_t GetSelectionStart() const { return mSelectionStart; }
    std::int32_t GetSelectionLength() const { return mSelectionLength; }
    std::int32_t GetAnchor() const { return mAnchor; }
    String GetSelectedText() const;
    // 0 after a change, 1 when nothing changed.
    std::int32_t DeleteRange(std::int32_t start, std::int32_t count);
    std::int32_t InsertCharacter(wchar_t c);
    void DeleteSelection();
    VXRESULT ReplaceSelection(const String& text);
    RCPtr<LTextValidationParams> Validate();
    std::int32_t NextWordBoundary() const;
    std::int32_t PreviousWordBoundary() const;
    const String& GetPlaceholder() const { return mPlaceholder; }
    bool IsCaretShown() const { return mCaretShown; }

    // ---- geometry, in the control's unscrolled coordinates
    RectT<double> GetTextRect() const;
    RectT<double> GetCharRect(std::int32_t index) const;
    RectT<double> GetRangeRect(std::int32_t first, std::int32_t last) const;
    std::int32_t CharIndexFromPoint(PointT<double> point) const;
    const RectT<float>& GetCaretRect() const { return mCaretRect; }
    void UpdateCaretRect();
    void UpdateVisualState();

    // The character tables typing and word moves use: a unit is printable unless a C0 or C1
    // control or DEL (so both halves of a surrogate pair are); whitespace is Unicode's.
    static bool IsPrintableUnit(wchar_t c);
    static bool IsWhitespaceUnit(wchar_t c);

    // ---- LControl
    VXRESULT SetText(const String& text) override;
    PointT<double> SetScrollOffset(const PointT<double>& offset) override;
    bool IsEditTarget() override { return true; }
    bool CanPerformEdit(std::int32_t operation) override;
    VXRESULT PerformEdit(std::int32_t operation) override;
    VXRESULT SetFocus(bool forward) override;
    void OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions) override;
    void OnRootWindowAttached() override;
    std::int32_t QueryCommandState(const ConstRCPtr<LRefCountedObject>& sender, std::int32_t item,
                                   const String& command, MenuItemState* state) override;
    void SetEnabled(bool enabled) override;
    VXRESULT ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor) override;
    void OnLeftButtonDown(const ConstRCPtr<LMouseButtonParam>& param) override;
    void OnMouseDragged(const ConstRCPtr<LPointWithModifiersParam>& param) override;
    void OnLeftClick(const ConstRCPtr<LMouseButtonParam>& param) override;
    std::int32_t OnKeyDown(const ConstRCPtr<LKeyParam>& key) override;
    void OnIdle() override;
    VXRESULT DrawContent(const ConstRCPtr<LRenderer>& context) override;
    VXRESULT Initialize() override;
    void GetToolTipText(String& text) override;
    bool CanLoseFocus() override;

private:
    // Width of the first count units in look 0's font.
    double TextWidth(std::int32_t count) const;
    double MeasureWidth(const String& text) const;
    double MeasurePadding() const;
    ConstRCPtr<LFont> TextFont() const;
    // The look at that index, null past the list.
    LLook* LookAt(std::int32_t index) const;
    double FontHeight() const;
    // The first line's offset inside the text area.
    PointT<double> LineOffset() const;
    bool HasSelection() const { return mSelectionLength > 0; }
    // The text with the selection taken out; the caret goes to its start.
    void RemoveSelectionFrom(String& text);
    bool PassesFilter(wchar_t c) const;
    std::int32_t Length() const { return static_cast<std::int32_t>(mText.GetLength()); }

    String mFilter;
    bool mFilterAllows = true;
    bool mUpperCaseEntry = false;
    String mPlaceholder;
    std::int32_t mCaret = 0;
    std::int32_t mSelectionStart = 0;
    std::int32_t mSelectionLength = 0;
    std::int32_t mAnchor = 0;
    std::int32_t mMaxLength = 0;
    RectT<float> mCaretRect;
    bool mScrollGuard = false;
    bool mCaretShown = true;
    double mNextBlink = 0.0;
    bool mHoldsIdle = false;
};

} // namespace VX
