#pragma once
// The whole editor in the test's own process, driven from outside like a person would: the real
// start-up and loop run on the main thread with the product skins, and a driver thread with an X
// connection of its own clicks and types through XTest, answers the message boxes by clicking
// their button, reads the screen back and plays the file chooser through fake helper programs.
// The controller is the simulated one on the MIDI loopback, which the test sets, reads, plugs and
// unplugs. Whatever the driver needs to know of the editor (where a control is, the engine's
// values) it asks of the UI thread, which answers between two pieces of its own work.

#include "platform/Window.h"
#include "platform/testing/FakeFileChoosers.h"
#include "platform/testing/MidiLoopback.h"
#include "platform/testing/ScopedEnvironment.h"
#include "platform/testing/SimulatedKestrel.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace VX
{
class LControl;
class OSWindow;
} // namespace VX

namespace EndToEnd
{

using Block = VX::Platform::Testing::SimulatedKestrel::Program;
using VX::Platform::Point;
using VX::Platform::Rect;
using VX::Platform::Testing::SimulatedKestrel;

// Work for the UI thread, run by a timer of the editor's window system, so it runs in every
// loop the editor may be in (a message box, a wait for the controller, a modal dialog).
class UiCalls
{
public:
    // Runs work on the UI thread and waits for it; false when the editor does not run (any more)
    // or did not get to it within the time.
    bool Call(std::function<void()> work, int timeoutMs = 10000);
    // UI thread: runs what is queued.
    void Serve();
    void Open();
    // Refuses every call from now on; calls waiting are answered false.
    void Close();
    bool IsOpen() const;

private:
    struct Request
    {
        std::function<void()> work;
        bool started = false;
        bool done = false;
        bool abandoned = false;
    };
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Request>> m_queue;
    bool m_open = false;
};

// What a message box showed and how it went.
struct BoxSeen
{
    std::string caption; // empty when none came
    Rect rect;
};

class Driver
{
public:
    Driver(_XDisplay* display, UiCalls& calls, int scale);

    int Scale() const { return m_scale; }

    // --- asked of the UI thread
    bool OnUi(std::function<void()> work) { return m_calls.Call(std::move(work)); }
    // Once the main window shows on the screen and the editor's loop answers.
    bool WaitForMainWindow(int timeoutMs = 30000);
    // A control by its path of names below the main control ("viewDevice/programBankPanel/
    // getProgram2"), on the screen; nothing when it is missing or hidden.
    std::optional<Rect> FindControl(const std::string& path);
    bool HasControl(const std::string& path) { return FindControl(path).has_value(); }
    // The path of the control the window's hit test finds at a point of the screen.
    std::string ControlAt(Point screen);
    // A control's text (a label's or a text box's).
    std::string ControlText(const std::string& path);
    // The path below the main control of the control that has the keyboard focus.
    std::string FocusPath();
    Rect MainWindowRect();
    // The main window rests where its placement has judged it: nothing moved it for a while and
    // nothing it asked of the window manager is still to be judged.
    bool MainWindowSettled();
    // The engine's 84 values as the controller's block, and the reverse.
    Block EngineBlock();
    void SetEngineBlock(const Block& block);
    // A command queued on the main window's root window, as the menu bar queues it.
    void PostMenuCommand(const std::wstring& command);
    void RequestExit();
    // Everything already sent to the editor has been handled and painted.
    void Settle();

    // --- input through XTest
    void MoveTo(Point screen);
    // Button 1 is the left one, 3 the right one, which opens a control's context menu.
    void ClickAt(Point screen, unsigned button = 1);
    // The button goes down, or up, where the pointer is, and the editor has seen it.
    void PressButton(unsigned button = 1);
    void ReleaseButton(unsigned button = 1);
    // Clicks the control at that fraction of its width (its middle by default), halfway down;
    // false when it is not there or something else takes the click there.
    bool Click(const std::string& path, double across = 0.5);
    // Types the text (ASCII) as key presses.
    void Type(const std::string& text);
    // One key by its X keysym, with Control and/or Shift held.
    void Key(unsigned long keysym, bool control = false, bool shift = false);

    // --- message boxes
    // The box now on the screen, if any.
    std::optional<BoxSeen> OpenBox();
    // Waits for a box, clicks its button and waits for it to go: the caption, empty when no box
    // came within the time.
    std::string AnswerBox(int timeoutMs = 20000);
    // No box comes within the time.
    bool NoBoxWithin(int timeoutMs);

    // --- the screen
    std::vector<std::uint32_t> ReadScreen(const Rect& rect);
    // The rectangle once two reads a moment apart agree (the editor has finished painting it).
    std::vector<std::uint32_t> ReadSettledScreen(const Rect& rect);
    std::uint32_t PixelAt(Point screen);
    bool WritePng(const std::string& path, const Rect& rect);
    // A window of the test's own over rect, filled with colour; taken away by Uncover.
    void Cover(const Rect& rect, std::uint32_t colour);
    void Uncover();

    // Polls until done answers true; false at the time-out.
    static bool WaitUntil(const std::function<bool()>& done, int timeoutMs);
    // Until the control shows text, or the time-out. Keys reach a control only at the editor's
    // idle pass, so what is read or posted right after typing may come before them.
    bool WaitForText(const std::string& path, const std::string& text, int timeoutMs = 15000);
    // Until the engine's bytes at a parameter's offset are these.
    bool WaitForEngine(int offset, const std::vector<std::uint8_t>& bytes, int timeoutMs = 15000);

    // The editor is gone: every box answered and the exit asked for until the loop ended.
    void EndEditor(int timeoutMs = 60000);

private:
    _XDisplay* m_display;
    UiCalls& m_calls;
    int m_scale;
    unsigned long m_cover = 0;
};

// The program the tests put into the controller: every parameter off its default and valid
// (channels in range, each knob's minimum below its maximum).
Block FreshProgram(int seed);
// One parameter's bytes in a block, by the parameter's offset.
std::vector<std::uint8_t> ParamBytes(const Block& block, int offset);
void SetParamBytes(Block& block, int offset, const std::vector<std::uint8_t>& bytes);
// Offsets of parameters.
int PadParam(int pad, int which);   // which: 0 note, 1 cc, 2 program, 3 channel, 4 off, 5 on colour
int KnobParam(int knob, int which); // which: 0 cc, 1 channel, 2 min, 3 max
inline constexpr int kGlobalChannel = 0;
// The path of a pad's panel in the main window, pad from 0: "viewDevice/padBank1/pad1/".
inline std::string Pad(int pad) { return "viewDevice/padBank1/pad" + std::to_string(pad + 1) + "/"; }
std::uint32_t ColourOf(const Block& block, int offset);

// UI thread: where a control shown in window lies on the screen; nothing while it is hidden.
std::optional<Rect> ScreenRectOf(const VX::LControl& control, VX::OSWindow& window);

// The X server of a density: DISPLAY at 96, VX_HIGHDPI_DISPLAY at 192 (an X server whose
// Xft.dpi is 192, large enough for "HighDPI"); null when it is not set. Called before the test's
// first connection: it takes the process's pair of servers when the run has a pool of them.
const char* DisplayOfDensity(int dpi);
// The shown window of that class anywhere below under (a window manager puts frames between),
// or 0.
unsigned long FindShownWindow(_XDisplay* display, unsigned long under, const char* className);

// A test's name at a density: "96" or "192".
inline std::string DensityName(const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); }

// Runs the editor at a density, on the X server DisplayOfDensity names (or one the fixture
// names); the fixture says which.
class EditorEndToEndBase : public ::testing::Test
{
protected:
    // 96 or 192.
    virtual int Dpi() const = 0;
    // ":N"; empty where there is none.
    virtual std::string DisplayName() const;

    void SetUp() override;
    void TearDown() override;

    // Starts the editor, runs script on the driver thread and ends the editor; the exit status.
    int RunEditor(const std::function<void(Driver&)>& script);

    SimulatedKestrel& Kestrel() { return *s_kestrel; }
    VX::Platform::Testing::FakeHelperPrograms& Helpers() { return *m_helpers; }
    const std::string& Files() const { return m_files.Path(); }
    // The pictures a person looks at: VX_SCREENSHOT_DIR, else the build's screenshots folder.
    static std::string ScreenshotFolder();

private:
    static std::shared_ptr<VX::Platform::Testing::MidiLoopback> s_loopback;
    static std::shared_ptr<SimulatedKestrel> s_kestrel;
    std::vector<std::unique_ptr<VX::Platform::Testing::ScopedEnvironment>> m_environment;
    VX::Platform::Testing::TempFolder m_config;
    VX::Platform::Testing::TempFolder m_runtime;
    VX::Platform::Testing::TempFolder m_files;
    std::unique_ptr<VX::Platform::Testing::FakeHelperPrograms> m_helpers;
    bool m_ready = false;
};

// The density is the test's parameter.
class EditorEndToEnd : public EditorEndToEndBase, public ::testing::WithParamInterface<int>
{
protected:
    int Dpi() const override { return GetParam(); }
};

} // namespace EndToEnd
