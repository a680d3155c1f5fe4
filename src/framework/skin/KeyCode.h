#pragma once
// A key press as the framework passes it around: which character or virtual key, with which
// modifiers; and its text forms ("Ctrl+VKEY_C" stored in string tables, "Ctrl+C" shown in
// menus). A plain value. The name tables are built once, on first use, and then only read.

#include "framework/core/String.h"

#include <cstdint>

namespace VX
{

struct KeyCode
{
    // ---- bits of the key word
    static constexpr std::uint32_t CharacterMask = 0x0000FFFF;
    static constexpr std::uint32_t VirtualKeyMask = 0x00FF0000;
    static constexpr int VirtualKeyShift = 16;
    static constexpr std::uint32_t CtrlBit = 1u << 24;
    static constexpr std::uint32_t ShiftBit = 1u << 25;
    static constexpr std::uint32_t AltBit = 1u << 26;
    static constexpr std::uint32_t CmdBit = 1u << 27;
    static constexpr std::uint32_t FurtherBit = 1u << 28;
    static constexpr std::uint32_t KeyDownBit = 1u << 29;
    static constexpr std::uint32_t NoTextBit = 1u << 31; // never shown as text, never a hot key

    // ---- the modifier word of the constructors (as the window reports it)
    static constexpr std::uint32_t ModCtrl = 0x1;
    static constexpr std::uint32_t ModLeftCtrl = 0x2;
    static constexpr std::uint32_t ModRightCtrl = 0x4;
    static constexpr std::uint32_t ModShift = 0x8;
    static constexpr std::uint32_t ModLeftShift = 0x10;
    static constexpr std::uint32_t ModRightShift = 0x20;
    static constexpr std::uint32_t ModAlt = 0x40;
    static constexpr std::uint32_t ModLeftAlt = 0x80;
    static constexpr std::uint32_t ModRightAlt = 0x100;
    static constexpr std::uint32_t ModWin = 0x200;
    static constexpr std::uint32_t ModLeftWin = 0x400;
    static constexpr std::uint32_t ModRightWin = 0x800;
    static constexpr std::uint32_t ModFurther = 0x1000;

    KeyCode() = default;
    // A character key (UTF-16 unit); repeat 0.
    KeyCode(wchar_t character, std::uint32_t modifiers);
    static KeyCode FromVirtualKey(std::uint32_t virtualKey, bool keyDown, std::uint8_t repeat, std::uint32_t modifiers);
    // Bit 0 left Shift, 1 right Shift, 2 left Ctrl, 3 right Ctrl, 4 left Alt, 5 right Alt,
    // 6 left Windows, 7 right Windows.
    static std::uint32_t GetSideModifiers(std::uint32_t modifiers);

    std::uint32_t GetVirtualKey() const { return (Code & VirtualKeyMask) >> VirtualKeyShift; }
    wchar_t GetCharacter() const { return static_cast<wchar_t>(Code & CharacterMask); }

    // Characters match whatever Ctrl and Shift say; virtual keys and codes with bit 31 match
    // only as a whole word. Sides and repeat are not compared.
    bool operator==(const KeyCode& other) const;

    // ---- text forms
    // "Ctrl+Shift+VKEY_F4", "Alt+a", "[65]"; a text that names nothing is 0x20000000.
    static KeyCode Parse(const String& text);
    // The stored form: "Ctrl+VKEY_C", "[65]".
    static String ToString(const KeyCode& key);
    // The menu form: "Ctrl+C", "Ctrl+Page Up".
    static String ToDisplayString(const KeyCode& key);

    // ---- the name tables
    // The code of a "VKEY_" name (exact case), or 0.
    static int GetVirtualKeyByName(const String& name);
    // Empty for a code without display text.
    static String GetDisplayNameByVirtualKey(int virtualKey);
    // The first name in ordinal order with that code (so VKEY_HANGEUL for 0x15), or empty.
    static String FindNameByVirtualKey(int virtualKey);
    // The number of names (149).
    static int GetNameCount();

    std::uint32_t Code = 0;
    std::uint32_t Sides = 0;
    // Key down: 1 when auto-repeated; key up: 1; characters and parsed keys: 0.
    std::uint8_t Repeat = 0;
};

} // namespace VX
