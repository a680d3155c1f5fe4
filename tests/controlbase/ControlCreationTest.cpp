// Building control trees from skin descriptors through the factory, re-skinning them, and
// taking them apart again.

#include "ControlTestSupport.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/core/Exception.h"

#include <algorithm>
#include <stdexcept>

namespace
{

using namespace ControlTest;
using VX::ConstRCPtr;
using VX::LControl;
using VX::RCPtr;

// Two skins for the same root, so one document serves both creation and re-skinning. HighDPI holds
// the awkward cases: a nested child, a class nobody registers, flag texts with odd case and
// spaces, a deferred child and a second "a". Its look list declares three entries but fills only
// indexes 0 and 2. Skin1 reorders the children it shares with HighDPI, leaves out "b" and "a1",
// and names "new" and "a2", which HighDPI lacks. Changing a name, an order or an offset here
// changes expected values in several tests below.
const char* const Skin = R"(<R><Application Name="Product">
<Colorizers><Colorizer Name="Red" ColorType="SolidFill" Color="0xFFFF0000"/></Colorizers>
<Parts><Part Name="Fill" Width="4" Height="4" ResizeType="Stretch" ColorizerName="Red"/></Parts>
<Looks>
  <Look Name="Framed"><ClientPart Name="Fill" OffsetLeft="2" OffsetTop="3" OffsetRight="-4" OffsetBottom="-5"/></Look>
  <Look Name="Plain"><ClientPart Name="Fill" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/></Look>
</Looks>
<LookLists><LookList Name="Two" NumLooks="3"><Look Name="Framed" Index="0"/><Look Name="Plain" Index="2"/></LookList></LookLists>
<Skins>
  <Skin Name="HighDPI">
    <SubControl Class="Test.Control" Name="root">
      <Skin Name="root" LookList="Two"/>
      <SubControl Class="Test.Control" Name="a">
        <SubControl Class="Test.Control" Name="a1"/>
      </SubControl>
      <SubControl Class="Test.Missing" Name="lost"/>
      <SubControl Class="Test.Control" Name="b">
        <CreateParamList>
          <CreateParam ID="NOT_FOCUSABLE"> True </CreateParam>
          <CreateParam ID="INITIAL_VALUE">0.25 of it</CreateParam>
          <CreateParam ID="USE_PARENT_TOOLTIP">TRUE</CreateParam>
          <CreateParam ID="WANTS_TAB">true </CreateParam>
        </CreateParamList>
      </SubControl>
      <SubControl Class="Test.Control" Name="c" TabStop="-1">
        <CreateParamList><CreateParam ID="WANTS_TAB">yes</CreateParam></CreateParamList>
      </SubControl>
      <SubControl Class="Test.Control" Name="deferred">
        <CreateParamList><CreateParam ID="DEFER_CREATE"> TRUE </CreateParam></CreateParamList>
      </SubControl>
      <SubControl Class="Test.Control" Name="a"/>
    </SubControl>
  </Skin>
  <Skin Name="Skin1">
    <SubControl Class="Test.Control" Name="root">
      <SubControl Class="Test.Control" Name="c"/>
      <SubControl Class="Test.Control" Name="new"/>
      <SubControl Class="Test.Control" Name="a">
        <SubControl Class="Test.Control" Name="a2"/>
      </SubControl>
    </SubControl>
  </Skin>
</Skins></Application></R>)";

// The top-level control's table is keyed by product name and control name, while a child's is
// keyed by class and control name. "b" has a table with no strings and "c" has no table, so the
// tests can tell the two cases apart.
const char* const Strings = R"(<Root>
<StringTable ID="Product|root">
  <String ID="LABEL"><Locale LCID="0x0409">Root label</Locale></String>
  <String ID="TOOLTIP"><Locale LCID="0x0409">Root tip</Locale></String>
</StringTable>
<StringTable ID="Test.Control|a">
  <String ID="LHK.NID_TEST_LOCAL_KEY"><Locale LCID="0x0409">Ctrl+VKEY_A</Locale></String>
</StringTable>
<StringTable ID="Test.Control|b"/>
</Root>)";

// Loads the two-skin document for each test but builds nothing; a test gets its tree by calling
// Create.
class ControlCreation : public FactoryFixture
{
protected:
    void SetUp() override
    {
        // The base step must come first: it installs the factory, registers Test.Control and
        // resets the log and the live count. Load then selects skin index 0, so each test starts
        // on HighDPI.
        FactoryFixture::SetUp();
        Load(Skin, Strings);
    }
};

// RecordingControl logs a step before handing it to LControl, so the log shows the order in which
// steps begin. A parent's "children" line therefore precedes all lines of its subtree, and its
// "initialize" line follows them.
TEST_F(ControlCreation, a_tree_is_built_depth_first_with_each_subtree_whole_before_its_parent_initialises)
{
    const RCPtr<RecordingControl> root = Create("root");
    ASSERT_TRUE(root);
    // The names in brackets are the children already attached when that control initialises. No
    // line exists for "lost" or "deferred", because neither is ever constructed.
    const std::vector<std::string> expected = {
        "construct root", "apply root", "children root",
        "construct a", "apply a", "children a",
        "construct a1", "apply a1", "children a1", "initialize a1", "initialized a1",
        "initialize a [a1]", "initialized a",
        "construct b", "apply b", "children b", "initialize b", "initialized b",
        "construct c", "apply c", "children c", "initialize c", "initialized c",
        // the second "a" is built but finds its name taken, so it stays out of the tree
        "construct a", "apply a", "children a", "initialize a", "initialized a",
        "initialize root [a,b,c]", "initialized root",
    };
    EXPECT_EQ(Log(), expected);
    // Six controls were constructed but five remain: root, a, a1, b and c.
    EXPECT_EQ(Tree(*root), "root(a(a1),b,c)");
    // the second "a" lived only as long as its creator held it
    EXPECT_EQ(LiveControls(), 5);

    // One control from each level of the tree is checked. The raw pointers stay valid through the
    // loop because the test holds the root and the tree holds the rest.
    for (LControl* control : {static_cast<LControl*>(root.Get()), root->FindChildControl(W("a")).Get(),
                              root->FindChildControl(W("a"))->FindChildControl(W("a1")).Get()})
    {
        EXPECT_TRUE(control->IsInitialized()) << Utf8(control->GetName());
        EXPECT_TRUE(control->GetNotificationHandler()) << Utf8(control->GetName());
        EXPECT_TRUE(control->GetNotificationCenter()) << Utf8(control->GetName());
    }
    EXPECT_EQ(root->FindChildControl(W("a"))->GetParent().Get(), root.Get());
    EXPECT_FALSE(root->GetParent());
    // " TRUE " with its spaces counts as true for DEFER_CREATE, so creating the tree leaves this
    // child out.
    EXPECT_FALSE(root->FindChildControl(W("deferred")));
    EXPECT_FALSE(root->FindChildControl(W("lost")));
}

TEST_F(ControlCreation, a_class_without_a_create_function_is_skipped_with_a_debug_line)
{
    const RCPtr<RecordingControl> root = Create("root");
    // DebugText joins the captured pieces first, so the class name is found even when the line was
    // written in several parts.
    EXPECT_NE(DebugText().find("Test.Missing"), std::string::npos) << DebugText();
    // its later siblings were still made
    EXPECT_TRUE(root->FindChildControl(W("b")));
    EXPECT_TRUE(root->FindChildControl(W("c")));
}

// The texts for "b" differ on purpose in case and surrounding spaces; each flag must still read as
// true.
TEST_F(ControlCreation, create_parameters_are_read_as_flags_after_trimming_and_lower_casing)
{
    const RCPtr<RecordingControl> root = Create("root");
    const RCPtr<RecordingControl> a(root->FindChildControl(W("a")));
    const RCPtr<RecordingControl> b(root->FindChildControl(W("b")));
    const RCPtr<RecordingControl> c(root->FindChildControl(W("c")));

    EXPECT_TRUE(b->IsNotFocusable());
    // The skin gives "b" no TabStop. "a" has none either and ends at 0, so the negative value here
    // comes from NOT_FOCUSABLE alone.
    EXPECT_LT(b->GetLayout()->TabStop, 0) << "a control that cannot take focus has a negative tab stop";
    // The text is "0.25 of it": the leading number is taken and the words after it are ignored.
    EXPECT_DOUBLE_EQ(b->GetNormalizedValue(), 0.25);
    EXPECT_TRUE(b->UsesParentToolTip());
    EXPECT_TRUE(b->GetWantsTab());

    // no NOT_FOCUSABLE: the sign of the tab stop decides
    EXPECT_TRUE(c->IsNotFocusable());
    // "yes" is not an accepted spelling of true, so the flag stays off although the parameter is
    // present.
    EXPECT_FALSE(c->GetWantsTab());
    EXPECT_FALSE(a->IsNotFocusable());
    EXPECT_EQ(a->GetLayout()->TabStop, 0);
    EXPECT_FALSE(a->UsesParentToolTip());
    EXPECT_DOUBLE_EQ(a->GetNormalizedValue(), 0.0);
}

TEST_F(ControlCreation, string_tables_give_the_label_the_tool_tip_and_the_local_hot_keys)
{
    const RCPtr<RecordingControl> root = Create("root");
    EXPECT_EQ(Utf8(root->GetText()), "Root label");
    EXPECT_EQ(Utf8(root->GetToolTip()), "Root tip");

    // an empty table and no table at all leave text and tool tip empty
    for (const char* name : {"b", "c"})
    {
        const RCPtr<LControl> child = root->FindChildControl(W(name));
        EXPECT_EQ(Utf8(child->GetText()), "") << name;
        EXPECT_EQ(Utf8(child->GetToolTip()), "") << name;
    }
    // The empty texts above look the same for both children; only the table pointer shows that "b"
    // has an empty table and "c" has none.
    EXPECT_TRUE(root->FindChildControl(W("b"))->GetStringTable());
    EXPECT_FALSE(root->FindChildControl(W("c"))->GetStringTable());

    // "a" has a local hot key, so it listens for sibling keys from its parent
    const RCPtr<RecordingControl> a(root->FindChildControl(W("a")));
    EXPECT_EQ(a->GetLocalHotKeyCount(), 1);
    // The root acts as the notification source here. "a" is registered with it as a receiver
    // because of its one LHK entry, while "b", whose table is empty, is not.
    EXPECT_TRUE(root->IsClientRegistered(ConstRCPtr<VX::LNotificationReceiver>(a.Get())));
    const RCPtr<LControl> b = root->FindChildControl(W("b"));
    EXPECT_FALSE(root->IsClientRegistered(ConstRCPtr<VX::LNotificationReceiver>(b.Get())));
}

TEST_F(ControlCreation, looks_come_from_the_skin_in_list_order_with_the_first_selected)
{
    const RCPtr<RecordingControl> root = Create("root");
    // The count follows NumLooks, not the two entries that are filled in, so the gap at index 1
    // keeps its slot and "Plain" stays at index 2.
    ASSERT_EQ(root->GetLookCount(), 3u);
    EXPECT_TRUE(root->GetLook(0));
    EXPECT_FALSE(root->GetLook(1)) << "an empty entry of the list is an empty look";
    EXPECT_TRUE(root->GetLook(2));
    EXPECT_EQ(root->GetLookWeight(0), 1.0f);
    EXPECT_EQ(root->GetLookWeight(2), 0.0f);
    EXPECT_EQ(root->GetActiveLookIndex(), 0);
    EXPECT_EQ(root->GetLook(0)->GetDescriptor()->GetName(), W("Framed"));

    // each look follows the control's size; the rectangle is the look's client part
    root->SetBounds({0.0, 0.0}, {100.0, 50.0});
    // Right and bottom offsets count back from the far edges. For a control of 100 by 50, Framed
    // runs from x 2 to 100 - 4 = 96 and from y 3 to 50 - 5 = 45, which gives a width of 94 and a
    // height of 42.
    EXPECT_EQ(root->GetLookRect(0), VX::RectT<double>(2.0, 3.0, 94.0, 42.0));
    EXPECT_EQ(root->GetLookRect(2), VX::RectT<double>(0.0, 0.0, 100.0, 50.0));
    // no look at all: the control's own rectangle
    const RCPtr<LControl> b = root->FindChildControl(W("b"));
    VX::AxisSize width;
    VX::AxisSize height;
    width.Absolute = 7.0;
    height.Absolute = 8.0;
    b->SetPlacement(VX::AxisPosition(), width, VX::AxisPosition(), height);
    // "b" has no looks and so no index to ask for; with -1 the result starts at 0,0 and has the
    // size just placed, 7 by 8.
    EXPECT_EQ(b->GetLookRect(-1), VX::RectT<double>(0.0, 0.0, 7.0, 8.0));
}

// The updater and the hot-key registration are both in place before the root is dropped. A
// reference cycle left through either would keep controls alive and raise the counts below.
TEST_F(ControlCreation, releasing_the_root_frees_the_tree_with_its_registrations_and_updater)
{
    RCPtr<RecordingControl> root = Create("root");
    const RCPtr<LControl> a = root->FindChildControl(W("a"));
    // an updater holds its control; hot-key registrations tie "a" and the root together
    EXPECT_TRUE(a->GetMenuItemUpdater());
    // Two calls must give the same object: the updater is made once and then kept, not made anew
    // for each caller.
    EXPECT_EQ(a->GetMenuItemUpdater().Get(), a->GetMenuItemUpdater().Get());
    ASSERT_EQ(LiveControls(), 5);

    // an outside reference to a child keeps only that child's subtree
    root = nullptr;
    // "a" and "a1" remain, while root, b and c are gone. The reference in "a" ends with the test
    // body, before TearDown expects a count of zero.
    EXPECT_EQ(LiveControls(), 2);
    EXPECT_FALSE(a->GetParent());
    EXPECT_EQ(ChildNames(*a), "a1");
}

TEST_F(ControlCreation, destroy_detaches_a_child_and_a_held_root_dies_with_its_last_reference)
{
    RCPtr<RecordingControl> root = Create("root");
    RCPtr<LControl> b = root->FindChildControl(W("b"));
    // Drops the creation steps so that the log can be compared as a whole after Destroy.
    Log().clear();
    EXPECT_EQ(b->Destroy(), S_OK);
    EXPECT_FALSE(b->GetParent());
    EXPECT_EQ(ChildNames(*root), "a,c");
    // Index 1 is the place "b" had among a, b, c before it was taken out.
    EXPECT_EQ(Log(), (std::vector<std::string>{"destroy b", "removed b at 1 from root"}));
    // Destroy only detached the control; this reference still kept it alive. Releasing it takes
    // the count from 5 to 4.
    b = nullptr;
    EXPECT_EQ(LiveControls(), 4);

    root->Destroy();
    root = nullptr;
    EXPECT_EQ(LiveControls(), 0);
}

TEST_F(ControlCreation, reskinning_keeps_children_by_name_and_destroys_those_the_new_skin_does_not_name)
{
    const RCPtr<RecordingControl> root = Create("root");
    const RCPtr<LControl> a = root->FindChildControl(W("a"));
    const RCPtr<LControl> a1 = a->FindChildControl(W("a1"));
    const RCPtr<LControl> b = root->FindChildControl(W("b"));
    const RCPtr<LControl> c = root->FindChildControl(W("c"));
    // These three changes are made at run time and differ from what creation gave, so the checks
    // at the end show that applying a skin does not reset them.
    root->SetVisible(false);
    c->SetEnabled(false);
    root->SetText(W("changed"));
    Log().clear();

    // Index 1 is Skin1, the second in the document. The test holds every old child, so dropped
    // ones can still be inspected after the change, and kept ones can be recognised by their
    // pointer.
    m_factory->SetCurrentSkinIndex(1);
    ASSERT_EQ(m_factory->ApplySkinDescriptor(root.Get()), S_OK);

    // the new skin's order; nothing is created for "new", "a2" or any child the old skin named
    EXPECT_EQ(Tree(*root), "root(c,a)");
    EXPECT_EQ(root->FindChildControl(W("a")).Get(), a.Get());
    EXPECT_EQ(root->FindChildControl(W("c")).Get(), c.Get());
    EXPECT_FALSE(b->GetParent());
    EXPECT_FALSE(a1->GetParent()) << "a1 is not in the new skin under a";
    EXPECT_FALSE(b->GetLayout()->IsVisible) << "a child the skin dropped is hidden on its way out";
    for (const char* destroyed : {"destroy b", "destroy a1"})
        EXPECT_NE(std::find(Log().begin(), Log().end(), destroyed), Log().end()) << destroyed;
    // The count compares whole strings, so the expected "destroy a1" is not mistaken for "destroy
    // a".
    EXPECT_EQ(std::count(Log().begin(), Log().end(), std::string("destroy a")), 0);
    // kept controls are not built or initialised again; they only hear OnInitialized once more
    for (const char* step : {"construct a", "initialize a", "initialize root", "construct new"})
        EXPECT_EQ(std::count(Log().begin(), Log().end(), std::string(step)), 0) << step;
    // Exactly one of each: kept controls take their new descriptor once and are notified once,
    // even though their Initialize does not run again.
    for (const char* step : {"initialized a", "initialized root", "apply c"})
        EXPECT_EQ(std::count(Log().begin(), Log().end(), std::string(step)), 1) << step;

    // state that survives a skin change
    EXPECT_FALSE(root->GetLayout()->IsVisible);
    EXPECT_FALSE(c->GetLayout()->Enabled);
    EXPECT_EQ(Utf8(root->GetText()), "changed");
    EXPECT_TRUE(root->IsInitialized());
    EXPECT_FALSE(root->InChildLayout());
    // the new skin gives the root no looks
    EXPECT_EQ(root->GetLookCount(), 0u);
}

using ControlTrees = FactoryFixture;

// The tree has 1 root, 20 panels and 20 * 24 = 480 leaves, 501 controls in all. Leaf names repeat
// from panel to panel, which is allowed because a name only has to be unique among siblings.
TEST_F(ControlTrees, a_tree_of_five_hundred_controls_builds_and_frees_again_and_again)
{
    std::string skin = "<R><Application Name='Product'><Skins><Skin Name='S'>"
                       "<SubControl Class='Test.Control' Name='root'>";
    for (int panel = 0; panel < 20; ++panel)
    {
        skin += "<SubControl Class='Test.Control' Name='p" + std::to_string(panel) + "'>";
        for (int leaf = 0; leaf < 24; ++leaf)
            skin += "<SubControl Class='Test.Control' Name='l" + std::to_string(leaf) + "'/>";
        skin += "</SubControl>";
    }
    skin += "</SubControl></Skin></Skins></Application></R>";
    Load(skin);
    for (int round = 0; round < 10; ++round)
    {
        RCPtr<RecordingControl> root = Create("root");
        ASSERT_TRUE(root);
        ASSERT_EQ(LiveControls(), 501);
        // Gives one panel an updater in each round, so the release that follows also has to undo
        // the updater's hold on its control.
        root->FindChildControl(W("p3"))->GetMenuItemUpdater();
        root = nullptr;
        // An assertion rather than an expectation, so the first round that leaves controls behind
        // ends the test and is the one named.
        ASSERT_EQ(LiveControls(), 0) << "round " << round;
    }
}

} // namespace

namespace
{

using namespace ControlTest;
using VX::LControl;
using VX::RCPtr;

// A top-level control that asks for a narrower window whenever a skin is applied.
class FittingControl : public RecordingControl
{
public:
    using RecordingControl::RecordingControl;

    std::int32_t AdjustWindowRect(VX::RectT<double>& rect) override
    {
        // Keeps what was offered before overwriting it. Only the size changes below; x and y pass
        // through, so the window keeps its place.
        offered = rect;
        rect.width = 640.0;
        rect.height = 480.0;
        return 1;
    }

    // Starts at a rectangle the test never expects, so a call that did not happen cannot pass for
    // a correct one.
    VX::RectT<double> offered{-1.0, -1.0, -1.0, -1.0};
};

// Both skins have the same content, so whatever differs after the switch comes from the act of
// changing skins. IsVisible is False in both, which lets the test show that the root window
// overrides it.
const char* const TopLevelSkin = R"(<R><Application Name="Product"><Skins>
  <Skin Name="A"><SubControl Class="Test.Fitting" Name="main" IsVisible="False">
    <SubControl Class="Test.Control" Name="child"/>
  </SubControl></Skin>
  <Skin Name="B"><SubControl Class="Test.Fitting" Name="main" IsVisible="False">
    <SubControl Class="Test.Control" Name="child"/>
  </SubControl></Skin>
</Skins></Application></R>)";

class TopLevelControl : public FactoryFixture
{
protected:
    void SetUp() override
    {
        FactoryFixture::SetUp();
        // Has to be registered before Create, since a class without a create function is skipped.
        m_factory->RegisterControlCreateFunction(L"Test.Fitting", &VX::CreateControlOf<FittingControl>);
        Load(TopLevelSkin);
    }
};

TEST_F(TopLevelControl, a_skin_change_offers_the_window_to_the_control_and_places_it_by_the_window)
{
    const RCPtr<VX::LRootWindow> window = VX::LRootWindow::Create(nullptr, nullptr);
    RCPtr<FittingControl> main(Create("main"));
    ASSERT_TRUE(main);
    ASSERT_EQ(main->SetRootWindow(window), S_OK);
    const RCPtr<LControl> child = main->FindChildControl(W("child"));
    EXPECT_EQ(child->GetRootWindowRef().Get(), window.Get()) << "children reach it through the top-level control";
    EXPECT_EQ(child->SetRootWindow(window), E_FAIL) << "only a control without parent holds a root window";

    VX::AxisSize width;
    VX::AxisSize height;
    width.Absolute = 300.0;
    height.Absolute = 200.0;
    main->SetPlacement(VX::AxisPosition(), width, VX::AxisPosition(), height);
    // The window is 800 by 600 while the control is 300 by 200. The different sizes show which of
    // the two was offered to AdjustWindowRect.
    window->SetWindowRect(VX::Rect(10, 20, 800, 600));
    m_factory->SetCurrentSkinIndex(1);
    ASSERT_EQ(m_factory->ApplySkinDescriptor(main.Get()), S_OK);

    // the window's place with the control's current size went to AdjustWindowRect
    EXPECT_EQ(main->offered, VX::RectT<double>(10.0, 20.0, 300.0, 200.0));
    // The position comes from the window and the size from AdjustWindowRect; neither the window's
    // old size nor the control's survives.
    EXPECT_EQ(window->GetWindowRect(), VX::Rect(10, 20, 640, 480));
    // the control is placed where the window is, in screen terms, at the window's size
    const VX::LLayoutDescriptor& layout = *main->GetLayout();
    EXPECT_EQ(layout.Position[0].Kind, 0);
    EXPECT_EQ(layout.Position[0].Absolute, 10.0);
    EXPECT_EQ(layout.Position[1].Absolute, 20.0);
    EXPECT_EQ(layout.Size[0].Kind, 2);
    EXPECT_EQ(layout.Size[0].Absolute, 640.0);
    EXPECT_EQ(layout.Size[1].Absolute, 480.0);
    // a top-level control with a root window is visible whatever its skin says
    EXPECT_TRUE(layout.IsVisible);
    EXPECT_EQ(main->FindChildControl(W("child")).Get(), child.Get());

    Log().clear();
    main->Destroy();
    EXPECT_FALSE(main->GetRootWindowRef());
    // Only the first entry is checked, because other steps may follow it. RecordingControl logs
    // before it calls the base Destroy, so the top-level control comes first.
    EXPECT_EQ(Log().front(), "destroy main");
}

} // namespace

namespace
{

using namespace ControlTest;
using VX::LControl;
using VX::PointT;
using VX::RCPtr;

// A control that moves itself once its descriptor is applied, before its children are made.
// Its size stays: a new size would send it back to its rules at once.
class SelfPlacingControl : public RecordingControl
{
public:
    using RecordingControl::RecordingControl;

    VXRESULT ApplyDescriptor(const VX::ConstRCPtr<VX::LControlDescriptor>& descriptor) override
    {
        const VXRESULT result = RecordingControl::ApplyDescriptor(descriptor);
        // Runs after the base call, so it moves the control after its descriptor has been applied.
        // The point 1,2 differs from the 10,20 in the skin, so a move that was not undone would
        // show.
        SetBounds(PointT<double>(1.0, 2.0), GetSize());
        return result;
    }
};

// "leaf" depends on "moved" for x and on its parent for height. Its x is moved's x plus 1 times
// moved's width, 10 + 30 = 40; had it been worked out from the temporary x of 1, it would be 31.
// Its height is 1 times the panel's 100 plus 0.
const char* const PlacementSkin = R"(<R><Application Name="Product"><Skins><Skin Name="A">
  <SubControl Class="Test.Control" Name="root">
    <SubControl Class="Test.Control" Name="panel" XPositionAbs="5" YPositionAbs="6" XSizeAbs="200" YSizeAbs="100">
      <SubControl Class="Test.SelfPlacing" Name="moved" XPositionAbs="10" YPositionAbs="20" XSizeAbs="30"
                  YSizeAbs="40"/>
      <SubControl Class="Test.Control" Name="leaf" XPositionToControl="moved" XPositionRel="1" XSizeAbs="7"
                  YSizeToControl="Parent" YSizeRel="1" YSizeAbs="0"/>
    </SubControl>
  </SubControl>
</Skin></Skins></Application></R>)";

class CreationPlacement : public FactoryFixture
{
protected:
    void SetUp() override
    {
        FactoryFixture::SetUp();
        // Registered next to Test.Control, so only "moved" shifts itself while root, panel and
        // leaf keep the ordinary behaviour.
        m_factory->RegisterControlCreateFunction(L"Test.SelfPlacing", &VX::CreateControlOf<SelfPlacingControl>);
        Load(PlacementSkin);
    }
};

// Layout passes left out while a tree is built must not leave anything where the rules would
// not put it.
TEST_F(CreationPlacement, every_new_control_ends_where_its_rules_put_it)
{
    const RCPtr<RecordingControl> root = Create("root");
    ASSERT_TRUE(root);
    const RCPtr<LControl>& panel = root->FindChildControl(W("panel"));
    ASSERT_TRUE(panel);
    const RCPtr<LControl>& moved = panel->FindChildControl(W("moved"));
    const RCPtr<LControl>& leaf = panel->FindChildControl(W("leaf"));
    ASSERT_TRUE(moved && leaf);

    EXPECT_EQ(panel->GetPosition(), PointT<double>(5.0, 6.0));
    EXPECT_EQ(panel->GetSize(), PointT<double>(200.0, 100.0));
    // moved after its first placement: placed by its rules again once its children are made
    EXPECT_EQ(moved->GetPosition(), PointT<double>(10.0, 20.0));
    EXPECT_EQ(moved->GetSize(), PointT<double>(30.0, 40.0));
    // placed against the sibling where the rules put it, and against its parent's size
    EXPECT_EQ(leaf->GetPosition(), PointT<double>(40.0, 0.0));
    // The width is the fixed 7 from the skin; the height of 100 follows the panel, so it is right
    // only if the panel had its size by then.
    EXPECT_EQ(leaf->GetSize(), PointT<double>(7.0, 100.0));
}

} // namespace
