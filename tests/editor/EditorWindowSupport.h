#pragma once
// The editor on the in-process display with a small skin of its own: the real main control and
// device view over panels that are test doubles registered under the panels' skin names, the
// nine program bank buttons and a focusable entry that records being asked to take its text.

#include "device/ApplicationEngine.h"
#include "device/MidiComm.h"
#include "device/ProgramLayout.h"
#include "editor/Application.h"
#include "editor/DeviceView.h"
#include "editor/MainControl.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/core/NotificationCenter.h"
#include "framework/window/OSWindow.h"
#include "platform/Midi.h"
#include "platform/RegistryStore.h"
#include "platform/Resources.h"
#include "platform/testing/FakeDisplay.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/MemoryRegistryStore.h"
#include "platform/testing/MidiLoopback.h"
#include "platform/testing/ScopedEnvironment.h"
#include "platform/testing/SimulatedKestrel.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace EditorWindowTest
{

using Block = VX::Platform::Testing::SimulatedKestrel::Program;
using VX::Platform::Testing::FakeDisplay;
using VX::Platform::Testing::SimulatedKestrel;

// What the panel doubles were given to show, by parameter ID, and how often.
struct Shown
{
    std::map<std::int32_t, VX::Variant> values;
    std::map<std::int32_t, int> writes;
    std::map<std::string, std::int32_t> firstIds; // by control name
    int entryValidations = 0;
    void Clear() { *this = Shown(); }
};
Shown& Panels();

// Where the program bank buttons lie in the main window: button i of kButtonNames.
inline const char* const kButtonNames[] = {"sendProgram1", "sendProgram2", "sendProgram3", "sendProgram4", "sendToRam",
                                           "getProgram1",  "getProgram2",  "getProgram3",  "getProgram4"};
VX::Platform::Point ButtonCentre(int index);
// The test skin document.
std::string SkinDocument();

// The options of an editor run inside a test (English, the given runtime folder, no system
// clipboard), with dropped files refused so that no window registers for them.
void PrepareEditorRun(VX::FrameworkEntryOptions& options, const std::string& runtimeFolder);

// A program unlike the defaults: every byte its own, all below 0x80.
Block Pattern(std::uint8_t seed);
// The engine's 84 values as the controller's program block.
Block ModelBlock();
void SetModelBlock(const Block& block);

// A density and the product skin the editor takes at it.
struct Density
{
    int dpi;
    const char* skin;
};
void PrintTo(const Density& density, std::ostream* out);

// The real editor with its own skins and fonts on the in-process display at a density: what it
// paints is read back from the window.
class ProductSkinEditor : public ::testing::TestWithParam<Density>
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the steps in turn, the first once the editor is idle and each next one after the
    // window has painted what the one before changed; then ends the program. Its exit status.
    // The clock holds still from the first step to the last, so a blinking caret keeps its phase.
    int RunSteps(std::vector<std::function<void(VX::LApplication&)>> steps);

    VX::Platform::Testing::TempFolder m_config;
    VX::Platform::Testing::ScopedEnvironment m_configHome{"XDG_CONFIG_HOME", m_config.Path()};
    VX::Platform::Testing::TempFolder m_runtime;
    // Moves only when the loop waits with nothing left to run.
    VX::Platform::Testing::ManualClock m_clock;
    FakeDisplay m_display{&m_clock};
    VX::FrameworkEntryOptions m_options;
};

class EditorWindow : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the editor; each step runs once the loop went idle after the one before, and the
    // program then ends through the exit request.
    int Run(std::vector<std::function<void(VX::LApplication&)>> steps, bool exitAfterLast = true);
    // Runs the steps one after the other, each once what the step before queued has run and the
    // loop was idle (nested loops of commands do not count); then ends the program unless told not.
    int RunChained(std::vector<std::function<void(VX::LApplication&)>> steps, bool exitAfterLast = true);
    // Runs done once the commands queued on the main window before it have run, right there.
    void AfterQueuedCommands(VX::LApplication& application, std::function<void()> done);
    // Runs last once the loop is idle again, then ends the program.
    void ThenLast(std::function<void(VX::LApplication&)> last);
    static void Exit();

    // Found in the running editor.
    static VX::RCPtr<VX::LMainControl> MainControl(VX::LApplication& application);
    static VX::RCPtr<VX::LDeviceView> DeviceView(VX::LApplication& application);
    static VX::RCPtr<VX::LControl> Find(VX::LApplication& application, const std::vector<const char*>& path);
    static VX::Platform::WindowId MainWindowId(VX::LApplication& application);
    // What a button's click sends, as the button sends it.
    static void ClickNotification(VX::LApplication& application, const char* button);
    // A command as the menu bar queues it on the root window.
    static void QueueMenuCommand(VX::LApplication& application, const wchar_t* command);

    // The boxes shown since the count given, as "[caption | text | flags]".
    std::string BoxesText(std::size_t from = 0) const;

    VX::Platform::Testing::TempFolder m_config;
    VX::Platform::Testing::ScopedEnvironment m_configHome{"XDG_CONFIG_HOME", m_config.Path()};
    VX::Platform::Testing::TempFolder m_runtime;
    std::shared_ptr<VX::Platform::Testing::MidiLoopback> m_loopback;
    std::shared_ptr<SimulatedKestrel> m_kestrel;
    FakeDisplay m_display;
    VX::FrameworkEntryOptions m_options;
    std::optional<VX::Platform::ResourceRegistration> m_skin;
    std::vector<VX::RCPtr<VX::LNotificationClient>> m_marks;
    std::vector<std::function<void(VX::LApplication&)>> m_chain;
    bool m_chainExits = true;
    void RunChainStep(std::size_t index);
};

} // namespace EditorWindowTest
