#pragma once
// Point lists and coloured rectangle lists handed to the renderer. A renderer may cache what it
// builds from one under its handle (the object's address); the changed flag, set by every
// change and by construction, tells it to build again, and the renderer clears it when it
// consumes it. UI thread only.

#include "framework/render/Geometry.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace VX
{

namespace detail
{
// Cache buckets come from bits 4-11 of a handle: the low bits of an address are alignment.
inline unsigned HandleHashBits(const std::intptr_t& handle)
{
    return static_cast<unsigned>(handle >> 4) & 0xFFu;
}
} // namespace detail

template <class T>
class PolylineT
{
public:
    PolylineT() = default;
    explicit PolylineT(std::vector<PointT<T>> points, float penWidth = 1.0f)
        : m_points(std::move(points)), m_penWidth(penWidth)
    {
    }
    // A copy is another polyline to the caches.
    PolylineT(const PolylineT& other) : m_points(other.m_points), m_penWidth(other.m_penWidth) {}
    PolylineT& operator=(const PolylineT& other)
    {
        m_points = other.m_points;
        m_penWidth = other.m_penWidth;
        m_changed = true;
        return *this;
    }

    static std::intptr_t GetHandle(const PolylineT& polyline) { return reinterpret_cast<std::intptr_t>(&polyline); }
    static unsigned GetHashBits(const std::intptr_t& handle) { return detail::HandleHashBits(handle); }

    const std::vector<PointT<T>>& GetPoints() const { return m_points; }
    void SetPoints(std::vector<PointT<T>> points)
    {
        m_points = std::move(points);
        m_changed = true;
    }
    void AddPoint(const PointT<T>& point)
    {
        m_points.push_back(point);
        m_changed = true;
    }
    float GetPenWidth() const { return m_penWidth; }
    void SetPenWidth(float width)
    {
        m_penWidth = width;
        m_changed = true;
    }

    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }

private:
    std::vector<PointT<T>> m_points;
    float m_penWidth = 1.0f;
    bool m_changed = true;
};

template <class T>
class ColorRectListT
{
public:
    ColorRectListT() = default;
    ColorRectListT(const ColorRectListT& other)
        : m_rects(other.m_rects), m_colors(other.m_colors), m_scaleX(other.m_scaleX), m_scaleY(other.m_scaleY)
    {
    }
    ColorRectListT& operator=(const ColorRectListT& other)
    {
        m_rects = other.m_rects;
        m_colors = other.m_colors;
        m_scaleX = other.m_scaleX;
        m_scaleY = other.m_scaleY;
        m_changed = true;
        return *this;
    }

    static std::intptr_t GetHandle(const ColorRectListT& list) { return reinterpret_cast<std::intptr_t>(&list); }
    static unsigned GetHashBits(const std::intptr_t& handle) { return detail::HandleHashBits(handle); }

    // Rectangle and packed 0xAARRGGBB colour at the same index.
    void Add(const RectT<T>& rect, std::uint32_t argb)
    {
        m_rects.push_back(rect);
        m_colors.push_back(argb);
        m_changed = true;
    }
    void Clear()
    {
        m_rects.clear();
        m_colors.clear();
        m_changed = true;
    }
    std::size_t GetCount() const { return m_rects.size(); }
    const std::vector<RectT<T>>& GetRects() const { return m_rects; }
    const std::vector<std::uint32_t>& GetColors() const { return m_colors; }

    float GetScaleX() const { return m_scaleX; }
    float GetScaleY() const { return m_scaleY; }
    void SetScale(float x, float y)
    {
        m_scaleX = x;
        m_scaleY = y;
        m_changed = true;
    }

    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }

private:
    std::vector<RectT<T>> m_rects;
    std::vector<std::uint32_t> m_colors;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    bool m_changed = true;
};

} // namespace VX
