#pragma once
// The arithmetic placement rests on, beside the rounding of platform/WholeNumbers.h and the
// 32-bit and float conversions of render/Geometry.h.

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
