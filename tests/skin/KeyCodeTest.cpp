/*
 * Checks the packed key value: reading it from text, writing it back in a stored and a display
 * form, building it from characters or virtual keys, and comparing it. Code holds a character in
 * its low 16 bits or a virtual key above them, together with flag bits for key-down and the
 * modifiers. Sides and Repeat are kept apart from it, and neither the text forms nor the
 * comparison depend on them.
 */
#include "framework/skin/KeyCode.h"

#include "SkinTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

using SkinTest::Utf8;
using SkinTest::W;
using VX::KeyCode;

constexpr std::uint32_t Down = KeyCode::KeyDownBit;
constexpr std::uint32_t Ctrl = KeyCode::CtrlBit;
constexpr std::uint32_t Shift = KeyCode::ShiftBit;
constexpr std::uint32_t Alt = KeyCode::AltBit;
constexpr std::uint32_t Cmd = KeyCode::CmdBit;

// Moves a virtual key above the 16 bits used for a character, so 0x43 becomes 0x00430000.
constexpr std::uint32_t Virtual(std::uint32_t key)
{
    return key << 16;
}

// Sets the code directly, which allows combinations that the constructors don't offer, such as
// those with NoTextBit.
KeyCode WithCode(std::uint32_t code)
{
    KeyCode key;
    key.Code = code;
    return key;
}

// Before any Parse: the tables must already be complete for the text forms.
TEST(KeyCode, text_forms_are_complete_before_anything_is_parsed)
{
    EXPECT_EQ(Utf8(KeyCode::ToString(WithCode(Virtual(0x2E) | Down))), "VKEY_DELETE");
    EXPECT_EQ(Utf8(KeyCode::ToDisplayString(WithCode(Virtual(0x21) | Ctrl))), "Ctrl+Page Up");
    EXPECT_EQ(KeyCode::GetNameCount(), 149);
}

TEST(KeyCode, parses_the_stored_texts)
{
    // A virtual key gets the key-down bit and keeps its modifiers; a character gets no key-down
    // bit and loses Ctrl and Shift but keeps Alt. Numbers in brackets are cut to 16 bits, so
    // 65601, which is 65536 + 65, gives 0x41. An unknown name, an open bracket or an empty text
    // leaves key 0 with the key-down bit. The trailing blank in "Ctrl+VKEY_C " isn't trimmed, so
    // that name is unknown too.
    struct Case
    {
        const char* text;
        std::uint32_t code;
    } cases[] = {
        {"Ctrl+VKEY_C", Virtual(0x43) | Down | Ctrl},
        {"ctrl+shift+vkey_f4", Virtual(0x73) | Down | Ctrl | Shift},
        {"Alt+VKEY_F4", Virtual(0x73) | Down | Alt},
        {"COMMAND+VKEY_C", Virtual(0x43) | Down | Cmd},
        {"VKEY_DELETE", Virtual(0x2E) | Down},
        {"VKEY_PAGEDN", Virtual(0x22) | Down},
        {"VKEY_LAUNCH_APP2", Virtual(0xB7) | Down},
        {"VKEY_HANGUL", Virtual(0x15) | Down},
        {"VKEY_NOSUCHKEY", Down},
        {"Ctrl+VKEY_C ", Down | Ctrl},
        {"Alt+a", 0x61 | Alt},
        {"Ctrl+a", 0x61},
        {"Shift+A", 0x41},
        {"[65]", 0x41},
        {"Alt+[ 9]", 0x09 | Alt},
        {"[65601]", 0x41},
        {"[65", Down},
        {"]x[1", Down},
        {"", Down},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const KeyCode key = KeyCode::Parse(W(c.text));
        EXPECT_EQ(key.Code, c.code);
        EXPECT_EQ(key.Sides, 0u);
        EXPECT_EQ(key.Repeat, 0);
    }
}

TEST(KeyCode, writes_the_stored_and_the_display_form)
{
    // Modifiers are written in the order Ctrl, Alt, Shift, Cmd, whatever was set first. The
    // key-down bit never shows, so key-down and key-up share a text. The character 0x03 displays
    // as Ctrl+C by itself, so adding the Ctrl bit gives "Ctrl+Ctrl+C". NoTextBit suppresses the
    // key's name and leaves the modifiers.
    struct Case
    {
        std::uint32_t code;
        const char* stored;
        const char* display;
    } cases[] = {
        {Virtual(0x43) | Down | Ctrl, "Ctrl+VKEY_C", "Ctrl+C"},
        {Virtual(0x73) | Down | Ctrl | Alt | Shift | Cmd, "Ctrl+Alt+Shift+Cmd+VKEY_F4", "Ctrl+Alt+Shift+Cmd+F4"},
        {Virtual(0x15), "VKEY_HANGEUL", "Kana"},
        {Virtual(0x19), "VKEY_HANJA", "Hanja"},
        {Virtual(0x92), "VKEY_OEM_FJ_JISHO", "NEC Equal"},
        {Virtual(0x09) | Shift, "Shift+VKEY_TAB", "Shift+"},
        {Virtual(0x08), "VKEY_BACK", ""},
        {Virtual(0x6B), "VKEY_ADD", "+"},
        {Virtual(0x65), "VKEY_NUMPAD5", "Numpad 5"},
        {Virtual(0x87), "VKEY_F24", "F24"},
        {Virtual(0xFF), "", ""},
        {0x41, "[65]", "A"},
        {0x03 | Ctrl, "Ctrl+[3]", "Ctrl+Ctrl+C"},
        {0x20, "[32]", ""},
        {0x7E, "[126]", "~"},
        {0x7F, "[127]", ""},
        {0x00E9, "[233]", ""},
        {KeyCode::NoTextBit | Virtual(0x43) | Ctrl, "Ctrl+", "Ctrl+"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(Utf8(KeyCode::ToString(WithCode(c.code))), c.stored);
        EXPECT_EQ(Utf8(KeyCode::ToDisplayString(WithCode(c.code))), c.display);
    }
}

TEST(KeyCode, every_named_key_round_trips_through_its_stored_form)
{
    std::set<int> codes;
    for (int code = 1; code < 0x100; ++code)
    {
        const KeyCode key = WithCode(Virtual(code) | Down | Ctrl);
        // A code without a name leaves just the modifier prefix, which is how the loop skips the
        // gaps in the table.
        const std::string stored = Utf8(KeyCode::ToString(key));
        if (stored == "Ctrl+")
            continue;
        codes.insert(code);
        SCOPED_TRACE(stored);
        // Modifier names are found anywhere in the text: the Shift keys' names read as Shift too.
        const std::uint32_t expected = key.Code | (stored.find("SHIFT") != std::string::npos ? Shift : 0);
        EXPECT_EQ(KeyCode::Parse(W(stored)).Code, expected);
        // Backspace and Tab have stored names but an empty display name.
        if (code != 0x08 && code != 0x09)
        {
            EXPECT_FALSE(KeyCode::GetDisplayNameByVirtualKey(code).IsEmpty());
        }
    }
    // 149 names; KANA, HANGEUL and HANGUL share a code, as do HANJA and KANJI, and the two 0x92 names.
    EXPECT_EQ(codes.size(), 145u);
    // Alt is used because Parse keeps it for a character, while Ctrl or Shift would be lost on the
    // way back. The value 0x5B is the opening bracket itself, written as "[91]", and 0xFFFF is the
    // largest number that fits.
    for (const int character : {0x41, 0x61, 0x09, 0x5B, 0xFFFF})
    {
        const KeyCode key(static_cast<wchar_t>(character), KeyCode::ModAlt);
        EXPECT_EQ(KeyCode::Parse(KeyCode::ToString(key)).Code, key.Code) << character;
    }
}

TEST(KeyCode, finds_names_and_codes_in_the_tables)
{
    EXPECT_EQ(KeyCode::GetVirtualKeyByName(L"VKEY_ESCAPE"), 0x1B);
    EXPECT_EQ(KeyCode::GetVirtualKeyByName(L"VKEY_0"), 0x30);
    EXPECT_EQ(KeyCode::GetVirtualKeyByName(L"VKEY_Z"), 0x5A);
    // This lookup respects case, unlike Parse, which accepts "vkey_f4". A result of 0 means not
    // found.
    EXPECT_EQ(KeyCode::GetVirtualKeyByName(L"vkey_escape"), 0);
    EXPECT_EQ(KeyCode::GetVirtualKeyByName(L"VKEY_"), 0);
    EXPECT_EQ(Utf8(KeyCode::FindNameByVirtualKey(0x2E)), "VKEY_DELETE");
    EXPECT_EQ(Utf8(KeyCode::FindNameByVirtualKey(0x15)), "VKEY_HANGEUL");
    EXPECT_TRUE(KeyCode::FindNameByVirtualKey(0x07).IsEmpty());
    EXPECT_EQ(Utf8(KeyCode::GetDisplayNameByVirtualKey(0x2E)), "Del");
    EXPECT_TRUE(KeyCode::GetDisplayNameByVirtualKey(0x09).IsEmpty());
}

TEST(KeyCode, builds_codes_from_characters_and_virtual_keys)
{
    const std::uint32_t ctrlLeft = KeyCode::ModCtrl | KeyCode::ModLeftCtrl;
    const KeyCode down = KeyCode::FromVirtualKey(0x43, true, 0, ctrlLeft);
    EXPECT_EQ(down.Code, Virtual(0x43) | Down | Ctrl);
    EXPECT_EQ(down.Sides, 0x04u);
    // The virtual key is cut to eight bits, so 0x143 becomes 0x43 and can't spill into the bits
    // above the key.
    const KeyCode up = KeyCode::FromVirtualKey(0x143, false, 1, ctrlLeft);
    EXPECT_EQ(up.Code, Virtual(0x43) | Ctrl);
    EXPECT_EQ(up.Repeat, 1);

    // The constructor keeps Ctrl and Shift for a character, although Parse drops them.
    const KeyCode character(L'x', KeyCode::ModCtrl | KeyCode::ModShift | KeyCode::ModAlt | KeyCode::ModWin |
                                      KeyCode::ModFurther);
    EXPECT_EQ(character.Code, 0x78 | Ctrl | Shift | Alt | Cmd | KeyCode::FurtherBit);

    // A side counts only together with its general modifier: left Shift and right Ctrl without
    // ModShift and ModCtrl give 0. With all twelve bits set, 0xFFF, all eight sides are reported.
    struct Sides
    {
        std::uint32_t modifiers;
        std::uint32_t sides;
    } sides[] = {
        {KeyCode::ModShift | KeyCode::ModLeftShift, 0x01},   {KeyCode::ModShift | KeyCode::ModRightShift, 0x02},
        {KeyCode::ModCtrl | KeyCode::ModLeftCtrl, 0x04},     {KeyCode::ModCtrl | KeyCode::ModRightCtrl, 0x08},
        {KeyCode::ModAlt | KeyCode::ModLeftAlt, 0x10},       {KeyCode::ModAlt | KeyCode::ModRightAlt, 0x20},
        {KeyCode::ModWin | KeyCode::ModLeftWin, 0x40},       {KeyCode::ModWin | KeyCode::ModRightWin, 0x80},
        {KeyCode::ModLeftShift | KeyCode::ModRightCtrl, 0x00}, {0xFFF, 0xFF},
    };
    for (const Sides& s : sides)
        EXPECT_EQ(KeyCode::GetSideModifiers(s.modifiers), s.sides) << s.modifiers;
}

TEST(KeyCode, compares_characters_without_ctrl_and_shift_and_everything_else_whole)
{
    const std::uint32_t ctrlLeft = KeyCode::ModCtrl | KeyCode::ModLeftCtrl;
    // Two characters are compared with Ctrl and Shift masked out, so Ctrl+a equals a, but Alt+a
    // doesn't. Virtual keys are compared whole, key-down bit included. With bit 31 set the masking
    // is off, so Ctrl makes a difference even for a character. The first case has repeat 1 and a
    // left side against a parsed key with neither, and still matches.
    struct Case
    {
        const char* what;
        KeyCode a;
        KeyCode b;
        bool equal;
    } cases[] = {
        {"key-down Ctrl+C and the parsed hot key", KeyCode::FromVirtualKey(0x43, true, 1, ctrlLeft),
         KeyCode::Parse(L"Ctrl+VKEY_C"), true},
        {"key-up Ctrl+C and the parsed hot key", KeyCode::FromVirtualKey(0x43, false, 1, ctrlLeft),
         KeyCode::Parse(L"Ctrl+VKEY_C"), false},
        {"a with and without Ctrl", KeyCode(L'a', KeyCode::ModCtrl), KeyCode(L'a', 0), true},
        {"a with Shift and without", KeyCode(L'a', KeyCode::ModShift), KeyCode(L'a', 0), true},
        {"a with and without Alt", KeyCode(L'a', KeyCode::ModAlt), KeyCode(L'a', 0), false},
        {"a and b", KeyCode(L'a', 0), KeyCode(L'b', 0), false},
        {"virtual A with and without Ctrl", KeyCode::FromVirtualKey(0x41, true, 0, KeyCode::ModCtrl),
         KeyCode::FromVirtualKey(0x41, true, 0, 0), false},
        {"bit 31 makes Ctrl count", WithCode(KeyCode::NoTextBit | 0x61 | Ctrl), WithCode(KeyCode::NoTextBit | 0x61),
         false},
        {"bit 31 on one side only", WithCode(KeyCode::NoTextBit | 0x61), WithCode(0x61), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a == c.b, c.equal);
        // The comparison must give the same answer with its operands swapped, also when bit 31 is
        // set on one side only.
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

} // namespace
