/*
 * Fills the skin's painting records: plain values are copied in, while parts and colorizers are
 * shared by reference count, so one part can serve several looks.
 */
#include "framework/render/LookDescriptors.h"

namespace VX
{

// VisualPart stays null here, so building a descriptor makes no drawable part.
LVisualPartDescriptor::LVisualPartDescriptor(const String& name, const BitmapReference& image,
                                             std::int32_t resizeType, const RCPtr<LColorizer>& colorizer,
                                             std::int32_t width, std::int32_t height, float alphaModifier,
                                             const BitmapReference& mask)
    : Name(name), Image(image), Width(width), Height(height), ResizeType(resizeType), Colorizer(colorizer),
      AlphaModifier(alphaModifier), Mask(mask)
{
}

LVisualPartDescriptor::~LVisualPartDescriptor() = default;

LDockedPart::LDockedPart(const RCPtr<LVisualPartDescriptor>& part, const DockedPartEntry& entry)
    : DockedPartEntry(entry), Part(part)
{
}

LDockedPart::~LDockedPart() = default;

LLookDescriptor::LLookDescriptor(const String& name) : m_name(name) {}

LLookDescriptor::~LLookDescriptor() = default;

void LLookDescriptor::SetTextProperties(const LookTextProperties& text,
                                        const RCPtr<LVisualPartDescriptor>& foreground)
{
    m_text = text;
    m_textForeground = foreground;
    // Nothing clears this flag again; it tells a look given all-zero text properties from one that
    // was never given any.
    m_hasTextProperties = true;
}

} // namespace VX
