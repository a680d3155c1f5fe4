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

// Solid looks by colour for the test skins: "<Name>Looks" lists of one look, and "SplitLooks"
// of seven (normal, hover, pressed, the same three focused, disabled).
#define VX_SOLID(name, argb)                                                                                         \
    "<Colorizer Name=\"" name "\" ColorType=\"SolidFill\" Color=\"" argb "\"/>"
#define VX_FILL(name)                                                                                                \
    "<Part Name=\"" name "Fill\" Width=\"1\" Height=\"1\" ResizeType=\"Stretch\" ColorizerName=\"" name "\"/>"
#define VX_LOOK(name)                                                                                                \
    "<Look Name=\"" name "\"><ClientPart Name=\"" name "Fill\" OffsetLeft=\"0\" OffsetTop=\"0\""                  \
    " OffsetRight=\"0\" OffsetBottom=\"0\"/></Look>"
#define VX_LIST(name) "<LookList Name=\"" name "Looks\" NumLooks=\"1\"><Look Name=\"" name "\" Index=\"0\"/></LookList>"
#define VX_SKIN_LOOKS                                                                                                \
    "<Colorizers>" VX_SOLID("Grey", "0xFF808080") VX_SOLID("Green", "0xFF00C000") VX_SOLID("Red", "0xFFE00000")      \
    VX_SOLID("Blue", "0xFF0000E0") VX_SOLID("Dark", "0xFF202020") "</Colorizers>"                                     \
    "<Parts>" VX_FILL("Grey") VX_FILL("Green") VX_FILL("Red") VX_FILL("Blue") VX_FILL("Dark") "</Parts>"           \
    "<Looks>" VX_LOOK("Grey") VX_LOOK("Green") VX_LOOK("Red") VX_LOOK("Blue") VX_LOOK("Dark") "</Looks>"           \
    "<LookLists>" VX_LIST("Grey") VX_LIST("Green") VX_LIST("Red") VX_LIST("Blue") VX_LIST("Dark")                   \
    "<LookList Name=\"SplitLooks\" NumLooks=\"7\"><Look Name=\"Grey\" Index=\"0\"/><Look Name=\"Green\" Index=\"1\"/>" \
    "<Look Name=\"Red\" Index=\"2\"/><Look Name=\"Grey\" Index=\"3\"/><Look Name=\"Green\" Index=\"4\"/>"          \
    "<Look Name=\"Red\" Index=\"5\"/><Look Name=\"Dark\" Index=\"6\"/></LookList>"                                   \
    "</LookLists>"

// The look of a container, inside its SubControl: hit testing looks for children only inside a
// drawn look.
#define VX_BACK "<Skin Name=\"back\" LookList=\"DarkLooks\"/>"

// A whole skin document around the given skins.
inline std::string SkinDocument(const std::string& skins)
{
    return std::string("<R><Application Name=\"Product\">") + VX_SKIN_LOOKS + "<Skins>" + skins +
           "</Skins></Application></R>";
}

// The cursors the controls here ask for, as small numbers.
class CursorApplication : public RootWindowTest::FakeApplication
{
public:
    static constexpr std::int32_t Arrow = 1, DropMove = 2, NoDrop = 3, SizeNS = 21, SizeWE = 22;

    std::int32_t GetCursor(const VX::String& name) override
    {
        const std::string text = Utf8(name);
        if (text == "UI_CURSOR_ARROW")
            return Arrow;
        if (text == "UI_CURSOR_DROP_MOVE")
            return DropMove;
        if (text == "UI_CURSOR_NO_DROP")
            return NoDrop;
        if (text == "UI_CURSOR_SIZE_NS")
            return SizeNS;
        if (text == "UI_CURSOR_SIZE_WE")
            return SizeWE;
        return 0;
    }
};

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
