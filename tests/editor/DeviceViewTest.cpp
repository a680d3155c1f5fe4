// The main control and the device view in the running editor: the panels' IDs and values, the
// program exchange from buttons and menu commands with the controller's outcome in a box, the
// wait that keeps the window alive, program files, the user guide, About and Exit.
#include "EditorWindowSupport.h"

#include "editor/PresetManager.h"
#include "platform/testing/FakeFileChoosers.h"

#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace EditorWindowTest
{
namespace
{

using namespace VX;
using Fault = SimulatedKestrel::Fault;
using Platform::Testing::FakeHelperPrograms;

// The texts are compared whole with BoxesText(): title, message and a number for each box. A
// second, unexpected box therefore fails the comparison too.
const std::string kGetOk = "[Retrieve Successful | The program has been successfully retreived. | 0]";
const std::string kGetFailed = "[Retrieve Program Error | Error retrieving program from device.  Connect controller and "
                               "try again. | 0]";
const std::string kSendOk = "[Send Success | Program has been sent sucessfully to the device. | 0]";
const std::string kSendFailed = "[Send Program Error | Error connecting to device. Verify your Orlen Kestrel II is "
                                "connected to the computer and try again. | 0]";

// Pads count from 0 and their first IDs lie 6 apart: pad 0 has 4, pad 2 has 16 and pad 7 has 46.
// The next ID after the last pad's six is 52, where the knobs begin.
std::int32_t PadId(int pad)
{
    return 4 + 6 * pad;
}

TEST_F(EditorWindow, panels_get_their_ids_then_the_engines_values_at_the_first_idle_pass_and_edits_go_back_once)
{
    std::map<std::int32_t, Variant> engineValues;
    std::size_t shownAtFirstIdle = 0;
    std::map<std::int32_t, Variant> shownFirst;
    Variant edited;
    bool echoDropped = false;
    int writesOfEdit = 0;
    EXPECT_EQ(Run({[&](LApplication& application) {
                       // Both are copied at once in the first step, before the edit below changes
                       // what the panels hold.
                       shownAtFirstIdle = Panels().values.size();
                       shownFirst = Panels().values;
                       const auto engine = application.GetEngine();
                       // IDs 0 to 83: the last knob starts at 52 + 4 * 7 = 80 and has four of
                       // them.
                       for (std::int32_t id = 0; id < 84; ++id)
                       {
                           ParamValue record;
                           record.descriptor = ParamDescriptor(id);
                           (void)engine->GetParamValue(record, engineValues[id]);
                       }
                       // the global settings double answered what it was shown with value + 1
                       echoDropped = Panels().values[0] == engineValues[0];
                       edited.SetBytes("\x05", 1);
                       // Forgets the writes of the first showing, so that the count for pad 2
                       // covers this edit alone. It is read one step later, when a second write by
                       // an idle pass would have been counted as well.
                       Panels().writes.clear();
                       ParamValue record;
                       record.descriptor = ParamDescriptor(PadId(2));
                       (void)MainControl(application)->ChangeParamValue(record, edited, 0);
                   },
                   [&](LApplication&) { writesOfEdit = Panels().writes[PadId(2)]; }}),
              0);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(Panels().firstIds["pad" + std::to_string(i + 1)], PadId(i));
        EXPECT_EQ(Panels().firstIds["knob" + std::to_string(i + 1)], 52 + 4 * i);
    }
    EXPECT_EQ(Panels().firstIds["globalSettings"], 0);
    EXPECT_EQ(Panels().firstIds["padBank1"], 1);
    // The first knob bank and knob1 both start at 52; a bank has no ID of its own before its first
    // knob.
    EXPECT_EQ(Panels().firstIds["knobBank1"], 52);
    EXPECT_EQ(shownAtFirstIdle, 84u);
    for (const auto& [id, value] : engineValues)
        EXPECT_TRUE(shownFirst[id] == value) << "id " << id;
    EXPECT_TRUE(echoDropped) << "the value a panel fires while it is shown one is not sent back";
    EXPECT_EQ(writesOfEdit, 1);
    EXPECT_TRUE(Panels().values[PadId(2)] == edited);
}

TEST_F(EditorWindow, the_state_change_list_applies_only_whole_records)
{
    // A list whose second record claims a size of 0 stops there rather than spinning.
    int shown = -1;
    // The -1 set before tells a step that never got to its end from one that wrote nothing.
    EXPECT_EQ(Run({[&](LApplication& application) {
                  Panels().writes.clear();
                  RCPtr<LWrapper<ParamValues>> list(new LWrapper<ParamValues>);
                  ParamValue values[2];
                  values[0].descriptor = ParamDescriptor(PadId(1));
                  values[0].value.SetBytes("\x07", 1);
                  values[1].descriptor = ParamDescriptor(-4);
                  values[1].value.SetBytes("\x07", 1);
                  ASSERT_EQ(list->SetFromParamValueArray(values, 2), 0);
                  std::uint32_t size = 0;
                  // The list hands out its bytes as const; the cast lets the test damage the
                  // stored record in place, which the list's own setter gives no way to do here.
                  std::uint8_t* data = const_cast<std::uint8_t*>(list->GetData(size));
                  // A record begins with its size in four bytes, lowest first, so the first
                  // record's size is also the offset of the second: bytes 18 00 00 00 put it at
                  // 24.
                  const std::uint32_t first = data[0] | data[1] << 8 | data[2] << 16 | data[3] << 24;
                  // Keeps the four bytes cleared next inside the buffer.
                  ASSERT_LT(first + 4, size);
                  std::memset(data + first, 0, 4);
                  (void)MainControl(application)->OnNotification(
                      RCPtr<LNotificationDistributor>(LNotificationCenterManager::GetDefaultCenter().Get()),
                      LNotification::Create(NID_PARAM_MODULE_STATE_CHANGE, ConstRCPtr<LRefCountedObject>(list.Get())));
                  // Writes are counted per ID, so the size is the number of different IDs written.
                  // Only pad 1's record, the whole one, may add an entry.
                  shown = static_cast<int>(Panels().writes.size());
              }}),
              0);
    EXPECT_EQ(shown, 1);
}

// One exchange with one state of the controller. Either button or command is set and the other is
// null; program is the slot, with 0 for RAM, and succeeds is the outcome the box has to report.
struct ExchangeCase
{
    const char* controller;
    const char* name;
    bool send;
    int program;
    const char* button;       // null: the menu command
    const wchar_t* command;
    Fault fault;
    bool unplugged;
    bool succeeds;
};

class ProgramExchange : public EditorWindow, public ::testing::WithParamInterface<ExchangeCase>
{
};

// Takes three snapshots of the model and of the first pad's value: before the command, right after
// it returned, and after a later step. Together they show when each of the two changes, not only
// that it does.
TEST_P(ProgramExchange, shows_the_outcome_and_changes_the_model_only_on_success_once_the_box_closed)
{
    const ExchangeCase& c = GetParam();
    // In these cases a get can only end by running out of time, so the limit is cut from 5000 to
    // 60 to keep the test short. The others keep the long limit, so a slow machine does not turn a
    // success into a failure.
    const bool waitsForNothing = c.fault == Fault::NoReply || c.fault == Fault::ShortReply || c.fault == Fault::Vanish;
    LMidiManager::SetTimings({5, waitsForNothing ? 60u : 5000u});
    LMidiCommInterface::SetSendTimeout(c.fault == Fault::NeverComplete ? 60 : 5000);
    // Each slot gets its own pattern, slot 3 for example Pattern(4), while the model holds
    // Pattern(40). A program taken from the wrong slot is thus told from the right one and from no
    // change.
    const Block reply = Pattern(static_cast<std::uint8_t>(c.program + 1));
    m_kestrel->SetProgram(c.program, reply);
    m_kestrel->SetFault(c.fault);
    m_display.AnswerMessageBoxes({1});
    const Block model = Pattern(40);
    Block before{}, atReturn{}, after{};
    Variant shownBefore, shownAtReturn, shownAfter;
    std::size_t receivedBefore = 0;
    EXPECT_EQ(Run({[&](LApplication&) {
                       if (c.unplugged)
                           m_kestrel->Unplug();
                       SetModelBlock(model);
                   },
                   [&](LApplication& application) {
                       before = ModelBlock();
                       shownBefore = Panels().values[PadId(0)];
                       // The controller may have received messages earlier, so the checks below
                       // compare against this count.
                       receivedBefore = m_kestrel->GetReceived().size();
                       // right after the command: the box has closed, and no idle pass has run
                       auto returned = [&] {
                           atReturn = ModelBlock();
                           shownAtReturn = Panels().values[PadId(0)];
                           ThenLast([&](LApplication&) {
                               after = ModelBlock();
                               shownAfter = Panels().values[PadId(0)];
                           });
                       };
                       if (c.button)
                       {
                           // A click runs the whole exchange before it returns, box included, so
                           // the snapshot can follow directly. A menu command is only queued, and
                           // its snapshot has to wait behind it.
                           ClickNotification(application, c.button);
                           returned();
                       }
                       else
                       {
                           QueueMenuCommand(application, c.command);
                           AfterQueuedCommands(application, returned);
                       }
                   }},
                  false),
              0);
    const auto received = m_kestrel->GetReceived();
    EXPECT_EQ(BoxesText(), c.send ? (c.succeeds ? kSendOk : kSendFailed) : (c.succeeds ? kGetOk : kGetFailed));
    if (c.unplugged)
        EXPECT_EQ(received.size(), receivedBefore) << "nothing reaches a controller that is not there";
    else if (c.send && c.succeeds)
    {
        ASSERT_GT(received.size(), receivedBefore);
        EXPECT_EQ(received.back(), SimulatedKestrel::ProgramDump(static_cast<std::uint8_t>(c.program), model));
        EXPECT_EQ(m_kestrel->GetProgram(c.program), model);
    }
    else if (!c.send)
    {
        ASSERT_GT(received.size(), receivedBefore);
        // Checked for failed gets as well: the request did go out, and it was the answer that
        // failed.
        EXPECT_EQ(received.back(), SimulatedKestrel::ProgramRequest(static_cast<std::uint8_t>(c.program)));
    }
    EXPECT_EQ(before, model);
    EXPECT_TRUE(shownAtReturn == shownBefore) << "no panel changes before the box closed";
    if (!c.send && c.succeeds)
    {
        // The model already holds the reply when the command returns, while the panels still show
        // the old values; they catch up by the last snapshot.
        EXPECT_EQ(atReturn, reply);
        EXPECT_EQ(after, reply);
        EXPECT_FALSE(shownAfter == shownBefore) << "the panels show the program once the box closed";
    }
    else
    {
        EXPECT_EQ(after, model) << "a failed get and every send leave the model as it was";
        EXPECT_TRUE(shownAfter == shownBefore);
    }
}

// Six states of the controller times seven exchanges make 42 tests. Gets and sends each come from
// a menu and from a button, so both ways into the exchange meet every fault.
std::vector<ExchangeCase> ExchangeCases()
{
    const wchar_t* get0 = L"NID_MENU_FILE_GET_PRESET0_TO_DEVICE";
    const wchar_t* get2 = L"NID_MENU_FILE_GET_PRESET2_TO_DEVICE";
    const wchar_t* send0 = L"NID_MENU_FILE_SEND_PRESET0_TO_DEVICE";
    const wchar_t* send4 = L"NID_MENU_FILE_SEND_PRESET4_TO_DEVICE";
    // Getting and sending have separate outcomes because a send waits for no reply: a silent
    // controller fails a get and still takes a send. Only an absent controller or a transfer that
    // never completes fails both.
    const struct
    {
        const char* name;
        Fault fault;
        bool unplugged;
        bool getOk;
        bool sendOk;
    } controllers[] = {{"answering", Fault::None, false, true, true},
                       {"absent", Fault::None, true, false, false},
                       {"silent", Fault::NoReply, false, false, true},
                       {"short_reply", Fault::ShortReply, false, false, true},
                       {"send_never_completes", Fault::NeverComplete, false, false, false},
                       {"vanishing", Fault::Vanish, false, false, true}};
    std::vector<ExchangeCase> cases;
    for (const auto& k : controllers)
    {
        // The values go by position and must follow the field order of ExchangeCase. The last two
        // are both bool, so swapping them would compile and quietly test the wrong thing.
        cases.push_back({k.name, "get_ram_menu", false, 0, nullptr, get0, k.fault, k.unplugged, k.getOk});
        cases.push_back({k.name, "get_2_menu", false, 2, nullptr, get2, k.fault, k.unplugged, k.getOk});
        cases.push_back({k.name, "get_3_button", false, 3, "getProgram3", nullptr, k.fault, k.unplugged, k.getOk});
        cases.push_back({k.name, "send_ram_button", true, 0, "sendToRam", nullptr, k.fault, k.unplugged, k.sendOk});
        cases.push_back({k.name, "send_ram_menu", true, 0, nullptr, send0, k.fault, k.unplugged, k.sendOk});
        cases.push_back({k.name, "send_4_menu", true, 4, nullptr, send4, k.fault, k.unplugged, k.sendOk});
        cases.push_back({k.name, "send_1_button", true, 1, "sendProgram1", nullptr, k.fault, k.unplugged, k.sendOk});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EditorWindow, ProgramExchange, ::testing::ValuesIn(ExchangeCases()),
                         [](const ::testing::TestParamInfo<ExchangeCase>& info) {
                             // Gives names such as silent_get_3_button. They must be unique and
                             // made of letters, digits and underscores, or the test framework
                             // rejects them.
                             return std::string(info.param.controller) + "_" + info.param.name;
                         });

// The get blocks inside ClickNotification, so everything meant to happen during the wait is
// scripted on the display first. The script's last part lets the held reply go, which ends the
// wait; without it the get could only time out.
TEST_F(EditorWindow, a_get_that_waits_keeps_painting_starts_nothing_else_and_shows_the_wait_cursor)
{
    m_kestrel->SetFault(Fault::HeldReply);
    std::mutex mutex;
    std::condition_variable requested;
    int requests = 0;
    // Counts requests under the mutex, as the observer and the script that waits for it can be on
    // different threads.
    m_kestrel->SetRequestObserver([&](std::uint8_t) {
        std::lock_guard lock(mutex);
        ++requests;
        requested.notify_all();
    });
    m_kestrel->SetProgram(3, Pattern(9));
    m_display.AnswerMessageBoxes({1});
    std::string cursorDuringWait, cursorAfter;
    std::size_t paintsBefore = 0, paintsDuringWait = 0;
    bool requestSeen = false;
    Block afterGet{};
    Platform::WindowId window = 0;
    EXPECT_EQ(Run({[&](LApplication& application) {
                       window = MainWindowId(application);
                       paintsBefore = m_display.FindWindow(window)->presented.size();
                       // the script from here on runs while the get below waits
                       m_display.Then();
                       m_display.Expose(window, {0, 0, 200, 100});
                       for (int button : {0, 6})
                       {
                           m_display.Button(window, Platform::ButtonAction::Press, 1, ButtonCentre(button));
                           m_display.Button(window, Platform::ButtonAction::Release, 1, ButtonCentre(button));
                       }
                       m_display.Key(window, 'S', true, Platform::Modifier::Control);
                       m_display.Key(window, 'S', false, Platform::Modifier::Control);
                       m_display.Then();
                       // Runs after the clicks and keys above have been delivered, so its readings
                       // include their effect.
                       m_display.Call([&] {
                           {
                               std::unique_lock lock(mutex);
                               // The condition is checked before waiting, so a request that came
                               // earlier is not missed. The inner block frees the mutex before the
                               // clicks below, since the observer needs it for any further
                               // request.
                               requestSeen = requested.wait_for(lock, std::chrono::seconds(5), [&] { return requests > 0; });
                           }
                           cursorDuringWait = m_display.GetCursorName(m_display.FindWindow(window)->cursor);
                           paintsDuringWait = m_display.FindWindow(window)->presented.size();
                           EXPECT_TRUE(IsProgramExchangeRunning());
                           // Tries the two commands directly as well, past whatever the pointer
                           // clicks met. Both must be refused while the exchange runs.
                           ClickNotification(*GetEditorApplication(), "sendProgram1");
                           ClickNotification(*GetEditorApplication(), "getProgram2");
                           // Comes last, because the cursor, the paint count and the refused
                           // clicks all have to be observed while the reply is still held.
                           EXPECT_TRUE(m_kestrel->ReleaseHeldReply());
                       });
                       // Returns only after the reply has been released and the box answered, so
                       // the model and the cursor can be read on the next lines.
                       ClickNotification(application, "getProgram3");
                       afterGet = ModelBlock();
                       cursorAfter = m_display.GetCursorName(m_display.FindWindow(window)->cursor);
                   }}),
              0);
    EXPECT_TRUE(requestSeen);
    EXPECT_EQ(requests, 1) << "the clicks and the hot key during the wait started nothing";
    EXPECT_EQ(cursorDuringWait, "UI_CURSOR_WAIT");
    EXPECT_NE(cursorAfter, "UI_CURSOR_WAIT");
    EXPECT_GT(paintsDuringWait, paintsBefore) << "the exposed part was painted during the wait";
    EXPECT_EQ(BoxesText(), kGetOk) << "Ctrl+S during the wait opened no chooser";
    EXPECT_EQ(afterGet, Pattern(9));
    // The single message is the get's own request.
    EXPECT_EQ(m_kestrel->GetReceived().size(), 1u) << "the send buttons during the wait sent nothing";
}

} // namespace
} // namespace EditorWindowTest

namespace EditorWindowTest
{
namespace
{

// Goes through real pointer events, not ClickNotification, so it also covers finding the button
// under the pointer. Button index 2 belongs to slot 3.
TEST_F(EditorWindow, a_pointer_click_on_a_program_bank_button_sends_that_slot)
{
    m_display.AnswerMessageBoxes({1});
    Block model{};
    // The empty second step keeps the run going until the events of the first have been handled.
    EXPECT_EQ(RunChained({[&](VX::LApplication& application) {
                              SetModelBlock(Pattern(60));
                              model = ModelBlock();
                              const auto window = MainWindowId(application);
                              m_display.Move(window, ButtonCentre(2));
                              m_display.Button(window, VX::Platform::ButtonAction::Press, 1, ButtonCentre(2));
                              m_display.Button(window, VX::Platform::ButtonAction::Release, 1, ButtonCentre(2));
                          },
                          [&](VX::LApplication&) {}}),
              0);
    EXPECT_EQ(m_kestrel->GetProgram(3), model);
    EXPECT_EQ(BoxesText(), kSendOk);
}

} // namespace
} // namespace EditorWindowTest
