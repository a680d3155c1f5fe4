#include "framework/application/FrameworkMain.h"

#include "framework/controlbase/LControl.h"
#include "framework/core/DebugStream.h"
#include "framework/core/Exception.h"
#include "framework/core/File.h"
#include "framework/core/NotificationCenter.h"
#include "framework/render/Bitmap.h"
#include "framework/skin/UserLanguage.h"
#include "framework/window/SplashScreen.h"
#include "platform/Clipboard.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/TextFonts.h"
#include "platform/WindowSystem.h"

#include <cctype>
#include <cstdio>
#include <exception>
#include <future>
#include <memory>

namespace VX
{

namespace
{

RCPtr<LApplicationBaseCore>& Instance()
{
    static RCPtr<LApplicationBaseCore> instance;
    return instance;
}

// A failure that has already been shown (or needs no message).
struct QuietEnd
{
};

void ShowStartupError(Platform::WindowSystem* system, const LStringTable* strings, const std::string& detail)
{
    String text;
    String caption;
    GetStartupErrorTexts(strings, text, caption);
    if (!detail.empty())
        WriteDebugLine("Start-up failed: " + detail);
    if (system)
    {
        try
        {
            if (system->ShowMessageBox(nullptr, text.ToNarrow().GetText(), caption.ToNarrow().GetText(),
                                       Platform::MB_ICONERROR) != 0)
                return;
        }
        catch (const std::exception& error)
        {
            WriteDebugLine(std::string("The start-up error could not be shown: ") + error.what());
        }
    }
    std::fprintf(stderr, "%s: %s%s%s\n", caption.ToNarrow().GetText(), text.ToNarrow().GetText(),
                 detail.empty() ? "" : " ", detail.empty() ? "" : ("(" + detail + ")").c_str());
}

// The start-up picture while it shows: from before the skins load until the main window is up.
class StartupSplash
{
public:
    ~StartupSplash() { Close(); }

    void Show(const std::string& imageName)
    {
        const String image = LoadSplashImage(String(imageName.c_str()));
        if (image.IsEmpty() || m_splash)
            return;
        const ConstRCPtr<LBitmap> bitmap(new LBitmap(image, String()));
        m_splash = std::make_unique<SplashScreen>();
        m_splash->SetImage(bitmap);
        (void)m_splash->Start();
    }

    void Close()
    {
        if (!m_splash)
            return;
        m_splash->Stop();
        m_splash.reset();
    }

private:
    std::unique_ptr<SplashScreen> m_splash;
};

std::string UpperCased(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

RCPtr<LApplicationBaseCore> GetApplicationInstance()
{
    return Instance();
}

String LoadSplashImage(const String& imageName)
{
    if (imageName.IsEmpty())
        return String();
    const String folder = GetStandardFolder(1, {});
    if (folder.Equals(L"::"))
    {
        const std::string name = Platform::MakeResourceName(imageName.ToNarrow().GetText());
        return !Platform::FindResource(Platform::kImageResourceType, name).found ? String()
                                                                                    : folder + imageName;
    }
    const String path = folder + String(L"/") + imageName;
    return File::Exists(path) ? path : String();
}

int RunFrameworkApplication(const FrameworkEntryOptions& options, const ApplicationMaker& make, EntryOutcome* outcome)
{
    if (outcome)
        *outcome = EntryOutcome::Failed;
    // The font configuration is read while the display opens and the skins load.
    const std::jthread fonts = Platform::PrepareFontsInBackground();
    const std::int32_t lcid = options.lcid == -1 ? (GetUserLcid() & 0xFFFF) : options.lcid;
    const std::string joined = Platform::JoinCommandLine(options.arguments);
    const String commandLine(joined.c_str());

    std::unique_ptr<Platform::WindowSystem> system;
    RCPtr<LControlFactory> factory;
    RCPtr<LStringTable> frameworkStrings;
    std::unique_ptr<Platform::SingleInstance> instance;
    RCPtr<LApplicationBaseCore> application;
    StartupSplash splash;
    bool ownClipboard = false;
    int status = 1;

    try
    {
        // ---- initialising
        factory = RCPtr<LControlFactory>(new LControlFactory(Version::GetProductName()));
        LControlFactory::SetInstance(factory);
        // The string and skin documents are read while the display opens. Nothing else touches
        // the factory until get(), which also throws what the load threw; without a thread to
        // spare the load runs there instead.
        std::future<VXRESULT> documents =
            std::async(std::launch::async | std::launch::deferred, [&factory, lcid] {
                return factory->LoadStringTablesAndSkins(GetStandardFolder(1, {}), lcid);
            });
        Platform::WindowStatus windowStatus = Platform::WindowStatus::Ok;
        system = Platform::WindowSystem::Open(windowStatus);
        if (!system)
            throw std::runtime_error(std::string("no display: ") + Platform::WindowStatusText(windowStatus));
        splash.Show(options.splashImage);

        const VXRESULT loaded = documents.get();
        frameworkStrings = factory->GetFrameworkStringTable();
        if (loaded < 0)
            ThrowIfFailed(loaded, "VX::MFCFrameworkApp<class LApplication>::InitApplication",
                          "Application/ApplicationBaseWin", 169);

        SetMainWindowClassName(String(L"Kestrel2ProgramEditorMainWindowClass"));
        instance = Platform::SingleInstance::Acquire(
            (GetMainWindowClassName() + String(L"Prevent")).ToNarrow().GetText(), options.runtimeFolder);
        if (instance && !instance->IsFirst())
        {
            const Platform::ForwardResult forwarded = instance->Forward(
                Platform::MakeForwardedCommandLine(joined), options.forwardTimeoutMs);
            if (forwarded == Platform::ForwardResult::Delivered)
            {
                status = 0;
                if (outcome)
                    *outcome = EntryOutcome::HandedOver;
                throw QuietEnd{};
            }
            if (forwarded == Platform::ForwardResult::Failed)
                throw std::runtime_error("the running instance did not take the command line");
            // Nobody listens yet: this process runs as a normal instance.
        }

        // ---- instance
        ApplyDebugConsoleSwitch(UpperCased(joined));
        // Before the first save: a request to end arriving now waits for the loop, instead of
        // killing the process in the middle of writing the settings.
        (void)system->CatchTerminationSignals([loop = system.get()] {
            if (const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetDefaultCenter())
                (void)center->PostNew(L"NID_APP_EXIT_REQ");
            // The request is taken at an idle pass, which a message box or a wait never runs: the
            // quit ends them (and any box opened after), and the last idle pass after the loop
            // takes the request.
            if (!loop->RunsIdlePasses())
                loop->Quit(0);
        });

        // ---- run
        if (options.systemClipboard && !Platform::GetClipboard())
        {
            Platform::SetClipboard(Platform::CreateX11Clipboard(*system));
            ownClipboard = true;
        }
        application = make(factory, frameworkStrings, commandLine, system.get());
        if (!application)
            throw std::runtime_error("no application object");
        application->SetLCID(lcid);
        Instance() = application;
        (void)application->ProcessCommandLine(commandLine);

        const VXRESULT started = application->RunApplicationStartup();
        if (started < 0)
        {
            if (IsQuietStartupCode(started))
                throw QuietEnd{};
            ThrowIfFailed(started, "VX::MFCFrameworkApp<class LApplication>::Run", "Application/ApplicationBaseWin",
                          380);
        }
        // What the start-up chain stored is on disk even if the program is killed later.
        (void)application->SaveUserSettings();
        (void)application->ProcessCommandLineAfterStartup(commandLine);

        ThrowIfFailed(application->CreateMainWindow(application->GetRendererType()),
                      "VX::MFCFrameworkApp<class LApplication>::Run", "Application/ApplicationBaseWin", 361);
        OSWindow* main = application->GetMainWindow();
        ThrowIfFailed(main ? main->GetRootWindow()->CreateRootControl(application->GetMainControlName()) : E_FAIL,
                      "VX::MFCFrameworkApp<class LApplication>::Run", "Application/ApplicationBaseWin", 362);
        // A main control without text of its own leaves the window named after the company.
        if (const RCPtr<LControl>& root = main->GetRootWindow()->GetRootControl(); !root || root->GetText().IsEmpty())
            (void)main->SetTitle(application->GetCompanyName());

        // The main window hears later instances from now on.
        if (instance && instance->IsFirst())
            (void)main->ListenForOtherInstances(*instance);

        system->SetIdleHandler([](int count) {
            const RCPtr<LApplicationBaseCore> running = Instance();
            if (!running || running->IsExiting())
                return false;
            return running->ProcessIdle(count == 0) && count < 2;
        });
        // The window's size, OnRunStarting and the first idle pass (which hands the panels the
        // values the engine announced while it started) come before the window shows, so that
        // its first paint is the picture it then keeps instead of the third.
        application->StartRun();
        main->Show(static_cast<std::int32_t>(Platform::ShowCommand::Show));
        (void)main->Update();
        splash.Close();
        (void)application->Run();
        status = 0;
        if (outcome)
            *outcome = EntryOutcome::Ran;
    }
    catch (const QuietEnd&)
    {
    }
    catch (const std::exception& error)
    {
        status = 1;
        splash.Close();
        ShowStartupError(system.get(), frameworkStrings.Get(), error.what());
    }
    catch (...)
    {
        status = 1;
        splash.Close();
        ShowStartupError(system.get(), frameworkStrings.Get(), "unknown exception");
    }

    // ---- teardown: the application goes while the notification system still exists.
    splash.Close();
    if (application)
    {
        try
        {
            (void)application->Shutdown();
        }
        catch (const std::exception& error)
        {
            WriteDebugLine(std::string("Shutdown failed: ") + error.what());
        }
    }
    if (instance)
        instance->StopListening();
    if (system)
        system->SetIdleHandler(nullptr);
    // Windows left by a failure go while the application can still hear them leave.
    OSWindow::DestroyAllWindows();
    Instance() = nullptr;
    application = nullptr;
    if (ownClipboard)
        Platform::SetClipboard(nullptr);
    LControlFactory::SetInstance(nullptr);
    frameworkStrings = nullptr;
    factory = nullptr;
    instance.reset();
    system.reset();
    return status;
}

} // namespace VX
