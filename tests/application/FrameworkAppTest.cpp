// The program's life cycle on the in-process display: the start-up chain, the idle hook, the
// exit request, a later instance handing over its command line, start-up failures and teardown.
#include "framework/application/FrameworkMain.h"
#include "framework/core/File.h"
#include "framework/render/Color.h"
#include "framework/window/WindowPlacementRecord.h"
#include "framework/core/Notification.h"
#include "framework/core/NotificationCenter.h"
#include "framework/core/NotificationDistributor.h"
#include "platform/Files.h"
#include "platform/RegistryStore.h"
#include "platform/Resources.h"
#include "platform/TextFonts.h"
#include "platform/testing/CapturingDebugOutput.h"
#include "platform/testing/FakeDisplay.h"
#include "platform/testing/FakeSplashDisplay.h"
#include "platform/testing/MemoryRegistryStore.h"
#include "platform/testing/PngEncoder.h"
#include "platform/testing/ScopedEnvironment.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{

using VX::Platform::Testing::FakeDisplay;
using VX::Platform::Testing::ScopedEnvironment;
using VX::Platform::Testing::TempFolder;

// Holds one entry with the prefix "GHK." and one with "GHK_WIN.", so that the first test can tell
// which of the two turns into a global hot key.
const char* const kAppStrings = R"(<?xml version="1.0" encoding="UTF-8"?>
<Vexar_StringTable_Definitions>
  <Application Name="PresetEditor">
    <StringTable ID="|PresetEditor">
      <String ID="GHK.NID_EDIT_DELETE_REQ"><Locale LCID="0x0009">VKEY_DELETE</Locale></String>
      <String ID="GHK_WIN.NID_EDIT_COPY_REQ"><Locale LCID="0x0009">Ctrl+VKEY_C</Locale></String>
    </StringTable>
  </Application>
</Vexar_StringTable_Definitions>)";

// The error box shows these texts only when the start got far enough to load them. The failure
// tests compare the box with them to see which wording was in use.
const char* const kFrameworkStrings = R"(<?xml version="1.0" encoding="UTF-8"?>
<Vexar_StringTable_Definitions>
  <StringTable ID="Framework">
    <String ID="STARTUP_ERROR"><Locale LCID="0x0009">Test start-up failed.</Locale></String>
    <String ID="STARTUP_ERROR_CAPTION"><Locale LCID="0x0009">Test Error</Locale></String>
  </StringTable>
</Vexar_StringTable_Definitions>)";

// Makes a document with the given number of skins, named Skin0, Skin1 and so on. Zero gives a
// well-formed document with an empty skin list, which the tests use to make a start fail. The 400
// by 300 size of mainControl is the client area that the first test expects of the main window.
std::string SkinDocument(int skins)
{
    std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root><Application Name="PresetEditor"><Skins>)";
    for (int i = 0; i < skins; ++i)
        text += "<Skin Name=\"Skin" + std::to_string(i) +
                R"(" FontSize="9"><SubControl Class="Framework.Panel" Name="mainControl" XPositionAbs="40"
                YPositionAbs="30" XSizeAbs="400" YSizeAbs="300" XMinSizeAbs="200" YMinSizeAbs="100"
                XMaxSizeAbs="1280" YMaxSizeAbs="550"/><SubControl Class="Framework.Panel" Name="aboutBox"
                XPositionAbs="20" YPositionAbs="10" XSizeAbs="200" YSizeAbs="100"/></Skin>)";
    return text + "</Skins></Application></Root>";
}

// The application is made and destroyed inside Run, so its record lives in a static that outlasts
// it. That is how "destroyed" can still be read afterwards.
std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

// Hooks the test sets per case.
struct Hooks
{
    // Runs at the end of RunApplicationStartup, after the framework's own start-up but before the
    // main window is made. Code that needs the window has to be queued on the display from here.
    std::function<void()> afterStartup;
    // Receives the command line that a later instance handed over, after "forwarded" has gone into
    // the journal.
    std::function<void(const VX::String&)> forwarded;
    // Makes start-up throw before the base class has done its part, so afterStartup does not run
    // in that case.
    bool throwInStartup = false;
};
// Static like the journal, because the tests never hold the application object before Run makes
// it. SetUp puts the defaults back for each test.
Hooks& CurrentHooks()
{
    static Hooks hooks;
    return hooks;
}

// Writes one journal entry per life-cycle step and then passes on to the base class where the
// framework has work of its own to do. The order of the entries is what the tests compare, so a
// new entry or a moved one changes the expected lists.
class TestApp : public VX::LApplicationBase<TestApp>
{
public:
    TestApp(const VX::RCPtr<VX::LControlFactory>& factory, const VX::RCPtr<VX::LStringTable>& strings,
            const VX::String& commandLine, VX::Platform::WindowSystem* system)
        : LApplicationBase(factory, strings, commandLine, system)
    {
    }
    // This entry appears only when the last reference to the application is gone, so a leaked
    // reference shows up as a missing final line.
    ~TestApp() override { Journal().push_back("destroyed"); }

    // The settings file keeps its values under this text as a key. The test that writes a settings
    // file by hand uses the same "1_0_0".
    VX::String GetSettingsVersion() override { return VX::String(L"1_0_0"); }
    VX::String GetMainControlName() override { return VX::String(L"mainControl"); }
    // Value 1 gives the "GDI+" renderer that draws the scene test's picture; the OpenGL test asks
    // for renderer 0 directly instead.
    std::int32_t GetRendererType() override { return 1; }
    // Names the folder below XDG_CONFIG_HOME and has to agree with SettingsPath in the fixture.
    std::string GetProgramFolderName() override { return "vx-app-test"; }

    // Opens the user settings on the first request for kind 1 and hands out the same handle from
    // then on. Any other kind answers 0, meaning that the program has no such file.
    VX::IniFileHandle GetSettingsFile(std::int32_t kind) override
    {
        if (kind != 1)
            return 0;
        // Zero stands for "not opened yet", so as long as m_user stays zero each call tries to
        // open the file again.
        if (m_user == 0)
            (void)GetIniFileManager()->Open(GetFolder(3) + VX::String(L"/UserSettings.ini"), GetSettingsVersion(),
                                            GetProductName(), m_user);
        return m_user;
    }

    VXRESULT ProcessCommandLine(const VX::String&) override
    {
        Journal().push_back("command line");
        return S_OK;
    }
    // The order matters here: the forced exception comes before the base call, the class count is
    // taken after it, and the hook runs last so that it sees a factory that is fully set up.
    VXRESULT RunApplicationStartup() override
    {
        Journal().push_back("start-up");
        if (CurrentHooks().throwInStartup)
            throw std::runtime_error("broken start-up");
        const VXRESULT result = LApplicationBase::RunApplicationStartup();
        registeredClasses = GetControlFactory()->GetRegisteredClassCount();
        Journal().push_back("classes " + std::to_string(registeredClasses));
        if (CurrentHooks().afterStartup)
            CurrentHooks().afterStartup();
        return result;
    }
    VXRESULT CreateMainWindow(std::int32_t type) override
    {
        Journal().push_back("main window");
        return LApplicationBase::CreateMainWindow(type);
    }
    void OnRunStarting() override { Journal().push_back("run"); }
    VXRESULT ProcessForwardedCommandLine(const VX::String& text) override
    {
        Journal().push_back("forwarded");
        if (CurrentHooks().forwarded)
            CurrentHooks().forwarded(text);
        return S_OK;
    }
    VXRESULT Shutdown() override
    {
        Journal().push_back("shutdown");
        return LApplicationBase::Shutdown();
    }

    // Public so that the first test can read it from the running application through a cast to
    // TestApp.
    std::uint32_t registeredClasses = 0;

private:
    VX::IniFileHandle m_user = 0;
};

// Gives the entry function a way to build the application once the control factory and the string
// table exist, since both are passed in. A start that fails while loading its documents therefore
// never calls the returned function.
VX::ApplicationMaker MakeTestApp()
{
    return [](const VX::RCPtr<VX::LControlFactory>& factory, const VX::RCPtr<VX::LStringTable>& strings,
              const VX::String& commandLine, VX::Platform::WindowSystem* system) {
        return VX::RCPtr<VX::LApplicationBaseCore>(new TestApp(factory, strings, commandLine, system));
    };
}

// The request is posted and not acted on at once, so a hook may call this during start-up: the
// main window is still made, and the program ends after its loop has begun.
void PostExitRequest()
{
    (void)VX::LNotificationCenterManager::GetDefaultCenter()->PostNew(L"NID_APP_EXIT_REQ");
}

constexpr auto ReadFile = &VX::Platform::Testing::TempFolder::ReadFile;

// A receiver that writes what it hears into the journal and calls back.
class Listener : public VX::LNotificationClient
{
public:
    // May stay empty, in which case notifications are accepted and dropped. The tests' functions
    // capture locals by reference, so those locals have to outlive the registration.
    std::function<void(const VX::String&)> heard;
    VXRESULT OnNotification(const VX::RCPtr<VX::LNotificationDistributor>&,
                            const VX::RCPtr<VX::LNotification>& notification) override
    {
        if (heard)
            heard(VX::GetNotificationName(notification->GetIdentifier()));
        return S_OK;
    }
};

// Gives each test its own settings folder, runtime folder, registry and display, then runs the
// whole entry function against them. A test sets its hooks and queues its display steps first,
// because Run returns only when the program has ended.
class FrameworkApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The journal and the hooks are statics and would otherwise carry over from the test
        // before, including functions that captured locals which no longer exist.
        Journal().clear();
        CurrentHooks() = Hooks();
        // The first of these values is the title that the main window is expected to carry.
        VX::Version::SetProgramValues({VX::String(L"Brightwave"), VX::String(L"Test Editor"), VX::String(L"1.1.0"),
                                       VX::String()});
        VX::Platform::SetRegistryStore(VX::Platform::Testing::CreateMemoryRegistryStore());
        m_display.InstallAsFactory();
        // The registrations are kept in members so that the documents stay available for every Run
        // in the test, not just for SetUp.
        m_resources.push_back(VX::Platform::RegisterResource("VXXML", "APP_STRINGS", kAppStrings));
        m_resources.push_back(VX::Platform::RegisterResource("VXXML", "FRAMEWORK_STRINGS", kFrameworkStrings));
        // Two skins make 0 and 1 the valid indexes, which the skin index test relies on.
        SetSkins(2);
        // The file name holds a space on purpose: it has to stay one argument.
        m_options.arguments = {"/opt/test/editor", "--open", "my file.kestrel2"};
        // The string tables hold only 0x0009 entries. The low ten bits of 0x0409 are 0x009, the
        // same primary language, and the tests expect the texts to be found through it.
        m_options.lcid = 0x0409;
        // A folder per test keeps instances of different tests apart. The hand-over test copies
        // these options, so its second instance uses the same folder as the first.
        m_options.runtimeFolder = m_runtime.Path();
        m_options.systemClipboard = false;
        // Replaces the real registration of drop targets, which has no counterpart on the
        // in-process display. Null means that no registration is held.
        VX::OSWindow::SetFileDropRegistrar(
            [](VX::Platform::Window&, VX::Platform::IFileDropTarget&) -> std::unique_ptr<VX::Platform::FileDropRegistration> {
                return nullptr;
            });
    }

    // Both settings are process-wide, so they are withdrawn here before the next test makes its
    // own.
    void TearDown() override
    {
        VX::OSWindow::SetFileDropRegistrar(nullptr);
        VX::Platform::SetRegistryStore(nullptr);
    }

    // Assigning replaces the registration held so far, so a test may call this again between two
    // runs to change the number of skins.
    void SetSkins(int count) { m_skins = VX::Platform::RegisterResource("VXXML", "APP_SKINS", SkinDocument(count)); }

    std::string SettingsPath() const { return m_config.Path() + "/vx-app-test/UserSettings.ini"; }

    // Blocks until the program ends, so something must already be arranged to post the exit
    // request, or the start must fail. The outcome may be null when only the exit status matters.
    int Run(VX::EntryOutcome* outcome = nullptr) { return VX::RunFrameworkApplication(m_options, MakeTestApp(), outcome); }

    TempFolder m_config;
    // Takes its value from m_config while it is being built, so it has to be declared after that
    // member.
    ScopedEnvironment m_configHome{"XDG_CONFIG_HOME", m_config.Path()};
    TempFolder m_runtime;
    FakeDisplay m_display;
    std::vector<VX::Platform::ResourceRegistration> m_resources;
    // Holds an empty document under another name until SetUp calls SetSkins, which assigns the
    // real one.
    VX::Platform::ResourceRegistration m_skins = VX::Platform::RegisterResource("VXXML", "UNUSED", "");
    VX::FrameworkEntryOptions m_options;
};

TEST_F(FrameworkApp, starts_in_order_runs_until_the_exit_request_and_leaves_settings_and_placement)
{
    std::uint32_t classes = 0;
    std::string title;
    VX::Platform::Rect client;
    CurrentHooks().afterStartup = [&] {
        // The main window does not exist yet; the exit request comes once the loop runs.
        m_display.Then();
        // Queued now and run later from inside the loop. Capturing the test's locals by reference
        // works because Run does not return before the queued steps are over.
        m_display.Call([&] {
            const auto running = VX::GetApplicationInstance();
            // The cast holds because MakeTestApp builds nothing but TestApp objects.
            classes = static_cast<TestApp&>(*running).registeredClasses;
            const VX::Platform::Testing::FakeWindow* window =
                m_display.FindWindow(running->GetMainWindow()->GetPlatformWindow()->GetId());
            ASSERT_NE(window, nullptr);
            // Title and size are copied out so that they can be compared after Run has returned.
            title = window->options.title;
            client = window->clientRect;
            EXPECT_TRUE(window->visible);
            EXPECT_EQ(window->options.className, "Kestrel2ProgramEditorMainWindowClass");
            EXPECT_FALSE(window->presented.empty()) << "the first frame was painted before the loop";
            // Global hot keys were read from the "GHK." entries only.
            EXPECT_FALSE(running->GetHotKeyManager()->HasHotKey(VX::String(L"NID_EDIT_COPY_REQ")));
            EXPECT_TRUE(running->GetHotKeyManager()->HasHotKey(VX::String(L"NID_EDIT_DELETE_REQ")));
            // None of the string tables registered here names this request, so its hot key comes
            // from the framework itself.
            EXPECT_TRUE(running->GetHotKeyManager()->HasHotKey(VX::String(L"NID_APP_EXIT_REQ")));
            PostExitRequest();
        });
    };
    VX::EntryOutcome outcome{};
    EXPECT_EQ(Run(&outcome), 0);
    EXPECT_EQ(outcome, VX::EntryOutcome::Ran);
    // Counts the control classes that the framework registers on its own, since TestApp adds none.
    // Adding a built-in class changes this number and the "classes 40" entry below.
    EXPECT_EQ(classes, 40u);
    EXPECT_EQ(title, "Brightwave");
    EXPECT_EQ(client.width, 400);
    EXPECT_EQ(client.height, 300);
    // The hook runs between "classes 40" and "main window", which is why it cannot reach the
    // window directly. "destroyed" has to be last: Run must not return while the application is
    // still held.
    const std::vector<std::string> expected = {"command line", "start-up", "classes 40", "main window",
                                               "run",          "shutdown", "destroyed"};
    EXPECT_EQ(Journal(), expected);

    const std::string settings = ReadFile(SettingsPath());
    EXPECT_NE(settings.find("<key>CurrentSkinIndex</key>"), std::string::npos) << settings;
    // The placement is looked up by the window's class name, so this text has to match the class
    // name checked inside the loop.
    const auto placement = VX::WindowPlacementRecord::Load("Kestrel2ProgramEditorMainWindowClass");
    ASSERT_TRUE(placement) << "the main window left its placement";
    EXPECT_EQ(placement->normal.width, 400);
}

// A request to end that comes while the program starts waits for the loop: it must not kill
// the process before or while the settings are written. In a fresh process, where nothing has
// caught the signal yet.
TEST_F(FrameworkApp, a_termination_signal_during_start_up_ends_the_program_once_its_loop_runs)
{
    // In this style the child starts the test binary again and runs this test from the beginning,
    // instead of going on from a fork. SetUp therefore runs there too and makes folders that
    // belong to the child alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No display step is queued in this test. What ends the loop is a real signal, so the display
    // has to be allowed to wait in real time.
    m_display.AllowRealWaits(5000);
    // The child must leave through std::exit, because running off the end of the statement counts
    // as a failure. Exit code 0 needs both a clean status and saved settings, and a process killed
    // by SIGTERM does not match ExitedWithCode at all.
    EXPECT_EXIT(
        {
            CurrentHooks().afterStartup = [] { (void)::raise(SIGTERM); };
            const int status = Run();
            const bool saved = ReadFile(SettingsPath()).find("CurrentSkinIndex") != std::string::npos;
            // This process ends here, so its own fixture's folders would outlive it.
            m_config.Remove();
            m_runtime.Remove();
            std::exit(status == 0 && saved ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(FrameworkApp, a_stored_skin_index_past_the_skins_is_clamped_and_set_skin_refuses_indexes_outside)
{
    // An ofstream does not create folders, and the program has not run yet, so the settings folder
    // is made by hand.
    ASSERT_EQ(VX::File::EnsureDirectory(VX::String((m_config.Path() + "/vx-app-test").c_str())) >= 0, true);
    {
        // The inner block ends the stream's life, which writes the file out before Run reads it.
        std::ofstream out(SettingsPath());
        // Index 7 is stored while only two skins exist, so the index to be applied is 2 - 1 = 1.
        out << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Application</key><string>Test</string>
<key>1_0_0</key><dict><key>CurrentSkinIndex</key><integer>7</integer></dict></dict></plist>)";
    }
    // The starting values differ from the expected ones, so a hook that never ran makes the checks
    // fail.
    std::int32_t applied = -1;
    VXRESULT outside = 0, negative = 0;
    CurrentHooks().afterStartup = [&] {
        const auto running = VX::GetApplicationInstance();
        applied = running->GetControlFactory()->GetCurrentSkinIndex();
        // With two skins, 2 is the first index past the end and -1 the last one before the start.
        outside = running->SetSkin(2);
        negative = running->SetSkin(-1);
        EXPECT_EQ(running->GetControlFactory()->GetCurrentSkinIndex(), 1) << "a refused index changes nothing";
        PostExitRequest();
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(outside, E_INVALIDARG);
    EXPECT_EQ(negative, E_INVALIDARG);
    // The settings held 7 before the run, so finding 1 shows that the clamped index was written
    // back.
    EXPECT_NE(ReadFile(SettingsPath()).find("<integer>1</integer>"), std::string::npos);
}

TEST_F(FrameworkApp, idle_periods_run_at_most_three_passes_and_only_the_first_sends_idle)
{
    const VX::RCPtr<Listener> listener(new Listener);
    int work = 0;
    listener->heard = [&](const VX::String& name) {
        if (name.Equals(L"NID_IDLE"))
        {
            Journal().push_back("I");
            return;
        }
        // The first seven deliveries post more work and the eighth asks for the exit. The ten
        // letters compared below hold 1 + 3 + 3 = 7 deliveries, so the exit request falls just
        // after them.
        Journal().push_back("W");
        // Every pass leaves work behind: the period ends only by its count.
        if (++work < 8)
            (void)VX::LNotificationCenterManager::GetDefaultCenter()->PostNew(L"NID_TEST_WORK");
        else
            PostExitRequest();
    };
    CurrentHooks().afterStartup = [&] {
        const auto center = VX::LNotificationCenterManager::GetDefaultCenter();
        // The listener must be registered before the first work is posted, or that delivery would
        // pass it by and nothing would keep the chain going.
        listener->RegisterNotification(center, L"NID_TEST_WORK");
        listener->RegisterNotification(center, L"NID_IDLE");
        (void)center->PostNew(L"NID_TEST_WORK");
        // Clearing after the post loses nothing, because posted work is delivered only once the
        // loop runs.
        Journal().clear();
    };
    EXPECT_EQ(Run(), 0);
    // The listener's function refers to locals of this test, so it is taken off the center before
    // they go.
    listener->UnregisterAll();
    // Other entries such as "run" and "shutdown" are left out, which leaves the bare order of work
    // and idle.
    std::string pattern;
    for (const std::string& entry : Journal())
        if (entry == "W" || entry == "I")
            pattern += entry;
    // Run's own pass first, then idle periods of three passes: W I | W I W W | W I W W ...
    EXPECT_EQ(pattern.substr(0, 10), "WIWIWWWIWW") << pattern;
}

TEST_F(FrameworkApp, a_later_instance_hands_its_command_line_to_the_first_and_exits_zero)
{
    // The command line comes from another process and is not a queued display step, so the loop
    // needs real time to wait for it.
    m_display.AllowRealWaits(5000);
    pid_t child = -1;
    VX::String received;
    CurrentHooks().afterStartup = [&] {
        // The second instance is started from a display step so that the first is already running
        // its loop and can take the command line.
        m_display.Then();
        m_display.Call([&] {
            // The fonts are set up on a thread of their own: a child forked while that thread
            // holds the set-up would wait for it forever. Asking for a face waits until it is done.
            (void)VX::Platform::ResolveFontFace("DejaVu Sans", 0);
            // The child begins with a copy of this process, including the journal and the hooks.
            // What it changes there stays in the child, so the command line can reach this test
            // only through the hand-over itself.
            child = ::fork();
            if (child == 0)
            {
                // Only the arguments differ. The runtime folder stays the same as the first
                // instance's.
                VX::FrameworkEntryOptions second = m_options;
                second.arguments = {"/opt/test/editor", "second café.kestrel2"};
                VX::EntryOutcome outcome{};
                // Status 99 marks any outcome other than a hand-over, so a child that ran as a
                // program of its own and returned 0 is not mistaken for success. Leaving by _exit
                // skips the static destructors and exit handlers that the child copied from its
                // parent.
                const int status = VX::RunFrameworkApplication(second, MakeTestApp(), &outcome);
                ::_exit(outcome == VX::EntryOutcome::HandedOver ? status : 99);
            }
        });
    };
    // The arrival of the command line is what ends the first instance.
    CurrentHooks().forwarded = [&](const VX::String& text) {
        received = text;
        PostExitRequest();
    };
    EXPECT_EQ(Run(), 0);
    // Still -1 if the step never ran, and also -1 if fork failed. The check has to come before
    // waitpid, for which -1 would mean any child.
    ASSERT_GT(child, 0);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The arguments arrive joined into one line, with quotes around the one that holds a space.
    // The accented letter checks that the text survives the way between the processes.
    EXPECT_STREQ(received.ToNarrow().GetText(), "/opt/test/editor \"second café.kestrel2\"");
}

TEST_F(FrameworkApp, a_splash_picture_in_the_resources_shows_during_start_up_and_goes_once_the_main_window_is_up)
{
    VX::Platform::Testing::FakeSplashDisplay splashes;
    // The program's own resources hold no picture: nothing shows.
    EXPECT_TRUE(VX::LoadSplashImage(VX::String(L"Splash.png")).IsEmpty());
    // Later parts of this test replace this hook, since it stays set from one Run to the next.
    CurrentHooks().afterStartup = [] { PostExitRequest(); };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(splashes.GetOpenCount(), 0);

    // A picture of 40 by 20 needs 800 pixel values. The registration is held until the end of the
    // test, so the two runs below both find it.
    const auto picture = VX::Platform::RegisterResource(
        "GDIPLUS", "SPLASH_PNG", VX::Platform::Testing::EncodePng(40, 20, std::vector<std::uint32_t>(800, 0xFF3366CC)));
    // The file name Splash.png leads to the resource SPLASH_PNG, and the answer carries the "::"
    // prefix that marks the program's own resources.
    EXPECT_TRUE(VX::LoadSplashImage(VX::String(L"Splash.png")).Equals(L"::Splash.png"));
    bool upDuringStartup = false;
    CurrentHooks().afterStartup = [&] {
        // Read in the hook itself, before the main window exists, while the step queued below
        // looks again after the window has been shown.
        upDuringStartup = splashes.IsWindowUp();
        m_display.Then();
        m_display.Call([&] {
            EXPECT_FALSE(splashes.IsWindowUp()) << "the splash went when the main window was shown";
            PostExitRequest();
        });
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(upDuringStartup);
    ASSERT_FALSE(splashes.GetPictures().empty());
    EXPECT_EQ(splashes.GetPictures().front().width, 40);
    EXPECT_FALSE(splashes.IsWindowUp());

    // A failed start closes the splash before its error box.
    SetSkins(0);
    // The answer has to be queued before Run, because the error box is shown and closed inside it.
    m_display.AnswerMessageBoxes({1});
    EXPECT_EQ(Run(), 1);
    EXPECT_FALSE(splashes.IsWindowUp());
}

TEST_F(FrameworkApp, the_pointer_hides_by_a_display_count_and_moves_where_it_is_sent)
{
    CurrentHooks().afterStartup = [&] {
        m_display.Then();
        m_display.Call([&] {
            const auto running = VX::GetApplicationInstance();
            // The count starts at 0 and each call returns the new value: -1, -2, -1, 0, 1. The
            // pointer is visible while the count is 0 or more, so after two hides it comes back
            // only with the second show.
            EXPECT_EQ(running->ShowCursor(false), -1);
            EXPECT_FALSE(m_display.IsPointerVisible());
            EXPECT_EQ(running->ShowCursor(false), -2);
            EXPECT_EQ(running->ShowCursor(true), -1);
            EXPECT_FALSE(m_display.IsPointerVisible()) << "two hides need two shows";
            EXPECT_EQ(running->ShowCursor(true), 0);
            EXPECT_TRUE(m_display.IsPointerVisible());
            // The count goes on above zero, so an extra show is remembered and not dropped.
            EXPECT_EQ(running->ShowCursor(true), 1);
            EXPECT_TRUE(m_display.IsPointerVisible());

            EXPECT_EQ(running->SetCursorPos(300, 200), S_OK);
            EXPECT_EQ(m_display.GetPointer(), (VX::Platform::Point{300, 200}));
            PostExitRequest();
        });
    };
    EXPECT_EQ(Run(), 0);
}

// A small screen of the framework's own controls from a skin: a panel, a title label across the
// top (its size rule names its far edge) and a label held to the bottom right by its layout, drawn by the "GDI+" renderer into the
// main window. VX_SCREENSHOT_DIR names a folder for the picture.
const char* const kSceneSkin = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root><Application Name="PresetEditor">
  <Colorizers>
    <Colorizer Name="Back" ColorType="SolidFill" Color="0xFF2B2E33"/>
    <Colorizer Name="Card" ColorType="SolidFill" Color="0xFF3A5A7C"/>
    <Colorizer Name="Ink" ColorType="SolidFill" Color="0xFFF0F0F0"/>
  </Colorizers>
  <Parts>
    <Part Name="BackFill" Width="1" Height="1" ResizeType="Stretch" ColorizerName="Back"/>
    <Part Name="CardFill" Width="1" Height="1" ResizeType="Stretch" ColorizerName="Card"/>
    <Part Name="InkFill" Width="1" Height="1" ResizeType="Stretch" ColorizerName="Ink"/>
  </Parts>
  <Looks>
    <Look Name="Back"><ClientPart Name="BackFill" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/></Look>
    <Look Name="Card"><ClientPart Name="CardFill" OffsetLeft="0" OffsetTop="0" OffsetRight="0" OffsetBottom="0"/>
      <TextProperties TextLeftRel="0" TextLeftAbs="8" TextRightRel="1" TextRightAbs="-8" TextHAlign="0"
                      TextTopRel="0" TextTopAbs="0" TextBottomRel="1" TextBottomAbs="0" TextVAlign="0.5"
                      TextForegroundPart="InkFill"/></Look>
  </Looks>
  <LookLists>
    <LookList Name="BackLooks" NumLooks="1"><Look Name="Back" Index="0"/></LookList>
    <LookList Name="CardLooks" NumLooks="1"><Look Name="Card" Index="0"/></LookList>
  </LookLists>
  <Skins><Skin Name="Scene" FontName="DejaVu Sans" FontSize="10">
    <SubControl Class="Framework.Panel" Name="mainControl" XPositionAbs="40" YPositionAbs="30" XSizeAbs="400"
                YSizeAbs="200">
      <Skin Name="Main" LookList="BackLooks"/>
      <SubControl Class="Framework.Label" Name="title" XPositionAbs="16" YPositionAbs="16" XSizeToControl="Parent" XSizeRel="1"
                  XSizeAbs="-16" YSizeAbs="32"><Skin Name="Title" LookList="CardLooks"/></SubControl>
      <SubControl Class="Framework.Label" Name="status" XPositionRel="1" XPositionAbs="-16" XPlacementAnchor="1"
                  YPositionRel="1" YPositionAbs="-16" YPlacementAnchor="1" XSizeAbs="160" YSizeAbs="28">
        <Skin Name="Status" LookList="CardLooks"/></SubControl>
    </SubControl>
  </Skin></Skins>
</Application></Root>)";

TEST_F(FrameworkApp, a_skinned_panel_with_labels_is_drawn_where_its_layout_puts_them)
{
    // Takes the place of the two-skin document that SetUp registered.
    m_skins = VX::Platform::RegisterResource("VXXML", "APP_SKINS", kSceneSkin);
    std::vector<std::uint32_t> pixels;
    int width = 0;
    CurrentHooks().afterStartup = [&] {
        m_display.Then();
        m_display.Call([&] {
            const auto running = VX::GetApplicationInstance();
            const VX::RCPtr<VX::LControl>& root = running->GetMainWindow()->GetRootWindow()->GetRootControl();
            ASSERT_TRUE(root);
            ASSERT_TRUE(root->FindChildControl(VX::String(L"title")));
            ASSERT_TRUE(root->FindChildControl(VX::String(L"status")));
            (void)root->FindChildControl(VX::String(L"title"))->SetText(VX::String(L"Kestrel II \u2013 Program 12"));
            (void)root->FindChildControl(VX::String(L"status"))->SetText(VX::String(L"Connected"));
            // The texts are set in this step and the pixels are read in the next, which gives the
            // window the chance to paint the new texts in between.
            m_display.Then();
            // This function runs after the one around it has returned, so running, a local of that
            // one, is captured by value. The references reach only locals of the test, which are
            // still alive.
            m_display.Call([&, running] {
                const VX::Platform::Testing::FakeWindow* window =
                    m_display.FindWindow(running->GetMainWindow()->GetPlatformWindow()->GetId());
                ASSERT_NE(window, nullptr);
                // The picture is copied here because the window belongs to the running program and
                // the checks come after its end.
                pixels = window->pixels;
                width = window->pixelsWidth;
                PostExitRequest();
            });
        });
    };
    EXPECT_EQ(Run(), 0);
    // The pixel lookup below uses a fixed row length of 400 and does not check its bounds, so both
    // sizes are asserted before it.
    ASSERT_EQ(width, 400);
    ASSERT_EQ(pixels.size(), 400u * 200u);
    // Writes the picture only on request and checks nothing about it; the test's result does not
    // depend on it.
    if (const char* folder = std::getenv("VX_SCREENSHOT_DIR"))
    {
        const auto png = VX::Platform::Testing::EncodePng(400, 200, pixels);
        std::ofstream(std::string(folder) + "/skinned_panel.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    // Pixels are stored row by row from the top without gaps, so (17, 17) is element 17 * 400 + 17
    // = 6817.
    const auto at = [&](int x, int y) { return pixels[std::size_t(y) * 400 + std::size_t(x)]; };
    constexpr std::uint32_t kBack = 0xFF2B2E33u, kCard = 0xFF3A5A7Cu;
    // Light text pixels within a box, none past its edges.
    const auto inkIn = [&](int left, int top, int right, int bottom) {
        // Tells text by the lowest byte, which is blue: 0x33 in the background, 0x7C in the card
        // and 0xF0 in the ink. A limit of 0xC0 lies between the last two, so blended edge pixels
        // count only when they are mostly ink.
        int ink = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                ink += (at(x, y) & 0xFFu) > 0xC0u ? 1 : 0;
        return ink;
    };
    EXPECT_EQ(at(2, 2), kBack) << "the panel's background";
    EXPECT_EQ(at(17, 17), kCard) << "the title, 16 in from the top left";
    // The title's right edge is at 400 - 16 = 384 and its bottom at 16 + 32 = 48. Edges are
    // exclusive, so (383, 47) is its last pixel and column 384 is background again.
    EXPECT_EQ(at(383, 47), kCard) << "the title, its far edge 16 short of the panel's";
    EXPECT_EQ(at(384, 30), kBack);
    // The right and bottom edges are at 400 - 16 = 384 and 200 - 16 = 184. Taking off the size of
    // 160 by 28 puts the top left corner at (224, 156).
    EXPECT_EQ(at(224, 156), kCard) << "the status label, held 16 from the bottom right";
    EXPECT_EQ(at(383, 183), kCard);
    EXPECT_EQ(at(223, 170), kBack);
    EXPECT_EQ(at(390, 190), kBack);
    // The text area starts 8 pixels inside the label, so the box begins at 16 + 8 = 24. The status
    // text below begins at 224 + 8 = 232 in the same way.
    EXPECT_GT(inkIn(24, 16, 384, 48), 100) << "the title's text";
    EXPECT_GT(inkIn(232, 156, 384, 184), 50) << "the status text";
    // The title ends at row 48 and the status label starts at row 156, so rows 60 to 149 hold
    // background alone.
    EXPECT_EQ(inkIn(0, 60, 400, 150), 0) << "no text between the labels";
}

// What start-up announced reaches the controls at the first idle pass, and that pass comes before
// the main window is painted: the window is drawn once, already showing it.
TEST_F(FrameworkApp, the_main_window_is_first_painted_once_the_first_idle_pass_has_delivered_what_start_up_posted)
{
    m_skins = VX::Platform::RegisterResource("VXXML", "APP_SKINS", kSceneSkin);
    const VX::RCPtr<Listener> listener(new Listener);
    // Set by the listener and checked for null in the display step, which shows that the delivery
    // came before that step.
    const VX::Platform::Testing::FakeWindow* window = nullptr;
    // Starts at a value other than the expected 0, so a notification that never arrived cannot
    // pass for one that came before painting.
    std::size_t presentedAtDelivery = 99;
    // Uses the main window, which does not exist yet when the notification is posted. This works
    // only because delivery waits for the first idle pass.
    listener->heard = [&](const VX::String&) {
        const auto running = VX::GetApplicationInstance();
        window = m_display.FindWindow(running->GetMainWindow()->GetPlatformWindow()->GetId());
        ASSERT_NE(window, nullptr);
        presentedAtDelivery = window->presented.size();
        const VX::RCPtr<VX::LControl>& root = running->GetMainWindow()->GetRootWindow()->GetRootControl();
        (void)root->FindChildControl(VX::String(L"title"))->SetText(VX::String(L"Program 12"));
    };
    std::vector<VX::Platform::Rect> presented;
    std::vector<std::uint32_t> pixels;
    CurrentHooks().afterStartup = [&] {
        const auto center = VX::LNotificationCenterManager::GetDefaultCenter();
        // Registration comes first so that the listener is known by the time the posted
        // notification is delivered.
        listener->RegisterNotification(center, L"NID_TEST_START_VALUES");
        (void)center->PostNew(L"NID_TEST_START_VALUES");
        m_display.Then();
        m_display.Call([&] {
            ASSERT_NE(window, nullptr);
            // Both the list of painted areas and the pixels are taken in the same step, so they
            // describe the same state of the window.
            presented = window->presented;
            pixels = window->pixels;
            PostExitRequest();
        });
    };
    EXPECT_EQ(Run(), 0);
    listener->UnregisterAll();
    EXPECT_EQ(presentedAtDelivery, 0u) << "nothing was painted before the first idle pass";
    // One entry covering the full 400 by 200 client area means that setting the title caused no
    // second, partial paint.
    EXPECT_EQ(presented, (std::vector<VX::Platform::Rect>{{0, 0, 400, 200}})) << "one whole frame";
    ASSERT_EQ(pixels.size(), 400u * 200u);
    // Counts light pixels in the title's text area, with the same limit on the blue byte as in the
    // test above.
    int ink = 0;
    for (int y = 16; y < 48; ++y)
        for (int x = 24; x < 384; ++x)
            ink += (pixels[std::size_t(y) * 400 + std::size_t(x)] & 0xFFu) > 0xC0u ? 1 : 0;
    EXPECT_GT(ink, 50) << "the title set at the first idle pass is in that frame";
}

TEST_F(FrameworkApp, start_up_failures_end_with_status_one_after_the_error_box_and_release_the_application)
{
    // The first case fails because the skin list is empty, the second through the exception that
    // TestApp throws. Both happen after the application was made, unlike the document failures in
    // the next test.
    struct Case
    {
        const char* what;
        int skins;
        bool throwInStartup;
    } cases[] = {{"no skins", 0, false}, {"an exception", 2, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Journal().clear();
        SetSkins(c.skins);
        CurrentHooks().throwInStartup = c.throwInStartup;
        // The display keeps its boxes across the cases, so each one is measured against the count
        // before it.
        const std::size_t boxes = m_display.GetMessageBoxes().size();
        m_display.AnswerMessageBoxes({1});
        VX::EntryOutcome outcome{};
        EXPECT_EQ(Run(&outcome), 1);
        EXPECT_EQ(outcome, VX::EntryOutcome::Failed);
        ASSERT_EQ(m_display.GetMessageBoxes().size(), boxes + 1);
        // These are the registered texts and not the built-in ones, so the string tables were
        // loaded before the start failed.
        EXPECT_EQ(m_display.GetMessageBoxes().back().text, "Test start-up failed.");
        EXPECT_EQ(m_display.GetMessageBoxes().back().caption, "Test Error");
        ASSERT_FALSE(Journal().empty());
        EXPECT_EQ(Journal().back(), "destroyed");
        // The global access to the application must be empty as well, or the next case would start
        // with a stale one.
        EXPECT_EQ(VX::GetApplicationInstance(), nullptr);
    }
}

// The documents are read while the display opens; one that fails ends the start as before:
// before the application is made, with the error box in the texts
// loaded so far, status one and the reason among the debug lines.
TEST_F(FrameworkApp, a_document_that_fails_to_load_ends_the_start_before_the_application_is_made)
{
    // The wording used when no loaded text is at hand. It is also expected when only the
    // application's strings are broken, although the framework's own document is then intact.
    constexpr const char* kDefaultText = "The application encountered problems during startup and will now close.";
    struct Case
    {
        const char* what;
        const char* resource;
        const char* document;
        const char* text;
        const char* caption;
        // Each fragment is searched for on its own in the whole debug text, so their order does
        // not matter.
        std::vector<const char*> lines;
    } cases[] = {
        {"a skin document cut short", "APP_SKINS", "<Root><Application><Skins><Skin Name=\"A\">",
         "Test start-up failed.", "Test Error", {"Start-up failed: ", "InitApplication"}},
        {"a control without a class", "APP_SKINS",
         "<Root><Application><Skins><Skin Name=\"A\"><SubControl Name=\"x\"/></Skin></Skins></Application></Root>",
         "Test start-up failed.", "Test Error", {"Start-up failed: ", "InitApplication"}},
        {"framework strings cut short", "FRAMEWORK_STRINGS", "<Vexar_StringTable_Definitions><StringTable",
         kDefaultText, "Error", {"String document ::FRAMEWORK_STRINGS is not valid", "InitApplication"}},
        {"application strings cut short", "APP_STRINGS", "<Vexar_StringTable_Definitions><StringTable", kDefaultText,
         "Error", {"String document ::APP_STRINGS is not valid", "InitApplication"}},
    };
    const std::shared_ptr<VX::Platform::IDebugOutput> previous = VX::Platform::GetDebugOutput();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto output = std::make_shared<VX::Platform::Testing::CapturingDebugOutput>();
        VX::Platform::SetDebugOutput(output);
        // Registered under a name that SetUp has already used, and expected to be read in place of
        // that document. It lasts for one turn of the loop, so each case breaks a single document.
        const VX::Platform::ResourceRegistration broken = VX::Platform::RegisterResource("VXXML", c.resource, c.document);
        Journal().clear();
        const std::size_t boxes = m_display.GetMessageBoxes().size();
        m_display.AnswerMessageBoxes({1});
        VX::EntryOutcome outcome{};
        const int status = Run(&outcome);
        // Put back before the checks, because a failing ASSERT leaves the test at once and would
        // otherwise keep the capturing output in place for later tests.
        VX::Platform::SetDebugOutput(previous);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(outcome, VX::EntryOutcome::Failed);
        ASSERT_EQ(m_display.GetMessageBoxes().size(), boxes + 1);
        EXPECT_EQ(m_display.GetMessageBoxes().back().text, c.text);
        EXPECT_EQ(m_display.GetMessageBoxes().back().caption, c.caption);
        // Even a TestApp that was destroyed straight away would have left "destroyed" here, so an
        // empty journal shows that none was ever built.
        EXPECT_TRUE(Journal().empty()) << "no application was made";
        EXPECT_EQ(VX::GetApplicationInstance(), nullptr);
        const std::string debug = output->DebuggerText();
        for (const char* line : c.lines)
            EXPECT_NE(debug.find(line), std::string::npos) << line << " in:\n" << debug;
    }
}

TEST_F(FrameworkApp, without_a_display_the_start_up_error_goes_to_standard_error)
{
    // With no display there is nothing to show a box on, so the message has to take another way
    // out. The text expected is the built-in one, although the framework strings are registered.
    m_display.FailOpen(true);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Run(), 1);
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find("The application encountered problems during startup and will now close."),
              std::string::npos)
        << error;
}

TEST(FrameworkAppParts, folders_the_fit_to_the_screen_and_the_cursor_constants)
{
    EXPECT_TRUE(VX::GetStandardFolder(1, "x").Equals(L"::"));
    EXPECT_THROW(VX::GetStandardFolder(7, "x"), std::out_of_range);
    // EXPECT_THROW checks only the type and drops the exception, so the call is repeated here to
    // compare the message as well.
    try
    {
        (void)VX::GetStandardFolder(7, "x");
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_STREQ(error.what(), "Out of Range : Unknown Path ID. : VX::MFCFrameworkApp<class LApplication>::GetFolder : "
                                   "Application/ApplicationBaseWin : Line 582");
    }

    const VX::Platform::Rect screen{0, 0, 1024, 768};
    // A size that fits is kept and only moved: x = -30 becomes 0, and 900 + 300 passes 1024, so x
    // becomes 1024 - 300 = 724, while y becomes 768 - 200 = 568. The last case is larger than the
    // screen both ways and is cut to 1024 by 768 at the origin.
    struct Fit
    {
        VX::Platform::Rect in, out;
    } fits[] = {{{-30, 10, 300, 200}, {0, 10, 300, 200}},
                {{900, 700, 300, 200}, {724, 568, 300, 200}},
                {{50, 50, 2000, 900}, {0, 0, 1024, 768}}};
    for (const Fit& f : fits)
        EXPECT_EQ(VX::Platform::FitToScreen(f.in, screen), f.out);

    // A copy of the constant still counts as the constant, while a string newly made from its name
    // does not, so the comparison goes by identity and not by characters.
    const VX::String copy = VX::Cursors::UI_CURSOR_DROP_MOVE;
    EXPECT_TRUE(VX::Cursors::IsSameConstant(copy, VX::Cursors::UI_CURSOR_DROP_MOVE));
    EXPECT_FALSE(VX::Cursors::IsSameConstant(VX::String(L"UI_CURSOR_DROP_MOVE"), VX::Cursors::UI_CURSOR_DROP_MOVE));
}

} // namespace

namespace
{

TEST_F(FrameworkApp, a_named_descriptor_is_found_by_name_when_the_skin_has_none_and_colours_set_from_words)
{
    const VX::RCPtr<VX::LControlFactory> factory(new VX::LControlFactory(VX::String(L"Test")));
    // Reads the documents that SetUp registered, without starting the program: this factory
    // belongs to the test alone.
    ASSERT_GE(factory->LoadStringTablesAndSkins(VX::String(L"::"), 0x0409), 0);
    factory->SetCurrentSkinIndex(1);
    const VX::RCPtr<VX::LControlDescriptor> base = factory->FindControlDescriptor(VX::String(L"mainControl"));
    ASSERT_TRUE(base);
    // Cloned first, because writing the new width of 77 into the base's own layout would change
    // mainControl too.
    const VX::RCPtr<VX::LLayoutDescriptor> layout = base->GetLayout()->Clone();
    layout->Size[0].Absolute = 77;
    // The new descriptor takes its class from the base and its layout from the third argument.
    const VX::RCPtr<VX::LControlDescriptor> row =
        factory->AddNamedDescriptor(VX::String(L"listRow"), base, layout);
    ASSERT_TRUE(row);
    EXPECT_EQ(factory->FindControlDescriptor(VX::String(L"listRow")).Get(), row.Get());
    EXPECT_STREQ(row->GetClass().ToNarrow().GetText(), "Framework.Panel");
    EXPECT_EQ(row->GetLayout()->Size[0].Absolute, 77);
    EXPECT_EQ(base->GetLayout()->Size[0].Absolute, 400) << "the base keeps its own layout";
    EXPECT_EQ(factory->FindControlDescriptor(VX::String(L"mainControl")).Get(), base.Get())
        << "the skin's own control comes first";
    // Without a base there is no class to take over, so the answer is null.
    EXPECT_FALSE(factory->AddNamedDescriptor(VX::String(L"none"), nullptr, layout));

    VX::Color colour;
    // The top byte, 0x80, is the alpha value; a half-transparent colour shows that it is kept
    // along with the rest.
    colour.SetFromARGB(0x80FF0000u);
    EXPECT_EQ(colour.ToARGB(), 0x80FF0000u);
}

} // namespace

namespace
{

TEST_F(FrameworkApp, a_control_runs_modally_in_a_root_window_of_its_own_over_the_main_window)
{
    std::int32_t result = 0;
    std::uint32_t windowsDuring = 0;
    std::uint32_t windowsAfter = 0;
    bool mainDisabled = false;
    CurrentHooks().afterStartup = [&] {
        m_display.Then();
        m_display.Call([&] {
            const auto running = VX::GetApplicationInstance();
            const VX::RCPtr<VX::LControl> box = running->CreateControl(VX::String(L"aboutBox"));
            ASSERT_TRUE(box);
            // The step that closes the box has to be queued before RunModal, which does not return
            // until EndModal has been called.
            m_display.Then();
            // Capturing running by reference is enough here, because RunModal keeps the
            // surrounding function on the stack while this step runs.
            m_display.Call([&] {
                windowsDuring = running->GetRootWindowCount();
                mainDisabled = !running->GetMainWindow()->GetPlatformWindow()->IsEnabled();
                (void)running->GetRootWindowAt(1)->EndModal(5);
            });
            // Returns the value that was passed to EndModal, here 5. The count is read right after
            // it, so the modal root window must be gone by the time the call returns.
            result = running->RunModal(box, true);
            windowsAfter = running->GetRootWindowCount();
            PostExitRequest();
        });
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(result, 5);
    EXPECT_EQ(windowsDuring, 2u);
    EXPECT_TRUE(mainDisabled) << "the main window waits while the modal window runs";
    EXPECT_EQ(windowsAfter, 1u);
}

TEST_F(FrameworkApp, the_opengl_renderer_is_there_and_shows_its_failure_in_the_applications_box)
{
    std::size_t boxesBefore = 0;
    bool threw = false;
    CurrentHooks().afterStartup = [&] {
        m_display.Then();
        m_display.Call([&] {
            boxesBefore = m_display.GetMessageBoxes().size();
            // The box appears inside the Create call below, so its answer has to be waiting
            // beforehand.
            m_display.AnswerMessageBoxes({1});
            // A window that offers no GL context: the renderer refuses it with its box.
            try
            {
                (void)VX::LRenderer::Create(0, VX::Rect{0, 0, 10, 10}, nullptr);
            }
            catch (const std::exception&)
            {
                // Caught inside the step so that the exit request is still posted and the program
                // ends with status 0: this failure concerns the one renderer, not the running
                // application.
                threw = true;
            }
            PostExitRequest();
        });
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(threw);
    EXPECT_EQ(m_display.GetMessageBoxes().size(), boxesBefore + 1);
}

} // namespace
