// The device view's file and help commands in the running editor, with the desktop's helper
// programs played by scripts: program files opened and saved from the menu and the hot keys,
// the user guide, About and Exit.
#include "EditorWindowSupport.h"

#include "framework/controlbase/LDialog.h"
#include "platform/SharedLibrary.h"
#include "platform/testing/FakeFileChoosers.h"
#include "platform/testing/ProcessLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace EditorWindowTest
{
namespace
{

using namespace VX;
using Platform::Testing::FakeHelperPrograms;
using Platform::Testing::ScopedEnvironment;
using Platform::Testing::TempFolder;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the test and not as an exception.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class EditorCommands : public EditorWindow
{
protected:
    // The result code is dropped, so a failed read is noticed only through the text that comes
    // back.
    String LastFolder(LApplication& application)
    {
        String folder;
        (void)application.GetIniFileManager()->GetString(application.GetSettingsFile(1), String(L"PresetLastFolderPath"),
                                                         String(), folder);
        return folder;
    }
    void PressCtrl(LApplication& application, char key)
    {
        const Platform::WindowId window = MainWindowId(application);
        m_display.Key(window, static_cast<std::uint32_t>(key), true, Platform::Modifier::Control);
        m_display.Key(window, static_cast<std::uint32_t>(key), false, Platform::Modifier::Control);
    }

    // Declared first and so set first: the session bus address leads to a path that does not exist
    // before the helper scripts are set up, and the choosers are then played by those scripts.
    ScopedEnvironment m_noBus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vx-test-bus"};
    FakeHelperPrograms m_helpers;
    TempFolder m_files;
};

// The six chooser answers below are used up in order by the steps: save from the menu, save by
// Ctrl+S, a cancelled save, a cancelled open, open by Ctrl+O, open from the menu. Adding or moving
// a command in a step shifts every later answer.
TEST_F(EditorCommands, programs_are_saved_and_opened_from_the_menu_and_the_hot_keys)
{
    const std::string saved = m_files.Path() + "/Lead.kestrel2";
    const std::string old = m_files.Path() + "/Old.kestrel2";
    const std::string damaged = m_files.Path() + "/Damaged.kestrel2";
    std::ofstream(old, std::ios::binary) << "the old file";
    // The length is given because a string built from the bare literal would end at its first zero
    // byte.
    std::ofstream(damaged, std::ios::binary) << std::string("\x01\0\0\0\0", 5);
    // The arguments are the program, what it prints, its exit status and the number of the call it
    // answers, counted from 0. A status of 1 with no output plays a cancelled chooser.
    m_helpers.Add("zenity", saved + "\n", 0, 0);                      // save, menu
    // The path goes through Old.kestrel2, a plain file and not a folder, so nothing can be created
    // there whatever rights the test runs with. It also makes that file's path the folder the
    // program stores.
    m_helpers.Add("zenity", old + "/unwritable.kestrel2\n", 0, 1);   // save, Ctrl+S: fails
    m_helpers.Add("zenity", "", 1, 2);                                // save cancelled
    m_helpers.Add("zenity", "", 1, 3);                                // open cancelled
    m_helpers.Add("zenity", saved + "\n", 0, 4);                      // open, Ctrl+O
    m_helpers.Add("zenity", damaged + "\n", 0, 5);                    // open, menu: damaged
    // One answer for the failed save and one for the damaged file.
    m_display.AnswerMessageBoxes({1, 1});
    const wchar_t* save = L"NID_MENU_FILE_SAVE_PRESET_TO_FILE";
    const wchar_t* open = L"NID_MENU_FILE_LOAD_PRESET_FROM_FILE";
    int validations[3] = {};
    std::size_t boxesAfterCancels = 0;
    String folderAfterFailedSave, folderAfterCancels;
    Block afterOpen{}, afterDamaged{};
    // Each step queues its commands and the next step reads what they did, so a result must not be
    // read in the step that queued the command.
    EXPECT_EQ(RunChained({[&](LApplication& application) {
                       const RCPtr<LControl> entry = Find(application, {"viewDevice", "entry"});
                       ASSERT_TRUE(entry);
                       (void)entry->SetFocus(true);
                       // An assertion that fails in here leaves only this step, not the test. The
                       // focus matters because the save is expected to make the focused entry take
                       // its text.
                       ASSERT_EQ(application.GetMainWindow()->GetRootWindow()->GetFocusControl(), entry);
                       SetModelBlock(Pattern(50));
                       // Set to zero so that only validations caused by the saves are counted.
                       Panels().entryValidations = 0;
                       QueueMenuCommand(application, save);
                   },
                   [&](LApplication& application) {
                       validations[0] = Panels().entryValidations;
                       PressCtrl(application, 'S');
                   },
                   [&](LApplication& application) {
                       validations[1] = Panels().entryValidations;
                       folderAfterFailedSave = LastFolder(application);
                       QueueMenuCommand(application, save);
                       QueueMenuCommand(application, open);
                   },
                   [&](LApplication& application) {
                       // Read after both cancels: the one box so far must be that of the failed
                       // Ctrl+S save.
                       boxesAfterCancels = m_display.GetMessageBoxes().size();
                       folderAfterCancels = LastFolder(application);
                       // Differs from the saved Pattern(50), so finding Pattern(50) after Ctrl+O
                       // proves that the values came from the file.
                       SetModelBlock(Pattern(51));
                       PressCtrl(application, 'O');
                   },
                   [&](LApplication& application) {
                       afterOpen = ModelBlock();
                       // The model holds Pattern(50) from the open before, which the damaged file
                       // must leave in place.
                       QueueMenuCommand(application, open);
                   },
                   [&](LApplication&) { afterDamaged = ModelBlock(); }}),
              0);
    const auto calls = m_helpers.GetCalls("zenity");
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_GE(validations[0], 1) << "the entry took its text before the save from the menu";
    EXPECT_GT(validations[1], validations[0]) << "and before the save from Ctrl+S";
    EXPECT_NE(std::find(calls[1].begin(), calls[1].end(), "--save"), calls[1].end()) << "Ctrl+S saves";
    // Guards the next check, which an empty argument list would pass too: with no arguments the
    // search returns begin, and this line fails.
    EXPECT_NE(std::find(calls[4].begin(), calls[4].end(), "--save"), calls[4].begin());
    EXPECT_EQ(std::find(calls[4].begin(), calls[4].end(), "--save"), calls[4].end()) << "Ctrl+O opens";
    // Only the size is checked here; the content is proved by the Ctrl+O open that brings
    // Pattern(50) back.
    EXPECT_EQ(ReadBytes(saved).size(), 2192u);
    EXPECT_EQ(ReadBytes(old), "the old file") << "the failed save left the old file as it was";
    EXPECT_EQ(ToUtf8(folderAfterFailedSave), old) << "a failed save still stores its folder";
    EXPECT_EQ(boxesAfterCancels, 1u) << "the cancels showed nothing";
    EXPECT_EQ(ToUtf8(folderAfterCancels), old) << "and stored nothing";
    EXPECT_EQ(afterOpen, Pattern(50));
    EXPECT_EQ(afterDamaged, Pattern(50)) << "a damaged file changes no value";
    EXPECT_EQ(BoxesText(), "[Save Program Error | The program could not be saved. The file on disk was not changed. | 16]"
                           "[Program File Load | Program file is not compatible with this vesion of the program editor "
                           "| 16]");
}

// A plain read of a pipe blocks for as long as a writer holds it open and sends nothing, which
// would freeze the editor. The test holds such a writer and leaves it to a second thread to break
// the wait.
TEST_F(EditorCommands, a_pipe_chosen_to_open_is_refused_at_once_and_changes_nothing)
{
    const std::string pipe = m_files.Path() + "/Pipe.kestrel2";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Read and write, so this open needs no reader: a writer that keeps the pipe and sends nothing.
    const int writer = ::open(pipe.c_str(), O_RDWR | O_CLOEXEC);
    // The last fatal check before the thread starts. A return between there and the join would
    // destroy a joinable std::thread, which ends the whole test program.
    ASSERT_GE(writer, 0);
    m_helpers.Add("zenity", pipe + "\n", 0);
    m_display.AnswerMessageBoxes({1});
    // Must be fulfilled exactly once, since a second set_value throws. The second step does it, or
    // the code after the run if that step was never reached.
    std::promise<void> answered;
    std::atomic<bool> stuck{false};
    // Should the open wait for the writer, the writer goes after a while and the test fails
    // instead of hanging.
    std::thread watchdog([&stuck, writer, done = answered.get_future()] {
        if (done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout)
        {
            // Set before the writer is closed here, so that the test knows not to close the same
            // descriptor again. Closing it gives a waiting reader its end of file.
            stuck = true;
            ::close(writer);
        }
    });
    bool reached = false;
    Block after{};
    EXPECT_EQ(RunChained({[&](LApplication& application) {
                              SetModelBlock(Pattern(60));
                              QueueMenuCommand(application, L"NID_MENU_FILE_LOAD_PRESET_FROM_FILE");
                          },
                          [&](LApplication&) {
                              reached = true;
                              answered.set_value();
                              after = ModelBlock();
                          }}),
              0);
    if (!reached)
        answered.set_value();
    // Joined before stuck decides who closes the writer; after this the watchdog can no longer
    // change it.
    watchdog.join();
    if (!stuck)
        ::close(writer);
    EXPECT_FALSE(stuck) << "the open waited for the pipe's writer";
    EXPECT_EQ(after, Pattern(60)) << "a refused file changes no value";
    EXPECT_EQ(BoxesText(), "[Program File Load | Program file is not compatible with this vesion of the program editor "
                           "| 16]");
}

// Stands in for the application's modal runner: it notes the control it is given and returns 1 at
// once, so no dialog waits for a user. The two lists grow together, so the same index in both
// means the same run.
class ModalRecorder : public IModalRunner
{
public:
    std::int32_t RunModal(const ConstRCPtr<LControl>& control) override
    {
        names.push_back(ToUtf8(control->GetName()));
        isDialog.push_back(dynamic_cast<const LDialog*>(control.Get()) != nullptr);
        return 1;
    }
    std::vector<std::string> names;
    std::vector<bool> isDialog;
};

// The recorder lives on this test's stack, so the previous runner has to be back in place before
// the test returns. The second step does that before it queues the exit, when both About commands
// have already run.
TEST_F(EditorCommands, about_runs_a_new_modal_dialog_each_time_and_exit_ends_the_program)
{
    ModalRecorder recorder;
    IModalRunner* previous = nullptr;
    EXPECT_EQ(RunChained({[&](LApplication& application) {
                              // in place of the application's runner for the time of the test
                              previous = ModalRunner::Install(&recorder);
                              QueueMenuCommand(application, L"NID_MENU_HELP_ABOUT_REQ");
                              QueueMenuCommand(application, L"NID_MENU_HELP_ABOUT_REQ");
                          },
                          [&](LApplication& application) {
                              ModalRunner::Install(previous);
                              // The false below keeps the run from ending the program by itself,
                              // so a run that returns at all shows that the exit command worked.
                              QueueMenuCommand(application, L"NID_MENU_FILE_EXIT_REQ");
                          }},
                         false),
              0)
        << "the exit command alone ended the program";
    EXPECT_EQ(recorder.names, (std::vector<std::string>{"dialogAbout", "dialogAbout"}));
    EXPECT_EQ(recorder.isDialog, (std::vector<bool>{true, true}));
}

// The guide beside the executable is this test's while it holds the lock: tests run side by side.
TEST_F(EditorCommands, the_user_guide_is_opened_from_beside_the_executable_without_waiting_for_its_opener)
{
    // The first opener reports success and the second fails with status 4. The command given while
    // the guide is missing must start no opener, or it would use up the first answer.
    m_helpers.Add("xdg-open", "", 0, 0);
    m_helpers.Add("xdg-open", "", 4, 1);
    m_helpers.AddGate("xdg-open"); // each call answers only when the test lets it
    std::string folder = Platform::GetExecutableFolder();
    // Drops trailing slashes so that the expected path has a single one before the name:
    // "/opt/app//" becomes "/opt/app". The size test keeps a bare "/" from becoming empty.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string guide = folder + "/Kestrel II Program Editor - User Guide - v1.1.pdf";
    // The folder is part of the lock's name, so only tests that share an executable folder wait
    // for each other. It is taken before the check that no guide exists, which another test's
    // guide would otherwise fail.
    const Platform::Testing::ProcessLock guideLock("user-guide" + folder);
    ASSERT_FALSE(std::filesystem::exists(guide)) << "the test puts the guide there itself";
    const std::filesystem::path current = std::filesystem::current_path();
    // Puts a file of the same name in the current folder, so a lookup relative to it would pick
    // the decoy. The calls checked at the end must name the full path beside the executable.
    std::filesystem::current_path(m_files.Path());
    std::ofstream(m_files.Path() + "/Kestrel II Program Editor - User Guide - v1.1.pdf") << "a decoy";
    m_display.AnswerMessageBoxes({1, 1});
    std::size_t boxesWhenMissing = 0, boxesWhileOpening = 0;
    bool failureShown = false;
    EXPECT_EQ(RunChained({[&](LApplication& application) {
                              QueueMenuCommand(application, L"NID_MENU_HELP_OPEN_USERGUIDE_REQ");
                          },
                          [&](LApplication& application) {
                              boxesWhenMissing = m_display.GetMessageBoxes().size();
                              // The temporary stream closes at the end of the statement, so the
                              // guide is on disk before the command is queued.
                              std::ofstream(guide) << "the guide";
                              QueueMenuCommand(application, L"NID_MENU_HELP_OPEN_USERGUIDE_REQ");
                          },
                          [&](LApplication& application) {
                              // The command has returned while its opener still waits.
                              m_helpers.OpenGate("xdg-open");
                              QueueMenuCommand(application, L"NID_MENU_HELP_OPEN_USERGUIDE_REQ");
                          },
                          [&](LApplication& application) {
                              boxesWhileOpening = m_display.GetMessageBoxes().size();
                              m_helpers.OpenGate("xdg-open");
                              // Keeps the window system running until the second opener's failure
                              // has reached a box and no child process is left. Either condition
                              // alone could hold too early.
                              failureShown = application.GetWindowSystem()->RunUntil([&] {
                                  return m_display.GetMessageBoxes().size() == 2 &&
                                         Platform::Testing::ChildProcesses().empty();
                              });
                          }}),
              0);
    // Cleaned up before the checks and while the lock is still held, so the next holder finds no
    // guide. The old current folder is restored before the temporary one goes away.
    std::filesystem::remove(guide);
    std::filesystem::current_path(current);
    EXPECT_EQ(boxesWhenMissing, 1u);
    EXPECT_EQ(boxesWhileOpening, 1u) << "the opener that answered success showed nothing";
    EXPECT_TRUE(failureShown) << "no box for the opener's failure, or an opener left unreaped: "
                              << ::testing::PrintToString(Platform::Testing::ChildProcesses());
    const std::string box = "[Open User Guide Failed | The user guide failed to open.\n" + guide + " | 0]";
    EXPECT_EQ(BoxesText(), box + box) << "the box names the guide, missing or not opened";
    EXPECT_EQ(m_helpers.GetCalls("xdg-open"), (std::vector<std::vector<std::string>>{{guide}, {guide}}));
}

} // namespace
} // namespace EditorWindowTest
