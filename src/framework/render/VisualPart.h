#pragma once
// One drawable layer of a look: an image region, a tinted copy of one, or a colour fill, with
// the way it fills the rectangle it is given. Parts are shared: the skin descriptor that made a
// part caches it through an internal reference, so the part goes when its last real user lets
// it go. UI thread only.

#include "framework/core/RefCountedObject.h"
#include "framework/core/String.h"
#include "framework/render/Bitmap.h"
#include "framework/render/Colorizer.h"
#include "framework/render/Geometry.h"
#include "framework/render/RectRegion.h"

#include <cstdint>

namespace VX
{

class LRenderer;

class LVisualPart : public virtual LRefCountedObject
{
public:
    // With content the part's size is the content's. A colouriser with content, with a mask or
    // of a gradient replaces the content by the colourised bitmap; a solid colouriser alone
    // leaves the part a colour fill of the given size.
    LVisualPart(const String& name, const ConstRCPtr<LBitmap>& content, std::int32_t resizeType,
                const ConstRCPtr<LColorizer>& colorizer, const Point& size, float alphaModifier,
                const ConstRCPtr<LBitmap>& mask);
    ~LVisualPart() override;

    // Null for a null image.
    static ConstRCPtr<LVisualPart> CreateFromDescriptor(const String& name, const ConstRCPtr<LBitmap>& image,
                                                        std::int32_t resizeType, const ConstRCPtr<LColorizer>& colorizer,
                                                        float alphaModifier, const ConstRCPtr<LBitmap>& mask);

    // Into (0, 0, size rounded) of the clip the caller pushed; answers 0.
    virtual VXRESULT Draw(LRenderer& renderer, const PointT<float>& size);
    // The same drawing into target, whole pixels, under whatever clip is in force.
    VXRESULT DrawAt(LRenderer& renderer, const Rect& target);
    // Whether drawing at size may paint outside (0, 0, size rounded): only a centred colour
    // larger than that does, so every other part needs no clip of its own.
    bool MayDrawOutside(const PointT<float>& size) const;

    // Packed 0xAARRGGBB shown at a point when the part is drawn at size; 0x00FFFFFF (transparent)
    // outside it.
    std::uint32_t GetColorAtPoint(const PointT<float>& point, const PointT<float>& size) const;
    // At a pixel of the part's own size.
    std::uint32_t GetColorAtSourcePoint(const Point& point) const;

    // The owner caches this part in cacheSlot; the slot's reference counts as internal, and
    // releasing the last other reference empties the slot.
    void SetOwner(const ConstRCPtr<LRefCountedObject>& owner, RCPtr<LRefCountedObject>& cacheSlot);
    VXRESULT ReleaseInternalReferences() override;

    const String& GetName() const { return m_name; }
    // The drawable content. A colour fill answers a bitmap of its colour at the part's size,
    // made on first use and kept (one pixel for a part without area, which stretched or tiled
    // covers what the fill covers; none when centred). Null with neither content nor colouriser.
    // Drawing does not use the made bitmap: a fill stays a fill.
    const ConstRCPtr<LBitmap>& GetContentRef() const;
    // Drawn as a plain colour (no bitmap content of its own).
    bool IsFill() const { return !m_content; }
    std::int32_t GetWidth() const { return m_width; }
    std::int32_t GetHeight() const { return m_height; }
    std::int32_t GetResizeType() const { return m_resizeType; }
    const ConstRCPtr<LColorizer>& GetColorizer() const { return m_colorizer; }
    float GetAlphaModifier() const { return m_alphaModifier; }
    const ConstRCPtr<LBitmap>& GetMask() const { return m_mask; }
    // The fill colour: the colouriser's with alpha times the modifier; transparent black without
    // one.
    Color GetFillColor() const;

private:
    String m_name;
    ConstRCPtr<LBitmap> m_content;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_resizeType = 0;
    ConstRCPtr<LColorizer> m_colorizer;
    float m_alphaModifier = 1.0f;
    ConstRCPtr<LBitmap> m_mask;
    mutable ConstRCPtr<LBitmap> m_fill;
    LRectRegion m_region;
    ConstRCPtr<LRefCountedObject> m_owner;
    RCPtr<LRefCountedObject>* m_cacheSlot = nullptr;
};

} // namespace VX
