#pragma once
// The painting records of a skin: visual parts (an image region, a colour, or both), docked
// parts and looks. Built once on the UI thread while the skin loads, then only read; the looks
// that draw them are made from them on first use.

#include "framework/containers/RCPtrArray.h"
#include "framework/core/RefCountedObject.h"
#include "framework/core/String.h"
#include "framework/render/Colorizer.h"

#include <cstdint>

namespace VX
{

class LVisualPart;

// A region of an image: the path is the base folder followed by the file name.
struct BitmapReference
{
    String Path; // empty: no image
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

// One painted part of the skin: an image region, a colour, or an image tinted by a colour.
class LVisualPartDescriptor : public virtual LRefCountedObject
{
public:
    LVisualPartDescriptor(const String& name, const BitmapReference& image, std::int32_t resizeType,
                          const RCPtr<LColorizer>& colorizer, std::int32_t width, std::int32_t height,
                          float alphaModifier, const BitmapReference& mask);
    ~LVisualPartDescriptor() override;
    String ToString() const override { return Name; }

    // May be null for an image part.
    const RCPtr<LColorizer>& GetColorizer() const { return Colorizer; }

    String Name;
    BitmapReference Image;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t ResizeType = 0; // 0 stretch, 1 tile, 2 centre
    RCPtr<LColorizer> Colorizer;
    float AlphaModifier = 1.0f;
    BitmapReference Mask;
    // The drawable part made from this descriptor on first use, kept by whoever draws it.
    RCPtr<LRefCountedObject> VisualPart;

    // The part cached in VisualPart, made on first use and shared by every look that uses it
    // (the cache lets it go with its last user); null when it cannot be made. Look.cpp.
    ConstRCPtr<LVisualPart> GetVisualPart();
};

// Offsets and sizes of a docked part as the skin gives them.
struct DockedPartEntry
{
    std::int32_t DockFlags = 0; // bit 0 left, 1 top, 2 right, 3 bottom offset given
    std::int32_t OffsetLeft = 0;
    std::int32_t OffsetTop = 0;
    std::int32_t OffsetRight = 0;
    std::int32_t OffsetBottom = 0;
    std::int32_t HasWidth = 0;
    std::int32_t Width = 0;
    std::int32_t HasHeight = 0;
    std::int32_t Height = 0;
};

// A visual part placed against the edges of a look.
class LDockedPart : public virtual LRefCountedObject, public DockedPartEntry
{
public:
    static constexpr std::int32_t DockAll = 15;

    LDockedPart(const RCPtr<LVisualPartDescriptor>& part, const DockedPartEntry& entry);
    ~LDockedPart() override;

    // The visual part of Part (null without one). Look.cpp.
    ConstRCPtr<LVisualPart> GetVisualPart() const;

    RCPtr<LVisualPartDescriptor> Part;
};

// Where a look's text goes: each edge is Abs + Rel times the look's extent.
struct LookTextProperties
{
    float TextLeftRel = 0.0f;
    std::int32_t TextLeftAbs = 0;
    float TextRightRel = 0.0f;
    std::int32_t TextRightAbs = 0;
    float TextHAlign = 0.0f;
    float TextTopRel = 0.0f;
    std::int32_t TextTopAbs = 0;
    float TextBottomRel = 0.0f;
    std::int32_t TextBottomAbs = 0;
    float TextVAlign = 0.0f;
};

class LLookDescriptor : public virtual LRefCountedObject
{
public:
    explicit LLookDescriptor(const String& name);
    ~LLookDescriptor() override;
    String ToString() const override { return m_name; }

    const String& GetName() const { return m_name; }
    const RCPtr<LDockedPart>& GetClientPart() const { return m_clientPart; }
    void SetClientPart(const RCPtr<LDockedPart>& part) { m_clientPart = part; }
    const RCPtrArray<LDockedPart, 1, 0>& GetNonClientParts() const { return m_nonClientParts; }
    void AddNonClientPart(const RCPtr<LDockedPart>& part) { m_nonClientParts.Add(part); }

    bool HasTextProperties() const { return m_hasTextProperties; }
    // Meaningful only when HasTextProperties.
    const LookTextProperties& GetTextProperties() const { return m_text; }
    const RCPtr<LVisualPartDescriptor>& GetTextForegroundPart() const { return m_textForeground; }
    void SetTextProperties(const LookTextProperties& text, const RCPtr<LVisualPartDescriptor>& foreground);

private:
    String m_name;
    RCPtr<LDockedPart> m_clientPart;
    RCPtrArray<LDockedPart, 1, 0> m_nonClientParts;
    bool m_hasTextProperties = false;
    LookTextProperties m_text;
    RCPtr<LVisualPartDescriptor> m_textForeground;
};

} // namespace VX
