// The split panes of the gallery: an upper pane over a lower one split again side by side, the
// horizontal bar dragged down by the real pointer.

#include "GallerySupport.h"

#include "framework/controls/Splitter.h"

#include <gtest/gtest.h>

namespace
{

using ControlsTest::Fill;

// Lays out three panes and two splitter bars in a 152 x 96 panel, then drags the horizontal bar
// and checks that the panes on both sides of it moved. Each part in Controls is positioned against
// the one before it, so resizing the upper pane shifts the bar and everything below without
// further code. Drive relies on the sizes written there, and Strings on the pane names.
constexpr std::uint32_t kInk = 0xFF20242Au;

// Normal, hover, dragged, the same three focused, disabled.
std::vector<Fill> GripLooks()
{
    const Fill normal{0xFFC3C9D0u};
    const Fill hover{0xFF8DB3E2u};
    const Fill dragged{0xFF2F6FD0u};
    // The position in the list selects the state, and a splitter has seven, without the second set
    // for on that a button has.
    return {normal, hover, dragged, normal, hover, dragged, Fill{0xFFE4E7EBu}};
}

std::string Pane(const std::string& name, const std::string& place)
{
    return "<SubControl Class=\"Framework.Label\" Name=\"" + name + "\" " + place +
           "><Skin Name=\"pane\" LookList=\"GalleryPane\"/></SubControl>";
}

std::string Controls()
{
    // Down the panel, the upper pane takes 30, the bar 6, and the lower part starts at 36 and
    // reaches to the panel's bottom edge. Across, the left pane takes 64 and its bar 6, so the
    // right one starts at 70. The minimum sizes, 18 high and 30 wide, limit how far a bar can be
    // dragged.
    return "<SubControl Class=\"Framework.Panel\" Name=\"panes\" XSizeAbs=\"152\" YSizeAbs=\"96\">"
           "<Skin Name=\"panes\" LookList=\"GalleryCell\"/>" +
           Pane("upper", "XSizeAbs=\"152\" YSizeAbs=\"30\" YMinSizeAbs=\"18\"") +
           "<SubControl Class=\"Framework.SplitterH\" Name=\"grip\" YPositionToControl=\"upper\" YPositionRel=\"1\""
           " XSizeAbs=\"152\" YSizeAbs=\"6\"><Skin Name=\"grip\" LookList=\"GalleryGrip\"/></SubControl>"
           "<SubControl Class=\"Framework.Panel\" Name=\"lower\" YPositionToControl=\"grip\" YPositionRel=\"1\""
           " XSizeAbs=\"152\" YSizeToControl=\"Parent\" YSizeRel=\"1\" YSizeAbs=\"0\" YMinSizeAbs=\"18\">"
           "<Skin Name=\"lower\" LookList=\"GalleryCell\"/>" +
           Pane("left", "XSizeAbs=\"64\" YSizeToControl=\"Parent\" YSizeRel=\"1\" YSizeAbs=\"0\" XMinSizeAbs=\"30\"") +
           "<SubControl Class=\"Framework.SplitterV\" Name=\"sideGrip\" XPositionToControl=\"left\" XPositionRel=\"1\""
           " XSizeAbs=\"6\" YSizeToControl=\"Parent\" YSizeRel=\"1\" YSizeAbs=\"0\">"
           "<Skin Name=\"grip\" LookList=\"GalleryGrip\"/></SubControl>" +
           Pane("right", "XPositionToControl=\"sideGrip\" XPositionRel=\"1\" XSizeToControl=\"Parent\" XSizeRel=\"1\""
                         " XSizeAbs=\"0\" XMinSizeAbs=\"30\" YSizeToControl=\"Parent\" YSizeRel=\"1\" YSizeAbs=\"0\"") +
           "</SubControl></SubControl>";
}

std::string Strings()
{
    // The left and right panes sit one level deeper than the upper one, but their parent is a
    // Framework.Panel too, so all three use the same class here.
    return Gallery::Texts("Framework.Panel", "upper", {{"LABEL", "Pads"}}) +
           Gallery::Texts("Framework.Panel", "left", {{"LABEL", "Knobs"}}) +
           Gallery::Texts("Framework.Panel", "right", {{"LABEL", "Global"}});
}

void Drive(Gallery::Session& session)
{
    const VX::RCPtr<VX::LControl> upper = session.Find("split/panes/upper");
    const VX::Point grip = session.CentreOf("split/panes/grip");
    session.MovePointer(grip.x, grip.y);
    session.PressButton(true);
    session.MovePointer(grip.x, grip.y + 8);
    session.MovePointer(grip.x, grip.y + 16);
    session.PressButton(false);
    // A drag of 16 takes the upper pane from 30 to exactly 46. The wait is needed because the
    // pointer events take effect only as the session runs.
    ASSERT_TRUE(session.RunUntil([&] { return upper->GetSize().y == 46.0; })) << upper->GetSize().y;
    // The lower part follows the bar: 46 + 6 = 52. It keeps 96 - 52 = 44 of height, well above its
    // minimum of 18, so the limit does not cut the drag short.
    EXPECT_EQ(session.Find("split/panes/lower")->GetPosition().y, 52.0);
}

const Gallery::Registration kSplitter{{
    .name = "split",
    .caption = "Split panes",
    .order = 73,
    .width = 152,
    .height = 96,
    .looks =
        [](ControlsTest::SkinBuilder& skin) {
            skin.LookList("GalleryGrip", GripLooks()).LookList("GalleryPane", {{0xFFFFFFFFu, 0xFF9AA3ADu, kInk}});
        },
    .controls = Controls(),
    .strings = Strings(),
    .drive = Drive,
}};

} // namespace
