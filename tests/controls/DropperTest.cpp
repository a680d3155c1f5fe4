// The droppers: a press starts moving them with the pointer at once, a drop hands them to the
// target under the pointer, and dropped anywhere they leave their parent at the next idle pass.
// The test keeps no reference of its own across the drop, so a dropper freed while its own
// handler still runs shows up under the address sanitizer.

#include "SkinnedControlFixture.h"

#include "framework/controls/Dropper.h"

namespace
{

using namespace SkinnedTest;
using VX::LControl;
using VX::RCPtr;

class Target : public ControlTest::RecordingControl
{
public:
    using RecordingControl::RecordingControl;
    bool IsDropTarget(const VX::ConstRCPtr<LControl>&) override { return true; }
    VXRESULT Drop(const VX::ConstRCPtr<LControl>& dragged) override
    {
        dropped.push_back(Utf8(dragged->GetName()));
        return S_OK;
    }

    std::vector<std::string> dropped;
};

const std::string Skin = SkinDocument(R"(<Skin Name="Drop">
<SubControl Class="Test.Control" Name="root" XSizeAbs="400" YSizeAbs="300">)" VX_BACK R"(
 <SubControl Class="Test.Target" Name="target" XPositionAbs="200" XSizeAbs="150" YSizeAbs="150">
  <Skin Name="t" LookList="GreyLooks"/></SubControl>
 <SubControl Class="Framework.Dropper" Name="dropper" XPositionAbs="10" YPositionAbs="10" XSizeAbs="40" YSizeAbs="40">
  <Skin Name="d" LookList="GreenLooks"/></SubControl>
 <SubControl Class="Framework.FileDropper" Name="fileDropper" XPositionAbs="10" YPositionAbs="100" XSizeAbs="40"
             YSizeAbs="40"><Skin Name="d" LookList="RedLooks"/></SubControl>
</SubControl></Skin>)");

class DropperTest : public SkinnedFixture
{
protected:
    void SetUp() override
    {
        SkinnedFixture::SetUp();
        m_factory->RegisterControlCreateFunction(L"Test.Target", &VX::CreateControlOf<Target>);
        LoadWith(Skin, "<Root/>", "<Root/>");
        Open("root");
    }
};

TEST_F(DropperTest, a_pressed_dropper_moves_with_the_pointer_on_both_axes_and_is_gone_after_its_drop)
{
    struct Case
    {
        const char* dropper;
        std::int32_t x, y;   // where it is pressed
        std::int32_t toX, toY; // where it is dropped
        const char* dropped; // what the target got
        std::int32_t cursor; // while over the drop place
    } const cases[] = {
        {"dropper", 20, 20, 250, 60, "dropper", CursorApplication::DropMove},
        {"fileDropper", 20, 110, 100, 250, "", CursorApplication::NoDrop},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dropper);
        {
            const RCPtr<LControl> dropper = Find(c.dropper);
            ASSERT_TRUE(dropper);
            EXPECT_EQ(dropper->GetIntProperty(), 1);
            EXPECT_TRUE(dropper->IsNotFocusable());
            Press(c.x, c.y);
            EXPECT_EQ(dropper->GetIntProperty(), 0);
            Move(c.toX, c.toY);
            EXPECT_EQ(dropper->GetPosition(), VX::PointT<double>(c.toX - 10, c.toY - 10)) << "where the pointer took it";
            EXPECT_EQ(osWindow.cursor, c.cursor);
        }
        Release(c.toX, c.toY);
        const RCPtr<Target> target = Find<Target>("target");
        EXPECT_EQ(target->dropped.empty() ? "" : target->dropped.back(), c.dropped);
        target->dropped.clear();
        ASSERT_TRUE(Find(c.dropper)) << "still there until the idle pass";
        EXPECT_FALSE(Find(c.dropper)->IsEffectivelyVisible(false));
        Idle();
        EXPECT_FALSE(Find(c.dropper)) << "gone";
    }
    EXPECT_EQ(ControlTest::ChildNames(*root), "target");
}

} // namespace
