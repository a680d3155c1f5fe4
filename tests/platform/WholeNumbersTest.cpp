#include "platform/WholeNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{

using VX::Platform::FloorWithTolerance;
using VX::Platform::IsWhole;
using VX::Platform::kWholeRange;
using VX::Platform::RoundToInteger;
using VX::Platform::RoundToWhole;

// One ulp below a whole number lies within the tolerance; two do not.
double Below(double whole, int ulps)
{
    double v = whole;
    for (int i = 0; i < ulps; ++i)
        v = std::nextafter(v, -std::numeric_limits<double>::infinity());
    return v;
}

TEST(WholeNumbers, each_rounding_at_the_edges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double half51 = 0x1p51 + 0.5;
    struct Case
    {
        double value;
        double rounded;
        double floored;
        bool whole;
        std::int32_t integer;
    } cases[] = {
        {0.0, 0.0, 0.0, true, 0},
        {-0.0, -0.0, -0.0, true, 0},
        {0.5, 1.0, 0.0, false, 1},
        {-0.5, -1.0, -1.0, false, -1},
        {0.49999999999999994, 0.0, 0.0, false, 0},
        {-0.49999999999999994, -0.0, -1.0, false, 0},
        {2.5, 3.0, 2.0, false, 3},
        {-2.5, -3.0, -3.0, false, -3},
        {1e-300, 0.0, 0.0, false, 0},
        {-1e-300, -0.0, -1.0, false, 0},
        // just under a whole number: within the tolerance it counts as that number
        {Below(1.0, 1), 1.0, 1.0, false, 1},
        {Below(3.0, 1), 3.0, 3.0, false, 3},
        {Below(3.0, 2), 3.0, 2.0, false, 3},
        {3.0 - 1e-9, 3.0, 2.0, false, 3},
        {Below(-3.0, 1), -3.0, -3.0, false, -3},
        {Below(-3.0, 2), -3.0, -4.0, false, -3},
        {-2.9999999, -3.0, -3.0, false, -3},
        {half51, 0x1p51 + 1, 0x1p51 + 1, false, INT32_MAX}, // one ulp under at this size
        // the range's ends, and beyond
        {kWholeRange - 0.5, kWholeRange, kWholeRange, false, INT32_MAX},
        {kWholeRange, kWholeRange, kWholeRange, true, INT32_MAX},
        {-kWholeRange, -kWholeRange, -kWholeRange, true, INT32_MIN},
        {kWholeRange + 2, kWholeRange, kWholeRange, false, INT32_MAX},
        {-1e300, -kWholeRange, -kWholeRange, false, INT32_MIN},
        {inf, kWholeRange, kWholeRange, false, INT32_MAX},
        {-inf, -kWholeRange, -kWholeRange, false, INT32_MIN},
        {nan, 0.0, 0.0, false, 0},
        // the 32-bit ends
        {2147483646.5, 2147483647.0, 2147483646.0, false, INT32_MAX},
        {2147483647.5, 2147483648.0, 2147483647.0, false, INT32_MAX},
        {-2147483648.4, -2147483648.0, -2147483649.0, false, INT32_MIN},
        {-2147483648.5, -2147483649.0, -2147483649.0, false, INT32_MIN},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(RoundToWhole(c.value), c.rounded) << c.value;
        EXPECT_EQ(std::signbit(RoundToWhole(c.value)), std::signbit(c.rounded)) << c.value;
        EXPECT_EQ(FloorWithTolerance(c.value), c.floored) << c.value;
        EXPECT_EQ(std::signbit(FloorWithTolerance(c.value)), std::signbit(c.floored)) << c.value;
        EXPECT_EQ(IsWhole(c.value), c.whole) << c.value;
        EXPECT_EQ(RoundToInteger(c.value), c.integer) << c.value;
    }
}

// Layout and clipping round every edge: within the range these must be the library's own
// results to the bit (a negative zero included), and the floor beyond the tolerance too.
TEST(WholeNumbers, within_the_range_the_library_results_to_the_bit)
{
    for (const double v : {-0.3, 0.3, 1.5, -1.4999999999999998, 12345.75, -12345.75, 123456.49999999999,
                           -7.5000000000000009, 0x1p51 - 0.5, -(0x1p51 - 0.5), 0x1p40 + 0.5, -(0x1p40 + 0.5)})
    {
        EXPECT_EQ(RoundToWhole(v), std::round(v)) << v;
        EXPECT_EQ(std::signbit(RoundToWhole(v)), std::signbit(std::round(v))) << v;
        EXPECT_EQ(FloorWithTolerance(v), std::floor(v)) << v;
    }
    // an edge plus a width computed in doubles lands on the pixel it stands for
    EXPECT_EQ(FloorWithTolerance(0.7 + 0.1 + 0.2), 1.0);
}

} // namespace
