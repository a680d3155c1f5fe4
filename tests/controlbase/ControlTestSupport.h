#pragma once
// Shared by the control-base tests: a control class that records its creation steps and counts
// its live objects, and a fixture with a control factory that loads a skin and string tables
// from compiled-in test resources and registers the test classes.

#include "../skin/SkinTestSupport.h"

#include "framework/controlbase/LControl.h"
#include "framework/skin/ControlFactory.h"
#include "platform/DebugOutput.h"
#include "platform/Resources.h"
#include "platform/testing/CapturingDebugOutput.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ControlTest
{

using SkinTest::Utf8;
using SkinTest::W;

// Every step of every RecordingControl, "step name", in the order they ran.
inline std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

inline int& LiveControls()
{
    static int live = 0;
    return live;
}

class RecordingControl : public VX::LControl
{
public:
    RecordingControl(const VX::ConstRCPtr<VX::LControl>& parent, const VX::String& name) : LControl(parent, name)
    {
        ++LiveControls();
        Log().push_back("construct " + Utf8(name));
    }
    ~RecordingControl() override { --LiveControls(); }

    VXRESULT ApplyDescriptor(const VX::ConstRCPtr<VX::LControlDescriptor>& descriptor) override
    {
        Log().push_back("apply " + Utf8(GetName()));
        return LControl::ApplyDescriptor(descriptor);
    }
    VXRESULT CreateChildren(const VX::ConstRCPtr<VX::LControlDescriptor>& descriptor) override
    {
        Log().push_back("children " + Utf8(GetName()));
        return LControl::CreateChildren(descriptor);
    }
    VXRESULT Initialize() override
    {
        // Everything below is in place when a control initialises.
        std::string children;
        for (std::uint32_t i = 0; i < GetChildren().GetCount(); ++i)
            children += (i ? "," : "") + Utf8(GetChildren().GetAt(i)->GetName());
        Log().push_back("initialize " + Utf8(GetName()) + (children.empty() ? "" : " [" + children + "]"));
        return LControl::Initialize();
    }
    VXRESULT OnInitialized() override
    {
        Log().push_back("initialized " + Utf8(GetName()));
        return LControl::OnInitialized();
    }
    void OnChildRemoved(const VX::ConstRCPtr<VX::LControl>& child, std::uint32_t index) override
    {
        Log().push_back("removed " + Utf8(child->GetName()) + " at " + std::to_string(index) + " from " +
                        Utf8(GetName()));
    }
    VXRESULT Destroy() override
    {
        Log().push_back("destroy " + Utf8(GetName()));
        return LControl::Destroy();
    }

    // The protected fields a test looks at.
    bool GetWantsTab() const { return mWantsTab; }
    std::int32_t GetLocalHotKeyCount() const { return mLocalHotKeyCount; }
    bool InChildLayout() const { return mInChildLayout; }
};

// Names of the children in one order: "a,b,c".
inline std::string ChildNames(VX::LControl& control, std::int32_t order = 0)
{
    std::string names;
    VX::LControl::ChildControlList& children = control.GetChildren();
    for (std::uint32_t i = 0; i < children.GetCount(); ++i)
        names += (i ? "," : "") + Utf8(children.GetAt(i, order)->GetName());
    return names;
}

// The tree below a control, depth first: "root(a(a1),b)".
inline std::string Tree(VX::LControl& control)
{
    std::string text = Utf8(control.GetName());
    VX::LControl::ChildControlList& children = control.GetChildren();
    if (children.GetCount() > 0)
    {
        text += "(";
        for (std::uint32_t i = 0; i < children.GetCount(); ++i)
            text += (i ? "," : "") + Tree(*children.GetAt(i));
        text += ")";
    }
    return text;
}

// A control factory with a skin and string tables given as text, the class "Test.Control"
// registered; installed as the process's factory for the life of the fixture.
class FactoryFixture : public ::testing::Test
{
protected:
    void Load(const std::string& skin, const std::string& strings = "<Root/>")
    {
        m_skin.emplace(VX::Platform::RegisterResource(VX::Platform::kDocumentResourceType, "CONTROLBASE_SKIN", skin));
        m_strings.emplace(
            VX::Platform::RegisterResource(VX::Platform::kDocumentResourceType, "CONTROLBASE_STRINGS", strings));
        ASSERT_EQ(m_factory->LoadStringTables(W("::CONTROLBASE_STRINGS"), W("::CONTROLBASE_NONE"), 0x0409), S_OK);
        ASSERT_EQ(m_factory->LoadSkins(W("::CONTROLBASE_SKIN")), S_OK) << Utf8(m_factory->GetLastParseError().text);
        m_factory->SetCurrentSkinIndex(0);
    }

    void SetUp() override
    {
        VX::Platform::SetDebugOutput(m_output);
        VX::LControlFactory::SetInstance(m_factory);
        m_factory->RegisterControlCreateFunction(L"Test.Control", &VX::CreateControlOf<RecordingControl>);
        Log().clear();
        LiveControls() = 0;
    }
    void TearDown() override
    {
        VX::LControlFactory::SetInstance(nullptr);
        VX::Platform::SetDebugOutput(nullptr);
        EXPECT_EQ(LiveControls(), 0) << "controls outlived the test";
    }

    VX::RCPtr<RecordingControl> Create(const char* name)
    {
        VX::RCPtr<VX::LControl> control;
        m_factory->CreateTopLevelControl(W(name), control);
        return VX::RCPtr<RecordingControl>(control);
    }

    std::string DebugText() const
    {
        std::string text;
        for (const std::string& piece : m_output->DebuggerPieces())
            text += piece;
        return text;
    }

    std::shared_ptr<VX::Platform::Testing::CapturingDebugOutput> m_output =
        std::make_shared<VX::Platform::Testing::CapturingDebugOutput>();
    VX::RCPtr<VX::LControlFactory> m_factory = VX::RCPtr<VX::LControlFactory>::New(W("Product"));
    std::optional<VX::Platform::ResourceRegistration> m_skin;
    std::optional<VX::Platform::ResourceRegistration> m_strings;
};

} // namespace ControlTest
