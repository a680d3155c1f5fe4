/*
 * Turns a face name, a style and a pixel size into a Cairo scaled font, and measures text with it.
 * A request goes from the name through Fontconfig to a font file, from the file to a FreeType face
 * wrapped in a Cairo face, and from there to a font at one size. Each stage has its own cache in
 * one process-wide state. One mutex guards the caches, and the functions ending in Locked need
 * their caller to hold it. Pinning a file bypasses Fontconfig and raises a generation number that
 * tells holders of older fonts to open them again.
 */
#include "platform/linux/CairoDetail.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <system_error>
#include <tuple>

namespace VX::Platform
{

namespace detail
{

// Copies good sequences whole and gives up one byte at a time on bad ones, so one broken sequence
// can yield several replacement characters. The bytes E2 82 41 become two of them and then "A": E2
// lacks its third byte, 82 cannot start a sequence, and 41 is read afresh.
std::string ValidUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n && s[i] != 0)
    {
        const unsigned char c = s[i];
        int length = 0;
        std::uint32_t code = 0;
        // Continuation bytes, C0, C1 and anything from F5 up fit no branch and leave the length at
        // 0, which marks them invalid. C0 and C1 could only begin overlong forms, and F5 and above
        // lie beyond U+10FFFF.
        if (c < 0x80)
            length = 1, code = c;
        else if (c >= 0xC2 && c <= 0xDF)
            length = 2, code = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            length = 3, code = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            length = 4, code = c & 0x07;
        // Tested before the loop reads on, so a sequence cut off by the end of the text is never
        // read past it.
        bool valid = length > 0 && i + length <= n;
        for (int k = 1; valid && k < length; ++k)
        {
            if ((s[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                code = code << 6 | (s[i + k] & 0x3F);
        }
        // Refuses overlong forms, surrogates and codes above U+10FFFF. For example, E0 80 AF
        // decodes to 0x2F, which is below 0x800 and so did not need three bytes.
        if (valid && ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
                      (length == 4 && (code < 0x10000 || code > 0x10FFFF))))
            valid = false;
        if (valid)
        {
            out.append(text, i, static_cast<std::size_t>(length));
            i += static_cast<std::size_t>(length);
        }
        else
        {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

} // namespace detail

namespace
{

// Folds ASCII letters only, whatever the locale. Bytes of longer UTF-8 sequences stay as they are,
// so names that differ in the case of other letters remain different keys.
std::string Lower(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Windows core faces and the Liberation faces drawn to the same metrics.
std::string MetricCompatibleFamily(const std::string& face)
{
    static const std::map<std::string, std::string> table = {
        {"arial", "Liberation Sans"},
        {"helvetica", "Liberation Sans"},
        {"times new roman", "Liberation Serif"},
        {"times", "Liberation Serif"},
        {"courier new", "Liberation Mono"},
        {"courier", "Liberation Mono"},
        {"arial narrow", "Liberation Sans Narrow"},
    };
    // Case is ignored for the lookup only; a name outside the table comes back with its own
    // spelling.
    const auto found = table.find(Lower(face));
    return found == table.end() ? face : found->second;
}

struct FontState
{
    std::mutex lock;
    FT_Library library = nullptr;
    // While this is empty Fontconfig chooses; otherwise this one file serves each face name.
    std::string pinnedFile;
    // Keyed by the lowercased name and the bold and italic bits.
    std::map<std::pair<std::string, int>, FontFileMatch> matches;
    std::map<std::tuple<std::string, int, int>, cairo_font_face_t*> faces; // path, index, synthesis
    // Keyed by lowercased name, style as passed, and clamped pixel size. The entries hold
    // references, so a font stays alive at least until the pinned file changes.
    std::map<std::tuple<std::string, int, double>, std::shared_ptr<const TextFont>> fonts;
};

FontState& State()
{
    // A static local is initialized once even when threads race for it: later callers wait until
    // the first has finished, so nobody sees a half-made state.
    static FontState* state = [] {
        auto* s = new FontState; // lives to the end of the process, as the library's caches do
        FcInit();
        FT_Init_FreeType(&s->library);
        return s;
    }();
    return *state;
}

// A font can carry several family names, so they are tried in turn until Fontconfig has none left
// at that index.
bool FamilyMatches(FcPattern* font, const std::string& wanted)
{
    const std::string lowerWanted = Lower(wanted);
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        if (Lower(reinterpret_cast<const char*>(family)) == lowerWanted)
            return true;
    return false;
}

// Fontconfig answers with its nearest font even when the family is not installed; requireFamily
// turns such a substitute into a failure. The result is left untouched on failure.
bool Match(const std::string& family, int style, bool requireFamily, FontFileMatch& result)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, (style & kTextBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, (style & kTextItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions have to run before FcFontMatch: they apply the user's configuration and
    // fill in the properties the pattern leaves open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult status = FcResultNoMatch;
    FcPattern* font = FcFontMatch(nullptr, pattern, &status);
    FcPatternDestroy(pattern);
    if (!font)
        return false;
    // These strings belong to the matched pattern, so it is destroyed only after they have been
    // used.
    FcChar8* file = nullptr;
    FcChar8* declared = nullptr;
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    bool ok = FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch &&
              (!requireFamily || FamilyMatches(font, family));
    if (ok)
    {
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        FcPatternGetString(font, FC_FAMILY, 0, &declared);
        result.path = reinterpret_cast<const char*>(file);
        result.index = index;
        result.family = declared ? reinterpret_cast<const char*>(declared) : "";
        // Synthesis only makes up for what the chosen file lacks: demibold or heavier passes as
        // bold, and an oblique face passes as italic.
        result.synthesizeBold = (style & kTextBold) && weight < FC_WEIGHT_DEMIBOLD;
        result.synthesizeItalic = (style & kTextItalic) && slant == FC_SLANT_ROMAN;
    }
    FcPatternDestroy(font);
    return ok;
}

FontFileMatch ResolveLocked(FontState& state, const std::string& face, int style)
{
    // Other style bits do not affect the choice of file, so they are dropped before they can split
    // the cache.
    style &= kTextBold | kTextItalic;
    const auto key = std::make_pair(Lower(face), style);
    const auto cached = state.matches.find(key);
    if (cached != state.matches.end())
        return cached->second;
    FontFileMatch result;
    if (!state.pinnedFile.empty())
    {
        // Fontconfig is not asked here, so the file's own weight and slant are unknown and a
        // requested style is always synthesized.
        result.path = state.pinnedFile;
        result.family = face;
        result.synthesizeBold = style & kTextBold;
        result.synthesizeItalic = style & kTextItalic;
    }
    else if (face.empty() || !Match(MetricCompatibleFamily(face), style, true, result))
    {
        // The fallback's success is not checked: if even this finds nothing the path stays empty,
        // and OpenFaceLocked then returns null. The outcome is cached either way.
        result = {};
        Match("sans-serif", style, false, result);
        result.isFallback = true;
    }
    state.matches[key] = result;
    return result;
}

// Works in font design units, relative to emHeight, so the result does not depend on the pixel
// size. Values the file lacks are filled in from the em.
FontDesignMetrics ReadMetrics(FT_Face face)
{
    FontDesignMetrics m;
    m.emHeight = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    // FreeType marks a missing OS/2 table with version 0xFFFF. Zero ascent and descent are refused
    // too, as they would give a cell of no height.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
    {
        // The cell is the Windows ascent and descent; the line adds what the horizontal header's
        // line gap asks beyond the cell.
        m.cellAscent = os2->usWinAscent;
        m.cellDescent = os2->usWinDescent;
        const int cell = m.cellAscent + m.cellDescent;
        // With a cell of 2288, a header ascender of 1800, descender of -400 and line gap of 100,
        // the cell already covers 88 of the gap. The remaining 12 make a line of 2300. A negative
        // remainder counts as 0.
        const int gap = hhea ? hhea->Line_Gap - (cell - (hhea->Ascender - hhea->Descender)) : 0;
        m.lineSpacing = cell + std::max(0, gap);
        m.strikeoutPosition = os2->yStrikeoutPosition;
        m.strikeoutThickness = os2->yStrikeoutSize;
    }
    else
    {
        m.cellAscent = face->ascender;
        // FreeType gives the descender as negative below the baseline, while the cell wants a
        // positive depth.
        m.cellDescent = -face->descender;
        m.lineSpacing = std::max<int>(face->height, m.cellAscent + m.cellDescent);
    }
    // Last resort for a face without usable heights: an em of 1000 gives an ascent of 800, a
    // descent of 200 and a line of 1000.
    if (m.lineSpacing <= 0)
    {
        m.cellAscent = m.emHeight * 4 / 5;
        m.cellDescent = m.emHeight / 5;
        m.lineSpacing = m.emHeight;
    }
    // Negative means below the baseline. An em of 1000 without underline data gets position -100
    // and thickness 50.
    m.underlinePosition = face->underline_position ? face->underline_position : -m.emHeight / 10;
    m.underlineThickness = face->underline_thickness > 0 ? face->underline_thickness : m.emHeight / 20;
    // Strikeout lies above the baseline; an em of 1000 puts it at 300, as thick as the underline.
    if (m.strikeoutThickness <= 0)
    {
        m.strikeoutPosition = m.emHeight * 3 / 10;
        m.strikeoutThickness = m.underlineThickness;
    }
    return m;
}

// Cairo tells user data apart by the key's address, so this one object must serve both setting and
// getting.
const cairo_user_data_key_t kFaceKey{};

// The returned face belongs to the cache, and the caller must not destroy it. A failure returns
// null, leaves the metrics alone and is not cached, so the next call tries the file again.
cairo_font_face_t* OpenFaceLocked(FontState& state, const FontFileMatch& match, FontDesignMetrics& metrics)
{
    // Bold is 1, italic 2, both 3. It is part of the key because synthesis is set on the Cairo
    // face itself, so a plain and an emboldened use of one file cannot share a face.
    const int synthesis = (match.synthesizeBold ? 1 : 0) | (match.synthesizeItalic ? 2 : 0);
    const auto key = std::make_tuple(match.path, match.index, synthesis);
    FT_Face ftFace = nullptr;
    const auto cached = state.faces.find(key);
    if (cached != state.faces.end())
    {
        ftFace = static_cast<FT_Face>(cairo_font_face_get_user_data(cached->second, &kFaceKey));
        metrics = ReadMetrics(ftFace);
        return cached->second;
    }
    if (match.path.empty() || FT_New_Face(state.library, match.path.c_str(), match.index, &ftFace) != 0)
        return nullptr;
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
    // The FreeType face lives as long as the library's face.
    if (cairo_font_face_set_user_data(face, &kFaceKey, ftFace, [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); }) !=
        CAIRO_STATUS_SUCCESS)
    {
        // The cleanup callback was not attached, so the FreeType face is released by hand, after
        // the Cairo face that refers to it.
        cairo_font_face_destroy(face);
        FT_Done_Face(ftFace);
        return nullptr;
    }
    unsigned flags = 0;
    if (match.synthesizeBold)
        flags |= CAIRO_FT_SYNTHESIZE_BOLD;
    if (match.synthesizeItalic)
        flags |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
    if (flags)
        cairo_ft_font_face_set_synthesize(face, flags);
    metrics = ReadMetrics(ftFace);
    state.faces[key] = face;
    return face;
}

} // namespace

FontFileMatch ResolveFontFace(const std::string& faceUtf8, int style)
{
    FontState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return ResolveLocked(state, faceUtf8, style);
}

// Building the state early spares the first font request the wait. The returned jthread joins when
// destroyed, so its holder may block until that is done. If no thread can be started the result is
// empty and the state is built on first use.
std::jthread PrepareFontsInBackground()
{
    try
    {
        return std::jthread([] { (void)State(); });
    }
    catch (const std::system_error&)
    {
        return {};
    }
}

namespace
{
// Relaxed ordering is enough because only the number itself is read; the caches it reflects are
// guarded by the mutex.
std::atomic<std::uint32_t> g_fontGeneration{0};
} // namespace

// An empty path hands the choice back to Fontconfig. Pinning the same path again changes nothing
// and does not raise the generation. Fonts already handed out stay usable through their shared
// pointers.
void PinFontFile(const std::string& path)
{
    FontState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.pinnedFile == path)
        return;
    state.pinnedFile = path;
    state.matches.clear();
    state.fonts.clear(); // faces stay: they are keyed by file
    g_fontGeneration.fetch_add(1, std::memory_order_relaxed);
}

std::uint32_t GetFontGeneration() { return g_fontGeneration.load(std::memory_order_relaxed); }

TextFont::TextFont(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

TextFont::~TextFont()
{
    // Null for a font of size 0, which Open makes without a scaled font.
    if (m_impl->scaled)
        cairo_scaled_font_destroy(m_impl->scaled);
}

std::shared_ptr<const TextFont> TextFont::Open(const std::string& faceUtf8, int style, double pixelSize)
{
    // Written as a negation so that NaN also becomes 0; a NaN in the key would break the ordering
    // of the map.
    if (!(pixelSize > 0))
        pixelSize = 0;
    pixelSize = std::min(pixelSize, 4096.0);
    FontState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // The style is not masked here because GetStyle returns it as passed. Fonts differing only in
    // other bits are separate objects over the same face.
    const auto key = std::make_tuple(Lower(faceUtf8), style, pixelSize);
    const auto cached = state.fonts.find(key);
    if (cached != state.fonts.end())
        return cached->second;

    auto impl = std::make_unique<Impl>();
    // The lock is already held and is not recursive, so calling ResolveFontFace here would
    // deadlock.
    impl->match = ResolveLocked(state, faceUtf8, style);
    impl->pixelSize = pixelSize;
    impl->style = style;
    cairo_font_face_t* face = OpenFaceLocked(state, impl->match, impl->metrics);
    if (!face)
        return nullptr;
    std::shared_ptr<const TextFont> font;
    if (pixelSize == 0)
    {
        // Measures and draws nothing, but still knows its face's metrics.
        font.reset(new TextFont(std::move(impl)));
        state.fonts[key] = font;
        return font;
    }
    cairo_matrix_t fontMatrix, identity;
    // The font matrix turns the unit em into pixelSize pixels; with the identity as the second
    // matrix, one user unit is one pixel.
    cairo_matrix_init_scale(&fontMatrix, pixelSize, pixelSize);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    // Rounds advances to whole pixels, which MeasureAdvance then reports.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    impl->scaled = cairo_scaled_font_create(face, &fontMatrix, &identity, options);
    cairo_font_options_destroy(options);
    // Cairo reports failure through an object in an error state, not through null. Impl has no
    // destructor that would release it, so it is destroyed here.
    if (cairo_scaled_font_status(impl->scaled) != CAIRO_STATUS_SUCCESS)
    {
        cairo_scaled_font_destroy(impl->scaled);
        return nullptr;
    }
    font.reset(new TextFont(std::move(impl)));
    state.fonts[key] = font;
    return font;
}

const FontFileMatch& TextFont::GetMatch() const { return m_impl->match; }
const FontDesignMetrics& TextFont::GetDesignMetrics() const { return m_impl->metrics; }
double TextFont::GetPixelSize() const { return m_impl->pixelSize; }
int TextFont::GetStyle() const { return m_impl->style; }

// Gives the distance the pen moves, not the width of the ink, so trailing spaces count.
double TextFont::MeasureAdvance(const std::string& utf8) const
{
    // Invalid UTF-8 would put the scaled font into a lasting error state, and that font is shared
    // with its other users.
    const std::string text = detail::ValidUtf8(utf8);
    if (text.empty() || m_impl->pixelSize == 0)
        return 0;
    cairo_text_extents_t extents;
    cairo_scaled_font_text_extents(m_impl->scaled, text.c_str(), &extents);
    return extents.x_advance;
}

} // namespace VX::Platform
