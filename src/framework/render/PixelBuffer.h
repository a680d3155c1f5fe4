#pragma once
// A picture of plain pixels (glyph images, glyph atlases): width and height in pixels, rows a
// stride of pixels apart, the pixels owned by the buffer. UI thread only.

#include "framework/core/RefCountedObject.h"
#include "framework/core/Result.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace VX
{

template <class T>
class LPixelBuffer : public virtual LRefCountedObject
{
public:
    // With data, stride x height pixels are copied from it; without, a stride of 0 becomes the
    // width rounded up to a multiple of 16 and the pixels start as zeros. Negative sizes count
    // as 0.
    static RCPtr<LPixelBuffer> Create(std::int32_t width, std::int32_t height, std::int32_t stride,
                                      const T* data = nullptr)
    {
        width = width < 0 ? 0 : width;
        height = height < 0 ? 0 : height;
        if (!data && stride == 0)
            stride = (width + 15) & ~15;
        stride = stride < width ? width : stride;
        RCPtr<LPixelBuffer> buffer(new LPixelBuffer(width, height, stride));
        if (data && !buffer->m_pixels.empty())
            std::memcpy(buffer->m_pixels.data(), data, buffer->m_pixels.size() * sizeof(T));
        return buffer;
    }

    std::int32_t GetWidth() const { return m_width; }
    std::int32_t GetHeight() const { return m_height; }
    std::int32_t GetStride() const { return m_stride; }
    T* GetData() { return m_pixels.data(); }
    const T* GetData() const { return m_pixels.data(); }

    // The pixel x + y * stride, or null when it lies outside the buffer.
    T* GetPixelAddress(std::int32_t x, std::int32_t y)
    {
        const std::int64_t at = static_cast<std::int64_t>(x) + static_cast<std::int64_t>(y) * m_stride;
        return x < 0 || y < 0 || at >= static_cast<std::int64_t>(m_pixels.size()) ? nullptr : m_pixels.data() + at;
    }
    const T* GetPixelAddress(std::int32_t x, std::int32_t y) const
    {
        return const_cast<LPixelBuffer*>(this)->GetPixelAddress(x, y);
    }

    // Keeps the rows that stay; added rows are zeros.
    VXRESULT SetHeight(std::int32_t rows)
    {
        if (rows < 0)
            return E_INVALIDARG;
        m_pixels.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(m_stride), T());
        m_height = rows;
        return 0;
    }

protected:
    LPixelBuffer(std::int32_t width, std::int32_t height, std::int32_t stride)
        : m_width(width), m_height(height), m_stride(stride),
          m_pixels(static_cast<std::size_t>(height) * static_cast<std::size_t>(stride), T())
    {
    }

private:
    std::int32_t m_width;
    std::int32_t m_height;
    std::int32_t m_stride;
    std::vector<T> m_pixels;
};

} // namespace VX
