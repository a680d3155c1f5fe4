/*
 * Draws one layer of a look and tells which colour it shows at a given point, following the same
 * resize types. The constructor settles whether the part owns a bitmap or stays a plain colour,
 * and both drawing and colour lookup branch on that. Lookups at a drawn size are mapped back to a
 * pixel of the part's own size and answered there. SetOwner ties the part to its owner's cache
 * slot, and ReleaseInternalReferences undoes the tie; without an owner it does nothing.
 */
#include "framework/render/VisualPart.h"

#include "framework/core/Exception.h"
#include "framework/render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace VX
{

using Platform::RoundToInteger;

namespace
{

constexpr const char* kSource = "ControlBase\\VisualPart";
constexpr std::uint32_t kTransparent = 0x00FFFFFFu;
// Absolute, in pixels: target sizes this close to the part's own take the unscaled path of
// GetColorAtPoint.
constexpr double kSizeTolerance = 1.1920929e-6;

// Looks at the alpha byte alone: 0x00FFFFFF is transparent, 0x01000000 is not.
bool Transparent(std::uint32_t argb)
{
    return (argb >> 24) == 0;
}

// The whole number at or below v; within a relative 2^-23 below a whole number counts as it.
double FloorSnapped(double v)
{
    const double f = std::floor(v);
    // For v = 2.9999999 the gap to 3 is 1e-7 and the tolerance about 3.6e-7, so the answer is 3;
    // 2.9 gives 2. Without this, a rounding error in a scale product would pull in a neighbouring
    // pixel column or row.
    if (f + 1.0 - v <= std::fabs(v) * 1.1920928955078125e-7)
        return f + 1.0;
    return f;
}

} // namespace

LVisualPart::LVisualPart(const String& name, const ConstRCPtr<LBitmap>& content, std::int32_t resizeType,
                         const ConstRCPtr<LColorizer>& colorizer, const Point& size, float alphaModifier,
                         const ConstRCPtr<LBitmap>& mask)
    : m_name(name), m_content(content), m_width(size.x), m_height(size.y), m_resizeType(resizeType),
      m_colorizer(colorizer), m_alphaModifier(alphaModifier), m_mask(mask)
{
    // The content's size must be in place before Colorize, which is given m_width and m_height.
    if (m_content)
    {
        m_width = m_content->GetWidth();
        m_height = m_content->GetHeight();
    }
    // The old content goes in as an argument and the result replaces it. A solid colouriser with
    // neither content nor mask fails the test, so m_content stays null and DrawAt fills a
    // rectangle instead.
    if (m_colorizer && (m_content || m_mask || m_colorizer->IsGradient()))
        m_content = LBitmap::Colorize(m_colorizer, m_alphaModifier, Point(m_width, m_height), m_content, m_mask);
}

LVisualPart::~LVisualPart() = default;

ConstRCPtr<LVisualPart> LVisualPart::CreateFromDescriptor(const String& name, const ConstRCPtr<LBitmap>& image,
                                                          std::int32_t resizeType,
                                                          const ConstRCPtr<LColorizer>& colorizer,
                                                          float alphaModifier, const ConstRCPtr<LBitmap>& mask)
{
    // Must come before the size is read from the image.
    if (!image)
        return nullptr;
    return ConstRCPtr<LVisualPart>(
        new LVisualPart(name, image, resizeType, colorizer, Point(image->GetWidth(), image->GetHeight()),
                        alphaModifier, mask));
}

Color LVisualPart::GetFillColor() const
{
    if (!m_colorizer)
        return Color();
    // Only alpha is scaled, the colour channels are not premultiplied: alpha 0.8 with modifier 0.5
    // gives 0.4.
    Color color = m_colorizer->GetColor();
    color.alpha *= m_alphaModifier;
    return color;
}

const ConstRCPtr<LBitmap>& LVisualPart::GetContentRef() const
{
    // Answers a reference to a member, valid as long as the part. m_fill is mutable so that this
    // const method can keep the bitmap it makes.
    if (m_content || m_fill || !m_colorizer)
        return m_content ? m_content : m_fill;
    if (m_width > 0 && m_height > 0)
        m_fill = LBitmap::CreateColorizedBitmap(m_colorizer, m_alphaModifier, Point(m_width, m_height));
    else if (m_resizeType != static_cast<std::int32_t>(ResizeType::Center))
        m_fill = LBitmap::CreateColorizedBitmap(m_colorizer, m_alphaModifier, Point(1, 1));
    return m_fill;
}

VXRESULT LVisualPart::Draw(LRenderer& renderer, const PointT<float>& size)
{
    const Point rounded = size.RoundToInt();
    return DrawAt(renderer, Rect(0, 0, rounded.x, rounded.y));
}

bool LVisualPart::MayDrawOutside(const PointT<float>& size) const
{
    // A centred 10-pixel fill in a 6-pixel target starts at (6 - 10) / 2 = -2 and ends at 8, past
    // both edges; the other fills cover exactly the target.
    if (m_content || m_resizeType != static_cast<std::int32_t>(ResizeType::Center))
        return false;
    const Point rounded = size.RoundToInt();
    return m_width > rounded.x || m_height > rounded.y;
}

VXRESULT LVisualPart::DrawAt(LRenderer& renderer, const Rect& target)
{
    if (m_content)
    {
        renderer.DrawBitmap(m_content, target, static_cast<ResizeType>(m_resizeType));
        return S_OK;
    }
    if (!m_colorizer)
        Throw<std::runtime_error>("", "VX::LVisualPart::Draw", kSource, 218);
    const Color color = GetFillColor();
    // Written as a negation so that a NaN alpha draws nothing either.
    if (!(color.alpha > 0.0f))
        return S_OK;
    // Tiled and stretched colours look alike, so they take the whole target; only a centred one
    // keeps its own size. The halves truncate towards zero: 5 pixels in 10 start at 2, 10 pixels
    // in 7 start at -1.
    Rect fill = target;
    if (m_resizeType == static_cast<std::int32_t>(ResizeType::Center))
        fill = Rect(target.x + (target.width - m_width) / 2, target.y + (target.height - m_height) / 2, m_width,
                    m_height);
    // The fill blends like every other layer of a look.
    renderer.FillRect(fill, color, true);
    return S_OK;
}

std::uint32_t LVisualPart::GetColorAtSourcePoint(const Point& point) const
{
    // Callers rely on this range check: GetColorAtPoint passes on points that may lie beside the
    // part.
    if (point.x < 0 || point.y < 0 || point.x >= m_width || point.y >= m_height)
        return kTransparent;
    if (m_content)
        return m_content->GetPixel(point.x, point.y).ToARGB();
    if (!m_colorizer)
        Throw<std::runtime_error>("", "VX::LVisualPart::GetColorAtPoint", kSource, 91);
    // The constructor turns a gradient into content, so one that arrives here has no bitmap to
    // read, and no single colour could answer for it.
    if (m_colorizer->IsGradient())
        Throw<std::runtime_error>("", "VX::LVisualPart::GetColorAtPoint", kSource,
                                  m_colorizer->GetColorType() == LColorizer::ColorType_RadialGradient ? 81 : 76);
    return GetFillColor().ToARGB();
}

std::uint32_t LVisualPart::GetColorAtPoint(const PointT<float>& point, const PointT<float>& size) const
{
    const float pw = static_cast<float>(m_width);
    const float ph = static_cast<float>(m_height);
    if (std::fabs(static_cast<double>(size.x) - pw) <= kSizeTolerance &&
        std::fabs(static_cast<double>(size.y) - ph) <= kSizeTolerance)
        return GetColorAtSourcePoint(point.RoundToInt());
    // Also ensures that both sizes are above zero, which the divisions below need; a NaN fails the
    // test and counts as outside.
    if (!(point.x >= 0.0f && point.y >= 0.0f && point.x < size.x && point.y < size.y))
        return kTransparent;
    switch (m_resizeType)
    {
    case static_cast<std::int32_t>(ResizeType::Tile):
    {
        // Point and tile are rounded to whole pixels, then wrapped: x = 20.3 in a 16-pixel tile
        // reads column 4.
        const std::int32_t tileWidth = TruncateToInteger(pw + 0.5);
        const std::int32_t tileHeight = TruncateToInteger(ph + 0.5);
        // A tile without area shows nothing (and must not divide by zero).
        if (tileWidth <= 0 || tileHeight <= 0)
            return kTransparent;
        return GetColorAtSourcePoint(Point(TruncateToInteger(point.x + 0.5) % tileWidth,
                                           TruncateToInteger(point.y + 0.5) % tileHeight));
    }
    // Takes off the margin beside the part: at size 20 a 10-pixel part has a margin of 5, so x = 7
    // reads column 2. Points in the margin fall out of range and come back transparent.
    case static_cast<std::int32_t>(ResizeType::Center):
        return GetColorAtSourcePoint(Point(RoundToInteger(point.x - (size.x - pw) * 0.5),
                                           RoundToInteger(point.y - (size.y - ph) * 0.5)));
    case static_cast<std::int32_t>(ResizeType::Stretch):
        break;
    default:
        Throw<std::runtime_error>("", "VX::LVisualPart::GetColorAtPoint", kSource, 165);
    }
    // Source pixels per target pixel: a 10-pixel part drawn at 40 gives 0.25, and x = 39 reads
    // column 9.
    const double sx = static_cast<double>(pw) / size.x;
    const double sy = static_cast<double>(ph) / size.y;
    if (size.x >= pw && size.y >= ph)
        return GetColorAtSourcePoint(Point(TruncateToInteger(sx * point.x), TruncateToInteger(sy * point.y)));
    // Scaled down: the first opaque pixel of the source area the point covers, column by column.
    const double ax = sx * point.x;
    const double ay = sy * point.y;
    // A 10-pixel part drawn at 4 has sx = 2.5, so x = 1 covers 2.5 to 5.0 and the scan takes
    // columns 2, 3 and 4; right and bottom are exclusive.
    const std::int32_t left = TruncateToInteger(FloorSnapped(ax));
    const std::int32_t top = TruncateToInteger(FloorSnapped(ay));
    // If only one axis shrinks, the other has a scale below 1; the minimum of 1.0 still gives it a
    // pixel to scan.
    const std::int32_t right = TruncateToInteger(FloorSnapped(ax + std::max(sx, 1.0)));
    const std::int32_t bottom = TruncateToInteger(FloorSnapped(ay + std::max(sy, 1.0)));
    // Only the part of the area inside the picture can be opaque: a tiny target size must not
    // make the scan run over billions of outside pixels.
    const std::int32_t x1 = std::min(right, m_width), y1 = std::min(bottom, m_height);
    for (std::int32_t x = std::max(left, 0); x < x1; ++x)
        for (std::int32_t y = std::max(top, 0); y < y1; ++y)
        {
            const std::uint32_t colour = GetColorAtSourcePoint(Point(x, y));
            if (!Transparent(colour))
                return colour;
        }
    // Nothing opaque: the answer is the last pixel of the area.
    return right > left && bottom > top ? GetColorAtSourcePoint(Point(right - 1, bottom - 1)) : kTransparent;
}

// Does not fill the slot, only counts its reference as internal. The slot is kept by address, so
// the part holds its owner to keep that address valid; the resulting cycle is broken in
// ReleaseInternalReferences.
void LVisualPart::SetOwner(const ConstRCPtr<LRefCountedObject>& owner, RCPtr<LRefCountedObject>& cacheSlot)
{
    m_owner = owner;
    m_cacheSlot = &cacheSlot;
    AdjustInternalCount(1);
}

VXRESULT LVisualPart::ReleaseInternalReferences()
{
    if (GetInternalCount() <= 0 || !m_owner)
        return S_FALSE;
    // The bookkeeping is finished before the slot is emptied, since that may drop a reference to
    // this very part; no member is touched afterwards.
    AdjustInternalCount(-1);
    // The owner stays alive until its slot no longer holds this part.
    const ConstRCPtr<LRefCountedObject> owner = std::move(m_owner);
    RCPtr<LRefCountedObject>* slot = m_cacheSlot;
    m_cacheSlot = nullptr;
    // A slot that has since been given another object is left alone.
    if (slot && slot->Get() == static_cast<LRefCountedObject*>(this))
        *slot = nullptr;
    return S_OK;
}

} // namespace VX
