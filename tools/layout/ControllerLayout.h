#pragma once
// Where everything sits on the controller, in "Skin1" pixels (96 dpi); "HighDPI" doubles every
// length. The body picture and the skins both read these, so a setting always lands on the
// place the picture prepared for it.

namespace Layout
{

struct Rect
{
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    constexpr int Right() const { return x + w; }
    constexpr int Bottom() const { return y + h; }
    constexpr Rect Moved(int dx, int dy) const { return {x + dx, y + dy, w, h}; }
};

// The main window: the menu bar over the controller's body.
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 550;
inline constexpr int kMenuBarHeight = 24;
inline constexpr int kBodyWidth = kWindowWidth;
inline constexpr int kBodyHeight = kWindowHeight - kMenuBarHeight;

// The hardware's outline inside the body picture.
inline constexpr Rect kShell{6, 4, 1268, 516};
inline constexpr int kShellRadius = 16;

// The plates: recessed panels with a printed title.
inline constexpr int kPlateTitleHeight = 20;
inline constexpr Rect kLogoArea{26, 14, 330, 70};
inline constexpr Rect kProgramBank{760, 12, 502, 78};
inline constexpr Rect kKnobPlate{18, 98, 462, 362};
inline constexpr Rect kPadPlate{492, 98, 770, 362};
inline constexpr Rect kGlobalStrip{18, 468, 1244, 44};
// The "USB" light beside the name plate: dark on the body, lit by an overlay of this size and
// place while the controller is connected.
inline constexpr Rect kUsbLight{kLogoArea.Right() + 12, kLogoArea.y + 16, 16, 16};

// The eight knobs and the eight pads, two rows of four each, numbered left to right: knobs 1-4
// in the top row, pads 1-4 in the bottom row, as pad controllers put the first pad at the
// player's hand.
inline constexpr int kCellTop = kKnobPlate.y + kPlateTitleHeight + 4;
inline constexpr int kCellHeight = 166;
inline constexpr int kKnobCellWidth = 113;
inline constexpr int kPadCellWidth = 190;

constexpr Rect KnobCell(int index)
{
    return {kKnobPlate.x + 6 + (index % 4) * kKnobCellWidth, kCellTop + (index / 4) * kCellHeight, kKnobCellWidth - 4,
            kCellHeight - 4};
}

constexpr Rect PadCell(int index)
{
    return {kPadPlate.x + 6 + (index % 4) * kPadCellWidth, kCellTop + (index < 4 ? 1 : 0) * kCellHeight,
            kPadCellWidth - 4, kCellHeight - 4};
}

// Inside a cell: its printed name, the picture and the settings, relative to the cell.
inline constexpr Rect kCellCaption{0, 0, 0, 16};
inline constexpr int kRowHeight = 20;
inline constexpr int kRowStep = 22;

inline constexpr Rect kKnobImage{29, 18, 52, 52};
inline constexpr Rect kKnobCC{4, 74, 101, kRowHeight};
inline constexpr Rect kKnobMin = kKnobCC.Moved(0, kRowStep);
inline constexpr Rect kKnobMax = kKnobMin.Moved(0, kRowStep);
inline constexpr Rect kKnobChannel = kKnobMax.Moved(0, kRowStep);

inline constexpr Rect kPadImage{6, 20, 66, 66};
// The note's box holds a three-digit number, its caret, the name and the octave side by side.
inline constexpr Rect kPadNote{77, 20, 105, kRowHeight};
inline constexpr Rect kPadCC = kPadNote.Moved(0, kRowStep + 3);
inline constexpr Rect kPadProgram = kPadCC.Moved(0, kRowStep + 3);
inline constexpr Rect kPadChannel{6, 104, 176, kRowHeight};
inline constexpr Rect kPadOffColor{6, 132, 86, 22};
inline constexpr Rect kPadOnColor{96, 132, 86, 22};

// The width of the printed name in a setting's row ("CC:", "MAX:", ...).
inline constexpr int kPadLabelWidth = 27;
inline constexpr int kKnobLabelWidth = 34;
inline constexpr int kColorLabelWidth = 30;
// Up and down buttons at the right of a number box, one over the other.
inline constexpr int kStepperWidth = 14;
inline constexpr int kScrollBarThickness = 12;
inline constexpr int kListRowHeight = 18;
inline constexpr int kDropListHeight = 80;
// A dropped list shows at most eight rows and its frame, and scrolls for the rest.
inline constexpr int kDropListMaxHeight = 8 * kListRowHeight + 2;

// The program bank: four slots, each a "GET" over a "SEND", and "SEND TO RAM" beside them.
inline constexpr int kSlotLeft = 120;
inline constexpr int kSlotStep = 66;
constexpr Rect GetButton(int slot) { return {kSlotLeft + slot * kSlotStep, 26, 60, 22}; }
constexpr Rect SendButton(int slot) { return {kSlotLeft + slot * kSlotStep, 50, 60, 22}; }
inline constexpr Rect kSendToRam{kSlotLeft + 4 * kSlotStep + 4, 26, 104, 46};

// The strip of shared settings, relative to it: the global channel under the knobs, the pad
// bank's three settings under the pads, each a printed label and its list.
struct Setting
{
    Rect rect;
    int labelWidth;
};
inline constexpr int kGlobalDivider = kPadPlate.x - 6 - kGlobalStrip.x;
inline constexpr Setting kGlobalChannel{{104, 12, 244, kRowHeight}, 134};
inline constexpr Setting kPressureType{{kGlobalDivider + 100, 12, 220, kRowHeight}, 114};
inline constexpr Setting kVelocityType{{kGlobalDivider + 350, 12, 172, kRowHeight}, 112};
inline constexpr Setting kLatchType{{kGlobalDivider + 552, 12, 144, kRowHeight}, 40};

// The colour palette that drops from a pad's colour setting: two rows of eight swatches over
// the colour's number.
inline constexpr int kSwatchStep = 20;
inline constexpr int kSwatchSize = 18;
inline constexpr Rect kPalette{0, 0, 8 + 8 * kSwatchStep + 6, 104};

// Sheets of small pictures, one cell per state, read by the skins as nine-slice frames whose
// corners are kFrameCorner wide.
inline constexpr int kFrameCell = 24;
inline constexpr int kFrameCorner = 6;
enum ButtonCell
{
    kButtonNormal,
    kButtonHover,
    kButtonPressed,
    kButtonFocused,
    kButtonDisabled,
    kButtonCells
};
enum BoxCell
{
    kBoxNormal,
    kBoxHover,
    kBoxFocused,
    kBoxDisabled,
    kBoxCells
};
// Arrows: down, up, left, right; the second row disabled.
inline constexpr int kArrowCell = 12;
enum Arrow
{
    kArrowDown,
    kArrowUp,
    kArrowLeft,
    kArrowRight
};
// Checks: a menu's tick, the same disabled, an empty check box, a ticked one.
inline constexpr int kCheckCell = 16;
enum CheckCell
{
    kCheckTick,
    kCheckTickDisabled,
    kCheckBoxOff,
    kCheckBoxOn,
    kCheckCells
};

} // namespace Layout
