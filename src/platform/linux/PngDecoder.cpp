// PNG decoding for RasterImage with libpng.
#include "platform/Files.h"
#include "platform/RasterImage.h"

#include <png.h>
#include <zlib.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

namespace VX::Platform
{
namespace
{

// A PNG file is read whole into memory; beyond this it is refused before reading.
constexpr std::int64_t kMaxPngFileSize = 256 << 20;
// Text, profile and other ancillary chunks are not needed; keep a bomb in one small.
constexpr png_alloc_size_t kMaxChunkSize = 8 << 20;
// Deflate packs at most about 1032 bytes into one; data shorter than the pixels over this ratio
// cannot hold them, and is refused before the image's memory is taken.
constexpr std::uint64_t kMaxDeflateRatio = 1100;

// position never passes size, so size - position in ReadFromMemory cannot wrap around.
struct MemoryReader
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
};

// A plain array, since the jump out of libpng runs no destructors.
struct ErrorState
{
    char message[200];
};

void ReadFromMemory(png_structp png, png_bytep out, size_t count)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // png_error does not return, so the copy below is reached only with enough bytes left.
    if (count > reader->size - reader->position)
        png_error(png, "the data ends before the image does (truncated)");
    std::memcpy(out, reader->data + reader->position, count);
    reader->position += count;
}

// libpng requires that its error handler does not return. The message is copied before the jump,
// because it may lie in a stack frame that the jump abandons; text beyond 199 characters is cut.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<ErrorState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

// Drops warnings, which libpng would print to standard error without a handler.
void OnPngWarning(png_structp, png_const_charp)
{
}

void SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

// Everything that lives across setjmp: plain data only, released by the caller.
struct DecodeState
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::uint32_t* pixels = nullptr;
    png_bytep* rows = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool tooLarge = false;
    ErrorState error{};
};

// 0 on success; libpng's failures come back through setjmp.
int RunDecode(DecodeState& state, MemoryReader& reader)
{
    // A libpng error brings control here a second time, with a value other than zero. What was
    // allocated by then hangs on state, which lives in DecodePng's frame, so it is still known and
    // can be released there.
    if (setjmp(png_jmpbuf(state.png)))
        return -1;

    png_set_read_fn(state.png, &reader, &ReadFromMemory);
    // A wrong checksum fails the image in critical and ancillary chunks alike.
    png_set_crc_action(state.png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_chunk_malloc_max(state.png, kMaxChunkSize);
    png_read_info(state.png, state.info);

    int bitDepth = 0;
    int colorType = 0;
    png_get_IHDR(state.png, state.info, &state.width, &state.height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    // Tested before memory is sized from these numbers. It returns without png_error, and tooLarge
    // makes DecodePng name the dimensions in its message.
    if (state.width > kMaxImageSide || state.height > kMaxImageSide)
    {
        state.tooLarge = true;
        return -1;
    }
    const std::uint64_t packedRowBytes = png_get_rowbytes(state.png, state.info);
    // Each row carries one filter byte before its packed pixels. An 8-bit RGBA image of 1000 x
    // 1000 unpacks to 4001 * 1000 = 4001000 bytes, so a file of 3637 bytes is refused and one of
    // 3638 goes on.
    if ((packedRowBytes + 1) * state.height > reader.size * kMaxDeflateRatio)
        png_error(state.png, "the data is too short for the image's size (truncated)");

    // The steps from here turn each PNG format into four channels of 8 bits, which the row size
    // check below relies on.
    if (bitDepth == 16)
        png_set_scale_16(state.png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(state.png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(state.png);
    // A tRNS chunk becomes a real alpha channel, so such an image must not get the filler below as
    // well.
    const bool transparency = png_get_valid(state.png, state.info, PNG_INFO_tRNS) != 0;
    if (transparency)
        png_set_tRNS_to_alpha(state.png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(state.png);
    // The pixel word 0xAARRGGBB in native order: B, G, R, A in memory on little-endian hosts.
    constexpr bool littleEndian = std::endian::native == std::endian::little;
    // An image without alpha gets opaque pixels. On a little-endian host red 0x11, green 0x22,
    // blue 0x33 is stored as 33 22 11 FF, which reads as the word 0xFF112233.
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !transparency)
        png_set_filler(state.png, 0xFF, littleEndian ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    if (littleEndian)
        png_set_bgr(state.png);
    else
        png_set_swap_alpha(state.png);
    png_set_interlace_handling(state.png);
    // Puts the conversions into effect; png_get_rowbytes gives the converted size only after this.
    png_read_update_info(state.png, state.info);
    // The row pointers lie width * 4 bytes apart, so a longer row would run over the next one and
    // past the end of the block.
    if (png_get_rowbytes(state.png, state.info) != static_cast<size_t>(state.width) * 4)
        png_error(state.png, "unexpected row size after conversion");

    // Widened before multiplying, as the product of two 32-bit numbers could wrap.
    const std::size_t count = static_cast<std::size_t>(state.width) * state.height;
    state.pixels = new (std::nothrow) std::uint32_t[count];
    // An exception would leave without releasing libpng's structs; a null pointer takes the same
    // way out as the other failures.
    state.rows = new (std::nothrow) png_bytep[state.height];
    if (!state.pixels || !state.rows)
        png_error(state.png, "not enough memory for the image");
    for (png_uint_32 y = 0; y < state.height; ++y)
        state.rows[y] = reinterpret_cast<png_bytep>(state.pixels + static_cast<std::size_t>(y) * state.width);
    png_read_image(state.png, state.rows);
    // Reads up to IEND, so data cut after the pixels is refused too.
    png_read_end(state.png, nullptr);
    return 0;
}

} // namespace

std::unique_ptr<RasterImage> RasterImage::DecodePng(std::span<const std::uint8_t> bytes, std::string* error)
{
    // The size comes first, because png_sig_cmp reads eight bytes.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
    {
        SetError(error, "PNG image refused: the data is not a PNG image");
        return nullptr;
    }
    DecodeState state;
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state.error, &OnPngError, &OnPngWarning);
    if (state.png)
        state.info = png_create_info_struct(state.png);
    if (!state.png || !state.info)
    {
        png_destroy_read_struct(&state.png, nullptr, nullptr);
        SetError(error, "PNG image refused: libpng could not start");
        return nullptr;
    }
    MemoryReader reader{bytes.data(), bytes.size(), 0};
    const int result = RunDecode(state, reader);
    // Success and failure both pass here, so the structs, the row table and the pixels have one
    // place of release. Pointers that were never set are null, which delete[] accepts.
    png_destroy_read_struct(&state.png, &state.info, nullptr);
    delete[] state.rows;
    std::unique_ptr<std::uint32_t[]> owned(state.pixels);
    if (result != 0)
    {
        if (state.tooLarge)
            SetError(error, "PNG image refused: " + std::to_string(state.width) + " x " + std::to_string(state.height) +
                                " pixels is larger than " + std::to_string(kMaxImageSide) + " x " +
                                std::to_string(kMaxImageSide));
        else
            SetError(error, std::string("PNG image refused: ") + state.error.message);
        return nullptr;
    }
    const int width = static_cast<int>(state.width);
    // Taken before the call below, whose arguments are evaluated in no fixed order: owned might
    // already be emptied by the move.
    std::uint32_t* pixels = owned.get();
    return std::unique_ptr<RasterImage>(
        new RasterImage(width, static_cast<int>(state.height), width * 4, pixels, std::move(owned)));
}

// Walks the chunks and their checksums without unpacking a pixel, so DecodePng can still refuse
// data that passes. The width and height are set once the header is accepted, even if a later
// chunk fails. Bytes after IEND are not looked at.
bool RasterImage::CheckPng(std::span<const std::uint8_t> bytes, int& width, int& height, std::string* error)
{
    // PNG numbers are big-endian: 00 00 01 00 gives 256. The caller makes sure that four bytes are
    // there.
    const auto word = [&](std::size_t at) {
        return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
               static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    const auto refuse = [&](const std::string& why) {
        SetError(error, "PNG image refused: " + why);
        return false;
    };
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
        return refuse("the data is not a PNG image");
    bool header = false;
    bool data = false;
    for (std::size_t at = 8;;)
    {
        // An empty chunk takes 12 bytes: length, type and checksum of four each. at never exceeds
        // the size, so the subtraction cannot wrap.
        if (bytes.size() - at < 12)
            return refuse("the data ends before the image does (truncated)");
        const std::uint32_t length = word(at);
        // PNG limits a length to 31 bits. It is compared with what remains, not added to at, so
        // that no sum can overflow.
        if (length > 0x7FFFFFFFu || bytes.size() - at - 12 < length)
            return refuse("the data ends before the image does (truncated)");
        const std::uint8_t* type = bytes.data() + at + 4;
        // The checksum covers the type and the data but not the length field, hence length + 4
        // bytes from type.
        const auto crc = static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), type, length + 4));
        if (crc != word(at + 8 + length))
            return refuse("a chunk's checksum is wrong");
        const std::string_view name(reinterpret_cast<const char*>(type), 4);
        if (!header)
        {
            if (name != "IHDR" || length != 13)
                return refuse("the image header is missing");
            const std::uint32_t w = word(at + 8);
            const std::uint32_t h = word(at + 12);
            if (w == 0 || h == 0)
                return refuse("the image has no pixels");
            if (w > kMaxImageSide || h > kMaxImageSide)
                return refuse(std::to_string(w) + " x " + std::to_string(h) + " pixels is larger than " +
                              std::to_string(kMaxImageSide) + " x " + std::to_string(kMaxImageSide));
            width = static_cast<int>(w);
            height = static_cast<int>(h);
            header = true;
        }
        else if (name == "IDAT")
            data = true;
        else if (name == "IEND")
            return data || refuse("the image has no pixel data");
        // IHDR at 8 with 13 bytes of data puts the next chunk at 8 + 12 + 13 = 33.
        at += 12 + static_cast<std::size_t>(length);
    }
}

std::unique_ptr<RasterImage> RasterImage::DecodePngFile(const std::string& path, std::string* error)
{
    const int descriptor = OpenFile(path, FileOpenMode{});
    if (descriptor < 0)
    {
        SetError(error, "PNG image refused: cannot open " + path);
        return nullptr;
    }
    const std::int64_t size = GetFileSize(descriptor);
    std::vector<std::uint8_t> bytes;
    // A negative size means that it could not be told. An empty file passes here and is refused by
    // DecodePng for its missing signature.
    bool read = size >= 0 && size <= kMaxPngFileSize;
    if (read)
    {
        bytes.resize(static_cast<std::size_t>(size));
        std::size_t done = 0;
        // A read may deliver less than asked, so it goes on until the buffer is full. Getting
        // nothing before that, as when the file shrank meanwhile, counts as a failure.
        while (read && done < bytes.size())
        {
            const std::int64_t n = ReadFile(descriptor, bytes.data() + done, bytes.size() - done);
            read = n > 0;
            done += read ? static_cast<std::size_t>(n) : 0;
        }
    }
    CloseFile(descriptor);
    if (!read)
    {
        SetError(error, size > kMaxPngFileSize ? "PNG image refused: " + path + " is too large"
                                               : "PNG image refused: cannot read " + path);
        return nullptr;
    }
    return DecodePng(bytes, error);
}

} // namespace VX::Platform
