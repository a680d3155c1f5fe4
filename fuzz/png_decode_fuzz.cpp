// Images come from skin files and development folders: any bytes must give either a whole image
// or a refusal with a reason, never a crash, a partial image or a huge allocation.
//
// Random bytes rarely get past the signature, so the input also edits sound images made here:
// byte 0 picks the image and whether chunk checksums are repaired afterwards (so edits reach the
// decoder instead of failing the checksum), then (offset high, offset low, value) triples.

#include "platform/RasterImage.h"
#include "platform/testing/PngEncoder.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{

using VX::Platform::RasterImage;
using VX::Platform::Testing::PngLayout;

std::vector<std::vector<std::uint8_t>> MakeTemplates()
{
    std::vector<std::uint32_t> pixels;
    for (std::uint32_t i = 0; i < 9 * 6; ++i)
        pixels.push_back((i % 5) * 0x33000000u + i * 0x00040812u);
    std::vector<std::vector<std::uint8_t>> templates;
    for (PngLayout layout : {PngLayout::Rgba8, PngLayout::Rgb8, PngLayout::Gray8, PngLayout::GrayAlpha8,
                             PngLayout::Palette8, PngLayout::Rgba16})
        for (bool interlaced : {false, true})
            templates.push_back(VX::Platform::Testing::EncodePng(9, 6, pixels, {layout, interlaced}));
    return templates;
}

void RepairChecksums(std::vector<std::uint8_t>& png)
{
    std::size_t at = 8;
    while (at + 12 <= png.size())
    {
        const std::uint32_t length = png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        if (length > png.size() - at - 12)
            return;
        const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, &png[at + 4], length + 4));
        for (int i = 0; i < 4; ++i)
            png[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}

void Check(const std::vector<std::uint8_t>& bytes)
{
    std::string error;
    const auto image = RasterImage::DecodePng(bytes, &error);
    if (!image)
    {
        if (error.empty())
            std::abort();
        return;
    }
    if (image->Width() <= 0 || image->Height() <= 0 || image->Width() > VX::Platform::kMaxImageSide ||
        image->Height() > VX::Platform::kMaxImageSide || image->Stride() != image->Width() * 4)
        std::abort();
    // Every pixel is readable (ASan catches a short buffer).
    std::uint32_t sum = 0;
    for (int y = 0; y < image->Height(); ++y)
        for (int x = 0; x < image->Width(); ++x)
            sum += image->Row(y)[x];
    volatile std::uint32_t sink = sum;
    (void)sink;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::vector<std::vector<std::uint8_t>> templates = MakeTemplates();
    Check(std::vector<std::uint8_t>(data, data + size));
    if (size == 0)
        return 0;
    std::vector<std::uint8_t> edited = templates[(data[0] & 0x7F) % templates.size()];
    for (std::size_t i = 1; i + 2 < size; i += 3)
    {
        const std::size_t offset = static_cast<std::size_t>(data[i] << 8 | data[i + 1]);
        if (offset < edited.size())
            edited[offset] = data[i + 2];
        else if (offset == 0xFFFF)
            edited.resize(data[i + 2] * edited.size() / 256); // a cut
    }
    if (data[0] & 0x80)
        RepairChecksums(edited);
    Check(edited);
    return 0;
}
