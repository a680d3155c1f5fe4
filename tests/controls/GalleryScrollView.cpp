// The scroll view of the gallery: a grid of pads larger than the view, both bars and their
// corner, the vertical thumb dragged by the real pointer.

#include "GallerySupport.h"

#include "framework/controlbase/LScrollView.h"
#include "framework/controls/ScrollBar.h"

#include <gtest/gtest.h>

namespace
{

using ControlsTest::Fill;

// Builds a scrollable panel with 25 labelled pads, two scroll bars and the corner between them,
// then scrolls it in both directions. Controls lays out the pads and the docked parts, and Strings
// labels them by the same generated names. Drive works the link between bar and view from each
// side: the pointer drags the vertical thumb and the view's offset must follow, then the view's
// offset is set and the horizontal bar must follow. The numbers expected in Drive come from the
// pad grid and the bar thickness in Controls, so a change to either must be carried over.
constexpr int kColumns = 5;
constexpr int kRows = 5;

std::vector<Fill> ThumbLooks()
{
    const Fill normal{0xFFA7B0BAu, 0xFF7C8794u, 0xFF20242Au};
    const Fill hover{0xFF8D98A5u, 0xFF66717Eu, 0xFF20242Au};
    const Fill pressed{0xFF6B7785u, 0xFF4E5864u, 0xFFFFFFFFu};
    // The same for on, focused and disabled: a bar's parts know no focus.
    return {normal, hover, pressed, normal, hover, pressed, normal, normal, hover, pressed, normal, hover, pressed, normal};
}

std::string Controls()
{
    // The corner and both bars carry the docked flags and the pads do not, since the bars have to
    // stay at the edges while the pads scroll.
    const std::string docked = "XIsDocked=\"True\" YIsDocked=\"True\" ";
    std::string xml = "<SubControl Class=\"Framework.Panel\" Name=\"view\" XSizeAbs=\"300\" YSizeAbs=\"170\">"
                      "<Skin Name=\"view\" LookList=\"GalleryView\"/><CreateParamList>"
                      "<CreateParam ID=\"AUTO_CLIENT_EXTENT_X\">true</CreateParam>"
                      "<CreateParam ID=\"AUTO_CLIENT_EXTENT_Y\">true</CreateParam></CreateParamList>";
    // Pads are 64 x 40 with gaps of 8, so the last column ends at 8 + 4 * 72 + 64 = 360 and the
    // last row at 8 + 4 * 48 + 40 = 240. With five columns and four colours each row starts one
    // colour further on: pad 6 has i = 5 and takes GalleryPad1.
    for (int i = 0; i < kColumns * kRows; ++i)
        xml += Gallery::LabelXml("pad" + std::to_string(i + 1), 8 + (i % kColumns) * 72, 8 + (i / kColumns) * 48,
                                 64, 40, "GalleryPad" + std::to_string(i % 4));
    // Both bars refer to this control by name for their thickness of 16, and their lengths stop 16
    // short of the view's edge to leave its square free.
    xml += "<SubControl Class=\"Framework.Label\" Name=\"corner\" " + docked +
           "XPositionToControl=\"Parent\" XPositionRel=\"1\" XPlacementAnchor=\"1\" XSizeAbs=\"16\""
           " YPositionToControl=\"Parent\" YPositionRel=\"1\" YPlacementAnchor=\"1\" YSizeAbs=\"16\">"
           "<Skin Name=\"corner\" LookList=\"GalleryBar\"/></SubControl>";
    xml += ControlsTest::ScrollBarXml("vBar", true,
                                      docked + "XPositionToControl=\"Parent\" XPositionRel=\"1\" XPlacementAnchor=\"1\""
                                               " XSizeToControl=\"corner\" XSizeRel=\"0\" XSizeAbs=\"0\""
                                               " YSizeToControl=\"Parent\" YSizeRel=\"1\" YSizeAbs=\"-16\"",
                                      "GalleryBar", "GalleryThumb", "GalleryChannel");
    xml += ControlsTest::ScrollBarXml("hBar", false,
                                      docked + "YPositionToControl=\"Parent\" YPositionRel=\"1\" YPlacementAnchor=\"1\""
                                               " YSizeToControl=\"corner\" YSizeRel=\"0\" YSizeAbs=\"0\""
                                               " XSizeToControl=\"Parent\" XSizeRel=\"1\" XSizeAbs=\"-16\"",
                                      "GalleryBar", "GalleryThumb", "GalleryChannel");
    return xml + "</SubControl>";
}

std::string Strings()
{
    std::string xml;
    // Counts from 1 exactly as Controls does, or a pad would be left without its label.
    for (int i = 0; i < kColumns * kRows; ++i)
        xml += Gallery::Texts("Framework.Panel", "pad" + std::to_string(i + 1), {{"LABEL", "Pad " + std::to_string(i + 1)}});
    // Texts go by the class of the enclosing control, so one entry for each button serves both
    // bars.
    xml += Gallery::Texts("Framework.ScrollBar", "dec", {{"LABEL", "\u2212"}});
    xml += Gallery::Texts("Framework.ScrollBar", "inc", {{"LABEL", "+"}});
    return xml;
}

void Drive(Gallery::Session& session)
{
    // The markup asks for a Framework.Panel; the cast gives null, and the next line ends the test,
    // unless that object is an LScrollView.
    const auto view = VX::RCPtr<VX::LScrollView>(dynamic_cast<VX::LScrollView*>(session.Find("scroll/view").Get()));
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->IsBarShown(true) && view->IsBarShown(false)) << "the pads do not fit either way";
    const auto bar = session.Find("scroll/view/vBar");
    // The vertical thumb dragged about halfway down its travel by the pointer.
    const VX::Point thumb = session.CentreOf("scroll/view/vBar/channel/thumb");
    session.MovePointer(thumb.x, thumb.y);
    session.PressButton(true);
    session.MovePointer(thumb.x, thumb.y + 10);
    session.MovePointer(thumb.x, thumb.y + 22);
    session.PressButton(false);
    // Waits for both effects of the drag, the moved view and the released capture, before any
    // value is compared.
    EXPECT_TRUE(session.RunUntil([&] { return view->GetScrollOffset().y > 0.0 && !bar->HasCapture(); }));
    const auto* scrollBar = dynamic_cast<VX::LScrollbar*>(bar.Get());
    ASSERT_TRUE(scrollBar);
    // The vertical range is the content height less the visible height: 240 from the pad grid, and
    // 170 - 16 = 154 above the horizontal bar. A bar at 0.5 would mean an offset of 43.
    EXPECT_NEAR(view->GetScrollOffset().y, scrollBar->GetNormalizedValue() * (240 - 154), 1.0);
    // The horizontal one moved by the view: the bar follows.
    view->SetScrollOffset({38.0, view->GetScrollOffset().y});
    // The horizontal range is 360 - (300 - 16) = 76, so an offset of 38 is half of it. The
    // vertical offset was passed back unchanged to keep the dragged position.
    EXPECT_NEAR(session.Find("scroll/view/hBar")->GetNormalizedValue(), 0.5, 0.01);
}

const Gallery::Registration kScrollView{{
    .name = "scroll",
    .caption = "Scroll view",
    .order = 20,
    .width = 300,
    .height = 170,
    .looks =
        [](ControlsTest::SkinBuilder& skin) {
            skin.LookList("GalleryView", {{0xFFFAFBFCu, 0xFF8A929Cu}})
                .LookList("GalleryBar", {{0xFFDDE1E6u}})
                .LookList("GalleryChannel", {{0xFFE9ECF0u}, {0xFFC9D3DEu}})
                .LookList("GalleryThumb", ThumbLooks())
                .LookList("GalleryPad0", {{0xFFE04030u, 0, 0xFFFFFFFFu}})
                .LookList("GalleryPad1", {{0xFFF0A020u, 0, 0xFF20242Au}})
                .LookList("GalleryPad2", {{0xFF30A050u, 0, 0xFFFFFFFFu}})
                .LookList("GalleryPad3", {{0xFF3060D0u, 0, 0xFFFFFFFFu}});
        },
    .controls = Controls(),
    .strings = Strings(),
    .drive = Drive,
}};

} // namespace
