#pragma once
// A look: the appearance of a control in one state, laid out from a skin look descriptor. A
// client part fills the client rectangle, docked non-client parts (borders, corners, caps) sit
// at offsets from the look's edges, and the label is drawn in a text area in the colour of the
// text foreground part. Looks draw only inside the dirty region and the current clip, pushing
// a clip for every part. A part that could not be made (an image that failed to load, a colour
// part without a colouriser) draws nothing and reads as transparent. UI thread only.

#include "framework/containers/Array.h"
#include "framework/containers/RCPtrArray.h"
#include "framework/core/RefCountedObject.h"
#include "framework/render/FontText.h"
#include "framework/render/Geometry.h"
#include "framework/render/LookDescriptors.h"
#include "framework/render/RectRegion.h"
#include "framework/render/Stencil.h"
#include "framework/render/VisualPart.h"

#include <cstdint>

namespace VX
{

class LRenderer;

class LLook : public virtual LRefCountedObject
{
public:
    static ConstRCPtr<LLook> Create(const ConstRCPtr<LLookDescriptor>& descriptor, bool wrap);
    ~LLook() override;

    // Takes the descriptor's parts and text properties and lays out again at the size it had
    // (a new look stays 0 x 0 until it gets a size).
    void SetDescriptor(const ConstRCPtr<LLookDescriptor>& descriptor, bool wrap);
    // Lays out; nothing when the size is unchanged. Answers true.
    bool SetSize(const Point& size);
    // The label layout's answer; true when the look has no text.
    bool SetText(const String& text);
    bool SetFont(const ConstRCPtr<LFont>& font);
    // E_INVALIDARG for a null part; 0 otherwise.
    VXRESULT SetTextForegroundPart(const ConstRCPtr<LVisualPart>& part);
    VXRESULT SetClientPart(const ConstRCPtr<LVisualPart>& part);
    // A second layer over the client area (null clears it); with replacesClient the client
    // part is not drawn while it is set. 1 when nothing changed, else 0.
    VXRESULT SetOverlayPart(const ConstRCPtr<LVisualPart>& part, bool replacesClient = false);

    // Each draws inside region (window coordinates) and answers 1 when a part's Draw answered
    // non-zero (DrawLabelText: when the look has no text), else 0.
    virtual VXRESULT DrawNonClientParts(LRenderer& renderer, const LRectRegion& region);
    virtual VXRESULT DrawClientPart(LRenderer& renderer, const LRectRegion& region);
    virtual VXRESULT DrawLabelText(LRenderer& renderer, const LRectRegion& region, const PointT<double>& textOffset);

    // Packed 0xAARRGGBB at a point in look coordinates: the first non-client part that is not
    // transparent there, else the overlay, else the client part.
    std::uint32_t GetColorAtPoint(const Point& point) const;

    const ConstRCPtr<LLookDescriptor>& GetDescriptor() const { return m_descriptor; }
    Point GetSize() const { return {m_width, m_height}; }
    const Rect& GetClientRect() const { return m_clientRect; }
    const Rect& GetTextRect() const { return m_textRect; }
    const Array<Rect>& GetDockedRects() const { return m_dockedRects; }
    const ConstRCPtrArray<LVisualPart>& GetDockedParts() const { return m_dockedParts; }
    const ConstRCPtr<LVisualPart>& GetClientPart() const { return m_clientPart; }
    const ConstRCPtr<LVisualPart>& GetOverlayPart() const { return m_overlayPart; }
    const ConstRCPtr<LVisualPart>& GetTextForegroundPart() const { return m_textForegroundPart; }
    // The label layout; null when the descriptor has no text properties.
    const ConstRCPtr<LFontText>& GetFontText() const { return m_text; }
    const Point& GetTextOrigin() const { return m_textOrigin; }
    const ConstRCPtr<LStencil>& GetStencil() const { return m_stencil; }
    // When not empty, the client part and the label are drawn only inside it (look coordinates).
    LRectRegion& GetLookRegion() { return m_lookRegion; }

protected:
    LLook() = default;

private:
    void UpdateClientRect();
    // The region to draw: the look region in window coordinates cut to region, or region.
    const LRectRegion& DrawingRegion(LRenderer& renderer, const LRectRegion& region, LRectRegion& scratch) const;
    template <class Draw>
    void ForEachRect(LRenderer& renderer, const LRectRegion& region, const Rect& target, Draw draw) const;

    ConstRCPtr<LLookDescriptor> m_descriptor;
    ConstRCPtr<LVisualPart> m_textForegroundPart;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    Rect m_clientRect;
    Array<Rect> m_dockedRects;
    ConstRCPtrArray<LVisualPart> m_dockedParts;
    ConstRCPtr<LVisualPart> m_clientPart;
    ConstRCPtr<LVisualPart> m_overlayPart;
    bool m_overlayReplacesClient = false;
    Rect m_textRect;
    ConstRCPtr<LStencil> m_stencil;
    ConstRCPtr<LFontText> m_text;
    Point m_textOrigin;
    LRectRegion m_lookRegion;
};

} // namespace VX
