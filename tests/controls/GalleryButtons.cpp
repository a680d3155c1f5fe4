// The buttons of the gallery: every look a button has, hover and press by the real pointer, and
// a radio group.

#include "GallerySupport.h"

#include "framework/controls/Button.h"

#include <gtest/gtest.h>

namespace
{

using ControlsTest::Fill;

// Puts a grid of buttons into the gallery, one for each state worth showing, plus a radio group.
// The kSamples table feeds both the XML of the controls and their texts, and the registration at
// the end hands these over with the look list and two callbacks. Drive brings the samples into
// their states by disabling, clicking and hovering; Hold then presses one button and leaves it
// down. Both find controls by paths made of "buttons/" and the names in the table.
constexpr std::uint32_t kInk = 0xFF20242Au;
constexpr std::uint32_t kOnInk = 0xFFFFFFFFu;
constexpr std::uint32_t kFocus = 0xFF2F6FD0u;

// Off: normal, hover, pressed, the same three focused, disabled; then on likewise.
std::vector<Fill> ButtonLooks()
{
    const Fill normal{0xFFE4E7EBu, 0xFF8A929Cu, kInk};
    const Fill hover{0xFFF4F7FAu, 0xFF5A8FD0u, kInk};
    const Fill pressed{0xFFB9C1CBu, 0xFF3E4650u, kInk};
    const Fill disabled{0xFFF0F0F0u, 0xFFCCCCCCu, 0xFFA8A8A8u};
    const Fill on{0xFF3FA36Bu, 0xFF2A7A4Eu, kOnInk};
    const Fill onHover{0xFF55BC82u, 0xFF2A7A4Eu, kOnInk};
    const Fill onPressed{0xFF2C7F52u, 0xFF1D5A38u, kOnInk};
    const Fill onDisabled{0xFFBBDCC9u, 0xFFA5C9B4u, 0xFFF4F4F4u};
    // The fill is taken by value, so the unfocused looks stay as they are and only the copy gets
    // the focus frame.
    const auto focused = [](Fill fill) {
        fill.frame = kFocus;
        return fill;
    };
    // The position in this list is the look index: 0 to 6 are off, 7 to 13 on. Hover is 1 and
    // on-hover 8, so both leave 1 when divided by 7, which Drive relies on; the focused hovers, 4
    // and 11, leave 4.
    return {normal,  hover,   pressed,          focused(normal),    focused(hover),
            focused(pressed), disabled, on,     onHover,            onPressed,
            focused(on),      focused(onHover), focused(onPressed), onDisabled};
}

struct Sample
{
    const char* name;
    const char* label;
    int x, y;
    const char* params;
};

// Columns step by 106, the button width of 98 and a gap of 8. The last column ends at 318 + 98 =
// 416, inside the registered width of 420.
const Sample kSamples[] = {
    {"normal", "Normal", 0, 0, ""},
    {"hover", "Hover", 106, 0, ""},
    {"focused", "Focused", 212, 0, ""},
    {"disabled", "Disabled", 318, 0, ""},
    {"on", "On", 0, 32, "<CreateParam ID=\"INITIAL_VALUE\">1</CreateParam>"},
    {"onHover", "On, hover", 106, 32, "<CreateParam ID=\"INITIAL_VALUE\">1</CreateParam>"},
    {"toggle", "Toggle", 212, 32, "<CreateParam ID=\"AUTO_VALUE_SET\">true</CreateParam>"},
    {"onDisabled", "Disabled, on", 318, 32, "<CreateParam ID=\"INITIAL_VALUE\">1</CreateParam>"},
    {"pressed", "Pressed", 318, 72, ""},
};

const char* const kRadio = "<CreateParam ID=\"IS_RADIO\">true</CreateParam>"
                           "<CreateParam ID=\"AUTO_VALUE_SET\">true</CreateParam>";

std::string ButtonXml(const std::string& name, int x, int y, const std::string& params)
{
    // The name and params go into the XML unescaped, so params has to be well-formed CreateParam
    // elements or empty.
    return "<SubControl Class=\"Framework.Button\" Name=\"" + name + "\" XPositionAbs=\"" + std::to_string(x) +
           "\" YPositionAbs=\"" + std::to_string(y) +
           "\" XSizeAbs=\"98\" YSizeAbs=\"24\" TabStop=\"1\"><Skin Name=\"" + name +
           "\" LookList=\"GalleryButton\"/><CreateParamList>" + params + "</CreateParamList></SubControl>";
}

std::string Controls()
{
    std::string xml;
    for (const Sample& sample : kSamples)
        xml += ButtonXml(sample.name, sample.x, sample.y, sample.params);
    // The radio buttons are children of the panel, so their positions count from its corner and
    // their paths run through "buttons/radios/".
    xml += "<SubControl Class=\"Framework.Panel\" Name=\"radios\" YPositionAbs=\"72\" XSizeAbs=\"310\" YSizeAbs=\"24\">"
           "<Skin Name=\"radios\" LookList=\"GalleryCell\"/>" +
           ButtonXml("low", 0, 0, std::string(kRadio) + "<CreateParam ID=\"INITIAL_VALUE\">1</CreateParam>") +
           ButtonXml("mid", 106, 0, kRadio) + ButtonXml("high", 212, 0, kRadio) + "</SubControl>";
    return xml;
}

std::string Strings()
{
    std::string xml;
    // "pressed" is left out of the loop because it gets its texts below, together with a tooltip.
    for (const Sample& sample : kSamples)
        if (std::string(sample.name) != "pressed")
            xml += Gallery::Texts("Framework.Panel", sample.name, {{"LABEL", sample.label}});
    xml += Gallery::Texts("Framework.Panel", "pressed", {{"LABEL", "Pressed"}, {"TOOLTIP", "Held down by the pointer"}});
    xml += Gallery::Texts("Framework.Panel", "low", {{"LABEL", "Low"}});
    xml += Gallery::Texts("Framework.Panel", "mid", {{"LABEL", "Mid"}});
    xml += Gallery::Texts("Framework.Panel", "high", {{"LABEL", "High"}});
    return xml;
}

void Click(Gallery::Session& session, const std::string& path)
{
    const VX::Point centre = session.CentreOf(path);
    session.MovePointer(centre.x, centre.y);
    session.PressButton(true);
    session.PressButton(false);
}

void Drive(Gallery::Session& session)
{
    for (const char* name : {"disabled", "onDisabled"})
        session.Find(std::string("buttons/") + name)->SetEnabled(false);
    // The radio group's choice and the toggle move by clicks of the real pointer.
    Click(session, "buttons/radios/mid");
    Click(session, "buttons/toggle");
    // Both clicks are waited for in one go; only then is it meaningful to check that "low" has
    // lost its value to "mid".
    ASSERT_TRUE(session.RunUntil([&] {
        return session.Find("buttons/radios/mid")->GetNormalizedValue() == 1.0 &&
               session.Find("buttons/toggle")->GetNormalizedValue() == 1.0;
    }));
    EXPECT_EQ(session.Find("buttons/radios/low")->GetNormalizedValue(), 0.0);

    for (const char* name : {"hover", "onHover"})
    {
        const std::string path = std::string("buttons/") + name;
        const VX::Point centre = session.CentreOf(path);
        session.MovePointer(centre.x, centre.y);
        EXPECT_TRUE(session.RunUntil([&] {
            return session.Find(path)->IsHovered() && session.Find(path)->GetActiveLookIndex() % 7 == 1;
        })) << name;
    }
}

// Pressed by the pointer and held for the picture.
void Hold(Gallery::Session& session)
{
    const VX::Point pressed = session.CentreOf("buttons/pressed");
    session.MovePointer(pressed.x, pressed.y);
    // There is no matching release: the button has to keep the capture while the picture is taken.
    session.PressButton(true);
    EXPECT_TRUE(session.RunUntil([&] { return session.Find("buttons/pressed")->HasCapture(); }));
    // With the focus moved here, this sample shows its focus frame and the pressed one can show
    // its plain pressed look.
    session.Find("buttons/focused")->SetFocus(true);
    EXPECT_EQ(session.Find("buttons/pressed")->GetActiveLookIndex(), VX::LButton::LookPressed);
    // One pointer hovers one control: the hover samples show what the pointer left them.
    for (const char* name : {"hover", "onHover"})
        session.Find(std::string("buttons/") + name)->HandleMouseEnter();
}

const Gallery::Registration kButtons{{
    .name = "buttons",
    .caption = "Buttons",
    .order = 10,
    .width = 420,
    .height = 124,
    .looks = [](ControlsTest::SkinBuilder& skin) { skin.LookList("GalleryButton", ButtonLooks()); },
    .controls = Controls(),
    .strings = Strings(),
    .drive = Drive,
    .hold = Hold,
}};

} // namespace
