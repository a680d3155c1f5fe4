/*
 * Lets a test check the exact bytes that edit panels send, with a recording control at the root of
 * the tree in place of the editor. PanelFixture registers the control classes, and Open loads a
 * skin, creates its top control, places it in the window and lays it out. An edit then climbs from
 * a panel to RecordingRoot::ChangeParamValue, which adds it to a text that Take hands over and
 * empties. A test binds a panel with SetParameter before editing, since the recorded identifier
 * comes from there, and calls Take between edits to keep their writes apart.
 */
#pragma once
// Shared by the edit panel and pad tests: a root control that writes down every value handed to
// it as the editor's main control would receive it, skin pieces for panels on numeric up-downs,
// and a fixture with the editor's panel classes registered that opens a skin's top control.

#include "../controls/TextBoxTestSupport.h"

#include "device/RootModule.h"
#include "editor/Application.h"
#include "editor/PadPanels.h"
#include "editor/SelectorClasses.h"
#include "editor/ParameterPanel.h"
#include "framework/controls/NumericUpDown.h"
#include "framework/skin/EventParams.h"

#include <cstdio>
#include <initializer_list>

namespace PanelTest
{

using namespace ControlsTest;
using VX::RCPtr;

// Pairs of upper-case digits with single spaces, so 0x02 0x2C gives "02 2C". A size of zero gives
// an empty text and the pointer is then not read.
inline std::string Hex(const VX::Variant& value)
{
    std::uint32_t size = 0;
    const std::uint8_t* bytes = value.GetData(size);
    std::string text;
    char pair[4];
    for (std::uint32_t i = 0; i < size; ++i)
    {
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        text += (text.empty() ? "" : " ") + std::string(pair);
    }
    return text;
}

// An empty list gives a byte value of length zero, which the tests use as a wrong length.
inline VX::Variant Bytes(std::initializer_list<std::uint8_t> bytes)
{
    VX::Variant value;
    value.SetBytes(bytes.begin(), static_cast<std::uint32_t>(bytes.size()));
    return value;
}

// The root of the tree as the editor's main control is: every value handed to it is written down
// as "id:bytes".
class RecordingRoot : public VX::LPanel, public IRootModule
{
public:
    RecordingRoot(const VX::ConstRCPtr<VX::LControl>& parent, const VX::String& name) : LPanel(parent, name) {}

    VXRESULT ChangeParamValue(const VX::ParamValue& record, const VX::Variant& value, std::int32_t flags) override
    {
        // Writes are joined with ", ", so an edit sent twice reads "5:40, 5:40" and fails a
        // comparison with "5:40".
        writes += (writes.empty() ? "" : ", ") + std::to_string(record.descriptor.id) + ":" + Hex(value);
        // Marks a write that carries flags or a qualifier, so that it fails the ordinary text
        // comparison without a check of its own.
        if (flags != 0 || !record.descriptor.qualifier.IsEmpty())
            writes += "(unexpected)";
        return S_OK;
    }
    // Nothing here is recorded: these calls answer that they are not implemented, and there is no
    // device.
    VXRESULT SetModuleParamValue(const VX::ParamValue&, const VX::Variant&) override { return E_NOTIMPL; }
    VXRESULT GetModuleParamValue(const VX::ParamValue&, VX::Variant&) override { return E_NOTIMPL; }
    VX::ConstRCPtr<IDevice> GetDeviceConst() const override { return {}; }

    // The swap leaves the record empty, so the next call returns only what was written since this
    // one.
    std::string Take()
    {
        std::string text;
        text.swap(writes);
        return text;
    }

    std::string writes;
};

// Names are put into the markup unescaped. The skin has to define a look list called "Back", and
// inner holds finished child elements.
inline std::string Element(const char* cls, const char* name, int x, int y, int w, int h, const std::string& inner = "")
{
    return std::string("<SubControl Class=\"") + cls + "\" Name=\"" + name + "\" XPositionAbs=\"" + std::to_string(x) +
           "\" YPositionAbs=\"" + std::to_string(y) + "\" XSizeAbs=\"" + std::to_string(w) + "\" YSizeAbs=\"" +
           std::to_string(h) + "\"><Skin Name=\"s\" LookList=\"Back\"/>" + inner + "</SubControl>";
}

// The child names matter: UpDown looks for "parameterControl", and tests reach "textBox" below it.
// The 60-pixel box and the 20-pixel buttons fill the up-down's width of 80.
inline std::string UpDownPanel(const char* cls, const char* name, int y)
{
    const std::string upDown = Element("Framework.NumericUpDown", "parameterControl", 40, 0, 80, 20,
                                       TextBoxElement("textBox", 0, 0, 60) +
                                           Element("Framework.Button", "buttonUp", 60, 0, 20, 10) +
                                           Element("Framework.Button", "buttonDown", 60, 10, 20, 10));
    return Element(cls, name, 10, y, 200, 20, Element("Framework.Label", "label", 0, 0, 40, 20) + upDown);
}

class PanelFixture : public TextBoxFixture
{
protected:
    void SetUp() override
    {
        // The base comes first, as the factory used below is inherited from it.
        TextBoxFixture::SetUp();
        ASSERT_TRUE(VX::RegisterParameterPanelClasses());
        ASSERT_TRUE(VX::RegisterPadPanelClasses());
        ASSERT_TRUE(VX::RegisterSelectorControlClasses());
        std::size_t count = 0;
        const VX::LFrameworkApp::ControlClass* classes = VX::LApplication::GetEditorControlClasses(count);
        for (std::size_t i = 0; i < count; ++i)
            m_factory->RegisterControlCreateFunction(VX::String(classes[i].name), classes[i].create);
        // Skins name this class for their top control, so it must be registered before Open
        // creates one.
        m_factory->RegisterControlCreateFunction(L"Test.RecordingRoot", &VX::CreateControlOf<RecordingRoot>);
    }
    void TearDown() override
    {
        // Lets go of the tree before the base takes down what the tree was built on.
        main = nullptr;
        TextBoxFixture::TearDown();
    }

    // The skin's top control, a recording root, in the window and laid out.
    void Open(const std::string& skin, const char* top, const std::string& strings = "<Root/>")
    {
        Load(skin, strings);
        RCPtr<VX::LControl> control;
        m_factory->CreateTopLevelControl(W(top), control);
        // A top control of another class gives null here, and the assertion stops before it
        // reaches the window.
        main = RCPtr<RecordingRoot>(dynamic_cast<RecordingRoot*>(control.Get()));
        ASSERT_TRUE(main);
        window->SetRootControl(control);
        control->UpdateLayout();
    }

    // "a/b" below the root.
    template <class C>
    RCPtr<C> At(const std::string& path) const
    {
        // Takes one name per round: for "a/b" it finds "a", then "b", and ends when start passes
        // the length. A missing child empties the pointer and ends the loop, so an unknown path
        // and a wrong class both return null.
        RCPtr<VX::LControl> control = main;
        for (std::size_t start = 0; control && start <= path.size();)
        {
            const std::size_t end = std::min(path.find('/', start), path.size());
            control = control->FindChildControl(W(path.substr(start, end - start)));
            start = end + 1;
        }
        return RCPtr<C>(dynamic_cast<C*>(control.Get()));
    }
    // Null when the panel has no child of that name or the child is of another class, as on a
    // panel with a combo box.
    static RCPtr<VX::LNumericUpDown> UpDown(const VX::LControl& panel)
    {
        return RCPtr<VX::LNumericUpDown>(
            dynamic_cast<VX::LNumericUpDown*>(panel.FindChildControl(W("parameterControl")).Get()));
    }

    RCPtr<RecordingRoot> main;
};

} // namespace PanelTest
