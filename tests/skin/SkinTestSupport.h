#pragma once
// Helpers shared by the skin tests: text in both widths and documents in both encodings.

#include "framework/core/String.h"

#include <string>

namespace SkinTest
{

inline VX::String W(const std::string& utf8)
{
    VX::String text;
    text.AssignFromNarrow(utf8.c_str(), static_cast<std::int32_t>(utf8.size()));
    return text;
}

inline std::string Utf8(const VX::String& text)
{
    return text.ToNarrow().GetText();
}

// The document as UTF-16 little-endian with a byte-order mark, as the string documents ship.
inline std::string Utf16Document(const std::string& utf8)
{
    const VX::String wide = W(utf8);
    std::string bytes = "\xFF\xFE";
    for (std::uint32_t i = 0; i < wide.GetLength(); ++i)
    {
        const auto unit = static_cast<std::uint16_t>(wide.GetText()[i]);
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

} // namespace SkinTest
