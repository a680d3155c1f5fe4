/*
 * Runs the editor window fixture on a skin built from nested strings and gives tests the means to
 * drive it and watch the engine. PadTreeSkin assembles the document from the smaller builders, and
 * SetUp registers it before a test starts its application. Tests then find controls by paths
 * relative to the bank, act on them through the simulated display, and compare the text gathered
 * by EngineWrites. Listening has to be started explicitly and stopped while the editor still runs.
 */
#pragma once
// The running editor over a skin of its own whose device view holds the real pad bank: three
// list panels for the bank's settings and eight real pads, each with its note selector, CC and
// program up-downs, channel list, pad picture and two colour panels with palettes. A listener on
// the default centre writes down every value the engine reports as changed, as "id:bytes".

#include "EditorWindowSupport.h"
#include "PanelTestSupport.h"
#include "SelectorTestSupport.h"

#include "../controls/ListBoxTestSupport.h"
#include "framework/containers/Pair.h"
#include "framework/core/Holder.h"

#include "editor/PadPanels.h"
#include "framework/controls/ComboBox.h"

#include <string>

namespace PadTreeTest
{

using SelectorTest::Element;

// Window position of pad i (1-8) inside the bank, which lies 40 below the window's top.
constexpr int kBankTop = 40;
// Top of the first pad within the bank, below the row of settings. In the window, pad i starts at
// 40 + 30 + 60 * (i - 1), so pad 3 starts at 190.
constexpr int kPadTop = 30;
// Also the height of a pad, so neighbours touch without overlapping; pad 8 ends at 510 within the
// bank's 560.
constexpr int kPadStep = 60;

// A closed combo box. Its list starts hidden and lies wholly below the 20-high box, which is why
// it must not be clipped to its parent.
inline std::string ComboXml(int width, int listHeight)
{
    return Element("Framework.ComboBox", "comboBox", 0, 0, width, 20, "Box",
                   Element("Framework.ListBox", "listBox", 0, 20, width, listHeight, "List",
                           VX_LIST_TEMPLATE("Framework.ListBoxItem"),
                           "IsVisible=\"False\" ClipToParent=\"False\" Z_Order=\"5\""),
                   "TabStop=\"1\"");
}

// An edit panel whose editing child is the up-down itself, 70 wide for the text and 30 for two
// stacked buttons of 10 each.
inline std::string UpDownXml(const char* cls, const char* name, int x, int y)
{
    const std::string upDown =
        Element("Framework.NumericUpDown", "parameterControl", 0, 0, 100, 20, "Back",
                Element("Framework.TextBox", "textBox", 0, 0, 70, 20, "Text", "", "TabStop=\"1\"") +
                    Element("Framework.Button", "buttonUp", 70, 0, 30, 10, "Step") +
                    Element("Framework.Button", "buttonDown", 70, 10, 30, 10, "Step"));
    return Element(cls, name, x, y, 130, 20, "Back", upDown);
}

// The palette sits inside the combo view, and the view is left unclipped and raised so that the
// open palette can reach past it.
inline std::string ColorPanelXml(const char* name, int x, int y)
{
    using SelectorTest::Param;
    using SelectorTest::Params;
    return Element("PresetEditor.ColorEditPanel", name, x, y, 150, 20, "Back",
                   Element("Framework.Label", "label", 0, 0, 40, 20, "Caption") +
                       Element("PresetEditor.ColorSelectorComboView", "parameterControl", 40, 0, 40, 20, "Combo",
                               Params(Param("NOT_FOCUSABLE", "false")) + SelectorTest::PaletteXml(),
                               "ClipToParent=\"False\" Z_Order=\"5\"") +
                       Element("PresetEditor.DynamicColorLabel", "dynamicColorLabel", 90, 0, 30, 20, "Swatch"));
}

// The number counts from 1. Controls share the pad's upper row, and the colour panels take a
// second row at 30, still inside the pad's 60.
inline std::string PadXml(int number)
{
    const std::string name = "pad" + std::to_string(number);
    // The channel list is 340 high against a pad of 60, so its panel and the pad itself are both
    // left unclipped.
    return Element("PresetEditor.Pad", name.c_str(), 0, kPadTop + kPadStep * (number - 1), 800, kPadStep, "Back",
                   Element("PresetEditor.NoteEditPanel", "note", 0, 0, 150, 20, "Back",
                           SelectorTest::NoteSelectorXml("parameterControl", 0, 0)) +
                       UpDownXml("PresetEditor.CCEditPanel", "cc", 160, 0) +
                       UpDownXml("PresetEditor.ProgramNumberEditPanel", "program", 300, 0) +
                       Element("PresetEditor.MidiChannelEditPanel", "midiChannel", 440, 0, 160, 20, "Back",
                               ComboXml(150, 17 * 20), "ClipToParent=\"False\" Z_Order=\"5\"") +
                       Element("PresetEditor.DynamicColorLabel", "padColor", 610, 0, 30, 30, "Swatch") +
                       ColorPanelXml("offColor", 0, 30) + ColorPanelXml("onColor", 160, 30),
                   "ClipToParent=\"False\"");
}

inline std::string PadTreeSkin()
{
    std::string buttons;
    // Nine buttons of 40 at steps of 44 end at 392, inside the 400-wide panel.
    for (int i = 0; i < 9; ++i)
        buttons += Element("Framework.Button", EditorWindowTest::kButtonNames[i], i * 44, 0, 40, 20, "Step");
    // These lists open downwards over the first pad: the tallest ends at 80 and the pads start at
    // 30. Their panels therefore carry a higher Z_Order than the 5 used within the pads.
    std::string bank = Element("PresetEditor.PadPressureTypeEditPanel", "pressureType", 10, 0, 160, 20, "Back",
                               ComboXml(150, 60), "ClipToParent=\"False\" Z_Order=\"6\"") +
                       Element("PresetEditor.PadVelocityTypeEditPanel", "velocityType", 220, 0, 160, 20, "Back",
                               ComboXml(150, 40), "ClipToParent=\"False\" Z_Order=\"6\"") +
                       Element("PresetEditor.PadLatchingEditPanel", "latchType", 430, 0, 160, 20, "Back",
                               ComboXml(150, 40), "ClipToParent=\"False\" Z_Order=\"6\"");
    for (int i = 1; i <= 8; ++i)
        bank += PadXml(i);
    const std::string view =
        Element("PresetEditor.ProgramBankPanel", "programBankPanel", 10, 10, 400, 20, "Back", buttons) +
        Element("PresetEditor.PadBank", "padBank1", 0, kBankTop, 800, 560, "Back", bank);
    // Get looks for the names "viewDevice" and "padBank1", so renaming either element here breaks
    // every lookup.
    const std::string main =
        Element("PresetEditor.MainControl", "mainControl", 0, 0, 800, 600, "Back",
                Element("PresetEditor.MainControl.DeviceView", "viewDevice", 0, 0, 800, 600, "Back", view));

    ControlsTest::SkinBuilder builder;
    std::vector<ControlsTest::Fill> rows = ControlsTest::NumberedLooks(0xFFFFFFF0);
    // Gives each row opaque black ink in place of what NumberedLooks chose.
    for (ControlsTest::Fill& row : rows)
        row.ink = 0xFF000000;
    builder.LookList("Text", ControlsTest::TextBoxLooks())
        .LookList("Back", {{0xFFFFFFFF}})
        .LookList("Caption", {{0xFF2B2B2B, 0, 0xFFE0E0E0, 0.0f, 0}})
        .LookList("Glass", std::vector<ControlsTest::Fill>(14, ControlsTest::Fill{0x10FFFFFF}))
        .LookList("PaletteBack", {{0xFF2B2B2B}})
        .LookList("Combo", ControlsTest::NumberedLooks(0xFF606000))
        .LookList("Box", ControlsTest::NumberedLooks(0xFFF0F0F0))
        .LookList("List", ControlsTest::NumberedLooks(0xFFB0B0B0, 3))
        .LookList("Rows", rows)
        .LookList("Swatch", {{0xFF808080}})
        .LookList("Step", ControlsTest::NumberedLooks(0xFF404000))
        .LookList("Name", {{0xFFFFFFFF, 0, 0xFF000000, 0.5f, 1}});
    std::string document = builder.Controls(main).Document();
    const std::string product = "Application Name=\"Product\"";
    // The builder must have written this exact attribute: if it is not found, replace gets npos as
    // its position and throws std::out_of_range. Only the first occurrence is changed.
    document.replace(document.find(product), product.size(), "Application Name=\"PresetEditor\"");
    return document;
}

// Every value the engine reports as changed, in order.
class EngineWrites : public VX::LNotificationClient
{
public:
    // A report arrives either as one identifier with its value or as a list of them; both end up
    // in the same text. A missing notification or another kind of payload is ignored, and the
    // answer is 0 in every case.
    VXRESULT OnNotification(const VX::RCPtr<VX::LNotificationDistributor>&,
                            const VX::RCPtr<VX::LNotification>& notification) override
    {
        const VX::LRefCountedObject* payload = notification ? notification->GetPayload().Get() : nullptr;
        if (const auto* pair = dynamic_cast<const VX::LParamChangePair*>(payload))
            Add(pair->first.id, pair->second);
        else if (const auto* list = dynamic_cast<const VX::LWrapper<VX::ParamValues>*>(payload))
            for (std::uint32_t i = 0; i < list->GetCount(); ++i)
            {
                VX::Variant value;
                std::int32_t id = -1;
                VX::Variant qualifier;
                // An entry that cannot be read is skipped, and the qualifier is not recorded.
                if (list->GetAt(i, value, id, qualifier) >= 0)
                    Add(id, value);
            }
        return 0;
    }
    // Hands over the text and leaves it empty, so the next call returns only what was reported
    // since.
    std::string Take()
    {
        std::string text;
        text.swap(m_text);
        return text;
    }

private:
    // Uses the recording root's format, so expectations read alike, such as "4:26, 11:40".
    void Add(std::int32_t id, const VX::Variant& value)
    {
        m_text += (m_text.empty() ? "" : ", ") + std::to_string(id) + ":" + PanelTest::Hex(value);
    }
    std::string m_text;
};

class PadTree : public EditorWindowTest::EditorWindow
{
protected:
    // The base's SetUp goes first, since the nullptr registrations below remove the doubles it put
    // in place for these classes.
    void SetUp() override
    {
        EditorWindow::SetUp();
        m_skin.emplace(VX::Platform::RegisterResource(VX::Platform::kDocumentResourceType, "APP_SKINS", PadTreeSkin()));
        // The real pad classes in place of the window tests' doubles.
        for (const wchar_t* name : {L"PresetEditor.PadBank", L"PresetEditor.Pad", L"PresetEditor.NoteEditPanel"})
            ASSERT_TRUE(VX::LApplication::SetEditorControlClass(name, nullptr));
    }
    void TearDown() override
    {
        m_writes = nullptr;
        EditorWindow::TearDown();
    }

    // Starts writing down the engine's reports.
    void ListenToEngine()
    {
        // Each call starts a new listener with no text yet.
        m_writes = VX::RCPtr<EngineWrites>(new EngineWrites);
        // A failed assertion leaves only this helper; the calling test carries on.
        ASSERT_TRUE(m_writes->RegisterNotification(
            VX::ConstRCPtr<VX::LNotificationDistributor>(VX::LNotificationCenterManager::GetDefaultCenter().Get()),
            VX::NID_PARAM_MODULE_STATE_CHANGE, 0));
    }
    // Stops listening; the centre outlives no running editor.
    void StopListening()
    {
        // The listener itself is kept, so what it wrote down can still be read after it stops.
        if (m_writes)
            (void)m_writes->UnregisterAll();
    }
    // The fallback text differs from an empty result, so a test expecting no writes fails if it
    // forgot to start listening.
    std::string Writes() { return m_writes ? m_writes->Take() : "(not listening)"; }

public:
    // Walks the path one name at a time from the bank. An empty path gives the bank itself; a name
    // that is not found, or a control of another class than C, gives null.
    template <class C = VX::LControl>
    static VX::RCPtr<C> Get(VX::LApplication& application, const std::string& path)
    {
        VX::RCPtr<VX::LControl> control = Find(application, {"viewDevice", "padBank1"});
        for (std::size_t start = 0; control && !path.empty() && start <= path.size();)
        {
            // After the last slash find returns npos, the largest value, so min picks the end of
            // the path. For "pad1/note" the pieces are 0 to 4 and 5 to 9, and start then becomes
            // 10, which ends the loop.
            const std::size_t end = std::min(path.find('/', start), path.size());
            control = control->FindChildControl(ControlsTest::W(path.substr(start, end - start)));
            start = end + 1;
        }
        return VX::RCPtr<C>(dynamic_cast<C*>(control.Get()));
    }
    // A missing control yields its path as text, so a failed comparison shows which lookup went
    // wrong.
    static std::string Text(VX::LApplication& application, const std::string& path)
    {
        const VX::RCPtr<VX::LControl> control = Get(application, path);
        return control ? ControlsTest::Utf8(control->GetText()) : "(missing " + path + ")";
    }
    static std::uint32_t Swatch(VX::LApplication& application, const std::string& path)
    {
        const auto label = Get<VX::LDynamicColorLabel>(application, path);
        // 0xDEAD has an alpha of zero, so it cannot be mistaken for an opaque colour.
        return label ? label->GetColor().ToARGB() : 0xDEADu;
    }

protected:
    // Pointer input at a control's window position, offset from its top left.
    void Click(VX::LApplication& application, const VX::LControl& control, int dx = 4, int dy = 4)
    {
        const VX::Point at = control.GetRootRect().RoundToInt().TopLeft();
        const VX::Platform::Point where{at.x + dx, at.y + dy};
        const auto window = MainWindowId(application);
        // The pointer is moved to the spot before the button goes down and up there.
        m_display.Move(window, where);
        m_display.Button(window, VX::Platform::ButtonAction::Press, 1, where);
        m_display.Button(window, VX::Platform::ButtonAction::Release, 1, where);
    }
    void TypeInto(VX::LApplication& application, VX::LTextBox& box, const std::string& text, bool confirm)
    {
        (void)box.SetFocus(true);
        // The qualified call skips any SetText of the text box's own, so the box is emptied at the
        // base level before typing.
        box.LControl::SetText(VX::String());
        const auto window = MainWindowId(application);
        // Each byte is sent as one character, so the text should be plain ASCII.
        for (char c : text)
            m_display.Char(window, static_cast<char16_t>(c));
        if (confirm)
        {
            // Pressing and releasing Enter confirms the entry; without confirm the text stays
            // typed but unconfirmed.
            m_display.Key(window, 0x0D, true);
            m_display.Key(window, 0x0D, false);
        }
    }

    // Null until ListenToEngine is called.
    VX::RCPtr<EngineWrites> m_writes;
};

} // namespace PadTreeTest
