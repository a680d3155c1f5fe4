/*
 * Exercises the control factory on a small two-skin document held in memory: building control
 * trees, cloning and reapplying descriptors, and reading a skin's font. The fixture registers the
 * text as a resource, makes its factory the process-wide instance, loads the skins and registers
 * one create function under two class names. That function builds its children by calling back
 * into the process-wide instance, so one create call walks the whole descriptor tree. The instance
 * must therefore be set before a control with sub controls is created.
 */
#include "framework/skin/ControlFactory.h"
#include "platform/DebugOutput.h"
#include "platform/Resources.h"
#include "platform/testing/CapturingDebugOutput.h"

#include "SkinTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace VX
{

class TestRootWindow;

// The control base sits above the skins; this test program stands in a control of its own with
// just what the factory and its templates use.
class LControl : public virtual LRefCountedObject
{
public:
    // Name and Class are copied out of the descriptor, but Descriptor holds just its address and
    // doesn't keep it alive; the tests only compare it.
    LControl(LControl* parent, LControlDescriptor& descriptor)
        : Parent(parent), Name(descriptor.GetName()), Class(descriptor.GetClass()), Descriptor(&descriptor)
    {
    }

    const String& GetName() const { return Name; }
    void SetRootWindow(TestRootWindow* window) { RootWindow = window; }
    VXRESULT ApplyDescriptor(const RCPtr<LControlDescriptor>& descriptor)
    {
        Applied = descriptor;
        return S_OK;
    }

    // A plain pointer, because the parent already holds its children by counted pointers in
    // Children. A counted pointer back would form a cycle that is never freed.
    LControl* Parent;
    String Name;
    String Class;
    LControlDescriptor* Descriptor;
    std::vector<RCPtr<LControl>> Children;
    TestRootWindow* RootWindow = nullptr;
    RCPtr<LControlDescriptor> Applied;
};

class TestRootWindow
{
};

} // namespace VX

namespace
{

using SkinTest::Utf8;
using SkinTest::W;
using namespace VX;
namespace Platform = VX::Platform;

// Counts the calls of CreateTestControl alone, children included; CreateOtherControl leaves it as
// it is.
int g_created = 0;

// Builds the control and then its children through the factory, as every control does.
void CreateTestControl(RCPtr<LControl>& out, LControl* parent, LControlDescriptor& descriptor)
{
    ++g_created;
    auto control = RCPtr<LControl>::New(parent, descriptor);
    const auto& children = descriptor.GetSubControls();
    for (std::uint32_t i = 0; i < children.GetCount(); ++i)
    {
        // The child's own create function runs inside this call, so grandchildren exist before the
        // next sibling is started.
        RCPtr<LControl> child =
            LControlFactory::GetInstance()->CreateControlFromDescriptor(children.GetAtConst(i), control.Get());
        // An empty result is left out, since Tree dereferences each entry of Children.
        if (child)
            control->Children.push_back(child);
    }
    out = control;
}

void CreateOtherControl(RCPtr<LControl>& out, LControl* parent, LControlDescriptor& descriptor)
{
    out = RCPtr<LControl>::New(parent, descriptor);
    out->Name = L"other";
}

// Names of the tree, depth first: "a(b,c)".
std::string Tree(const LControl& control)
{
    std::string text = Utf8(control.Name);
    if (!control.Children.empty())
    {
        text += "(";
        for (std::size_t i = 0; i < control.Children.size(); ++i)
            text += (i ? "," : "") + Tree(*control.Children[i]);
        text += ")";
    }
    return text;
}

// The order of the skins gives the indices used below: HighDPI is 0 and Skin1 is 1, while the Skin
// element nested in mainControl isn't counted. The text holds LayoutOrder values that run against
// the written order, a class without a create function, and two top-level controls of one name.
const char* const SkinText = R"(<R><Application Name="Product"><Skins>
  <Skin Name="HighDPI" FontName="Arial" FontSize="18">
    <SubControl Class="Test.Panel" Name="mainControl">
      <Skin Name="m"/>
      <SubControl Class="Test.Label" Name="second" LayoutOrder="2"/>
      <SubControl Class="Test.Label" Name="first" LayoutOrder="1"/>
    </SubControl>
    <SubControl Class="Test.Label" Name="toolTip"/>
  </Skin>
  <Skin Name="Skin1">
    <SubControl Class="Test.Panel" Name="mainControl" IsVisible="False">
      <SubControl Class="Test.Panel" Name="box">
        <SubControl Class="Test.Label" Name="inner"/>
      </SubControl>
      <SubControl Class="Test.Unknown" Name="lost"/>
      <SubControl Class="Test.Label" Name="after"/>
    </SubControl>
    <SubControl Class="Test.Label" Name="dialog"/>
    <SubControl Class="Test.Panel" Name="dialog">
      <SubControl Class="Test.Label" Name="ok"/>
    </SubControl>
    <SubControl Class="Test.Label" Name="toolTip" FontStyle="1"/>
  </Skin>
</Skins></Application></R>)";

class ControlFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::SetDebugOutput(m_output);
        LControlFactory::SetInstance(m_factory);
        // The name after the colons is the one m_skin registered while the fixture was
        // constructed, before SetUp. If this assertion fails, GoogleTest skips the test body, and
        // the parse error is printed to say why.
        ASSERT_EQ(m_factory->LoadSkins(W("::FACTORY_SKIN")), S_OK) << Utf8(m_factory->GetLastParseError().text);
        m_factory->RegisterControlCreateFunction(L"Test.Panel", &CreateTestControl);
        m_factory->RegisterControlCreateFunction(L"Test.Label", &CreateTestControl);
        g_created = 0;
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown before it destroys the fixture, so both globals are reset
        // while the members still exist.
        LControlFactory::SetInstance(nullptr);
        Platform::SetDebugOutput(nullptr);
    }

    std::string DebugText() const
    {
        std::string text;
        // The pieces are joined before a search, as a phrase split over two of them would be
        // missed otherwise.
        for (const std::string& piece : m_output->DebuggerPieces())
            text += piece;
        return text;
    }

    const Platform::ResourceRegistration m_skin =
        Platform::RegisterResource(Platform::kDocumentResourceType, "FACTORY_SKIN", std::string(SkinText));
    std::shared_ptr<Platform::Testing::CapturingDebugOutput> m_output =
        std::make_shared<Platform::Testing::CapturingDebugOutput>();
    RCPtr<LControlFactory> m_factory = RCPtr<LControlFactory>::New(W("Product"));
    TestRootWindow m_window;
};

TEST_F(ControlFactoryTest, the_first_registration_of_a_class_stays_and_an_unknown_class_throws)
{
    // A second registration reports success even though it changes nothing, so the result can't be
    // used to detect a duplicate.
    EXPECT_EQ(m_factory->RegisterControlCreateFunction(L"Test.Panel", &CreateOtherControl), S_OK);
    EXPECT_EQ(m_factory->GetRegisteredClassCount(), 2u);
    ControlCreateFunction function = nullptr;
    EXPECT_EQ(m_factory->GetControlCreateFunction(L"Test.Panel", function), S_OK);
    EXPECT_EQ(function, &CreateTestControl);
    EXPECT_TRUE(m_factory->HasControlCreateFunction(L"Test.Label"));
    EXPECT_FALSE(m_factory->HasControlCreateFunction(L"test.label"));

    try
    {
        m_factory->GetControlCreateFunction(L"Test.Unknown", function);
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& error)
    {
        // The whole message is compared, its number included, so a change to any part of the text
        // fails here.
        EXPECT_STREQ(error.what(), "Runtime Error : VX::LControlFactory::GetControlCreateFunction : "
                                   "ControlBase\\ControlFactory : Line 51");
    }
}

TEST_F(ControlFactoryTest, creates_a_top_level_control_of_the_current_skin_with_its_tree_in_order)
{
    EXPECT_EQ(m_factory->GetSkinCount(), 2);
    EXPECT_EQ(m_factory->GetCurrentSkinIndex(), 0);
    const RCPtr<LControl> high = m_factory->CreateControl(L"mainControl", &m_window);
    ASSERT_TRUE(high);
    // LayoutOrder decides: "second" is written first but has order 2, so "first" with order 1
    // comes before it.
    EXPECT_EQ(Tree(*high), "mainControl(first,second)");
    EXPECT_EQ(high->RootWindow, &m_window);
    EXPECT_EQ(high->Parent, nullptr);
    EXPECT_EQ(high->Children[0]->Parent, high.Get());

    m_factory->SetCurrentSkinIndex(1);
    const RCPtr<LControlDescriptor>& descriptor = m_factory->FindControlDescriptor(L"mainControl");
    ASSERT_TRUE(descriptor);
    // Whatever the layout says, a top-level control is made visible.
    descriptor->GetLayout()->IsVisible = false;
    const RCPtr<LControl> main = m_factory->CreateControl(L"mainControl", &m_window);
    ASSERT_TRUE(main);
    // The class nobody registered is left out, with a debug line; its siblings are made.
    EXPECT_EQ(Tree(*main), "mainControl(box(inner),after)");
    EXPECT_NE(DebugText().find("\"Test.Unknown\" of the control \"lost\""), std::string::npos) << DebugText();
    // CreateControl set the flag in the descriptor's own layout and not in a copy, so the change
    // outlasts the call.
    EXPECT_TRUE(descriptor->GetLayout()->IsVisible);
    EXPECT_EQ(main->Descriptor, descriptor.Get());

    // The later of two top-level controls of one name.
    const RCPtr<LControl> dialog = m_factory->CreateControl(L"dialog", &m_window);
    // The first "dialog" is a label without children and would give just "dialog", so the brackets
    // prove that the second was used.
    EXPECT_EQ(Tree(*dialog), "dialog(ok)");
    EXPECT_FALSE(m_factory->CreateControl(L"missing", &m_window));
    EXPECT_FALSE(m_factory->FindControlDescriptor(L"MainControl"));
}

TEST_F(ControlFactoryTest, a_descriptor_keeps_its_create_function)
{
    const RCPtr<LControlDescriptor> descriptor = m_factory->FindControlDescriptor(L"toolTip");
    ASSERT_TRUE(descriptor);
    // Loading leaves the function unset; the first creation looks it up by class and stores it in
    // the descriptor.
    EXPECT_EQ(descriptor->GetCreateFunction(), nullptr);
    ASSERT_TRUE(m_factory->CreateControlFromDescriptor(descriptor, static_cast<LControl*>(nullptr)));
    EXPECT_EQ(descriptor->GetCreateFunction(), &CreateTestControl);

    // A kept function is used as it is, whatever the registry says.
    descriptor->SetCreateFunction(&CreateOtherControl);
    const RCPtr<LControl> other = m_factory->CreateControlFromDescriptor(descriptor, static_cast<LControl*>(nullptr));
    EXPECT_EQ(Utf8(other->Name), "other");
    EXPECT_FALSE(m_factory->CreateControlFromDescriptor(RCPtr<LControlDescriptor>(), static_cast<LControl*>(nullptr)));
}

TEST_F(ControlFactoryTest, template_copies_take_their_own_name_and_layout)
{
    m_factory->SetCurrentSkinIndex(1);
    const RCPtr<LControlDescriptor> box = m_factory->FindControlDescriptor(L"mainControl")->GetSubControls().GetAtConst(0);
    // The clone gives the row a layout of its own. Setting TabStop on box's layout would change
    // the template for later copies too.
    const RCPtr<LLayoutDescriptor> layout = box->GetLayout()->Clone();
    layout->TabStop = 9;
    const RCPtr<LControlDescriptor> row = m_factory->CloneControlDescriptor(*box, layout, L"row3");
    EXPECT_EQ(Utf8(row->GetName()), "row3");
    EXPECT_EQ(row->GetLayout(), layout);
    EXPECT_NE(box->GetLayout(), layout);
    const RCPtr<LControl> control = m_factory->CreateControlFromDescriptor(row, static_cast<LControl*>(nullptr));
    // The class and the sub controls come along with the copy, so the row can be created and has
    // "inner" below it.
    EXPECT_EQ(Tree(*control), "row3(inner)");
    EXPECT_EQ(Utf8(m_factory->CloneControlDescriptor(*box, layout, L"")->GetName()), "box");
}

TEST_F(ControlFactoryTest, applies_the_current_skins_descriptor_by_name)
{
    const RCPtr<LControl> tip = m_factory->CreateControl(L"toolTip", &m_window);
    ASSERT_TRUE(tip);
    m_factory->SetCurrentSkinIndex(1);
    // The factory finds the descriptor with the control's name in the current skin, now Skin1, and
    // passes it to ApplyDescriptor. The control was built from HighDPI, so the two descriptors
    // differ.
    EXPECT_EQ(m_factory->ApplySkinDescriptor(tip.Get()), S_OK);
    EXPECT_EQ(tip->Applied, m_factory->FindControlDescriptor(L"toolTip"));
    EXPECT_NE(tip->Applied.Get(), tip->Descriptor);

    // The lookup goes by the control's present name and not by the descriptor it was built from,
    // so a renamed control is no longer found.
    tip->Name = L"gone";
    EXPECT_EQ(m_factory->ApplySkinDescriptor(tip.Get()), E_FAIL);
    EXPECT_EQ(m_factory->ApplySkinDescriptor(static_cast<LControl*>(nullptr)), E_FAIL);
}

TEST_F(ControlFactoryTest, reads_the_skin_font_of_the_current_skin)
{
    String name = L"keep";
    float size = 7.0f;
    std::int32_t style = 3;
    // The result is false when the skin has a font and true when it has none, so true doesn't mean
    // that a font was read. Style stays 3 because HighDPI gives no font style.
    EXPECT_FALSE(m_factory->GetSkinFont(name, size, style));
    EXPECT_EQ(Utf8(name), "Arial");
    EXPECT_EQ(size, 18.0f);
    EXPECT_EQ(style, 3);

    // Skin1 has no font of its own; a skin index outside the loaded skins has nothing at all.
    for (const std::int32_t index : {1, 2, -1})
    {
        SCOPED_TRACE(index);
        m_factory->SetCurrentSkinIndex(index);
        name = L"keep";
        size = 7.0f;
        EXPECT_TRUE(m_factory->GetSkinFont(name, size, style));
        EXPECT_EQ(Utf8(name), "keep");
        EXPECT_EQ(size, 7.0f);
    }
    // The loop ends on index -1, so there is no skin to search and no create function is reached.
    EXPECT_FALSE(m_factory->FindControlDescriptor(L"mainControl"));
    EXPECT_FALSE(m_factory->CreateControl(L"mainControl", &m_window));
    EXPECT_EQ(g_created, 0);
}

TEST_F(ControlFactoryTest, one_factory_serves_the_process)
{
    EXPECT_EQ(LControlFactory::GetInstance(), m_factory);
    LControlFactory::SetInstance(nullptr);
    EXPECT_FALSE(LControlFactory::GetInstance());
}

} // namespace
