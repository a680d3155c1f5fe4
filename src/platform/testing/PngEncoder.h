#pragma once
// Writes PNG images from straight ARGB pixels, so tests and benchmarks make their images in code.

#include <cstdint>
#include <string>
#include <vector>

namespace VX::Platform::Testing
{

enum class PngLayout
{
    Rgba8,
    Rgb8,          // alpha dropped
    Gray8,         // the green channel, alpha dropped
    GrayAlpha8,    // the green channel
    Palette8,      // at most 256 distinct colours, alpha through a transparency chunk
    Rgba16,        // each byte v stored as v * 257
};

struct PngOptions
{
    PngLayout layout = PngLayout::Rgba8;
    bool interlaced = false;
    int compression = 6; // zlib level
};

// pixels: width * height words 0xAARRGGBB, row after row. Throws std::runtime_error when libpng
// fails or a palette needs more than 256 colours.
std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint32_t>& pixels,
                                    PngOptions options = {});

} // namespace VX::Platform::Testing
