// The tab control of the gallery: three radio tab buttons over their pages, the second tab
// chosen by a click of the real pointer.

#include "GallerySupport.h"

#include "framework/controls/TabControl.h"

#include <gtest/gtest.h>

namespace
{

using ControlsTest::Fill;

// Builds a tab control as skin XML and checks that a click on a tab switches the page. One table,
// kTabs, feeds both Controls, which writes a radio button and a page for each entry, and Strings,
// which writes their texts, so names and order agree between the two. Drive then clicks the second
// button and waits for the control's index, page visibility and button values to follow.
constexpr std::uint32_t kInk = 0xFF20242Au;

// A tab off is grey and framed, on it is white like its page; the off half for hover and press.
std::vector<Fill> TabLooks()
{
    const Fill off{0xFFDCE0E5u, 0xFF9AA3ADu, kInk};
    const Fill offHover{0xFFE9EDF1u, 0xFF5A8FD0u, kInk};
    const Fill offPressed{0xFFC7CDD4u, 0xFF5A6470u, kInk};
    const Fill on{0xFFFFFFFFu, 0xFF5A6470u, kInk};
    // Seven looks for a tab that is off, then seven for one that is on. The on half is one fill
    // throughout, so a chosen tab does not change under the pointer.
    return {off, offHover, offPressed, off, offHover, offPressed, off, on, on, on, on, on, on, on};
}

// The names become control names, and so parts of the paths Drive looks up; label and text are
// what is shown.
struct Tab
{
    const char* name;
    const char* label;
    const char* page;
    const char* text;
};

// The order counts: the first entry starts chosen, and Drive expects "knobs" to be index 1. The
// strings go into the XML unescaped, so they must hold no markup characters.
const Tab kTabs[] = {
    {"pads", "Pads", "padsPage", "Note, channel and colours of each pad"},
    {"knobs", "Knobs", "knobsPage", "Controller and range of each knob"},
    {"global", "Global", "globalPage", "MIDI channel of the controller"},
};

std::string Controls()
{
    std::string buttons;
    std::string pages;
    int x = 0;
    for (const Tab& tab : kTabs)
    {
        // Only the first tab, at x 0, gets an INITIAL_VALUE, which is why Drive finds index 0
        // before its click.
        buttons += "<SubControl Class=\"Framework.Button\" Name=\"" + std::string(tab.name) + "\" XPositionAbs=\"" +
                   std::to_string(x) + "\" XSizeAbs=\"92\" YSizeAbs=\"24\"><Skin Name=\"tab\" LookList=\"GalleryTab\"/>"
                   "<CreateParamList><CreateParam ID=\"IS_RADIO\">true</CreateParam>"
                   "<CreateParam ID=\"AUTO_VALUE_SET\">true</CreateParam>" +
                   (x == 0 ? std::string("<CreateParam ID=\"INITIAL_VALUE\">1</CreateParam>") : std::string()) +
                   "</CreateParamList></SubControl>";
        pages += "<SubControl Class=\"Framework.Panel\" Name=\"" + std::string(tab.page) +
                 "\" XSizeAbs=\"300\" YSizeAbs=\"120\"><Skin Name=\"page\" LookList=\"GalleryTabPage\"/>" +
                 Gallery::LabelXml(std::string(tab.page) + "Text", 12, 12, 276, 20, "GalleryTabText") + "</SubControl>";
        // Buttons of 92 with a gap of 4 start at 0, 96 and 192; the last ends at 284, inside the
        // holder's 300.
        x += 96;
    }
    return "<SubControl Class=\"Framework.TabControl\" Name=\"tabs\" XSizeAbs=\"300\" YSizeAbs=\"146\">"
           "<Skin Name=\"tabs\" LookList=\"GalleryCell\"/>"
           "<SubControl Class=\"Framework.Panel\" Name=\"buttonHolder\" XSizeAbs=\"300\" YSizeAbs=\"24\">"
           "<Skin Name=\"holder\" LookList=\"GalleryCell\"/>" + buttons + "</SubControl>"
           "<SubControl Class=\"Framework.Panel\" Name=\"pageHolder\" YPositionAbs=\"26\" XSizeAbs=\"300\" YSizeAbs=\"120\">"
           "<Skin Name=\"holder\" LookList=\"GalleryCell\"/>" + pages + "</SubControl></SubControl>";
}

std::string Strings()
{
    std::string xml;
    for (const Tab& tab : kTabs)
    {
        // Tables are keyed by the class of the direct parent: the buttons sit in the buttonHolder
        // panel and each label in its page's panel, so both use Framework.Panel.
        xml += Gallery::Texts("Framework.Panel", tab.name, {{"LABEL", tab.label}});
        xml += Gallery::Texts("Framework.Panel", std::string(tab.page) + "Text", {{"LABEL", tab.text}});
    }
    return xml;
}

void Drive(Gallery::Session& session)
{
    const VX::RCPtr<VX::LTabControl> tabs(dynamic_cast<VX::LTabControl*>(session.Find("tabExhibit/tabs").Get()));
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->GetSelectedIndex(), 0);
    const VX::Point knobs = session.CentreOf("tabExhibit/tabs/buttonHolder/knobs");
    session.MovePointer(knobs.x, knobs.y);
    session.PressButton(true);
    session.PressButton(false);
    // The index changes only as the loop handles the click, and the checks below rely on that
    // having happened.
    ASSERT_TRUE(session.RunUntil([&] { return tabs->GetSelectedIndex() == 1; }));
    EXPECT_TRUE(session.Find("tabExhibit/tabs/pageHolder/knobsPage")->IsEffectivelyVisible(true));
    EXPECT_FALSE(session.Find("tabExhibit/tabs/pageHolder/padsPage")->IsEffectivelyVisible(true));
    // The buttons are radios, so choosing "knobs" must have switched "pads" off.
    EXPECT_EQ(session.Find("tabExhibit/tabs/buttonHolder/pads")->GetNormalizedValue(), 0.0);
}

const Gallery::Registration kTabControl{{
    .name = "tabExhibit",
    .caption = "Tab control",
    .order = 70,
    .width = 300,
    .height = 146,
    .looks =
        [](ControlsTest::SkinBuilder& skin) {
            skin.LookList("GalleryTab", TabLooks())
                .LookList("GalleryTabPage", {{0xFFFFFFFFu, 0xFF5A6470u}})
                .LookList("GalleryTabText", {{0xFFFFFFFFu, 0, kInk, 0.0f}});
        },
    .controls = Controls(),
    .strings = Strings(),
    .drive = Drive,
}};

} // namespace
