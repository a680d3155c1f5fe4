/*
 * Builds 32-bit images over memory they own or memory the caller lends, and gives access to their
 * pixels. Areas and single pixels are tested by ContainsArea before the unchecked Row turns them
 * into addresses. Locking only counts: it hands out a pointer into the image and holds no other
 * access back.
 */
#include "platform/RasterImage.h"

#include <algorithm>
#include <cassert>
#include <new>

namespace VX::Platform
{

RasterImage::RasterImage(int width, int height, int stride, std::uint32_t* pixels, std::unique_ptr<std::uint32_t[]> owned)
    : m_width(width), m_height(height), m_stride(stride), m_pixels(pixels), m_owned(std::move(owned))
{
}

RasterImage::~RasterImage()
{
    assert(m_locks == 0 && "an image is destroyed while locked");
}

std::unique_ptr<RasterImage> RasterImage::Create(int width, int height, std::uint32_t argb)
{
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide)
        return nullptr;
    // Both sides are at most 16384 here, so the count stays within 268435456 and width * 4 below
    // fits an int.
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::unique_ptr<std::uint32_t[]> owned(new (std::nothrow) std::uint32_t[count]);
    if (!owned)
        return nullptr;
    std::fill_n(owned.get(), count, argb);
    // Taken before the call, because the owned parameter may be initialised first and would leave
    // owned.get() null.
    std::uint32_t* pixels = owned.get();
    return std::unique_ptr<RasterImage>(new RasterImage(width, height, width * 4, pixels, std::move(owned)));
}

std::unique_ptr<RasterImage> RasterImage::CreateOver(int width, int height, int stride, std::uint32_t* pixels)
{
    // Dividing the stride avoids an overflow of width * 4, and a negative stride fails too. For
    // width 100, 400 passes while 396 and 402 do not.
    if (!pixels || width <= 0 || height <= 0 || stride % 4 != 0 || stride / 4 < width)
        return nullptr;
    return std::unique_ptr<RasterImage>(new RasterImage(width, height, stride, pixels, nullptr));
}

bool RasterImage::ContainsArea(int x, int y, int width, int height) const
{
    // 64-bit sums: a huge x plus a huge width must not wrap into the image.
    return width > 0 && height > 0 && x >= 0 && y >= 0 &&
           static_cast<std::int64_t>(x) + width <= m_width && static_cast<std::int64_t>(y) + height <= m_height;
}

std::unique_ptr<RasterImage> RasterImage::CloneArea(int x, int y, int width, int height) const
{
    if (!ContainsArea(x, y, width, height))
        return nullptr;
    // Create applies kMaxImageSide, so a larger area of a CreateOver image gives null. The copy's
    // rows are packed, hence the copying row by row.
    std::unique_ptr<RasterImage> copy = Create(width, height);
    if (!copy)
        return nullptr;
    for (int row = 0; row < height; ++row)
        std::copy_n(Row(y + row) + x, width, copy->Row(row));
    return copy;
}

bool RasterImage::Lock(int x, int y, int width, int height, LockedArea& area)
{
    if (!ContainsArea(x, y, width, height))
        return false;
    area.first = Row(y) + x;
    area.width = width;
    area.height = height;
    area.stride = m_stride;
    ++m_locks;
    return true;
}

void RasterImage::Unlock()
{
    assert(m_locks > 0 && "unlocking an image that is not locked");
    // With asserts compiled out, this keeps an unpaired call from making the count negative.
    if (m_locks > 0)
        --m_locks;
}

bool RasterImage::GetPixel(int x, int y, std::uint32_t& argb) const
{
    if (!ContainsArea(x, y, 1, 1))
        return false;
    argb = Row(y)[x];
    return true;
}

bool RasterImage::SetPixel(int x, int y, std::uint32_t argb)
{
    if (!ContainsArea(x, y, 1, 1))
        return false;
    Row(y)[x] = argb;
    return true;
}

} // namespace VX::Platform
