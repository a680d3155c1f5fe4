/*
 * Edits a single line of text inside a scroll view, with caret, selection, clipboard, validation
 * and a placeholder. Keys and edit commands build a changed copy of the text and hand it to
 * ReplaceText, which stores and measures it, drops the selection and notifies; the caller then
 * places the caret. Mouse positions become caret positions through CharIndexFromPoint. Caret,
 * anchor and selection are indexes into the text, and the rectangles measured from them leave out
 * the scroll offset, which is subtracted for display. UpdateVisualState turns focus, hover and
 * selection into looks and regions.
 */
#include "framework/controls/TextBox.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/StandardControls.h"
#include "framework/controlbase/WindowOSServices.h"
#include "framework/controlbase/detail/ConditionChange.h"
#include "framework/controls/Clipboard.h"
#include "framework/controls/MenuDescriptor.h"
#include "framework/controls/detail/IdleHold.h"
#include "framework/controls/detail/KeyWords.h"
#include "framework/render/ApplicationServices.h"
#include "framework/render/FontText.h"
#include "framework/render/Renderer.h"
#include "framework/skin/ControlFactory.h"
#include "framework/skin/StringTable.h"

#include <algorithm>
#include <cmath>

namespace VX
{

namespace
{

// Up to this size a 32-bit float still holds every whole number, so clamped coordinates keep
// whole-pixel precision.
constexpr double kCoordinateClamp = 8388608.0; // 2^23

double Now()
{
    return AppServices::GetSecondsSinceStart();
}

double Clamp(double value, double limit)
{
    return std::clamp(value, -limit, limit);
}

// Whole pixels the way the box rounds its regions: add 0.5, truncate.
std::int32_t Whole(double value)
{
    // 2.4 gives 2 and 2.5 gives 3. The clamp comes before the cast because converting a double
    // outside the integer's range is undefined.
    return static_cast<std::int32_t>(Clamp(value + 0.5, 2147483647.0));
}

// The application clipboard's text; false when it holds none.
bool ClipboardText(String& text)
{
    const RCPtr<LClipboard> clipboard = LClipboard::GetApplicationClipboard();
    const ConstRCPtr<LRefCountedObject> content = clipboard ? clipboard->GetContent() : nullptr;
    // Content of another type makes the cast yield null; the caller's text is then left as it was.
    const auto* held = dynamic_cast<const LClipboardText*>(content.Get());
    if (!held)
        return false;
    text = *held;
    return true;
}

} // namespace

bool LTextBox::IsPrintableUnit(wchar_t c)
{
    const auto u = static_cast<std::uint32_t>(c);
    // Rejects the two control ranges, 0x00 to 0x1F and 0x7F to 0x9F, so a tab or an escape
    // character is never typed into the line.
    return !(u < 0x20 || (u >= 0x7F && u <= 0x9F));
}

bool LTextBox::IsWhitespaceUnit(wchar_t c)
{
    const auto u = static_cast<std::uint32_t>(c);
    // Word movement and word selection stop at these units. The no-break spaces 0xA0 and 0x202F
    // are among them, so they separate words too.
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680 ||
           (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000;
}

LTextBox::LTextBox(const ConstRCPtr<LControl>& parent, const String& name) : LScrollView(parent, name)
{
}

LTextBox::~LTextBox() = default;

// ---- measuring

LLook* LTextBox::LookAt(std::int32_t index) const
{
    // A negative index becomes a huge unsigned one and fails the same test as an index past the
    // end; callers get null in both cases.
    return static_cast<std::uint32_t>(index) < mLooks.GetCount() ? mLooks.GetAtConst(static_cast<std::uint32_t>(index)).Get()
                                                                 : nullptr;
}

ConstRCPtr<LFont> LTextBox::TextFont() const
{
    // The normal look's font wins over the control's own. Widths, heights and caret positions are
    // measured with this one font, so they agree with each other.
    const RCPtr<LLook>& look = GetLook(LookNormal);
    if (look && look->GetFontText() && look->GetFontText()->GetFont())
        return look->GetFontText()->GetFont();
    return mFont;
}

double LTextBox::MeasureWidth(const String& text) const
{
    if (text.IsEmpty())
        return 0.0;
    RectT<float> measured;
    AppServices::GetRenderer()->MeasureText(measured, text, TextFont());
    return measured.width;
}

double LTextBox::MeasurePadding() const
{
    // A renderer may add a fixed margin to every measured line (the drawn glyphs start inside
    // it); it must not count once per character.
    const String one(L"0");
    // One character measures w + p and two measure 2w + p, so twice the first minus the second
    // leaves the margin p. With w = 7 and p = 3 that is 2 * 10 - 17 = 3.
    return std::max(2.0 * MeasureWidth(one) - MeasureWidth(String(L"00")), 0.0);
}

double LTextBox::TextWidth(std::int32_t count) const
{
    // The margin is taken as even on both sides of the line: half of it lies before the glyphs.
    const double padding = MeasurePadding();
    // Gives the x of the caret position before character count, not a plain width. With a margin
    // of 4 and a prefix measured as 24, the result is 2 + 20 = 22; for count 0 it is 2, where the
    // first glyph starts.
    return padding / 2.0 + (count <= 0 ? 0.0 : std::max(MeasureWidth(mText.Left(count)) - padding, 0.0));
}

double LTextBox::FontHeight() const
{
    std::int32_t height = 0;
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
    const ConstRCPtr<LFont> font = TextFont();
    // Without a font or its metrics the height is 0, which makes the caret a line of no length.
    if (!font || VX_FAILED(AppServices::GetRenderer()->GetFontMetrics(font, height, ascent, descent)))
        return 0.0;
    return height;
}

RectT<double> LTextBox::GetTextRect() const
{
    const RCPtr<LLook>& look = GetLook(LookNormal);
    if (!look)
        return {};
    // The text is drawn in the look's text area; without one, in its client part.
    if (const ConstRCPtr<LFontText>& text = look->GetFontText())
        return RectT<double>(look->GetTextOrigin().x, look->GetTextOrigin().y, text->GetTextAreaWidth(),
                             text->GetTextAreaHeight());
    const Rect& client = look->GetClientRect();
    return RectT<double>(client.x, client.y, client.width, client.height);
}

PointT<double> LTextBox::LineOffset() const
{
    const RCPtr<LLook>& look = GetLook(LookNormal);
    if (!look || !look->GetFontText())
        return {};
    LFontText& text = const_cast<LFontText&>(*look->GetFontText());
    if (text.GetLineCount() == 0)
        return {};
    // The first line's place inside the text area; the cell and caret rectangles add it so that
    // they follow the drawn text's alignment.
    const RectT<float>& line = text.GetLineRect(0);
    return PointT<double>(line.x, line.y);
}

RectT<double> LTextBox::GetCharRect(std::int32_t index) const
{
    // The position just past the last character is allowed and gives a rectangle at the end of the
    // text with no height. Other positions outside the text give an empty rectangle at the origin.
    if (index < 0 || index > Length())
        return {};
    const RectT<double> area = GetTextRect();
    const PointT<double> line = LineOffset();
    RectT<float> cell;
    if (index < Length())
        AppServices::GetRenderer()->MeasureText(cell, mText.Mid(index, 1), TextFont());
    // The cell is the character's advance within the line, so that neighbouring cells meet.
    const double left = TextWidth(index);
    // The advance is the difference of two prefix widths, not the width of the character measured
    // alone, so spacing between neighbours is counted as it is in the whole line.
    const double width = index < Length() ? TextWidth(index + 1) - left : 0.0;
    return RectT<double>(area.x + line.x + left, area.y + line.y, Clamp(width - 1.0, kCoordinateClamp),
                         Clamp(cell.height, kCoordinateClamp));
}

RectT<double> LTextBox::GetRangeRect(std::int32_t first, std::int32_t last) const
{
    if (first < 0 || last < 0 || first > Length() || last > Length())
        return {};
    if (first == last)
        return GetCharRect(first);
    // Both ends are inclusive and may come in either order: for 4 and 1 the result runs from the
    // left edge of character 1 to the right edge of character 4.
    const RectT<double> low = GetCharRect(std::min(first, last));
    const RectT<double> high = GetCharRect(std::max(first, last));
    return RectT<double>(low.x, low.y, high.x + high.width - low.x, low.height);
}

std::int32_t LTextBox::CharIndexFromPoint(PointT<double> point) const
{
    const RectT<double> area = GetTextRect();
    // The point is first held inside the visible text area and then moved by the scroll offset,
    // because GetCharRect answers in unscrolled coordinates.
    point.x = std::clamp(point.x, area.x, area.x + std::max(area.width, 0.0)) + mScrollOffset.x;
    point.y = std::clamp(point.y, area.y, area.y + std::max(area.height, 0.0)) + mScrollOffset.y;
    // One line: every y falls on it.
    const std::int32_t length = Length();
    std::int32_t low = 0;
    std::int32_t high = length - 1;
    while (low <= high)
    {
        // Binary search over the cells, which works because their left edges grow with the index.
        // It saves measuring each character of a long text.
        const std::int32_t m = low + (high - low) / 2;
        const RectT<double> cell = GetCharRect(m);
        if (point.x > cell.x + cell.width)
            low = m + 1;
        else if (point.x < cell.x)
            high = m - 1;
        else
            return m + (point.x >= cell.x + cell.width / 2.0 ? 1 : 0);
    }
    // A point right of the last cell leaves low at length, the caret position behind the text; an
    // empty text ends here with 0.
    return low >= length ? length : 0;
}

void LTextBox::UpdateCaretRect()
{
    const RectT<double> area = GetTextRect();
    const PointT<double> line = LineOffset();
    // Stored without the scroll offset, which DrawContent subtracts, so scrolling needs no new
    // caret rectangle. It stands one pixel left of the character it precedes.
    mCaretRect = RectT<float>(static_cast<float>(area.x + line.x + TextWidth(mCaret) - 1.0),
                              static_cast<float>(area.y + line.y), 1.0f, static_cast<float>(FontHeight()));
}

void LTextBox::UpdateVisualState()
{
    // The cases are tried in order of rank: disabled, then placeholder, then highlighted
    // selection, then the plain look. Each one must set or clear the regions, or those of the
    // previous state would stay.
    if (!IsEnabled(true))
    {
        ClearLookRegions();
        SelectLook(LookDisabled);
        return;
    }
    // A drag that leaves the box still counts as hot, so the look does not flicker while text is
    // being selected.
    const bool hot = mHover || mDragging[0];
    const bool focused = mHasFocus;
    if (!focused && mText.IsEmpty() && !mPlaceholder.IsEmpty())
    {
        LLook* placeholder = LookAt(LookPlaceholder);
        if (!placeholder || !placeholder->GetFontText())
            return;
        LFontText& text = const_cast<LFontText&>(*placeholder->GetFontText());
        // The placeholder's region is only as wide as its first line, while its height is that of
        // the text area.
        const double width = text.GetLineCount() > 0 ? text.GetLineRect(0).width : 0.0;
        const RectT<double> area = GetTextRect();
        Array<Rect> region;
        region.Add(Rect(Whole(area.x), Whole(area.y), Whole(width), Whole(area.height)));
        SetLookRegion(LookPlaceholder, region);
        SetLookRegionRect(LookPlaceholderShown, LookPlaceholder);
        SelectLook(LookPlaceholderShown);
        SetLookWeight(LookPlaceholder, 1.0f, false);
        return;
    }
    // Adding 1 picks the hot variant, so each hot look must directly follow its plain one in the
    // look numbering; the highlight looks below rely on the same order.
    const std::int32_t state = focused ? LookFocused + (hot ? 1 : 0) : (hot ? LookHot : LookNormal);
    if (focused && HasSelection())
    {
        const std::int32_t highlight = LookHighlight + (hot ? 1 : 0);
        // GetRangeRect wants an inclusive last index, hence the - 1: start 2 with length 3 covers
        // characters 2 to 4.
        RectT<double> rect = GetRangeRect(mSelectionStart, mSelectionStart + mSelectionLength - 1);
        rect.x -= mScrollOffset.x;
        rect.y -= mScrollOffset.y;
        // Cut to the text area.
        const RectT<double> area = GetTextRect();
        const double left = std::max(rect.x, area.x);
        const double top = std::max(rect.y, area.y);
        const double right = std::min(rect.x + rect.width, area.x + area.width);
        const double bottom = std::min(rect.y + rect.height, area.y + area.height);
        Array<Rect> region;
        // A selection scrolled out of view would give a negative width, so it is raised to 0. With
        // an area from 0 to 100, a selection from 90 to 130 becomes 10 wide and one from 120 to
        // 150 becomes 0.
        region.Add(Rect(Whole(left), Whole(top), Whole(std::max(right - left, 0.0)), Whole(std::max(bottom - top, 0.0))));
        SetLookRegion(highlight, region);
        SetLookRegionRect(state, highlight);
        SelectLook(state);
        SetLookWeight(static_cast<std::uint32_t>(highlight), 1.0f, false);
        return;
    }
    ClearLookRegions();
    SelectLook(state);
}

// ---- text, caret and selection

VXRESULT LTextBox::SetText(const String& text)
{
    return ReplaceText(text, true);
}

VXRESULT LTextBox::SetTextEx(const String& text, bool resetCaret)
{
    return ReplaceText(text, resetCaret);
}

VXRESULT LTextBox::ReplaceText(const String& text, bool resetCaret)
{
    // Answers 1 when nothing changes, with no notification and no effect on caret or selection;
    // callers compare with S_OK to learn whether the text really changed.
    if (text == mText)
        return 1;
    // Keeps the box alive until the end, since listeners of the change notification may release
    // it.
    const RCPtr<LControl> self(this);
    AssignText(text, true);
    RectT<float> measured;
    if (!text.IsEmpty())
        AppServices::GetRenderer()->MeasureText(measured, text, TextFont());
    SetClientExtent(Clamp(measured.width, CoordinateLimit), Clamp(measured.height, CoordinateLimit));
    // The selection's indexes belong to the old text. This also sets the anchor to 0, and a later
    // SetCaret brings it back to the caret.
    ClearSelection();
    // A caret past the new end would index outside the text.
    if (resetCaret || mCaret > Length())
        SetCaret(resetCaret ? 0 : Length(), true);
    if (!mPlaceholder.IsEmpty())
    {
        if (LLook* look = LookAt(LookPlaceholder))
            look->SetText(mPlaceholder);
        UpdateVisualState();
    }
    // Sent once text, extent and selection agree. The editing methods move the caret after this
    // returns, so a listener may still see the caret's earlier position.
    Notify(L"NID_TEXTBOX_TEXT_CHANGE", ConstRCPtr<LRefCountedObject>(static_cast<LControl*>(this)));
    return S_OK;
}

void LTextBox::SetMaxLength(std::int32_t length)
{
    mMaxLength = length;
    // A limit of 0 or less means no limit. A longer text is cut at once: 10 characters with a
    // limit of 4 keep the first 4, and the caret goes behind them.
    if (length > 0 && length < Length() && ReplaceText(mText.Left(length), false) == S_OK)
        SetCaret(Length(), true);
}

void LTextBox::SetCharacterFilter(const String& filter, bool allows)
{
    mFilter = filter;
    mFilterAllows = allows;
}

VXRESULT LTextBox::SetCaret(std::int32_t index, bool forced)
{
    // Positions run from 0 to the length inclusive, as the caret can stand behind the last
    // character.
    if (index < 0 || index > Length())
        return E_INVALIDARG;
    // The forced form is for a changed text: the index may be the same while the text before it,
    // and so its x, is not.
    if (index == mCaret && !forced)
    {
        if (!HasSelection())
            mAnchor = mCaret;
        return 1;
    }
    const bool moved = index != mCaret;
    mCaret = index;
    // Without a selection the anchor travels with the caret, so that a later shift move starts
    // from here. With one it must stay, as it marks the fixed end.
    if (!HasSelection())
        mAnchor = index;
    UpdateCaretRect();
    // Showing the caret and restarting its interval keeps it visible while it is being moved,
    // whatever phase the blinking was in.
    mCaretShown = true;
    mNextBlink = Now() + CaretShownTime;
    InvalidateWhole();
    return moved ? S_OK : 1;
}

void LTextBox::ClearSelection()
{
    const bool had = HasSelection();
    mSelectionStart = 0;
    mSelectionLength = 0;
    // The anchor goes to 0 and not to the caret, so a caller that goes on to select from the caret
    // has to call SetCaret or set the anchor itself.
    mAnchor = 0;
    if (had)
        UpdateVisualState();
}

void LTextBox::SetSelection(std::int32_t first, std::int32_t last)
{
    const std::int32_t oldStart = mSelectionStart;
    const std::int32_t oldLength = mSelectionLength;
    // The pair 0 and -1 means the whole text and must be tested before the range check, which
    // would reject -1. On an empty text it gives an empty selection.
    if (first == 0 && last == -1)
    {
        mSelectionStart = 0;
        mSelectionLength = Length();
        mAnchor = 0;
    }
    else if (first == -1)
    {
        mSelectionStart = 0;
        mSelectionLength = 0;
    }
    else if (first < -1 || first >= Length() || last < 0 || last > Length() - 1)
        return;
    else
    {
        mSelectionStart = std::min(first, last);
        // Both ends are inclusive, so 5 and 2 give start 2 and length 4. The caret is not moved by
        // this method.
        mSelectionLength = std::abs(last - first) + 1;
        mAnchor = mSelectionStart;
    }
    if (mSelectionStart != oldStart || mSelectionLength != oldLength)
        UpdateVisualState();
}

void LTextBox::SetSelectionRange(std::int32_t start, std::int32_t length, std::int32_t anchor)
{
    if (length > 0)
        SetSelection(start, start + length - 1);
    else if (start != mSelectionStart || mSelectionLength != 0)
    {
        mSelectionStart = start;
        mSelectionLength = 0;
        UpdateVisualState();
    }
    // Set last because SetSelection puts the anchor at the start. Shift+Left from caret 5 selects
    // character 4 but has to keep 5 as the fixed end.
    mAnchor = anchor;
}

void LTextBox::ExtendSelectionTo(std::int32_t index)
{
    index = std::clamp(index, 0, Length());
    // The selection spans from the anchor to the new position on either side: anchor 5 and index 2
    // give start 2 and length 3; index 7 gives start 5 and length 2.
    const std::int32_t start = std::min(mAnchor, index);
    const std::int32_t length = std::abs(index - mAnchor);
    if (start != mSelectionStart || length != mSelectionLength)
    {
        mSelectionStart = start;
        mSelectionLength = length;
        UpdateVisualState();
    }
    // Has to come after the selection is stored, since SetCaret would otherwise find none and drag
    // the anchor along.
    SetCaret(index, false);
}

String LTextBox::GetSelectedText() const
{
    return HasSelection() ? mText.Mid(mSelectionStart, mSelectionLength) : String();
}

std::int32_t LTextBox::NextWordBoundary() const
{
    const std::int32_t length = Length();
    const wchar_t* text = mText.GetText();
    // Skips blanks, then a word, then the blanks behind it, and so lands on the start of the next
    // word. In "ab  cd" position 0 leads to 4, and 2 leads to 6.
    std::int32_t i = mCaret;
    while (i < length && IsWhitespaceUnit(text[i]))
        ++i;
    while (i < length && !IsWhitespaceUnit(text[i]))
        ++i;
    while (i < length && IsWhitespaceUnit(text[i]))
        ++i;
    return i;
}

std::int32_t LTextBox::PreviousWordBoundary() const
{
    if (mCaret <= 0)
        return 0;
    const wchar_t* text = mText.GetText();
    // Starts at the character before the caret, so a caret already at a word's start goes to the
    // word before. In "ab  cd" position 6 leads to 4, and 4 leads to 0.
    std::int32_t i = std::min(mCaret, Length()) - 1;
    while (i > 0 && IsWhitespaceUnit(text[i]))
        --i;
    while (i > 0 && !IsWhitespaceUnit(text[i]))
        --i;
    // The loop ends on the blank before the word, where the word starts one further on, or at
    // index 0, where the word itself may start.
    return IsWhitespaceUnit(text[i]) ? i + 1 : i;
}

// ---- editing

void LTextBox::RemoveSelectionFrom(String& text)
{
    text.Remove(mSelectionStart, mSelectionLength);
}

bool LTextBox::PassesFilter(wchar_t c) const
{
    // An empty filter passes everything. Otherwise the two flags must agree: with filter "0123"
    // and allowing on, 2 passes and 7 does not; with allowing off it is the reverse.
    return mFilter.IsEmpty() || (mFilter.Find(c) >= 0) == mFilterAllows;
}

std::int32_t LTextBox::InsertCharacter(wchar_t c)
{
    const RCPtr<LControl> self(this);
    String copy = mText;
    // The caret lands where the character went, never past one that did not go in.
    std::int32_t at = mCaret;
    if (HasSelection())
    {
        // The copy is cut and the start read before ClearSelection, which resets both selection
        // fields to 0.
        RemoveSelectionFrom(copy);
        at = mSelectionStart;
        ClearSelection();
    }
    bool inserted = false;
    // The limit is tested after the selection is taken out, so a full box of 5 with 2 characters
    // selected has 3 left and accepts one more.
    if (mMaxLength <= 0 || static_cast<std::int32_t>(copy.GetLength()) < mMaxLength)
    {
        const wchar_t unit[2] = {c, 0};
        copy.InsertChars(static_cast<std::uint32_t>(at), unit, 1);
        inserted = true;
    }
    if (ReplaceText(copy, false) != S_OK)
        return 1;
    // Forced, because the text has changed even where the index has not. Without an insertion the
    // caret stays where the selection began.
    SetCaret(at + (inserted ? 1 : 0), true);
    return 0;
}

std::int32_t LTextBox::DeleteRange(std::int32_t start, std::int32_t count)
{
    // The range must lie wholly inside the text; it is refused, not cut. Callers can thus pass a
    // count of 0, as Ctrl+Delete does at the end of the text.
    if (start < 0 || count <= 0 || start >= Length() || start + count > Length())
        return 1;
    const RCPtr<LControl> self(this);
    String copy = mText;
    copy.Remove(start, count);
    if (ReplaceText(copy, false) != S_OK)
        return 1;
    SetCaret(start, true);
    return 0;
}

void LTextBox::DeleteSelection()
{
    if (HasSelection())
        DeleteRange(mSelectionStart, mSelectionLength);
}

VXRESULT LTextBox::ReplaceSelection(const String& text)
{
    if (!HasSelection())
        return E_FAIL;
    // Counted in 64 bits so that two long texts cannot overflow the sum. A text of 8 with 3
    // selected and 5 coming in gives 10.
    const std::int64_t total = static_cast<std::int64_t>(Length()) + text.GetLength() - mSelectionLength;
    if (mMaxLength > 0 && total > mMaxLength)
        return E_FAIL;
    const RCPtr<LControl> self(this);
    // Remembered because ReplaceText clears the selection, and the caret is placed relative to
    // this start afterwards.
    const std::int32_t start = mSelectionStart;
    String copy = mText;
    copy.Remove(start, mSelectionLength);
    copy.Insert(static_cast<std::uint32_t>(start), text);
    // When the new text equals the old, ReplaceText returns early and leaves the selection alone;
    // the caret move and the clearing below therefore happen whatever it answers.
    const VXRESULT result = ReplaceText(copy, false);
    SetCaret(start + static_cast<std::int32_t>(text.GetLength()), true);
    ClearSelection();
    return result;
}

bool LTextBox::CanPerformEdit(std::int32_t operation)
{
    if (operation == kEditDelete || operation == kEditCut || operation == kEditCopy)
        return HasSelection();
    String text;
    if (!ClipboardText(text))
        return false;
    // The pasted text is measured on its own, not together with the entry, because PerformEdit
    // replaces the whole entry when the two do not fit together.
    return mMaxLength <= 0 || text.GetLength() <= static_cast<std::uint32_t>(mMaxLength);
}

VXRESULT LTextBox::PerformEdit(std::int32_t operation)
{
    const RCPtr<LControl> self(this);
    switch (operation)
    {
    case kEditCopy:
    case kEditCut: {
        if (!HasSelection())
            return E_FAIL;
        const RCPtr<LClipboard> clipboard = LClipboard::GetApplicationClipboard();
        if (!clipboard ||
            clipboard->SetContent(ConstRCPtr<LRefCountedObject>(LClipboardText::Create(GetSelectedText()).Get())) != S_OK)
            return E_FAIL;
        // Only text that reached the clipboard may leave the box.
        if (operation == kEditCut)
            DeleteSelection();
        return S_OK;
    }
    case kEditDelete:
        if (!HasSelection())
            return E_FAIL;
        DeleteSelection();
        return S_OK;
    case kEditPaste: {
        String pasted;
        if (!ClipboardText(pasted))
            return E_FAIL;
        if (mUpperCaseEntry)
            pasted = pasted.ToUpper();
        if (mMaxLength > 0)
        {
            // With a limit of 6 and the entry "1234", pasting "567890" makes 10, so the entry is
            // selected and replaced; seven characters are refused here.
            if (pasted.GetLength() > static_cast<std::uint32_t>(mMaxLength))
                return E_FAIL;
            // Text that fits only on its own replaces the entry: a number pasted over another.
            if (static_cast<std::int64_t>(Length()) + pasted.GetLength() - mSelectionLength > mMaxLength)
                SetSelection(0, -1);
        }
        if (HasSelection())
            return ReplaceSelection(pasted);
        String copy = mText;
        // Taken before ReplaceText, whose listeners may move the caret; the final position must
        // count from where the text went in.
        const std::int32_t at = mCaret;
        copy.Insert(static_cast<std::uint32_t>(at), pasted);
        // Pasting an empty text with no selection changes nothing and so ends here as a failure.
        if (ReplaceText(copy, false) != S_OK)
            return E_FAIL;
        SetCaret(at + static_cast<std::int32_t>(pasted.GetLength()), true);
        return S_OK;
    }
    default:
        return E_FAIL;
    }
}

RCPtr<LTextValidationParams> LTextBox::Validate()
{
    // Both notifications and the text change run listeners, any of which may release the box.
    const RCPtr<LControl> self(this);
    const RCPtr<LTextValidationParams> params = LTextValidationParams::Create(mText);
    const ConstRCPtr<LRefCountedObject> payload(params.Get());
    Notify(L"NID_TEXTBOX_VALIDATING", payload);
    // Listeners answer through params: they may refuse the text or supply a corrected one. A
    // correction is taken over only when it is accepted; a refused text stays as typed, and no
    // validated notification follows.
    if (params->Accept && params->Text != mText)
        ReplaceText(params->Text, false);
    if (params->Accept)
        Notify(L"NID_TEXTBOX_VALIDATED", payload);
    return params;
}

// ---- framework operations

PointT<double> LTextBox::SetScrollOffset(const PointT<double>& offset)
{
    // A call that comes in while another is still running changes nothing and answers with the
    // present offset, which ends the recursion.
    if (mScrollGuard)
        return mScrollOffset;
    const RCPtr<LControl> self(this);
    mScrollGuard = true;
    const PointT<double> result = LScrollView::SetScrollOffset(offset);
    if (IsAxisScrolling(0))
    {
        const RectT<double> area = GetTextRect();
        // With text 250 wide in an area of 100 the scroll ends at 153. Text that fits has an end
        // of 0, so the scrolling of this axis stops at once.
        const double end = mClientExtent.x > area.width ? mClientExtent.x - area.width + 3.0 : 0.0;
        if (result.x <= 0.0 || result.x >= end)
            StopAxisScroll(0);
    }
    // While the text scrolls under a resting pointer no drag event comes, so the selection is
    // extended here from the last pointer position.
    if (mDragging[0])
    {
        PointT<double> pointer(mPointerPos);
        ExtendSelectionTo(CharIndexFromPoint(pointer));
    }
    else
        UpdateVisualState();
    // Every path past the guard must reach this line, or the box would never scroll again.
    mScrollGuard = false;
    return result;
}

VXRESULT LTextBox::SetFocus(bool forward)
{
    const RCPtr<LControl> self(this);
    // Asking for focus again while holding it still validates the entry; the verdict is not used
    // and the base class decides about the focus.
    if (mHasFocus)
        (void)Validate();
    return LScrollView::SetFocus(forward);
}

void LTextBox::OnConditionsChanged(const ConstRCPtr<LConditionsParam>& conditions)
{
    LScrollView::OnConditionsChanged(conditions);
    if (!conditions)
        return;
    const RCPtr<LControl> self(this);
    const std::int32_t before = conditions->OldConditions;
    const std::int32_t after = conditions->NewConditions;
    const RCPtr<LRootWindow> root = GetRootWindowRef();
    if (detail::Gained(before, after, ConditionHasFocus))
    {
        if (root)
            root->SetTextInputState(true, ConstRCPtr<LControl>(this), 1);
        UpdateVisualState();
        // The first interval starts with the focus, so the caret does not begin with a phase left
        // from an earlier one.
        mNextBlink = Now() + CaretShownTime;
        InvalidateWhole();
        // OnIdle does the blinking, so the hold on idle lasts exactly as long as the focus; the
        // branch for losing it lets go again.
        detail::HoldIdle(*this, mHoldsIdle, true);
    }
    else if (detail::Lost(before, after, ConditionHasFocus))
    {
        if (root)
            root->SetTextInputState(false, ConstRCPtr<LControl>(this), 0);
        detail::HoldIdle(*this, mHoldsIdle, false);
        mCaretShown = false;
        // An unfocused box shows the beginning of its text, wherever the user had scrolled to.
        SetScrollOffset(PointT<double>(0.0, 0.0));
        UpdateVisualState();
        InvalidateWhole();
    }
    else if (detail::Gained(before, after, ConditionHighlight))
        SetCursorId(RootWindowApplication::Get().GetCursor(String(L"UI_CURSOR_IBEAM")));
    else if (detail::Lost(before, after, ConditionLeftDragging))
    {
        // Otherwise a scroll started by dragging would go on after the button is released.
        StopAxisScroll(0);
        StopAxisScroll(1);
    }
    // The exclusive or leaves the conditions that differ, whether gained or lost, so one test
    // covers both directions.
    const std::int32_t changed = before ^ after;
    if ((changed & (ConditionHasFocus | ConditionHighlight | ConditionEnabled)) ||
        detail::Lost(before, after, ConditionLeftDragging))
        UpdateVisualState();
}

void LTextBox::SetEnabled(bool enabled)
{
    LScrollView::SetEnabled(enabled);
    UpdateVisualState();
}

void LTextBox::OnRootWindowAttached()
{
    LScrollView::OnRootWindowAttached();
    const RCPtr<LControlFactory> factory = LControlFactory::GetInstance();
    const RCPtr<LStringTable> strings = factory ? factory->GetFrameworkStringTable() : nullptr;
    // The labels come from the framework's string table; without it the box sets no context menu.
    if (!strings)
        return;
    // The order here is the order in the menu. The notification names must match those in
    // QueryCommandState, which decides whether an item is enabled.
    static constexpr const wchar_t* kItems[][2] = {
        {L"EDIT_CUT", L"NID_EDIT_CUT_REQ"},
        {L"EDIT_COPY", L"NID_EDIT_COPY_REQ"},
        {L"EDIT_PASTE", L"NID_EDIT_PASTE_REQ"},
        {L"EDIT_DELETE", L"NID_EDIT_DELETE_REQ"},
    };
    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
    for (const auto& item : kItems)
    {
        String label;
        strings->GetString(String(item[0]), label);
        menu->InsertItem(menu->GetItemCount(), label, String(item[1]), true, false);
    }
    SetContextMenu(ConstRCPtr<LRefCountedObject>(static_cast<LMenuDescriptor*>(menu.Get())));
}

std::int32_t LTextBox::QueryCommandState(const ConstRCPtr<LRefCountedObject>& sender, std::int32_t item,
                                         const String& command, MenuItemState* state)
{
    static constexpr struct
    {
        const wchar_t* command;
        std::int32_t code;
    } kCommands[] = {{L"NID_EDIT_COPY_REQ", kEditCopy},
                     {L"NID_EDIT_CUT_REQ", kEditCut},
                     {L"NID_EDIT_DELETE_REQ", kEditDelete},
                     {L"NID_EDIT_PASTE_REQ", kEditPaste}};
    for (const auto& entry : kCommands)
        if (command == entry.command)
        {
            const RCPtr<LClipboard> clipboard = LClipboard::GetApplicationClipboard();
            // The question goes to whichever control has the focus, not to this box directly.
            // Without a clipboard the command shows as disabled.
            const bool enabled = clipboard && clipboard->CanPerformEditOnFocusedControl(entry.code);
            if (state)
                state->Enabled = enabled;
            return 0;
        }
    return LScrollView::QueryCommandState(sender, item, command, state);
}

VXRESULT LTextBox::ApplyDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor)
{
    const RCPtr<LControl> self(this);
    // Copied before the base class runs, because applying the skin may put the label text into the
    // box.
    const String kept = mText;
    const VXRESULT result = LScrollView::ApplyDescriptor(descriptor);
    const RCPtr<LStringTable> strings = GetStringTable();
    String label;
    // For a text box "LABEL" is a placeholder, never the initial text.
    if (strings && strings->GetString(String(L"LABEL"), label))
    {
        // The entry is put back before the new placeholder is stored. If the skin had changed the
        // text, this is a normal change that moves the caret to 0 and notifies.
        SetText(kept);
        mPlaceholder = label;
        if (!mPlaceholder.IsEmpty())
        {
            if (LLook* look = LookAt(LookPlaceholder))
                look->SetText(mPlaceholder);
            UpdateVisualState();
        }
    }
    return result;
}

// ---- input

void LTextBox::OnLeftButtonDown(const ConstRCPtr<LMouseButtonParam>& param)
{
    LScrollView::OnLeftButtonDown(param);
    if (!param)
        return;
    // The base class has already seen the press; here the pointer becomes the nearest caret
    // position.
    const std::int32_t index = CharIndexFromPoint(PointT<double>(param->X, param->Y));
    if (param->Modifiers & KeyCode::ModShift)
    {
        // With Shift the existing anchor stays and the selection is stretched to the click, as
        // with the shifted keys.
        ExtendSelectionTo(index);
        return;
    }
    ClearSelection();
    SetCaret(index);
    // A drag that follows extends the selection from this anchor.
    mAnchor = index;
}

void LTextBox::OnMouseDragged(const ConstRCPtr<LPointWithModifiersParam>& param)
{
    LScrollView::OnMouseDragged(param);
    if (!param || !mDragging[0])
        return;
    const RectT<double> area = GetTextRect();
    PointT<double> point(param->X, param->Y);
    // Keeps a pointer outside the box at the edge of the text area, so the selection grows by
    // visible characters and scrolling brings in the rest.
    point.x = std::clamp(point.x, area.x, area.x + std::max(area.width, 0.0));
    point.y = std::clamp(point.y, area.y, area.y + std::max(area.height, 0.0));
    ExtendSelectionTo(CharIndexFromPoint(point));
}

void LTextBox::OnLeftClick(const ConstRCPtr<LMouseButtonParam>& param)
{
    LScrollView::OnLeftClick(param);
    // A double click or a click with Ctrl selects a word; the caret set by the button press tells
    // which.
    if (!param || (!param->DoubleClick && !(param->Modifiers & KeyCode::ModCtrl)))
        return;
    const wchar_t* text = mText.GetText();
    const std::int32_t length = Length();
    // A caret at the start of a word selects that word, not the one before it.
    const bool atWordStart = mCaret < length && !IsWhitespaceUnit(text[mCaret]) &&
                             (mCaret == 0 || IsWhitespaceUnit(text[mCaret - 1]));
    const std::int32_t start = atWordStart ? mCaret : PreviousWordBoundary();
    ClearSelection();
    // After the clearing this puts both caret and anchor at the word's start, from which the
    // selection is extended below.
    SetCaret(start);
    std::int32_t end = NextWordBoundary();
    // NextWordBoundary also skips the blanks behind the word, so they are taken off again. In "ab
    // cd" a double click inside "ab" finds 4 and goes back to 2.
    while (end > 0 && IsWhitespaceUnit(text[end - 1]))
        --end;
    // In a run of blanks the trimming can go back past the start; the larger value then leaves an
    // empty selection.
    ExtendSelectionTo(std::max(end, start));
}

std::int32_t LTextBox::OnKeyDown(const ConstRCPtr<LKeyParam>& key)
{
    if (!key)
        return 1;
    const RCPtr<LControl> self(this);
    const std::uint32_t code = key->Key.Code;
    // Read once for the whole call, which holds because each case makes at most one edit and does
    // not use the length afterwards.
    const std::int32_t length = Length();
    switch (code)
    {
    case 0x21410000: // Ctrl+A: selects, then travels on to the hot keys
        if (mSelectionStart != 0 || mSelectionLength != length)
        {
            mSelectionStart = 0;
            mSelectionLength = length;
            UpdateVisualState();
        }
        mAnchor = 0;
        return 1;
    case detail::kKeyLeft:
        ClearSelection();
        if (mCaret > 0)
            SetCaret(mCaret - 1);
        return 0;
    case detail::kKeyRight:
        ClearSelection();
        if (mCaret < length)
            SetCaret(mCaret + 1);
        return 0;
    case detail::kKeyUp:
    case detail::kKeyDown:
    case 0x22260000:
    case 0x22280000:
    case 0x21260000:
    case 0x21280000:
    case 0x23260000:
    case 0x23280000: // Up and Down belong to the parent
        return 1;
    case 0x22250000: // Shift+Left
        if (mCaret == 0)
            return 0;
        if (HasSelection())
        {
            // A caret right of the anchor gives back its last character: anchor 2 and caret 5 go
            // from length 3 to 2. Otherwise the selection grows by one on the left.
            if (mCaret > mAnchor)
                SetSelectionRange(mSelectionStart, mSelectionLength - 1, mAnchor);
            else
                SetSelectionRange(mSelectionStart - 1, mSelectionLength + 1, mAnchor);
        }
        else
            SetSelectionRange(mCaret - 1, 1, mCaret);
        // The caret follows the selection, not the other way round, since SetCaret moves the
        // anchor as long as nothing is selected.
        SetCaret(mCaret - 1);
        return 0;
    case 0x22270000: // Shift+Right
        if (mCaret >= length)
            return 0;
        if (HasSelection())
        {
            // The mirror case: with the caret at 2 and the anchor at 5, the selection gives up its
            // first character and becomes start 3, length 2.
            if (mCaret < mAnchor)
                SetSelectionRange(mSelectionStart + 1, mSelectionLength - 1, mAnchor);
            else
                SetSelectionRange(mSelectionStart, mSelectionLength + 1, mAnchor);
        }
        else
            SetSelectionRange(mCaret, 1, mCaret);
        SetCaret(mCaret + 1);
        return 0;
    case 0x21250000: // Ctrl+Left
        ClearSelection();
        SetCaret(PreviousWordBoundary());
        return 0;
    case 0x21270000: // Ctrl+Right
        ClearSelection();
        SetCaret(NextWordBoundary());
        return 0;
    case 0x23250000: // Ctrl+Shift+Left
        ExtendSelectionTo(PreviousWordBoundary());
        return 0;
    case 0x23270000: // Ctrl+Shift+Right
        ExtendSelectionTo(NextWordBoundary());
        return 0;
    case detail::kKeyHome:
        ClearSelection();
        SetCaret(0);
        return 0;
    case detail::kKeyEnd:
        ClearSelection();
        SetCaret(length);
        return 0;
    case 0x22240000: // Shift+Home
        if (mCaret == 0)
            return 0;
        // Selects from the start up to the anchor, not up to the caret: with the anchor at 4 and
        // the caret at 6 the part behind the anchor is dropped.
        SetSelectionRange(0, mAnchor, mAnchor);
        SetCaret(0);
        return 0;
    case 0x22230000: // Shift+End
        if (mCaret >= length)
            return 0;
        // With the anchor at 4 in a text of 9 this selects start 4, length 5.
        SetSelectionRange(mAnchor, length - mAnchor, mAnchor);
        SetCaret(length);
        return 0;
    case detail::kKeyBack:
    case 0x222E0000: // Backspace, Shift+Delete
        if (HasSelection())
            DeleteRange(mSelectionStart, mSelectionLength);
        else if (mCaret > 0)
            DeleteRange(mCaret - 1, 1);
        return 0;
    case detail::kKeyDelete:
        if (HasSelection())
            DeleteRange(mSelectionStart, mSelectionLength);
        else if (mCaret < length)
            DeleteRange(mCaret, 1);
        return 0;
    case 0x212E0000: // Ctrl+Delete
        if (HasSelection())
            DeleteRange(mSelectionStart, mSelectionLength);
        else
            DeleteRange(mCaret, length - mCaret);
        return 0;
    case detail::kKeyReturn:
        // An accepted entry lets the key travel on; a refused one consumes it, so nothing further
        // acts on the entry.
        return Validate()->Accept ? 1 : 0;
    default:
        break;
    }
    if (code & KeyCode::NoTextBit)
        return 0;
    // No virtual key in the code means that this is a character to enter and not a key press.
    if ((code & KeyCode::VirtualKeyMask) == 0)
    {
        wchar_t c = key->Key.GetCharacter();
        // Only a to z are raised, and before the filter is asked, so a filter for such a box has
        // to name capital letters.
        if (mUpperCaseEntry && c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
        // The Backspace key has already deleted in its own case above; its character is swallowed
        // so that it does not travel on.
        if (c == 8)
            return 0;
        if (!IsPrintableUnit(c))
            return 1;
        // A character the filter refuses is still consumed, so it cannot set off something
        // elsewhere.
        if (PassesFilter(c))
            InsertCharacter(c);
        return 0;
    }
    // Key releases are consumed here; what follows sees presses only.
    if (!(code & KeyCode::KeyDownBit))
        return 0;
    const std::uint32_t virtualKey = key->Key.GetVirtualKey();
    const bool textKey = virtualKey == 0x20 || (virtualKey >= '0' && virtualKey <= '9') ||
                         (virtualKey >= 'A' && virtualKey <= 'Z');
    // Keys that are not letters, digits or the space bar and have no case above are left to
    // others.
    if (!textKey)
        return 1;
    // The character arrives on its own; with a modifier the key is a hot key.
    return (code & (KeyCode::CtrlBit | KeyCode::AltBit | KeyCode::CmdBit)) ? 1 : 0;
}

void LTextBox::OnIdle()
{
    LScrollView::OnIdle();
    if (!mHasFocus)
        return;
    const double now = Now();
    if (now < mNextBlink)
        return;
    // The next change counts from now and not from the missed time, so a late idle pass causes one
    // flip and no burst of them. The length depends on the phase that is just beginning.
    mNextBlink = now + (mCaretShown ? CaretHiddenTime : CaretShownTime);
    mCaretShown = !mCaretShown;
    InvalidateWhole();
}

VXRESULT LTextBox::DrawContent(const ConstRCPtr<LRenderer>& context)
{
    // The content is drawn first, so the caret lies on top of the text.
    const VXRESULT result = LScrollView::DrawContent(context);
    if (!context || !mHasFocus || !mCaretShown)
        return result;
    const float limit = static_cast<float>(kCoordinateClamp);
    const float x = std::clamp(static_cast<float>(mCaretRect.x - mScrollOffset.x), -limit, limit);
    const float top = std::clamp(static_cast<float>(mCaretRect.y - mScrollOffset.y), -limit, limit);
    const float bottom = std::clamp(static_cast<float>(mCaretRect.y + mCaretRect.height - mScrollOffset.y), -limit, limit);
    // The colour is looked up at the caret's upper end in the active look. The coordinates were
    // clamped above, which keeps these casts within range.
    const std::uint32_t under = GetColorAtPoint(GetActiveLookIndex(), Point(static_cast<std::int32_t>(x),
                                                                              static_cast<std::int32_t>(top)));
    const std::uint32_t average = (((under >> 16) & 0xFF) + ((under >> 8) & 0xFF) + (under & 0xFF)) / 3;
    // Takes the caret's colour from the mean of red, green and blue: a background of 0x404040 has
    // mean 64 and gets a white caret, 0xC0C0C0 has 192 and gets a black one.
    const Color color = Color::FromARGB(average <= 128 ? 0xFFFFFFFFu : 0xFF000000u);
    context->DrawLine(PointT<float>(x, top), PointT<float>(x, bottom), color, 1.0f);
    return result;
}

VXRESULT LTextBox::Initialize()
{
    if (VX_SUCCEEDED(LScrollView::Initialize()))
    {
        SetTextScrolls(true);
        // The caret rectangle is otherwise computed only by SetCaret, so without this a box that
        // starts empty would have none to draw.
        UpdateCaretRect();
    }
    UpdateVisualState();
    return S_OK;
}

void LTextBox::GetToolTipText(String& text)
{
    // Text cut off by the box is shown in full as the tooltip, in place of the usual one.
    if (IsTextClipped())
        text = mText;
    else
        LScrollView::GetToolTipText(text);
}

bool LTextBox::CanLoseFocus()
{
    // A refused entry keeps the focus in the box. The question has effects: listeners are notified
    // and may correct the text.
    return Validate()->Accept;
}

} // namespace VX
