/*
 * Checks loading, sharing, regions, pixel access and tinting of bitmaps against a small picture
 * whose pixels can be computed. AtlasPixel gives the colour expected at a position and AtlasPng
 * encodes the same colours; the fixture registers the result as a resource, and the tests load it
 * by name and compare pixels with the formula. Named bitmaps are shared through a cache that keeps
 * an entry only while someone holds the bitmap or a region of it. The tests therefore tint copies
 * or bitmaps of their own, and each fixture test must end with the cache empty.
 */
#include "framework/render/Bitmap.h"
#include "platform/Resources.h"
#include "platform/testing/PngEncoder.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace VX;
using Platform::Testing::EncodePng;

// The size keeps the channels of AtlasPixel apart: red reaches 47 * 5 = 235 and green 31 * 7 =
// 217. With a width above 52, red would pass 255 and spill into alpha.
constexpr int kAtlasWidth = 48;
constexpr int kAtlasHeight = 32;

// Every pixel differs; alpha runs through 0 with colour left in (straight alpha).
std::uint32_t AtlasPixel(int x, int y, std::uint32_t salt = 0)
{
    // The sum does pass a byte and wraps: at (47, 31) it is 235 + 93 = 328, which leaves 72.
    const std::uint32_t alpha = static_cast<std::uint32_t>(x * 5 + y * 3) & 0xFF;
    // The salt moves blue alone. At (3, 2), x ^ y is 1, so blue is 3 without salt and 4 with salt
    // 1; the other channels stay equal.
    return alpha << 24 | static_cast<std::uint32_t>(x * 5) << 16 | static_cast<std::uint32_t>(y * 7) << 8 |
           ((static_cast<std::uint32_t>(x ^ y) * 3 + salt) & 0xFF);
}

// Pixels go in row by row from the top. A salt of its own lets a test tell which of several
// pictures it got.
std::vector<std::uint8_t> AtlasPng(std::uint32_t salt = 0)
{
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < kAtlasHeight; ++y)
        for (int x = 0; x < kAtlasWidth; ++x)
            pixels.push_back(AtlasPixel(x, y, salt));
    return EncodePng(kAtlasWidth, kAtlasHeight, pixels);
}

// Packs the colour as alpha, red, green, blue from the high byte down, the layout AtlasPixel uses.
std::uint32_t PixelOf(const ConstRCPtr<LBitmap>& bitmap, int x, int y)
{
    return bitmap->GetPixel(x, y).ToARGB();
}

// The end colour and the coordinates are left at defaults, as a solid colorizer does not count as
// a gradient even when its two colours differ.
ConstRCPtr<LColorizer> Solid(Color color)
{
    return RCPtr<LColorizer>::New(L"tint", LColorizer::ColorType_Solid, color, Color(), 0.0f, 0.0f, 0.0f, 0.0f);
}

// The registration is a member, so the atlas can be loaded throughout the test body. TearDown runs
// after the body's locals are gone; a count above 0 there means that something else still holds a
// named bitmap.
class Bitmaps : public ::testing::Test
{
protected:
    Platform::ResourceRegistration m_atlas = Platform::RegisterResource("GDIPLUS", "Test Atlas.png", AtlasPng());

    void TearDown() override { EXPECT_EQ(LBitmap::GetNamedCacheCount(), 0u) << "a test left a named bitmap"; }

    // A private copy of the whole atlas, safe to tint.
    ConstRCPtr<LBitmap> AtlasCopy()
    {
        // The clone has an image of its own, so the named bitmap can be released on return while
        // the copy lives on.
        ConstRCPtr<LBitmap> atlas = LBitmap::LoadNamed(L"::Test Atlas.png");
        return atlas ? atlas->Clone() : nullptr;
    }
};

TEST_F(Bitmaps, a_resource_atlas_decodes_to_exact_straight_pixels)
{
    ConstRCPtr<LBitmap> atlas = LBitmap::LoadNamed(L"::Test Atlas.png");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->GetRect(), (RectT<std::int32_t>(0, 0, kAtlasWidth, kAtlasHeight)));
    EXPECT_TRUE(atlas->GetName() == L"::Test Atlas.png");
    // The name keeps the spelling of the load; the key is its upper-cased form, under which other
    // spellings find the same bitmap.
    EXPECT_TRUE(atlas->GetKey() == L"::TEST ATLAS.PNG");
    for (auto [x, y] : {std::pair{0, 0}, {47, 31}, {17, 9}, {5, 30}})
        EXPECT_EQ(PixelOf(atlas, x, y), AtlasPixel(x, y)) << x << "," << y;
    EXPECT_EQ(AtlasPixel(0, 0) >> 24, 0u);
    EXPECT_EQ(PixelOf(atlas, 0, 0), AtlasPixel(0, 0)) << "a transparent pixel keeps its colour";
    EXPECT_EQ(PixelOf(atlas, 48, 0), 0u) << "outside the image reads transparent black";
    EXPECT_EQ(PixelOf(atlas, 0, -1), 0u);
    // Coordinates this large would overflow an offset computed from them, so the bounds have to be
    // tested first.
    EXPECT_EQ(PixelOf(atlas, INT_MAX, INT_MAX), 0u);
}

TEST_F(Bitmaps, the_cache_shares_by_upper_cased_name_and_lets_go_on_the_last_release)
{
    ConstRCPtr<LBitmap> lower = LBitmap::LoadNamed(L"::test atlas.png");
    ConstRCPtr<LBitmap> upper = LBitmap::LoadNamed(L"::TEST ATLAS.PNG");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower.Get(), upper.Get());
    EXPECT_EQ(LBitmap::GetNamedCacheCount(), 1u);
    EXPECT_TRUE(LBitmap::IsNamedCached(L"::Test Atlas.png"));

    ConstRCPtr<LBitmap> part = lower->CreateSubBitmap(4, 4, 8, 8);
    // With both handles cleared, the region's hold on its parent is the only thing left that keeps
    // the atlas.
    lower = nullptr;
    upper = nullptr;
    EXPECT_TRUE(LBitmap::IsNamedCached(L"::Test Atlas.png")) << "a region of the atlas still holds it";
    part = nullptr;
    EXPECT_FALSE(LBitmap::IsNamedCached(L"::Test Atlas.png"));
    EXPECT_EQ(LBitmap::GetNamedCacheCount(), 0u);

    // Loading again decodes again: new bytes under the name show through.
    Platform::ResourceRegistration changed = Platform::RegisterResource("GDIPLUS", "TEST_ATLAS_PNG", AtlasPng(1));
    // The new resource is called TEST_ATLAS_PNG, yet this name finds it: case does not matter, and
    // the space and the dot match underscores. It also wins over the fixture's registration, which
    // is still in place.
    ConstRCPtr<LBitmap> again = LBitmap::LoadNamed(L"::Test Atlas.png");
    ASSERT_TRUE(again);
    EXPECT_EQ(PixelOf(again, 3, 2), AtlasPixel(3, 2, 1));
}

TEST_F(Bitmaps, a_missing_image_is_not_cached_and_is_looked_for_again)
{
    EXPECT_FALSE(LBitmap::LoadNamed(L"::Later.png"));
    EXPECT_EQ(LBitmap::GetNamedCacheCount(), 0u);
    const std::vector<std::uint8_t> whole = AtlasPng();
    // The first 60 bytes take in the 8-byte PNG signature and the 25-byte header chunk, so the
    // size can be read, but the picture's end is missing.
    const std::vector<std::uint8_t> broken(whole.begin(), whole.begin() + 60);
    {
        Platform::ResourceRegistration damaged = Platform::RegisterResource("GDIPLUS", "LATER_PNG", broken);
        EXPECT_FALSE(LBitmap::LoadNamed(L"::Later.png")) << "a truncated image is no image";
        // A whole picture now stands under the same name but another type, so a lookup that
        // ignored the type could have found it.
        Platform::ResourceRegistration otherType = Platform::RegisterResource("VXXML", "LATER_PNG", AtlasPng());
        EXPECT_FALSE(LBitmap::LoadNamed(L"::Later.png")) << "only image resources count";
    }
    // The registrations in the block have ended. This load can succeed only because the failed
    // ones before it left nothing behind under the name.
    Platform::ResourceRegistration registered = Platform::RegisterResource("GDIPLUS", "LATER_PNG", AtlasPng());
    EXPECT_TRUE(LBitmap::LoadNamed(L"::Later.png"));
    EXPECT_EQ(LBitmap::GetNamedCacheCount(), 0u) << "the temporary's release let it go";
}

// The first bytes of the image data replaced by a broken deflate header, its checksum made
// right again, so that only decoding the pixels can tell.
std::vector<std::uint8_t> WithBrokenPixels(std::vector<std::uint8_t> png)
{
    // Steps over the 8-byte signature, then from chunk to chunk. A chunk is a 4-byte length, a
    // 4-byte type, the data and a 4-byte checksum, hence the 12 bytes beside the data; the bound
    // keeps the length and type readable.
    for (std::size_t at = 8; at + 12 <= png.size();)
    {
        // PNG stores numbers with the high byte first.
        const std::uint32_t length = std::uint32_t(png[at]) << 24 | std::uint32_t(png[at + 1]) << 16 |
                                     std::uint32_t(png[at + 2]) << 8 | png[at + 3];
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0)
        {
            // 0x78 0x01 is a valid zlib header, so the damage comes just after it: 0xFF sets the
            // block type bits to 11, which deflate reserves, and inflating stops there.
            png[at + 8] = 0x78;
            png[at + 9] = 0x01;
            png[at + 10] = 0xFF;
            // The checksum covers the type and the data but not the length, so it starts at offset
            // 4 and runs for length + 4 bytes. It is written back with the high byte first, by
            // shifts of 24, 16, 8 and 0.
            const auto crc = static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), &png[at + 4], length + 4));
            for (int i = 0; i < 4; ++i)
                png[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
            return png;
        }
        at += 12 + length;
    }
    // Without an image data chunk there is nothing to damage, and the answer is empty.
    return {};
}

TEST_F(Bitmaps, a_resource_image_gets_its_pixels_at_their_first_use)
{
    ConstRCPtr<LBitmap> late;
    {
        Platform::ResourceRegistration gone = Platform::RegisterResource("GDIPLUS", "LATE_PNG", AtlasPng(3));
        // No pixel is read inside this block, so the first use comes after the registration has
        // ended.
        late = LBitmap::LoadNamed(L"::Late.png");
    }
    ASSERT_TRUE(late);
    EXPECT_EQ(PixelOf(late, 40, 20), AtlasPixel(40, 20, 3)) << "the resource going first takes nothing away";
    late = nullptr;

    // Only decoding tells these pixels are broken: the size is known at once, the image never comes.
    Platform::ResourceRegistration broken =
        Platform::RegisterResource("GDIPLUS", "BROKEN_PNG", WithBrokenPixels(AtlasPng()));
    ConstRCPtr<LBitmap> bitmap = LBitmap::LoadNamed(L"::Broken.png");
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetRect(), (RectT<std::int32_t>(0, 0, kAtlasWidth, kAtlasHeight)));
    // From here on the bitmap acts like one without an image: no drawable area, pixels that read 0
    // and no data to lock.
    EXPECT_EQ(bitmap->GetImage(), nullptr);
    EXPECT_FALSE(bitmap->HasDrawableArea());
    EXPECT_EQ(PixelOf(bitmap, 1, 1), 0u);
    EXPECT_EQ(bitmap->GetData(), nullptr);
}

// Pictures wait in line for one decoding thread; one asked for before its turn is decoded by its
// user, and one let go before its turn disturbs none of the others.
TEST_F(Bitmaps, pictures_decode_right_whichever_is_asked_for_first)
{
    // Keeps the registrations until the end of the test, so that number 6 can be loaded a second
    // time.
    std::vector<Platform::ResourceRegistration> resources;
    std::vector<ConstRCPtr<LBitmap>> bitmaps;
    constexpr std::uint32_t kCount = 12;
    for (std::uint32_t i = 0; i < kCount; ++i)
    {
        const std::string name = "QUEUED_" + std::to_string(i) + "_PNG";
        // A salt for each picture: pixels that reached the wrong bitmap would show in blue.
        resources.push_back(Platform::RegisterResource("GDIPLUS", name.c_str(), AtlasPng(10 + i)));
        bitmaps.push_back(LBitmap::LoadNamed(String::Format(L"::Queued %u.png", i)));
        ASSERT_TRUE(bitmaps.back()) << name;
    }
    // Number 6 is let go while it may still be waiting for its turn.
    bitmaps[kCount / 2] = nullptr;
    // Asks from 11 down to 0, against the loading order, so that the last pictures are wanted
    // first. Testing before the decrement lets the unsigned index reach 0 and stop.
    for (std::uint32_t i = kCount; i-- > 0;)
        if (bitmaps[i])
        {
            EXPECT_EQ(PixelOf(bitmaps[i], 7, 5), AtlasPixel(7, 5, 10 + i)) << i;
            EXPECT_EQ(PixelOf(bitmaps[i], 47, 31), AtlasPixel(47, 31, 10 + i)) << i;
        }
    // A picture loaded after the line emptied starts it again.
    const ConstRCPtr<LBitmap> again = LBitmap::LoadNamed(String::Format(L"::Queued %u.png", kCount / 2));
    ASSERT_TRUE(again);
    // Number 6 was registered with salt 10 + 6 = 16.
    EXPECT_EQ(PixelOf(again, 3, 3), AtlasPixel(3, 3, 10 + kCount / 2));
}

TEST_F(Bitmaps, names_without_the_resource_marker_are_files)
{
    Platform::Testing::TempFolder folder;
    const std::vector<std::uint8_t> png = AtlasPng(2);
    const std::string path = folder.WriteFile("Atlas File.png", std::string(png.begin(), png.end()));
    // The path has no leading double colon, so it is opened as a file; the salt 2 shows that the
    // pixels are not those of the registered atlas.
    ConstRCPtr<LBitmap> fromFile = LBitmap::LoadNamed(String(path.c_str()));
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(PixelOf(fromFile, 40, 20), AtlasPixel(40, 20, 2));
    EXPECT_FALSE(LBitmap::LoadNamed(String((folder.Path() + "/missing.png").c_str())));
    EXPECT_FALSE(LBitmap::LoadNamed(L":Test Atlas.png")) << "one colon is a file name";
    fromFile = nullptr;

    // A bitmap made directly loads the same way but is not cached.
    RCPtr<LBitmap> direct = RCPtr<LBitmap>::New(L"::Test Atlas.png", L"KEY");
    EXPECT_EQ(direct->GetWidth(), kAtlasWidth);
    // Construction cannot answer null as LoadNamed does, so a failed load shows as an empty
    // rectangle and a null image.
    RCPtr<LBitmap> failed = RCPtr<LBitmap>::New(L"::Nothing.png", L"KEY");
    EXPECT_EQ(failed->GetRect(), (RectT<std::int32_t>()));
    EXPECT_EQ(failed->GetImage(), nullptr);
}

TEST_F(Bitmaps, sub_bitmaps_show_regions_of_the_root_image)
{
    ConstRCPtr<LBitmap> atlas = LBitmap::LoadNamed(L"::Test Atlas.png");
    ASSERT_TRUE(atlas);
    // A width and height of 0 stand for the whole image, and the offset 5, 5 is then dropped.
    ConstRCPtr<LBitmap> whole = atlas->CreateSubBitmap(5, 5, 0, 0);
    EXPECT_EQ(whole->GetRect(), (RectT<std::int32_t>(0, 0, kAtlasWidth, kAtlasHeight)));

    ConstRCPtr<LBitmap> region = atlas->CreateSubBitmap(10, 4, 20, 12);
    ConstRCPtr<LBitmap> inner = region->CreateSubBitmap(3, 2, 5, 5);
    // Origins add up and count from the root image: 10 + 3 = 13 and 4 + 2 = 6.
    EXPECT_EQ(inner->GetRect(), (RectT<std::int32_t>(13, 6, 5, 5)));
    EXPECT_EQ(inner->GetParent().Get(), atlas.Get()) << "the chain is one step";
    EXPECT_EQ(LBitmap::GetHandle(inner), LBitmap::GetHandle(atlas));
    EXPECT_NE(LBitmap::GetHandle(atlas), 0);
    EXPECT_EQ(LBitmap::GetHandle(nullptr), 0);
    EXPECT_EQ(PixelOf(region, 0, 0), AtlasPixel(10, 4));
    // (4, 4) in the inner region is (13 + 4, 6 + 4) = (17, 10) in the atlas. The next read lies
    // far outside the 5 pixels of the region, but 13 + 30 = 43 is still inside the atlas width of
    // 48.
    EXPECT_EQ(PixelOf(inner, 4, 4), AtlasPixel(17, 10));
    EXPECT_EQ(PixelOf(inner, 30, 0), AtlasPixel(43, 6)) << "reads are bounded by the image, not the region";
    EXPECT_TRUE(inner->HasDrawableArea());
}

TEST_F(Bitmaps, regions_outside_the_image_give_no_pixels_and_no_lock)
{
    ConstRCPtr<LBitmap> atlas = AtlasCopy();
    ASSERT_TRUE(atlas);
    // Regions are not clipped: one column too many, 40 + 9 = 49 against 48, makes the whole region
    // undrawable. In the last entry x + width does not fit 32 bits, so the check must not rely on
    // that sum.
    const RectT<std::int32_t> outside[] = {
        {40, 0, 9, 4},       // one column past the right edge
        {0, 30, 4, 3},       // one row past the bottom
        {-1, 0, 4, 4},       // left of the image
        {48, 32, 1, 1},      // just past the corner
        {INT_MAX - 1, 0, 4, 4},
    };
    for (const auto& r : outside)
    {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.y << " " << r.width << "x" << r.height);
        ConstRCPtr<LBitmap> region = atlas->CreateSubBitmap(r.x, r.y, r.width, r.height);
        EXPECT_FALSE(region->HasDrawableArea());
        ConstRCPtr<LBitmap> clone = region->Clone();
        ASSERT_TRUE(clone);
        EXPECT_EQ(clone->GetImage(), nullptr) << "a clone outside has no image";
        EXPECT_EQ(clone->GetRect(), (RectT<std::int32_t>()));
        // Cloning such a region quietly gives an empty bitmap, while tinting or locking it throws.
        EXPECT_THROW(LBitmap::ApplyColorizer(region, Solid({1, 0, 0, 1}), 1.0f), std::runtime_error);
        EXPECT_THROW(LBitmapData(region, LBitmapData::LockMode_Read), std::runtime_error);
    }
    ConstRCPtr<LBitmap> unchanged = LBitmap::LoadNamed(L"::Test Atlas.png");
    for (int y = 0; y < kAtlasHeight; ++y)
        for (int x = 0; x < kAtlasWidth; ++x)
            ASSERT_EQ(PixelOf(atlas, x, y), AtlasPixel(x, y)) << "a refused tint wrote at " << x << "," << y;
}

TEST_F(Bitmaps, clones_copy_the_region_into_an_image_of_their_own)
{
    ConstRCPtr<LBitmap> atlas = LBitmap::LoadNamed(L"::Test Atlas.png");
    ASSERT_TRUE(atlas);
    ConstRCPtr<LBitmap> clone = atlas->CreateSubBitmap(6, 3, 9, 7)->Clone();
    EXPECT_EQ(clone->GetRect(), (RectT<std::int32_t>(0, 0, 9, 7)));
    EXPECT_FALSE(clone->GetParent());
    EXPECT_NE(LBitmap::GetHandle(clone), LBitmap::GetHandle(atlas));
    // 9 pixels of 4 bytes: the rows are packed to the clone's own width and do not keep the
    // atlas's 192 bytes.
    EXPECT_EQ(clone->GetImage()->Stride(), 9 * 4);
    EXPECT_EQ(PixelOf(clone, 0, 0), AtlasPixel(6, 3));
    // The last pixel of the clone: 6 + 8 = 14 and 3 + 6 = 9 in the atlas.
    EXPECT_EQ(PixelOf(clone, 8, 6), AtlasPixel(14, 9));
    // Unlike a region, which reads on into its parent, the clone ends at its own edge.
    EXPECT_EQ(PixelOf(clone, 9, 0), 0u);
}

TEST_F(Bitmaps, tinting_lays_the_colour_over_each_pixel_and_keeps_alpha)
{
    struct Case
    {
        const char* name;
        Color color;
        float alphaModifier;
        // Whole pixels with alpha in the high byte, before and after the tint.
        std::uint32_t before;
        std::uint32_t after;
    };
    // With a as the tint's alpha times the modifier, a channel becomes old * (1 - a) + tint * a,
    // and the pixel's alpha byte stays. For half blue, red goes from 200 to 100, green from 100 to
    // 50, and blue from 0 to 127.5, rounded to 128 or 0x80. In the case above 1, a would be 0.5 *
    // 3 = 1.5, and the result must stop at 0xFF instead of wrapping.
    const Case cases[] = {
        {"opaque red", {1, 0, 0, 1}, 1.0f, 0x4D649632, 0x4DFF0000},
        {"modifier 0 changes nothing", {1, 0, 0, 1}, 0.0f, 0x4D649632, 0x4D649632},
        {"half blue", {0, 0, 1, 0.5f}, 1.0f, 0x4DC86400, 0x4D643280},
        {"half blue through the modifier", {0, 0, 1, 1}, 0.5f, 0x4DC86400, 0x4D643280},
        {"transparent pixel", {0, 1, 0, 1}, 1.0f, 0x00123456, 0x0000FF00},
        {"modifier above 1 stays inside a byte", {1, 1, 1, 0.5f}, 3.0f, 0xFF808080, 0xFFFFFFFF},
        {"equal gradient colours are solid", {1, 0, 0, 1}, 1.0f, 0x10000000, 0x10FF0000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ConstRCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap({3, 2}, Color::FromARGB(c.before));
        // A gradient type with two equal colours is treated as solid, so each case passes here;
        // two different colours would throw a domain_error.
        ConstRCPtr<LColorizer> colorizer =
            RCPtr<LColorizer>::New(L"c", LColorizer::ColorType_LinearGradient, c.color, c.color, 0.f, 0.f, 1.f, 1.f);
        LBitmap::ApplyColorizer(bitmap, colorizer, c.alphaModifier);
        // The first and the last pixel of the 3 x 2 bitmap, so a tint that stopped early would
        // show.
        EXPECT_EQ(PixelOf(bitmap, 0, 0), c.after);
        EXPECT_EQ(PixelOf(bitmap, 2, 1), c.after);
    }
}

TEST_F(Bitmaps, tinting_a_region_changes_only_that_region)
{
    // The region's parent is the copy, so the tint lands in the copy's pixels and can be read back
    // through it.
    ConstRCPtr<LBitmap> atlas = AtlasCopy();
    ConstRCPtr<LBitmap> region = atlas->CreateSubBitmap(10, 5, 4, 3);
    LBitmap::ApplyColorizer(region, Solid({1, 0, 0, 1}), 1.0f);
    // Red at full strength replaces the colour but leaves the old alpha byte.
    EXPECT_EQ(PixelOf(atlas, 10, 5), (AtlasPixel(10, 5) & 0xFF000000) | 0x00FF0000);
    EXPECT_EQ(PixelOf(atlas, 13, 7), (AtlasPixel(13, 7) & 0xFF000000) | 0x00FF0000);
    // The region covers x 10 to 13 and y 5 to 7. These points lie one step outside it: left,
    // right, above and below.
    for (auto [x, y] : {std::pair{9, 5}, {14, 5}, {10, 4}, {13, 8}})
        EXPECT_EQ(PixelOf(atlas, x, y), AtlasPixel(x, y)) << x << "," << y;
    // The tint has given back the lock it needed for writing.
    EXPECT_EQ(atlas->GetImage()->LockCount(), 0);
}

TEST_F(Bitmaps, colorize_tints_a_clone_and_never_the_shared_bitmaps)
{
    ConstRCPtr<LBitmap> atlas = LBitmap::LoadNamed(L"::Test Atlas.png");
    ASSERT_TRUE(atlas);
    ConstRCPtr<LBitmap> content = atlas->CreateSubBitmap(2, 2, 6, 6);
    ConstRCPtr<LBitmap> mask = atlas->CreateSubBitmap(20, 10, 3, 4);
    const ConstRCPtr<LColorizer> red = Solid({1, 0, 0, 1});

    // With a content or a mask bitmap the result takes the size of that bitmap, and the 50 x 50
    // passed in does not count. The size is used only when both are null.
    ConstRCPtr<LBitmap> fromContent = LBitmap::Colorize(red, 1.0f, {50, 50}, content, nullptr);
    EXPECT_EQ(fromContent->GetRect(), (RectT<std::int32_t>(0, 0, 6, 6)));
    // Content begins at (2, 2), so pixel (1, 1) of the result comes from (3, 3) of the atlas.
    EXPECT_EQ(PixelOf(fromContent, 1, 1), (AtlasPixel(3, 3) & 0xFF000000) | 0x00FF0000);
    ConstRCPtr<LBitmap> fromMask = LBitmap::Colorize(red, 1.0f, {50, 50}, nullptr, mask);
    EXPECT_EQ(fromMask->GetRect(), (RectT<std::int32_t>(0, 0, 3, 4)));
    EXPECT_EQ(PixelOf(fromMask, 2, 3), (AtlasPixel(22, 13) & 0xFF000000) | 0x00FF0000);
    ConstRCPtr<LBitmap> filled = LBitmap::Colorize(Solid({0, 1, 0, 0.5f}), 0.5f, {4, 3}, nullptr, nullptr);
    EXPECT_EQ(filled->GetRect(), (RectT<std::int32_t>(0, 0, 4, 3)));
    // Nothing to tint, so a bitmap is filled: alpha 0.5 * 0.5 = 0.25, times 255 is 63.75, rounded
    // to 64 or 0x40.
    EXPECT_EQ(PixelOf(filled, 3, 2), 0x4000FF00u);
    // Content and mask together are refused.
    EXPECT_THROW(LBitmap::Colorize(red, 1.0f, {5, 5}, content, mask), std::domain_error);

    EXPECT_EQ(PixelOf(content, 1, 1), AtlasPixel(3, 3));
    EXPECT_EQ(PixelOf(mask, 2, 3), AtlasPixel(22, 13));
}

TEST_F(Bitmaps, filled_bitmaps_pack_the_colour)
{
    ConstRCPtr<LBitmap> filled = LBitmap::CreateFilledBitmap({5, 3}, Color(1.0f, 0.5f, 0.0f, 0.25f));
    EXPECT_EQ(filled->GetRect(), (RectT<std::int32_t>(0, 0, 5, 3)));
    EXPECT_EQ(filled->GetImage()->Stride(), 20);
    // Channels are rounded, not cut off: 0.25 * 255 = 63.75 gives 0x40 and 0.5 * 255 = 127.5 gives
    // 0x80.
    EXPECT_EQ(PixelOf(filled, 4, 2), 0x40FF8000u);
    ConstRCPtr<LBitmap> colorized = LBitmap::CreateColorizedBitmap(Solid({0, 0, 1, 0.5f}), 0.5f, {2, 2});
    EXPECT_EQ(PixelOf(colorized, 1, 1), 0x400000FFu) << "alpha times the modifier, rounded";
}

TEST_F(Bitmaps, failures_throw_the_known_texts)
{
    const ConstRCPtr<LColorizer> gradient = RCPtr<LColorizer>::New(
        L"g", LColorizer::ColorType_RadialGradient, Color(1, 0, 0, 1), Color(0, 0, 1, 1), 0.f, 0.f, 1.f, 1.f);
    const ConstRCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap({2, 2}, Color(0, 0, 0, 1));
    // A bitmap object without an image: it passes the test for null and is refused by a later
    // check with a text of its own.
    const ConstRCPtr<LBitmap> noImage = RCPtr<LBitmap>::New();
    struct Case
    {
        const char* name;
        std::function<void()> call;
        const char* text;
        // True if a domain_error is expected, false for a runtime_error.
        bool domain;
    };
    // The texts are compared character by character, so a change to any part of them, the number
    // at the end included, fails the test.
    const Case cases[] = {
        {"fill of no width", [] { LBitmap::CreateFilledBitmap({0, 5}, Color()); },
         "Runtime Error : VX::LBitmap::CreateFilledBitmap : Utilities\\Graphics\\Bitmap : Line 327", false},
        {"fill beyond the image limit", [] { LBitmap::CreateFilledBitmap({5, 20000}, Color()); },
         "Runtime Error : VX::LBitmap::CreateFilledBitmap : Utilities\\Graphics\\Bitmap : Line 327", false},
        {"colourised 0 x 10, size checked before the colouriser",
         [&] { LBitmap::CreateColorizedBitmap(gradient, 1.0f, {0, 10}); },
         "Runtime Error : VX::LBitmap::CreateColorizedBitmap : Utilities\\Graphics\\Bitmap : Line 298", false},
        {"colourised without a colouriser", [] { LBitmap::CreateColorizedBitmap(nullptr, 1.0f, {3, 3}); },
         "Runtime Error : VX::LBitmap::CreateColorizedBitmap : Utilities\\Graphics\\Bitmap : Line 298", false},
        {"gradient fill", [&] { LBitmap::CreateColorizedBitmap(gradient, 1.0f, {3, 3}); },
         "Domain Error : VX::LBitmap::CreateGradientFilledBitmap : Utilities\\Graphics\\Bitmap : Line 362", true},
        {"gradient tint", [&] { LBitmap::ApplyColorizer(bitmap, gradient, 1.0f); },
         "Domain Error : VX::LBitmap::CreateGradientFilledBitmap : Utilities\\Graphics\\Bitmap : Line 362", true},
        {"tint without a bitmap", [] { LBitmap::ApplyColorizer(nullptr, Solid({}), 1.0f); },
         "Runtime Error : VX::LBitmap::ApplyColorizer : Utilities\\Graphics\\Bitmap : Line 374", false},
        {"tint without a colouriser", [&] { LBitmap::ApplyColorizer(bitmap, nullptr, 1.0f); },
         "Runtime Error : VX::LBitmap::ApplyColorizer : Utilities\\Graphics\\Bitmap : Line 374", false},
        {"tint of a bitmap without image", [&] { LBitmap::ApplyColorizer(noImage, Solid({}), 1.0f); },
         "Runtime Error : VX::LBitmap::ApplyColorizer : Utilities\\Graphics\\Bitmap : Line 398", false},
        {"tint with a mask", [&] { LBitmap::ApplyColorizerWithMask(bitmap, Solid({}), 1.0f, bitmap); },
         "Domain Error : VX::LBitmap::ApplyColorizer : Utilities\\Graphics\\Bitmap : Line 444", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // domain_error derives from logic_error and not from runtime_error, so the order of the
        // two handlers does not matter. An exception of another type leaves the test body and
        // fails the test.
        try
        {
            c.call();
            ADD_FAILURE() << "no exception";
        }
        catch (const std::domain_error& e)
        {
            EXPECT_TRUE(c.domain);
            EXPECT_STREQ(e.what(), c.text);
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_FALSE(c.domain);
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

TEST_F(Bitmaps, pixel_data_addresses_rows_by_the_stride)
{
    ConstRCPtr<LBitmap> atlas = LBitmap::LoadNamed(L"::Test Atlas.png");
    ASSERT_TRUE(atlas);
    ConstRCPtr<LBitmap> region = atlas->CreateSubBitmap(8, 8, 4, 4);
    {
        // Asking the region locks the whole parent image, so the size and the addresses below
        // count from the atlas's corner and not from (8, 8).
        ConstRCPtr<LBitmapData> data = region->GetData();
        ASSERT_TRUE(data);
        EXPECT_EQ(data->GetBitmap().Get(), atlas.Get()) << "a region answers its parent's data";
        EXPECT_EQ(data->GetWidth(), kAtlasWidth);
        EXPECT_EQ(data->GetHeight(), kAtlasHeight);
        EXPECT_EQ(data->GetStride(), kAtlasWidth * 4);
        EXPECT_EQ(*data->GetPixelAddress(0, 0), AtlasPixel(0, 0));
        // With 192 bytes to a row, this pixel lies 5 * 192 + 7 * 4 = 988 bytes after the first.
        EXPECT_EQ(*data->GetPixelAddress(7, 5), AtlasPixel(7, 5));
        EXPECT_EQ(*data->GetPixelAddress(47, 31), AtlasPixel(47, 31));
        // The lock lasts as long as the data object, which goes at the end of this block.
        EXPECT_EQ(atlas->GetImage()->LockCount(), 1);
    }
    EXPECT_EQ(atlas->GetImage()->LockCount(), 0) << "the data's release unlocks";

    // Locking a region directly starts at its origin.
    ConstRCPtr<LBitmapData> regionData = RCPtr<LBitmapData>::New(region, LBitmapData::LockMode_Read);
    EXPECT_EQ(regionData->GetWidth(), 4);
    // (3, 2) in the region is (8 + 3, 8 + 2) = (11, 10) in the atlas.
    EXPECT_EQ(*regionData->GetPixelAddress(3, 2), AtlasPixel(11, 10));
}

TEST(Colorizers, store_their_fields_and_read_the_skin_words)
{
    const RCPtr<LColorizer> colorizer = RCPtr<LColorizer>::New(L"Accent", 2, Color(1, 0, 0, 1), Color(0, 1, 0, 1), 1.f,
                                                               2.f, 3.f, 4.f);
    EXPECT_TRUE(colorizer->ToString() == L"Accent");
    EXPECT_EQ(colorizer->GetColorType(), 2);
    EXPECT_EQ(colorizer->GetEndColor(), Color(0, 1, 0, 1));
    EXPECT_EQ(colorizer->GetEndY(), 4.f);
    // Being a gradient takes both a gradient type and two different colours. Type 1 with equal
    // colours fails the second condition, and type 0 with different colours the first.
    EXPECT_TRUE(colorizer->IsGradient());
    EXPECT_FALSE(RCPtr<LColorizer>::New(L"", 1, Color(1, 0, 0, 1), Color(1, 0, 0, 1), 0.f, 0.f, 0.f, 0.f)->IsGradient());
    EXPECT_FALSE(RCPtr<LColorizer>::New(L"", 0, Color(1, 0, 0, 1), Color(), 0.f, 0.f, 0.f, 0.f)->IsGradient());

    // The words are matched with their case, so "radialgradient" is not recognised and falls back
    // to 0, the same answer as for "Solid".
    EXPECT_EQ(LColorizer::ColorTypeFromText(L"LinearGradient"), 1);
    EXPECT_EQ(LColorizer::ColorTypeFromText(L"RadialGradient"), 2);
    EXPECT_EQ(LColorizer::ColorTypeFromText(L"radialgradient"), 0);
    EXPECT_EQ(LColorizer::ColorTypeFromText(L"Solid"), 0);
    EXPECT_EQ(LColorizer::ColorTypeFromText(L""), 0);
}

} // namespace
