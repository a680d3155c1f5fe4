// The file choosers as helper programs (fake zenity, kdialog and xdg-open scripts first on
// PATH), the order they are tried in, and the file URIs the portal answers.

#include "platform/FileChooser.h"
#include "platform/WindowSystem.h"
#include "platform/linux/FileChooserBackends.h"
#include "platform/linux/HelperProcess.h"
#include "platform/testing/FakeDisplay.h"
#include "platform/testing/FakeFileChoosers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <iterator>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace VX::Platform;
using VX::Platform::Testing::FakeDisplay;
using VX::Platform::Testing::FakeHelperPrograms;
using VX::Platform::Testing::ScopedEnvironment;

namespace
{
// No session bus: the portal is unavailable and the helpers are tried.
struct NoBus
{
    // The value is set in the member's initializer, so a test just declares a NoBus before it
    // calls RunFileChooser.
    ScopedEnvironment address{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vx-test-bus"};
};

// The request the tests start from; they change single fields for their case. The mode is left at
// its default, which opens a file.
FileChooserRequest OpenRequest()
{
    FileChooserRequest request;
    request.title = "Select Program File";
    request.filters = {{"Kestrel II Program Editor (*.kestrel2)", {"*.kestrel2"}}, {"All Files (*.*)", {"*.*"}}};
    request.folder = "/home/user/programs";
    request.parent = 0x1a00003;
    return request;
}
} // namespace

TEST(FileChooserArguments, zenity_gets_title_owner_start_folder_and_filters_with_every_file_as_star)
{
    const auto args = Detail::ZenityArguments(OpenRequest());
    // The owner 0x1a00003 is passed in decimal, 27262979. The slash at the end of the start folder
    // marks it as a folder with no file name chosen. The pattern *.* becomes *, as file names here
    // need not contain a dot.
    const std::vector<std::string> expected{"--file-selection",
                                            "--title=Select Program File",
                                            "--modal",
                                            "--attach=27262979",
                                            "--filename=/home/user/programs/",
                                            "--file-filter=Kestrel II Program Editor (*.kestrel2) | *.kestrel2",
                                            "--file-filter=All Files (*.*) | *"};
    EXPECT_EQ(args, expected);
}

TEST(FileChooserArguments, zenity_save_offers_the_name_and_confirms_overwriting)
{
    FileChooserRequest request = OpenRequest();
    request.mode = FileChooserMode::Save;
    request.name = "Untitled";
    // Without an owner neither --modal nor --attach may appear in the list below.
    request.parent = 0;
    const auto args = Detail::ZenityArguments(request);
    // The offered name is joined to the folder, so here the file name argument does not end in a
    // slash.
    const std::vector<std::string> expected{"--file-selection",
                                            "--title=Select Program File",
                                            "--save",
                                            "--confirm-overwrite",
                                            "--filename=/home/user/programs/Untitled",
                                            "--file-filter=Kestrel II Program Editor (*.kestrel2) | *.kestrel2",
                                            "--file-filter=All Files (*.*) | *"};
    EXPECT_EQ(args, expected);
}

TEST(FileChooserArguments, kdialog_takes_its_filter_list_as_pattern_bar_description_lines)
{
    FileChooserRequest request = OpenRequest();
    request.multiple = true;
    const auto args = Detail::KdialogArguments(request);
    // Unlike zenity, kdialog takes options and their values as separate arguments. All filters go
    // into one argument with a line for each, pattern first. With --separate-output the chosen
    // paths come one per line.
    const std::vector<std::string> expected{"--title",
                                            "Select Program File",
                                            "--attach",
                                            "27262979",
                                            "--getopenfilename",
                                            "/home/user/programs/",
                                            "*.kestrel2|Kestrel II Program Editor (*.kestrel2)\n*|All Files (*.*)",
                                            "--multiple",
                                            "--separate-output"};
    EXPECT_EQ(args, expected);
}

TEST(FileChooserHelpers, zenity_answers_one_path_or_several_and_exit_codes_tell_cancel_from_failure)
{
    NoBus noBus;
    struct Case
    {
        bool multiple;
        std::string output;
        int status;
        FileChooserStatus expected;
        std::vector<std::string> paths;
    };
    // Several paths are separated by the byte 0x1e, so a bar within a name, as in th|ree, does not
    // split it. Exit status 1 is a cancel and 5 a failure. Status 0 is not enough for success: an
    // empty answer or a path that is not absolute fails as well.
    const Case cases[] = {
        {false, "/home/user/a b.kestrel2\n", 0, FileChooserStatus::Chosen, {"/home/user/a b.kestrel2"}},
        {true, "/p/one\x1e/p/two\x1e/p/th|ree\n", 0, FileChooserStatus::Chosen, {"/p/one", "/p/two", "/p/th|ree"}},
        {false, "", 1, FileChooserStatus::Cancelled, {}},
        {false, "", 5, FileChooserStatus::Failed, {}},
        {false, "relative/name\n", 0, FileChooserStatus::Failed, {}},
        {false, "\n", 0, FileChooserStatus::Failed, {}},
    };
    for (const Case& c : cases)
    {
        FakeHelperPrograms helpers;
        helpers.Add("zenity", c.output, c.status);
        FileChooserRequest request = OpenRequest();
        request.multiple = c.multiple;
        // Null stands for having no window system, so no event loop is served during the wait.
        const FileChooserResult result = RunFileChooser(request, nullptr);
        EXPECT_EQ(result.status, c.expected) << c.output << " / " << result.detail;
        EXPECT_EQ(result.paths, c.paths) << c.output;
        EXPECT_EQ(result.chooser, "zenity");
        // This must stop the test when it fails, as the next line takes the first call without
        // asking. It also shows that the chooser ran just once.
        ASSERT_EQ(helpers.GetCalls("zenity").size(), 1u);
        const auto args = helpers.GetCalls("zenity")[0];
        EXPECT_EQ(std::count(args.begin(), args.end(), "--multiple"), c.multiple ? 1 : 0);
    }
}

TEST(FileChooserHelpers, kdialog_is_tried_when_zenity_is_missing)
{
    NoBus noBus;
    FakeHelperPrograms helpers;
    // The answer holds one path per line, as --separate-output asks for, where zenity uses its own
    // separator.
    helpers.Add("kdialog", "/x/one\n/x/two\n", 0);
    FileChooserRequest request = OpenRequest();
    request.multiple = true;
    const FileChooserResult result = RunFileChooser(request, nullptr);
    EXPECT_EQ(result.status, FileChooserStatus::Chosen);
    EXPECT_EQ(result.chooser, "kdialog");
    EXPECT_EQ(result.paths, (std::vector<std::string>{"/x/one", "/x/two"}));
    EXPECT_EQ(helpers.GetCalls("kdialog").size(), 1u);
}

TEST(FileChooserHelpers, a_cancel_or_failure_does_not_fall_through_to_the_next_chooser)
{
    NoBus noBus;
    FakeHelperPrograms helpers;
    helpers.Add("zenity", "", 1);
    // This one would answer with a path, so trying the next chooser after a cancel would show both
    // in the status and in the recorded calls.
    helpers.Add("kdialog", "/x/one\n", 0);
    EXPECT_EQ(RunFileChooser(OpenRequest(), nullptr).status, FileChooserStatus::Cancelled);
    EXPECT_TRUE(helpers.GetCalls("kdialog").empty());
}

TEST(FileChooserHelpers, with_nothing_installed_the_answer_is_unavailable_with_every_reason)
{
    NoBus noBus;
    // No program is added, so each way of asking fails. The detail must then gather the reason of
    // the portal and of both helpers, not just the last one.
    FakeHelperPrograms helpers;
    const FileChooserResult result = RunFileChooser(OpenRequest(), nullptr);
    EXPECT_EQ(result.status, FileChooserStatus::Unavailable);
    EXPECT_NE(result.detail.find("no session bus"), std::string::npos) << result.detail;
    EXPECT_NE(result.detail.find("zenity is not installed"), std::string::npos) << result.detail;
    EXPECT_NE(result.detail.find("kdialog is not installed"), std::string::npos) << result.detail;
}

TEST(FileChooserHelpers, without_a_display_the_helpers_are_not_started)
{
    NoBus noBus;
    FakeHelperPrograms helpers;
    helpers.Add("zenity", "/x\n", 0);
    // A helper could reach a screen through X11 or through Wayland, so both variables are taken
    // away. The zenity added above is there to be found and must still not be started.
    ScopedEnvironment display("DISPLAY", nullptr);
    ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
    EXPECT_EQ(RunFileChooser(OpenRequest(), nullptr).status, FileChooserStatus::Unavailable);
    EXPECT_TRUE(helpers.GetCalls("zenity").empty());
}

TEST(FileChooserHelpers, a_relative_start_folder_is_made_absolute_for_the_helper)
{
    NoBus noBus;
    FakeHelperPrograms helpers;
    // The exit status of a cancel will do, since the test looks at the arguments and not at the
    // answer.
    helpers.Add("zenity", "", 1);
    FileChooserRequest request = OpenRequest();
    request.folder = ".";
    RunFileChooser(request, nullptr);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(helpers.GetCalls("zenity").size(), 1u);
    const auto args = helpers.GetCalls("zenity")[0];
    // The dot must be resolved to the test's own working directory, with the closing slash of a
    // folder and no dot left in the path.
    EXPECT_NE(std::find(args.begin(), args.end(), "--filename=" + std::string(cwd) + "/"), args.end());
}

TEST(FileChooserWait, the_loop_keeps_painting_and_holds_input_back_while_the_chooser_runs)
{
    NoBus noBus;
    FakeHelperPrograms helpers;
    helpers.Add("zenity", "/x/chosen\n", 0);
    // The gate holds the helper back until it is opened, so the chooser cannot answer before the
    // loop has done its part.
    helpers.AddGate("zenity");

    FakeDisplay display;
    // The display is a fake but the helper is a real process, so waiting for it takes real time.
    display.AllowRealWaits(5000);
    auto system = display.CreateSystem();
    struct Events : IWindowEvents
    {
        FakeHelperPrograms* helpers = nullptr;
        int paints = 0;
        int keys = 0;
        void OnPaint(const PaintEvent&) override
        {
            // The first paint opens the gate, once. The pointer is null until the window has been
            // set up, so paints from showing it cannot let the helper go early.
            if (++paints == 1 && helpers)
                helpers->OpenGate("zenity");
        }
        void OnKey(const KeyEvent&) override { ++keys; }
    } events;
    std::unique_ptr<Window> window;
    WindowOptions options;
    ASSERT_EQ(system->CreateWindow(options, events, window), WindowStatus::Ok);
    window->Show(ShowCommand::ShowNormal);
    system->RunPending();
    // Set back after RunPending, so that the count below holds just the paints made while the
    // chooser runs.
    events.paints = 0;
    events.helpers = &helpers;

    // Painting during the wait is what lets the chooser answer.
    display.Key(window->GetId(), 0x41, true);
    window->InvalidateAll();
    // The system is handed in so that its events are served during the wait. A wait that did not
    // paint would leave the gate shut and the helper without an answer.
    const FileChooserResult result = RunFileChooser(OpenRequest(), system.get());
    EXPECT_EQ(result.status, FileChooserStatus::Chosen);
    EXPECT_EQ(result.paths, std::vector<std::string>{"/x/chosen"});
    EXPECT_EQ(events.paints, 1);
    // The key was queued before the chooser started and must not reach the window while it runs.
    EXPECT_EQ(events.keys, 0);
    window.reset();
}

TEST(FileChooserWait, a_quit_during_the_chooser_ends_it_as_cancelled_and_stays_pending)
{
    NoBus noBus;
    FakeHelperPrograms helpers;
    helpers.Add("zenity", "/x/never\n", 0);
    // This gate is never opened, so nothing but the quit can end the wait.
    helpers.AddGate("zenity");
    FakeDisplay display;
    display.AllowRealWaits(5000);
    auto system = display.CreateSystem();
    // The posted call runs when events are served, which first happens inside RunFileChooser, so
    // the quit arrives in the middle of the wait.
    system->Post([&] { system->Quit(3); });
    const FileChooserResult result = RunFileChooser(OpenRequest(), system.get());
    EXPECT_EQ(result.status, FileChooserStatus::Cancelled);
    // The chooser must not use the quit up: the program's own loop still has to see it and end.
    EXPECT_TRUE(system->IsQuitPending());
}

TEST(DesktopOpen, xdg_open_gets_the_target_alone_and_its_status_decides)
{
    struct Case
    {
        int status;
        bool expected;
    };
    // Only exit status 0 counts as opened.
    for (const Case c : {Case{0, true}, Case{2, false}, Case{4, false}})
    {
        FakeHelperPrograms helpers;
        helpers.Add("xdg-open", "", c.status);
        EXPECT_EQ(OpenWithDesktop("/docs/User Guide; rm -rf ~.pdf", nullptr), c.expected) << c.status;
        ASSERT_EQ(helpers.GetCalls("xdg-open").size(), 1u);
        // The spaces, the semicolon and the tilde arrive unchanged in a single argument, which
        // shows that no shell reads the target.
        EXPECT_EQ(helpers.GetCalls("xdg-open")[0], std::vector<std::string>{"/docs/User Guide; rm -rf ~.pdf"});
    }
}

TEST(DesktopOpen, a_missing_xdg_open_fails_and_a_handler_still_busy_counts_as_opened)
{
    {
        // The block ends this empty set of helpers before the next one, which does have xdg-open,
        // is made.
        FakeHelperPrograms helpers;
        EXPECT_FALSE(OpenWithDesktop("https://example.org/", nullptr));
    }
    FakeHelperPrograms helpers;
    helpers.Add("xdg-open", "", 0);
    helpers.AddGate("xdg-open"); // never opened: the handler stays in the foreground
    // The last argument limits the wait. When it runs out with the program still running, the
    // target counts as opened.
    EXPECT_TRUE(OpenWithDesktop("/docs/guide.pdf", nullptr, 100));
    // Lets the waiting helper come to its end.
    helpers.OpenGate("xdg-open");
}

TEST(FileUri, local_file_uris_decode_and_others_are_refused)
{
    struct Case
    {
        const char* uri;
        const char* path;
    };
    // An empty path means refused. An escape cut short or without hex digits is refused, and so is
    // %00, since a path cannot hold a zero byte. The host may be empty or localhost.
    const Case cases[] = {
        {"file:///home/u/a%20b.kestrel2", "/home/u/a b.kestrel2"},
        {"file://localhost/tmp/x", "/tmp/x"},
        {"file:///t/%C3%A9t%C3%A9", "/t/\xC3\xA9t\xC3\xA9"},
        {"file:///bad%2", ""},
        {"file:///bad%zz", ""},
        {"file:///nul%00byte", ""},
        {"https://example.org/a", ""},
        {"file://otherhost/a", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileUriToPath(c.uri), c.path) << c.uri;
    // There and back again, with the characters that mean something in a URI: an unescaped ? or #
    // would end the path and a bare % would start an escape.
    EXPECT_EQ(FileUriToPath(PathToFileUri("/a b/%c?#\xC3\xA9")), "/a b/%c?#\xC3\xA9");
}

namespace
{
// Starts a helper that ignores SIGTERM, terminates it and answers whether it was killed.
::testing::AssertionResult TerminatesAHelperIgnoringTheRequest(bool expectProcessDescriptor)
{
    Detail::HelperProcess process;
    // An ignored signal stays ignored across exec, so sleep, which takes the place of the shell,
    // does not react to SIGTERM either. The word ready is printed after the trap is set.
    if (process.Start("/bin/sh", {"sh", "-c", "trap '' TERM; echo ready; exec /bin/sleep 30"}, true) != 0)
        return ::testing::AssertionFailure() << "not started";
    // A negative timeout means that the end of the process shows on a descriptor. Without one the
    // caller has to look again after a time, so the timeout is not negative.
    if ((process.GetTimeoutMs() < 0) != expectProcessDescriptor)
        return ::testing::AssertionFailure() << "process descriptor " << (expectProcessDescriptor ? "missing" : "present");
    // Terminating before the trap is set would end the shell at once and prove nothing. The loop
    // gives up after 500 rounds of at most 10 ms, about 5 seconds, or when the helper ends.
    for (int i = 0; i < 500 && process.GetOutput().find("ready") == std::string::npos && !process.HasEnded(); ++i)
    {
        std::vector<pollfd> fds;
        for (int fd : process.GetDescriptors())
            fds.push_back({fd, POLLIN, 0});
        // Waits for output, and Process then takes it in. The list of descriptors is fetched anew
        // in each round.
        poll(fds.data(), fds.size(), 10);
        process.Process();
    }
    if (process.GetOutput().find("ready") == std::string::npos)
        return ::testing::AssertionFailure() << "the helper never got ready";
    process.Terminate(50);
    // A process ended by a signal reports 128 plus its number, here 128 + 9 = 137. Any other
    // status means that it did not take SIGKILL to end it.
    if (!process.HasEnded() || process.GetExitStatus() != 128 + SIGKILL)
        return ::testing::AssertionFailure() << "ended " << process.HasEnded() << ", status " << process.GetExitStatus();
    return ::testing::AssertionSuccess();
}
} // namespace

TEST(HelperProcess, a_helper_that_ignores_the_termination_request_is_killed_after_the_grace)
{
    EXPECT_TRUE(TerminatesAHelperIgnoringTheRequest(true));
}

// Where the kernel or a sandbox refuses process descriptors, the grace is still kept. Run in a
// child process with pidfd_open refused, and given up on (killed) when it hangs.
TEST(HelperProcess, without_a_process_descriptor_the_grace_is_kept_too)
{
    // A seccomp filter cannot be taken off again, so it is put on in a child and the later tests
    // keep their system calls.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Loads the number of the system call. On pidfd_open it goes on to the next line, which
        // answers ENOSYS as a kernel without the call would; for other numbers it skips that line
        // and lets the call through.
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
        // An unprivileged process may install a filter only after giving up new privileges, so
        // this order matters. Exit status 2 tells a failed setup from a failed check, which gives
        // 1.
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            _exit(2);
        // Leaves by _exit so that the child does not carry on with the parent's tests or run its
        // exit handlers.
        _exit(TerminatesAHelperIgnoringTheRequest(false) ? 0 : 1);
    }
    int status = 0;
    pid_t done = 0;
    // With WNOHANG, 0 means still running. 500 rounds of 10 ms give the child about 5 seconds.
    for (int i = 0; i < 500 && (done = waitpid(child, &status, WNOHANG)) == 0; ++i)
        usleep(10000);
    if (done == 0)
    {
        // The child is killed and then waited for, so it does not remain as a zombie. FAIL comes
        // last because it leaves the test.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "Terminate waited without end";
    }
    // The exit status has a meaning only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
