// The editor's application object on the in-process display with the program's own resources:
// the skin chosen by density and stored, its classes, hot keys, engine and MIDI manager, the
// settings written after start-up, the clock, the cursors and folders.
#include "EditorWindowSupport.h"
#include "device/ApplicationEngine.h"
#include "editor/Application.h"
#include "editor/PresetManager.h"
#include "framework/window/FileDialog.h"
#include "framework/core/NotificationCenter.h"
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

#include <cstdlib>
#include <functional>
#include <string>

namespace
{

using VX::Platform::Testing::FakeDisplay;
using VX::Platform::Testing::ScopedEnvironment;
using VX::Platform::Testing::TempFolder;

// Lets the tests call the static reader like a plain function.
constexpr auto ReadFile = &VX::Platform::Testing::TempFolder::ReadFile;

// Runs the real application with an in-process display, a registry in memory, a MIDI loopback and
// temporary folders for settings and runtime files. These services are global to the process, so
// SetUp installs them before a run and TearDown takes out the registrar, the MIDI service and the
// registry store.
class EditorApplication : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VX::Platform::InstallResourceTable(VX::Platform::GetCompiledResources());
        VX::Version::SetProgramValues(VX::LApplication::GetVersionValues());
        VX::Platform::SetRegistryStore(VX::Platform::Testing::CreateMemoryRegistryStore());
        m_loopback = VX::Platform::Testing::MidiLoopback::Create();
        VX::Platform::SetMidiService(m_loopback);
        m_display.InstallAsFactory();
        EditorWindowTest::PrepareEditorRun(m_options, m_runtime.Path());
    }

    void TearDown() override
    {
        VX::OSWindow::SetFileDropRegistrar(nullptr);
        VX::Platform::SetMidiService(nullptr);
        VX::Platform::SetRegistryStore(nullptr);
    }

    // Runs the editor until what runs once the loop is idle has run.
    int RunThen(std::function<void(VX::LApplication&)> step)
    {
        // The display is scripted before the loop starts. Then() waits until the loop is idle, and
        // Call() runs the step inside the running application, where its windows and managers
        // exist.
        m_display.Then();
        m_display.Call([step] {
            const VX::RCPtr<VX::LApplication> application = VX::GetEditorApplication();
            ASSERT_TRUE(application);
            // A fatal assertion in the step leaves only the step, so the exit request below is
            // still posted and the run can end.
            step(*application);
            (void)VX::LNotificationCenterManager::GetDefaultCenter()->PostNew(L"NID_APP_EXIT_REQ");
        });
        // Returns the program's exit status, which the tests expect to be 0.
        return VX::RunFrameworkApplication(m_options, [](const auto& factory, const auto& strings,
                                                         const VX::String& commandLine, auto* system) {
            return VX::RCPtr<VX::LApplicationBaseCore>(
                VX::LApplication::New(factory, strings, commandLine, system).Get());
        });
    }

    // The path begins with the temporary folder that XDG_CONFIG_HOME names during the test, so the
    // user's own settings stay untouched.
    std::string SettingsPath() const { return m_config.Path() + "/kestrel2-editor/UserSettings.ini"; }

    // Has to be declared before m_configHome, whose initializer asks for its path. Members are
    // built in this order and destroyed in reverse, so the variable is restored before the folder
    // object goes.
    TempFolder m_config;
    ScopedEnvironment m_configHome{"XDG_CONFIG_HOME", m_config.Path()};
    TempFolder m_runtime;
    std::shared_ptr<VX::Platform::Testing::MidiLoopback> m_loopback;
    FakeDisplay m_display;
    VX::FrameworkEntryOptions m_options;
};

TEST_F(EditorApplication, chooses_the_skin_by_density_and_stores_it_right_after_start_up)
{
    // The cases stand on both sides of the limit: 96 and 159 dpi give skin 1, 160 and 192 give
    // skin 0. They share one settings folder, so the 160 dpi case starts with the 1 stored by the
    // case before it and must still end with 0.
    struct Case
    {
        int dpi;
        int skin;
        const char* name;
    } cases[] = {{96, 1, "Skin1"}, {159, 1, "Skin1"}, {160, 0, "HighDPI"}, {192, 0, "HighDPI"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dpi);
        // Set before the run, because the skin is chosen while the application starts.
        m_display.SetDensity(c.dpi);
        std::string settingsDuringRun;
        VX::String skinName;
        VX::Platform::Rect client;
        std::size_t icons = 0;
        EXPECT_EQ(RunThen([&](VX::LApplication& application) {
                      // Read while the editor is still running, so a write made only at exit would
                      // not pass.
                      settingsDuringRun = ReadFile(SettingsPath());
                      const auto factory = application.GetControlFactory();
                      const auto& root = factory->GetSkinRoots().GetAtConst(factory->GetCurrentSkinIndex());
                      // A root without a descriptor gives an empty name, which fails the
                      // comparison below instead of stopping the test on a null pointer.
                      skinName = root->GetSkinDescriptor() ? root->GetSkinDescriptor()->Name : VX::String();
                      // The size and the icon count are copied out here, while the window exists,
                      // and checked after the run.
                      const auto* window = m_display.FindWindow(application.GetMainWindow()->GetPlatformWindow()->GetId());
                      client = window->clientRect;
                      icons = window->iconCount;
                  }),
                  0);
        EXPECT_STREQ(skinName.ToNarrow().GetText(), c.name);
        EXPECT_EQ(icons, 1u) << "the program's icon";
        EXPECT_NE(settingsDuringRun.find("<key>CurrentSkinIndex</key><integer>" + std::to_string(c.skin)),
                  std::string::npos)
            << "written right after the start-up chain: " << settingsDuringRun;
        // The window size is checked for skin 1 only, which should open a client area of 1280 by
        // 550.
        if (c.skin == 1)
        {
            EXPECT_EQ(client.width, 1280);
            EXPECT_EQ(client.height, 550);
        }
    }
}

TEST_F(EditorApplication, starts_its_engine_midi_manager_hot_keys_and_classes_and_releases_them_at_exit)
{
    // The device shares the fixture's loopback and is plugged in before the run, so it is already
    // there when the editor starts its MIDI manager.
    auto kestrel = VX::Platform::Testing::SimulatedKestrel::Create(m_loopback);
    kestrel->Plug();
    std::uint32_t classes = 0;
    bool engine = false, manager = false, copyKey = false, macKey = false;
    // A start value other than S_OK, so a step that never ran cannot pass for a successful send.
    VXRESULT sent = -99;
    EXPECT_EQ(RunThen([&](VX::LApplication& application) {
                  classes = application.GetControlFactory()->GetRegisteredClassCount();
                  // The application and the global accessor must give the same engine, and not
                  // merely one each.
                  engine = application.GetEngine() && VX::GetApplicationEngine() == application.GetEngine();
                  manager = bool(application.GetMidiManager());
                  copyKey = application.GetHotKeyManager()->HasHotKey(VX::String(L"NID_EDIT_COPY_REQ"));
                  macKey = application.GetHotKeyManager()->HasHotKey(VX::String(L"NID_MENU_NONE"));
                  sent = application.SendPresetToDevice(0);
              }),
              0);
    EXPECT_EQ(classes, 76u) << "40 framework and 36 editor classes";
    EXPECT_TRUE(engine);
    EXPECT_TRUE(manager);
    EXPECT_TRUE(copyKey);
    EXPECT_FALSE(macKey);
    EXPECT_EQ(sent, S_OK) << "the manager answers the bytes it sent; the application calls that success";
    // Checked after the run has returned: by then neither global accessor may still answer an
    // object.
    EXPECT_FALSE(VX::GetApplicationEngine()) << "the engine goes with the application";
    EXPECT_FALSE(VX::GetEditorApplication());
}

TEST_F(EditorApplication, starts_without_any_midi_device)
{
    // Starts at 0, which fails the check for a negative result if the step never gets to the send.
    VXRESULT sent = 0;
    EXPECT_EQ(RunThen([&](VX::LApplication& application) {
                  ASSERT_TRUE(application.GetMidiManager());
                  sent = application.SendPresetToDevice(0);
              }),
              0);
    EXPECT_LT(sent, 0);
}

TEST_F(EditorApplication, stores_the_folder_of_the_last_program_file_in_the_user_settings)
{
    VXRESULT stored = E_FAIL;
    VX::String answered;
    EXPECT_EQ(RunThen([&](VX::LApplication& application) {
                  // The dialog is created with a folder but never shown. Storing its folder is
                  // enough for the test.
                  const auto dialog = VX::LFileDialog::Create(VX::String(L"/music/programs"));
                  stored = VX::LPresetManager::Create()->StoreLastFolderPath(*dialog);
                  (void)application.GetIniFileManager()->GetString(application.GetSettingsFile(1),
                                                                   VX::String(L"PresetLastFolderPath"), VX::String(),
                                                                   answered);
              }),
              0);
    EXPECT_EQ(stored, S_OK);
    EXPECT_STREQ(answered.ToNarrow().GetText(), "/music/programs");
    // The value was read through the settings manager during the run. Now the file itself is read,
    // to see that the value was written out.
    const std::string settings = ReadFile(SettingsPath());
    const std::size_t version = settings.find("<key>1_0_0</key>");
    ASSERT_NE(version, std::string::npos) << settings;
    // The search starts at the version key, so an entry that stands before it in the file does not
    // count.
    EXPECT_NE(settings.find("<key>PresetLastFolderPath</key><string>/music/programs</string>", version),
              std::string::npos)
        << settings;
}

TEST(EditorApplicationParts, seconds_since_start_advance_in_33_ms_steps_and_across_the_clock_wrap)
{
    // The 32-bit clock starts 256 ms before it wraps. Steps of 33 ms pass that point on the
    // eighth, at 264 ms.
    VX::Platform::Testing::ManualClock clock(0xFFFFFF00u);
    const VX::RCPtr<VX::LApplication> application =
        VX::LApplication::New(nullptr, nullptr, VX::String(L"kestrel2-editor"), nullptr);
    // The time is asked for after every step, so the wrap falls between two calls. Thirty steps of
    // 33 ms make 990 ms, the 0.99 expected below.
    for (int i = 0; i < 30; ++i)
    {
        clock.Advance(33);
        (void)application->GetSecondsSinceStart();
    }
    EXPECT_NEAR(application->GetSecondsSinceStart(), 0.99, 1e-9);
}

TEST(EditorApplicationParts, cursors_folders_and_class_tables)
{
    const VX::RCPtr<VX::LApplication> application =
        VX::LApplication::New(nullptr, nullptr, VX::String(L"kestrel2-editor"), nullptr);
    // The lookup goes by the constant and not by its characters: the constant gives kNoCursor,
    // while a new string with the same text gives 0 below.
    EXPECT_EQ(application->GetCursor(VX::Cursors::UI_CURSOR_MAG), VX::kNoCursor);
    EXPECT_EQ(application->GetCursor(VX::Cursors::UI_CURSOR_SPLIT_V), VX::kNoCursor);
    EXPECT_EQ(application->GetCursor(VX::String(L"UI_CURSOR_MAG")), 0) << "a copy of the text is the arrow";
    // Folders 5 and 6 are expected to be the same path as folder 4.
    EXPECT_TRUE(application->GetFolder(5).Equals(application->GetFolder(4).GetText()));
    EXPECT_TRUE(application->GetFolder(6).Equals(application->GetFolder(4).GetText()));
    std::size_t count = 0;
    const VX::LFrameworkApp::ControlClass* classes = VX::LApplication::GetEditorControlClasses(count);
    // Stops the test on a wrong count, since entries 0 and 35 are read next.
    ASSERT_EQ(count, 36u);
    EXPECT_STREQ(VX::String(classes[0].name).ToNarrow().GetText(), "PresetEditor.MainControl");
    EXPECT_STREQ(VX::String(classes[35].name).ToNarrow().GetText(), "PresetEditor.GlobalSettingsPanel");
    // An unknown class name is refused with false. The set-up of the window tests relies on this
    // answer to notice a wrong name in its table.
    EXPECT_FALSE(VX::LApplication::SetEditorControlClass(L"PresetEditor.Nothing", nullptr));
}

} // namespace
