/*
 * Gives names to the numbers by which key events identify a key; the values are those of the
 * Windows virtual-key codes. They stand for keys, not characters, so a letter has one number
 * whether or not Shift is held. Some ranges are named only by their first or a few members, and
 * the rest are reached by adding an offset.
 */
#pragma once
// Virtual-key numbers: the values key events carry and the framework's key codes are built on.
// Letters and digits are their upper-case ASCII codes ('A' 0x41, '0' 0x30).

#include <cstdint>

namespace VX::Platform::VirtualKey
{

// Mouse buttons share the number space with the keys.
inline constexpr std::uint32_t LeftButton = 0x01;
inline constexpr std::uint32_t RightButton = 0x02;
inline constexpr std::uint32_t Cancel = 0x03;
inline constexpr std::uint32_t MiddleButton = 0x04;
inline constexpr std::uint32_t Back = 0x08;
inline constexpr std::uint32_t Tab = 0x09;
inline constexpr std::uint32_t Clear = 0x0C;
inline constexpr std::uint32_t Return = 0x0D;
// Shift, Control and Menu do not tell the side; the codes from 0xA0 to 0xA5 do.
inline constexpr std::uint32_t Shift = 0x10;
inline constexpr std::uint32_t Control = 0x11;
inline constexpr std::uint32_t Menu = 0x12; // Alt
inline constexpr std::uint32_t Pause = 0x13;
// Caps Lock.
inline constexpr std::uint32_t Capital = 0x14;
inline constexpr std::uint32_t Escape = 0x1B;
inline constexpr std::uint32_t Space = 0x20;
// Prior and Next are Page Up and Page Down.
inline constexpr std::uint32_t Prior = 0x21;
inline constexpr std::uint32_t Next = 0x22;
inline constexpr std::uint32_t End = 0x23;
inline constexpr std::uint32_t Home = 0x24;
inline constexpr std::uint32_t Left = 0x25;
inline constexpr std::uint32_t Up = 0x26;
inline constexpr std::uint32_t Right = 0x27;
inline constexpr std::uint32_t Down = 0x28;
inline constexpr std::uint32_t Select = 0x29;
inline constexpr std::uint32_t Print = 0x2A;
inline constexpr std::uint32_t Execute = 0x2B;
// The Print Screen key; Print above is a separate code.
inline constexpr std::uint32_t Snapshot = 0x2C;
inline constexpr std::uint32_t Insert = 0x2D;
inline constexpr std::uint32_t Delete = 0x2E;
inline constexpr std::uint32_t Help = 0x2F;
// Digits follow in order: Key0 + 7 is 0x37, the code of '7'.
inline constexpr std::uint32_t Key0 = 0x30;
// Letters follow in order too: KeyA + 25 is 0x5A, the code of 'Z'.
inline constexpr std::uint32_t KeyA = 0x41;
inline constexpr std::uint32_t LeftWindows = 0x5B;
inline constexpr std::uint32_t RightWindows = 0x5C;
// The key that opens the context menu.
inline constexpr std::uint32_t Apps = 0x5D;
// Numpad digits run up to Numpad0 + 9 = 0x69, just below Multiply.
inline constexpr std::uint32_t Numpad0 = 0x60;
inline constexpr std::uint32_t Multiply = 0x6A;
inline constexpr std::uint32_t Add = 0x6B;
inline constexpr std::uint32_t Separator = 0x6C;
inline constexpr std::uint32_t Subtract = 0x6D;
inline constexpr std::uint32_t Decimal = 0x6E;
inline constexpr std::uint32_t Divide = 0x6F;
inline constexpr std::uint32_t F1 = 0x70; // F1 .. F24 follow one after the other
// Fn is F1 + (n - 1): F4 is 0x70 + 3 = 0x73, and F24 is 0x70 + 23 = 0x87.
inline constexpr std::uint32_t F4 = 0x73;
inline constexpr std::uint32_t F10 = 0x79;
inline constexpr std::uint32_t F24 = 0x87;
inline constexpr std::uint32_t NumLock = 0x90;
inline constexpr std::uint32_t Scroll = 0x91;
// In each left and right pair, the right code is the left one plus 1.
inline constexpr std::uint32_t LeftShift = 0xA0;
inline constexpr std::uint32_t RightShift = 0xA1;
inline constexpr std::uint32_t LeftControl = 0xA2;
inline constexpr std::uint32_t RightControl = 0xA3;
inline constexpr std::uint32_t LeftMenu = 0xA4;
inline constexpr std::uint32_t RightMenu = 0xA5;
// The characters noted beside the numbered Oem codes are those of the US layout; other layouts may
// put different ones on these keys.
inline constexpr std::uint32_t Oem1 = 0xBA;      // ;:
inline constexpr std::uint32_t OemPlus = 0xBB;   // =+
inline constexpr std::uint32_t OemComma = 0xBC;
inline constexpr std::uint32_t OemMinus = 0xBD;
inline constexpr std::uint32_t OemPeriod = 0xBE;
inline constexpr std::uint32_t Oem2 = 0xBF;      // /?
inline constexpr std::uint32_t Oem3 = 0xC0;      // `~
inline constexpr std::uint32_t Oem4 = 0xDB;      // [{
inline constexpr std::uint32_t Oem5 = 0xDC;      // backslash |
inline constexpr std::uint32_t Oem6 = 0xDD;      // ]}
inline constexpr std::uint32_t Oem7 = 0xDE;      // '"
inline constexpr std::uint32_t Oem102 = 0xE2;    // <> of the 102-key keyboard

} // namespace VX::Platform::VirtualKey
