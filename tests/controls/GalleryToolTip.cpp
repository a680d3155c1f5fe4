// The tool tip of the gallery: the tip of the control the pointer rests on, shown after its
// delay and kept inside the window.

#include "GallerySupport.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controls/ToolTip.h"

#include <gtest/gtest.h>

namespace
{

// Shows the tool tip of a button that belongs to another exhibit and checks that it lies within
// the window's left, right and bottom edges. It runs as a finish step, after every drive and hold.
void Finish(Gallery::Session& session)
{
    const VX::RCPtr<VX::LControl> owner = session.Find("buttons/pressed");
    ASSERT_EQ(owner->ShowToolTip(true), S_OK);
    // Looked up below the owner only after ShowToolTip, by the name the top-level control below
    // carries.
    const VX::RCPtr<VX::LControl> tip = owner->FindChildControl(VX::String(L"toolTip"));
    ASSERT_TRUE(tip);
    // The application clock stands still by itself, so without this the tip's delay would not run
    // out and the wait below would fail.
    session.AdvanceClock(501);
    ASSERT_TRUE(session.RunUntil([&] { return tip->IsEffectivelyVisible(true); }));
    const VX::RectT<double> at = tip->GetRootRect();
    const VX::Point window = tip->GetRootWindowRef()->GetWindowSize();
    EXPECT_GE(at.x, 0.0);
    EXPECT_LE(at.x + tip->GetSize().x, window.x);
    EXPECT_LE(at.y + tip->GetSize().y, window.y);
}

// Without a width it gets no cell and no caption; its order only places its steps among the
// others.
const Gallery::Registration kToolTip{{
    .name = "toolTip",
    .order = 90,
    .looks =
        [](ControlsTest::SkinBuilder& skin) { skin.LookList("GalleryTip", {{0xFFFFF8D0u, 0xFF6E6440u, 0xFF2A2410u}}); },
    .topLevel = "<SubControl Class=\"Framework.ToolTip\" Name=\"toolTip\" XSizeAbs=\"20\" YSizeAbs=\"20\""
                " ClipToParent=\"False\" Z_Order=\"100\""
                " TextOverflowXType=\"Expand\" TextOverflowYType=\"Expand\">"
                "<Skin Name=\"toolTip\" LookList=\"GalleryTip\"/></SubControl>",
    .finish = Finish,
}};

} // namespace
