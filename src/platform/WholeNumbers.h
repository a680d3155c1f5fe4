#pragma once
// Whole numbers from the doubles of geometry and values: one range, two tolerances and one
// function for each kind of rounding, for every layer (the Cairo canvas included). Plain
// arithmetic on the caller's thread.

#include <cmath>
#include <cstdint>

namespace VX::Platform
{

// Coordinates are kept within +-2^52: there every whole number is exact, and so is the sum of
// two; beyond, every double is whole already.
inline constexpr double kWholeRange = 0x1p52;
// A value less than this part of its own size below a whole number counts as that number: an
// edge plus a width computed in doubles may miss the whole number it stands for by an ulp.
inline constexpr double kWholeRelativeTolerance = 0x1p-52;
// A width or height at or below this is empty. Absolute, where the tolerance above is relative:
// clipping, layout and drawing agree on what is empty wherever the rectangle lies.
inline constexpr double kMaxEmptyExtent = 0x1p-52;

// Within the range; NaN gives 0.
inline double ClampToWholeRange(double value)
{
    if (!(value >= -kWholeRange)) // also NaN
        return value != value ? 0.0 : -kWholeRange;
    return value > kWholeRange ? kWholeRange : value;
}

// Whole and within the range; NaN and the infinities are not.
inline bool IsWhole(double value)
{
    return std::fabs(value) <= kWholeRange && static_cast<double>(static_cast<std::int64_t>(value)) == value;
}

// Half away from zero to a whole number within the range; NaN gives 0. Within the range it is
// std::round to the bit (a negative zero stays), without the library call that layout and
// clipping would make for every control.
inline double RoundToWhole(double value)
{
    value = ClampToWholeRange(value);
    double whole = static_cast<double>(static_cast<std::int64_t>(value));
    if (whole == value)
        return value;
    if (std::fabs(value - whole) >= 0.5)
        whole += std::copysign(1.0, value);
    return std::copysign(whole, value);
}

// Down to a whole number within the range, except that a value within the tolerance below a
// whole number counts as that number; NaN gives 0.
inline double FloorWithTolerance(double value)
{
    value = ClampToWholeRange(value);
    const double toward = static_cast<double>(static_cast<std::int64_t>(value));
    if (toward == value)
        return value;
    const double down = toward > value ? toward - 1.0 : toward;
    // Both within a factor of two of each other near a whole number, so the gap is exact.
    if (down + 1.0 - value < std::fabs(value) * kWholeRelativeTolerance)
        return down + 1.0;
    return down;
}

// Half away from zero, saturating at the 32-bit range; NaN gives 0, as in the roundings above,
// so a size or margin that is not a number comes out empty rather than hugely negative.
inline std::int32_t RoundToInteger(double value)
{
    if (value != value)
        return 0;
    if (value < -2147483648.0)
        return INT32_MIN;
    if (value > 2147483647.0)
        return INT32_MAX;
    return static_cast<std::int32_t>(RoundToWhole(value));
}

} // namespace VX::Platform
