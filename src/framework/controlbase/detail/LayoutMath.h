#pragma once
// The arithmetic placement rests on. Coordinates are doubles kept within +-2^52, where every
// whole number is exact; the 32-bit and the +-2^23 (float) conversions live beside the points
// and rectangles in render/Geometry.h.

#include "framework/render/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace VX::detail
{

// A point's coordinate on an axis: 0 X, 1 Y.
inline double OnAxis(const PointT<double>& point, std::int32_t axis)
{
    return axis == 0 ? point.x : point.y;
}

inline double& OnAxis(PointT<double>& point, std::int32_t axis)
{
    return axis == 0 ? point.x : point.y;
}

// Half away from zero to a whole number, within +-2^52; NaN gives 0.
inline double RoundHalfAway(double value)
{
    return RoundToWhole(ClampToDoubleCoordinate(value));
}

// Down to a whole number, except that a value less than 2^-52 of its own size below a whole
// number counts as that number: the sum of an edge and a width computed in doubles may miss
// the whole number it stands for by an ulp, and must not lose a pixel for it. Within +-2^52;
// NaN gives 0.
inline double FloorWithTolerance(double value)
{
    value = ClampToDoubleCoordinate(value);
    const double up = std::ceil(value);
    if (up != value && up - value < std::fabs(value) * kCoordinateEpsilon)
        return up;
    return std::floor(value);
}

// The overlap of two origin-size rectangles; where they do not meet, an empty rectangle at the
// larger left and top.
inline RectT<double> IntersectRects(const RectT<double>& a, const RectT<double>& b)
{
    const double left = std::max(a.x, b.x);
    const double top = std::max(a.y, b.y);
    const double right = std::min(a.x + a.width, b.x + b.width);
    const double bottom = std::min(a.y + a.height, b.y + b.height);
    return {left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)};
}

// Up to a whole number, saturating at the 32-bit range (NaN gives the minimum).
inline std::int32_t CeilToInteger(double value)
{
    return TruncateToInteger(std::isnan(value) ? value : std::ceil(value));
}

} // namespace VX::detail
