/*
 * Runs the framework's application on top of the platform's window system: it supplies clock,
 * cursor, keys, folders, message boxes and settings, and makes the main window and further root
 * windows. The window system may be null; queries then answer with defaults and making a window
 * fails. The constructor installs the object as modal runner and as the windows' link to the
 * application, and the destructor puts the previous ones back. Startup subscribes to the exit
 * request, and OnNotification answers it by closing the main window and ending the message loop.
 * The version values are kept apart from the object, behind their own lock.
 */
#include "framework/application/ApplicationBase.h"

#include "framework/controlbase/LControl.h"
#include "framework/core/DebugStream.h"
#include "framework/core/Exception.h"
#include "framework/core/File.h"
#include "framework/core/NotificationCenter.h"
#include "framework/core/RegistryKey.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/RasterImage.h"
#include "platform/Resources.h"
#include "platform/SharedLibrary.h"
#include "platform/VirtualKeys.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <stdexcept>

namespace VX
{

// ---- version values ---------------------------------------------------------------------------

namespace
{
// Guards the version values. The getters return copies made under the lock, so no caller keeps a
// reference into them.
std::mutex g_versionLock;

// Made on first use, so it does not depend on the order of static initialisation. Hold
// g_versionLock while using the reference.
Version::Values& ProgramValues()
{
    static Version::Values values;
    return values;
}

// GetMainWindowClassName hands out a reference to this string, so a later change shows through
// references taken earlier.
String& MainWindowClass()
{
    static String name(L"Kestrel2ProgramEditorMainWindowClass");
    return name;
}
} // namespace

void Version::SetProgramValues(const Values& values)
{
    std::lock_guard lock(g_versionLock);
    ProgramValues() = values;
}

String Version::GetCompanyName()
{
    std::lock_guard lock(g_versionLock);
    return ProgramValues().companyName;
}

String Version::GetProductName()
{
    std::lock_guard lock(g_versionLock);
    return ProgramValues().productName;
}

String Version::GetProductVersion()
{
    std::lock_guard lock(g_versionLock);
    return ProgramValues().productVersion;
}

// A name other than these four gives an empty string, the same as a value that was not set.
String Version::GetStringFileInfo(const String& name)
{
    std::lock_guard lock(g_versionLock);
    const Values& values = ProgramValues();
    if (name.Equals(L"CompanyName"))
        return values.companyName;
    if (name.Equals(L"ProductName"))
        return values.productName;
    if (name.Equals(L"ProductVersion"))
        return values.productVersion;
    if (name.Equals(L"LegalCopyright"))
        return values.legalCopyright;
    return String();
}

const String& GetMainWindowClassName()
{
    return MainWindowClass();
}

void SetMainWindowClassName(const String& name)
{
    MainWindowClass() = name;
}

// ---- folders ----------------------------------------------------------------------------------

String GetStandardFolder(std::int32_t id, const std::string& programFolderName)
{
    switch (id)
    {
    case 0:
    {
        std::string folder = Platform::GetExecutableFolder();
        // Trailing slashes go, but the root folder keeps its only one: "/opt/editor//" becomes
        // "/opt/editor" and "/" stays "/".
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return String(folder.c_str());
    }
    case 1: return String(L"::");
    case 2:
    {
        // Only the first of the system's folders is used; with none, the result is an empty
        // string.
        const std::vector<std::string> folders = Platform::GetSystemConfigFolders();
        return folders.empty() ? String() : String((folders.front() + "/" + programFolderName).c_str());
    }
    case 3:
    {
        const String folder((Platform::GetUserConfigFolder() + "/" + programFolderName).c_str());
        // Saving into it must not fail for lack of the folder.
        (void)File::EnsureDirectory(folder);
        return folder;
    }
    case 4: return String(Platform::GetDocumentsFolder().c_str());
    default:
        // An id outside 0 to 4 throws, unlike case 2, where an empty string is a valid answer.
        Throw<std::out_of_range>("Unknown Path ID.", "VX::MFCFrameworkApp<class LApplication>::GetFolder",
                                 "Application/ApplicationBaseWin", 582);
    }
}

// ---- the application object -----------------------------------------------------------------

LApplicationBaseCore::LApplicationBaseCore(const RCPtr<LControlFactory>& factory,
                                           const RCPtr<LStringTable>& frameworkStrings, const String& commandLine,
                                           Platform::WindowSystem* system)
    : LFrameworkApp(factory, frameworkStrings, commandLine.ToNarrow()), m_system(system)
{
    m_settings = RCPtr<LIniFileManager>(new LIniFileManager);
    (void)m_settings->Initialize(String());
    // The starting point for GetSecondsSinceStart, whose first call counts from here.
    m_lastTimeMs = Platform::GetTickCount();
    // Both Install calls return what was in place before; it is kept so that the destructor can
    // restore it.
    m_previousRunner = ModalRunner::Install(this);
    m_previousWindowsSide = OSWindowApplication::Install(&m_windowsSide);
}

void LApplicationBaseCore::WindowsSide::AddRootWindow(const RCPtr<LRootWindow>& window)
{
    (void)m_application.AddRootWindow(window);
}

void LApplicationBaseCore::WindowsSide::RemoveRootWindow(const RCPtr<LRootWindow>& window)
{
    (void)m_application.RemoveRootWindow(window.Get());
}

bool LApplicationBaseCore::WindowsSide::ProcessIdle(bool first)
{
    // Once the application is exiting, no more idle work is done and the caller is told that none
    // is left.
    return !m_application.IsExiting() && m_application.ProcessIdle(first);
}

void LApplicationBaseCore::WindowsSide::ProcessForwardedCommandLine(const String& commandLine)
{
    WriteDebugLine("Command line from a later instance: " + std::string(commandLine.ToNarrow().GetText()));
    (void)m_application.ProcessForwardedCommandLine(commandLine);
}

LApplicationBaseCore::~LApplicationBaseCore()
{
    // Restores the earlier runner only while this object is still the installed one, so a runner
    // installed later is not displaced. The same holds for the windows' side below.
    if (ModalRunner::Get() == this)
        ModalRunner::Install(m_previousRunner);
    if (&OSWindowApplication::Get() == &m_windowsSide)
        OSWindowApplication::Install(m_previousWindowsSide);
    if (m_settings)
        (void)m_settings->CloseAll();
    m_settings = nullptr;
}

std::int32_t LApplicationBaseCore::GetCursor(const String& name)
{
    // The system's cursors; everything else is the arrow.
    static const String* const systemCursors[] = {
        &Cursors::UI_CURSOR_ARROW,     &Cursors::UI_CURSOR_IBEAM,     &Cursors::UI_CURSOR_WAIT,
        &Cursors::UI_CURSOR_CROSS,     &Cursors::UI_CURSOR_APP_STARTING, &Cursors::UI_CURSOR_HAND,
        &Cursors::UI_CURSOR_HELP,      &Cursors::UI_CURSOR_NO_DROP,   &Cursors::UI_CURSOR_SIZE_ALL,
        &Cursors::UI_CURSOR_SIZE_NESW, &Cursors::UI_CURSOR_SIZE_NS,   &Cursors::UI_CURSOR_SIZE_NWSE,
        &Cursors::UI_CURSOR_SIZE_WE,   &Cursors::UI_CURSOR_UP_ARROW,
    };
    if (!m_system)
        return 0;
    // A cursor matches either as the same constant or by equal text, so a name read from a skin
    // works as well as the constant itself.
    for (const String* cursor : systemCursors)
        if (Cursors::IsSameConstant(name, *cursor) || name.Equals(cursor->GetText()))
            return static_cast<std::int32_t>(m_system->LoadCursor(cursor->ToNarrow().GetText()));
    return static_cast<std::int32_t>(m_system->LoadCursor("UI_CURSOR_ARROW"));
}

VXRESULT LApplicationBaseCore::GetSystemFontSpec(String& faceName, float& size, std::int32_t& style)
{
    // The desktop's icon-title font has no counterpart here: the framework's own default.
    // Every new control asks; the name is made once and shared.
    static const String defaultFace(L"Arial");
    faceName = defaultFace;
    size = 9.0f;
    style = 0;
    return S_OK;
}

Rect LApplicationBaseCore::GetWorkArea()
{
    // Without a window system, layout code still gets a plausible screen to work with.
    if (!m_system)
        return Rect(0, 0, 1024, 768);
    const Platform::Rect work = m_system->GetWorkArea();
    return Rect(work.x, work.y, work.width, work.height);
}

String LApplicationBaseCore::GetFolder(std::int32_t id)
{
    return GetStandardFolder(id, GetProgramFolderName());
}

double LApplicationBaseCore::GetSecondsSinceStart()
{
    // In doubles from the signed difference, so calls 33 ms apart still move the clock.
    const std::uint32_t now = Platform::GetTickCount();
    // The unsigned subtraction survives the wrap of the 32-bit tick count: from 0xFFFFFFF0 to 0x10
    // it gives 32 ms, which adds 0.032 s. Only the time since the last call is added, so the total
    // runs on past the wrap as long as calls are less than about 24.8 days apart.
    const auto difference = static_cast<std::int32_t>(now - m_lastTimeMs);
    m_secondsTotal += static_cast<double>(difference) / 1000.0;
    m_lastTimeMs = now;
    return m_secondsTotal;
}

std::int32_t LApplicationBaseCore::GetTimeMs()
{
    // Turns negative once the tick count passes 2^31 ms, about 24.8 days, so use differences of
    // this value and not its size.
    return static_cast<std::int32_t>(Platform::GetTickCount());
}

VXRESULT LApplicationBaseCore::GetLocalTime(LocalTime& time)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    ::localtime_r(&now.tv_sec, &local);
    // The C library counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 become
    // 2024 and 1. The weekday is passed on as it is, with 0 for Sunday, and stands before the day
    // of the month. Nanoseconds are cut to milliseconds: 987654321 gives 987.
    time = {local.tm_year + 1900, local.tm_mon + 1, local.tm_wday, local.tm_mday, local.tm_hour,
            local.tm_min,         local.tm_sec,       static_cast<std::int32_t>(now.tv_nsec / 1000000)};
    return S_OK;
}

VXRESULT LApplicationBaseCore::GetKeyState(std::uint32_t virtualKey, bool& pressed, bool& toggled)
{
    // Without a window system, both states read as false and the call still succeeds.
    pressed = m_system && m_system->IsKeyDown(virtualKey);
    toggled = m_system && m_system->IsKeyToggled(virtualKey);
    return S_OK;
}

std::int32_t LApplicationBaseCore::ShowMessageBox(const String& text, const String& caption, std::uint32_t flags)
{
    if (!m_system)
    {
        // With no window to show, the text goes to the error stream and the answer is IDOK
        // whatever buttons the flags ask for, so the caller is not held up.
        std::fprintf(stderr, "%s: %s\n", caption.ToNarrow().GetText(), text.ToNarrow().GetText());
        return Platform::IDOK;
    }
    Platform::Window* owner = nullptr;
    // Before the main window exists the box is shown without an owner.
    if (GetMainWindow())
    {
        const RCPtr<LRootWindow> window = GetActiveOrFirstRootWindow();
        if (window && window->GetServices())
            owner = static_cast<Platform::Window*>(window->GetServices()->GetWindowHandle());
    }
    return m_system->ShowMessageBox(owner, text.ToNarrow().GetText(), caption.ToNarrow().GetText(), flags);
}

std::vector<Platform::IconImage> LApplicationBaseCore::GetIcon()
{
    std::vector<Platform::IconImage> icons;
    const Platform::ResourceBytes bytes = Platform::FindResource("ICON", "2002");
    // A missing or undecodable icon gives an empty list, which SetProgramIcon takes as nothing to
    // set.
    if (!bytes.found)
        return icons;
    const std::unique_ptr<Platform::RasterImage> image = Platform::RasterImage::DecodePng(bytes.Span());
    if (!image)
        return icons;
    Platform::IconImage icon;
    icon.width = image->Width();
    icon.height = image->Height();
    icon.pixels.reserve(static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height));
    // Appends the rows from top to bottom without gaps; each row is width pixels, so the end
    // pointer is the row's start plus the width.
    for (int y = 0; y < icon.height; ++y)
        icon.pixels.insert(icon.pixels.end(), image->Row(y), image->Row(y) + icon.width);
    icons.push_back(std::move(icon));
    return icons;
}

Point LApplicationBaseCore::GetSystemCursorPos()
{
    if (!m_system)
        return Point();
    const Platform::Point p = m_system->GetPointerPosition();
    return Point(p.x, p.y);
}

std::int32_t LApplicationBaseCore::ShowCursor(bool show)
{
    // Follows the display count of the Win32 ShowCursor, where 0 or more means visible: without a
    // window system, showing gives 0 and hiding gives -1.
    return m_system ? m_system->ShowPointer(show) : (show ? 0 : -1);
}

VXRESULT LApplicationBaseCore::SetCursorPos(std::int32_t x, std::int32_t y)
{
    // The && binds tighter than the conditional, so both a missing window system and a refused
    // move give E_FAIL.
    return m_system && m_system->SetPointerPosition({x, y}) ? S_OK : E_FAIL;
}

std::int32_t LApplicationBaseCore::GetSystemMouseButtons()
{
    return m_system ? static_cast<std::int32_t>(m_system->GetPointerButtons()) : 0;
}

RCPtr<LControl> LApplicationBaseCore::CreateControl(const String& name)
{
    const RCPtr<LControlFactory>& factory = GetControlFactory();
    RCPtr<LControl> control;
    if (factory)
        factory->CreateTopLevelControl(name, control);
    // Empty when there is no factory or the factory made no control for the name.
    return control;
}

LApplicationBaseCore::FrameStyle LApplicationBaseCore::GetFrameStyle(const LLayoutDescriptor* layout)
{
    FrameStyle style;
    if (!layout)
        return style;
    const SizeLimit* min = layout->MinSize;
    const SizeLimit* max = layout->MaxSize;
    // All zeros mean that no minimum was set, not a minimum of zero.
    const bool noMinimum = min[0].Relative == 0.0f && min[0].Absolute == 0.0 && min[1].Relative == 0.0f &&
                           min[1].Absolute == 0.0;
    // Both axes must agree in every part of the limit: the number, the relative share and the
    // control it refers to.
    bool minEqualsMax = true;
    for (int axis = 0; axis < 2; ++axis)
        minEqualsMax = minEqualsMax && min[axis].HasControl == max[axis].HasControl &&
                       min[axis].Control.Equals(max[axis].Control.GetText()) &&
                       min[axis].Relative == max[axis].Relative && min[axis].Absolute == max[axis].Absolute;
    const bool allRefer = min[0].HasControl && min[1].HasControl && max[0].HasControl && max[1].HasControl;
    // Equal limits fix the size only if a minimum is set: 800 by 600 for both gives a fixed frame,
    // while zeros for both mean no limits and stay resizable. Four limits that all refer to
    // controls fix the frame even if their numbers are zero.
    style.fixed = (!noMinimum && minEqualsMax) || allRefer;
    // A maximum on either axis takes the maximize box away, since the window could not fill the
    // screen: a maximum width of 1200 leaves the window resizable but without the box.
    style.maximizeBox =
        !style.fixed && max[0].Absolute == 0.0 && max[1].Absolute == 0.0 && !max[0].HasControl && !max[1].HasControl;
    return style;
}

VXRESULT LApplicationBaseCore::CreateMainWindow(std::int32_t rendererType)
{
    const RCPtr<LControlFactory>& factory = GetControlFactory();
    const RCPtr<LControlDescriptor> descriptor =
        factory ? factory->FindControlDescriptor(GetMainControlName()) : RCPtr<LControlDescriptor>();
    // An unknown main control name throws, while a missing window system or a window that cannot
    // be made returns E_FAIL.
    if (!descriptor)
        Throw<std::runtime_error>("Null Pointer : Invalid Control Name",
                                  "VX::LApplicationBase<class LApplication>::CreateMainWindow",
                                  "Application/ApplicationBaseWin", 1272);
    if (!m_system)
        return E_FAIL;

    // May be null; the frame style and the window rectangle then keep their defaults.
    const LLayoutDescriptor* layout = descriptor->GetLayout().Get();
    const FrameStyle style = GetFrameStyle(layout);
    Platform::WindowOptions options;
    options.title = GetCompanyName().ToNarrow().GetText();
    options.className = GetMainWindowClassName().ToNarrow().GetText();
    options.instanceName = GetProgramFolderName();
    options.kind = Platform::WindowKind::Normal;
    options.minimizeBox = true;
    options.resizable = !style.fixed;
    options.maximizeBox = style.maximizeBox;
    if (layout)
    {
        options.rect = {static_cast<std::int32_t>(layout->Position[0].Absolute),
                        static_cast<std::int32_t>(layout->Position[1].Absolute),
                        static_cast<std::int32_t>(layout->Size[0].Absolute),
                        static_cast<std::int32_t>(layout->Size[1].Absolute)};
        // A limit that refers to a control is not a plain pixel number, so limits go to the window
        // only when neither axis has such a reference.
        if (!layout->MinSize[0].HasControl && !layout->MinSize[1].HasControl)
            options.minSize = {static_cast<std::int32_t>(layout->MinSize[0].Absolute),
                               static_cast<std::int32_t>(layout->MinSize[1].Absolute)};
        if (!layout->MaxSize[0].HasControl && !layout->MaxSize[1].HasControl)
            options.maxSize = {static_cast<std::int32_t>(layout->MaxSize[0].Absolute),
                               static_cast<std::int32_t>(layout->MaxSize[1].Absolute)};
    }

    Platform::WindowStatus status = Platform::WindowStatus::Ok;
    OSWindow* window = OSWindow::Create(*m_system, options, &status);
    if (!window)
    {
        WriteDebugLine(std::string("The main window could not be made: ") + Platform::WindowStatusText(status));
        return E_FAIL;
    }
    // Only a weak reference is kept, so the application does not hold the window alive.
    m_mainWindow = window->GetWeak();
    SetProgramIcon(*window);
    // The window makes its root window, which joins the list first: the main window's.
    const VXRESULT result = window->CreateRenderer(rendererType);
    // Has to follow CreateRenderer, because RestorePlacement returns at once while the window has
    // no root window.
    RestorePlacement(*window);
    return result;
}

void LApplicationBaseCore::SetProgramIcon(OSWindow& window)
{
    // The icon is decoded once and shared by all windows. An empty result is kept too, so a
    // missing icon is not looked up again for each window.
    if (!m_icons)
        m_icons = GetIcon();
    if (!m_icons->empty() && window.GetPlatformWindow())
        window.GetPlatformWindow()->SetIcons(*m_icons);
}

void LApplicationBaseCore::RestorePlacement(OSWindow& main)
{
    Platform::Window* platformWindow = main.GetPlatformWindow();
    if (!platformWindow || !main.GetRootWindow())
        return;
    Platform::Window& window = *platformWindow;
    // A stored placement is held and fitted to the work area by the window, whatever frame the
    // manager draws; without one, the window stays where it was made, fitted once framed.
    (void)main.RestorePlacement();
    // A window that was stored minimised comes up in its normal state, and the client size
    // measured next is that of the restored window.
    if (window.IsMinimized())
        window.Show(Platform::ShowCommand::Restore);
    // The client area within what the root layout accepts.
    const Platform::Rect client = window.GetClientRect();
    Point size(client.width, client.height);
    if (main.GetRootWindow()->ConstrainWindowSize(size))
    {
        // SetClientRect is given screen coordinates, so the client origin is converted first; the
        // top left corner stays in place and only the size changes.
        const Platform::Point origin = window.ClientToScreen({0, 0});
        window.SetClientRect({origin.x, origin.y, size.x, size.y});
    }
}

std::int32_t LApplicationBaseCore::CreateRootWindow(const ConstRCPtr<LControl>& control, bool modeless,
                                                    bool systemMenu, bool minimize, bool maximize,
                                                    OSWindow*& created)
{
    // Cleared before the first check, so that every failing return leaves the caller with null.
    created = nullptr;
    if (!control || !m_system)
        return E_FAIL;
    const RCPtr<LControlDescriptor>& descriptor = control->GetDescriptor();
    if (!descriptor)
        Throw<std::runtime_error>("Null Pointer : Control descriptor is null",
                                  "VX::LApplicationBase<class LApplication>::CreateRootWindow",
                                  "Application/ApplicationBaseWin", 981);
    // Even a modeless window needs an existing one, which supplies the reference point for its
    // position and the renderer. The first window therefore cannot be made here.
    const RCPtr<LRootWindow> owner = GetActiveOrFirstRootWindow();
    if (!owner || !owner->GetServices())
        return E_FAIL;
    const FrameStyle style = GetFrameStyle(descriptor->GetLayout().Get());

    // The control's position counts from the client area of the owner; ClientToScreen converts it
    // in place.
    Point position(static_cast<std::int32_t>(control->GetPosition().x),
                   static_cast<std::int32_t>(control->GetPosition().y));
    owner->GetServices()->ClientToScreen(position);
    Platform::WindowOptions options;
    options.title = control->GetText().ToNarrow().GetText();
    options.kind = Platform::WindowKind::Dialog;
    // A modeless window gets no owner, though it is placed relative to one and shares its
    // renderer.
    options.owner = modeless ? nullptr : static_cast<Platform::Window*>(owner->GetServices()->GetWindowHandle());
    options.modal = !modeless;
    // A minimize or maximize box brings the close box along, even when systemMenu is false.
    options.closeBox = systemMenu || minimize || maximize;
    options.minimizeBox = minimize;
    options.maximizeBox = maximize;
    options.resizable = !style.fixed;
    const Rect work = GetWorkArea();
    // The fraction is cut off and each side is at least 1, so a width of 0.4 becomes 1 and not 0.
    Platform::Rect rect{position.x, position.y, std::max(1, static_cast<std::int32_t>(control->GetSize().x)),
                        std::max(1, static_cast<std::int32_t>(control->GetSize().y))};
    rect = Platform::FitToScreen(rect, {work.x, work.y, work.width, work.height});
    options.rect = rect;

    // Setting the renderer should make the window's root window and add it to the list. The count
    // is taken first to prove that: with 1 before, it has to be 2 after, or else the window is
    // destroyed again and the call fails.
    const std::uint32_t before = GetRootWindowCount();
    Platform::WindowStatus status = Platform::WindowStatus::Ok;
    OSWindow* window = OSWindow::Create(*m_system, options, &status);
    if (!window)
        return E_FAIL;
    if (window->SetRenderer(owner->GetRenderer()) < 0 || GetRootWindowCount() != before + 1)
    {
        window->DestroyWindow();
        return E_FAIL;
    }
    SetProgramIcon(*window);
    (void)window->GetRootWindow()->SetRootControl(control);
    created = window;
    return AddRootWindow(window->GetRootWindow());
}

std::int32_t LApplicationBaseCore::RunModal(const ConstRCPtr<LControl>& control, bool systemMenu)
{
    OSWindow* window = nullptr;
    // A modal window gets neither a minimize nor a maximize box.
    if (CreateRootWindow(control, false, systemMenu, false, false, window) < 0 || !window)
        return E_FAIL;
    // Runs, then destroys the window.
    return window->RunModal();
}

std::int32_t LApplicationBaseCore::OpenRootWindow(const ConstRCPtr<LControl>& control, bool systemMenu,
                                                  bool minimize, bool maximize)
{
    OSWindow* window = nullptr;
    const std::int32_t index = CreateRootWindow(control, true, systemMenu, minimize, maximize, window);
    // Showing waits until the window has its icon and root control. The index is returned even if
    // Show fails, as its result is dropped.
    if (index >= 0 && window)
        (void)window->Show(static_cast<std::int32_t>(Platform::ShowCommand::Show));
    return index;
}

VXRESULT LApplicationBaseCore::RunApplicationStartup()
{
    // CreateMainWindow takes the window class from this name, so it is set before the framework's
    // startup runs.
    SetMainWindowClassName(String(L"Kestrel2ProgramEditorMainWindowClass"));
    if (LFrameworkApp::RunApplicationStartup() < 0)
        return E_FAIL;
    (void)RegisterNotification(LNotificationCenterManager::GetDefaultCenter(), L"NID_APP_EXIT_REQ");
    const KeyCode altF4 = KeyCode::Parse(String(L"Alt+VKEY_F4"));
    // Alt+F4 is bound only while it is free, so a hot key already set for it is kept. It raises
    // the same notification as other exit requests and so passes through CanExit too.
    if (GetHotKeyManager() && GetHotKeyManager()->FindHotKey(altF4).IsEmpty())
        (void)GetHotKeyManager()->AddHotKey(altF4, String(L"NID_APP_EXIT_REQ"));
    return S_OK;
}

std::int32_t LApplicationBaseCore::RunMessageLoop()
{
    // Returns 0 at once when there is no window system to deliver events.
    return m_system ? m_system->Run() : 0;
}

VXRESULT LApplicationBaseCore::Shutdown()
{
    return LFrameworkApp::Shutdown();
}

VXRESULT LApplicationBaseCore::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                              const RCPtr<LNotification>& notification)
{
    if (!notification || !GetNotificationName(notification->GetIdentifier()).Equals(L"NID_APP_EXIT_REQ"))
        return LFrameworkApp::OnNotification(sender, notification);
    // A refused exit ends here: the base class is not told, the window stays open and the loop
    // goes on. S_OK marks the request as handled.
    if (!CanExit())
        return S_OK;
    (void)LFrameworkApp::OnNotification(sender, notification);
    if (m_system)
    {
        // The window closes (and leaves its placement) before the quit ends the loop.
        if (OSWindow* main = GetMainWindow())
            main->PostClose();
        m_system->Quit(0);
    }
    return S_OK;
}

} // namespace VX
