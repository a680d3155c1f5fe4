/*
 * Places and paints a look made of docked parts around a client part, an optional overlay and a
 * block of text. SetDescriptor takes the parts and text settings from a descriptor and ends in
 * SetSize, which computes the rectangles; the drawing methods and GetColorAtPoint only read what
 * was stored there. Each drawing method hands its target to ForEachRect, which cuts it by the
 * region and calls back once for each piece inside the current clip. A descriptor builds its
 * visual part on first request and keeps it, so looks made from one descriptor share the part.
 */
#include "framework/render/Look.h"

#include "framework/core/Exception.h"
#include "framework/render/Renderer.h"

#include <algorithm>
#include <optional>

namespace VX
{

using Platform::RoundToInteger;

namespace
{

// White with alpha 0: what GetColorAtPoint answers when there is no part to ask.
constexpr std::uint32_t kTransparent = 0x00FFFFFFu;

bool Transparent(std::uint32_t argb)
{
    return (argb >> 24) == 0;
}

// An origin-size intersection, or false when it is no wider or taller than 2^-52.
bool Intersect(const RectT<double>& a, const RectT<double>& b, RectT<double>& out)
{
    const double left = std::max(a.x, b.x);
    const double top = std::max(a.y, b.y);
    const double right = std::min(a.Right(), b.Right());
    const double bottom = std::min(a.Bottom(), b.Bottom());
    // The comparisons are negated so that a NaN extent counts as empty too. On false, out keeps
    // its old value, which DrawLabelText has to allow for.
    if (!(right - left > Platform::kMaxEmptyExtent) || !(bottom - top > Platform::kMaxEmptyExtent))
        return false;
    out = {left, top, right - left, bottom - top};
    return true;
}

// Rectangles that merely share an edge do not overlap: one ending at x = 10 and one starting there
// give false.
bool OverlapsStrictly(const RectT<double>& a, const RectT<double>& b)
{
    return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

// Plain casts are enough here, since a double holds every 32-bit integer exactly.
RectT<double> ToDouble(const Rect& r)
{
    return {static_cast<double>(r.x), static_cast<double>(r.y), static_cast<double>(r.width),
            static_cast<double>(r.height)};
}

PointT<float> SizeOf(const Rect& r)
{
    return {static_cast<float>(r.width), static_cast<float>(r.height)};
}

// A part drawn whole, without stencil, that paints nothing outside its rectangle needs no clip
// of its own: the one in force cuts it just as its rectangle within that one would. Far-off
// rectangles keep the pushed clip, whose origin is kept in doubles.
bool NeedsOwnClip(const LVisualPart& part, const Rect& rect, const RectT<double>& cut, const ConstRCPtr<LStencil>& stencil)
{
    // 2^24 is the limit up to which a float holds every whole number, so nearer rectangles lose
    // nothing in SizeOf or in float coordinates.
    constexpr std::int32_t kNear = 1 << 24;
    // A cut equal to the rectangle means that the region's rectangle covers the part completely.
    // Any difference means only a piece may be painted, and the part, which draws itself whole,
    // has to be clipped to it.
    return stencil || cut.x != rect.x || cut.y != rect.y || cut.width != rect.width || cut.height != rect.height ||
           rect.x < -kNear || rect.x > kNear || rect.y < -kNear || rect.y > kNear || rect.width > kNear ||
           rect.height > kNear || part.MayDrawOutside(SizeOf(rect));
}

// In doubles: a rectangle saturated at the edge of the 32-bit range is far from every point.
PointT<float> Relative(const Point& p, const Rect& r)
{
    return {static_cast<float>(static_cast<double>(p.x) - r.x), static_cast<float>(static_cast<double>(p.y) - r.y)};
}

} // namespace

// Made beside the looks that draw them: a part needs bitmaps, which the descriptors do not know.
ConstRCPtr<LVisualPart> LVisualPartDescriptor::GetVisualPart()
{
    // While VisualPart is set it is returned as it is, so later changes to the descriptor's other
    // fields do not reach a part already made.
    if (VisualPart)
        return ConstRCPtr<LVisualPart>(VisualPart);
    ConstRCPtr<LBitmap> mask;
    // A mask whose bitmap cannot be loaded leaves mask null, and the part is still made, without
    // it.
    if (!Mask.Path.IsEmpty())
        if (const ConstRCPtr<LBitmap> named = LBitmap::LoadNamed(Mask.Path))
            mask = named->CreateSubBitmap(Mask.X, Mask.Y, Mask.Width, Mask.Height);
    const ConstRCPtr<LColorizer> colorizer(Colorizer);
    ConstRCPtr<LVisualPart> part;
    // An image path takes precedence; the colorizer then goes along with the image, and Width and
    // Height are not read. Without a path a colorizer alone makes a part of Width x Height. With
    // neither the answer is null and nothing is kept, so the next call tries again.
    if (!Image.Path.IsEmpty())
    {
        ConstRCPtr<LBitmap> image;
        if (const ConstRCPtr<LBitmap> named = LBitmap::LoadNamed(Image.Path))
            image = named->CreateSubBitmap(Image.X, Image.Y, Image.Width, Image.Height);
        part = LVisualPart::CreateFromDescriptor(Name, image, ResizeType, colorizer, AlphaModifier, mask);
    }
    else if (colorizer)
    {
        part = ConstRCPtr<LVisualPart>(
            new LVisualPart(Name, nullptr, ResizeType, colorizer, Point(Width, Height), AlphaModifier, mask));
    }
    if (part)
    {
        // Filled before SetOwner, which receives this field together with the descriptor.
        VisualPart = RCPtr<LRefCountedObject>(part);
        part->SetOwner(ConstRCPtr<LRefCountedObject>(this), VisualPart);
    }
    return part;
}

ConstRCPtr<LVisualPart> LDockedPart::GetVisualPart() const
{
    return Part ? Part->GetVisualPart() : nullptr;
}

ConstRCPtr<LLook> LLook::Create(const ConstRCPtr<LLookDescriptor>& descriptor, bool wrap)
{
    ConstRCPtr<LLook> look(new LLook);
    look->SetDescriptor(descriptor, wrap);
    return look;
}

LLook::~LLook()
{
    m_lookRegion.Clear();
}

// Replaces whatever SetClientPart and SetTextForegroundPart had put in, but leaves the overlay
// alone. An existing text object is reused, so its text and font survive a change between two
// descriptors with text properties; a descriptor without them drops it, and text and font must
// then be set again.
void LLook::SetDescriptor(const ConstRCPtr<LLookDescriptor>& descriptor, bool wrap)
{
    m_descriptor = descriptor;
    m_textForegroundPart = nullptr;
    if (descriptor && descriptor->GetTextForegroundPart())
        m_textForegroundPart = descriptor->GetTextForegroundPart()->GetVisualPart();
    if (descriptor && descriptor->HasTextProperties())
    {
        if (!m_text)
            m_text = LFontText::Create(String(), nullptr);
        const LookTextProperties& text = descriptor->GetTextProperties();
        m_text->SetWrap(wrap);
        m_text->SetHorizontalAlignment(text.TextHAlign);
        m_text->SetVerticalAlignment(text.TextVAlign);
    }
    else
    {
        m_text = nullptr;
    }
    m_clientPart = nullptr;
    if (descriptor && descriptor->GetClientPart())
        m_clientPart = descriptor->GetClientPart()->GetVisualPart();
    const std::uint32_t count = descriptor ? descriptor->GetNonClientParts().GetCount() : 0;
    m_dockedParts.RemoveAll();
    m_dockedRects.RemoveAll();
    // Only placeholders: SetSize writes each entry by index and fetches the parts, so both lists
    // must already have their full length.
    for (std::uint32_t i = 0; i < count; ++i)
    {
        m_dockedParts.Add(nullptr);
        m_dockedRects.Add(Rect());
    }
    const Point size(m_width, m_height);
    // SetSize returns at once for an unchanged size, so the stored one is zeroed to force a new
    // layout. For a look of 0 x 0 it still returns early, and the docked parts stay null until
    // another size is set.
    m_width = 0;
    m_height = 0;
    SetSize(size);
}

void LLook::UpdateClientRect()
{
    const LDockedPart* client = m_descriptor ? m_descriptor->GetClientPart().Get() : nullptr;
    const std::int32_t offsetLeft = client ? client->OffsetLeft : 0;
    const std::int32_t offsetTop = client ? client->OffsetTop : 0;
    const std::int32_t offsetRight = client ? client->OffsetRight : 0;
    const std::int32_t offsetBottom = client ? client->OffsetBottom : 0;
    // The inner max keeps the upper bound at 0 or more for a negative size, because std::clamp
    // needs its bounds in order.
    const std::int32_t x = std::clamp(offsetLeft, 0, std::max(m_width, 0));
    const std::int32_t y = std::clamp(offsetTop, 0, std::max(m_height, 0));
    // The right and bottom offsets are added to the far edge, so insets are negative: width 100
    // with OffsetLeft 10 and OffsetRight -10 gives x = 10 and width 80. The clamp below keeps the
    // rectangle inside the look: with OffsetRight 20 the width would be 110 and becomes 90. The
    // sums are 64-bit so that large offsets cannot overflow.
    const std::int64_t width = static_cast<std::int64_t>(m_width) + offsetRight - x;
    const std::int64_t height = static_cast<std::int64_t>(m_height) + offsetBottom - y;
    m_clientRect = Rect(x, y, static_cast<std::int32_t>(std::clamp<std::int64_t>(width, 0, std::max(m_width - x, 0))),
                        static_cast<std::int32_t>(std::clamp<std::int64_t>(height, 0, std::max(m_height - y, 0))));
}

// Everything that depends on the size is computed here, and the answer is true in every case. An
// equal size keeps the rectangles and the stencil as they are.
bool LLook::SetSize(const Point& size)
{
    if (size.x == m_width && size.y == m_height)
        return true;
    m_width = size.x;
    m_height = size.y;
    UpdateClientRect();

    const std::uint32_t count = m_descriptor ? m_descriptor->GetNonClientParts().GetCount() : 0;
    for (std::uint32_t i = 0; i < count && i < m_dockedRects.GetCount(); ++i)
    {
        const LDockedPart& entry = *m_descriptor->GetNonClientParts().GetAtConst(i);
        // The entry's own size comes first, then that of its part descriptor, then 0.
        const std::int32_t pw = entry.HasWidth ? entry.Width : (entry.Part ? entry.Part->Width : 0);
        const std::int32_t ph = entry.HasHeight ? entry.Height : (entry.Part ? entry.Part->Height : 0);
        const bool hasLeft = (entry.DockFlags & 1) != 0;
        const bool hasTop = (entry.DockFlags & 2) != 0;
        const bool hasRight = (entry.DockFlags & 4) != 0;
        const bool hasBottom = (entry.DockFlags & 8) != 0;
        // A docked edge follows the look's edge plus its offset; a free edge lies one part size
        // from the opposite one. In a look 200 wide, a part 16 wide docked right with OffsetRight
        // -4 gets right = 196 and left = 180. Docked on both sides it stretches between them, and
        // its own width is ignored.
        std::int64_t left = hasLeft ? entry.OffsetLeft : 0;
        std::int64_t top = hasTop ? entry.OffsetTop : 0;
        std::int64_t right = hasRight ? static_cast<std::int64_t>(m_width) + entry.OffsetRight : m_width;
        std::int64_t bottom = hasBottom ? static_cast<std::int64_t>(m_height) + entry.OffsetBottom : m_height;
        if (!hasLeft)
            left = right - pw;
        if (!hasTop)
            top = bottom - ph;
        if (!hasRight)
            right = left + pw;
        if (!hasBottom)
            bottom = top + ph;
        // Docked on neither side, the part is centred and its offsets are not used: (200 - 16) / 2
        // puts it at 92. This replaces the values the steps above left behind.
        if (!hasLeft && !hasRight)
        {
            left = (static_cast<std::int64_t>(m_width) - pw) / 2;
            right = left + pw;
        }
        if (!hasTop && !hasBottom)
        {
            top = (static_cast<std::int64_t>(m_height) - ph) / 2;
            bottom = top + ph;
        }
        // Offsets that cross give a negative size. Drawing skips such a rectangle, since Intersect
        // finds no extent in it.
        m_dockedRects.GetAt(i) = Rect(SaturateToInteger(left), SaturateToInteger(top), SaturateToInteger(right - left),
                                      SaturateToInteger(bottom - top));
        m_dockedParts.GetAt(i) = entry.GetVisualPart();
    }

    if (m_text && m_descriptor)
    {
        const LookTextProperties& t = m_descriptor->GetTextProperties();
        const float w = static_cast<float>(m_width);
        const float h = static_cast<float>(m_height);
        // Each text edge is an absolute distance plus a share of the look's size: with width 200,
        // left 4 + 0 x 200 = 4 and right -4 + 1 x 200 = 196 make an area 192 wide.
        const float left = static_cast<float>(t.TextLeftAbs) + t.TextLeftRel * w;
        const float top = static_cast<float>(t.TextTopAbs) + t.TextTopRel * h;
        const float right = static_cast<float>(t.TextRightAbs) + t.TextRightRel * w;
        const float bottom = static_cast<float>(t.TextBottomAbs) + t.TextBottomRel * h;
        // The text object discards its lines only when the area really changes. The area is
        // rounded, while the origin below is cut toward zero: a left edge of 2.7 gives an origin
        // of 2.
        m_text->SetTextAreaWidth(RoundToInteger(ClampToFloatCoordinate(static_cast<double>(right) - left)));
        m_text->SetTextAreaHeight(RoundToInteger(ClampToFloatCoordinate(static_cast<double>(bottom) - top)));
        m_textOrigin = Point(TruncateToInteger(left), TruncateToInteger(top));
    }
    m_textRect = m_clientRect;
    m_stencil = nullptr;
    return true;
}

// True when there is no text object to change; otherwise whether the text differed from the old
// one. SetFont answers in the same way.
bool LLook::SetText(const String& text)
{
    return m_text ? m_text->SetText(text) : true;
}

bool LLook::SetFont(const ConstRCPtr<LFont>& font)
{
    return m_text ? m_text->SetFont(font) : true;
}

// Null is refused, so a part can be replaced here but not removed; the same holds for
// SetClientPart.
VXRESULT LLook::SetTextForegroundPart(const ConstRCPtr<LVisualPart>& part)
{
    if (!part)
        return E_INVALIDARG;
    m_textForegroundPart = part;
    return S_OK;
}

VXRESULT LLook::SetClientPart(const ConstRCPtr<LVisualPart>& part)
{
    if (!part)
        return E_INVALIDARG;
    m_clientPart = part;
    return S_OK;
}

// Null is accepted here and takes the overlay away. Parts are compared by identity, and S_FALSE
// means that nothing changed.
VXRESULT LLook::SetOverlayPart(const ConstRCPtr<LVisualPart>& part, bool replacesClient)
{
    if (part.Get() == m_overlayPart.Get() && replacesClient == m_overlayReplacesClient)
        return S_FALSE;
    m_overlayPart = part;
    m_overlayReplacesClient = replacesClient;
    return S_OK;
}

const LRectRegion& LLook::DrawingRegion(LRenderer& renderer, const LRectRegion& region, LRectRegion& scratch) const
{
    // An empty look region means no restriction, not nothing to draw.
    if (m_lookRegion.IsEmpty())
        return region;
    // The look region is kept in look coordinates and the given region in those of the renderer's
    // origin, so it must be shifted before the two are intersected. The answer refers to either
    // region or scratch, and both must outlive its use.
    const PointT<double>& origin = renderer.GetRenderState().origin;
    scratch = m_lookRegion;
    scratch.Offset(RoundToInteger(origin.x), RoundToInteger(origin.y));
    scratch.IntersectRegion(region);
    scratch.Normalize();
    return scratch;
}

// Calls draw(intersection) for each rectangle of the region that meets target (look
// coordinates) inside the current clip.
template <class Draw>
void LLook::ForEachRect(LRenderer& renderer, const LRectRegion& region, const Rect& target, Draw draw) const
{
    const RectT<double> targetRect = ToDouble(target);
    for (const detail::RegionNode* n = region.GetHead(); n; n = n->next)
    {
        // Read again for each rectangle, because draw works on the same renderer and its state.
        const RenderState& state = renderer.GetRenderState();
        // Moves the rectangle into look coordinates: left 110 with the origin at 100 becomes 10.
        // The size is taken from the unshifted edges, so a fractional origin cannot alter it.
        const RectT<double> local(static_cast<double>(n->left) - state.origin.x,
                                  static_cast<double>(n->top) - state.origin.y,
                                  static_cast<double>(n->right) - n->left, static_cast<double>(n->bottom) - n->top);
        RectT<double> cut;
        if (!Intersect(local, targetRect, cut) || !OverlapsStrictly(cut, state.clip))
            continue;
        draw(cut);
    }
}

// Uses the region as given; the look region limits only the client part and the text. A part that
// does not answer S_OK turns the result into S_FALSE, but the remaining parts are still drawn.
VXRESULT LLook::DrawNonClientParts(LRenderer& renderer, const LRectRegion& region)
{
    VXRESULT result = S_OK;
    for (std::uint32_t i = 0; i < m_dockedParts.GetCount(); ++i)
    {
        LVisualPart* part = m_dockedParts.GetAtConst(i).Get();
        if (!part)
            continue;
        const Rect& rect = m_dockedRects.GetAtConst(i);
        ForEachRect(renderer, region, rect, [&](const RectT<double>& cut) {
            if (!NeedsOwnClip(*part, rect, cut, nullptr))
            {
                if (part->DrawAt(renderer, rect) != S_OK)
                    result = S_FALSE;
                return;
            }
            // Draw is given only a size, so the clip has to supply the position; DrawAt above
            // takes the rectangle itself. The clip lasts until the end of the callback.
            CNarrowingClip clip(renderer, ToDouble(rect), cut, nullptr);
            if (part->Draw(renderer, SizeOf(rect)) != S_OK)
                result = S_FALSE;
        });
    }
    return result;
}

VXRESULT LLook::DrawClientPart(LRenderer& renderer, const LRectRegion& region)
{
    VXRESULT result = S_OK;
    LRectRegion scratch;
    const LRectRegion& drawing = DrawingRegion(renderer, region, scratch);
    // The replace flag counts only while there is an overlay; without one the client part is drawn
    // whatever the flag says.
    LVisualPart* client = m_overlayPart && m_overlayReplacesClient ? nullptr : m_clientPart.Get();
    LVisualPart* overlay = m_overlayPart.Get();
    ForEachRect(renderer, drawing, m_clientRect, [&](const RectT<double>& cut) {
        // Client and overlay share one clip, so the direct way is taken only when neither needs
        // it. The overlay is drawn second and so lies over the client.
        if ((!client || !NeedsOwnClip(*client, m_clientRect, cut, m_stencil)) &&
            (!overlay || !NeedsOwnClip(*overlay, m_clientRect, cut, m_stencil)))
        {
            if (client && client->DrawAt(renderer, m_clientRect) != S_OK)
                result = S_FALSE;
            if (overlay && overlay->DrawAt(renderer, m_clientRect) != S_OK)
                result = S_FALSE;
            return;
        }
        const PointT<float> size = SizeOf(m_clientRect);
        CNarrowingClip clip(renderer, ToDouble(m_clientRect), cut, m_stencil);
        if (client && client->Draw(renderer, size) != S_OK)
            result = S_FALSE;
        if (overlay && overlay->Draw(renderer, size) != S_OK)
            result = S_FALSE;
    });
    return result;
}

VXRESULT LLook::DrawLabelText(LRenderer& renderer, const LRectRegion& region, const PointT<double>& textOffset)
{
    if (!m_text)
        return S_FALSE;
    const Rect textBox(m_textOrigin.x, m_textOrigin.y, m_text->GetTextAreaWidth(), m_text->GetTextAreaHeight());
    LRectRegion scratch;
    const LRectRegion& drawing = DrawingRegion(renderer, region, scratch);
    const RectT<double> lookFrame(0, 0, m_width, m_height);
    ForEachRect(renderer, drawing, textBox, [&](const RectT<double>& cut) {
        // The text box's clip goes inside the look's. Without a stencil to place at the look's
        // corner, one clip of both at the text box's corner cuts the same pixels.
        std::optional<CNarrowingClip> look;
        RectT<double> textClip = ToDouble(textBox);
        // With a stencil the outer clip already holds the cut, and textClip stays the whole text
        // box. Otherwise textClip becomes the part of the cut inside the look. Where there is
        // none, Intersect leaves textClip untouched, so it is set to an empty rectangle; else the
        // whole box would be painted.
        if (m_stencil)
            look.emplace(renderer, lookFrame, cut, m_stencil);
        else if (!Intersect(cut, lookFrame, textClip))
            textClip = {cut.x, cut.y, 0, 0};
        LVisualPart* foreground = m_textForegroundPart.Get();
        if (!foreground)
            return;
        // These checks run inside the callback, so an unsupported part throws only when some piece
        // of the text box is to be painted.
        if (!foreground->IsFill())
            Throw<std::domain_error>("Bitmap fill for text foreground part not yet implemented.",
                                     "VX::LLook::DrawLabelText", "ControlBase\\Look", 293);
        const ConstRCPtr<LColorizer>& colorizer = foreground->GetColorizer();
        if (colorizer && colorizer->GetColorType() != LColorizer::ColorType_Solid)
            Throw<std::domain_error>("Gradient fill for text foreground part not yet implemented.",
                                     "VX::LLook::DrawLabelText", "ControlBase\\Look", 302);
        if (!colorizer)
            return;
        CAutoClip text(renderer, ToDouble(textBox), textClip, nullptr, true);
        const Color color = foreground->GetFillColor();
        // GetLineCount lays out whatever a setter discarded, so it must come before GetLineRect
        // and GetLine.
        const std::uint32_t lines = m_text->GetLineCount();
        for (std::uint32_t i = 0; i < lines; ++i)
        {
            const RectT<float>& line = m_text->GetLineRect(i);
            // A positive offset moves the text left and up: a line at x = 12.4 with offset 5 is
            // drawn at 7.
            const Point position(RoundToInteger(line.x - textOffset.x), RoundToInteger(line.y - textOffset.y));
            renderer.DrawText(m_text->GetLine(i), m_text->GetFont(), position, color);
        }
    });
    return S_OK;
}

// Asks the docked parts in list order, then the overlay, then the client part, and stops at the
// first colour whose alpha is not 0. If all are transparent, the last answer is returned, so
// callers should test the alpha rather than compare with one value.
std::uint32_t LLook::GetColorAtPoint(const Point& point) const
{
    std::uint32_t result = kTransparent;
    for (std::uint32_t i = 0; i < m_dockedParts.GetCount(); ++i)
    {
        const LVisualPart* part = m_dockedParts.GetAtConst(i).Get();
        if (!part)
            continue;
        const Rect& rect = m_dockedRects.GetAtConst(i);
        result = part->GetColorAtPoint(Relative(point, rect), SizeOf(rect));
        if (!Transparent(result))
            return result;
    }
    // The point is not tested against the rectangle: it may be negative or past the size, and the
    // part decides what to answer there.
    const PointT<float> q = Relative(point, m_clientRect);
    if (m_overlayPart)
    {
        result = m_overlayPart->GetColorAtPoint(q, SizeOf(m_clientRect));
        if (!Transparent(result))
            return result;
    }
    if (m_clientPart)
        result = m_clientPart->GetColorAtPoint(q, SizeOf(m_clientRect));
    return result;
}

} // namespace VX
