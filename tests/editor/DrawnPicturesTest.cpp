// The pictures the build draws into the program: every one decodes, every high-density twin is
// drawn at exactly twice its picture's size, and the drop cursors are what the pointer needs.
#include "platform/RasterImage.h"
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace
{

namespace Platform = VX::Platform;

// Decodes straight from the bytes of the resource entry. The tests check the pointer before they
// use the picture.
std::unique_ptr<Platform::RasterImage> Decode(const Platform::ResourceEntry& entry)
{
    return Platform::RasterImage::DecodePng({entry.data, entry.size});
}

// Installs the compiled resources for each test and puts an empty table in their place afterwards,
// so no test relies on what another installed.
class DrawnPictures : public ::testing::Test
{
protected:
    void SetUp() override { Platform::InstallResourceTable(Platform::GetCompiledResources()); }
    void TearDown() override { Platform::InstallResourceTable({}); }
};

TEST_F(DrawnPictures, every_image_has_a_twin_of_twice_its_size)
{
    // Indexed by name so that a twin can look up its single picture whatever their order in the
    // table.
    std::map<std::string, const Platform::ResourceEntry*> images;
    for (const Platform::ResourceEntry& entry : Platform::GetCompiledResources())
        if (entry.type == Platform::kImageResourceType)
            images[entry.name] = &entry;
    // With no pictures the loop would not run and the final count would compare 0 with 0.
    ASSERT_FALSE(images.empty());
    int twins = 0;
    for (const auto& [name, entry] : images)
    {
        const auto image = Decode(*entry);
        ASSERT_TRUE(image) << name;
        const std::string suffix = "_2X_PNG";
        // A name that is nothing but the suffix has no stem and is not taken for a twin, hence
        // "<=" and not "<".
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        // FOO_2X_PNG, for example, is paired with FOO_PNG.
        const std::string single = name.substr(0, name.size() - suffix.size()) + "_PNG";
        ASSERT_TRUE(images.count(single)) << name << " has no picture " << single;
        const auto small = Decode(*images[single]);
        ASSERT_TRUE(small) << single;
        EXPECT_EQ(image->Width(), 2 * small->Width()) << name;
        EXPECT_EQ(image->Height(), 2 * small->Height()) << name;
        ++twins;
    }
    // every picture but its twin has one
    EXPECT_EQ(2 * twins, static_cast<int>(images.size()));
}

TEST_F(DrawnPictures, drop_cursors_are_monochrome_with_the_arrow_tip_at_the_hot_spot)
{
    std::uint32_t firstPixels = 0;
    for (const char* name : {"102", "103"})
    {
        SCOPED_TRACE(name);
        const Platform::ResourceBytes bytes = Platform::FindResource(Platform::kCursorResourceType, name);
        ASSERT_TRUE(bytes.found);
        const auto image = Platform::RasterImage::DecodePng(bytes.Span());
        ASSERT_TRUE(image);
        ASSERT_EQ(image->Width(), 32);
        ASSERT_EQ(image->Height(), 32);
        // Multiplying by 31 before adding makes the hash depend on the order of the pixels, so the
        // same pixels in other places normally give another value. Unsigned overflow simply wraps.
        std::uint32_t hash = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                const std::uint32_t pixel = image->Row(y)[x];
                // Pixels carry alpha in the top byte, so the three values allowed are fully
                // transparent, opaque black and opaque white. Softened edges would fail here.
                ASSERT_TRUE(pixel == 0 || pixel == 0xFF000000 || pixel == 0xFFFFFFFF)
                    << std::hex << pixel << " at " << std::dec << x << ", " << y;
                hash = hash * 31 + pixel;
            }
        // the tip is drawn at (16, 8) and nothing lies above or left of it
        EXPECT_EQ(image->Row(8)[16], 0xFF000000u);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 32; ++x)
                EXPECT_EQ(image->Row(y)[x], 0u) << x << ", " << y;
        // Zero marks that no cursor has been hashed yet: the first pass stores its hash and the
        // second compares with it.
        if (firstPixels == 0)
            firstPixels = hash;
        else
            EXPECT_NE(hash, firstPixels) << "copy and move look alike";
    }
}

TEST_F(DrawnPictures, window_icon_is_an_opaque_square_picture)
{
    const Platform::ResourceBytes bytes = Platform::FindResource(Platform::kIconResourceType, "2002");
    ASSERT_TRUE(bytes.found);
    const auto image = Platform::RasterImage::DecodePng(bytes.Span());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Width(), image->Height());
    // The top byte is the alpha of the middle pixel, the one pixel whose opacity is checked.
    EXPECT_EQ(image->Row(image->Height() / 2)[image->Width() / 2] >> 24, 0xFFu);
}

} // namespace
