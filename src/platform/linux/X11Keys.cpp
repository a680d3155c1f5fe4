/*
 * Translates keysyms and keycodes to virtual-key numbers, characters and modifier bits, and UTF-8
 * text to UTF-16. The functions keep no state and can be called in any order; what they share is
 * the constant table kKeys, read in one direction for keysym to key and in the other for key to
 * keysyms. Letters, digits and function keys form unbroken runs on both sides, so they are
 * converted by offset before the table is searched. A keysym depends on the user's layout, while
 * the keycode function goes by the place of the key alone. Unknown input gives 0 or an empty list.
 */
#include "platform/VirtualKeys.h"
#include "platform/Window.h"
#include "platform/linux/X11Detail.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <iterator>
#include <string>

namespace VX::Platform::Detail
{

namespace
{
namespace VK = VirtualKey;

// Several keysyms may share one virtual key. The order of the rows is the order in which
// VirtualKeyToKeySyms returns them.
struct KeyEntry
{
    unsigned long keysym;
    std::uint32_t virtualKey;
};

// Keys other than letters, digits, function keys and the keypad digits. The punctuation keys
// take the numbers of their places on a US keyboard, as the system's own keyboards do.
constexpr KeyEntry kKeys[] = {
    {XK_BackSpace, VK::Back},       {XK_Tab, VK::Tab},           {XK_ISO_Left_Tab, VK::Tab},
    {XK_Clear, VK::Clear},          {XK_Return, VK::Return},     {XK_KP_Enter, VK::Return},
    {XK_Pause, VK::Pause},          {XK_Scroll_Lock, VK::Scroll}, {XK_Sys_Req, VK::Snapshot},
    {XK_Escape, VK::Escape},        {XK_Delete, VK::Delete},     {XK_KP_Delete, VK::Delete},
    {XK_Home, VK::Home},            {XK_KP_Home, VK::Home},      {XK_Left, VK::Left},
    {XK_KP_Left, VK::Left},         {XK_Up, VK::Up},             {XK_KP_Up, VK::Up},
    {XK_Right, VK::Right},          {XK_KP_Right, VK::Right},    {XK_Down, VK::Down},
    {XK_KP_Down, VK::Down},         {XK_Prior, VK::Prior},       {XK_KP_Prior, VK::Prior},
    {XK_Next, VK::Next},            {XK_KP_Next, VK::Next},      {XK_End, VK::End},
    {XK_KP_End, VK::End},           {XK_KP_Begin, VK::Clear},    {XK_Select, VK::Select},
    {XK_Print, VK::Snapshot},       {XK_Execute, VK::Execute},   {XK_Insert, VK::Insert},
    {XK_KP_Insert, VK::Insert},     {XK_Menu, VK::Apps},         {XK_Help, VK::Help},
    {XK_Num_Lock, VK::NumLock},     {XK_KP_Multiply, VK::Multiply}, {XK_KP_Add, VK::Add},
    {XK_KP_Separator, VK::Separator}, {XK_KP_Subtract, VK::Subtract}, {XK_KP_Decimal, VK::Decimal},
    {XK_KP_Divide, VK::Divide},     {XK_KP_Space, VK::Space},    {XK_KP_Tab, VK::Tab},
    {XK_Shift_L, VK::Shift},        {XK_Shift_R, VK::Shift},     {XK_Control_L, VK::Control},
    {XK_Control_R, VK::Control},    {XK_Caps_Lock, VK::Capital}, {XK_Alt_L, VK::Menu},
    {XK_Alt_R, VK::Menu},           {XK_Meta_L, VK::Menu},       {XK_Meta_R, VK::Menu},
    {XK_Super_L, VK::LeftWindows},  {XK_Super_R, VK::RightWindows}, {XK_space, VK::Space},
    {XK_semicolon, VK::Oem1},       {XK_colon, VK::Oem1},        {XK_equal, VK::OemPlus},
    {XK_plus, VK::OemPlus},         {XK_comma, VK::OemComma},    {XK_less, VK::OemComma},
    {XK_minus, VK::OemMinus},       {XK_underscore, VK::OemMinus}, {XK_period, VK::OemPeriod},
    {XK_greater, VK::OemPeriod},    {XK_slash, VK::Oem2},        {XK_question, VK::Oem2},
    {XK_grave, VK::Oem3},           {XK_asciitilde, VK::Oem3},   {XK_bracketleft, VK::Oem4},
    {XK_braceleft, VK::Oem4},       {XK_backslash, VK::Oem5},    {XK_bar, VK::Oem5},
    {XK_bracketright, VK::Oem6},    {XK_braceright, VK::Oem6},   {XK_apostrophe, VK::Oem7},
    {XK_quotedbl, VK::Oem7},
};
} // namespace

// Both cases of a letter give the same key: XK_c and XK_C are each KeyA + 2.
std::uint32_t KeySymToVirtualKey(unsigned long keysym)
{
    if (keysym >= XK_a && keysym <= XK_z)
        return VK::KeyA + std::uint32_t(keysym - XK_a);
    if (keysym >= XK_A && keysym <= XK_Z)
        return VK::KeyA + std::uint32_t(keysym - XK_A);
    if (keysym >= XK_0 && keysym <= XK_9)
        return VK::Key0 + std::uint32_t(keysym - XK_0);
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return VK::Numpad0 + std::uint32_t(keysym - XK_KP_0);
    if (keysym >= XK_F1 && keysym <= XK_F24)
        return VK::F1 + std::uint32_t(keysym - XK_F1);
    for (const auto& entry : kKeys)
        if (entry.keysym == keysym)
            return entry.virtualKey;
    // Keysyms outside the runs and the table end here, such as the letters of a Cyrillic layout.
    return 0;
}

std::uint32_t KeyCodeToVirtualKey(unsigned keycode)
{
    // Rows of the typing block from their first keycode, as the US keys at those places number.
    static constexpr struct
    {
        // Keycode of the leftmost key in the row; each next character of keys is one keycode
        // further.
        unsigned first;
        const char* keys;
    } kRows[] = {{10, "1234567890"}, {24, "QWERTYUIOP"}, {38, "ASDFGHJKL"}, {52, "ZXCVBNM"}};
    // The characters of the rows are returned as key numbers, which holds only while the two
    // numberings agree.
    static_assert(VK::KeyA == 'A' && VK::Key0 == '0');
    // Keycode 26 falls in the row from 24 at offset 2 and gives 'E'. The row's start is tested
    // first because the unsigned subtraction would wrap below it. Keycode 34 is one past that
    // row's ten keys and goes on to the switch.
    for (const auto& row : kRows)
        if (keycode >= row.first && keycode - row.first < std::char_traits<char>::length(row.keys))
            return static_cast<unsigned char>(row.keys[keycode - row.first]);
    switch (keycode)
    {
    case 20: return VK::OemMinus;
    case 21: return VK::OemPlus;
    case 34: return VK::Oem4;
    case 35: return VK::Oem6;
    case 47: return VK::Oem1;
    case 48: return VK::Oem7;
    case 49: return VK::Oem3;
    case 51: return VK::Oem5;
    case 59: return VK::OemComma;
    case 60: return VK::OemPeriod;
    case 61: return VK::Oem2;
    // The extra key of a pc105 keyboard, beside the left Shift, which a US keyboard lacks.
    case 94: return VK::Oem102;
    default: return 0;
    }
}

// The way back is not one to one: a letter gives only its lowercase keysym, while Oem1 gives both
// the semicolon and the colon.
std::vector<unsigned long> VirtualKeyToKeySyms(std::uint32_t virtualKey)
{
    if (virtualKey >= VK::KeyA && virtualKey < VK::KeyA + 26)
        return {XK_a + (virtualKey - VK::KeyA)};
    if (virtualKey >= VK::Key0 && virtualKey < VK::Key0 + 10)
        return {XK_0 + (virtualKey - VK::Key0)};
    if (virtualKey >= VK::Numpad0 && virtualKey < VK::Numpad0 + 10)
        return {XK_KP_0 + (virtualKey - VK::Numpad0)};
    if (virtualKey >= VK::F1 && virtualKey <= VK::F24)
        return {XK_F1 + (virtualKey - VK::F1)};
    // The table maps both sides of a modifier to its general number, so the numbers that name a
    // side are not in it and are answered here.
    switch (virtualKey)
    {
    case VK::LeftShift: return {XK_Shift_L};
    case VK::RightShift: return {XK_Shift_R};
    case VK::LeftControl: return {XK_Control_L};
    case VK::RightControl: return {XK_Control_R};
    case VK::LeftMenu: return {XK_Alt_L};
    case VK::RightMenu: return {XK_Alt_R};
    default: break;
    }
    // A general modifier collects every row that has it: Shift gives two keysyms, Menu four, as
    // Alt and Meta both map to it.
    std::vector<unsigned long> keysyms;
    for (const auto& entry : kKeys)
        if (entry.virtualKey == virtualKey)
            keysyms.push_back(entry.keysym);
    return keysyms;
}

char32_t KeySymToCharacter(unsigned long keysym)
{
    // Latin-1 keysyms equal their code points. The control ranges below 0x20 and from 0x7F to 0x9F
    // are left out.
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        return static_cast<char32_t>(keysym);
    // Other characters are their code point plus 0x01000000, so 0x010020AC gives U+20AC.
    if (keysym >= 0x01000100 && keysym <= 0x0110FFFF)
        return static_cast<char32_t>(keysym - 0x01000000);
    return 0;
}

// Each result joins the general bit with the bit of its side, and Meta counts as Alt. Lock keys
// give 0.
std::uint32_t KeySymToModifiers(unsigned long keysym)
{
    switch (keysym)
    {
    case XK_Shift_L: return Modifier::Shift | Modifier::LeftShift;
    case XK_Shift_R: return Modifier::Shift | Modifier::RightShift;
    case XK_Control_L: return Modifier::Control | Modifier::LeftControl;
    case XK_Control_R: return Modifier::Control | Modifier::RightControl;
    case XK_Alt_L:
    case XK_Meta_L: return Modifier::Alt | Modifier::LeftAlt;
    case XK_Alt_R:
    case XK_Meta_R: return Modifier::Alt | Modifier::RightAlt;
    case XK_Super_L: return Modifier::Windows | Modifier::LeftWindows;
    case XK_Super_R: return Modifier::Windows | Modifier::RightWindows;
    default: return 0;
    }
}

std::u16string Utf8ToUtf16Units(const char* bytes, std::size_t count)
{
    std::u16string units;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    while (i < count)
    {
        const unsigned char lead = p[i];
        // The defaults serve any byte that cannot start a character: one U+FFFD, and on by one
        // byte.
        char32_t c = 0xFFFD;
        std::size_t length = 1;
        if (lead < 0x80)
            c = lead;
        else if (lead >= 0xC2 && lead <= 0xF4)
        {
            // Leads 0xC0 and 0xC1 could only start overlong forms, and those above 0xF4 lie past
            // U+10FFFF, so the test above keeps them out.
            length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            // A sequence cut off by the end of the input is not read past count. Its lead becomes
            // one U+FFFD and the bytes after it are decoded by themselves.
            if (i + length > count)
                length = 1;
            else
            {
                // Keeps the payload bits of the lead: the mask is 0x1F, 0x0F or 0x07 for two,
                // three or four bytes.
                c = lead & (0x7F >> length);
                for (std::size_t k = 1; k < length; ++k)
                {
                    if ((p[i + k] & 0xC0) != 0x80)
                    {
                        c = 0xFFFD;
                        // Skips only the bytes that fitted, so the one that broke the sequence is
                        // decoded afresh: E2 82 41 gives U+FFFD and then 'A'.
                        length = k;
                        break;
                    }
                    c = (c << 6) | (p[i + k] & 0x3F);
                }
                // Smallest value that needs this many bytes. Anything lower is an overlong form
                // and is refused, as are surrogates and values past U+10FFFF.
                const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
                if (c != 0xFFFD && (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
                    c = 0xFFFD;
            }
        }
        i += length;
        if (c >= 0x10000)
        {
            // Splits the value into a surrogate pair of ten bits each: U+1F600 leaves 0xF600,
            // which gives D83D and DE00.
            c -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
        else
            units.push_back(static_cast<char16_t>(c));
    }
    return units;
}

} // namespace VX::Platform::Detail
