// The parameter edit panel on a numeric up-down under a recording root module: the child's range
// and entry limit, the bytes each edit through the real up-down sends (exactly once), values
// handed down with their length check and their echo, the two-byte path, and whole values typed
// into every narrowed range stored as typed.

#include "../controls/TextBoxTestSupport.h"

#include "device/RootModule.h"
#include "editor/Application.h"
#include "editor/ParameterPanel.h"
#include "framework/controls/NumericUpDown.h"
#include "framework/skin/EventParams.h"
#include "framework/skin/KeyCode.h"

#include <cstdio>

namespace
{

using namespace ControlsTest;
using VX::LNumericUpDown;
using VX::LTextBox;
using VX::LVariantBufferSetterParameterPanel;
using VX::RCPtr;

std::string Hex(const VX::Variant& value)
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

VX::Variant Bytes(std::initializer_list<std::uint8_t> bytes)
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
        writes += (writes.empty() ? "" : ", ") + std::to_string(record.descriptor.id) + ":" + Hex(value);
        if (flags != 0 || !record.descriptor.qualifier.IsEmpty())
            writes += "(unexpected)";
        return S_OK;
    }
    VXRESULT SetModuleParamValue(const VX::ParamValue&, const VX::Variant&) override { return E_NOTIMPL; }
    VXRESULT GetModuleParamValue(const VX::ParamValue&, VX::Variant&) override { return E_NOTIMPL; }
    VX::ConstRCPtr<IDevice> GetDeviceConst() const override { return {}; }

    std::string Take()
    {
        std::string text;
        text.swap(writes);
        return text;
    }

    std::string writes;
};

std::string Element(const char* cls, const char* name, int x, int y, int w, int h, const std::string& inner = "")
{
    return std::string("<SubControl Class=\"") + cls + "\" Name=\"" + name + "\" XPositionAbs=\"" + std::to_string(x) +
           "\" YPositionAbs=\"" + std::to_string(y) + "\" XSizeAbs=\"" + std::to_string(w) + "\" YSizeAbs=\"" +
           std::to_string(h) + "\"><Skin Name=\"s\" LookList=\"Back\"/>" + inner + "</SubControl>";
}

std::string UpDownPanel(const char* cls, const char* name, int y)
{
    const std::string upDown = Element("Framework.NumericUpDown", "parameterControl", 40, 0, 80, 20,
                                       TextBoxElement("textBox", 0, 0, 60) +
                                           Element("Framework.Button", "buttonUp", 60, 0, 20, 10) +
                                           Element("Framework.Button", "buttonDown", 60, 10, 20, 10));
    return Element(cls, name, 10, y, 200, 20, Element("Framework.Label", "label", 0, 0, 40, 20) + upDown);
}

// "main" (the recording root) holds a CC panel, a program panel elsewhere in its tree, and a
// panel without an editing child; "lone" is a CC panel whose root is a plain panel.
std::string PanelSkin()
{
    return SkinBuilder()
        .LookList("Text", TextBoxLooks())
        .LookList("Back", {{0xFFFFFFFF}})
        .Controls(Element("Test.RecordingRoot", "main", 0, 0, 400, 300,
                          UpDownPanel("PresetEditor.CCEditPanel", "cc", 10) +
                              Element("Framework.Panel", "group", 0, 40, 300, 60,
                                      UpDownPanel("PresetEditor.ProgramNumberEditPanel", "program", 10)) +
                              Element("PresetEditor.MinEditPanel", "bare", 10, 120, 100, 20)) +
                  Element("Framework.Panel", "lone", 0, 0, 300, 100,
                          UpDownPanel("PresetEditor.CCEditPanel", "cc", 10)))
        .Document();
}

class ParameterPanels : public TextBoxFixture
{
protected:
    void SetUp() override
    {
        TextBoxFixture::SetUp();
        ASSERT_TRUE(VX::RegisterParameterPanelClasses());
        std::size_t count = 0;
        const VX::LFrameworkApp::ControlClass* classes = VX::LApplication::GetEditorControlClasses(count);
        for (std::size_t i = 0; i < count; ++i)
            m_factory->RegisterControlCreateFunction(VX::String(classes[i].name), classes[i].create);
        m_factory->RegisterControlCreateFunction(L"Test.RecordingRoot", &VX::CreateControlOf<RecordingRoot>);
        Load(PanelSkin());
        VX::RCPtr<VX::LControl> top;
        m_factory->CreateTopLevelControl(W("main"), top);
        main = RCPtr<RecordingRoot>(dynamic_cast<RecordingRoot*>(top.Get()));
        ASSERT_TRUE(main);
        window->SetRootControl(top);
        top->UpdateLayout();
        cc = Panel("cc");
        ASSERT_TRUE(cc);
        upDown = UpDown(*cc);
        box = RCPtr<LTextBox>(dynamic_cast<LTextBox*>(upDown->FindChildControl(W("textBox")).Get()));
        ASSERT_TRUE(box);
        cc->SetParameter(VX::ParamDescriptor(5));
    }
    void TearDown() override
    {
        main = nullptr;
        cc = nullptr;
        upDown = nullptr;
        box = nullptr;
        TextBoxFixture::TearDown();
    }

    // "a/b" below the root.
    RCPtr<LVariantBufferSetterParameterPanel> Panel(const std::string& path) const
    {
        RCPtr<VX::LControl> control = main;
        for (std::size_t start = 0; control && start <= path.size();)
        {
            const std::size_t end = std::min(path.find('/', start), path.size());
            control = control->FindChildControl(W(path.substr(start, end - start)));
            start = end + 1;
        }
        return RCPtr<LVariantBufferSetterParameterPanel>(dynamic_cast<LVariantBufferSetterParameterPanel*>(control.Get()));
    }
    static RCPtr<LNumericUpDown> UpDown(const VX::LControl& panel)
    {
        return RCPtr<LNumericUpDown>(dynamic_cast<LNumericUpDown*>(panel.FindChildControl(W("parameterControl")).Get()));
    }
    void Enter(const char* text)
    {
        box->SetText(W(text));
        box->Validate();
    }
    void Step(bool up)
    {
        box->SetFocus(true);
        VX::KeyCode key;
        key.Code = up ? 0x20260000 : 0x20280000;
        box->HandleKeyDown(VX::LKeyParam::Create(key, 0));
        RunIdle(200, 50);
    }

    RCPtr<RecordingRoot> main;
    RCPtr<LVariantBufferSetterParameterPanel> cc;
    RCPtr<LNumericUpDown> upDown;
    RCPtr<LTextBox> box;
};

TEST_F(ParameterPanels, an_up_down_takes_0_to_127_and_at_most_three_typed_characters)
{
    EXPECT_EQ(upDown->ValueFromPosition(0.0), 0.0);
    EXPECT_EQ(upDown->ValueFromPosition(1.0), 127.0);
    box->SetFocus(true);
    box->SetText(VX::String());
    Type(*box, L"1234");
    EXPECT_EQ(Utf8(box->GetText()), "123");
    EXPECT_EQ(Panel("group/program")->GetParameter().id, -1) << "unbound until its owner names the parameter";
    EXPECT_EQ(main->Take(), "") << "setting up sends nothing";
}

TEST_F(ParameterPanels, each_edit_through_the_up_down_sends_its_byte_once)
{
    const struct
    {
        const char* what;
        std::function<void()> edit;
        const char* written;
    } cases[] = {
        {"typed 42", [this] { Enter("42"); }, "5:2A"},
        {"typed 0", [this] { Enter("0"); }, "5:00"},
        {"typed past the range", [this] { Enter("300"); }, "5:7F"},
        {"typed the value it holds", [this] { Enter("127"); }, ""},
        {"step down", [this] { Step(false); }, "5:7E"},
        {"step up", [this] { Step(true); }, "5:7F"},
        {"step up at the top", [this] { Step(true); }, ""},
    };
    for (const auto& c : cases)
    {
        c.edit();
        EXPECT_EQ(main->Take(), c.written) << c.what;
    }

    // A panel deeper in the tree reaches the same root with its own parameter.
    const RCPtr<LVariantBufferSetterParameterPanel> program = Panel("group/program");
    program->SetParameter(VX::ParamDescriptor(6));
    UpDown(*program)->SetNormalizedValue(UpDown(*program)->PositionFromValue(9));
    EXPECT_EQ(main->Take(), "6:09");
}

TEST_F(ParameterPanels, a_value_handed_down_is_shown_and_its_echo_carries_the_same_parameter_and_bytes)
{
    EXPECT_EQ(cc->SetControlValue(Bytes({0x40})), S_OK);
    EXPECT_EQ(Utf8(box->GetText()), "64");
    EXPECT_EQ(main->Take(), "5:40") << "the main control drops it by its parameter while applying";
    EXPECT_EQ(cc->SetControlValue(Bytes({0x40})), S_OK);
    EXPECT_EQ(main->Take(), "") << "an unchanged value moves nothing";

    // Wrong lengths, and values that are not bytes, change nothing.
    VX::Variant number;
    number.SetUInt8(3);
    for (const VX::Variant& wrong : {Bytes({}), Bytes({0x01, 0x02}), VX::Variant(), number})
    {
        EXPECT_EQ(cc->SetControlValue(wrong), E_FAIL) << Hex(wrong);
        EXPECT_EQ(Utf8(box->GetText()), "64");
    }
    EXPECT_EQ(main->Take(), "");

    // Without an editing child only the length is checked.
    const RCPtr<LVariantBufferSetterParameterPanel> bare = Panel("bare");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->SetControlValue(Bytes({0x10})), S_OK);
    EXPECT_EQ(bare->SetControlValue(Bytes({0x10, 0x00})), E_FAIL);
}

TEST_F(ParameterPanels, an_edit_in_a_panel_outside_a_root_module_goes_nowhere)
{
    VX::RCPtr<VX::LControl> lone;
    m_factory->CreateTopLevelControl(W("lone"), lone);
    ASSERT_TRUE(lone);
    auto* panel = dynamic_cast<LVariantBufferSetterParameterPanel*>(lone->FindChildControl(W("cc")).Get());
    ASSERT_TRUE(panel);
    panel->SetParameter(VX::ParamDescriptor(5));
    EXPECT_EQ(panel->SetControlValue(Bytes({0x22})), S_OK);
    EXPECT_EQ(UpDown(*panel)->GetValue(), 34.0);
    EXPECT_EQ(main->Take(), "");
    lone->ReleaseInternalReferences();
}

TEST_F(ParameterPanels, the_two_byte_path_round_trips_a_value_through_its_bytes)
{
    const struct
    {
        std::int16_t value;
        std::int8_t msb;
        std::int8_t lsb;
    } pairs[] = {{0, 0, 0}, {127, 0, 127}, {128, 1, 0}, {300, 2, 44}, {16383, 127, 127}, {-1, 0, -1}, {-300, -2, -44}};
    for (const auto& p : pairs)
    {
        std::array<std::int8_t, 2> out{9, 9};
        EXPECT_EQ(&cc->SplitToSevenBitPair(out, p.value), &out);
        EXPECT_EQ(out[0], p.msb) << p.value;
        EXPECT_EQ(out[1], p.lsb) << p.value;
        EXPECT_EQ(cc->JoinSevenBitPair(p.msb, p.lsb), p.value);
    }

    cc->SetTwoByteMode(true);
    ASSERT_EQ(upDown->SetValueRange(0, 16383, 0), S_OK);
    Enter("300");
    EXPECT_EQ(main->Take(), "5:02 2C");
    EXPECT_EQ(cc->SetControlValue(Bytes({0x40})), E_FAIL) << "one byte in two-byte mode";
    EXPECT_EQ(cc->SetControlValue(Bytes({0x7F, 0x7F})), S_OK);
    EXPECT_EQ(Utf8(box->GetText()), "16383");
    EXPECT_EQ(main->Take(), "5:7F 7F");
    EXPECT_EQ(cc->SetControlValue(Bytes({0x02, 0x2C})), S_OK);
    EXPECT_EQ(upDown->GetValue(), 300.0);
    EXPECT_EQ(main->Take(), "5:02 2C");
}

TEST_F(ParameterPanels, every_whole_value_typed_into_a_narrowed_range_is_stored_as_typed)
{
    for (int m = 1; m <= 126; ++m)
    {
        ASSERT_EQ(upDown->SetValueRange(0, m, 0), S_OK);
        // Start where no typed value equals the one held, so each entry is a change.
        upDown->SetNormalizedValue(1.0);
        main->Take();
        for (int v = 0; v <= m; ++v)
        {
            Enter(std::to_string(v).c_str());
            char expected[16];
            std::snprintf(expected, sizeof expected, "5:%02X", v);
            ASSERT_EQ(main->Take(), expected) << "range 0 ... " << m;
        }
    }
}

} // namespace
