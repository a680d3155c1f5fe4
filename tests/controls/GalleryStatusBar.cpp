// The status bar of the gallery: a text posted from a worker thread, shown at the window's
// next idle pass.

#include "GallerySupport.h"

#include "framework/controlbase/LLabel.h"
#include "framework/controls/StatusBar.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

// Checks that a text posted off the window's thread reaches the status bar's label. Drive finds
// the bar in its cell, posts kPosted from a worker, then runs the window's loop until the label
// shows that text.
constexpr const char* kPosted = "Program 12 sent to the Kestrel II";

void Drive(Gallery::Session& session)
{
    const VX::RCPtr<VX::LStatusBar> bar(dynamic_cast<VX::LStatusBar*>(session.Find("status/bar").Get()));
    ASSERT_TRUE(bar && bar->GetLabel());
    EXPECT_EQ(VX::ToUtf8(bar->GetDefaultText()), "Ready");
    // Starts as a failure, so the S_OK expected below can only come from the worker's call.
    VXRESULT posted = E_FAIL;
    std::thread worker([&] { posted = bar->PostStatusText(ControlsTest::W(kPosted)); });
    // This thread does not run the window's loop while it joins, so the post has to return without
    // waiting for the loop. Joining first also lets posted be read without a race.
    worker.join();
    EXPECT_EQ(posted, S_OK);
    EXPECT_TRUE(session.RunUntil([&] { return VX::ToUtf8(bar->GetLabel()->GetText()) == kPosted; }));
}

const Gallery::Registration kStatusBar{{
    .name = "status",
    .caption = "Status bar",
    .order = 80,
    .width = 736,
    .height = 22,
    .looks =
        [](ControlsTest::SkinBuilder& skin) {
            skin.LookList("GalleryStatus", {{0xFFE4E7EBu, 0xFFB9C1CBu}})
                .LookList("GalleryStatusText", {{0xFFE4E7EBu, 0, 0xFF20242Au, 0.0f}});
        },
    .controls = "<SubControl Class=\"Framework.StatusBar\" Name=\"bar\" XSizeAbs=\"736\" YSizeAbs=\"22\">"
                "<Skin Name=\"bar\" LookList=\"GalleryStatus\"/>" +
                Gallery::LabelXml("label1", 1, 1, 734, 20, "GalleryStatusText") + "</SubControl>",
    .strings = Gallery::Texts("Framework.StatusBar", "label1", {{"LABEL", "Ready"}}),
    .drive = Drive,
}};

} // namespace
