/*
 * Checks PNG decoding and the 32-bit image class behind it by encoding a known 7 x 5 picture in
 * memory, turning it into an image and comparing the pixels word for word. The failure tests start
 * from a well-formed encoding, damage or shorten it, and expect a null image together with a
 * reason. The remaining tests cover creation limits, images laid over a caller's buffer, and area
 * access by clone, lock or single pixel. Tests share helper functions but no mutable state, so
 * they can run in any order.
 */
#include "platform/RasterImage.h"
#include "platform/testing/PngEncoder.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <cstring>

namespace
{

using namespace VX::Platform;
using Testing::EncodePng;
using Testing::PngLayout;

// 7 x 5 pixels, every one different, with transparent pixels that keep a colour (straight alpha).
std::vector<std::uint32_t> SamplePixels()
{
    // Rows run top to bottom, so pixel (x, y) sits at index y * 7 + x, which later tests rely on.
    std::vector<std::uint32_t> pixels;
    for (std::uint32_t y = 0; y < 5; ++y)
        for (std::uint32_t x = 0; x < 7; ++x)
        {
            // Column 0 has alpha 0 but still has green and blue, so a decoder that premultiplies
            // or clears transparent pixels fails the comparison. Elsewhere alpha runs from 235
            // down to 131 at (6, 4).
            const std::uint32_t alpha = (x == 0) ? 0 : 0xFF - x * 20 - y;
            // Each term must stay within a byte or it spills into the next channel: the maxima are
            // 216 red, 243 green and 86 blue. Pixel (1, 1) comes out as 0xEA243F12.
            pixels.push_back(alpha << 24 | (x * 36) << 16 | (y * 60 + 3) << 8 | (x * 7 + y * 11));
        }
    return pixels;
}

// Copies row by row through Row(), so padding between the width and the stride is left out and the
// result compares directly with a tightly packed vector.
std::vector<std::uint32_t> ImagePixels(const RasterImage& image)
{
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < image.Height(); ++y)
        pixels.insert(pixels.end(), image.Row(y), image.Row(y) + image.Width());
    return pixels;
}

// Expected result for the gray layouts: the green channel stands for all three colours. 0xEA243F12
// becomes 0xEA3F3F3F with alpha kept and 0xFF3F3F3F without.
std::uint32_t Gray(std::uint32_t argb, bool keepAlpha)
{
    const std::uint32_t g = (argb >> 8) & 0xFF;
    return (keepAlpha ? argb & 0xFF000000 : 0xFF000000) | g << 16 | g << 8 | g;
}

TEST(PngDecoding, every_layout_decodes_to_exact_straight_argb)
{
    struct Case
    {
        PngLayout layout;
        const char* name;
    };
    const Case cases[] = {
        {PngLayout::Rgba8, "RGBA"}, {PngLayout::Rgb8, "RGB"},          {PngLayout::Gray8, "gray"},
        {PngLayout::GrayAlpha8, "gray+alpha"}, {PngLayout::Palette8, "palette"}, {PngLayout::Rgba16, "RGBA 16 bit"},
    };
    const std::vector<std::uint32_t> source = SamplePixels();
    for (const Case& c : cases)
    {
        // Interlacing changes only the order in which pixels are stored, so both passes share one
        // expected result.
        for (bool interlaced : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (interlaced ? " interlaced" : ""));
            std::vector<std::uint32_t> expected = source;
            for (std::uint32_t& p : expected)
            {
                // Only layouts that lose information need an adjusted expectation. RGB drops alpha
                // and must come back opaque; RGBA, palette and 16-bit RGBA must return the source
                // exactly.
                if (c.layout == PngLayout::Rgb8)
                    p |= 0xFF000000;
                else if (c.layout == PngLayout::Gray8 || c.layout == PngLayout::GrayAlpha8)
                    p = Gray(p, c.layout == PngLayout::GrayAlpha8);
            }
            std::string error = "untouched";
            const auto image = RasterImage::DecodePng(EncodePng(7, 5, source, {c.layout, interlaced}), &error);
            ASSERT_NE(image, nullptr) << error;
            EXPECT_EQ(error, "untouched") << "success leaves the error alone";
            EXPECT_EQ(image->Width(), 7);
            EXPECT_EQ(image->Height(), 5);
            // Seven pixels of four bytes each, with no padding.
            EXPECT_EQ(image->Stride(), 28);
            EXPECT_EQ(ImagePixels(*image), expected);
        }
    }
}

TEST(PngDecoding, pixel_words_are_native_0xAARRGGBB)
{
    const auto image = RasterImage::DecodePng(EncodePng(1, 1, {0x80112233}));
    ASSERT_NE(image, nullptr);
    std::uint32_t word = 0;
    // Copying the four bytes into an integer tests the value in the machine's own byte order. On a
    // little-endian machine the bytes in memory are 33 22 11 80.
    std::memcpy(&word, image->Row(0), 4);
    EXPECT_EQ(word, 0x80112233u);
}

// Rewrites a chunk's bytes and its checksum, as a writer of a hostile file would.
void PatchChunk(std::vector<std::uint8_t>& png, const char* type, std::size_t offset, std::vector<std::uint8_t> bytes)
{
    // Chunks begin after the 8-byte signature. Each has a 4-byte length, a 4-byte type, the data
    // and a 4-byte checksum, hence 12 bytes besides the data.
    std::size_t at = 8;
    while (at + 12 <= png.size())
    {
        const std::uint32_t length = png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        if (std::memcmp(&png[at + 4], type, 4) == 0)
        {
            std::copy(bytes.begin(), bytes.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8 + offset));
            // A PNG checksum covers the type and the data but not the length field, so it starts
            // at at + 4 and spans length + 4 bytes.
            const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, &png[at + 4], length + 4));
            for (int i = 0; i < 4; ++i)
                png[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
            return;
        }
        at += 12 + length;
    }
    // FAIL() returns from the current function, which is why this helper must return void. The
    // calling test is marked failed but carries on.
    FAIL() << "no " << type << " chunk";
}

// PNG stores integers with the high byte first: 16385 gives 00 00 40 01.
std::vector<std::uint8_t> BigEndian(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

TEST(PngDecoding, damaged_or_absurd_images_are_refused_with_a_reason)
{
    const std::vector<std::uint8_t> good = EncodePng(7, 5, SamplePixels(), {PngLayout::Rgba8, false, 0});
    // Proves the starting bytes decode, so each refusal below comes from the change made to them.
    ASSERT_NE(RasterImage::DecodePng(good), nullptr);

    std::vector<std::uint8_t> badChecksum = good;
    // The header's 13 data bytes occupy offsets 16 to 28 and its checksum 29 to 32.
    badChecksum[30] ^= 0x01; // the header chunk's checksum
    std::vector<std::uint8_t> badPixels = good;
    // This flip must precede the patch, whose recomputed checksum then covers both changes.
    badPixels[good.size() - 20] ^= 0x01;
    // 78 01 is a valid zlib header; the low bits of FF select the reserved deflate block type, so
    // only decompression can notice the damage.
    PatchChunk(badPixels, "IDAT", 0, {0x78, 0x01, 0xFF}); // checksum fixed, deflate header broken
    std::vector<std::uint8_t> wide = good;
    PatchChunk(wide, "IHDR", 0, BigEndian(20000));
    std::vector<std::uint8_t> tall = good;
    PatchChunk(tall, "IHDR", 4, BigEndian(16385));
    std::vector<std::uint8_t> hugeAndShort = good; // must be refused before 1 GiB is taken
    // Both sides are exactly at the limit, so the size check alone lets this through. The refusal
    // has to come from comparing the claimed size with the little data present.
    PatchChunk(hugeAndShort, "IHDR", 0, BigEndian(16384));
    PatchChunk(hugeAndShort, "IHDR", 4, BigEndian(16384));
    std::vector<std::uint8_t> noEnd = good;
    noEnd.resize(good.size() - 12); // IEND missing
    std::vector<std::uint8_t> badDepth = good;
    PatchChunk(badDepth, "IHDR", 8, {7});

    // The check without decoding refuses what it can tell from the chunks alone.
    struct Case
    {
        // An empty reason accepts any message, because find("") succeeds on every string. The
        // check that the error is longer than its prefix still demands some explanation.
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
        bool checkRefuses;
    };
    const Case cases[] = {
        {"empty", {}, "not a PNG", true},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "not a PNG", true},
        {"signature only", std::vector<std::uint8_t>(good.begin(), good.begin() + 8), "truncated", true},
        {"checksum mismatch", badChecksum, "CRC error", true},
        {"broken compressed data", badPixels, "", false},
        {"width above 16384", wide, "20000 x 5 pixels is larger than 16384 x 16384", true},
        {"height above 16384", tall, "7 x 16385 pixels is larger than 16384 x 16384", true},
        {"16384 x 16384 in a few bytes", hugeAndShort, "too short for the image's size", false},
        {"no end chunk", noEnd, "truncated", true},
        {"bad bit depth", badDepth, "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(RasterImage::DecodePng(c.bytes, &error), nullptr);
        // rfind with position 0 can match only at the start, making this a prefix test.
        EXPECT_EQ(error.rfind("PNG image refused: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_GT(error.size(), std::strlen("PNG image refused: ")) << error;

        std::string checkError;
        int width = 0, height = 0;
        EXPECT_EQ(RasterImage::CheckPng(c.bytes, width, height, &checkError), !c.checkRefuses);
        if (c.checkRefuses)
            EXPECT_EQ(checkError.rfind("PNG image refused: ", 0), 0u) << checkError;
    }
    int width = 0, height = 0;
    EXPECT_TRUE(RasterImage::CheckPng(good, width, height));
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 5);
}

TEST(PngDecoding, every_truncation_is_refused)
{
    for (bool interlaced : {false, true})
    {
        const std::vector<std::uint8_t> good = EncodePng(7, 5, SamplePixels(), {PngLayout::Palette8, interlaced});
        // Stops one byte short of the full file, so even a cut inside the end chunk's checksum
        // must be refused.
        for (std::size_t length = 0; length < good.size(); ++length)
        {
            std::string error;
            const std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_EQ(RasterImage::DecodePng(cut, &error), nullptr) << "cut at " << length;
            EXPECT_FALSE(error.empty());
            int width = 0, height = 0;
            EXPECT_FALSE(RasterImage::CheckPng(cut, width, height)) << "cut at " << length;
        }
    }
}

TEST(PngDecoding, files_decode_like_memory_and_missing_files_say_so)
{
    Testing::TempFolder folder;
    const std::vector<std::uint8_t> png = EncodePng(7, 5, SamplePixels());
    // Building the string from iterators keeps the zero bytes in the PNG data, which a C string
    // would cut off.
    const std::string path = folder.WriteFile("atlas.png", std::string(png.begin(), png.end()));
    const auto image = RasterImage::DecodePngFile(path);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(ImagePixels(*image), SamplePixels());

    std::string error;
    EXPECT_EQ(RasterImage::DecodePngFile(folder.Path() + "/missing.png", &error), nullptr);
    EXPECT_NE(error.find("missing.png"), std::string::npos) << error;
    EXPECT_EQ(RasterImage::DecodePngFile(folder.Path(), &error), nullptr) << "a folder is not an image";
    const std::string text = folder.WriteFile("text.png", "not an image");
    EXPECT_EQ(RasterImage::DecodePngFile(text, &error), nullptr);
    EXPECT_NE(error.find("not a PNG"), std::string::npos) << error;
}

TEST(RasterImages, creation_checks_sizes_and_fills)
{
    EXPECT_EQ(RasterImage::Create(0, 5), nullptr);
    EXPECT_EQ(RasterImage::Create(5, -1), nullptr);
    EXPECT_EQ(RasterImage::Create(kMaxImageSide + 1, 1), nullptr);
    const auto image = RasterImage::Create(3, 2, 0x80FF0000);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Stride(), 12);
    EXPECT_EQ(ImagePixels(*image), std::vector<std::uint32_t>(6, 0x80FF0000));

    // Two rows of five words, for an image four pixels wide: a 20-byte stride with one padding
    // word per row.
    std::uint32_t memory[2 * 5] = {};
    EXPECT_EQ(RasterImage::CreateOver(4, 2, 12, memory), nullptr) << "stride below width * 4";
    // 18 bytes would hold the 16 bytes of a row, so only the whole-pixel rule rejects it.
    EXPECT_EQ(RasterImage::CreateOver(4, 2, 18, memory), nullptr) << "stride not whole pixels";
    EXPECT_EQ(RasterImage::CreateOver(4, 2, 20, nullptr), nullptr);
    auto over = RasterImage::CreateOver(4, 2, 20, memory);
    ASSERT_NE(over, nullptr);
    EXPECT_TRUE(over->SetPixel(3, 1, 0xFF123456));
    EXPECT_EQ(memory[5 + 3], 0xFF123456u) << "writes reach the caller's memory, rows a stride apart";
    memory[1] = 0x01020304;
    std::uint32_t read = 0;
    EXPECT_TRUE(over->GetPixel(1, 0, read));
    EXPECT_EQ(read, 0x01020304u);
    EXPECT_FALSE(over->GetPixel(4, 0, read)) << "the stride's padding is not part of the image";
}

TEST(RasterImages, areas_outside_the_image_give_nothing)
{
    auto image = RasterImage::DecodePng(EncodePng(7, 5, SamplePixels()));
    ASSERT_NE(image, nullptr);
    struct Area
    {
        int x, y, width, height;
        bool inside;
    };
    // Covers the last pixel, one step past each edge, and empty or negative sizes. In the INT_MAX
    // rows, x + width exceeds int; a wrapped sum would turn negative and seem to fit.
    const Area areas[] = {
        {0, 0, 7, 5, true},   {6, 4, 1, 1, true},          {2, 1, 3, 2, true},
        {0, 0, 8, 5, false},  {0, 0, 7, 6, false},         {-1, 0, 2, 2, false},
        {0, -1, 2, 2, false}, {7, 0, 1, 1, false},         {3, 3, 0, 1, false},
        {3, 3, 1, -1, false}, {INT_MAX, 0, INT_MAX, 1, false}, {1, 1, INT_MAX, INT_MAX, false},
    };
    for (const Area& a : areas)
    {
        SCOPED_TRACE(testing::Message() << a.x << "," << a.y << " " << a.width << "x" << a.height);
        EXPECT_EQ(image->ContainsArea(a.x, a.y, a.width, a.height), a.inside);
        const auto clone = image->CloneArea(a.x, a.y, a.width, a.height);
        EXPECT_EQ(clone != nullptr, a.inside);
        RasterImage::LockedArea locked;
        EXPECT_EQ(image->Lock(a.x, a.y, a.width, a.height, locked), a.inside);
        if (a.inside)
        {
            // A lock gives direct access to the image's own memory, so it starts at the area's
            // first pixel and keeps the full image's stride, while the clone is packed to its own
            // width.
            EXPECT_EQ(locked.first, image->Row(a.y) + a.x);
            EXPECT_EQ(locked.stride, 28);
            image->Unlock();
            ASSERT_EQ(clone->Width(), a.width);
            ASSERT_EQ(clone->Height(), a.height);
            EXPECT_EQ(clone->Stride(), a.width * 4);
            // Clone coordinates are relative to the area: for the area at (2, 1), clone pixel (0,
            // 0) is source index 1 * 7 + 2 = 9.
            for (int y = 0; y < a.height; ++y)
                for (int x = 0; x < a.width; ++x)
                    EXPECT_EQ(clone->Row(y)[x], SamplePixels()[(a.y + y) * 7 + a.x + x]);
        }
        // Holds for refused areas too: a failed Lock must not count, since no Unlock follows it.
        EXPECT_EQ(image->LockCount(), 0);
    }

    std::uint32_t pixel = 0xDEADBEEF;
    EXPECT_FALSE(image->GetPixel(7, 0, pixel));
    EXPECT_FALSE(image->GetPixel(0, -1, pixel));
    // A failed read must leave the output variable as it was.
    EXPECT_EQ(pixel, 0xDEADBEEFu);
    EXPECT_FALSE(image->SetPixel(-1, 0, 0));
    EXPECT_FALSE(image->SetPixel(0, 5, 0));
    EXPECT_EQ(ImagePixels(*image), SamplePixels()) << "writes outside changed nothing";
}

TEST(RasterImages, clones_are_independent_copies)
{
    auto image = RasterImage::DecodePng(EncodePng(7, 5, SamplePixels()));
    ASSERT_NE(image, nullptr);
    auto clone = image->CloneArea(1, 1, 2, 2);
    ASSERT_NE(clone, nullptr);
    clone->SetPixel(0, 0, 0);
    std::uint32_t original = 0;
    ASSERT_TRUE(image->GetPixel(1, 1, original));
    // Clone pixel (0, 0) came from image pixel (1, 1), index 8, which must survive the write to
    // the clone.
    EXPECT_EQ(original, SamplePixels()[8]);
}

} // namespace
