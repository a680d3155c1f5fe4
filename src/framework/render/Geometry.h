#pragma once
// Points and rectangles of the drawing interface, and the saturating conversions between
// their coordinate types. Plain values.

#include "framework/core/StringConversion.h"
#include "platform/WholeNumbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace VX
{

inline constexpr double kMaxFloatCoordinate = 8388608.0; // 2^23

// Toward zero, saturating at the 32-bit range (NaN gives the minimum).
inline std::int32_t TruncateToInteger(double value)
{
    if (std::isnan(value) || value <= -2147483648.0)
        return INT32_MIN;
    if (value >= 2147483647.0)
        return INT32_MAX;
    return static_cast<std::int32_t>(value);
}

inline std::int32_t SaturateToInteger(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

inline float ClampToFloatCoordinate(double value)
{
    if (std::isnan(value))
        return 0.0f;
    return static_cast<float>(std::clamp(value, -kMaxFloatCoordinate, kMaxFloatCoordinate));
}

template <class T>
struct PointT
{
    T x{};
    T y{};

    constexpr PointT() = default;
    constexpr PointT(T px, T py) : x(px), y(py) {}

    constexpr PointT operator+(const PointT& o) const { return {x + o.x, y + o.y}; }
    constexpr PointT operator-(const PointT& o) const { return {x - o.x, y - o.y}; }
    constexpr PointT operator-() const { return {-x, -y}; }
    constexpr bool operator==(const PointT&) const = default;

    // Each coordinate half away from zero, saturating.
    PointT<std::int32_t> RoundToInt() const { return {Platform::RoundToInteger(x), Platform::RoundToInteger(y)}; }
    PointT<double> ToDouble() const { return {Platform::ClampToWholeRange(x), Platform::ClampToWholeRange(y)}; }
    PointT<float> ToFloat() const { return {ClampToFloatCoordinate(x), ClampToFloatCoordinate(y)}; }

    // An int point moved by a double point rounded half away from zero.
    PointT& OffsetByRounded(const PointT<double>& p)
        requires std::is_same_v<T, std::int32_t>
    {
        x = SaturateToInteger(static_cast<std::int64_t>(x) + Platform::RoundToInteger(p.x));
        y = SaturateToInteger(static_cast<std::int64_t>(y) + Platform::RoundToInteger(p.y));
        return *this;
    }
};

// Origin and size (x, y, width, height).
template <class T>
struct RectT
{
    T x{};
    T y{};
    T width{};
    T height{};

    constexpr RectT() = default;
    constexpr RectT(T px, T py, T w, T h) : x(px), y(py), width(w), height(h) {}

    constexpr T Right() const { return x + width; }
    constexpr T Bottom() const { return y + height; }
    constexpr PointT<T> TopLeft() const { return {x, y}; }
    constexpr bool IsEmpty() const { return !(width > T{}) || !(height > T{}); }
    constexpr bool operator==(const RectT&) const = default;

    RectT<std::int32_t> RoundToInt() const
    {
        return {Platform::RoundToInteger(x), Platform::RoundToInteger(y), Platform::RoundToInteger(width),
                Platform::RoundToInteger(height)};
    }
    RectT<double> ToDouble() const
    {
        return {Platform::ClampToWholeRange(x), Platform::ClampToWholeRange(y), Platform::ClampToWholeRange(width),
                Platform::ClampToWholeRange(height)};
    }
    RectT<float> ToFloat() const
    {
        return {ClampToFloatCoordinate(x), ClampToFloatCoordinate(y), ClampToFloatCoordinate(width),
                ClampToFloatCoordinate(height)};
    }
};

using Point = PointT<std::int32_t>;
using Rect = RectT<std::int32_t>;

// How a bitmap fills a rectangle; the skins name them "Stretch", "Tile" and "Center".
enum class ResizeType : std::int32_t
{
    Stretch = 0,
    Tile = 1,
    Center = 2,
};

} // namespace VX
