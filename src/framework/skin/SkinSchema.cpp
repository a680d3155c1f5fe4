// The skin document's elements, turned into descriptors and the named registries.
#include "framework/skin/SkinDocuments.h"

#include "framework/core/Exception.h"
#include "framework/render/Colorizer.h"
#include "framework/skin/SkinValues.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace VX
{

namespace
{

using namespace SkinValues;

// NumLooks comes from the document and sets the size of the list when it is created, so it is
// bounded before anything is allocated.
constexpr std::int32_t MaxLooksInList = 0xFFFF;
// All look lists of one document together; the shipped skin has 324 entries.
constexpr std::uint64_t MaxLookListEntries = 1u << 20;

// The record of name, or null.
template <class Map>
typename Map::mapped_type Lookup(const Map& map, XMLTextPool& texts, const char* utf8Name)
{
    // A missing attribute arrives here as null, so callers can pass the result of Find directly.
    // They cannot tell a missing name from an unknown one: both give null.
    if (!utf8Name)
        return nullptr;
    const auto found = map.find(texts.Get(utf8Name));
    return found == map.end() ? nullptr : found->second;
}

// Whole numbers stored as doubles ("2.5" is 2.0).
double WholeAsDouble(const char* text)
{
    return static_cast<double>(ParseWhole(text));
}

// Four words are reserved and compared with exact case; any other text is taken as a sibling's
// name, and only then is Control set. "Self" is not reserved here, unlike in ReadSizeReference.
void ReadPositionReference(XMLTextPool& texts, const char* text, AxisPosition& position)
{
    const std::string_view value(text);
    if (value == "Parent" || value == "Screen")
        position.Kind = 0;
    else if (value == "Client" || value == "Active Window")
        position.Kind = 1;
    else
    {
        position.Kind = 2;
        position.Control = texts.Get(text);
    }
}

// The kinds are numbered differently from those of a position: 2 is the control itself, and a
// named control is 3. Code that handles both must not share the constants.
void ReadSizeReference(XMLTextPool& texts, const char* text, AxisSize& size)
{
    const std::string_view value(text);
    if (value == "Parent" || value == "Screen")
        size.Kind = 0;
    else if (value == "Client" || value == "Active Window")
        size.Kind = 1;
    else if (value == "Self")
        size.Kind = 2;
    else
    {
        size.Kind = 3;
        size.Control = texts.Get(text);
    }
}

// Only "Self" is reserved. Any other word is stored as a control name, including "Parent" and
// "Client", which have kinds of their own in positions and sizes.
void ReadLimitReference(XMLTextPool& texts, const char* text, SizeLimit& limit)
{
    if (std::string_view(text) == "Self")
    {
        limit.HasControl = false;
        return;
    }
    limit.HasControl = true;
    limit.Control = texts.Get(text);
}

// One value serves both axes, and the table supplies the axis. The 36 attribute names thus need
// only 22 cases in ReadLayout; "XSizeRel" and "YSizeRel" both map to SizeRel.
enum class LayoutField
{
    ClipToParent,
    Z_Order,
    TabStop,
    LayoutOrder,
    IsVisible,
    PlacementAnchor,
    IsDocked,
    PositionToControl,
    PositionRel,
    PositionAbs,
    SizeToControl,
    SizeRel,
    SizeAbs,
    MinSizeToControl,
    MinSizeRel,
    MinSizeAbs,
    MaxSizeToControl,
    MaxSizeRel,
    MaxSizeAbs,
    TextDecoration,
    TextOverflowXType,
    TextOverflowYType,
};

// Ties an attribute name to the field it sets. The axis is the index into Position, Size, MinSize
// or MaxSize; entries for fields that exist once carry 0, which their cases ignore.
struct LayoutAttribute
{
    std::string_view name;
    LayoutField field;
    int axis;
};

// Sorted by name: an element's attributes are each looked up once.
constexpr LayoutAttribute LayoutAttributes[] = {
    {"ClipToParent", LayoutField::ClipToParent, 0},
    {"IsVisible", LayoutField::IsVisible, 0},
    {"LayoutOrder", LayoutField::LayoutOrder, 0},
    {"TabStop", LayoutField::TabStop, 0},
    {"TextDecoration", LayoutField::TextDecoration, 0},
    {"TextOverflowXType", LayoutField::TextOverflowXType, 0},
    {"TextOverflowYType", LayoutField::TextOverflowYType, 0},
    {"XIsDocked", LayoutField::IsDocked, 0},
    {"XMaxSizeAbs", LayoutField::MaxSizeAbs, 0},
    {"XMaxSizeRel", LayoutField::MaxSizeRel, 0},
    {"XMaxSizeToControl", LayoutField::MaxSizeToControl, 0},
    {"XMinSizeAbs", LayoutField::MinSizeAbs, 0},
    {"XMinSizeRel", LayoutField::MinSizeRel, 0},
    {"XMinSizeToControl", LayoutField::MinSizeToControl, 0},
    {"XPlacementAnchor", LayoutField::PlacementAnchor, 0},
    {"XPositionAbs", LayoutField::PositionAbs, 0},
    {"XPositionRel", LayoutField::PositionRel, 0},
    {"XPositionToControl", LayoutField::PositionToControl, 0},
    {"XSizeAbs", LayoutField::SizeAbs, 0},
    {"XSizeRel", LayoutField::SizeRel, 0},
    {"XSizeToControl", LayoutField::SizeToControl, 0},
    {"YIsDocked", LayoutField::IsDocked, 1},
    {"YMaxSizeAbs", LayoutField::MaxSizeAbs, 1},
    {"YMaxSizeRel", LayoutField::MaxSizeRel, 1},
    {"YMaxSizeToControl", LayoutField::MaxSizeToControl, 1},
    {"YMinSizeAbs", LayoutField::MinSizeAbs, 1},
    {"YMinSizeRel", LayoutField::MinSizeRel, 1},
    {"YMinSizeToControl", LayoutField::MinSizeToControl, 1},
    {"YPlacementAnchor", LayoutField::PlacementAnchor, 1},
    {"YPositionAbs", LayoutField::PositionAbs, 1},
    {"YPositionRel", LayoutField::PositionRel, 1},
    {"YPositionToControl", LayoutField::PositionToControl, 1},
    {"YSizeAbs", LayoutField::SizeAbs, 1},
    {"YSizeRel", LayoutField::SizeRel, 1},
    {"YSizeToControl", LayoutField::SizeToControl, 1},
    {"Z_Order", LayoutField::Z_Order, 0},
};

// The comparison is strict, so a name listed twice fails as well as one out of order. The order is
// by character code: "XMaxSizeAbs" comes before "XMinSizeAbs", and "Z_Order" comes last.
constexpr bool SortedByName()
{
    for (std::size_t i = 1; i < std::size(LayoutAttributes); ++i)
        if (!(LayoutAttributes[i - 1].name < LayoutAttributes[i].name))
            return false;
    return true;
}
// The binary search in ReadLayout would silently miss attributes in an unsorted table, so a
// misplaced entry stops the build instead.
static_assert(SortedByName());

// Reads the layout attributes of a SubControl; each only when present.
void ReadLayout(const XMLAttributes& attributes, bool topLevel, XMLTextPool& texts, LLayoutDescriptor& layout)
{
    // Goes through the attributes that are present rather than the table, so a field whose
    // attribute is missing keeps the value the layout was created with.
    attributes.ForEach([&](std::string_view name, const char* value) {
        const auto found = std::lower_bound(std::begin(LayoutAttributes), std::end(LayoutAttributes), name,
                                            [](const LayoutAttribute& a, std::string_view n) { return a.name < n; });
        // lower_bound gives the first entry not below the name, which need not be equal to it.
        // "Class" lands on "ClipToParent" and is skipped here; the class, name and font attributes
        // are read by StartSubControl.
        if (found == std::end(LayoutAttributes) || found->name != name)
            return;
        // For example, "YSizeRel" with the value "0.5" finds SizeRel on axis 1 and sets
        // Size[1].Relative to 0.5.
        const int axis = found->axis;
        const std::string_view text(value);
        switch (found->field)
        {
        case LayoutField::ClipToParent: layout.ClipToParent = ParseBool(text); break;
        case LayoutField::Z_Order: layout.Z_Order = ParseWhole(text); break;
        case LayoutField::LayoutOrder: layout.LayoutOrder = ParseNumber(text); break;
        // A top-level control is always visible and never a tab stop.
        case LayoutField::TabStop:
            if (!topLevel)
                layout.TabStop = ParseWhole(text);
            break;
        case LayoutField::IsVisible:
            if (!topLevel)
                layout.IsVisible = ParseBool(text);
            break;
        case LayoutField::PlacementAnchor: layout.Position[axis].Anchor = ParseReal(text); break;
        case LayoutField::IsDocked: layout.Position[axis].IsDocked = ParseBool(text); break;
        case LayoutField::PositionToControl: ReadPositionReference(texts, value, layout.Position[axis]); break;
        case LayoutField::PositionRel: layout.Position[axis].Relative = ParseReal(text); break;
        case LayoutField::PositionAbs: layout.Position[axis].Absolute = WholeAsDouble(value); break;
        case LayoutField::SizeToControl: ReadSizeReference(texts, value, layout.Size[axis]); break;
        case LayoutField::SizeRel: layout.Size[axis].Relative = ParseReal(text); break;
        case LayoutField::SizeAbs: layout.Size[axis].Absolute = WholeAsDouble(value); break;
        case LayoutField::MinSizeToControl: ReadLimitReference(texts, value, layout.MinSize[axis]); break;
        case LayoutField::MinSizeRel: layout.MinSize[axis].Relative = ParseReal(text); break;
        case LayoutField::MinSizeAbs: layout.MinSize[axis].Absolute = WholeAsDouble(value); break;
        case LayoutField::MaxSizeToControl: ReadLimitReference(texts, value, layout.MaxSize[axis]); break;
        case LayoutField::MaxSizeRel: layout.MaxSize[axis].Relative = ParseReal(text); break;
        case LayoutField::MaxSizeAbs: layout.MaxSize[axis].Absolute = WholeAsDouble(value); break;
        case LayoutField::TextDecoration: layout.TextDecoration = texts.Get(value); break;
        // A word other than these three leaves the field unchanged. The Y case below knows no
        // "Wrap", so that word has no effect there.
        case LayoutField::TextOverflowXType:
            if (text == "Clip")
                layout.TextOverflowXType = 0;
            else if (text == "Expand")
                layout.TextOverflowXType = 1;
            else if (text == "Wrap")
                layout.TextOverflowXType = 2;
            break;
        case LayoutField::TextOverflowYType:
            if (text == "Clip")
                layout.TextOverflowYType = 0;
            else if (text == "Expand")
                layout.TextOverflowYType = 1;
            break;
        }
    });
}

} // namespace

VXRESULT LSkinDocuments::LoadSkins(const String& document)
{
    XMLDocumentBytes bytes;
    String reason;
    const VXRESULT read = bytes.Read(document, m_limits.maxBytes, &reason, !m_documentsAreFiles);
    if (VX_FAILED(read))
    {
        m_lastParseError.text = reason;
        m_lastParseError.line = 0;
        return read;
    }
    m_state.stringTableMode = false;
    m_state.insideCreateParam = false;
    m_state.inColorizers = m_state.inParts = m_state.inLooks = m_state.inSkins = false;
    // StartSkin makes a new root only when there is no current control, so a cursor left over from
    // before would turn the first skin into a nested one.
    m_currentControl = nullptr;
    const VXRESULT result = ParseXML(bytes.Data(), bytes.Size());
    // A parse that stopped in the middle leaves the cursor somewhere in the tree; dropping it
    // releases that reference.
    m_currentControl = nullptr;
    m_state.insideCreateParam = false;
    // While parsing, the index follows the skin being built, so it ends on the last one. The load
    // finishes with the first skin selected.
    m_currentSkinIndex = 0;
    return result;
}

RCPtr<LControlDescriptor> LSkinDocuments::GetCurrentSkinRoot() const
{
    // SetCurrentSkinIndex accepts any number, so the range is checked here. With two roots, the
    // indexes 0 and 1 give a root, while -1 and 2 give null.
    if (m_currentSkinIndex < 0 || static_cast<std::uint32_t>(m_currentSkinIndex) >= m_skinRoots.GetCount())
        return nullptr;
    return m_skinRoots.GetAtConst(static_cast<std::uint32_t>(m_currentSkinIndex));
}

// The four Find methods search by String directly and leave the text pool alone; the pool serves
// only while a document is being parsed.
RCPtr<LColorizer> LSkinDocuments::FindColorizer(const String& name) const
{
    const auto found = m_colorizers.find(name);
    return found == m_colorizers.end() ? nullptr : found->second;
}

RCPtr<LVisualPartDescriptor> LSkinDocuments::FindVisualPart(const String& name) const
{
    const auto found = m_parts.find(name);
    return found == m_parts.end() ? nullptr : found->second;
}

RCPtr<LLookDescriptor> LSkinDocuments::FindLook(const String& name) const
{
    const auto found = m_looks.find(name);
    return found == m_looks.end() ? nullptr : found->second;
}

RCPtr<LLookList> LSkinDocuments::FindLookList(const String& name) const
{
    const auto found = m_lookLists.find(name);
    return found == m_lookLists.end() ? nullptr : found->second;
}

// Chooses the handler by element name. Two names have two meanings: "Look" defines a look inside
// "Looks" and fills a list slot elsewhere, and "Skin" opens a skin root or describes a control,
// depending on the cursor. Unknown elements are ignored, though their children are still handled.
void LSkinDocuments::SkinStartElement(std::string_view name, const XMLAttributes& attributes)
{
    // The most frequent elements first.
    if (name == "SubControl")
        StartSubControl(attributes);
    else if (name == "Skin")
        StartSkin(attributes);
    else if (name == "CreateParam")
    {
        const char* id = attributes.Find("ID");
        // Without an ID insideCreateParam stays false, so XMLCharacterData drops the element's
        // text.
        if (!id)
            return;
        m_state.currentId = m_texts.Get(id);
        m_state.insideCreateParam = true;
        // XMLCharacterData appends to this buffer, so it has to start empty for each parameter.
        m_state.pendingParamText.clear();
        m_state.pendingParamHasText = false;
    }
    else if (name == "CreateParamList")
        m_currentCreateParams = RCPtr<LStringTable>::New();
    else if (name == "Look")
    {
        if (m_state.inLooks)
        {
            const char* lookName = attributes.Find("Name");
            if (!lookName)
                return;
            // The new look becomes current even if its name is taken. try_emplace then keeps the
            // first record, and the parts that follow go into the unregistered one, so a duplicate
            // definition cannot change the look already in use.
            m_currentLook = RCPtr<LLookDescriptor>::New(m_texts.Get(lookName));
            m_looks.try_emplace(m_currentLook->GetName(), m_currentLook);
        }
        else
            StartLookEntry(attributes);
    }
    else if (name == "Part")
        StartPart(attributes);
    else if (name == "NonClientPart")
        StartNonClientPart(attributes);
    else if (name == "ClientPart")
        StartClientPart(attributes);
    else if (name == "TextProperties")
        StartTextProperties(attributes);
    else if (name == "LookList")
        StartLookList(attributes);
    else if (name == "Colorizer")
        StartColorizer(attributes);
    else if (name == "LookLists")
        m_currentControl = nullptr;
    else if (name == "Colorizers")
        m_state.inColorizers = true;
    else if (name == "Parts")
        m_state.inParts = true;
    else if (name == "Looks")
        m_state.inLooks = true;
    else if (name == "Skins")
        m_state.inSkins = true;
    else if (name == "FontLocale")
    {
        if (const char* lcid = attributes.Find("LCID"))
        {
            // Stays in force until the next FontLocale, since the end of the element does not
            // reset it. StartFontXLat compares it with the language of the string tables.
            m_fontLocale = ParseNumber(lcid);
            m_hasFontLocale = true;
        }
    }
    else if (name == "FontXLat")
        StartFontXLat(attributes);
}

void LSkinDocuments::SkinEndElement(std::string_view name)
{
    if (name == "SubControl")
        EndSubControl();
    else if (name == "Skin")
    {
        // "Skin" also closes inside a SubControl, where the cursor must stay on that control. Only
        // when it stands on the root of the skin being built does the skin end, and the empty
        // cursor makes the next Skin start a new root. This relies on StartSkin having set
        // m_currentSkinIndex to that root.
        if (m_currentControl && m_currentControl.Get() == GetCurrentSkinRoot().Get())
            m_currentControl = nullptr;
    }
    else if (name == "CreateParam")
    {
        // The text is stored whole, however many pieces the parser delivered it in.
        if (m_state.insideCreateParam && m_state.pendingParamHasText && m_currentCreateParams)
            (void)m_currentCreateParams->SetString(
                m_state.currentId, m_texts.Get(m_state.pendingParamText));
        // Reset whether or not anything was stored. An element that delivered no text adds no
        // entry to the table, so its ID stays unknown there rather than being set to an empty
        // text.
        m_state.insideCreateParam = false;
        m_state.pendingParamText.clear();
        m_state.pendingParamHasText = false;
    }
    else if (name == "CreateParamList")
    {
        // The table is attached when the list closes, to the control the cursor is on. A list
        // outside any control is not attached.
        if (m_currentControl)
            m_currentControl->SetCreateParams(m_currentCreateParams);
    }
    else if (name == "Skins")
        m_state.inSkins = false;
    else if (name == "Looks")
        m_state.inLooks = false;
    else if (name == "Parts")
        m_state.inParts = false;
    else if (name == "Colorizers")
        m_state.inColorizers = false;
}

// Name, type and colour are required, and a colorizer lacking one of them is ignored. The first
// definition of a name is kept.
void LSkinDocuments::StartColorizer(const XMLAttributes& attributes)
{
    const char* name = attributes.Find("Name");
    const char* colorType = attributes.Find("ColorType");
    const char* colorText = attributes.Find("Color");
    if (!name || !colorType || !colorText)
        return;
    const Color color = Color::FromARGB(ParseColorWord(colorText));
    Color endColor = Color::FromARGB(0);
    std::int32_t type = LColorizer::ColorTypeFromText(m_texts.Get(colorType));
    float points[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // A type other than solid needs the end colour and all four points.
    if (type != LColorizer::ColorType_Solid)
    {
        const char* endText = attributes.Find("GradientEndColor");
        const char* pointNames[4] = {"GradientStartX", "GradientStartY", "GradientEndX", "GradientEndY"};
        bool complete = endText != nullptr;
        // The points read before a missing one are kept.
        for (int i = 0; i < 4 && complete; ++i)
        {
            const char* value = attributes.Find(pointNames[i]);
            if (value)
                points[i] = ParseReal(value);
            else
                complete = false;
        }
        // An incomplete gradient is not dropped but becomes solid, with an end colour of 0. With
        // GradientStartX 0.2, GradientStartY 0.5 and no GradientEndX, the points stay 0.2, 0.5, 0,
        // 0 and the type is set to solid.
        if (complete)
            endColor = Color::FromARGB(ParseColorWord(endText));
        else
            type = LColorizer::ColorType_Solid;
    }
    // The key refers to the pool's entry, which stays valid until ParseXML clears the pool after
    // the document.
    const String& key = m_texts.Get(name);
    if (m_colorizers.find(key) != m_colorizers.end())
        return;
    m_colorizers.emplace(key, RCPtr<LColorizer>::New(key, type, color, endColor, points[0], points[1], points[2],
                                                     points[3]));
}

// Name, both sizes and the resize type are required. The part must also have something to draw, an
// image or a known colorizer, or it is ignored.
void LSkinDocuments::StartPart(const XMLAttributes& attributes)
{
    const char* name = attributes.Find("Name");
    const char* width = attributes.Find("Width");
    const char* height = attributes.Find("Height");
    const char* resize = attributes.Find("ResizeType");
    if (!name || !width || !height || !resize)
        return;
    const std::int32_t partWidth = ParseNumber(width);
    const std::int32_t partHeight = ParseNumber(height);
    const std::string_view resizeType(resize);
    // Any word other than "Tile" and "Center" counts as kind 0, so a misspelt type is accepted and
    // not reported.
    const std::int32_t resizeKind = resizeType == "Tile" ? 1 : resizeType == "Center" ? 2 : 0;

    // The path stays empty unless the file name and both location attributes are present, and the
    // test below takes an empty path as no image. With base "::" the file "Button.PNG" becomes
    // "::button.png". The image area has the width and height of the part.
    BitmapReference image;
    const char* imageFile = attributes.Find("ImageFile");
    if (imageFile && *imageFile)
    {
        const char* x = attributes.Find("ImageLocX");
        const char* y = attributes.Find("ImageLocY");
        if (x && y)
            image = {m_baseFolder + m_texts.Get(imageFile).ToLower(), ParseNumber(x), ParseNumber(y), partWidth,
                     partHeight};
    }
    // Names are resolved at once against what has been read so far. Colorizers must therefore
    // precede the parts that use them, parts the looks, looks the look lists, and look lists the
    // controls that refer to them by attribute.
    RCPtr<LColorizer> colorizer = Lookup(m_colorizers, m_texts, attributes.Find("ColorizerName"));
    if (!colorizer && image.Path.IsEmpty())
        return;
    // Without the attribute the factor is 1.
    float alpha = 1.0f;
    if (const char* value = attributes.Find("ColorizerAlphaMod"))
        alpha = ParseReal(value);
    BitmapReference mask;
    if (const char* maskFile = attributes.Find("ColorizerMaskFile"))
    {
        const char* x = attributes.Find("MaskLocX");
        const char* y = attributes.Find("MaskLocY");
        if (x && y)
            mask = {m_baseFolder + m_texts.Get(maskFile), ParseNumber(x), ParseNumber(y), partWidth, partHeight};
    }
    // The first part of a name wins. Looks hold a reference to the part itself, so replacing the
    // record here would not reach looks that are already built.
    const String& key = m_texts.Get(name);
    if (m_parts.find(key) != m_parts.end())
        return;
    m_parts.emplace(key, RCPtr<LVisualPartDescriptor>::New(key, image, resizeKind, colorizer, partWidth, partHeight,
                                                           alpha, mask));
}

void LSkinDocuments::StartLookEntry(const XMLAttributes& attributes)
{
    // There is no current list after a refused or repeated LookList, and its entries are then
    // ignored.
    if (!m_currentLookList)
        return;
    const char* index = attributes.Find("Index");
    RCPtr<LLookDescriptor> look = Lookup(m_looks, m_texts, attributes.Find("Name"));
    if (!index || !look)
        return;
    const std::int32_t slot = ParseWhole(index);
    // A list of 3 looks accepts the indexes 0 to 2. The list does not grow, so an entry outside
    // NumLooks is dropped.
    if (slot < 0 || static_cast<std::uint32_t>(slot) >= m_currentLookList->GetCount())
        return;
    // A repeated index replaces the earlier look, so here the last one wins, unlike in the named
    // registries.
    m_currentLookList->GetAt(static_cast<std::uint32_t>(slot)) = look;
}

void LSkinDocuments::StartClientPart(const XMLAttributes& attributes)
{
    if (!m_currentLook)
        return;
    const char* offsets[4] = {attributes.Find("OffsetLeft"), attributes.Find("OffsetTop"),
                              attributes.Find("OffsetRight"), attributes.Find("OffsetBottom")};
    // All four offsets are needed because the client part docks to every edge. One missing offset
    // drops the whole part, whereas StartNonClientPart accepts any selection.
    for (const char* offset : offsets)
        if (!offset)
            return;
    RCPtr<LVisualPartDescriptor> part = Lookup(m_parts, m_texts, attributes.Find("Name"));
    if (!part)
        return;
    DockedPartEntry entry;
    entry.DockFlags = LDockedPart::DockAll;
    entry.OffsetLeft = ParseNumber(offsets[0]);
    entry.OffsetTop = ParseNumber(offsets[1]);
    entry.OffsetRight = ParseNumber(offsets[2]);
    entry.OffsetBottom = ParseNumber(offsets[3]);
    m_currentLook->SetClientPart(RCPtr<LDockedPart>::New(part, entry));
}

void LSkinDocuments::StartNonClientPart(const XMLAttributes& attributes)
{
    if (!m_currentLook)
        return;
    RCPtr<LVisualPartDescriptor> part = Lookup(m_parts, m_texts, attributes.Find("Name"));
    if (!part)
        return;
    DockedPartEntry entry;
    // Both arrays run left, top, right, bottom, and the position in them also picks the dock bit
    // below, so their order must not change on its own.
    std::int32_t* offsets[4] = {&entry.OffsetLeft, &entry.OffsetTop, &entry.OffsetRight, &entry.OffsetBottom};
    const char* names[4] = {"OffsetLeft", "OffsetTop", "OffsetRight", "OffsetBottom"};
    for (int i = 0; i < 4; ++i)
        if (const char* value = attributes.Find(names[i]))
        {
            *offsets[i] = ParseNumber(value);
            // Giving an offset is what docks the edge, even if its value is 0. The bits are 1 for
            // left, 2 for top, 4 for right and 8 for bottom: OffsetLeft and OffsetRight together
            // add 1 + 4 = 5, which ties the part to both sides.
            entry.DockFlags |= 1 << i;
        }
    if (const char* value = attributes.Find("Width"))
        entry.Width = ParseNumber(value);
    if (const char* value = attributes.Find("Height"))
        entry.Height = ParseNumber(value);
    // A width or height of 0 or less counts as not given.
    entry.HasWidth = entry.Width > 0 ? 1 : 0;
    entry.HasHeight = entry.Height > 0 ? 1 : 0;
    m_currentLook->AddNonClientPart(RCPtr<LDockedPart>::New(part, entry));
}

// All or nothing: the ten placement values and a known foreground part must be there, or the look
// keeps the text properties it had.
void LSkinDocuments::StartTextProperties(const XMLAttributes& attributes)
{
    if (!m_currentLook)
        return;
    const char* names[10] = {"TextLeftRel", "TextLeftAbs",   "TextRightRel", "TextRightAbs",  "TextHAlign",
                             "TextTopRel",  "TextTopAbs",    "TextBottomRel", "TextBottomAbs", "TextVAlign"};
    const char* values[10];
    // The values are stored in the order of names and read below by number, so a change to that
    // order has to be made in both places.
    for (int i = 0; i < 10; ++i)
        if (!(values[i] = attributes.Find(names[i])))
            return;
    RCPtr<LVisualPartDescriptor> foreground = Lookup(m_parts, m_texts, attributes.Find("TextForegroundPart"));
    if (!foreground)
        return;
    LookTextProperties text;
    text.TextLeftRel = ParseReal(values[0]);
    text.TextLeftAbs = ParseNumber(values[1]);
    text.TextRightRel = ParseReal(values[2]);
    text.TextRightAbs = ParseNumber(values[3]);
    text.TextHAlign = ParseReal(values[4]);
    text.TextTopRel = ParseReal(values[5]);
    text.TextTopAbs = ParseNumber(values[6]);
    text.TextBottomRel = ParseReal(values[7]);
    text.TextBottomAbs = ParseNumber(values[8]);
    text.TextVAlign = ParseReal(values[9]);
    m_currentLook->SetTextProperties(text, foreground);
}

void LSkinDocuments::StartLookList(const XMLAttributes& attributes)
{
    const char* name = attributes.Find("Name");
    const char* count = attributes.Find("NumLooks");
    if (!name || !count)
        return;
    const std::int32_t looks = ParseNumber(count);
    // Entries after a refused list must not fill the list before it.
    m_currentLookList = nullptr;
    if (looks < 0 || looks > MaxLooksInList)
        return;
    // The total is added in 64 bits and cannot wrap. Sixteen lists of 65535 looks make 1048560 and
    // still fit below 1048576; a seventeenth of that size is refused.
    if (m_lookListEntries + static_cast<std::uint64_t>(looks) > MaxLookListEntries)
        return;
    const String& key = m_texts.Get(name);
    // The control is null inside "LookLists", where the cursor was cleared, so a list there is
    // only registered. Inside a control's Skin the list is also set on that skin descriptor.
    LSkinDescriptor* skin = m_currentControl ? m_currentControl->GetSkinDescriptor().Get() : nullptr;
    const auto found = m_lookLists.find(key);
    if (found != m_lookLists.end())
    {
        // The skin shares the list that already exists. m_currentLookList stays null, so the
        // entries under this element cannot change a list other controls use, and the NumLooks
        // given here does not resize it.
        if (skin)
            skin->LookList = found->second;
        return;
    }
    m_currentLookList = RCPtr<LLookList>::New(key, static_cast<std::uint32_t>(looks));
    // Only lists that are really created count towards the total; sharing an existing one costs
    // nothing.
    m_lookListEntries += static_cast<std::uint64_t>(looks);
    m_lookLists.emplace(key, m_currentLookList);
    if (skin)
        skin->LookList = m_currentLookList;
}

// Without a current control this opens a new skin: it creates the root and takes the font from the
// element's own attributes. Otherwise it completes the SubControl around it, whose font attributes
// StartSubControl left in m_pendingFont.
void LSkinDocuments::StartSkin(const XMLAttributes& attributes)
{
    const char* name = attributes.Find("Name");
    auto skin = RCPtr<LSkinDescriptor>::New(name ? m_texts.Get(name) : String());
    if (!m_currentControl)
    {
        // The class name matters: StartSubControl recognises top-level controls by a parent of
        // class "Application".
        auto root = RCPtr<LControlDescriptor>::New(String(L"Application"), m_applicationName, nullptr);
        m_currentControl = root;
        // Taken before the root is added, so the count is the index the root will get: 0 for the
        // first skin.
        m_currentSkinIndex = static_cast<std::int32_t>(m_skinRoots.GetCount());
        m_skinRoots.Add(root);
        if (const char* font = attributes.Find("FontName"))
            skin->FontName = m_texts.Get(font);
        if (const char* value = attributes.Find("FontSize"))
            skin->FontSize = ParseReal(value);
        if (const char* value = attributes.Find("FontStyle"))
            skin->FontStyle = ParseNumber(value);
        // Font translations belong to one skin; those of the skin before must not apply to this
        // one.
        m_fontTranslations.clear();
        root->SetSkinDescriptor(skin);
        return;
    }
    // The pending font is that of the last SubControl started, so a control's Skin has to come
    // before its child controls. A name without a translation is used as it is.
    const auto translated = m_fontTranslations.find(m_pendingFont.name);
    skin->FontName = translated == m_fontTranslations.end() ? m_pendingFont.name : translated->second;
    skin->FontSize = m_pendingFont.size;
    skin->FontStyle = m_pendingFont.style;
    skin->FontInheritsFromParent = m_pendingFont.inheritsFromParent;
    skin->FontSizeIsRelative = m_pendingFont.sizeIsRelative;
    // Null when the attribute is missing or the list is unknown. A LookList element nested in this
    // Skin can still set it afterwards.
    skin->LookList = Lookup(m_lookLists, m_texts, attributes.Find("LookList"));
    m_currentControl->SetSkinDescriptor(skin);
}

void LSkinDocuments::StartFontXLat(const XMLAttributes& attributes)
{
    // m_language was set by the last string-table pass, so the string documents have to load
    // before the skin for a translation to apply.
    if (!m_hasFontLocale || m_fontLocale != m_language)
        return;
    if (!m_currentControl || !m_currentControl->GetSkinDescriptor())
        return;
    String name;
    String translation;
    attributes.GetText("Name", name);
    attributes.GetText("XLat", translation);
    // The first translation of a name is kept.
    m_fontTranslations.try_emplace(name, translation);
    LSkinDescriptor& skin = *m_currentControl->GetSkinDescriptor();
    // The root received its font name before any FontXLat was read, so it is translated here.
    // Controls that follow are translated in StartSkin, which means the FontXLat elements must
    // come before them.
    if (skin.FontName == name)
        skin.FontName = translation;
}

// Adds a control under the cursor and moves the cursor to it, so that nested elements apply to the
// new control until EndSubControl moves back. A missing Class or Name throws, which ends the parse
// with a failure; what was built so far stays in the tree.
void LSkinDocuments::StartSubControl(const XMLAttributes& attributes)
{
    const char* className = attributes.Find("Class");
    const char* name = attributes.Find("Name");
    if (!className || !name)
        // The message names the factory's source and line as the program always has.
        Throw<std::runtime_error>("Bad Subcontrol Element", "VX::LControlFactory::XMLStartElement",
                                  "ControlBase\\ControlFactory", 1089);
    // A SubControl outside a skin has no parent to join and is ignored.
    if (!m_currentControl)
        return;
    LControlDescriptor& parent = *m_currentControl;
    auto control = RCPtr<LControlDescriptor>::New(m_texts.Get(className), m_texts.Get(name), &parent);
    // From here the parent owns the control, while the control points back without owning, so the
    // two do not keep each other alive.
    parent.AddChild(control);
    auto layout = RCPtr<LLayoutDescriptor>::New();
    // Controls directly under the root are top-level, and ReadLayout ignores IsVisible and TabStop
    // for them.
    ReadLayout(attributes, parent.GetClass() == L"Application", m_texts, *layout);
    control->SetLayout(layout);
    m_currentControl = control;

    // Started afresh, so that a control without font attributes does not take over those of the
    // control read before it.
    m_pendingFont = PendingFont();
    if (const char* value = attributes.Find("FontInheritsFromParent"))
        m_pendingFont.inheritsFromParent = ParseBool(value);
    if (const char* value = attributes.Find("FontSizeIsRelative"))
        m_pendingFont.sizeIsRelative = ParseBool(value);
    if (const char* font = attributes.Find("FontName"))
        m_pendingFont.name = m_texts.Get(font);
    // A relative flag has no meaning without a size, so it is dropped in that case. This has to
    // follow the reading of FontSizeIsRelative above, which would otherwise set it again.
    if (const char* value = attributes.Find("FontSize"))
        m_pendingFont.size = ParseReal(value);
    else
        m_pendingFont.sizeIsRelative = false;
    if (const char* value = attributes.Find("FontStyle"))
        m_pendingFont.style = ParseNumber(value);
}

void LSkinDocuments::EndSubControl()
{
    if (!m_currentControl)
        return;
    // Sorted only now, because all children and their LayoutOrder values are known once the
    // element closes.
    m_currentControl->SortSubControls();
    // The parent stays alive: the skin roots own the tree.
    m_currentControl = RCPtr<LControlDescriptor>(m_currentControl->GetParent());
}

} // namespace VX
