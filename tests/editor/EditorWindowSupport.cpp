/*
 * Runs the editor inside a test, with steps that are called from its own event loop. Global
 * services and options are prepared first, then steps are scripted on the in-process display and
 * the framework's entry function runs until an exit request is delivered. One fixture keeps the
 * product's own skin; the other puts in a small generated skin and doubles of several panels,
 * which record what they are shown in one shared object. That object outlives a single run, so it
 * is cleared at each set-up. Steps are either scripted all at once or chained, each waiting for
 * the commands its predecessor queued.
 */
#include "EditorWindowSupport.h"

#include "../device/ProgramBlockSupport.h"

#include "framework/controlbase/LControl.h"
#include "framework/controlbase/LDialog.h"

namespace EditorWindowTest
{

using namespace VX;

// The one record that all doubles write to and the tests read. It is static because the framework
// creates the controls and the test has no other hold on them. EditorWindow::SetUp clears it.
Shown& Panels()
{
    static Shown shown;
    return shown;
}

namespace
{

String W(const std::string& text)
{
    String out;
    (void)out.AssignFromUtf8(text.c_str(), -1);
    return out;
}

// Shows by recording. A panel double of the module M.
template <class M>
class PanelDouble : public LControl, public M
{
public:
    PanelDouble(const ConstRCPtr<LControl>& parent, const String& name) : LControl(parent, name) {}

    // Calls the module's own version first and then records the id under the control's name.
    // Panels with equal names would overwrite each other's entry.
    void SetFirstParamID(LParameterizedModule* parent, std::int32_t firstId, std::int32_t index) override
    {
        M::SetFirstParamID(parent, firstId, index);
        Panels().firstIds[ToUtf8(GetName())] = firstId;
    }
    // Keeps the latest value for each parameter id and counts the writes, so a test can tell a
    // repeated write from a single one. The module's own version is not called.
    VXRESULT SetParamValueLocal(const ParamValue& record, const Variant& value, bool) override
    {
        Panels().values[record.descriptor.id] = value;
        ++Panels().writes[record.descriptor.id];
        return 0;
    }

protected:
    template <class C>
    ConstRCPtr<C> Child(const char* prefix, std::int32_t index) const
    {
        // Index 0 to 7 stands for the names ending in 1 to 8, so index 2 of the pads looks for
        // "pad3". An index outside that range, a missing child or one of another class gives null.
        if (index < 0 || index > 7)
            return {};
        return ConstRCPtr<C>(
            dynamic_cast<C*>(FindChildControl(W(prefix + std::to_string(index + 1))).Get()));
    }
};

using PadDouble = PanelDouble<IHardwarePad>;
using KnobDouble = PanelDouble<IHardwareKnob>;

// Like a panel whose control reformats what it is shown, it answers every value with an edit
// of its own.
class GlobalSettingsDouble : public PanelDouble<IGlobalSettings>
{
public:
    using PanelDouble::PanelDouble;
    // The value is recorded first and then answered with one that is higher by 1: shown 5, it asks
    // the root module for 6. A root that showed each answer at once would come back here without
    // end.
    VXRESULT SetParamValueLocal(const ParamValue& record, const Variant& value, bool local) override
    {
        (void)PanelDouble::SetParamValueLocal(record, value, local);
        Variant changed;
        changed.SetInt32(value.GetInt32() + 1);
        // Outside a module tree there is no root to ask, and the value is only recorded.
        if (IRootModule* root = GetRootModuleOfTree())
            (void)root->ChangeParamValue(record, changed, 0);
        return 0;
    }
};

class PadBankDouble : public PanelDouble<IHardwarePads>
{
public:
    using PanelDouble::PanelDouble;
    ConstRCPtr<IHardwarePad> GetPadConst(std::int32_t index) const override { return Child<PadDouble>("pad", index); }
};

class KnobBankDouble : public PanelDouble<IHardwareKnobs>
{
public:
    using PanelDouble::PanelDouble;
    ConstRCPtr<IHardwareKnob> GetKnobConst(std::int32_t index) const override
    {
        return Child<KnobDouble>("knob", index);
    }
};

// Stands for a text box: asked to take its text before a focus change.
class EntryDouble : public LControl
{
public:
    using LControl::LControl;
    // Counts the question and leaves the answer to the base control, so the double does not change
    // how the focus moves.
    bool CanLoseFocus() override
    {
        ++Panels().entryValidations;
        return LControl::CanLoseFocus();
    }
};

// Adds nothing to the plain dialog, so the about box opens without the contents of the real one.
class AboutDouble : public LDialog
{
public:
    using LDialog::LDialog;
};

struct Double
{
    const wchar_t* name;
    ControlCreateFunction create;
};
// Pairs the class names used in the skin with the functions that create the doubles. Set-up
// installs every entry and tear-down goes through the same table, so a new double needs a line
// here and nothing else to be installed and removed.
const Double kDoubles[] = {
    {L"PresetEditor.GlobalSettingsPanel", &CreateControlOf<GlobalSettingsDouble>},
    {L"PresetEditor.PadBank", &CreateControlOf<PadBankDouble>},
    {L"PresetEditor.Pad", &CreateControlOf<PadDouble>},
    {L"PresetEditor.KnobBank", &CreateControlOf<KnobBankDouble>},
    {L"PresetEditor.Knob", &CreateControlOf<KnobDouble>},
    {L"PresetEditor.NoteEditPanel", &CreateControlOf<EntryDouble>},
    {L"PresetEditor.DialogAbout", &CreateControlOf<AboutDouble>},
};

// Builds one control element with its children inside, so nested calls give the control tree. The
// texts go in unescaped and must hold no characters that are special in XML.
std::string Box(const std::string& cls, const std::string& name, int x, int y, int w, int h,
                const std::string& children = "")
{
    return "<SubControl Class=\"" + cls + "\" Name=\"" + name + "\" XPositionAbs=\"" + std::to_string(x) +
           "\" YPositionAbs=\"" + std::to_string(y) + "\" XSizeAbs=\"" + std::to_string(w) + "\" YSizeAbs=\"" +
           std::to_string(h) + "\"><Skin Name=\"s\" LookList=\"Fill\"/>" + children + "</SubControl>";
}

constexpr int kButtonTop = 10;
constexpr int kButtonWidth = 40;
// With buttons 40 wide, a step of 44 leaves a gap of 4 between neighbours.
constexpr int kButtonStep = 44;

} // namespace

// Repeats the layout of SkinDocument: the panel starts at 10, 10 and a button is 20 high. Index 2
// gives 10 + 88 + 20 = 118 across and 20 down. The controls around the panel stand at 0, 0, so
// this is also the position in the main window. A change of the skin's geometry has to be made
// here too.
Platform::Point ButtonCentre(int index)
{
    return {10 + index * kButtonStep + kButtonWidth / 2, kButtonTop + 10};
}

// The panels and children have the names that Find() and the panel doubles look up, so renaming a
// control here breaks those lookups. Every control uses the same one-colour look, which keeps the
// document free of pictures.
std::string SkinDocument()
{
    std::string buttons;
    // The ninth button starts at 8 * 44 = 352 and ends at 392, inside the panel's width of 400.
    for (int i = 0; i < 9; ++i)
        buttons += Box("Framework.Button", kButtonNames[i], i * kButtonStep, 0, kButtonWidth, 20);
    std::string pads, knobs;
    // Counts from 1 because the children are named pad1 to pad8 and knob1 to knob8. The last
    // starts at 240 and ends at 260, within the bank's width of 300.
    for (int i = 1; i <= 8; ++i)
    {
        pads += Box("PresetEditor.Pad", "pad" + std::to_string(i), i * 30, 0, 20, 20);
        knobs += Box("PresetEditor.Knob", "knob" + std::to_string(i), i * 30, 0, 20, 20);
    }
    const std::string view =
        Box("PresetEditor.ProgramBankPanel", "programBankPanel", 10, kButtonTop, 400, 20, buttons) +
        Box("PresetEditor.GlobalSettingsPanel", "globalSettings", 10, 40, 100, 20) +
        Box("PresetEditor.PadBank", "padBank1", 10, 70, 300, 20, pads) +
        Box("PresetEditor.KnobBank", "knobBank1", 10, 100, 300, 20, knobs) +
        Box("PresetEditor.NoteEditPanel", "entry", 10, 130, 60, 20);
    const std::string main = Box("PresetEditor.MainControl", "mainControl", 0, 0, 420, 200,
                                 Box("PresetEditor.MainControl.DeviceView", "viewDevice", 0, 0, 420, 200, view));
    // The about dialog stands beside the main control in the skin and not inside it.
    const std::string about = Box("PresetEditor.DialogAbout", "dialogAbout", 0, 0, 200, 100);
    return "<R><Application Name=\"PresetEditor\"><Colorizers>"
           "<Colorizer Name=\"CFill\" ColorType=\"SolidFill\" Color=\"0xFF406080\"/></Colorizers>"
           "<Parts><Part Name=\"PFill\" Width=\"4\" Height=\"4\" ResizeType=\"Stretch\" ColorizerName=\"CFill\"/></Parts>"
           "<Looks><Look Name=\"Fill.0\"><ClientPart Name=\"PFill\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\""
           " OffsetBottom=\"0\"/></Look></Looks>"
           "<LookLists><LookList Name=\"Fill\" NumLooks=\"1\"><Look Name=\"Fill.0\" Index=\"0\"/></LookList></LookLists>"
           "<Skins><Skin Name=\"Only\">" +
           main + about + "</Skin></Skins></Application></R>";
}

Block Pattern(std::uint8_t seed)
{
    return ProgramBlockTest::Pattern(seed);
}

// Reads through the application's engine, which exists only while the editor runs, so this has to
// be called from a step. The same holds for SetModelBlock.
Block ModelBlock()
{
    return ProgramBlockTest::ModelBlock(*GetApplicationEngine());
}

void SetModelBlock(const Block& block)
{
    ProgramBlockTest::SetModelBlock(*GetApplicationEngine(), block);
}

// Fills the options that both fixtures and the application tests share. The drop registrar set
// here is global to the process, so a caller has to reset it in its TearDown.
void PrepareEditorRun(FrameworkEntryOptions& options, const std::string& runtimeFolder)
{
    options.arguments = {"kestrel2-editor"};
    options.lcid = 0x0409;
    options.runtimeFolder = runtimeFolder;
    // Keeps the run away from the clipboard of the desktop.
    options.systemClipboard = false;
    // Answers null for every window, so no file drop is registered during the run.
    OSWindow::SetFileDropRegistrar(
        [](Platform::Window&, Platform::IFileDropTarget&) -> std::unique_ptr<Platform::FileDropRegistration> {
            return nullptr;
        });
}

void PrintTo(const Density& density, std::ostream* out)
{
    *out << density.skin << " at " << density.dpi << " dpi";
}

// Uses the compiled skins and the real panel classes, with a MIDI loopback that has no device
// plugged in. The density comes from the test parameter and has to be set before the run, since
// the skin is chosen at start.
void ProductSkinEditor::SetUp()
{
    Platform::InstallResourceTable(Platform::GetCompiledResources());
    Version::SetProgramValues(LApplication::GetVersionValues());
    Platform::SetRegistryStore(Platform::Testing::CreateMemoryRegistryStore());
    Platform::SetMidiService(Platform::Testing::MidiLoopback::Create());
    m_display.InstallAsFactory();
    m_display.SetDensity(GetParam().dpi);
    PrepareEditorRun(m_options, m_runtime.Path());
}

void ProductSkinEditor::TearDown()
{
    OSWindow::SetFileDropRegistrar(nullptr);
    Platform::SetMidiService(nullptr);
    Platform::SetRegistryStore(nullptr);
}

// Each step puts the next one on the display's script only after it has run, so whatever it
// scripted itself comes before its successor. The calls hold references to next and steps, which
// are locals here; they stay valid because this function does not return until the run is over.
int ProductSkinEditor::RunSteps(std::vector<std::function<void(LApplication&)>> steps)
{
    std::function<void(std::size_t)> next = [&](std::size_t i) {
        const RCPtr<LApplication> application = GetEditorApplication();
        ASSERT_TRUE(application);
        // One call beyond the last step asks for the exit. Two steps give next(0), next(1) and
        // next(2), and an empty list exits at once.
        if (i == steps.size())
        {
            (void)LNotificationCenterManager::GetDefaultCenter()->PostNew(L"NID_APP_EXIT_REQ");
            return;
        }
        steps[i](*application);
        m_display.Then();
        m_display.Call([&next, i] { next(i + 1); });
    };
    m_display.Then();
    m_display.Call([&next] { next(0); });
    return RunFrameworkApplication(
        m_options, [](const auto& factory, const auto& strings, const String& commandLine, auto* system) {
            return RCPtr<LApplicationBaseCore>(LApplication::New(factory, strings, commandLine, system).Get());
        });
}

// Everything here has to be in place before the application starts: the skin and the classes are
// used to build the window, and the device is plugged in so that the MIDI manager can find it.
void EditorWindow::SetUp()
{
    Panels().Clear();
    Platform::InstallResourceTable(Platform::GetCompiledResources());
    // The generated document is registered as APP_SKINS, after the compiled table has been
    // installed. m_skin holds the registration until TearDown resets it.
    m_skin.emplace(Platform::RegisterResource(Platform::kDocumentResourceType, "APP_SKINS", SkinDocument()));
    // A name that the editor does not know is refused, and the test stops here instead of running
    // with the real panel.
    for (const Double& entry : kDoubles)
        ASSERT_TRUE(LApplication::SetEditorControlClass(entry.name, entry.create));
    Version::SetProgramValues(LApplication::GetVersionValues());
    Platform::SetRegistryStore(Platform::Testing::CreateMemoryRegistryStore());
    // The timings and the send timeout are static settings that outlast the fixture, so TearDown
    // sets them again.
    LMidiManager::SetTimings({5, 5000});
    LMidiCommInterface::SetSendTimeout(5000);
    m_loopback = Platform::Testing::MidiLoopback::Create();
    Platform::SetMidiService(m_loopback);
    m_kestrel = SimulatedKestrel::Create(m_loopback);
    m_kestrel->Plug();
    m_display.InstallAsFactory();
    m_display.AllowRealWaits(10000);
    PrepareEditorRun(m_options, m_runtime.Path());
}

void EditorWindow::TearDown()
{
    OSWindow::SetFileDropRegistrar(nullptr);
    // A null function takes the double out, so later tests in the process get the editor's own
    // class.
    for (const Double& entry : kDoubles)
        (void)LApplication::SetEditorControlClass(entry.name, nullptr);
    m_skin.reset();
    // Lets go of the mark clients that AfterQueuedCommands kept for the length of the test.
    m_marks.clear();
    m_kestrel->Unplug();
    Platform::SetMidiService(nullptr);
    Platform::SetRegistryStore(nullptr);
    LMidiManager::SetTimings({});
    LMidiCommInterface::SetSendTimeout(10000);
}

// The request is posted and not delivered on the spot, so the step that calls this can still
// finish.
void EditorWindow::Exit()
{
    (void)LNotificationCenterManager::GetDefaultCenter()->PostNew(L"NID_APP_EXIT_REQ");
}

namespace
{

// Runs a function when the root window delivers its mark, queued behind the commands.
class MarkClient : public LNotificationClient
{
public:
    explicit MarkClient(std::function<void()> done) : m_done(std::move(done)) {}
    // Unregisters before anything else, so a later mark on the same root window does not reach
    // this client again.
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>&) override
    {
        (void)UnregisterNotification(ConstRCPtr<LNotificationDistributor>(sender.Get()), kMark);
        // The function is moved to a local before it is called, so it does not depend on the
        // client's member while it runs.
        if (auto done = std::move(m_done))
            done();
        return 1;
    }
    static constexpr const wchar_t* kMark = L"NID_TEST_AFTER_QUEUED_COMMANDS";

private:
    std::function<void()> m_done;
};

} // namespace

// The mark goes into the same root window queue as the commands, so those posted earlier are
// delivered before it. The client has to be registered before the mark is posted.
void EditorWindow::AfterQueuedCommands(LApplication& application, std::function<void()> done)
{
    const RCPtr<LRootWindow> root = application.GetMainWindow()->GetRootWindow();
    const RCPtr<MarkClient> client(new MarkClient(std::move(done)));
    ASSERT_TRUE(client->RegisterNotification(ConstRCPtr<LNotificationDistributor>(root.Get()), MarkClient::kMark, 0));
    // Holds the client beyond the end of this function, as the mark is delivered only later.
    m_marks.push_back(RCPtr<LNotificationClient>(client.Get()));
    (void)root->PostNew(MarkClient::kMark);
}

// Meant to be called from a running step: it scripts one more call after the next idle period and
// ends the run after it. It suits a run that was started without its own exit.
void EditorWindow::ThenLast(std::function<void(LApplication&)> last)
{
    // as input would: an idle period follows, in which the panels are written
    GetEditorApplication()->GetWindowSystem()->Post([] {});
    m_display.Then();
    m_display.Call([last] {
        const RCPtr<LApplication> running = GetEditorApplication();
        ASSERT_TRUE(running);
        last(*running);
        Exit();
    });
}

// Runs one step and arranges the next by two waits: first the mark behind the queued commands,
// then an idle period. Step 1 therefore sees the commands of step 0 carried out and the panels
// written. The chain must hold at least one step, because the index is used without a check.
void EditorWindow::RunChainStep(std::size_t index)
{
    const RCPtr<LApplication> application = GetEditorApplication();
    ASSERT_TRUE(application);
    m_chain[index](*application);
    if (index + 1 == m_chain.size())
    {
        // Without the exit the last step has to see to the end of the run itself, for example
        // through ThenLast().
        if (m_chainExits)
            Exit();
        return;
    }
    AfterQueuedCommands(*application, [this, index] {
        // The empty post wakes the loop, so that it goes idle once more before the scripted call
        // below is reached.
        GetEditorApplication()->GetWindowSystem()->Post([] {});
        m_display.Then();
        m_display.Call([this, index] { RunChainStep(index + 1); });
    });
}

// Gives Run() only the first step and turns its exit off. Otherwise the run would end right after
// step 0, before the chain could go on.
int EditorWindow::RunChained(std::vector<std::function<void(LApplication&)>> steps, bool exitAfterLast)
{
    m_chain = std::move(steps);
    m_chainExits = exitAfterLast;
    return Run({[this](LApplication&) { RunChainStep(0); }}, false);
}

// Scripts all steps before the loop starts, with an idle period before each. It does not wait for
// the commands a step has queued, as RunChained() does. With exitAfterLast false, something else
// has to ask for the exit.
int EditorWindow::Run(std::vector<std::function<void(LApplication&)>> steps, bool exitAfterLast)
{
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        m_display.Then();
        const bool last = exitAfterLast && i + 1 == steps.size();
        // Each call holds its own copy of the step.
        m_display.Call([step = steps[i], last] {
            const RCPtr<LApplication> application = GetEditorApplication();
            ASSERT_TRUE(application);
            step(*application);
            // as input would, so that an idle period follows the step
            application->GetWindowSystem()->Post([] {});
            if (last)
                Exit();
        });
    }
    return RunFrameworkApplication(m_options, [](const auto& factory, const auto& strings, const String& commandLine,
                                                 auto* system) {
        return RCPtr<LApplicationBaseCore>(LApplication::New(factory, strings, commandLine, system).Get());
    });
}

// Walks down from the root control, one name at a time. A missing window or a name that is not
// found gives null, which is carried through the rest of the path and returned.
RCPtr<LControl> EditorWindow::Find(LApplication& application, const std::vector<const char*>& path)
{
    RCPtr<LControl> control = application.GetMainWindow() ? application.GetMainWindow()->GetRootWindow()->GetRootControl() : nullptr;
    for (const char* name : path)
        control = control ? control->FindChildControl(W(name)) : nullptr;
    return control;
}

// Null when there is no main window, and also when its root control is of another class, as the
// cast then fails.
RCPtr<LMainControl> EditorWindow::MainControl(LApplication& application)
{
    return RCPtr<LMainControl>(dynamic_cast<LMainControl*>(
        (application.GetMainWindow() ? application.GetMainWindow()->GetRootWindow()->GetRootControl() : nullptr).Get()));
}

RCPtr<LDeviceView> EditorWindow::DeviceView(LApplication& application)
{
    const RCPtr<LMainControl> main = MainControl(application);
    return main ? main->GetDeviceView() : nullptr;
}

Platform::WindowId EditorWindow::MainWindowId(LApplication& application)
{
    return application.GetMainWindow()->GetPlatformWindow()->GetId();
}

// Sends the click notification straight to the button. No pointer event or hit test takes part, so
// this also works where the button could not be reached with the pointer.
void EditorWindow::ClickNotification(LApplication& application, const char* button)
{
    const RCPtr<LControl> control = Find(application, {"viewDevice", "programBankPanel", button});
    ASSERT_TRUE(control) << button;
    (void)control->SendNotification(LNotification::Create(NID_LEFT_CLICK));
}

// Only queues the command: it has not run when this returns. A step that needs its effect has to
// wait, for example with AfterQueuedCommands().
void EditorWindow::QueueMenuCommand(LApplication& application, const wchar_t* command)
{
    const RCPtr<LRootWindow> root = application.GetMainWindow()->GetRootWindow();
    ASSERT_TRUE(root);
    (void)root->PostNew(command);
}

// Joins the boxes from the given index on, so a test can leave out earlier ones. A box with flags
// 64 reads "[caption | text | 64]", and an index at or beyond the count gives an empty string.
std::string EditorWindow::BoxesText(std::size_t from) const
{
    std::string text;
    const auto& boxes = m_display.GetMessageBoxes();
    for (std::size_t i = from; i < boxes.size(); ++i)
        text += "[" + boxes[i].caption + " | " + boxes[i].text + " | " + std::to_string(boxes[i].flags) + "]";
    return text;
}

} // namespace EditorWindowTest
