#pragma once
// Text between the widths (UTF-8 and UTF-16 in wchar_t), bytes as hexadecimal or Base64 text,
// object texts and whole-number rectangles and pairs. All run on the caller's thread without
// locks.

#include "framework/core/String.h"

#include <array>
#include <cstdint>
#include <locale.h>
#include <string>

namespace VX
{

enum ConversionResult : std::int32_t
{
    ConversionOK = 0,
    SourceExhausted = 1, // the input ends inside a sequence or after a high surrogate
    TargetExhausted = 2,
    SourceIllegal = 3,
};

enum ConversionFlags : std::int32_t
{
    StrictConversion = 0,
    LenientConversion = 1,
};

// Both cursors advance over what was converted; on TargetExhausted and SourceIllegal the source
// cursor stays on the sequence that was not written.
ConversionResult ConvertUTF8toUTF16(const char*& source, const char* sourceEnd, wchar_t*& target, wchar_t* targetEnd,
                                    ConversionFlags flags);
ConversionResult ConvertUTF16toUTF8(const wchar_t*& source, const wchar_t* sourceEnd, char*& target, char* targetEnd,
                                    ConversionFlags flags);
// One sequence of 1 to 4 bytes.
bool IsLegalUTF8(const unsigned char* bytes, std::int32_t length);
// For XML bytes in UTF-16 (a byte-order mark, or "<" as the first character), the line (from 1)
// of the first surrogate without its partner; 0 when every one is paired or the bytes are not
// UTF-16. Parsers would otherwise join a lone high surrogate with whatever follows.
std::int32_t FindUnpairedSurrogateLine(const void* bytes, std::size_t length);

// Fill a string's buffer from text of the other width; a negative length takes the text with
// its terminator. E_FAIL when the conversion stopped early (what came before is kept).
VXRESULT AssignFromUtf8(ConstRCPtr<LIBuffer>& wideBuffer, const char* text, std::int32_t length);
VXRESULT AssignFromWide(ConstRCPtr<LIBuffer>& narrowBuffer, const wchar_t* text, std::int32_t length);

// The text as UTF-8 for the system's own interfaces, converted straight into the result.
std::string ToUtf8(const String& text);
// The same into the caller's buffer, which keeps its capacity from one text to the next.
void ToUtf8(const String& text, std::string& out);

// Hexadecimal and Base64 text of bytes, and back into a counted byte buffer.
StringA EncodeBytes(std::int32_t encoding, const void* bytes, std::uint32_t length);
VXRESULT DecodeBytes(std::int32_t encoding, const char* text, std::uint32_t length, RCPtr<LIBuffer>& buffer,
                     std::uint32_t offset);

// The C locale, for the number texts of files and skins, which must not follow the user's.
locale_t ClassicLocale();

// Each value half away from zero, saturating at 32 bits; NaN gives the minimum. x, y, width,
// height.
std::array<std::int32_t, 4> RoundToIntRect(const std::array<double, 4>& rect);
std::array<std::int32_t, 2> RoundToIntPair(const std::array<double, 2>& pair);

// The object's text, or the empty string for a null pointer.
template <class T, class P>
String ToString(const ConstRCPtr<T, P>& pointer)
{
    return pointer ? pointer->ToString() : String::GetEmpty();
}

} // namespace VX
