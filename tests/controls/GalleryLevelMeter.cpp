// The level meters of the gallery: a horizontal meter with its peak marker and a lit clip light,
// and a pair of vertical ones, fed levels as a signal would.

#include "GallerySupport.h"

#include "framework/controls/LevelMeter.h"

#include <gtest/gtest.h>

namespace
{

using ControlsTest::Fill;

constexpr std::uint32_t kTrack = 0xFF2B3036u;
constexpr std::uint32_t kLit = 0xFF3DBE6Eu;
constexpr std::uint32_t kPeak = 0xFFF2B134u;

// Off in every state but the on half, which is lit.
std::vector<Fill> ClipLooks()
{
    std::vector<Fill> looks(14, Fill{0xFF5A2326u, 0xFF3A1416u});
    for (int i = 7; i < 14; ++i)
        looks[i] = Fill{0xFFE8383Du, 0xFF9E1B20u};
    return looks;
}

// A vertical meter: lit below, its overlay the unlit part above; peakLo held to the bottom by
// its anchor, so that the marker's place counts up from there.
std::string TallMeter(const std::string& name, int x)
{
    return "<SubControl Class=\"Framework.LevelMeter\" Name=\"" + name + "\" XPositionAbs=\"" + std::to_string(x) +
           "\" YPositionAbs=\"26\" XSizeAbs=\"14\" YSizeAbs=\"120\"><Skin Name=\"m\" LookList=\"GalleryMeterLit\"/>"
           "<SubControl Class=\"Framework.Label\" Name=\"activeOverlay\" XSizeAbs=\"14\" YSizeAbs=\"120\">"
           "<Skin Name=\"o\" LookList=\"GalleryMeterTrack\"/></SubControl>"
           "<SubControl Class=\"Framework.Label\" Name=\"peakLo\" YPositionRel=\"1\" YPlacementAnchor=\"1\""
           " XSizeAbs=\"14\" YSizeAbs=\"2\"><Skin Name=\"p\" LookList=\"GalleryMeterPeak\"/></SubControl>"
           "<SubControl Class=\"Framework.Label\" Name=\"peakHi\" XSizeAbs=\"14\" YSizeAbs=\"2\"/>"
           "</SubControl>";
}

std::string Controls()
{
    return "<SubControl Class=\"Framework.LevelMeter\" Name=\"wide\" XSizeAbs=\"124\" YSizeAbs=\"14\">"
           "<Skin Name=\"m\" LookList=\"GalleryMeterTrack\"/>"
           "<SubControl Class=\"Framework.Label\" Name=\"activeOverlay\" XSizeAbs=\"124\" YSizeAbs=\"14\">"
           "<Skin Name=\"o\" LookList=\"GalleryMeterLit\"/></SubControl>"
           "<SubControl Class=\"Framework.Label\" Name=\"peakLo\" XSizeAbs=\"2\" YSizeAbs=\"14\">"
           "<Skin Name=\"p\" LookList=\"GalleryMeterPeak\"/></SubControl>"
           "<SubControl Class=\"Framework.Label\" Name=\"peakHi\" XPositionAbs=\"110\" XSizeAbs=\"2\" YSizeAbs=\"14\"/>"
           "<SubControl Class=\"Framework.Button\" Name=\"clipButton\" XPositionAbs=\"114\" XSizeAbs=\"10\""
           " YSizeAbs=\"14\"><Skin Name=\"c\" LookList=\"GalleryClip\"/></SubControl>"
           "</SubControl>" +
           TallMeter("left", 40) + TallMeter("right", 60);
}

VX::RCPtr<VX::LLevelMeter> Meter(Gallery::Session& session, const char* name)
{
    return VX::RCPtr<VX::LLevelMeter>(
        dynamic_cast<VX::LLevelMeter*>(session.Find(std::string("meters/") + name).Get()));
}

void Drive(Gallery::Session& session)
{
    const VX::RCPtr<VX::LLevelMeter> wide = Meter(session, "wide");
    const VX::RCPtr<VX::LLevelMeter> left = Meter(session, "left");
    const VX::RCPtr<VX::LLevelMeter> right = Meter(session, "right");
    ASSERT_TRUE(wide && left && right);
    ASSERT_EQ(wide->SetClipLatch(true), S_OK);
    wide->SetLevelsWithClip(0.64, 0.86, 1);
    wide->SetLevelsWithClip(0.58, 0.86, 1);
    EXPECT_TRUE(wide->IsClipLit()) << "latched";
    left->SetLevels(0.7, 0.82);
    right->SetLevels(0.52, 0.66);
    EXPECT_TRUE(wide->GetPeakMarker()->IsEffectivelyVisible(true));
}

const Gallery::Registration kLevelMeter{{
    .name = "meters",
    .caption = "Level meters",
    .order = 71,
    .width = 124,
    .height = 146,
    .looks =
        [](ControlsTest::SkinBuilder& skin) {
            skin.LookList("GalleryMeterTrack", {{kTrack}})
                .LookList("GalleryMeterLit", {{kLit}})
                .LookList("GalleryMeterPeak", {{kPeak}})
                .LookList("GalleryClip", ClipLooks());
        },
    .controls = Controls(),
    .drive = Drive,
}};

} // namespace
