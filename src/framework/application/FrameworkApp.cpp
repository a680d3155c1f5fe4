/*
 * Builds the application object and carries it from start-up through the message loop to teardown.
 * The constructor installs it in the shared seams, RunApplicationStartup registers the control
 * classes and applies the stored skin, and Run drives the loop, with ProcessIdle delivering queued
 * notifications and keys. The list of root windows is the state most methods share: index 0 is
 * treated as the main window, later entries lie over it, and passes that may change the list work
 * on a snapshot. Shutdown drops the factory, hot keys and clipboard before the destructor restores
 * whatever was installed earlier.
 */
#include "framework/application/FrameworkApp.h"

#include "framework/controlbase/ControlBaseClasses.h"
#include "framework/controlbase/LControl.h"
#include "framework/controls/Clipboard.h"
#include "framework/controls/StandardControlClasses.h"
#include "framework/core/DebugStream.h"
#include "framework/core/Exception.h"
#include "framework/core/Notification.h"
#include "framework/core/NotificationCenter.h"
#include "framework/render/opengl/GLRenderer.h"

#include <exception>
#include <vector>

namespace VX
{

namespace Cursors
{
const String UI_CURSOR_APP_STARTING(L"UI_CURSOR_APP_STARTING");
const String UI_CURSOR_ARROW(L"UI_CURSOR_ARROW");
// Has the arrow's text but is built from its own literal, so IsSameConstant(UI_CURSOR_DEFAULT,
// UI_CURSOR_ARROW) is false although the two texts are equal.
const String UI_CURSOR_DEFAULT(L"UI_CURSOR_ARROW");
const String UI_CURSOR_CROSS(L"UI_CURSOR_CROSS");
const String UI_CURSOR_DROP_COPY(L"UI_CURSOR_DROP_COPY");
const String UI_CURSOR_DROP_MOVE(L"UI_CURSOR_DROP_MOVE");
const String UI_CURSOR_HAND(L"UI_CURSOR_HAND");
const String UI_CURSOR_HELP(L"UI_CURSOR_HELP");
const String UI_CURSOR_IBEAM(L"UI_CURSOR_IBEAM");
const String UI_CURSOR_MAG(L"UI_CURSOR_MAG");
const String UI_CURSOR_MAG_MINUS(L"UI_CURSOR_MAG_MINUS");
const String UI_CURSOR_MAG_PLUS(L"UI_CURSOR_MAG_PLUS");
const String UI_CURSOR_NO_DROP(L"UI_CURSOR_NO_DROP");
const String UI_CURSOR_ROTATE(L"UI_CURSOR_ROTATE");
const String UI_CURSOR_SIZE_ALL(L"UI_CURSOR_SIZE_ALL");
const String UI_CURSOR_SIZE_NESW(L"UI_CURSOR_SIZE_NESW");
const String UI_CURSOR_SIZE_NS(L"UI_CURSOR_SIZE_NS");
const String UI_CURSOR_SIZE_NWSE(L"UI_CURSOR_SIZE_NWSE");
const String UI_CURSOR_SIZE_WE(L"UI_CURSOR_SIZE_WE");
const String UI_CURSOR_SPLIT_H(L"UI_CURSOR_SPLIT_H");
const String UI_CURSOR_SPLIT_V(L"UI_CURSOR_SPLIT_V");
const String UI_CURSOR_UP_ARROW(L"UI_CURSOR_UP_ARROW");
const String UI_CURSOR_WAIT(L"UI_CURSOR_WAIT");

bool IsSameConstant(const String& a, const String& b)
{
    // Copies of a constant share its text buffer; a string made from the same letters does not.
    return a.GetText() == b.GetText();
}
} // namespace Cursors

// RunFrameworkApplication asks this only for a failed start-up result. A true answer ends the
// program with no error box, but the exit status stays 1.
bool IsQuietStartupCode(VXRESULT code)
{
    // VXRESULT is signed and these codes have the top bit set, so the switch compares unsigned
    // values to match the labels.
    switch (static_cast<std::uint32_t>(code))
    {
    case 0x8000A000u:
    case 0x8000A001u:
    case 0x8000A002u:
    case 0x8000A003u:
    case 0x8000A010u:
    case 0x8000A020u: return true;
    default: return false;
    }
}

namespace
{

// Does not own the object. The constructor sets it and the destructor clears it, so code running
// after teardown gets null from GetInstance.
LFrameworkApp* g_application = nullptr;

// Doubles as the mark for an entry still to be filled: ControlClassTable::Get replaces only
// entries that hold exactly this function.
constexpr ControlCreateFunction kPlaceholder = ControlClassTable::Placeholder;

// RunApplicationStartup registers the entries in this order. The array is not const because the
// table writes the create functions into it.
LFrameworkApp::ControlClass g_frameworkClasses[] = {
    {L"Framework.Button", kPlaceholder},
    {L"Framework.OverlayButton", kPlaceholder},
    {L"Framework.ListBox", kPlaceholder},
    {L"Framework.listboxNoScroll", kPlaceholder},
    {L"Framework.ListBoxItem", kPlaceholder},
    {L"Framework.CheckedListBox", kPlaceholder},
    {L"Framework.CheckedListBoxItem", kPlaceholder},
    {L"Framework.ListBoxWithIcons", kPlaceholder},
    {L"Framework.listbox2ColumnSortable", kPlaceholder},
    {L"Framework.ScrollBar", kPlaceholder},
    {L"Framework.ScrollChannel", kPlaceholder},
    {L"Framework.ComboBox", kPlaceholder},
    {L"Framework.ComboTextBox", kPlaceholder},
    {L"Framework.CheckedComboBox", kPlaceholder},
    {L"Framework.ComboBoxWithIcons", kPlaceholder},
    {L"Framework.ComboSlider", kPlaceholder},
    {L"Framework.ComboSlider.DropDownPanel", kPlaceholder},
    {L"Framework.Slider", kPlaceholder},
    {L"Framework.Knob", kPlaceholder},
    {L"Framework.TabControl", kPlaceholder},
    {L"Framework.Label", kPlaceholder},
    {L"Framework.TextBox", kPlaceholder},
    {L"Framework.NumericUpDown", kPlaceholder},
    {L"Framework.Panel", kPlaceholder},
    {L"Framework.ToolTip", kPlaceholder},
    {L"Framework.PopupMenu", kPlaceholder},
    {L"Framework.MenuItem", kPlaceholder},
    {L"Framework.ComboMenu", kPlaceholder},
    {L"Framework.MainMenu", kPlaceholder},
    {L"Framework.FileDropper", kPlaceholder},
    {L"Framework.StatusBar", kPlaceholder},
    {L"Framework.SplitterH", kPlaceholder},
    {L"Framework.SplitterV", kPlaceholder},
    {L"Framework.LevelMeter", kPlaceholder},
    {L"Framework.ProgressBar", kPlaceholder},
    {L"Framework.TreeView", kPlaceholder},
    {L"Framework.TreeViewItem", kPlaceholder},
    {L"Framework.Dropper", kPlaceholder},
    {L"Framework.CenteredSlider", kPlaceholder},
    {L"Framework.CenteredSliderBounds", kPlaceholder},
};

// Holds a span over the array above, not a copy, so filling the table changes those entries in
// place.
ControlClassTable g_frameworkTable(g_frameworkClasses);

// The termination handler in RunFrameworkApplication posts this same text as its own literal, so
// the two spellings must stay equal or such a request goes unheard.
constexpr const wchar_t* kExitRequest = L"NID_APP_EXIT_REQ";
constexpr const wchar_t* kSkinIndexKey = L"CurrentSkinIndex";


// Searches the control base first, so its function wins when both sources know the name. Null
// means neither does, and the entry then keeps its placeholder.
ControlCreateFunction FindBuiltClass(const wchar_t* name)
{
    std::size_t count = 0;
    const ControlBaseClass* base = GetControlBaseClasses(count);
    for (std::size_t i = 0; i < count; ++i)
        if (String(base[i].name).Equals(name))
            return base[i].create;
    // The standard controls say what they make only by registering it.
    // Kept for the process: statics may ask for it while others are torn down.
    static const RCPtr<LControlFactory>& standard = *new RCPtr<LControlFactory>([] {
        // A private factory that serves only to be asked for its functions; registering here
        // leaves the application's own factory untouched.
        RCPtr<LControlFactory> factory(new LControlFactory(String(L"Framework")));
        (void)RegisterStandardControls(*factory);
        return factory;
    }());
    ControlCreateFunction function = nullptr;
    if (standard->HasControlCreateFunction(String(name)))
        (void)standard->GetControlCreateFunction(String(name), function);
    return function;
}

} // namespace

// Fills the table on the first call and returns the live entries, so a later Set shows through a
// span handed out earlier.
std::span<const LFrameworkApp::ControlClass> ControlClassTable::Get()
{
    // Callers on other threads wait until the fill is done, and a fill that throws is tried again
    // at the next call. Nothing reached from the fill may call Get on the same table, because
    // call_once would then wait for itself.
    std::call_once(m_filled, [this] {
        for (LFrameworkApp::ControlClass& entry : m_entries)
            if (entry.create == Placeholder)
                if (const ControlCreateFunction built = FindBuiltClass(entry.name))
                    entry.create = built;
    });
    return m_entries;
}

// The fill has to come first. Otherwise a placeholder put back here before the first use would be
// replaced by that later fill. A change made after RunApplicationStartup has registered the
// classes stays in the table and does not reach the factory from here.
bool ControlClassTable::Set(const wchar_t* name, ControlCreateFunction create)
{
    (void)Get();
    for (LFrameworkApp::ControlClass& entry : m_entries)
        if (String(entry.name).Equals(name))
        {
            // Null is never stored, so each entry can be registered as it stands.
            entry.create = create ? create : Placeholder;
            return true;
        }
    return false;
}

const LFrameworkApp::ControlClass* LFrameworkApp::GetFrameworkControlClasses(std::size_t& count)
{
    const std::span<const ControlClass> classes = g_frameworkTable.Get();
    count = classes.size();
    return classes.data();
}

LFrameworkApp* LFrameworkApp::GetInstance()
{
    return g_application;
}

LFrameworkApp::LFrameworkApp(const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& frameworkStrings,
                             const StringA& commandLine)
    : m_factory(factory), m_commandLine(commandLine), m_frameworkStrings(frameworkStrings)
{
    if (m_factory)
        m_applicationStrings = m_factory->GetRootStringTable();
    // Published while the derived part is not yet constructed, so the pure virtual operations must
    // not be called through GetInstance until construction has finished.
    g_application = this;
    // The default centre exists before any worker could post to it; global hot keys are queued
    // there and dispatched at the next idle pass.
    const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetDefaultCenter();
    m_hotKeyManager = LGlobalHotKeyManager::Create(center->GetPostingReceiver());
    m_clipboard = LClipboard::Create();
    // The finder captures this object, so the destructor has to take it out again while it still
    // holds the clipboard.
    m_clipboard->SetEditTargetFinder([this]() -> RCPtr<IEditTarget> {
        const RCPtr<LRootWindow> active = GetActiveRootWindow();
        return active ? LClipboard::EditTargetOf(active->GetFocusControl()) : RCPtr<IEditTarget>();
    });
    LGlobalHotKeyManager::SetApplicationManager(m_hotKeyManager);
    LClipboard::SetApplicationClipboard(m_clipboard);
    // Renderer type 0 is there for a skin or caller that asks for it; its failures reach the
    // user as this application's boxes, in its framework texts.
    RegisterOpenGLRenderer();
    LGLRenderer::SetErrorStrings(m_frameworkStrings);
    LGLRenderer::SetErrorBoxHandler(
        [this](const String& text, const String& caption, std::uint32_t flags) { ShowMessageBox(text, caption, flags); });
    // Install hands back what was there before. Both pointers are kept so that the destructor can
    // put the earlier services back.
    m_previousServices = AppServices::Install(this);
    m_previousRootApplication = RootWindowApplication::Install(this);
}

// Undoes the constructor. The handlers that capture this object go first, then its registrations,
// and the notification centres only after that, since UnregisterAll comes before their release.
LFrameworkApp::~LFrameworkApp()
{
    RootWindowApplication::Install(m_previousRootApplication);
    AppServices::Install(m_previousServices);
    LGLRenderer::SetErrorBoxHandler(nullptr);
    LGLRenderer::SetErrorStrings(nullptr);
    UnregisterAll();
    // The shared manager is cleared only while it is still this object's own. After Shutdown the
    // member is null, so the test holds only if the shared one is null too, and clearing it
    // changes nothing.
    if (LGlobalHotKeyManager::GetApplicationManager().Get() == m_hotKeyManager.Get())
        LGlobalHotKeyManager::SetApplicationManager(nullptr);
    if (m_clipboard)
        m_clipboard->SetEditTargetFinder(nullptr);
    if (m_clipboard && LClipboard::GetApplicationClipboard().Get() == m_clipboard.Get())
        LClipboard::SetApplicationClipboard(nullptr);
    LNotificationCenterManager::ReleaseInstance();
    LNotification::SetPoolingEnabled(false);
    // A newer application object may have taken the pointer over, and its entry must stay.
    if (g_application == this)
        g_application = nullptr;
}

VXRESULT LFrameworkApp::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                       const RCPtr<LNotification>& notification)
{
    if (!notification)
        return LNotificationClient::OnNotification(sender, notification);
    // Other notifications are accepted and ignored.
    if (!GetNotificationName(notification->GetIdentifier()).Equals(kExitRequest))
        return S_OK;
    m_exiting = true;
    // The main window stays; the windows over it leave their modal loops at their next pass.
    const std::vector<RCPtr<LRootWindow>> windows = GetRootWindowSnapshot();
    // Runs from the last window down to index 1: with three windows it ends 2, then 1, and leaves
    // 0. An empty list or a single window ends nothing.
    for (std::size_t i = windows.size(); i-- > 1;)
        if (windows[i])
            (void)windows[i]->EndModal(0);
    return S_OK;
}

// RunFrameworkApplication calls this before RunApplicationStartup, so no control class is
// registered and no skin applied yet. It ignores the result.
VXRESULT LFrameworkApp::ProcessCommandLine(const String&)
{
    return S_OK;
}

// Called once the start-up chain has succeeded and the settings were saved, but before the main
// window is created.
VXRESULT LFrameworkApp::ProcessCommandLineAfterStartup(const String&)
{
    return S_OK;
}

VXRESULT LFrameworkApp::ProcessForwardedCommandLine(const String&)
{
    return S_OK;
}

void LFrameworkApp::StartRun()
{
    if (m_runStarted)
        return;
    // Set before the work, so a call made from OnRunStarting or from the idle pass returns at once
    // instead of starting over.
    m_runStarted = true;
    if (m_rootWindows.GetCount() > 0)
        if (const RCPtr<LRootWindow> first = m_rootWindows.GetAt(0))
            first->ApplyWindowSize();
    OnRunStarting();
    ProcessIdle(true);
}

// StartRun stands outside the try block, so what it throws goes to the caller; only std::exception
// from the loop is handled here. The result is 1 when the last idle pass leaves work, else 0.
std::int32_t LFrameworkApp::Run()
{
    StartRun();
    try
    {
        (void)RunMessageLoop();
    }
    catch (const std::exception& error)
    {
        WriteDebugLine(std::string("The message loop ended with an exception: ") + error.what());
        String text;
        String caption;
        GetStartupErrorTexts(m_frameworkStrings.Get(), text, caption);
        ShowMessageBox(text, caption, 0x10 /* MB_ICONERROR */);
        // The request is only queued here; the idle pass below delivers it, which sets m_exiting.
        if (const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetDefaultCenter())
            (void)center->PostNew(kExitRequest);
    }
    return ProcessIdle(true) ? 1 : 0;
}

// Gives 0 when there is no settings file, no manager or no stored value. The number is not checked
// against the loaded skins; RunApplicationStartup does that.
std::int32_t LFrameworkApp::GetCurrentSkinIndex()
{
    const IniFileHandle handle = GetSettingsFile(1);
    if (handle == 0)
        return 0;
    std::int32_t value = 0;
    if (IIniFileManager* manager = GetIniFileManager())
        (void)manager->GetInt(handle, String(kSkinIndexKey), 0, value);
    return value;
}

VXRESULT LFrameworkApp::SetSkin(std::int32_t index)
{
    // The factory is null after Shutdown, so a late skin change is refused too.
    if (!m_factory || index < 0 || index >= m_factory->GetSkinCount())
        return E_INVALIDARG;
    String face;
    float size = 0.0f;
    std::int32_t style = 0;
    // Read before anything changes: if the font cannot be had, the throw leaves the old skin in
    // place.
    const VXRESULT fontResult = GetSystemFontSpec(face, size, style);
    if (fontResult < 0)
        ThrowIfFailed(fontResult, "VX::LFrameworkApp::SetSkin", "Application\\FrameworkApp", 234);

    // Must come before GetSkinFont and ApplySkinDescriptor, which are given no index and so depend
    // on the current one.
    m_factory->SetCurrentSkinIndex(index);
    m_factory->GetSkinFont(face, size, style);
    m_applicationFont = LFont::Get(face, size, style);

    // The scope below runs an idle pass for each window, and windows can join or leave during it.
    // The snapshot keeps the walk valid and the windows alive.
    for (const RCPtr<LRootWindow>& window : GetRootWindowSnapshot())
    {
        if (!window)
            continue;
        CSkinChangeScope scope(*this, String(L"Loading Skin..."));
        IWindowOSServices* services = window->GetServices();
        const bool wasActive = services && services->IsActive();
        // Focus is dropped before the controls take the new skin and the active control is
        // refreshed afterwards, for the active window only.
        if (wasActive)
            window->ResetFocus();
        if (const RCPtr<LControl>& root = window->GetRootControl())
            (void)m_factory->ApplySkinDescriptor(root.Get());
        if (services)
            (void)window->GetWindowRect();
        // A Point that hides the font size of the same name declared above.
        const Point size = window->GetWindowSize();
        window->InvalidateRect(Rect(0, 0, size.x, size.y));
        if (wasActive)
            window->RefreshActiveControl();
    }

    if (const IniFileHandle handle = GetSettingsFile(1))
        if (IIniFileManager* manager = GetIniFileManager())
        {
            (void)manager->SetInt(handle, String(kSkinIndexKey), index);
            // During start-up the index is only set, since RunFrameworkApplication saves the
            // settings once the chain has returned.
            if (!m_inStartup)
                (void)manager->Save(handle);
        }
    return S_OK;
}

VXRESULT LFrameworkApp::SaveUserSettings()
{
    const IniFileHandle handle = GetSettingsFile(1);
    IIniFileManager* manager = GetIniFileManager();
    if (handle == 0 || !manager)
        return E_FAIL;
    return manager->Save(handle);
}

// Windows are compared by object, so adding one twice gives its old index. An index holds only
// until an earlier window is removed: with A, B, C at 0, 1, 2, removing B moves C to 1.
std::int32_t LFrameworkApp::AddRootWindow(const RCPtr<LRootWindow>& window)
{
    for (std::uint32_t i = 0; i < m_rootWindows.GetCount(); ++i)
        if (m_rootWindows.GetAt(i).Get() == window.Get())
            return static_cast<std::int32_t>(i);
    return static_cast<std::int32_t>(m_rootWindows.Add(window));
}

VXRESULT LFrameworkApp::RemoveRootWindow(const LRootWindow* window)
{
    for (std::uint32_t i = 0; i < m_rootWindows.GetCount(); ++i)
        if (m_rootWindows.GetAt(i).Get() == window)
        {
            // The list has changed, so the loop must not go on; AddRootWindow lets a window in
            // once, so one removal is enough.
            m_rootWindows.RemoveItems(i, 1);
            return S_OK;
        }
    return E_FAIL;
}

RCPtr<LRootWindow> LFrameworkApp::GetActiveRootWindow()
{
    // Starts at the window added last, so a dialog is found before the main window. A returned
    // window always has services, which GetCursorPos relies on.
    for (std::uint32_t i = m_rootWindows.GetCount(); i-- > 0;)
    {
        const RCPtr<LRootWindow> window = m_rootWindows.GetAt(i);
        if (window && window->GetServices() && window->GetServices()->IsActive())
            return window;
    }
    return RCPtr<LRootWindow>();
}

std::vector<RCPtr<LRootWindow>> LFrameworkApp::GetRootWindowSnapshot() const
{
    std::vector<RCPtr<LRootWindow>> windows;
    windows.reserve(m_rootWindows.GetCount());
    for (std::uint32_t i = 0; i < m_rootWindows.GetCount(); ++i)
        windows.push_back(m_rootWindows.GetAtConst(i));
    return windows;
}

RCPtr<LRootWindow> LFrameworkApp::GetActiveOrFirstRootWindow()
{
    const RCPtr<LRootWindow> active = GetActiveRootWindow();
    return active ? active : GetRootWindowAt(0);
}

RCPtr<LRootWindow> LFrameworkApp::GetRootWindowAt(std::uint32_t index)
{
    return index < m_rootWindows.GetCount() ? m_rootWindows.GetAt(index) : RCPtr<LRootWindow>();
}

// The idle handler in RunFrameworkApplication passes true only at count 0 and asks for another
// round only at counts 0 and 1, so work that never runs out cannot keep it spinning.
bool LFrameworkApp::ProcessIdle(bool idle)
{
    bool more = false;
    if (const RCPtr<LNotificationCenterManager> manager = LNotificationCenterManager::GetInstance())
        more = manager->ProcessQueues(idle);
    // A window may leave the list during its own pass.
    const std::vector<RCPtr<LRootWindow>> windows = GetRootWindowSnapshot();
    // Each window gets its pass even when work is already known to be left.
    for (std::size_t i = windows.size(); i-- > 0;)
        if (windows[i] && windows[i]->ProcessQueuedKeys(idle))
            more = true;
    return more;
}

// Needs the factory with its skins already loaded. Exceptions do not leave it: they are logged and
// become E_FAIL, which is not a quiet code, so the caller shows the start-up error.
VXRESULT LFrameworkApp::RunApplicationStartup()
{
    try
    {
        LNotification::SetPoolingEnabled(true);
        for (const ControlClass& entry : g_frameworkTable.Get())
        {
            const VXRESULT result = m_factory->RegisterControlCreateFunction(String(entry.name), entry.create);
            ThrowIfFailed(result, "VX::LFrameworkApp::RunApplicationStartup", "Application\\FrameworkApp", 94);
        }
        if (m_applicationStrings)
            (void)m_hotKeyManager->LoadHotKeys(m_applicationStrings.Get(), String(L"GHK"));
        (void)m_clipboard->Initialize();

        const std::int32_t skins = m_factory->GetSkinCount();
        // Without a skin the clamping below would have no valid index to settle on.
        if (skins <= 0)
            return E_FAIL;
        // With 3 skins, a stored 7 becomes 2 and a stored -4 becomes 0.
        std::int32_t index = GetCurrentSkinIndex();
        // A hand-edited index outside the loaded skins is brought back into them.
        if (index > skins - 1)
            index = skins - 1;
        if (index < 0)
            index = 0;
        (void)SetSkin(index);
        return S_OK;
    }
    catch (const std::exception& error)
    {
        WriteDebugLine(std::string("Start-up failed: ") + error.what());
        return E_FAIL;
    }
}

// RunFrameworkApplication calls this after a failed start as well. A second call finds the members
// null and changes nothing. The root windows stay listed, as they are destroyed later and still
// have to report leaving.
VXRESULT LFrameworkApp::Shutdown()
{
    if (LGlobalHotKeyManager::GetApplicationManager().Get() == m_hotKeyManager.Get())
        LGlobalHotKeyManager::SetApplicationManager(nullptr);
    m_factory = nullptr;
    m_hotKeyManager = nullptr;
    if (LClipboard::GetApplicationClipboard().Get() == m_clipboard.Get())
        LClipboard::SetApplicationClipboard(nullptr);
    m_clipboard = nullptr;
    return S_OK;
}

VXRESULT LFrameworkApp::SetStatusText(const String&, bool)
{
    return E_FAIL;
}

VXRESULT LFrameworkApp::RefreshStatusText(bool)
{
    return E_FAIL;
}

// Uses the first window's renderer; empty while there is no window or it has no renderer yet, so
// callers must test the result.
ConstRCPtr<LMeasurementRenderer> LFrameworkApp::GetRenderer()
{
    if (m_rootWindows.GetCount() > 0)
        if (const RCPtr<LRootWindow> first = m_rootWindows.GetAt(0))
            if (first->GetRenderer())
                return ConstRCPtr<LMeasurementRenderer>(first->GetRenderer().Get());
    return ConstRCPtr<LMeasurementRenderer>();
}

void LFrameworkApp::GetSystemFont(String& faceName, float& size, std::int32_t& style)
{
    // On failure all three values are replaced, so nothing half written by the failed call
    // remains.
    if (GetSystemFontSpec(faceName, size, style) < 0)
    {
        faceName = String(L"Arial");
        size = 9.0f;
        style = 0;
    }
}

// A key whose state cannot be read counts as not pressed.
bool LFrameworkApp::IsKeyDown(std::uint32_t virtualKey)
{
    bool pressed = false;
    bool toggled = false;
    return GetKeyState(virtualKey, pressed, toggled) >= 0 && pressed;
}

std::int32_t LFrameworkApp::GetMouseButtons()
{
    if (const RCPtr<LRootWindow> active = GetActiveRootWindow())
        return active->GetMouseButtons();
    return GetSystemMouseButtons();
}

Point LFrameworkApp::GetCursorPos()
{
    if (const RCPtr<LRootWindow> active = GetActiveRootWindow())
    {
        Point point = active->GetCursorPosition();
        // The window gives client coordinates, so they are converted; both branches then return
        // screen coordinates.
        active->GetServices()->ClientToScreen(point);
        return point;
    }
    return GetSystemCursorPos();
}

// The cursor goes to the active or first window, which need not be the one whose skin is changing.
// The idle pass delivers queued notifications, so other code can run inside this constructor.
CSkinChangeScope::CSkinChangeScope(LFrameworkApp& application, const String& text) : m_application(application)
{
    m_window = application.GetActiveOrFirstRootWindow();
    if (m_window)
        m_previousCursor = m_window->SetCursor(application.GetCursor(Cursors::UI_CURSOR_WAIT));
    (void)application.SetStatusText(text, true);
    application.ProcessIdle(true);
}

// Uses the window kept at the start, so the old cursor returns to the right one even if another
// window has become active meanwhile.
CSkinChangeScope::~CSkinChangeScope()
{
    if (m_window)
        (void)m_window->SetCursor(m_previousCursor);
    (void)m_application.RefreshStatusText(false);
}

std::int32_t GetCursor(const String& name)
{
    LFrameworkApp* application = LFrameworkApp::GetInstance();
    return application ? application->GetCursor(name) : 0;
}

void GetStartupErrorTexts(const LStringTable* frameworkStrings, String& text, String& caption)
{
    // The fixed texts go in first and stand when there is no table, as when the display cannot be
    // opened before the string tables are taken over.
    text = String(L"The application encountered problems during startup and will now close.");
    caption = String(L"Error");
    if (frameworkStrings)
    {
        (void)frameworkStrings->GetString(String(L"STARTUP_ERROR"), text);
        (void)frameworkStrings->GetString(String(L"STARTUP_ERROR_CAPTION"), caption);
    }
}

} // namespace VX
