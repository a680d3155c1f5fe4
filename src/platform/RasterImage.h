#pragma once
// A 32-bit image in straight (not premultiplied) ARGB: pixel (x, y) is the 32-bit word
// 0xAARRGGBB, in native byte order, at the first pixel + y * stride + x * 4 bytes. Decoded
// images have stride = width * 4. An image is used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace VX::Platform
{

// Larger PNG images are refused: no skin needs them, and a damaged header must not make the
// decoder allocate gigabytes.
inline constexpr int kMaxImageSide = 16384;

class RasterImage
{
public:
    // Decoding. Null, with error (when given) saying why, for data that is not a whole, sound
    // PNG (bad signature, checksum or compressed data, missing chunks, truncated), or whose
    // width or height is above kMaxImageSide. No partial image is ever returned.
    static std::unique_ptr<RasterImage> DecodePng(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
    static std::unique_ptr<RasterImage> DecodePngFile(const std::string& path, std::string* error = nullptr);
    // What can be told without decoding: the signature, a sound header first (its size within
    // kMaxImageSide), every chunk whole with a right checksum, image data, and the end chunk.
    // False, with error (when given) saying why, when DecodePng would refuse the data for any
    // of these; data passing it may still hold unreadable compressed pixels.
    static bool CheckPng(std::span<const std::uint8_t> bytes, int& width, int& height, std::string* error = nullptr);

    // An image with its own memory, every pixel argb. Null when a side is not above 0 or above
    // kMaxImageSide.
    static std::unique_ptr<RasterImage> Create(int width, int height, std::uint32_t argb = 0);
    // An image over the caller's memory, which must outlive it; stride is in bytes, at least
    // width * 4 and a multiple of 4. Null for bad sizes or no memory.
    static std::unique_ptr<RasterImage> CreateOver(int width, int height, int stride, std::uint32_t* pixels);

    ~RasterImage();
    RasterImage(const RasterImage&) = delete;
    RasterImage& operator=(const RasterImage&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Stride() const { return m_stride; }

    // True when the area is not empty and lies wholly inside the image.
    bool ContainsArea(int x, int y, int width, int height) const;

    // A copy of an area with its own memory; null unless ContainsArea.
    std::unique_ptr<RasterImage> CloneArea(int x, int y, int width, int height) const;

    // Direct access to an area of the image's own memory: first is pixel (x, y); rows are
    // stride bytes apart. Locks may overlap; every successful lock is paired with Unlock, and
    // the image must not be destroyed while locked. False, and no lock, unless ContainsArea.
    struct LockedArea
    {
        std::uint32_t* first = nullptr;
        int width = 0;
        int height = 0;
        int stride = 0;
    };
    bool Lock(int x, int y, int width, int height, LockedArea& area);
    void Unlock();
    int LockCount() const { return m_locks; }

    // False (and argb left alone) outside the image.
    bool GetPixel(int x, int y, std::uint32_t& argb) const;
    // Writes outside the image are dropped; false then.
    bool SetPixel(int x, int y, std::uint32_t argb);

    // Pixel (x, y) without checks, for loops that checked their area.
    std::uint32_t* Row(int y) { return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(m_pixels) + static_cast<std::ptrdiff_t>(y) * m_stride); }
    const std::uint32_t* Row(int y) const { return const_cast<RasterImage*>(this)->Row(y); }

private:
    RasterImage(int width, int height, int stride, std::uint32_t* pixels, std::unique_ptr<std::uint32_t[]> owned);

    int m_width;
    int m_height;
    int m_stride;
    std::uint32_t* m_pixels;
    std::unique_ptr<std::uint32_t[]> m_owned;
    int m_locks = 0;
};

} // namespace VX::Platform
