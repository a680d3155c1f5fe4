#pragma once
// What the X11 backend's files share: key translation and the message box's drawing.

#include "platform/detail/WindowBackend.h"

#include <cstdint>
#include <memory>

// Xlib's Display, named without Xlib's macros.
struct _XDisplay;

namespace VX::Platform::Detail
{

// A connection to the display that DISPLAY names, asked again a few times when a busy server
// turns it away; null when there is none.
_XDisplay* OpenX11Display();

// The virtual-key number of a keysym; 0 when it has none.
std::uint32_t KeySymToVirtualKey(unsigned long keysym);
// The virtual-key number of an evdev keycode by its place on a pc105 keyboard, for the keys of
// the typing block; 0 for others.
std::uint32_t KeyCodeToVirtualKey(unsigned keycode);
// The keysyms a virtual key stands for (several for Shift, Control and Alt); empty when none.
std::vector<unsigned long> VirtualKeyToKeySyms(std::uint32_t virtualKey);
// The character of a Latin-1 or Unicode keysym; 0 for others.
char32_t KeySymToCharacter(unsigned long keysym);
// The side modifier bits a modifier keysym sets (Modifier::Shift | Modifier::LeftShift, ...).
std::uint32_t KeySymToModifiers(unsigned long keysym);

// UTF-8 to UTF-16 units; invalid bytes become U+FFFD.
std::u16string Utf8ToUtf16Units(const char* bytes, std::size_t count);

// The message box drawn with Cairo: wrapped text beside an icon, a row of buttons; every length
// and the font times scale.
std::unique_ptr<IMessageBoxView> CreateCairoMessageBoxView(const MessageBoxRequest& request,
                                                           const MessageBoxModel& model, int scale = 1);

} // namespace VX::Platform::Detail
