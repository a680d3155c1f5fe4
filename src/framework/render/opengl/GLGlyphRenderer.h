#pragma once
// The glyph processor of the OpenGL text path: per font, an atlas texture of 8-bit glyph images
// 512 pixels wide with a table of the glyphs placed in it; glyphs are drawn as textured quads
// and a text's bounds are accumulated. Placing works without GL; uploading and drawing need the
// renderer's context to be current. UI thread only.

#include "framework/containers/HashedList.h"
#include "framework/containers/PurgableObjectCache.h"
#include "framework/render/FontRenderer.h"
#include "framework/render/opengl/GLTexture.h"

#include <cstdint>

namespace VX
{

class LGLGlyphRenderer : public LGlyphProcessor
{
public:
    static constexpr std::int32_t kAtlasWidth = 512;

    class LCachedFont : public LGLTexture
    {
    public:
        static RCPtr<LCachedFont> Create(const ConstRCPtr<LFont>& font);

        // Makes room for a width x height block in the current row, or opens a new row when the
        // block would reach the atlas's right edge; the atlas grows to the next power of two in
        // height when the block does not fit below.
        void Reserve(std::int32_t width, std::int32_t height);
        // Copies a glyph image to (x, y) of the atlas and marks it, with its padding, dirty.
        void CopyGlyph(const ConstRCPtr<LPixelBuffer<unsigned char>>& bitmap, std::int32_t x, std::int32_t y);
        // Places a glyph image with one pixel of padding on every side; its top-left.
        PointT<std::int32_t> PlaceGlyph(const ConstRCPtr<LPixelBuffer<unsigned char>>& bitmap);
        // Uploads the whole atlas when something is dirty.
        void UploadAtlas();

        const SCachedGlyph& FindGlyph(std::int32_t character) const;
        void AddGlyph(const SCachedGlyph& glyph) { m_glyphs.Insert(glyph); }
        std::int32_t GetGlyphCount() const { return m_glyphs.GetCount(); }

        const ConstRCPtr<LFont>& GetFont() const { return m_font; }
        std::int32_t GetRowCursor() const { return m_rowCursor; }
        std::int32_t GetRowTop() const { return m_rowTop; }
        std::int32_t GetRowHeight() const { return m_rowHeight; }
        const RCPtr<LPixelBuffer<unsigned char>>& GetAtlas() const { return m_atlas; }
        // x, y, width, height of what was not uploaded yet.
        const RectT<float>& GetDirtyRect() const { return m_dirty; }
        std::int32_t GetUploadCount() const { return m_uploads; }

    protected:
        explicit LCachedFont(const ConstRCPtr<LFont>& font) : m_font(font) {}

    private:
        static std::int32_t KeyOf(const SCachedGlyph& glyph) { return glyph.character; }
        static unsigned LowBits(const std::int32_t& key) { return static_cast<unsigned>(key) & 0xFFu; }

        ConstRCPtr<LFont> m_font;
        std::int32_t m_rowCursor = 0;
        std::int32_t m_rowTop = 0;
        std::int32_t m_rowHeight = 0;
        RCPtr<LPixelBuffer<unsigned char>> m_atlas;
        RectT<float> m_dirty;
        HashedList<SCachedGlyph, std::int32_t, &LCachedFont::KeyOf, 8, &LCachedFont::LowBits> m_glyphs;
        std::int32_t m_uploads = 0;
    };

    static RCPtr<LGLGlyphRenderer> Create();

    void Begin(const ConstRCPtr<LFont>& font, std::int32_t mode) override;
    void End() override;
    std::uint16_t WantsGlyph(GlyphRecord& record) override;
    void ProcessGlyph(GlyphRecord& record) override;
    Bounds GetBounds(Bounds& out) override;

    // The font's cached atlas, or null (for tests and diagnostics; does not count as a use).
    ConstRCPtr<LCachedFont> FindCachedFont(const ConstRCPtr<LFont>& font) const;

protected:
    LGLGlyphRenderer() : m_fonts(16) {}

private:
    static std::int32_t FontKey(const ConstRCPtr<LFont>& font) { return LFont::GetUniqueID(font); }
    static unsigned FontHashBits(const std::int32_t& key) { return static_cast<unsigned>(key) & 0xFFu; }

    PurgableObjectCache<LCachedFont, ConstRCPtr<LFont>, std::int32_t, &LGLGlyphRenderer::FontKey, 8,
                        &LGLGlyphRenderer::FontHashBits>
        m_fonts;
    ConstRCPtr<LCachedFont> m_current;
    SCachedGlyph m_glyph;
    Bounds m_bounds;
    std::int32_t m_mode = 0;
};

} // namespace VX
