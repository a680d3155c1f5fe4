#pragma once
// Builds the skin document from code. The loader drops, without a word, a reference to a name
// defined later and a second definition of a name; here both stop the build instead.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Skins
{

// One of the two skins: its name, font size and how much longer its lengths are than "Skin1"'s.
struct Density
{
    const char* skinName;
    int scale;
    int fontSize;

    int operator()(int length) const { return length * scale; }
    // The picture drawn for this density: "Pad.png" or "Pad_2x.png".
    std::string Image(const std::string& stem) const { return stem + (scale == 2 ? "_2x.png" : ".png"); }
    // Parts, looks and look lists that hold pictures or lengths exist once per density:
    // "Body" in "Skin1", "Body.HighDPI" in "HighDPI".
    std::string Name(const std::string& base) const { return scale == 2 ? base + ".HighDPI" : base; }
};

inline constexpr Density kHighDPI{"HighDPI", 2, 18};
inline constexpr Density kSkin1{"Skin1", 1, 9};

class Element
{
public:
    explicit Element(std::string name) : m_name(std::move(name)) {}

    Element& Attr(const std::string& name, const std::string& value);
    Element& Attr(const std::string& name, int value) { return Attr(name, std::to_string(value)); }
    Element& Add(std::string name);
    Element& Content(const std::string& text);
    // Removes the attribute if the element has it.
    Element& Drop(const std::string& name);
    void Write(std::string& out) const;

private:
    std::string m_name;
    std::string m_content;
    std::vector<std::pair<std::string, std::string>> m_attributes;
    std::vector<std::unique_ptr<Element>> m_children;
};

enum class Resize
{
    Stretch,
    Tile,
    Center,
};

class SkinDocument;

// Where a non-client part sits: each given offset docks it to that edge; without a width or a
// height it takes its part's.
struct Dock
{
    std::optional<int> left{}, top{}, right{}, bottom{};
    int width = 0;
    int height = 0;
};

// Where a look writes its text: insets from the four edges and the alignment inside them
// (0 left or top, 0.5 centred, 1 right or bottom).
struct TextArea
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    double hAlign = 0.5;
    double vAlign = 0.5;
};

// A look under construction; parts must be defined before they are named.
class Look
{
public:
    Look& Client(const std::string& part, int left = 0, int top = 0, int right = 0, int bottom = 0);
    Look& NonClient(const std::string& part, const Dock& dock);
    // The text's colour is the colour part named.
    Look& Text(const std::string& colourPart, const TextArea& area);

private:
    friend class SkinDocument;
    Look(SkinDocument& document, Element& element) : m_document(document), m_element(element) {}
    SkinDocument& m_document;
    Element& m_element;
};

// A control of one skin; look lists must be defined before they are named.
class Control
{
public:
    Control& Child(const std::string& className, const std::string& name);
    Control& Position(int x, int y);
    Control& Size(int width, int height);
    Control& MinSize(int width, int height);
    Control& MaxSize(int width, int height);
    Control& Param(const std::string& name, const std::string& value);
    // The look list of this control in its skin.
    Control& Looks(const std::string& lookList);
    // Any other layout attribute, as written ("IsVisible", "Z_Order", "XPositionToControl", ...);
    // Length scales a length for the skin's density.
    Control& Attr(const std::string& name, const std::string& value);
    Control& Length(const std::string& name, int length);
    // The skin's font on this control, handed down to every child added after: without it a
    // control takes the system's font, whatever the skin's size.
    Control& SkinFont();

private:
    friend class SkinDocument;
    Control(SkinDocument& document, const Density& density, Element& element, Element& skin)
        : m_document(document), m_density(density), m_element(element), m_skin(skin)
    {
    }
    SkinDocument& m_document;
    const Density& m_density;
    Element& m_element;
    Element& m_skin;
    Element* m_params = nullptr;
    bool m_handsDownFont = false;
    std::vector<std::unique_ptr<Control>> m_children;
};

class SkinDocument
{
public:
    explicit SkinDocument(const std::string& application);

    // Solid fills only: the renderer draws no gradient.
    void Colorizer(const std::string& name, std::uint32_t argb);
    void ColourPart(const std::string& name, int width, int height, Resize resize, const std::string& colorizer);
    // The rectangle (x, y, width, height) of a drawn picture.
    void ImagePart(const std::string& name, const std::string& file, int x, int y, int width, int height,
                   Resize resize);
    Look AddLook(const std::string& name);
    void LookList(const std::string& name, const std::vector<std::string>& looks);
    // A top-level skin with its top-level control.
    Control& Skin(const Density& density, const std::string& className, const std::string& name);
    // A further top-level control of the density's skin, which Skin must have begun.
    Control& TopLevel(const Density& density, const std::string& className, const std::string& name);

    // The document, or empty text with the faults in Errors() when a rule was broken.
    std::string Write() const;
    const std::vector<std::string>& Errors() const { return m_errors; }

private:
    friend class Look;
    friend class Control;
    void Define(std::set<std::string>& names, const char* kind, const std::string& name);
    void Require(const std::set<std::string>& names, const char* kind, const std::string& name);

    Element m_root{"Kestrel2_Skins"};
    Element* m_colorizers;
    Element* m_parts;
    Element* m_looks;
    Element* m_lookLists;
    Element* m_skins;
    std::map<const Element*, Element*> m_nonClientParts;
    std::set<std::string> m_colorizerNames, m_partNames, m_lookNames, m_lookListNames;
    std::vector<std::unique_ptr<Control>> m_controls;
    std::map<std::string, Element*> m_skinElements;
    std::vector<std::string> m_errors;
};

} // namespace Skins
