/*
 * Packs a key press into one 32-bit word and converts between that word and its stored and menu
 * texts. The low 16 bits hold a character, the next 8 a virtual key, and flags sit above them. A
 * nonzero virtual key field makes the word a virtual key, both when comparing and when printing.
 * Parse and ToString draw on the name list, ToDisplayString on the display map; the Tables
 * constructor fills both together and sorts the names, which the binary search by name depends on.
 */
#include "framework/skin/KeyCode.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace VX
{

namespace
{

struct NamedKey
{
    const char* name; // without "VKEY_"
    int code;
    const char* display; // null: none (where names share a code, the first one's text serves)
};

// Letters, digits, numpad keys and function keys are added by rule below.
constexpr NamedKey NamedKeys[] = {
    {"BACK", 0x08, nullptr},
    {"TAB", 0x09, nullptr},
    {"CLEAR", 0x0C, "Clear"},
    {"RETURN", 0x0D, "Return"},
    {"SHIFT", 0x10, "Shift"},
    {"CONTROL", 0x11, "Control"},
    {"MENU", 0x12, "Menu"},
    {"PAUSE", 0x13, "Pause"},
    {"CAPITAL", 0x14, "Capital"},
    {"KANA", 0x15, "Kana"},
    {"HANGEUL", 0x15, nullptr},
    {"HANGUL", 0x15, nullptr},
    {"JUNJA", 0x17, "Junja"},
    {"FINAL", 0x18, "Final"},
    {"HANJA", 0x19, "Hanja"},
    {"KANJI", 0x19, nullptr},
    {"ESCAPE", 0x1B, "Escape"},
    {"CONVERT", 0x1C, "Convert"},
    {"NONCONVERT", 0x1D, "Non-convert"},
    {"ACCEPT", 0x1E, "Accept"},
    {"MODECHANGE", 0x1F, "Mode Change"},
    {"SPACE", 0x20, "Space"},
    {"PAGEUP", 0x21, "Page Up"},
    {"PAGEDN", 0x22, "Page Down"},
    {"END", 0x23, "End"},
    {"HOME", 0x24, "Home"},
    {"LEFT", 0x25, "Left Arrow"},
    {"UP", 0x26, "Up Arrow"},
    {"RIGHT", 0x27, "Right Arrow"},
    {"DOWN", 0x28, "Down Arrow"},
    {"SELECT", 0x29, "Select"},
    {"PRINT", 0x2A, "Print"},
    {"EXECUTE", 0x2B, "Execute"},
    {"SNAPSHOT", 0x2C, "Snapshot"},
    {"INSERT", 0x2D, "Insert"},
    {"DELETE", 0x2E, "Del"},
    {"HELP", 0x2F, "Help"},
    {"LWIN", 0x5B, "Left Win"},
    {"RWIN", 0x5C, "Right Win"},
    {"APPS", 0x5D, "Apps"},
    {"SLEEP", 0x5F, "Sleep"},
    {"MULTIPLY", 0x6A, "*"},
    {"ADD", 0x6B, "+"},
    {"SEPARATOR", 0x6C, "Separator"},
    {"SUBTRACT", 0x6D, "-"},
    {"DECIMAL", 0x6E, "."},
    {"DIVIDE", 0x6F, "/"},
    {"NUMLOCK", 0x90, "Numlock"},
    {"SCROLL", 0x91, "Scroll"},
    {"OEM_NEC_EQUAL", 0x92, "NEC Equal"},
    {"OEM_FJ_JISHO", 0x92, nullptr},
    {"OEM_FJ_MASSHOU", 0x93, "Masshou"},
    {"OEM_FJ_TOUROKU", 0x94, "Touroku"},
    {"OEM_FJ_LOYA", 0x95, "Loya"},
    {"OEM_FJ_ROYA", 0x96, "Roya"},
    {"LSHIFT", 0xA0, "Left Shift"},
    {"RSHIFT", 0xA1, "Right Shift"},
    {"LCONTROL", 0xA2, "Left Control"},
    {"RCONTROL", 0xA3, "Right Control"},
    {"LMENU", 0xA4, "Left Menu"},
    {"RMENU", 0xA5, "Right Menu"},
    {"BROWSER_BACK", 0xA6, "Browser Back"},
    {"BROWSER_FORWARD", 0xA7, "Browser Forward"},
    {"BROWSER_REFRESH", 0xA8, "Browser Refresh"},
    {"BROWSER_STOP", 0xA9, "Browser Stop"},
    {"BROWSER_SEARCH", 0xAA, "Browser Search"},
    {"BROWSER_FAVORITES", 0xAB, "Browser Favorites"},
    {"BROWSER_HOME", 0xAC, "Browser Home"},
    {"VOLUME_MUTE", 0xAD, "Volume Mute"},
    {"VOLUME_DOWN", 0xAE, "Volume Down"},
    {"VOLUME_UP", 0xAF, "Volume Up"},
    {"MEDIA_NEXT_TRACK", 0xB0, "Media Next Track"},
    {"MEDIA_PREV_TRACK", 0xB1, "Media Prev Track"},
    {"MEDIA_STOP", 0xB2, "Media Stop"},
    {"MEDIA_PLAY_PAUSE", 0xB3, "Media Play Pause"},
    {"LAUNCH_MAIL", 0xB4, "Launch Mail"},
    {"LAUNCH_MEDIA_SELECT", 0xB5, "Launch Media Select"},
    {"LAUNCH_APP1", 0xB6, "Launch App 1"},
    {"LAUNCH_APP2", 0xB7, "Launch App 2"},
};

// Two views of the same keys: the list may hold several names for one code, the map at most one
// text per code.
struct Tables
{
    // Ordinal order of the names.
    std::vector<std::pair<std::string, int>> names;
    std::map<int, std::string> display;

    Tables()
    {
        const auto add = [this](const std::string& name, int code, const std::string* display) {
            names.emplace_back("VKEY_" + name, code);
            // A key without display text, such as BACK, still gets its name, so it can be parsed
            // and stored; its display lookup gives an empty string.
            if (display)
                this->display.emplace(code, *display);
        };
        for (const NamedKey& key : NamedKeys)
        {
            const std::string text = key.display ? key.display : "";
            add(key.name, key.code, key.display ? &text : nullptr);
        }
        // For i = 7 this adds VKEY_7 as 0x37, shown as "7", and VKEY_NUMPAD7 as 0x67, shown as
        // "Numpad 7".
        for (int i = 0; i < 10; ++i)
        {
            const std::string digit(1, static_cast<char>('0' + i));
            add(digit, 0x30 + i, &digit);
            const std::string numpad = "Numpad " + digit;
            add("NUMPAD" + digit, 0x60 + i, &numpad);
        }
        for (int i = 0; i < 26; ++i)
        {
            const std::string letter(1, static_cast<char>('A' + i));
            add(letter, 0x41 + i, &letter);
        }
        // Counting starts at 1, so the base is one below the first code: F1 is 0x70 and F24 is
        // 0x87.
        for (int i = 1; i <= 24; ++i)
        {
            const std::string name = "F" + std::to_string(i);
            add(name, 0x6F + i, &name);
        }
        // GetVirtualKeyByName searches by halves and needs this order, and FindNameByVirtualKey
        // takes its first match from it. The order is by character, not by number: VKEY_F10 comes
        // before VKEY_F2.
        std::sort(names.begin(), names.end());
    }
};

// Built by whichever accessor comes first, so every text form is complete from the start.
const Tables& GetTables()
{
    static const Tables tables;
    return tables;
}

String FromAscii(const std::string& text)
{
    return String(text.c_str());
}

// The order is fixed here, so equal modifier bits give the same prefix text in both the stored and
// the menu form.
void AppendPrefixes(String& text, std::uint32_t code)
{
    if (code & KeyCode::CtrlBit)
        text += String(L"Ctrl+");
    if (code & KeyCode::AltBit)
        text += String(L"Alt+");
    if (code & KeyCode::ShiftBit)
        text += String(L"Shift+");
    if (code & KeyCode::CmdBit)
        text += String(L"Cmd+");
}

// Looks only at the general modifier bits. A left or right bit on its own sets nothing here;
// ModCtrl with ModShift (0x9) gives 0x03000000.
std::uint32_t ModifierBits(std::uint32_t modifiers)
{
    std::uint32_t bits = 0;
    if (modifiers & KeyCode::ModCtrl)
        bits |= KeyCode::CtrlBit;
    if (modifiers & KeyCode::ModShift)
        bits |= KeyCode::ShiftBit;
    if (modifiers & KeyCode::ModAlt)
        bits |= KeyCode::AltBit;
    if (modifiers & KeyCode::ModWin)
        bits |= KeyCode::CmdBit;
    if (modifiers & KeyCode::ModFurther)
        bits |= KeyCode::FurtherBit;
    return bits;
}

} // namespace

// Leaves KeyDownBit clear, unlike a parsed or pressed virtual key: 'a' with ModAlt becomes
// 0x04000061.
KeyCode::KeyCode(wchar_t character, std::uint32_t modifiers)
    : Code((static_cast<std::uint32_t>(character) & CharacterMask) | ModifierBits(modifiers)),
      Sides(GetSideModifiers(modifiers))
{
}

KeyCode KeyCode::FromVirtualKey(std::uint32_t virtualKey, bool keyDown, std::uint8_t repeat, std::uint32_t modifiers)
{
    KeyCode key;
    // The mask keeps an oversized virtual key from spilling into the flag bits. Pressing 0x43 with
    // ModCtrl gives 0x21430000, the same word Parse makes from "Ctrl+VKEY_C", and that is how a
    // live press matches a loaded key.
    key.Code = ((virtualKey & 0xFF) << VirtualKeyShift) | (keyDown ? KeyDownBit : 0) | ModifierBits(modifiers);
    key.Sides = GetSideModifiers(modifiers);
    key.Repeat = repeat;
    return key;
}

std::uint32_t KeyCode::GetSideModifiers(std::uint32_t modifiers)
{
    // A side counts only when the general bit of its modifier is set too: 0x38 (Shift, left and
    // right) gives 0x03, while 0x10 alone gives 0.
    const auto both = [modifiers](std::uint32_t a, std::uint32_t b) { return (modifiers & a) && (modifiers & b); };
    std::uint32_t sides = 0;
    sides |= both(ModShift, ModLeftShift) ? 0x01 : 0;
    sides |= both(ModShift, ModRightShift) ? 0x02 : 0;
    sides |= both(ModCtrl, ModLeftCtrl) ? 0x04 : 0;
    sides |= both(ModCtrl, ModRightCtrl) ? 0x08 : 0;
    sides |= both(ModAlt, ModLeftAlt) ? 0x10 : 0;
    sides |= both(ModAlt, ModRightAlt) ? 0x20 : 0;
    sides |= both(ModWin, ModLeftWin) ? 0x40 : 0;
    sides |= both(ModWin, ModRightWin) ? 0x80 : 0;
    return sides;
}

bool KeyCode::operator==(const KeyCode& other) const
{
    // One virtual key or NoTextBit on either side is enough to demand equal words. Only when both
    // are plain characters are Ctrl and Shift masked out: Parse drops those two for a character,
    // while a live press may carry them. So 'A' with Shift, 0x02000041, equals a parsed "A",
    // 0x00000041. Alt, Cmd and the remaining flags still count.
    constexpr std::uint32_t wholeWord = NoTextBit | VirtualKeyMask;
    if (((Code | other.Code) & wholeWord) == 0)
        return (Code & ~(CtrlBit | ShiftBit)) == (other.Code & ~(CtrlBit | ShiftBit));
    return Code == other.Code;
}

KeyCode KeyCode::Parse(const String& text)
{
    KeyCode key;
    key.Code = KeyDownBit;
    const String upper = text.ToUpper();
    // Modifier words are looked for anywhere in the upper-cased text, so their order and case do
    // not matter.
    const bool ctrl = upper.Find(String(L"CTRL")) >= 0;
    const bool alt = upper.Find(String(L"ALT")) >= 0;
    const bool shift = upper.Find(String(L"SHIFT")) >= 0;
    const bool cmd = upper.Find(String(L"COMMAND")) >= 0;

    // A virtual key name takes precedence over the character forms below. Everything from "VKEY_"
    // to the end is taken as the name, so nothing may follow it. An unknown name yields 0, which
    // leaves KeyDownBit and the modifiers but no key.
    const std::int32_t name = upper.Find(String(L"VKEY_"));
    if (name >= 0)
    {
        const int virtualKey = GetVirtualKeyByName(upper.MidToEnd(name));
        key.Code = ((static_cast<std::uint32_t>(virtualKey) & 0xFF) << VirtualKeyShift) | KeyDownBit |
                   (ctrl ? CtrlBit : 0) | (shift ? ShiftBit : 0) | (alt ? AltBit : 0) | (cmd ? CmdBit : 0);
        return key;
    }

    // A character keeps only Alt.
    const std::uint32_t modifiers = alt ? ModAlt : 0;
    const std::int32_t open = text.Find(L'[');
    if (open < 0)
    {
        if (text.IsEmpty())
            return key;
        // Without brackets the last UTF-16 unit is the character, taken from the original text so
        // that its case survives: "Alt+a" gives 'a' with AltBit.
        return KeyCode(text.GetText()[text.GetLength() - 1], modifiers);
    }
    const std::int32_t close = text.Find(L']');
    // Covers a missing "]" as well as one standing before the "[", and keeps the length passed to
    // Mid from going negative.
    if (close < open)
        return key;
    // For "[65]" open is 0 and close is 3, so Mid takes two units from index 1. Only the low 16
    // bits of the number are kept: 65601 ends up as 65.
    const std::int32_t number = text.Mid(open + 1, close - open - 1).ToInt();
    return KeyCode(static_cast<wchar_t>(number & 0xFFFF), modifiers);
}

String KeyCode::ToString(const KeyCode& key)
{
    String text;
    AppendPrefixes(text, key.Code);
    if (key.Code & NoTextBit)
        return text;
    // A virtual key missing from the name list adds nothing, leaving just the prefixes. Characters
    // are written as decimal numbers, so 'A' becomes "[65]" and a space "[32]", which Parse can
    // read back.
    if (key.GetVirtualKey() != 0)
        text += FindNameByVirtualKey(static_cast<int>(key.GetVirtualKey()));
    else
        text += String::Format(L"[%d]", static_cast<int>(key.GetCharacter()));
    return text;
}

String KeyCode::ToDisplayString(const KeyCode& key)
{
    String text;
    AppendPrefixes(text, key.Code);
    if (key.Code & NoTextBit)
        return text;
    if (key.GetVirtualKey() != 0)
        return text + GetDisplayNameByVirtualKey(static_cast<int>(key.GetVirtualKey()));
    // Values 1 to 26 are control characters and are shown as the letter that produces them: 3 + 64
    // is 67, hence "Ctrl+C". Printable ASCII from 33 to 126 appears as it is. Anything else, a
    // space included, adds nothing after the prefixes.
    const int character = key.GetCharacter();
    if (character >= 1 && character <= 26)
    {
        text += String(L"Ctrl+");
        text += static_cast<wchar_t>(character + 64);
    }
    else if (character >= 33 && character <= 126)
        text += static_cast<wchar_t>(character);
    return text;
}

int KeyCode::GetVirtualKeyByName(const String& name)
{
    const StringA narrow = name.ToNarrow();
    const std::string wanted(narrow.GetText(), narrow.GetLength());
    const auto& names = GetTables().names;
    // The search stops at the first name not less than the wanted one, which for a missing name is
    // merely its neighbour or the end, hence the check for equality afterwards.
    const auto found = std::lower_bound(names.begin(), names.end(), wanted,
                                        [](const auto& entry, const std::string& n) { return entry.first < n; });
    return found != names.end() && found->first == wanted ? found->second : 0;
}

String KeyCode::GetDisplayNameByVirtualKey(int virtualKey)
{
    const auto& display = GetTables().display;
    const auto found = display.find(virtualKey);
    return found == display.end() ? String() : FromAscii(found->second);
}

String KeyCode::FindNameByVirtualKey(int virtualKey)
{
    // The list is sorted by name, so a code can only be found by walking it. For 0x92 that gives
    // VKEY_OEM_FJ_JISHO, although the key table lists VKEY_OEM_NEC_EQUAL first.
    for (const auto& [name, code] : GetTables().names)
        if (code == virtualKey)
            return FromAscii(name);
    return String();
}

// Counts names, not distinct codes: VKEY_KANA, VKEY_HANGEUL and VKEY_HANGUL add three for 0x15.
int KeyCode::GetNameCount()
{
    return static_cast<int>(GetTables().names.size());
}

} // namespace VX
