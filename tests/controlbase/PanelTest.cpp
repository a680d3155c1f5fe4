// Panels: Tab and Shift+Tab into and out of nested panels, wrapping inside a panel set to wrap,
// Ctrl+Tab leaving a panel, hot keys and sibling keys passing through panel levels and following
// a panel or control moved to another parent; and the control base's own classes registered for
// the skins.

#include "ViewsTestSupport.h"

#include "framework/controlbase/LLabel.h"
#include "framework/controlbase/LPanel.h"
#include "framework/skin/KeyCode.h"

namespace
{

using namespace ViewsTest;
using VX::KeyCode;
using VX::LControl;
using VX::LPanel;
using VX::RCPtr;

// root: first (1), outer panel (2): o1 (1), caption label (2), inner panel (3): i1, i2; o2 (4);
// last (3), wrapping panel (4): w1, w2.
const char* const Skin = R"(<R><Application Name="Product"><Skins><Skin Name="Only">
<SubControl Class="Test.Control" Name="root" XSizeToControl="Active Window" XSizeRel="1" XSizeAbs="0"
            YSizeToControl="Active Window" YSizeRel="1" YSizeAbs="0">
 <SubControl Class="Test.Control" Name="first" TabStop="1" XSizeAbs="20" YSizeAbs="20"/>
 <SubControl Class="Framework.Panel" Name="outer" TabStop="2" YPositionAbs="30" XSizeAbs="200" YSizeAbs="100">
  <SubControl Class="Test.Control" Name="o1" TabStop="1" XSizeAbs="20" YSizeAbs="20"/>
  <SubControl Class="Framework.Label" Name="caption" TabStop="2" XPositionAbs="30" XSizeAbs="20" YSizeAbs="20">
   <CreateParamList><CreateParam ID="NOT_FOCUSABLE">false</CreateParam></CreateParamList>
  </SubControl>
  <SubControl Class="Framework.Panel" Name="inner" TabStop="3" YPositionAbs="30" XSizeAbs="100" YSizeAbs="50">
   <SubControl Class="Test.Control" Name="i1" TabStop="1" XSizeAbs="20" YSizeAbs="20"/>
   <SubControl Class="Test.Control" Name="i2" TabStop="2" XPositionAbs="30" XSizeAbs="20" YSizeAbs="20"/>
  </SubControl>
  <SubControl Class="Test.Control" Name="o2" TabStop="4" XPositionAbs="150" XSizeAbs="20" YSizeAbs="20"/>
 </SubControl>
 <SubControl Class="Test.Control" Name="last" TabStop="3" YPositionAbs="140" XSizeAbs="20" YSizeAbs="20"/>
 <SubControl Class="Framework.Panel" Name="wrapping" TabStop="4" YPositionAbs="170" XSizeAbs="100" YSizeAbs="30">
  <SubControl Class="Test.Control" Name="w1" TabStop="1" XSizeAbs="20" YSizeAbs="20"/>
  <SubControl Class="Test.Control" Name="w2" TabStop="2" XPositionAbs="30" XSizeAbs="20" YSizeAbs="20"/>
 </SubControl>
</SubControl>
</Skin></Skins></Application></R>)";

const char* const Strings = R"(<Root>
<StringTable ID="Framework.Panel|i1">
  <String ID="LHK.NID_I1_KEY"><Locale LCID="0x0409">Ctrl+VKEY_J</Locale></String>
</StringTable>
<StringTable ID="Framework.Panel|o1">
  <String ID="LHK.NID_O1_KEY"><Locale LCID="0x0409">Ctrl+VKEY_O</Locale></String>
</StringTable>
</Root>)";

class Panels : public ViewsFixture
{
protected:
    void SetUp() override
    {
        ViewsFixture::SetUp();
        Load(Skin, Strings);
        Open("root");
        Find<LPanel>("wrapping")->SetWrapTab(true);
    }
    void TearDown() override
    {
        VX::LGlobalHotKeyManager::SetApplicationManager(nullptr);
        ViewsFixture::TearDown();
    }

    std::string Holder() const
    {
        const RCPtr<LControl>& focus = window->GetFocusControl();
        return focus ? Utf8(focus->GetName()) : "none";
    }
    // A Tab seen by the focus control and handed to its parent, as its key handling does.
    std::string Press(std::uint32_t modifiers)
    {
        const RCPtr<LControl> focus = window->GetFocusControl();
        if (!focus || !focus->GetParent())
            return "nothing to walk from";
        const RCPtr<VX::LKeyParam> key = VX::LKeyParam::Create(KeyCode::FromVirtualKey(0x09, true, 0, modifiers), 1);
        key->AddControl(focus.Get());
        RCPtr<LControl>(focus->GetParent())->NavigateFocus(key);
        return Holder();
    }
};

TEST_F(Panels, tab_walks_into_and_out_of_nested_panels_both_ways)
{
    Find("first")->SetFocus(true);
    ASSERT_EQ(Holder(), "first");
    std::vector<std::string> forward;
    for (int i = 0; i < 9; ++i)
        forward.push_back(Press(0));
    // The label is skipped; the end of a panel hands the walk to its parent; the wrapping panel
    // keeps it.
    EXPECT_EQ(forward, (std::vector<std::string>{"o1", "i1", "i2", "o2", "last", "w1", "w2", "w1", "w2"}));

    ASSERT_EQ(Find("outer/o2")->SetFocus(true), 1);
    std::vector<std::string> backward;
    for (int i = 0; i < 5; ++i)
        backward.push_back(Press(KeyCode::ModShift));
    EXPECT_EQ(backward, (std::vector<std::string>{"i2", "i1", "o1", "first", "w2"}))
        << "Shift+Tab leaves the panels at their start; before first, the only window wraps to its end";
}

TEST_F(Panels, ctrl_tab_leaves_the_panel_for_its_next_sibling)
{
    ASSERT_EQ(Find("outer/inner/i1")->SetFocus(true), 1);
    EXPECT_EQ(Press(KeyCode::ModCtrl), "o2");
    ASSERT_EQ(Find("wrapping/w1")->SetFocus(true), 1);
    EXPECT_EQ(Press(KeyCode::ModCtrl | KeyCode::ModShift), "last") << "even out of a wrapping panel";
}

TEST_F(Panels, a_wrapping_panel_consumes_the_tab_it_gets_itself)
{
    const auto key = [](std::uint32_t modifiers) {
        return VX::LKeyParam::Create(KeyCode::FromVirtualKey(0x09, true, 0, modifiers), 1);
    };
    EXPECT_EQ(Find("wrapping")->OnKeyDown(key(0)), 0);
    EXPECT_EQ(Find("wrapping")->OnKeyDown(key(KeyCode::ModShift)), 0);
    EXPECT_EQ(Find("wrapping")->OnKeyDown(key(KeyCode::ModCtrl)), 1);
    EXPECT_EQ(Find("outer")->OnKeyDown(key(0)), 1);
}

TEST_F(Panels, keys_pass_through_every_panel_level)
{
    // A hot key nobody below handles climbs through inner and outer to the application.
    const RCPtr<VX::LGlobalHotKeyManager> application =
        VX::LGlobalHotKeyManager::Create(VX::ConstRCPtr<VX::LNotificationReceiver>(ear.Get()));
    application->AddHotKey(KeyCode::Parse(W("Ctrl+VKEY_K")), W("NID_APP_KEY"));
    VX::LGlobalHotKeyManager::SetApplicationManager(application);
    const RCPtr<VX::LKeyParam> key = VX::LKeyParam::Create(KeyCode::Parse(W("Ctrl+VKEY_K")), 1);
    EXPECT_EQ(Find("outer/inner")->HandleHotKey(key), 0);
    EXPECT_EQ(ear->Take(), "-:NID_APP_KEY");
    ASSERT_EQ(key->Controls.GetCount(), 2u);
    EXPECT_EQ(Utf8(key->GetControl<LControl>(0)->GetName()), "inner");
    EXPECT_EQ(Utf8(key->GetControl<LControl>(1)->GetName()), "outer");

    // A sibling key of the outer panel's level reaches the inner panel's own listeners; one
    // that takes it stops the walk.
    ear->Listen(*Find("outer/inner"), L"NID_SIBLING_KEY");
    ear->onHeard = [](VX::LNotificationDistributor*, VX::LNotification* notification) {
        notification->GetPayloadAs<VX::LSiblingKeyParam>()->Result = 0;
    };
    const RCPtr<VX::LKeyParam> sibling = VX::LKeyParam::Create(KeyCode::Parse(W("VKEY_F5")), 1);
    sibling->AddControl(Find("outer/o1").Get());
    EXPECT_EQ(Find("outer")->SendSiblingKey(sibling), 0);
    EXPECT_EQ(ear->Take(), "inner:NID_SIBLING_KEY");

    // Nobody taking it leaves the walk going.
    ear->onHeard = nullptr;
    EXPECT_EQ(Find("outer")->SendSiblingKey(sibling), 1);
    EXPECT_EQ(ear->Take(), "inner:NID_SIBLING_KEY");
}

TEST_F(Panels, local_hot_keys_follow_a_panel_or_control_moved_to_another_parent)
{
    ear->Listen(*Find("outer/inner/i1"), L"NID_I1_KEY");
    ear->Listen(*Find("outer/o1"), L"NID_O1_KEY");
    // A sibling key at a level, as a child of it other than the key's owner passes it on.
    const auto offer = [&](const char* level, const char* key) {
        const RCPtr<VX::LKeyParam> param = VX::LKeyParam::Create(KeyCode::Parse(W(key)), 1);
        param->AddControl(Find(std::string(level) + "/" + (level == std::string("outer") ? "o2" : "w2")).Get());
        const std::int32_t result = Find(level)->SendSiblingKey(param);
        return std::to_string(result) + " " + ear->Take();
    };
    ASSERT_EQ(offer("outer", "Ctrl+VKEY_J"), "0 i1:NID_I1_KEY");
    ASSERT_EQ(offer("outer", "Ctrl+VKEY_O"), "0 o1:NID_O1_KEY");

    // The panel and the control move together: their keys answer at the new level only.
    const RCPtr<LControl> inner = Find("outer/inner");
    const RCPtr<LControl> o1 = Find("outer/o1");
    ASSERT_EQ(inner->SetParent(VX::ConstRCPtr<LControl>(Find("wrapping"))), S_OK);
    ASSERT_EQ(o1->SetParent(VX::ConstRCPtr<LControl>(Find("wrapping"))), S_OK);
    const std::vector<std::string> moved = {offer("outer", "Ctrl+VKEY_J"), offer("outer", "Ctrl+VKEY_O"),
                                            offer("wrapping", "Ctrl+VKEY_J"), offer("wrapping", "Ctrl+VKEY_O")};
    EXPECT_EQ(moved, (std::vector<std::string>{"1 ", "1 ", "0 i1:NID_I1_KEY", "0 o1:NID_O1_KEY"}));

    // Taken out of the tree and put back, they answer where they are again.
    ASSERT_EQ(inner->SetParent(nullptr), S_OK);
    ASSERT_EQ(offer("wrapping", "Ctrl+VKEY_J"), "1 ");
    ASSERT_EQ(inner->SetParent(VX::ConstRCPtr<LControl>(Find("outer"))), S_OK);
    EXPECT_EQ(offer("outer", "Ctrl+VKEY_J"), "0 i1:NID_I1_KEY");
}

TEST_F(Panels, the_control_base_registers_its_seven_classes)
{
    std::size_t count = 0;
    const VX::ControlBaseClass* classes = VX::GetControlBaseClasses(count);
    ASSERT_EQ(count, 7u);
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_TRUE(m_factory->HasControlCreateFunction(VX::String(classes[i].name))) << Utf8(VX::String(classes[i].name));
    EXPECT_TRUE(Find<LPanel>("outer/inner"));
    EXPECT_TRUE(Find<VX::LLabel>("outer/caption"));
    EXPECT_TRUE(Find<VX::LLabel>("outer/caption")->IsNotFocusable());
}

} // namespace
