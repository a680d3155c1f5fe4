/*
 * Builds the editor's application object and runs it inside the framework. RunEditor sets the
 * version values and passes the framework a callback that creates LApplication;
 * RunApplicationStartup then loads the hot keys, fills and registers the control classes, and
 * starts the engine and after it the MIDI manager. The class table is shared by the static setters
 * and startup, which reads it once, so a create function set after that loop does not reach the
 * factory through it. The destructor takes the manager and engine down in the reverse order.
 */
#include "editor/Application.h"

#include "device/ApplicationEngine.h"
#include "editor/AboutDialog.h"
#include "editor/DeviceView.h"
#include "editor/KnobPanels.h"
#include "editor/MainControl.h"
#include "editor/PadPanels.h"
#include "editor/SelectorClasses.h"
#include "framework/controlbase/LControl.h"
#include "framework/core/DebugStream.h"
#include "framework/core/Exception.h"
#include "platform/Midi.h"
#include "platform/testing/MidiLoopback.h"
#include "platform/testing/SimulatedKestrel.h"

#include <memory>
#include <stdexcept>

namespace VX
{

namespace
{

constexpr ControlCreateFunction kPlaceholder = ControlClassTable::Placeholder;

// Two entries have their real create function from the start. The placeholder in the others marks
// a slot as free, which is what SetDefaultEditorControlClass tests for. A class whose name is not
// listed here cannot be added through that method.
LFrameworkApp::ControlClass g_editorClasses[] = {
    {L"PresetEditor.MainControl", &CreateControlOf<LMainControl>},
    {L"PresetEditor.DialogAbout", kPlaceholder},
    {L"PresetEditor.MainControl.DeviceView", &CreateControlOf<LDeviceView>},
    {L"PresetEditor.MidiNoteSelector", kPlaceholder},
    {L"PresetEditor.MainControl.DeviceView.ControllerBody", kPlaceholder},
    {L"PresetEditor.ProgramBankPanel", kPlaceholder},
    {L"PresetEditor.OctavePanel", kPlaceholder},
    {L"PresetEditor.MidiChannelPanel", kPlaceholder},
    {L"PresetEditor.TransposePanel", kPlaceholder},
    {L"PresetEditor.TempoPanel", kPlaceholder},
    {L"PresetEditor.NoteRepeatTimeDivisionPanel", kPlaceholder},
    {L"PresetEditor.SwingPanel", kPlaceholder},
    {L"PresetEditor.ArpOctavePanel", kPlaceholder},
    {L"PresetEditor.ArpModePanel", kPlaceholder},
    {L"PresetEditor.ArpLatchPanel", kPlaceholder},
    {L"PresetEditor.ArpEnabledPanel", kPlaceholder},
    {L"PresetEditor.TempoTapsPanel", kPlaceholder},
    {L"PresetEditor.NoteRepeatClockPanel", kPlaceholder},
    {L"PresetEditor.Pad", kPlaceholder},
    {L"PresetEditor.DynamicColorLabel", kPlaceholder},
    {L"PresetEditor.Knob", kPlaceholder},
    {L"PresetEditor.CCEditPanel", kPlaceholder},
    {L"PresetEditor.MinEditPanel", kPlaceholder},
    {L"PresetEditor.MaxEditPanel", kPlaceholder},
    {L"PresetEditor.MidiChannelEditPanel", kPlaceholder},
    {L"PresetEditor.PadLatchingEditPanel", kPlaceholder},
    {L"PresetEditor.ProgramNumberEditPanel", kPlaceholder},
    {L"PresetEditor.PadPressureTypeEditPanel", kPlaceholder},
    {L"PresetEditor.PadVelocityTypeEditPanel", kPlaceholder},
    {L"PresetEditor.NoteEditPanel", kPlaceholder},
    {L"PresetEditor.ColorSelectorComboView", kPlaceholder},
    {L"PresetEditor.ColorSelectorComboView.View", kPlaceholder},
    {L"PresetEditor.ColorEditPanel", kPlaceholder},
    {L"PresetEditor.PadBank", kPlaceholder},
    {L"PresetEditor.KnobBank", kPlaceholder},
    {L"PresetEditor.GlobalSettingsPanel", kPlaceholder},
};

ControlClassTable g_editorTable(g_editorClasses);

} // namespace

const LFrameworkApp::ControlClass* LApplication::GetEditorControlClasses(std::size_t& count)
{
    const std::span<const ControlClass> classes = g_editorTable.Get();
    count = classes.size();
    return classes.data();
}

bool LApplication::SetEditorControlClass(const wchar_t* name, ControlCreateFunction create)
{
    return g_editorTable.Set(name, create);
}

bool LApplication::SetDefaultEditorControlClass(const wchar_t* name, ControlCreateFunction create)
{
    // An entry that no longer holds the placeholder is kept and counts as success: for
    // "PresetEditor.MainControl" the answer is true and nothing changes.
    for (const ControlClass& entry : g_editorTable.Get())
        if (String(entry.name).Equals(name))
            return entry.create != kPlaceholder || g_editorTable.Set(name, create);
    return false;
}

Version::Values LApplication::GetVersionValues()
{
    return {String(L"Brightwave"), String(L"Kestrel II Program Editor"), String(L"1.1.0"),
            String(L"Copyright Brightwave. All rights reserved.")};
}

RCPtr<LApplication> LApplication::New(const RCPtr<LControlFactory>& factory,
                                      const RCPtr<LStringTable>& frameworkStrings, const String& commandLine,
                                      Platform::WindowSystem* system)
{
    return RCPtr<LApplication>(new LApplication(factory, frameworkStrings, commandLine, system));
}

LApplication::LApplication(const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& frameworkStrings,
                           const String& commandLine, Platform::WindowSystem* system)
    : LApplicationBase(factory, frameworkStrings, commandLine, system)
{
}

LApplication::~LApplication()
{
    // The manager's poller and ports stop before the engine they write into goes.
    m_midiManager = nullptr;
    // Startup published the engine here; it is withdrawn before this object gives up its own
    // reference.
    SetApplicationEngine(nullptr);
    m_engine = nullptr;
}

std::int32_t LApplication::GetCursor(const String& name)
{
    // The program's own cursors are known by their constants only.
    if (Cursors::IsSameConstant(name, Cursors::UI_CURSOR_DROP_MOVE) ||
        Cursors::IsSameConstant(name, Cursors::UI_CURSOR_DROP_COPY))
    {
        // These two are loaded by name from the window system, bypassing the base class; without a
        // window system the result is 0.
        Platform::WindowSystem* system = GetWindowSystem();
        return system ? static_cast<std::int32_t>(system->LoadCursor(name.ToNarrow().GetText())) : 0;
    }
    // The list holds addresses so that the comparison is made with the constants themselves and
    // not with copies of them.
    for (const String* none : {&Cursors::UI_CURSOR_SPLIT_V, &Cursors::UI_CURSOR_SPLIT_H, &Cursors::UI_CURSOR_ROTATE,
                               &Cursors::UI_CURSOR_MAG, &Cursors::UI_CURSOR_MAG_PLUS, &Cursors::UI_CURSOR_MAG_MINUS})
        if (Cursors::IsSameConstant(name, *none))
            return kNoCursor;
    return LApplicationBase::GetCursor(name);
}

String LApplication::GetFolder(std::int32_t id)
{
    // Folders 5 and 6 share folder 4, so a request for 5 asks the base for 4, while 2 stays 2.
    return LApplicationBase::GetFolder(id == 5 || id == 6 ? 4 : id);
}

IniFileHandle LApplication::GetSettingsFile(std::int32_t kind)
{
    if (kind != 0 && kind != 1)
        return 0;
    // A reference to the member, so a handle opened below is kept and later calls return it
    // without opening the document again.
    IniFileHandle& handle = kind == 0 ? m_appSettings : m_userSettings;
    if (handle != 0)
        return handle;
    const String path =
        kind == 0 ? GetFolder(2) + String(L"/AppSettings.ini") : GetFolder(3) + String(L"/UserSettings.ini");
    // A nonzero handle counts as open in the check above, so a failed Open has to leave 0 behind,
    // whatever it wrote there.
    if (IIniFileManager* manager = GetIniFileManager())
        if (manager->Open(path, GetSettingsVersion(), GetProductName(), handle) < 0)
            handle = 0;
    return handle;
}

VXRESULT LApplication::RunApplicationStartup()
{
    m_inStartup = true;
    // Clears the flag through its reference on every way out: the early returns, the normal end
    // and an exception such as the one ReinitalizeMidiManager throws.
    struct EndOfStartup
    {
        bool& flag;
        ~EndOfStartup() { flag = false; }
    } endOfStartup{m_inStartup};

    if (LApplicationBase::RunApplicationStartup() < 0)
        return E_FAIL;
    // A missing string table counts as a failure and ends startup here. A result that is not
    // negative is kept and becomes startup's answer, whatever the later steps return.
    const VXRESULT hotKeys = GetApplicationStringTable()
                                 ? GetHotKeyManager()->LoadHotKeys(GetApplicationStringTable().Get(), String(L"GHK_WIN"))
                                 : E_INVALIDARG;
    if (hotKeys < 0)
        return hotKeys;

    (void)RegisterSelectorControlClasses();
    (void)RegisterParameterPanelClasses();
    (void)RegisterPadPanelClasses();
    (void)RegisterKnobPanelClasses();
    (void)RegisterAboutDialogClass();
    // Has to follow the register calls above, because the create functions are read from the table
    // now; run earlier, it would give the factory placeholders. A slot nobody filled is registered
    // with its placeholder.
    for (const ControlClass& entry : g_editorTable.Get())
        (void)GetControlFactory()->RegisterControlCreateFunction(String(entry.name), entry.create);

    // The engine is made and published before the MIDI manager, whose poller writes into it.
    m_engine = LPresetEditorAppEngine::New();
    SetApplicationEngine(m_engine);
    (void)m_engine->Initialize(0);

    (void)ReinitalizeMidiManager();

    // Only a document with exactly two skins is switched: skin 1 for a window scale of 1, skin 0
    // for a larger one. Without a window system the density is taken as 96.
    if (GetControlFactory()->GetSkinCount() == 2)
    {
        Platform::WindowSystem* system = GetWindowSystem();
        (void)SetSkin(ChooseSkinForDensity(system ? system->GetDensity() : 96));
    }
    return hotKeys;
}

std::int32_t LApplication::ReinitalizeMidiManager()
{
    // Giving up the old manager first lets its poller and ports stop before a new one looks for
    // ports, provided nobody else still holds a reference to it.
    m_midiManager = nullptr;
    // Without a sequencer the manager finds no ports and the program runs without a device.
    m_midiManager = LMidiManager::New();
    // After this throw m_midiManager stays null, and SendPresetToDevice then answers -1.
    if (!m_midiManager)
        VX::Throw<std::runtime_error>("Null Pointer : Cannot Create Midi Manager", "LApplication::ReinitalizeMidiManager",
                                      "Panel/Main/Application", 119);
    return m_midiManager->ResumeStatusChecker();
}

VXRESULT LApplication::SendPresetToDevice(std::int32_t program)
{
    if (!m_midiManager)
        return -1;
    const VXRESULT sent = m_midiManager->SendPresetToDevice(program);
    // Folds the byte count into plain success: 180 bytes sent becomes 0, while a code of -3 is
    // passed on as -3.
    return sent < 0 ? sent : S_OK;
}

RCPtr<LApplication> GetEditorApplication()
{
    // The cast gives null both when no application is running and when the running one is of
    // another type, so callers must test the result.
    return RCPtr<LApplication>(dynamic_cast<LApplication*>(GetApplicationInstance().Get()));
}

int RunEditor(int argc, char** argv)
{
    // Comes first so that the values are in place before the framework creates the application.
    Version::SetProgramValues(LApplication::GetVersionValues());
    // VX_MIDI_BACKEND=loopback: the loopback with a simulated controller plugged in.
    Platform::Testing::RegisterMidiLoopbackBackend();
    FrameworkEntryOptions options;
    // A null entry becomes an empty string, since a std::string must not be built from a null
    // pointer; this also keeps the positions the same as in argv.
    for (int i = 0; i < argc; ++i)
        options.arguments.emplace_back(argv[i] ? argv[i] : "");
    // The application is created in a callback because its factory, string table and window system
    // come from the framework, which supplies them when it makes the call.
    return RunFrameworkApplication(options, [](const RCPtr<LControlFactory>& factory,
                                               const RCPtr<LStringTable>& strings, const String& commandLine,
                                               Platform::WindowSystem* system) -> RCPtr<LApplicationBaseCore> {
        return RCPtr<LApplicationBaseCore>(LApplication::New(factory, strings, commandLine, system).Get());
    });
}

} // namespace VX
