// The progress bar of the gallery: two fifths done after 100 seconds of the application clock,
// with the percentage and the time its average rate leaves.

#include "GallerySupport.h"

#include "framework/controls/ProgressBar.h"

#include <gtest/gtest.h>

namespace
{

constexpr std::uint32_t kInk = 0xFF20242Au;

// The bar's own look is the cell's: a track under the overlay, the labels below them.
std::string Controls()
{
    return "<SubControl Class=\"Framework.ProgressBar\" Name=\"bar\" XSizeAbs=\"272\" YSizeAbs=\"40\">"
           "<Skin Name=\"bar\" LookList=\"GalleryCell\"/>" +
           Gallery::LabelXml("track", 0, 0, 272, 18, "GalleryProgressTrack") +
           Gallery::LabelXml("activeOverlay", 0, 0, 272, 18, "GalleryProgressDone") +
           Gallery::LabelXml("percentCompleteLabel", 0, 22, 28, 16, "GalleryProgressPercent") +
           // The sign's own margin and the number's leave no gap between them.
           Gallery::LabelXml("percentSign", 21, 22, 20, 16, "GalleryProgressText") +
           Gallery::LabelXml("timeRemainingLabel", 52, 22, 220, 16, "GalleryProgressText") + "</SubControl>";
}

void Drive(Gallery::Session& session)
{
    const VX::RCPtr<VX::LProgressBar> bar(dynamic_cast<VX::LProgressBar*>(session.Find("progress/bar").Get()));
    ASSERT_TRUE(bar);
    bar->SetEstimating(true);
    session.AdvanceClock(100000);
    bar->SetNormalizedValue(0.4);
    EXPECT_EQ(VX::ToUtf8(bar->GetPercentCompleteLabel()->GetText()), "40");
    EXPECT_EQ(VX::ToUtf8(bar->GetTimeRemainingLabel()->GetText()), "2 Minutes 30 Seconds Remaining");
    EXPECT_EQ(bar->GetActiveOverlay()->GetSize().x, 109.0);
}

const Gallery::Registration kProgressBar{{
    .name = "progress",
    .caption = "Progress bar",
    .order = 72,
    .width = 272,
    .height = 40,
    .looks =
        [](ControlsTest::SkinBuilder& skin) {
            skin.LookList("GalleryProgressTrack", {{0xFFE4E7EBu, 0xFF8A929Cu}})
                .LookList("GalleryProgressDone", {{0xFF2F6FD0u}})
                .LookList("GalleryProgressPercent", {{0xFFF3F4F6u, 0, kInk, 1.0f}})
                .LookList("GalleryProgressText", {{0xFFF3F4F6u, 0, kInk, 0.0f}});
        },
    .controls = Controls(),
    .strings = Gallery::Texts("Framework.ProgressBar", "percentSign", {{"LABEL", "%"}}),
    .drive = Drive,
}};

} // namespace
