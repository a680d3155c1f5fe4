/*
 * Builds a skin description as a tree of elements in memory and turns it into XML text in one pass
 * at the end. SkinDocument owns the tree and hands out Look and Control objects that write into
 * their own elements of it. The names of colorizers, parts, looks and look lists are recorded as
 * they are defined and checked when something refers to them, so a name has to be defined before
 * its first use. Mistakes are gathered in m_errors while building goes on, and a single one makes
 * the final Write return an empty string.
 */
#include "SkinDocument.h"

#include <cstdio>

namespace Skins
{

namespace
{

// Each source character is looked at once, so the ampersand that a replacement brings in is not
// escaped again. Single quotes pass unchanged, which works because Element::Write puts attribute
// values in double quotes.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string Colour(std::uint32_t argb)
{
    // The result is 0x, eight digits and the terminating zero, 11 bytes in all. Leading zeros are
    // kept: 0x80FF becomes 0x000080FF.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(argb));
    return text;
}

// A control's own skin is named after its class's last part: "PresetEditor.MainControl" has
// "MainControl".
std::string SkinName(const std::string& className)
{
    const std::size_t dot = className.rfind('.');
    return dot == std::string::npos ? className : className.substr(dot + 1);
}

const char* ResizeType(Resize resize)
{
    return resize == Resize::Tile ? "Tile" : resize == Resize::Center ? "Center" : "Stretch";
}

} // namespace

Element& Element::Attr(const std::string& name, const std::string& value)
{
    // a second value replaces the first: XML allows an attribute once
    for (auto& [existing, text] : m_attributes)
        if (existing == name)
        {
            text = value;
            return *this;
        }
    m_attributes.emplace_back(name, value);
    return *this;
}

// Children are held by pointer, so the returned reference stays valid when later additions make
// the vector grow. The looks, the controls and the document's section pointers all rely on that.
Element& Element::Add(std::string name)
{
    m_children.push_back(std::make_unique<Element>(std::move(name)));
    return *m_children.back();
}

Element& Element::Content(const std::string& text)
{
    m_content = text;
    return *this;
}

Element& Element::Drop(const std::string& name)
{
    std::erase_if(m_attributes, [&](const auto& attribute) { return attribute.first == name; });
    return *this;
}

// Not indented: the program parses every byte of it at each start.
void Element::Write(std::string& out) const
{
    out += "<" + m_name;
    for (const auto& [name, value] : m_attributes)
        out += " " + name + "=\"" + Escape(value) + "\"";
    // Content is written only for an element without children; once it has a child, its text is
    // left out.
    if (m_children.empty())
    {
        out += m_content.empty() ? "/>\n" : ">" + Escape(m_content) + "</" + m_name + ">\n";
        return;
    }
    out += ">\n";
    for (const auto& child : m_children)
        child->Write(out);
    out += "</" + m_name + ">\n";
}

Look& Look::Client(const std::string& part, int left, int top, int right, int bottom)
{
    m_document.Require(m_document.m_partNames, "part", part);
    m_element.Add("ClientPart")
        .Attr("Name", part)
        .Attr("OffsetLeft", left)
        .Attr("OffsetTop", top)
        .Attr("OffsetRight", right)
        .Attr("OffsetBottom", bottom);
    return *this;
}

Look& Look::NonClient(const std::string& part, const Dock& dock)
{
    m_document.Require(m_document.m_partNames, "part", part);
    // The map slot is taken by reference. It is null at a look's first non-client part and is then
    // filled with the new list, so later parts of the same look join one NonClientParts element.
    Element*& list = m_document.m_nonClientParts[&m_element];
    if (!list)
        list = &m_element.Add("NonClientParts");
    Element& entry = list->Add("NonClientPart").Attr("Name", part);
    const std::pair<const char*, const std::optional<int>&> offsets[] = {
        {"OffsetLeft", dock.left}, {"OffsetTop", dock.top}, {"OffsetRight", dock.right}, {"OffsetBottom", dock.bottom}};
    // An offset is left out only when it is unset, so an explicit 0 is written. Width and height
    // have no such state and are left out at 0 or below.
    for (const auto& [attribute, offset] : offsets)
        if (offset)
            entry.Attr(attribute, *offset);
    if (dock.width > 0)
        entry.Attr("Width", dock.width);
    if (dock.height > 0)
        entry.Attr("Height", dock.height);
    return *this;
}

Look& Look::Text(const std::string& colourPart, const TextArea& area)
{
    m_document.Require(m_document.m_partNames, "part", colourPart);
    char hAlign[16], vAlign[16];
    std::snprintf(hAlign, sizeof hAlign, "%g", area.hAlign);
    std::snprintf(vAlign, sizeof vAlign, "%g", area.vAlign);
    // Right and bottom insets are passed as positive numbers and written negated, because they
    // count back from the far edge: an area.right of 4 becomes a TextRightAbs of -4. No density is
    // applied here.
    m_element.Add("TextProperties")
        .Attr("TextLeftRel", "0")
        .Attr("TextLeftAbs", area.left)
        .Attr("TextRightRel", "1")
        .Attr("TextRightAbs", -area.right)
        .Attr("TextHAlign", hAlign)
        .Attr("TextTopRel", "0")
        .Attr("TextTopAbs", area.top)
        .Attr("TextBottomRel", "1")
        .Attr("TextBottomAbs", -area.bottom)
        .Attr("TextVAlign", vAlign)
        .Attr("TextForegroundPart", colourPart);
    return *this;
}

Control& Control::Child(const std::string& className, const std::string& name)
{
    Element& element = m_skin.Add("SubControl").Attr("Class", className).Attr("Name", name);
    Element& skin = element.Add("Skin").Attr("Name", SkinName(className));
    m_children.push_back(std::unique_ptr<Control>(new Control(m_document, m_density, element, skin)));
    // The flag is copied to each new child, so the font reaches the whole subtree and not just the
    // first level.
    if (m_handsDownFont)
    {
        element.Attr("FontInheritsFromParent", "True");
        m_children.back()->m_handsDownFont = true;
    }
    return *m_children.back();
}

// Has to be called before adding the children that should share the font, since Child reads the
// flag only at the moment it creates one.
Control& Control::SkinFont()
{
    m_element.Attr("FontName", "Arial").Attr("FontSize", m_density.fontSize);
    m_handsDownFont = true;
    return *this;
}

// Dropping the attribute, instead of just not writing it, matters when a control is placed twice:
// Position(5, 0) and then Position(0, 0) has to remove the earlier XPositionAbs.
Control& Control::Position(int x, int y)
{
    // An offset of 0 is what the reader takes without one.
    for (const auto& [attribute, offset] : {std::pair{"XPositionAbs", x}, std::pair{"YPositionAbs", y}})
        if (offset == 0)
            m_element.Drop(attribute);
        else
            m_element.Attr(attribute, m_density(offset));
    return *this;
}

Control& Control::Size(int width, int height)
{
    m_element.Attr("XSizeAbs", m_density(width)).Attr("YSizeAbs", m_density(height));
    return *this;
}

Control& Control::MinSize(int width, int height)
{
    m_element.Attr("XMinSizeAbs", m_density(width)).Attr("YMinSizeAbs", m_density(height));
    return *this;
}

Control& Control::MaxSize(int width, int height)
{
    m_element.Attr("XMaxSizeAbs", m_density(width)).Attr("YMaxSizeAbs", m_density(height));
    return *this;
}

Control& Control::Param(const std::string& name, const std::string& value)
{
    // The list element comes with the first parameter, so a control without parameters has none,
    // and later calls add to the same list.
    if (!m_params)
        m_params = &m_element.Add("CreateParamList");
    m_params->Add("CreateParam").Attr("ID", name).Content(value);
    return *this;
}

Control& Control::Looks(const std::string& lookList)
{
    // The look list goes on the nested Skin element, while Attr writes to the control's own
    // element. An unknown name is recorded as an error and still written.
    m_document.Require(m_document.m_lookListNames, "look list", lookList);
    m_skin.Attr("LookList", lookList);
    return *this;
}

Control& Control::Attr(const std::string& name, const std::string& value)
{
    m_element.Attr(name, value);
    return *this;
}

// Applies the density before writing. Plain Attr stores its value as it stands, so a length passed
// there would be the same in every density.
Control& Control::Length(const std::string& name, int length)
{
    return Attr(name, std::to_string(m_density(length)));
}

SkinDocument::SkinDocument(const std::string& application)
{
    // The order of the sections is fixed here, so the output has colorizers, parts, looks, look
    // lists and skins in this order however the defining calls are mixed.
    Element& app = m_root.Add("Application").Attr("Name", application);
    m_colorizers = &app.Add("Colorizers");
    m_parts = &app.Add("Parts");
    m_looks = &app.Add("Looks");
    m_lookLists = &app.Add("LookLists");
    m_skins = &app.Add("Skins");
}

void SkinDocument::Define(std::set<std::string>& names, const char* kind, const std::string& name)
{
    // A repeated name is only reported; the caller still adds its element, which does no harm
    // because the error keeps the document from being written.
    if (!names.insert(name).second)
        m_errors.push_back(std::string("a second ") + kind + " named \"" + name + "\"");
}

void SkinDocument::Require(const std::set<std::string>& names, const char* kind, const std::string& name)
{
    if (!names.count(name))
        m_errors.push_back(std::string("the ") + kind + " \"" + name + "\" is used before it is defined");
}

void SkinDocument::Colorizer(const std::string& name, std::uint32_t argb)
{
    Define(m_colorizerNames, "colorizer", name);
    m_colorizers->Add("Colorizer").Attr("Name", name).Attr("ColorType", "SolidFill").Attr("Color", Colour(argb));
}

void SkinDocument::ColourPart(const std::string& name, int width, int height, Resize resize,
                              const std::string& colorizer)
{
    Define(m_partNames, "part", name);
    Require(m_colorizerNames, "colorizer", colorizer);
    m_parts->Add("Part")
        .Attr("Name", name)
        .Attr("Width", width)
        .Attr("Height", height)
        .Attr("ResizeType", ResizeType(resize))
        .Attr("ColorizerName", colorizer);
}

void SkinDocument::ImagePart(const std::string& name, const std::string& file, int x, int y, int width, int height,
                             Resize resize)
{
    Define(m_partNames, "part", name);
    m_parts->Add("Part")
        .Attr("Name", name)
        .Attr("Width", width)
        .Attr("Height", height)
        .Attr("ResizeType", ResizeType(resize))
        .Attr("ImageFile", file)
        .Attr("ImageLocX", x)
        .Attr("ImageLocY", y);
}

Look SkinDocument::AddLook(const std::string& name)
{
    Define(m_lookNames, "look", name);
    return Look(*this, m_looks->Add("Look").Attr("Name", name));
}

void SkinDocument::LookList(const std::string& name, const std::vector<std::string>& looks)
{
    Define(m_lookListNames, "look list", name);
    // The position in the vector counts, so an empty name leaves a gap instead of moving the rest
    // up: "a", "", "b" gives NumLooks 3 with entries at Index 0 and 2.
    Element& list = m_lookLists->Add("LookList").Attr("Name", name).Attr("NumLooks", static_cast<int>(looks.size()));
    for (std::size_t i = 0; i < looks.size(); ++i)
    {
        if (looks[i].empty())
            continue;
        Require(m_lookNames, "look", looks[i]);
        list.Add("Look").Attr("Name", looks[i]).Attr("Index", static_cast<int>(i));
    }
}

Control& SkinDocument::Skin(const Density& density, const std::string& className, const std::string& name)
{
    Element& skin = m_skins->Add("Skin")
                        .Attr("Name", density.skinName)
                        .Attr("FontName", "Arial")
                        .Attr("FontSize", density.fontSize);
    // Has to be stored before the call to TopLevel, which finds the skin by this name and would
    // otherwise report it as missing.
    m_skinElements[density.skinName] = &skin;
    return TopLevel(density, className, name);
}

Control& SkinDocument::TopLevel(const Density& density, const std::string& className, const std::string& name)
{
    Element*& skin = m_skinElements[density.skinName];
    if (!skin)
    {
        // The error already rules out any output. The bare skin element is added so that the
        // caller still gets a control to build on, and keeping it in the map reports a missing
        // skin once, not for each of its controls.
        m_errors.push_back("\"" + name + "\" comes before its skin \"" + density.skinName + "\"");
        skin = &m_skins->Add("Skin").Attr("Name", density.skinName);
    }
    Element& element = skin->Add("SubControl").Attr("Class", className).Attr("Name", name);
    Element& controlSkin = element.Add("Skin").Attr("Name", SkinName(className));
    m_controls.push_back(std::unique_ptr<Control>(new Control(*this, density, element, controlSkin)));
    return *m_controls.back();
}

std::string SkinDocument::Write() const
{
    // An empty result can only mean recorded errors, since a successful one has at least the XML
    // header.
    if (!m_errors.empty())
        return {};
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!-- Written by tools/skins at build time; edit the description there. -->\n";
    m_root.Write(out);
    return out;
}

} // namespace Skins
