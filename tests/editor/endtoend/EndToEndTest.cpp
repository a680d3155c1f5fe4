// The whole editor from the outside, at 96 and at 192 dots per inch: clicks and keys through
// XTest on the real window with the product skins, message boxes answered by clicking them, the
// file chooser played by a fake zenity, pixels read back from the server, and the simulated
// controller on the MIDI loopback set, read, plugged and unplugged by the test. The pictures
// after the edits go to the screenshots folder (editor-96.png, editor-192.png).
#include "EndToEndDriver.h"

#include "device/MidiComm.h"
#include "device/MidiManager.h"
#include "device/ProgramLayout.h"
#include "editor/Application.h"
#include "editor/ColorControls.h"
#include "editor/ProgramFile.h"
#include "platform/Canvas.h"
#include "platform/SharedLibrary.h"
#include "platform/testing/ProcessLock.h"
#include "platform/testing/TempFolder.h"

#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>

namespace EndToEnd
{
namespace
{

using Fault = SimulatedKestrel::Fault;

const std::string kBank = "viewDevice/programBankPanel/";
const std::string kSendToRam = kBank + "sendToRam";
std::string GetButton(int slot) { return kBank + "getProgram" + std::to_string(slot); }
std::string SendButton(int slot) { return kBank + "sendProgram" + std::to_string(slot); }
std::string Knob(int knob) { return "viewDevice/knobBank1/knob" + std::to_string(knob + 1) + "/"; }
const std::string kGlobalChannelBox = "viewDevice/globalSettings/midiChannel/comboBox";

const std::wstring kReadRam = L"NID_MENU_FILE_GET_PRESET0_TO_DEVICE";
const std::wstring kSaveCommand = L"NID_MENU_FILE_SAVE_PRESET_TO_FILE";
const std::wstring kOpenCommand = L"NID_MENU_FILE_LOAD_PRESET_FROM_FILE";

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

Block DefaultBlock()
{
    Block block{};
    const auto defaults = VX::ProgramLayout::DefaultBlock();
    std::copy(defaults.begin(), defaults.end(), block.begin());
    return block;
}

int Byte(const Block& block, int offset)
{
    const std::vector<std::uint8_t> bytes = ParamBytes(block, offset);
    return bytes.size() == 1 ? bytes[0] : -1;
}

// The program a saved file holds, by parameter offset; empty when the reader refuses it.
std::map<int, std::vector<std::uint8_t>> FileValues(const std::string& path)
{
    const std::string bytes = ReadBytes(path);
    const VX::ProgramFile::Contents contents =
        VX::ProgramFile::Read(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    std::map<int, std::vector<std::uint8_t>> values;
    if (contents.result != VX::ProgramFile::Loaded)
        return values;
    for (const VX::ParamValue& value : contents.values)
    {
        std::uint32_t size = 0;
        const std::uint8_t* data = value.value.GetData(size);
        values[value.descriptor.id] = std::vector<std::uint8_t>(data, data + size);
    }
    return values;
}

int Distance(std::uint32_t a, std::uint32_t b)
{
    int sum = 0;
    for (int shift : {16, 8, 0})
    {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

// The pad's picture shows the colour through its glass, which lightens it: the pixel is within
// 80 of 0xRRGGBB in every channel and nearer to it than to the colour it showed before.
bool Shows(std::uint32_t pixel, std::uint32_t rgb, std::uint32_t before)
{
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) > 80)
            return false;
    return Distance(pixel, rgb) < Distance(pixel, before);
}

// Where two pictures of the same rectangle differ, for the failure message.
std::string Difference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int width)
{
    if (a.size() != b.size() || width <= 0)
        return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    int left = width, top = 1 << 30, right = -1, bottom = -1, count = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
        {
            const int x = static_cast<int>(i % std::size_t(width)), y = static_cast<int>(i / std::size_t(width));
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
            ++count;
        }
    if (!count)
        return "none";
    return std::to_string(count) + " pixels in " + std::to_string(left) + "," + std::to_string(top) + " to " +
           std::to_string(right) + "," + std::to_string(bottom);
}

std::string Hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(value & 0xFFFFFF));
    return text;
}

Point Centre(const Rect& rect)
{
    return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

// What the pad panels show: each box's text and the colour in the middle of each pad's picture.
std::vector<std::string> ShownPadValues(Driver& driver)
{
    std::vector<std::string> shown;
    for (int pad = 0; pad < 8; ++pad)
    {
        for (const char* box : {"note/parameterControl/numericUpDown/textBox", "cc/parameterControl/textBox",
                                "program/parameterControl/textBox"})
            shown.push_back(driver.ControlText(Pad(pad) + box));
        if (const std::optional<Rect> picture = driver.FindControl(Pad(pad) + "padColor"))
            shown.push_back(Hex(driver.PixelAt(Centre(*picture))));
    }
    return shown;
}

// Replaces a text box's whole entry with text ("\n" confirms it), and waits until the editor
// has handled the keys: until done answers true, else until the box shows the text. Keys reach
// the box only at the editor's idle pass, so a command posted before that would overtake them.
void Retype(Driver& driver, const std::string& box, const std::string& text,
            const std::function<bool()>& done = nullptr)
{
    ASSERT_TRUE(driver.Click(box));
    driver.Key(XK_End);
    for (int i = 0; i < 8; ++i)
        driver.Key(XK_BackSpace);
    driver.Type(text);
    const std::string shown = text.substr(0, text.find('\n'));
    const bool taken = done ? Driver::WaitUntil(
                                  [&] {
                                      driver.Settle();
                                      return done();
                                  },
                                  15000)
                            : driver.WaitForText(box, shown);
    EXPECT_TRUE(taken) << "the editor did not take \"" << shown << "\" typed into " << box;
}

// The engine's byte at offset is value.
std::function<bool()> EngineHas(Driver& driver, int offset, int value)
{
    return [&driver, offset, value] { return Byte(driver.EngineBlock(), offset) == value; };
}

// Every control given is in the running editor and takes clicks; otherwise why not, for the failure.
bool Require(Driver& driver, const std::vector<std::string>& paths, std::string& missing)
{
    for (const std::string& path : paths)
    {
        std::optional<Rect> at;
        std::string hit;
        // The window may still be laying itself out when it first shows.
        Driver::WaitUntil(
            [&] {
                at = driver.FindControl(path);
                hit = at ? driver.ControlAt(Centre(*at)) : std::string();
                return at && (hit == path || hit.rfind(path + "/", 0) == 0);
            },
            10000);
        if (!at)
        {
            missing = "the product skin has no control " + path;
            return false;
        }
        if (hit != path && hit.rfind(path + "/", 0) != 0)
        {
            missing = "the product skin's " + path + " takes no clicks: its centre hits " +
                      (hit.empty() ? std::string("nothing") : hit) +
                      " (a panel without a look passes no clicks to its children)";
            return false;
        }
    }
    return true;
}

class Editor : public EditorEndToEnd
{
protected:
    std::string m_missing;
};

// --- the main road

TEST_P(Editor, gets_a_program_edits_it_on_the_picture_sends_it_and_keeps_it_in_a_file)
{
    const Block fresh = FreshProgram(7);
    Kestrel().SetProgram(2, fresh);
    const std::string saved = Files() + "/Road.kestrel2";
    const std::string again = Files() + "/Again.kestrel2";
    Helpers().Add("zenity", saved + "\n", 0, 0);
    Helpers().Add("zenity", saved + "\n", 0, 1);
    Helpers().Add("zenity", again + "\n", 0, 2);
    const int dpi = GetParam();

    Block atStart{}, afterGet{}, edited{}, ram{}, afterReadBack{}, atSave{}, afterMoreEdits{}, afterOpen{};
    std::string getBox, sendBox, readBox, noteName, noteAfterSteps;
    int knobChannelBefore = -1;
    std::uint32_t pad1Pixel = 0, pad2Pixel = 0;
    const int status = RunEditor([&](Driver& driver) {
        atStart = driver.EngineBlock();
        EXPECT_TRUE(driver.WritePng(ScreenshotFolder() + "/editor-start-" + std::to_string(dpi) + ".png",
                                    driver.MainWindowRect()));
        if (!Require(driver,
                     {GetButton(2), kSendToRam,
                      Pad(0) + "note/parameterControl/numericUpDown/textBox", Knob(0) + "midiChannel/comboBox"},
                     m_missing))
            return;

        ASSERT_TRUE(driver.Click(GetButton(2)));
        getBox = driver.AnswerBox();
        driver.Settle();
        afterGet = driver.EngineBlock();
        pad1Pixel = driver.PixelAt(Centre(*driver.FindControl(Pad(0) + "padColor")));
        pad2Pixel = driver.PixelAt(Centre(*driver.FindControl(Pad(1) + "padColor")));

        // A note typed, then stepped by the selector's buttons: 64 up, up, down is 65, "F" "4".
        const std::string note = Pad(0) + "note/parameterControl/";
        Retype(driver, note + "numericUpDown/textBox", "64\n", EngineHas(driver, PadParam(0, 0), 64));
        noteName = driver.ControlText(note + "noteNameLabel") + driver.ControlText(note + "octaveNameLabel");
        driver.Click(note + "numericUpDown/buttonUp");
        driver.Click(note + "numericUpDown/buttonUp");
        driver.Click(note + "numericUpDown/buttonDown");
        driver.Settle();
        noteAfterSteps = driver.ControlText(note + "noteNameLabel") + driver.ControlText(note + "octaveNameLabel");

        // A knob's channel from its list: two rows down.
        knobChannelBefore = Byte(driver.EngineBlock(), KnobParam(0, 1));
        driver.Click(Knob(0) + "midiChannel/comboBox");
        driver.Settle();
        driver.Key(XK_Down);
        driver.Key(XK_Down);
        driver.Key(XK_Return);
        driver.Settle();

        ASSERT_TRUE(driver.Click(kSendToRam));
        sendBox = driver.AnswerBox();
        ram = Kestrel().GetProgram(0);
        edited = driver.EngineBlock();

        driver.PostMenuCommand(kReadRam);
        readBox = driver.AnswerBox();
        driver.Settle();
        afterReadBack = driver.EngineBlock();

        atSave = afterReadBack;
        driver.PostMenuCommand(kSaveCommand);
        EXPECT_TRUE(Driver::WaitUntil([&] { return ReadBytes(saved).size() == 2192; }, 10000)) << "never saved";
        driver.Settle();

        // More edits: a pad's CC and the note, confirmed.
        Retype(driver, Pad(1) + "cc/parameterControl/textBox", "33\n", EngineHas(driver, PadParam(1, 1), 33));
        Retype(driver, note + "numericUpDown/textBox", "50\n", EngineHas(driver, PadParam(0, 0), 50));
        afterMoreEdits = driver.EngineBlock();

        // The chooser is a program of its own: the file is read once it has answered.
        driver.PostMenuCommand(kOpenCommand);
        Driver::WaitUntil([&] { return driver.OpenBox() || driver.EngineBlock() == atSave; }, 15000);
        EXPECT_FALSE(driver.OpenBox()) << "opening the saved file showed a box";
        driver.Settle();
        afterOpen = driver.EngineBlock();
        driver.PostMenuCommand(kSaveCommand);
        EXPECT_TRUE(Driver::WaitUntil([&] { return ReadBytes(again).size() == 2192; }, 10000)) << "never saved";
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(atStart, DefaultBlock()) << "the editor starts with the default program";
    if (!m_missing.empty())
        FAIL() << m_missing;

    EXPECT_EQ(getBox, "Retrieve Successful");
    EXPECT_EQ(afterGet, fresh) << "the engine holds slot 2";
    const Block defaults = DefaultBlock();
    EXPECT_TRUE(Shows(pad1Pixel, ColourOf(fresh, PadParam(0, 4)), ColourOf(defaults, PadParam(0, 4)))) << Hex(pad1Pixel);
    EXPECT_TRUE(Shows(pad2Pixel, ColourOf(fresh, PadParam(1, 4)), ColourOf(defaults, PadParam(1, 4)))) << Hex(pad2Pixel);

    EXPECT_EQ(noteName, "E4");
    EXPECT_EQ(noteAfterSteps, "F4");
    EXPECT_EQ(Byte(edited, PadParam(0, 0)), 65);
    EXPECT_EQ(Byte(edited, KnobParam(0, 1)), knobChannelBefore + 2);

    EXPECT_EQ(sendBox, "Send Success");
    EXPECT_EQ(ram, edited) << "the controller's RAM is the engine's block";
    EXPECT_EQ(readBox, "Retrieve Successful");
    EXPECT_EQ(afterReadBack, edited) << "reading RAM back changed a value";

    EXPECT_EQ(Byte(afterMoreEdits, PadParam(1, 1)), 33);
    EXPECT_EQ(Byte(afterMoreEdits, PadParam(0, 0)), 50);
    EXPECT_EQ(afterOpen, atSave) << "opening the file brought every value back";
    EXPECT_EQ(ReadBytes(again), ReadBytes(saved)) << "saving again gives the same bytes";
}

// --- the controller unplugged while the editor waits for its answer

TEST_P(Editor, a_controller_unplugged_mid_read_gives_the_error_and_changes_nothing)
{
    // Long enough for the checks made while the editor waits, however busy the machine.
    constexpr int kReplyMs = 8000;
    VX::LMidiManager::SetTimings({50, kReplyMs, 200});
    Kestrel().SetProgram(1, FreshProgram(3));
    Kestrel().SetProgram(2, FreshProgram(4));
    std::atomic<bool> requested{false};
    Kestrel().SetRequestObserver([&](std::uint8_t) { requested = true; });
    Kestrel().SetFault(Fault::Vanish);

    Block before{}, after{}, afterReplug{};
    std::string errorBox, successBox;
    bool repainted = false, boxTooEarly = false, disconnectedSeen = false;
    std::vector<std::uint32_t> panelsBefore;
    std::vector<std::string> shownBefore, shownAfter;
    std::chrono::milliseconds waited{};
    const int status = RunEditor([&](Driver& driver) {
        if (!Require(driver, {GetButton(1), GetButton(2), Pad(0) + "cc/parameterControl/textBox"}, m_missing))
            return;
        const Rect panels = *driver.FindControl("viewDevice/padBank1");
        // The pointer rests where it will click, so that no hover changes the pictures.
        driver.MoveTo(Centre(*driver.FindControl(GetButton(1))));
        panelsBefore = driver.ReadSettledScreen(panels);
        shownBefore = ShownPadValues(driver);
        before = driver.EngineBlock();

        std::uint32_t passes = 0, passesAtPlug = 0;
        bool connected = false;
        auto poll = [&] {
            driver.OnUi([&] {
                if (const auto application = VX::GetEditorApplication(); application && application->GetMidiManager())
                {
                    passes = application->GetMidiManager()->GetCheckingPassCount();
                    connected = application->GetMidiManager()->IsDeviceConnected();
                }
            });
        };

        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(driver.Click(GetButton(1)));
        ASSERT_TRUE(Driver::WaitUntil([&] { return requested.load(); }, 15000)) << "no request came";
        // Covered and uncovered while the editor waits: it paints what was under the cover.
        driver.Cover(panels, 0xFF00FF);
        driver.Uncover();
        std::vector<std::uint32_t> uncovered;
        repainted =
            Driver::WaitUntil([&] { return (uncovered = driver.ReadScreen(panels)) == panelsBefore; }, kReplyMs / 2);
        if (!repainted)
        {
            ADD_FAILURE() << "not repainted: " << Difference(panelsBefore, uncovered, panels.width)
                          << "; the two pictures are in " << ScreenshotFolder();
            const std::string name = ScreenshotFolder() + "/unplugged-" + std::to_string(GetParam());
            (void)driver.WritePng(name + "-uncovered.png", panels);
            (void)VX::Platform::PixelSurface::FromStraight(panelsBefore.data(), panels.width, panels.height,
                                                           panels.width * 4)
                ->WritePng(name + "-before.png");
        }
        boxTooEarly = driver.OpenBox().has_value() &&
                      std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kReplyMs - 100);
        errorBox = driver.AnswerBox();
        waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        driver.Settle();
        after = driver.EngineBlock();
        shownAfter = ShownPadValues(driver);

        Kestrel().SetFault(Fault::None);
        poll();
        disconnectedSeen = !connected;
        // Counted before the plug: once connected the checks sleep, so the pass that finds the
        // controller may be the last one, and may come before the test asks again.
        passesAtPlug = passes;
        Kestrel().Plug();
        // The manager's polling notices the controller again, and the editor reconnects.
        EXPECT_TRUE(Driver::WaitUntil(
            [&] {
                poll();
                return connected && passes > passesAtPlug;
            },
            15000))
            << "the manager did not find the controller again";
        // Another slot: a reply for the slot whose request timed out could be that request's
        // late answer, which the manager refuses once.
        ASSERT_TRUE(driver.Click(GetButton(2)));
        successBox = driver.AnswerBox();
        driver.Settle();
        afterReplug = driver.EngineBlock();
    });
    EXPECT_EQ(status, 0);
    if (!m_missing.empty())
        FAIL() << m_missing;
    EXPECT_TRUE(repainted) << "the window did not repaint while it waited";
    EXPECT_FALSE(boxTooEarly);
    EXPECT_EQ(errorBox, "Retrieve Program Error");
    EXPECT_GE(waited.count(), kReplyMs - 50) << "the error came before the reply time";
    EXPECT_EQ(after, before) << "no engine value changed";
    EXPECT_EQ(shownAfter.size(), 32u);
    EXPECT_EQ(shownAfter, shownBefore) << "no panel changed";
    EXPECT_TRUE(disconnectedSeen) << "the manager still took the vanished controller as connected";
    EXPECT_EQ(successBox, "Retrieve Successful");
    EXPECT_EQ(afterReplug, FreshProgram(4));
}

// --- failures and waits

TEST_P(Editor, failed_sends_held_replies_and_damaged_files_change_nothing_and_show_their_boxes)
{
    VX::LMidiCommInterface::SetSendTimeout(300);
    const std::string saved = Files() + "/Typed.kestrel2";
    const std::string truncated = Files() + "/Truncated.kestrel2";
    Helpers().Add("zenity", saved + "\n", 0, 0);
    Helpers().Add("zenity", truncated + "\n", 0, 1);
    std::atomic<int> requests{0};
    Kestrel().SetRequestObserver([&](std::uint8_t) { ++requests; });

    std::string unpluggedBox, neverBox, heldBox, truncatedBox;
    bool repainted = false, clicksStartedNothing = false;
    int requestsDuringHold = 0;
    std::size_t receivedBefore = 0, receivedAfter = 0;
    Block beforeTruncated{}, afterTruncated{}, held{};
    std::map<int, std::vector<std::uint8_t>> typedFile;
    std::vector<std::uint32_t> panelsBeforeTruncated, panelsAfterTruncated;
    const int status = RunEditor([&](Driver& driver) {
        if (!Require(driver, {kSendToRam, GetButton(3), GetButton(4), Pad(0) + "cc/parameterControl/textBox"},
                     m_missing))
            return;
        const Rect panels = *driver.FindControl("viewDevice/padBank1");
        // Away from the box that keeps the focus, and its caret, after the typing below.
        const Rect knobs = *driver.FindControl("viewDevice/knobBank1");

        Kestrel().Unplug();
        ASSERT_TRUE(driver.Click(kSendToRam));
        unpluggedBox = driver.AnswerBox();
        Kestrel().Plug();

        Kestrel().SetFault(Fault::NeverComplete);
        ASSERT_TRUE(driver.Click(kSendToRam));
        neverBox = driver.AnswerBox();
        Kestrel().SetFault(Fault::None);

        // A reply held back: the window repaints after being covered, and clicks start nothing.
        held = FreshProgram(5);
        Kestrel().SetProgram(3, held);
        Kestrel().SetFault(Fault::HeldReply);
        // The reply is let go once the checks are done, well inside the reply time.
        VX::LMidiManager::SetTimings({50, 60000, 200});
        driver.MoveTo(Centre(*driver.FindControl(GetButton(3))));
        const std::vector<std::uint32_t> shown = driver.ReadSettledScreen(panels);
        requests = 0;
        receivedBefore = Kestrel().GetReceived().size();
        ASSERT_TRUE(driver.Click(GetButton(3)));
        ASSERT_TRUE(Driver::WaitUntil([&] { return requests.load() == 1; }, 15000));
        driver.Cover(panels, 0x00FF00);
        driver.Uncover();
        repainted = Driver::WaitUntil([&] { return driver.ReadScreen(panels) == shown; }, 15000);
        driver.Click(GetButton(4));
        driver.Click(kSendToRam);
        driver.Settle();
        clicksStartedNothing = !driver.OpenBox();
        requestsDuringHold = requests.load();
        ASSERT_TRUE(Kestrel().ReleaseHeldReply());
        heldBox = driver.AnswerBox();
        VX::LMidiManager::SetTimings({50, 1000, 200});
        clicksStartedNothing = clicksStartedNothing && driver.NoBoxWithin(500);
        receivedAfter = Kestrel().GetReceived().size();
        Kestrel().SetFault(Fault::None);

        // A number typed but not confirmed is in the file Ctrl+S writes.
        Retype(driver, Pad(0) + "cc/parameterControl/textBox", "99");
        driver.Key('s', true);
        EXPECT_TRUE(Driver::WaitUntil([&] { return ReadBytes(saved).size() == 2192; }, 10000)) << "never saved";
        typedFile = FileValues(saved);

        // A truncated copy opens with the box and changes nothing.
        const std::string whole = ReadBytes(saved);
        std::ofstream(truncated, std::ios::binary) << whole.substr(0, whole.size() - 7);
        driver.Key(XK_Escape);
        driver.MoveTo(Centre(*driver.FindControl(kSendToRam)));
        beforeTruncated = driver.EngineBlock();
        panelsBeforeTruncated = driver.ReadSettledScreen(knobs);
        driver.PostMenuCommand(kOpenCommand);
        truncatedBox = driver.AnswerBox();
        driver.Settle();
        afterTruncated = driver.EngineBlock();
        panelsAfterTruncated = driver.ReadSettledScreen(knobs);
    });
    EXPECT_EQ(status, 0);
    if (!m_missing.empty())
        FAIL() << m_missing;
    EXPECT_EQ(unpluggedBox, "Send Program Error");
    EXPECT_EQ(neverBox, "Send Program Error");
    EXPECT_TRUE(repainted) << "the window did not repaint while a reply was held";
    EXPECT_TRUE(clicksStartedNothing);
    EXPECT_EQ(requestsDuringHold, 1) << "a click during the wait started a request";
    EXPECT_EQ(heldBox, "Retrieve Successful");
    EXPECT_EQ(receivedAfter, receivedBefore + 1) << "the controller got more than the one request";
    ASSERT_EQ(typedFile.size(), 84u);
    EXPECT_EQ(typedFile[PadParam(0, 1)], std::vector<std::uint8_t>{99}) << "the typed number is in the file";
    EXPECT_EQ(truncatedBox, "Program File Load");
    EXPECT_EQ(afterTruncated, beforeTruncated);
    EXPECT_TRUE(panelsAfterTruncated == panelsBeforeTruncated) << "a panel changed";
}

// --- the user guide, opened while the window goes on

TEST_P(Editor, the_window_goes_on_while_the_user_guide_opens_and_a_failed_open_is_reported_after)
{
    std::string folder = VX::Platform::GetExecutableFolder();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string guide = folder + "/Kestrel II Program Editor - User Guide - v1.1.pdf";
    // Other tests put a guide there, or want none, as they run side by side.
    const VX::Platform::Testing::ProcessLock guideLock("user-guide" + folder);
    const bool placed = !std::filesystem::exists(guide);
    if (placed)
        std::ofstream(guide) << "the guide";
    Helpers().Add("xdg-open", "", 0, 0);
    Helpers().Add("xdg-open", "", 4, 1);
    Helpers().AddGate("xdg-open"); // each call answers only when the test lets it
    std::atomic<int> requests{0};
    Kestrel().SetRequestObserver([&](std::uint8_t) { ++requests; });

    bool repainted = false, clickTookEffect = false, reaped = false;
    std::string getBox, failedBox;
    const int status = RunEditor([&](Driver& driver) {
        if (!Require(driver, {GetButton(1)}, m_missing))
            return;
        const Rect panels = *driver.FindControl("viewDevice/padBank1");
        driver.MoveTo(Centre(*driver.FindControl(GetButton(1))));
        const std::vector<std::uint32_t> shown = driver.ReadSettledScreen(panels);
        const auto started = [&](std::size_t calls) { return Helpers().WaitForCalls("xdg-open", calls); };

        driver.PostMenuCommand(L"NID_MENU_HELP_OPEN_USERGUIDE_REQ");
        ASSERT_TRUE(started(1)) << "xdg-open was not started";
        // While the opener has not answered, the window is covered, uncovered and clicked.
        driver.Cover(panels, 0xFF00FF);
        driver.Uncover();
        repainted = Driver::WaitUntil([&] { return driver.ReadScreen(panels) == shown; }, 5000);
        ASSERT_TRUE(driver.Click(GetButton(1)));
        clickTookEffect = Driver::WaitUntil([&] { return requests.load() == 1; }, 5000);
        getBox = driver.AnswerBox();
        Helpers().OpenGate("xdg-open");

        driver.PostMenuCommand(L"NID_MENU_HELP_OPEN_USERGUIDE_REQ");
        ASSERT_TRUE(started(2)) << "xdg-open was not started again";
        Helpers().OpenGate("xdg-open");
        failedBox = driver.AnswerBox();
        reaped = Driver::WaitUntil([] { return VX::Platform::Testing::ChildProcesses().empty(); }, 5000);
    });
    if (placed)
        std::filesystem::remove(guide);
    EXPECT_EQ(status, 0);
    if (!m_missing.empty())
        FAIL() << m_missing;
    EXPECT_TRUE(repainted) << "the window did not repaint while the guide was opening";
    EXPECT_TRUE(clickTookEffect) << "a click made while the guide was opening was lost";
    EXPECT_EQ(getBox, "Retrieve Successful");
    EXPECT_EQ(failedBox, "Open User Guide Failed");
    EXPECT_TRUE(reaped) << "an opener was left unreaped: " << ::testing::PrintToString(VX::Platform::Testing::ChildProcesses());
}

// --- more editing through the real controls

TEST_P(Editor, colours_knob_limits_and_the_global_channel_are_edited_and_sent_to_slot_3)
{
    const int dpi = GetParam();
    Block afterOff{}, afterOn{}, afterMax{}, afterRefusedMin{}, afterMin{}, afterGlobal{}, sent{}, slot3{};
    int globalBefore = -1;
    std::string sendBox, onText;
    std::uint32_t padPixel = 0;
    const int status = RunEditor([&](Driver& driver) {
        const std::string off = Pad(2) + "offColor/parameterControl";
        const std::string on = Pad(2) + "onColor/parameterControl";
        if (!Require(driver,
                     {Pad(2) + "offColor", Pad(2) + "onColor", Knob(1) + "min/parameterControl/textBox",
                      Knob(1) + "max/parameterControl/textBox", kGlobalChannelBox, SendButton(3)},
                     m_missing))
            return;

        ASSERT_TRUE(driver.Click(off, 0.9));
        driver.Settle();
        ASSERT_TRUE(driver.Click(off + "/view/color7"));
        driver.Settle();
        afterOff = driver.EngineBlock();
        padPixel = driver.PixelAt(Centre(*driver.FindControl(Pad(2) + "padColor")));

        ASSERT_TRUE(driver.Click(on, 0.9));
        driver.Settle();
        Retype(driver, on + "/view/colorTextBox", "12AB34\n",
               [&] { return ColourOf(driver.EngineBlock(), PadParam(2, 5)) == 0xFF12AB34u; });
        afterOn = driver.EngineBlock();
        onText = driver.ControlText(on + "/view/colorTextBox");
        driver.Key(XK_Escape);
        driver.Settle();

        Retype(driver, Knob(1) + "max/parameterControl/textBox", "90\n", EngineHas(driver, KnobParam(1, 3), 90));
        afterMax = driver.EngineBlock();
        // Refused: the box goes back to a value below the maximum.
        Retype(driver, Knob(1) + "min/parameterControl/textBox", "95\n",
               [&] { return driver.ControlText(Knob(1) + "min/parameterControl/textBox") != "95"; });
        afterRefusedMin = driver.EngineBlock();
        Retype(driver, Knob(1) + "min/parameterControl/textBox", "30\n", EngineHas(driver, KnobParam(1, 2), 30));
        afterMin = driver.EngineBlock();

        globalBefore = Byte(driver.EngineBlock(), kGlobalChannel);
        driver.Click(kGlobalChannelBox);
        driver.Settle();
        driver.Key(globalBefore < 15 ? XK_Down : XK_Up);
        driver.Key(XK_Return);
        driver.Settle();
        afterGlobal = driver.EngineBlock();

        EXPECT_TRUE(driver.WritePng(ScreenshotFolder() + "/editor-" + std::to_string(dpi) + ".png",
                                    driver.MainWindowRect()));
        sent = driver.EngineBlock();
        ASSERT_TRUE(driver.Click(SendButton(3)));
        sendBox = driver.AnswerBox();
        slot3 = Kestrel().GetProgram(3);
    });
    EXPECT_EQ(status, 0);
    if (!m_missing.empty())
        FAIL() << m_missing;
    EXPECT_EQ(ColourOf(afterOff, PadParam(2, 4)), 0xFF000000u | VX::LColorPaletteView::Palette[6]);
    EXPECT_TRUE(Shows(padPixel, VX::LColorPaletteView::Palette[6], ColourOf(DefaultBlock(), PadParam(2, 4))))
        << Hex(padPixel);
    EXPECT_EQ(onText, "12AB34") << "the palette's number box did not take the typed digits";
    EXPECT_EQ(ColourOf(afterOn, PadParam(2, 5)), 0xFF12AB34u);
    EXPECT_EQ(Byte(afterMax, KnobParam(1, 3)), 90);
    EXPECT_LT(Byte(afterRefusedMin, KnobParam(1, 2)), 90) << "MIN took the maximum or above";
    EXPECT_EQ(Byte(afterRefusedMin, KnobParam(1, 3)), 90);
    EXPECT_EQ(Byte(afterMin, KnobParam(1, 2)), 30);
    EXPECT_EQ(Byte(afterGlobal, kGlobalChannel), globalBefore < 15 ? globalBefore + 1 : globalBefore - 1);
    EXPECT_EQ(sendBox, "Send Success");
    EXPECT_EQ(slot3, sent) << "slot 3 holds the engine's block";
}

INSTANTIATE_TEST_SUITE_P(Densities, Editor, ::testing::Values(96, 192), DensityName);

} // namespace
} // namespace EndToEnd
