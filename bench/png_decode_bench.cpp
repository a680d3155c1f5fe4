// Decoding a 512 x 512 skin atlas into straight ARGB: the platform decoder against libpng's
// simplified reader producing the same pixel words from the same bytes.

#include "platform/RasterImage.h"
#include "platform/testing/PngEncoder.h"

#include "Ratios.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <bit>
#include <cstdlib>
#include <vector>

namespace
{

using VX::Platform::Testing::PngLayout;

constexpr int kSide = 512;

// Flat areas, gradients and edges with soft alpha, like the parts of a skin.
std::vector<std::uint8_t> Atlas(PngLayout layout)
{
    std::vector<std::uint32_t> pixels;
    pixels.reserve(kSide * kSide);
    for (std::uint32_t y = 0; y < kSide; ++y)
        for (std::uint32_t x = 0; x < kSide; ++x)
        {
            const std::uint32_t cell = (x / 64 + y / 64 * 8);
            const bool edge = x % 64 < 2 || y % 64 < 2;
            std::uint32_t alpha = edge ? 0x40 : 0xFF;
            std::uint32_t rgb = cell * 0x030507 & 0xFFFFFF;
            if (layout != PngLayout::Palette8)
            {
                alpha = edge ? (x * 4) & 0xFF : 0xFF;
                rgb = ((x + cell * 3) & 0xFF) << 16 | ((y * 2) & 0xFF) << 8 | (cell * 4);
            }
            pixels.push_back(alpha << 24 | rgb);
        }
    return VX::Platform::Testing::EncodePng(kSide, kSide, pixels, {layout});
}

const std::vector<std::uint8_t>& AtlasFor(const benchmark::State& state)
{
    static const std::vector<std::uint8_t> rgba = Atlas(PngLayout::Rgba8);
    static const std::vector<std::uint8_t> palette = Atlas(PngLayout::Palette8);
    return state.range(0) == 0 ? rgba : palette;
}

void Decode_RasterImage(benchmark::State& state)
{
    const std::vector<std::uint8_t>& png = AtlasFor(state);
    for (auto _ : state)
    {
        auto image = VX::Platform::RasterImage::DecodePng(png);
        if (!image)
            std::abort();
        benchmark::DoNotOptimize(image->Row(0));
    }
    state.SetBytesProcessed(state.iterations() * kSide * kSide * 4);
}

void Decode_LibpngSimplified(benchmark::State& state)
{
    const std::vector<std::uint8_t>& png = AtlasFor(state);
    for (auto _ : state)
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
            std::abort();
        // BGRA bytes are the 0xAARRGGBB word on a little-endian host, as the platform decoder gives.
        image.format = std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
        std::vector<std::uint32_t> pixels(PNG_IMAGE_SIZE(image) / 4);
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
            std::abort();
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * kSide * kSide * 4);
}

} // namespace

// Argument 0: RGBA atlas; 1: palette atlas with transparency.
BENCHMARK(Decode_RasterImage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Decode_LibpngSimplified)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

VX_BENCHMARK_MAIN_WITH_RATIOS(
    {"decode the RGBA atlas", "Decode_RasterImage/0", "Decode_LibpngSimplified/0"},
    {"decode the palette atlas", "Decode_RasterImage/1", "Decode_LibpngSimplified/1"})
