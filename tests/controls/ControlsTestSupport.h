#pragma once
// Shared by the standard-control tests and the gallery: skins whose looks are colour fills with
// frames and labels, written from a few lines of C++, and a fixture on the control base's views
// fixture whose one clock and pointer the test moves.

#include "../controlbase/ViewsTestSupport.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace ControlsTest
{

using ViewsTest::Utf8;
using ViewsTest::W;

// One look: a fill over the whole control (its client part), an optional one-pixel frame and an
// optional label in ink, centred.
struct Fill
{
    std::uint32_t color = 0;
    std::uint32_t frame = 0; // 0: no frame
    std::uint32_t ink = 0;   // 0: no label
    float align = 0.5f;      // of the label across the control: 0 left, 0.5 centred
    int indent = 3;          // of the label's area from each side
};

inline std::string Hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

// Builds a skin document: look lists of fills, then the skin's controls as XML text.
class SkinBuilder
{
public:
    // Looks "name.0" .. in the order given.
    SkinBuilder& LookList(const std::string& name, const std::vector<Fill>& looks)
    {
        m_lists += "<LookList Name=\"" + name + "\" NumLooks=\"" + std::to_string(looks.size()) + "\">";
        for (std::size_t i = 0; i < looks.size(); ++i)
        {
            const std::string look = name + "." + std::to_string(i);
            m_looks += "<Look Name=\"" + look + "\">" + ClientFill(looks[i].color) + Frame(looks[i].frame) +
                       Label(looks[i].ink, looks[i].align, looks[i].indent) + "</Look>";
            m_lists += "<Look Name=\"" + look + "\" Index=\"" + std::to_string(i) + "\"/>";
        }
        m_lists += "</LookList>";
        return *this;
    }
    // Parts and looks written out, for what fills cannot say (images); their look lists follow
    // with LookList or in lists.
    SkinBuilder& Raw(const std::string& parts, const std::string& looks, const std::string& lists = "")
    {
        m_rawParts += parts;
        m_looks += looks;
        m_lists += lists;
        return *this;
    }
    // Controls of the (only) skin, appended.
    SkinBuilder& Controls(const std::string& xml)
    {
        m_controls += xml;
        return *this;
    }
    // Whole <Skin> elements of their own, for tests that switch skins; without Controls() they
    // are the only skins.
    SkinBuilder& Skins(const std::string& xml)
    {
        m_skins += xml;
        return *this;
    }
    std::string Document() const
    {
        std::string colorizers;
        std::string parts;
        for (const auto& [color, name] : m_colors)
        {
            colorizers += "<Colorizer Name=\"C" + name + "\" ColorType=\"SolidFill\" Color=\"0x" + name + "\"/>";
            parts += "<Part Name=\"P" + name + "\" Width=\"4\" Height=\"4\" ResizeType=\"Stretch\" ColorizerName=\"C" +
                     name + "\"/>";
        }
        return "<R><Application Name=\"Product\"><Colorizers>" + colorizers + "</Colorizers><Parts>" + parts +
               m_rawParts + "</Parts><Looks>" + m_looks + "</Looks><LookLists>" + m_lists +
               "</LookLists><Skins>" +
               (m_controls.empty() && !m_skins.empty() ? "" : "<Skin Name=\"Only\">" + m_controls + "</Skin>") +
               m_skins + "</Skins></Application></R>";
    }

private:
    std::string Part(std::uint32_t color)
    {
        m_colors[color] = Hex(color);
        return "P" + Hex(color);
    }
    std::string ClientFill(std::uint32_t color)
    {
        return "<ClientPart Name=\"" + Part(color) + "\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\""
               " OffsetBottom=\"0\"/>";
    }
    std::string Frame(std::uint32_t color)
    {
        if (!color)
            return "";
        const std::string part = Part(color);
        return "<NonClientParts>"
               "<NonClientPart Name=\"" + part + "\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\" Height=\"1\"/>"
               "<NonClientPart Name=\"" + part + "\" OffsetLeft=\"0\" OffsetBottom=\"0\" OffsetRight=\"0\" Height=\"1\"/>"
               "<NonClientPart Name=\"" + part + "\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetBottom=\"0\" Width=\"1\"/>"
               "<NonClientPart Name=\"" + part + "\" OffsetRight=\"0\" OffsetTop=\"0\" OffsetBottom=\"0\" Width=\"1\"/>"
               "</NonClientParts>";
    }
    std::string Label(std::uint32_t ink, float align, int indent)
    {
        if (!ink)
            return "";
        char alignText[16];
        std::snprintf(alignText, sizeof alignText, "%g", align);
        const std::string in = std::to_string(indent);
        return "<TextProperties TextLeftRel=\"0\" TextLeftAbs=\"" + in + "\" TextRightRel=\"1\" TextRightAbs=\"-" + in + "\""
               " TextHAlign=\"" + std::string(alignText) + "\" TextTopRel=\"0\" TextTopAbs=\"0\" TextBottomRel=\"1\" TextBottomAbs=\"0\""
               " TextVAlign=\"0.5\" TextForegroundPart=\"" + Part(ink) + "\"/>";
    }

    std::map<std::uint32_t, std::string> m_colors;
    std::string m_rawParts;
    std::string m_looks;
    std::string m_lists;
    std::string m_controls;
    std::string m_skins;
};

// Fourteen looks of a button, look i filled with base + i, so that a drawn colour names its look.
inline std::vector<Fill> NumberedLooks(std::uint32_t base, int count = 14)
{
    std::vector<Fill> looks;
    for (int i = 0; i < count; ++i)
        looks.push_back({base + static_cast<std::uint32_t>(i)});
    return looks;
}

// A scroll bar with all its parts, 16 pixels thick: "dec" at the start, "inc" at the end, the
// channel between them and the thumb (10 long at first) inside it. place: the bar's own
// placement attributes; looks: the look lists of the bar, the buttons and the channel (a control
// without a look hides its children from the pointer).
inline std::string ScrollBarXml(const std::string& name, bool vertical, const std::string& place,
                                const std::string& barLooks = "Bar", const std::string& buttonLooks = "Button",
                                const std::string& channelLooks = "Channel")
{
    const std::string along = vertical ? "Y" : "X";
    const std::string across = vertical ? "X" : "Y";
    const std::string fill = across + "SizeToControl=\"Parent\" " + across + "SizeRel=\"1\" " + across + "SizeAbs=\"0\"";
    const std::string buttonSkin = "<Skin Name=\"b\" LookList=\"" + buttonLooks + "\"/>";
    return "<SubControl Class=\"Framework.ScrollBar\" Name=\"" + name + "\" " + place + "><Skin Name=\"bar\" LookList=\"" +
           barLooks + "\"/>"
           "<SubControl Class=\"Framework.Button\" Name=\"dec\" " + fill + " " + along + "SizeAbs=\"16\">" +
           buttonSkin + "</SubControl>"
           "<SubControl Class=\"Framework.Button\" Name=\"inc\" " + fill + " " + along +
           "PositionToControl=\"Parent\" " + along + "PositionRel=\"1\" " + along + "PlacementAnchor=\"1\" " +
           along + "SizeAbs=\"16\">" + buttonSkin + "</SubControl>"
           "<SubControl Class=\"Framework.ScrollChannel\" Name=\"channel\" " + fill + " " + along +
           "PositionAbs=\"16\" " + along + "SizeToControl=\"Parent\" " + along + "SizeRel=\"1\" " + along +
           "SizeAbs=\"-16\"><Skin Name=\"c\" LookList=\"" + channelLooks + "\"/>"
           "<SubControl Class=\"Framework.Button\" Name=\"thumb\" " + fill + " " + along + "SizeAbs=\"10\">" +
           buttonSkin + "</SubControl></SubControl></SubControl>";
}

// Views with the pointer and the one clock in the test's hands.
class ControlsFixture : public ViewsTest::ViewsFixture
{
protected:
    void Press(std::int32_t x, std::int32_t y) { pointer.Press(x, y); }
    void Move(std::int32_t x, std::int32_t y) { pointer.Move(x, y); }
    void Release(std::int32_t x, std::int32_t y) { pointer.Release(x, y); }
    void Advance(std::uint32_t ms) { services.now += ms; }
    // An idle pass every step milliseconds for the whole duration.
    void RunIdle(std::uint32_t duration, std::uint32_t step)
    {
        for (std::uint32_t t = 0; t < duration; t += step)
        {
            Advance(step);
            Idle();
        }
    }
};

} // namespace ControlsTest
