/*
 * Walks a text through FreeType and hands its glyphs to an LGlyphProcessor, with pen position, box
 * and bitmap as far as the processor asks for them. All instances share one library and one cache
 * manager: the first constructor opens them and the last destructor closes them. Metrics and
 * rendering both start from LookUpSize, where the manager calls RequestFace for a face it does not
 * hold. File ids come from LFontFileInfo, so its folder scan has to run before any lookup.
 */
#include "framework/render/freetype/FreetypeFontRenderer.h"

#include "framework/render/FontFileInfo.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H
#include FT_GLYPH_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace VX
{

namespace
{

struct FreetypeState
{
    // Living LFreetypeFontRenderer instances, including those whose set-up failed.
    int users = 0;
    FT_Library library = nullptr;
    // Null means that no font can be looked up. The manager owns the caches made from it and frees
    // them with itself.
    FTC_Manager manager = nullptr;
    // Made as the cache set-up asks, never consulted: the walk loads glyphs itself.
    FTC_CMapCache charmaps = nullptr;
    FTC_ImageCache images = nullptr;
};

FreetypeState& State()
{
    static FreetypeState state;
    return state;
}

// The cache's face ids are file ids moved up by one, so that file id 0 is not a null id.
FTC_FaceID ToFaceId(std::int32_t fileId)
{
    return reinterpret_cast<FTC_FaceID>(static_cast<std::intptr_t>(fileId) + 1);
}

// Called back by the cache manager, which owns the face from then on and closes it; an error code
// makes the lookup fail.
FT_Error RequestFace(FTC_FaceID faceId, FT_Library library, FT_Pointer, FT_Face* face)
{
    // Undoes ToFaceId: pointer value 1 is file 0.
    const auto fileId = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(faceId) - 1);
    const String& path = LFontFileInfo::GetFilePath(fileId);
    if (path.IsEmpty())
        return FT_Err_Cannot_Open_Resource;
    // Face 0 of a collection: the index of the face within the file is not kept.
    return FT_New_Face(library, path.ToNarrow().GetText(), 0, face);
}

// The font's face at its size in points at 96 dpi; null when it cannot be had.
FT_Size LookUpSize(const ConstRCPtr<LFont>& font)
{
    // The size belongs to the manager and may be flushed by a later lookup, so use it at once and
    // never free or keep it.
    FreetypeState& state = State();
    if (!state.manager || !font)
        return nullptr;
    const std::int32_t fileId = LFontFileInfo::GetFileID(font);
    // FreeType counts in 1/64 point: 10.5 points become 672.
    const double height = std::trunc(static_cast<double>(font->GetSize()) * 64.0);
    // Rejects NaN and sizes below 1/64 point, and keeps the cast to FT_UInt in range.
    if (!(height >= 1.0) || height > 0x7FFFFFFF)
        return nullptr;
    FTC_ScalerRec scaler{};
    scaler.face_id = ToFaceId(fileId);
    // FreeType takes a zero width as equal to the height.
    scaler.width = 0;
    scaler.height = static_cast<FT_UInt>(height);
    // Zero says that the height is in 1/64 point, so the resolutions apply: 12 points at 96 dpi
    // are 16 pixels.
    scaler.pixel = 0;
    scaler.x_res = 96;
    scaler.y_res = 96;
    FT_Size size = nullptr;
    if (FTC_Manager_LookupSize(state.manager, &scaler, &size) != 0)
        return nullptr;
    return size;
}

// Clamps where a plain cast would wrap: 200 as a signed byte becomes 127, not -56.
template <class T>
T Saturate(long value)
{
    return static_cast<T>(std::clamp<long>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// The slot's bitmap as one byte per pixel.
ConstRCPtr<LPixelBuffer<unsigned char>> CopyBitmap(const FT_Bitmap& bitmap)
{
    const auto width = static_cast<std::int32_t>(bitmap.width);
    const auto rows = static_cast<std::int32_t>(bitmap.rows);
    const int pitch = bitmap.pitch;
    // Grey rows stored from the top already hold one byte per pixel, so the buffer goes over whole
    // with its own pitch.
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && pitch >= width)
        return LPixelBuffer<unsigned char>::Create(width, rows, pitch, bitmap.buffer);
    RCPtr<LPixelBuffer<unsigned char>> out = LPixelBuffer<unsigned char>::Create(width, rows, width);
    // Rows go down the picture whichever way the bitmap stores them.
    const unsigned char* firstRow = pitch >= 0 ? bitmap.buffer : bitmap.buffer - static_cast<long>(pitch) * (rows - 1);
    for (std::int32_t y = 0; y < rows; ++y)
    {
        // With pitch -4 and 3 rows, firstRow is buffer + 8, and the rows are read at offsets 8, 4
        // and 0.
        const unsigned char* source = firstRow + static_cast<long>(pitch) * y;
        unsigned char* target = out->GetPixelAddress(0, y);
        for (std::int32_t x = 0; x < width; ++x)
        {
            // Mono packs eight pixels into a byte, the leftmost in the top bit: x = 10 tests mask
            // 0x20 of byte 1. Modes other than mono and grey come out blank.
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                target[x] = (source[x >> 3] & (0x80 >> (x & 7))) ? 0xFF : 0x00;
            else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                target[x] = source[x];
            else
                target[x] = 0;
        }
    }
    return out;
}

} // namespace

LFreetypeFontRenderer::LFreetypeFontRenderer(const ConstRCPtr<LGlyphProcessor>& firstProcessor,
                                             const ConstRCPtr<LGlyphProcessor>& textProcessor)
    : LFontRenderer(firstProcessor, textProcessor)
{
    // Runs for every new instance, before the shared state is looked at.
    LFontFileInfo::ScanFontFolder();
    FreetypeState& state = State();
    // Counted before anything can fail, because the destructor counts down in any case.
    ++state.users;
    if (state.manager)
    {
        // The scan handed the file ids out anew: faces opened for the old ids must go.
        FTC_Manager_Reset(state.manager);
        return;
    }
    // A library left from an attempt that got no manager is used again, not initialised twice.
    if (!state.library && FT_Init_FreeType(&state.library) != 0)
    {
        state.library = nullptr;
        return;
    }
    // Limits of the cache: 8 open faces, 16 sizes and 4 MiB of cached data.
    if (FTC_Manager_New(state.library, 8, 16, 0x400000, &RequestFace, nullptr, &state.manager) != 0)
    {
        state.manager = nullptr;
        return;
    }
    // A failure here is tolerated: readiness depends on the manager alone.
    if (FTC_CMapCache_New(state.manager, &state.charmaps) == 0)
        FTC_ImageCache_New(state.manager, &state.images);
}

LFreetypeFontRenderer::~LFreetypeFontRenderer()
{
    FreetypeState& state = State();
    if (--state.users == 0)
    {
        // The manager goes first, since the faces it closes belong to the library.
        if (state.manager)
            FTC_Manager_Done(state.manager);
        if (state.library)
            FT_Done_FreeType(state.library);
        // Clears the dangling pointers, so that a later instance sets everything up again.
        state = FreetypeState();
        LFontFileInfo::ClearRegistries();
    }
    ReleaseProcessors();
}

RCPtr<LFreetypeFontRenderer> LFreetypeFontRenderer::Create(const ConstRCPtr<LGlyphProcessor>& firstProcessor,
                                                           const ConstRCPtr<LGlyphProcessor>& textProcessor)
{
    return RCPtr<LFreetypeFontRenderer>(new LFreetypeFontRenderer(firstProcessor, textProcessor));
}

// False before the first instance, after the last one, and when set-up failed.
bool LFreetypeFontRenderer::IsReady()
{
    return State().manager != nullptr;
}

VXRESULT LFreetypeFontRenderer::GetFontMetrics(const ConstRCPtr<LFont>& font, std::int32_t& height,
                                               std::int32_t& ascent, std::int32_t& descent)
{
    FT_Size size = LookUpSize(font);
    if (!size)
        return E_FAIL;
    const FT_Size_Metrics& metrics = size->metrics;
    // FreeType measures upward in 1/64 pixel, and the signs are turned here: ascender 960 becomes
    // -15, descender -256 becomes 4.
    ascent = -static_cast<std::int32_t>(metrics.ascender >> 6);
    descent = -static_cast<std::int32_t>(metrics.descender >> 6);
    const auto nominal = static_cast<std::int32_t>(96.0 * font->GetSize() / 72.0);
    // The largest of three heights wins: with a line height of 18, a nominal 16 for 12 points,
    // ascent -15 and descent 4, the result is 19.
    height = std::max(static_cast<std::int32_t>(metrics.height >> 6), nominal);
    height = std::max(height, descent - ascent);
    return 0;
}

// Answers the text's length even if glyphs were skipped, and 0, without calling Begin or End, when
// there is no face or processor. The unnamed parameter is ignored.
std::int32_t LFreetypeFontRenderer::RenderText(const String& text, const ConstRCPtr<LFont>& font,
                                               const ConstRCPtr<LGlyphProcessor>& processor, std::int32_t start,
                                               std::int32_t, std::int32_t mode)
{
    FT_Size size = LookUpSize(font);
    if (!size || !processor)
        return 0;
    FT_Face face = size->face;
    const bool kerning = FT_HAS_KERNING(face);
    // Below 8 points the one-bit rendering is tried first; the other mode is the fallback if
    // rendering fails.
    const FT_Render_Mode firstMode = font->GetSize() >= 8.0f ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;
    const FT_Render_Mode otherMode = firstMode == FT_RENDER_MODE_NORMAL ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;

    // One record serves the whole text: the pen carries over from glyph to glyph, while the fields
    // reset in the loop describe one glyph only.
    LGlyphProcessor::GlyphRecord record;
    record.position = start;
    processor->Begin(font, mode);
    FT_UInt previous = 0;
    const std::uint32_t length = text.GetLength();
    const wchar_t* units = text.GetText();
    for (std::uint32_t i = 0; i < length; ++i)
    {
        // The step through uint16_t keeps units from 0x8000 up from turning negative.
        record.character = static_cast<std::int32_t>(static_cast<std::uint16_t>(units[i]));
        record.glyphIndex = 0;
        std::fill(std::begin(record.box), std::end(record.box), std::int8_t(0));
        record.advanceX = record.advanceY = 0;
        record.bitmap = nullptr;

        // If nothing is wanted, FreeType is not asked: the index, box and advances are those
        // WantsGlyph left in the record.
        const std::uint16_t wants = processor->WantsGlyph(record);
        const FT_UInt index =
            wants != 0 ? FT_Get_Char_Index(face, static_cast<FT_ULong>(record.character))
                       : static_cast<FT_UInt>(record.glyphIndex);
        // Index 0 is FreeType's missing glyph. It leaves the pen and previous alone, so kerning
        // pairs the glyphs on either side of it.
        if (index == 0)
            continue;

        FT_Glyph glyph = nullptr;
        if (wants != 0)
        {
            // FT_Get_Glyph makes a copy of its own, which each way out of this pass has to
            // release.
            if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 || FT_Get_Glyph(face->glyph, &glyph) != 0)
            {
                record.position = static_cast<std::int32_t>(i + 1);
                continue;
            }
            record.glyphIndex = static_cast<std::int32_t>(index);
            // Still in 1/64 pixel: 640 is 10 pixels, and the 16-bit field saturates just below 512
            // pixels.
            record.advanceX = Saturate<std::int16_t>(face->glyph->advance.x);
            record.advanceY = Saturate<std::int16_t>(face->glyph->advance.y);
        }
        if (wants & (LGlyphProcessor::WantsBox | LGlyphProcessor::WantsBitmap))
        {
            // The glyph is not null here, since either flag makes wants non-zero. The box is
            // turned to y downward, which swaps top and bottom: yMax 12 and yMin -3 give -12 and
            // 3.
            FT_BBox box;
            FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_PIXELS, &box);
            record.box[0] = Saturate<std::int8_t>(box.xMin);
            record.box[1] = Saturate<std::int8_t>(-box.yMax);
            record.box[2] = Saturate<std::int8_t>(box.xMax);
            record.box[3] = Saturate<std::int8_t>(-box.yMin);
        }
        if (wants & LGlyphProcessor::WantsBitmap)
        {
            // Rendering turns the slot's outline into a bitmap, which the next FT_Load_Glyph
            // overwrites.
            if (FT_Render_Glyph(face->glyph, firstMode) != 0 && FT_Render_Glyph(face->glyph, otherMode) != 0)
            {
                FT_Done_Glyph(glyph);
                record.position = static_cast<std::int32_t>(i + 1);
                continue;
            }
            record.bitmap = CopyBitmap(face->glyph->bitmap);
        }
        if (kerning)
        {
            // Index 0 never gets this far, so previous is 0 only until a glyph has been processed.
            // That first one is moved right by its overhang: a left edge of -2 adds 2 to the pen.
            if (previous != 0)
            {
                FT_Vector delta{};
                if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &delta) == 0)
                    record.penX += static_cast<float>(delta.x) / 64.0f;
            }
            else if (record.box[0] < 0)
                record.penX -= record.box[0];
        }
        // The processor sees the pen at this glyph's origin; the advance is added only afterwards.
        processor->ProcessGlyph(record);
        if (glyph)
            FT_Done_Glyph(glyph);
        record.penX += static_cast<float>(record.advanceX) / 64.0f;
        record.penY += static_cast<float>(record.advanceY) / 64.0f;
        previous = index;
        record.position = static_cast<std::int32_t>(i + 1);
    }
    // Reached after every Begin, for an empty text as well.
    processor->End();
    return static_cast<std::int32_t>(length);
}

} // namespace VX
