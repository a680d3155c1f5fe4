#pragma once
// Reads a picture of a note's box in the product skin: where the number's light print (and the
// caret after it) ends, where the name's orange accent begins and ends, where the octave's
// begins, and how many columns between them hold no ink at all. Shared by the in-process and the
// end-to-end tests, which get their pictures differently.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

namespace NoteColumns
{

struct Apart
{
    int numberRight = -1; // -1: no number
    int nameLeft = -1;    // -1: no name
    int clear = 0;        // between the number and the name
    int nameRight = -1;
    int octaveLeft = -1;  // -1: no octave
    int octaveClear = 0;  // between the name and the octave
};

inline int Channel(std::uint32_t pixel, int shift)
{
    return static_cast<int>((pixel >> shift) & 0xFF);
}

inline int Distance(std::uint32_t a, std::uint32_t b)
{
    int sum = 0;
    for (int shift : {16, 8, 0})
        sum += std::abs(Channel(a, shift) - Channel(b, shift));
    return sum;
}

// pixels: RGB in the low 24 bits, rows of width; the box's frame, within 3 * scale of its edge,
// is left out. octaveLabel: the first column of the octave's label, left of which the name's
// print ends; accent at or past it is the octave's.
inline Apart Measure(const std::vector<std::uint32_t>& pixels, int width, int height, int scale, int octaveLabel)
{
    // The box's own fill is its commonest colour.
    std::map<std::uint32_t, int> counts;
    for (std::uint32_t pixel : pixels)
        ++counts[pixel & 0xFFFFFF];
    const std::uint32_t fill =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    const int edge = 3 * scale;
    const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)] & 0xFFFFFF; };
    const auto ink = [&](std::uint32_t pixel) { return Distance(pixel, fill) > 48; };
    // Over the dark fill the print stays grey (red close to blue), the accent turns orange.
    const auto accent = [&](std::uint32_t pixel) {
        return Channel(pixel, 16) - Channel(pixel, 0) > (Channel(pixel, 16) - Channel(fill, 16)) / 2;
    };
    const auto inkIn = [&](int x, bool accentOnly) {
        for (int y = edge; y < height - edge; ++y)
            if (ink(at(x, y)) && (!accentOnly || accent(at(x, y))))
                return true;
        return false;
    };
    Apart apart;
    for (int x = edge; x < width - edge; ++x)
        if (inkIn(x, true))
        {
            if (x >= octaveLabel)
            {
                apart.octaveLeft = x;
                break;
            }
            if (apart.nameLeft < 0)
                apart.nameLeft = x;
            apart.nameRight = x;
        }
    if (apart.nameLeft < 0)
        return apart;
    for (int x = edge; x < apart.nameLeft; ++x)
    {
        bool any = false;
        for (int y = edge; y < height - edge; ++y)
            if (ink(at(x, y)))
            {
                any = true;
                if (!accent(at(x, y)))
                    apart.numberRight = x;
            }
        apart.clear = any ? 0 : apart.clear + 1;
    }
    for (int x = apart.nameRight + 1; x < apart.octaveLeft; ++x)
        apart.octaveClear += inkIn(x, false) ? 0 : 1;
    return apart;
}

// Number, name and octave all drawn, each at least two clear columns from the next.
inline void ExpectApart(const Apart& apart)
{
    ASSERT_GE(apart.numberRight, 0) << "no number drawn";
    ASSERT_GE(apart.nameLeft, 0) << "no name drawn";
    ASSERT_GE(apart.octaveLeft, 0) << "no octave drawn";
    EXPECT_GE(apart.clear, 2) << "the number ends at column " << apart.numberRight << ", the name begins at "
                              << apart.nameLeft;
    EXPECT_GE(apart.octaveClear, 2) << "the name ends at column " << apart.nameRight << ", the octave begins at "
                                    << apart.octaveLeft;
}

} // namespace NoteColumns
