#pragma once
// The gallery of the standard controls: one skin put together from a exhibit per control, each
// exhibit a cell with a caption, its looks, its controls, their texts and what is done to them
// once the window shows. A control joins the gallery with a file that registers its exhibit.

#include "ControlsTestSupport.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace Gallery
{

class Session;

struct Exhibit
{
    std::string name;    // the cell's control name and, in "Caption", its caption
    std::string caption;
    int order = 0;       // cells are laid out left to right in this order, wrapping at the gallery's width
    int width = 0;       // the cell's content
    int height = 0;
    std::function<void(ControlsTest::SkinBuilder&)> looks;
    // The exhibit's controls, placed inside its cell.
    std::string controls;
    // <StringTable> elements for its controls' texts and tips.
    std::string strings;
    // Top-level controls the exhibit's controls make from the skin ("toolTip").
    std::string topLevel;
    // Once the window is painted, every exhibit's drive runs, then the one hold (a exhibit that
    // keeps the pointer pressed for the picture), then every finish (what needs the pointer
    // where it rests).
    std::function<void(Session&)> drive;
    std::function<void(Session&)> hold;
    std::function<void(Session&)> finish;
    // What needs the window's one focus (a focused box, an open list or menu). Once the picture
    // of the rest is taken, these run one exhibit at a time; each keeps by Session::Keep what it
    // shows while it holds the focus, and those pixels go into the picture in their place.
    std::function<void(Session&)> focused;
};

inline std::vector<Exhibit>& Exhibits()
{
    static std::vector<Exhibit> exhibits;
    return exhibits;
}

struct Registration
{
    explicit Registration(Exhibit exhibit) { Exhibits().push_back(std::move(exhibit)); }
};

// What a exhibit's drive step may do.
class Session
{
public:
    virtual ~Session() = default;
    // A control by its path below the gallery's root ("buttons/hover").
    virtual VX::RCPtr<VX::LControl> Find(const std::string& path) = 0;
    // The pointer by XTest, in the window's client coordinates.
    virtual void MovePointer(int x, int y) = 0;
    virtual void PressButton(bool down) = 0;
    // Runs the window's loop until done answers true (three seconds at most).
    virtual bool RunUntil(const std::function<bool()>& done) = 0;
    // The application clock, which stands still otherwise.
    virtual void AdvanceClock(std::uint32_t ms) = 0;
    // The centre of a control in the window's client coordinates.
    virtual VX::Point CentreOf(const std::string& path) = 0;
    // Keys pressed by XTest, to the window's focus: one key or a chord by X key names joined by
    // "+", as "Down" or "Ctrl+Shift+Left".
    virtual void PressKeys(const std::string& chord) = 0;
    // What the window shows in rect (client coordinates) once drawn, for the picture.
    virtual void Keep(const VX::RectT<double>& rect) = 0;
};

// The smallest rectangle holding both.
inline VX::RectT<double> Union(const VX::RectT<double>& a, const VX::RectT<double>& b)
{
    const double left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    return {left, top, std::max(a.x + a.width, b.x + b.width) - left, std::max(a.y + a.height, b.y + b.height) - top};
}

// A label of a exhibit: one line of text in its looks.
inline std::string LabelXml(const std::string& name, int x, int y, int width, int height, const std::string& looks)
{
    return "<SubControl Class=\"Framework.Label\" Name=\"" + name + "\" XPositionAbs=\"" + std::to_string(x) +
           "\" YPositionAbs=\"" + std::to_string(y) + "\" XSizeAbs=\"" + std::to_string(width) + "\" YSizeAbs=\"" +
           std::to_string(height) + "\"><Skin Name=\"" + name + "\" LookList=\"" + looks + "\"/></SubControl>";
}

// The string table of one control, found by its parent's class and its own name: (entry, text)
// pairs such as ("LABEL", "On").
inline std::string Texts(const std::string& parentClass, const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string table = "<StringTable ID=\"" + parentClass + "|" + name + "\">";
    for (const auto& [id, text] : entries)
        table += "<String ID=\"" + id + "\"><Locale LCID=\"0x0409\">" + text + "</Locale></String>";
    return table + "</StringTable>";
}

} // namespace Gallery
