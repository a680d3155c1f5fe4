/*
 * Pins the exact numeric results of the colour, geometry and polyline types, mostly with tables of
 * inputs and expected values. Colours go through packing, unpacking and text parsing, points and
 * rectangles through rounding and range limits, and polylines through their handles and change
 * flags. The tests share no state, so they can run in any order.
 */
#include "framework/render/Color.h"
#include "framework/render/Geometry.h"
#include "framework/render/Polyline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace
{

using VX::Color;

TEST(Color, packs_and_unpacks_with_rounding_and_clamping)
{
    struct Case
    {
        Color color;
        std::uint32_t argb;
    } cases[] = {
        {Color(0.5f, 0.0f, 0.0f, 1.0f), 0xFF800000u}, // 127.5 rounds up
        {Color(1.0f, 1.0f, 1.0f, 1.0f), 0xFFFFFFFFu},
        {Color(2.0f, -1.0f, 0.25f, 0.0f), 0x00FF0040u}, // out of range clamps; 63.75 -> 64
        {Color(0.0f, 0.0f, 0.0f, 0.0f), 0x00000000u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.color.ToARGB(), c.argb) << std::hex << c.argb;

    // 0x80FF4000 holds alpha 0x80 = 128 and green 0x40 = 64; each byte is multiplied by
    // 0.003921569, about 1/255.
    const Color unpacked = Color::FromARGB(0x80FF4000u);
    EXPECT_FLOAT_EQ(unpacked.alpha, 128 * 0.003921569f);
    EXPECT_FLOAT_EQ(unpacked.red, 1.0f);
    EXPECT_FLOAT_EQ(unpacked.green, 64 * 0.003921569f);
    EXPECT_EQ(unpacked.blue, 0.0f);
    for (std::uint32_t argb : {0x00000000u, 0xFFFFFFFFu, 0x12345678u, 0x80FF4000u})
        EXPECT_EQ(Color::FromARGB(argb).ToARGB(), argb);
}

TEST(Color, parses_skin_text_by_its_length)
{
    const Color start(0.0f, 0.0f, 1.0f, 0.5f);
    struct Case
    {
        const char* text;
        bool changed;
        std::uint32_t argb; // after parsing from start
    } cases[] = {
        {"0x80", true, 0x800000FFu},       // alpha only
        {"FF0000", true, 0x80FF0000u},     // colour, alpha kept
        {"0XFF102030", true, 0xFF102030u}, // all four
        {"ff10203a", true, 0xFF10203Au},
        {"12345", false, start.ToARGB()},  // five digits change nothing
        {"0x", false, start.ToARGB()},
        {"", false, start.ToARGB()},
        {"0xGG0000", false, start.ToARGB()},
        {"0x123456789", false, start.ToARGB()},
    };
    for (const auto& c : cases)
    {
        Color narrow = start;
        EXPECT_EQ(narrow.Parse(c.text), c.changed) << c.text;
        EXPECT_EQ(narrow.ToARGB(), c.argb) << c.text;
        Color wide = start;
        wide.Parse(VX::String(c.text));
        EXPECT_EQ(wide, narrow) << c.text;
    }
    // The packed checks above can't tell a parsed alpha from a kept one: 0.5 packs to 127.5,
    // rounded to 128 = 0x80, the same byte as the text. The float can, since 128 * 0.003921569 is
    // about 0.502.
    Color alphaOnly = start;
    alphaOnly.Parse("0x80");
    EXPECT_FLOAT_EQ(alphaOnly.alpha, 128 * 0.003921569f);
    EXPECT_EQ(alphaOnly.blue, 1.0f);
}

TEST(Geometry, conversions_round_half_away_from_zero_and_saturate)
{
    struct Case
    {
        double value;
        std::int32_t rounded;
        std::int32_t truncated;
    } cases[] = {
        {2.5, 3, 2},
        {-2.5, -3, -2},
        {0.49999999999999994, 0, 0},
        {1e300, INT32_MAX, INT32_MAX},
        {-1e300, INT32_MIN, INT32_MIN},
        {2147483647.5, INT32_MAX, INT32_MAX},
        {-2147483648.5, INT32_MIN, INT32_MIN},
        {-2147483648.4, INT32_MIN, INT32_MIN},
        {2147483646.5, INT32_MAX, 2147483646},
        {-0.5, -1, 0},
        {std::nan(""), 0, INT32_MIN},
    };
    // 0.49999999999999994 is the largest double below 0.5; adding 0.5 and flooring would give 1
    // instead of 0. The two conversions differ on NaN: 0 when rounded, INT32_MIN when truncated.
    for (const auto& c : cases)
    {
        EXPECT_EQ(VX::Platform::RoundToInteger(c.value), c.rounded) << c.value;
        EXPECT_EQ(VX::TruncateToInteger(c.value), c.truncated) << c.value;
    }

    EXPECT_EQ(VX::PointT<double>(1e12, -1e12).ToFloat(), VX::PointT<float>(8388608.0f, -8388608.0f));
    EXPECT_EQ(VX::RectT<double>(1e60, 0, -1e60, 1).ToDouble(),
              VX::RectT<double>(VX::Platform::kWholeRange, 0, -VX::Platform::kWholeRange, 1));
    EXPECT_EQ(VX::RectT<double>(-0.5, 0.5, 1e12, 2.49).RoundToInt(), VX::Rect(-1, 1, INT32_MAX, 2));

    VX::Point p(INT32_MAX - 1, 10);
    // -2.5 becomes -3 before it is added, so 10 gives 7, where rounding the sum 7.5 would give 8.
    // The x sum would pass INT32_MAX and stops there instead of wrapping.
    p.OffsetByRounded({5.0, -2.5});
    EXPECT_EQ(p, VX::Point(INT32_MAX, 7));
}

TEST(Polyline, handles_are_addresses_and_changes_are_flagged)
{
    VX::PolylineT<float> a({{0, 0}, {1, 1}}, 2.0f);
    VX::PolylineT<float> b(a);
    EXPECT_NE(VX::PolylineT<float>::GetHandle(a), VX::PolylineT<float>::GetHandle(b));
    EXPECT_TRUE(a.IsChanged()) << "a new polyline must be built by every cache";
    a.SetChanged(false);
    a.AddPoint({2, 2});
    EXPECT_TRUE(a.IsChanged());
    // 0x34 is 0x12345 without its lowest four bits, cut to eight bits.
    EXPECT_EQ(VX::PolylineT<float>::GetHashBits(0x12345), 0x34u);

    VX::ColorRectListT<float> list;
    list.Add({0, 0, 1, 1}, 0xFF00FF00u);
    // Cleared first, so that the flag seen below can only come from SetScale.
    list.SetChanged(false);
    list.SetScale(2.0f, 3.0f);
    EXPECT_TRUE(list.IsChanged());
    EXPECT_EQ(list.GetColors().at(0), 0xFF00FF00u);
}

} // namespace
