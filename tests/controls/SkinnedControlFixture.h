#pragma once
// Shared by the tests of the tab control, meters, splitters, status bar and droppers: controls
// built by the factory from small skins (with the framework's string table where a test needs
// it) in the controls' fixture, with the cursors known by name.

#include "ControlsTestSupport.h"

#include "framework/controlbase/WindowOSServices.h"

#include <string>

namespace SkinnedTest
{

using ControlTest::Utf8;
using ControlTest::W;

// The look of a container, inside its SubControl: hit testing looks for children only inside a
// drawn look.
#define VX_BACK "<Skin Name=\"back\" LookList=\"DarkLooks\"/>"

constexpr std::uint32_t kGrey = 0xFF808080u, kGreen = 0xFF00C000u, kRed = 0xFFE00000u, kBlue = 0xFF0000E0u,
                        kDark = 0xFF202020u;

// A skin document of the given <Skin> elements with solid looks by colour: "<Name>Looks" lists
// of one look, and "SplitLooks" of seven (normal, hover, pressed, the same three focused,
// disabled).
inline std::string SkinDocument(const std::string& skins)
{
    const ControlsTest::Fill grey{kGrey}, green{kGreen}, red{kRed}, blue{kBlue}, dark{kDark};
    ControlsTest::SkinBuilder builder;
    builder.LookList("GreyLooks", {grey})
        .LookList("GreenLooks", {green})
        .LookList("RedLooks", {red})
        .LookList("BlueLooks", {blue})
        .LookList("DarkLooks", {dark})
        .LookList("SplitLooks", {grey, green, red, grey, green, red, dark});
    return builder.Skins(skins).Document();
}

using RootWindowTest::CursorApplication;

class SkinnedFixture : public ControlsTest::ControlsFixture
{
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        window->HandleResize(VX::Point(400, 300));
    }

    // The skin with the application's and the framework's string tables.
    void LoadWith(const std::string& skin, const std::string& strings, const std::string& frameworkStrings)
    {
        m_skin.emplace(VX::Platform::RegisterResource(VX::Platform::kDocumentResourceType, "CONTROLBASE_SKIN", skin));
        m_strings.emplace(
            VX::Platform::RegisterResource(VX::Platform::kDocumentResourceType, "CONTROLBASE_STRINGS", strings));
        m_framework.emplace(VX::Platform::RegisterResource(VX::Platform::kDocumentResourceType,
                                                           "CONTROLS_FRAMEWORK_STRINGS", frameworkStrings));
        ASSERT_EQ(m_factory->LoadStringTables(W("::CONTROLBASE_STRINGS"), W("::CONTROLS_FRAMEWORK_STRINGS"), 0x0409),
                  S_OK);
        ASSERT_EQ(m_factory->LoadSkins(W("::CONTROLBASE_SKIN")), S_OK) << Utf8(m_factory->GetLastParseError().text);
        m_factory->SetCurrentSkinIndex(0);
    }

    void Click(std::int32_t x, std::int32_t y)
    {
        Press(x, y);
        Release(x, y);
    }

    CursorApplication application;
    VX::RootWindowApplication::Scoped applicationScope{application};
    std::optional<VX::Platform::ResourceRegistration> m_framework;
};

} // namespace SkinnedTest
