#pragma once
// Words of two to five syllables, mixed case and "_", for the list and table benchmarks: the same
// sequence from the same generator every run. And what the baselines of text work need: the
// framework's texts as std::u16string of the same UTF-16 units, and the lists' order.

#include "framework/core/String.h"

#include <algorithm>
#include <random>
#include <string>
#include <string_view>

namespace VXBench
{

inline std::string Word(std::mt19937& random)
{
    static const char* const syllables[] = {"ka", "Ro", "mi", "_", "Te", "lu", "sa", "No", "pe", "Vi"};
    std::string word;
    const int length = 2 + static_cast<int>(random() % 4);
    for (int i = 0; i < length; ++i)
        word += syllables[random() % 10];
    return word;
}

inline std::u16string U16(std::string_view ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// A framework string keeps its UTF-16 units in wchar_t, so each is narrowed, never reinterpreted.
inline std::u16string U16(const VX::String& text)
{
    std::u16string out(static_cast<std::size_t>(text.GetLength()), u'\0');
    const wchar_t* units = text.GetText();
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(units[i]);
    return out;
}

// The lists' sort order: A-Z folded to a-z, then UTF-16 units; a text before any longer one it
// begins.
inline bool LessNoCase(std::u16string_view a, std::u16string_view b)
{
    const auto fold = [](char16_t unit) {
        return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char16_t x, char16_t y) { return fold(x) < fold(y); });
}

} // namespace VXBench
