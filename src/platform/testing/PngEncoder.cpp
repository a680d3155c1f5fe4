/*
 * Turns ARGB words into a PNG held in memory. The size is checked first, a palette is gathered if
 * the layout needs one, and the pixels are repacked into rows of that layout. libpng then encodes
 * the rows and hands its output to a callback that appends to a vector. An error inside libpng
 * jumps back to the setjmp point, where the write struct is destroyed and the stored message is
 * thrown as std::runtime_error.
 */
#include "platform/testing/PngEncoder.h"

#include <png.h>

#include <map>
#include <stdexcept>

namespace VX::Platform::Testing
{
namespace
{

void Append(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void Flush(png_structp)
{
}

// libpng does not allow its error handler to return. The message is stored in the string given to
// png_create_write_struct before the jump, so the code at setjmp can still read it.
[[noreturn]] void OnError(png_structp png, png_const_charp message)
{
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp)
{
}

std::uint8_t Channel(std::uint32_t argb, int shift)
{
    return static_cast<std::uint8_t>(argb >> shift);
}

} // namespace

std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint32_t>& pixels, PngOptions options)
{
    // The cast widens the product before it is formed, so a large width times height does not
    // overflow int.
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height)
        throw std::runtime_error("PNG encoding failed: pixel count does not match the size");

    int colorType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    int channels = 4;
    switch (options.layout)
    {
    case PngLayout::Rgba8: break;
    case PngLayout::Rgb8: colorType = PNG_COLOR_TYPE_RGB; channels = 3; break;
    case PngLayout::Gray8: colorType = PNG_COLOR_TYPE_GRAY; channels = 1; break;
    case PngLayout::GrayAlpha8: colorType = PNG_COLOR_TYPE_GRAY_ALPHA; channels = 2; break;
    case PngLayout::Palette8: colorType = PNG_COLOR_TYPE_PALETTE; channels = 1; break;
    case PngLayout::Rgba16: bitDepth = 16; break;
    }

    std::map<std::uint32_t, int> paletteIndex;
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;
    // Entries are numbered by first appearance: pixels A, B, A give indices 0, 1, 0. The key is
    // the whole word, so one colour with two alphas takes two entries. The limit is 256 because an
    // index is stored in one byte.
    if (options.layout == PngLayout::Palette8)
    {
        for (std::uint32_t argb : pixels)
        {
            if (paletteIndex.count(argb))
                continue;
            if (palette.size() == 256)
                throw std::runtime_error("PNG encoding failed: more than 256 colours for a palette");
            paletteIndex[argb] = static_cast<int>(palette.size());
            palette.push_back({Channel(argb, 16), Channel(argb, 8), Channel(argb, 0)});
            paletteAlpha.push_back(Channel(argb, 24));
        }
    }

    // Three pixels wide, Rgb8 takes 3 * 3 * 1 = 9 bytes a row and Rgba16 takes 3 * 4 * 2 = 24.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * channels * (bitDepth / 8);
    std::vector<std::uint8_t> raw(rowBytes * height);
    for (int y = 0; y < height; ++y)
    {
        std::uint8_t* out = raw.data() + rowBytes * y;
        for (int x = 0; x < width; ++x)
        {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
            const std::uint8_t a = Channel(p, 24), r = Channel(p, 16), g = Channel(p, 8), b = Channel(p, 0);
            switch (options.layout)
            {
            case PngLayout::Rgba8: *out++ = r; *out++ = g; *out++ = b; *out++ = a; break;
            case PngLayout::Rgb8: *out++ = r; *out++ = g; *out++ = b; break;
            case PngLayout::Gray8: *out++ = g; break;
            case PngLayout::GrayAlpha8: *out++ = g; *out++ = a; break;
            case PngLayout::Palette8: *out++ = static_cast<std::uint8_t>(paletteIndex[p]); break;
            case PngLayout::Rgba16:
                for (std::uint8_t v : {r, g, b, a})
                {
                    *out++ = v; // v * 257 is v in both bytes
                    *out++ = v;
                }
                break;
            }
        }
    }

    // These objects are made ahead of setjmp, so a jump back skips no destructor and the throw
    // there cleans them up.
    std::vector<std::uint8_t> encoded;
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; ++y)
        rows[y] = raw.data() + rowBytes * y;
    std::string error;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, &OnError, &OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Covers both failures, as a null png leaves info null too; png_destroy_write_struct accepts a
    // pointer to null.
    if (!info)
    {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("PNG encoding failed: libpng could not start");
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG encoding failed: " + error);
    }
    png_set_write_fn(png, &encoded, &Append, &Flush);
    png_set_compression_level(png, options.compression);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth, colorType,
                 options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Both chunks must be set before png_write_info, which writes them ahead of the image data.
    // Alpha entry i belongs to palette entry i.
    if (!palette.empty())
    {
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        png_set_tRNS(png, info, paletteAlpha.data(), static_cast<int>(paletteAlpha.size()), nullptr);
    }
    png_write_info(png, info);
    // Takes the whole image at once, so libpng makes the seven Adam7 passes itself when
    // interlacing is on.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return encoded;
}

} // namespace VX::Platform::Testing
