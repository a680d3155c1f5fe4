#pragma once
// VX::LFrameworkApp: the one application object every other part of the framework reaches the
// application through. It owns the root windows, the global hot keys and the clipboard, runs the
// framework's half of the start-up chain, switches skins, and runs the idle passes. It fills the
// two seams the lower layers read (AppServices and RootWindowApplication) for as long as it
// lives. The platform-bound operations are left to LApplicationBase. UI thread only.

#include "framework/application/IniFileManager.h"
#include "framework/containers/RCPtrArray.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/WindowOSServices.h"
#include "framework/core/NotificationDistributor.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/render/ApplicationServices.h"
#include "framework/render/Font.h"
#include "framework/skin/ControlFactory.h"
#include "framework/skin/HotKeys.h"
#include "framework/skin/StringTable.h"

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace VX
{

class LClipboard;
class LControl;

// The cursor names. Callers pass these objects themselves: the application recognises some of
// its own cursors only by the object (a String sharing its text), not by an equal text.
namespace Cursors
{
extern const String UI_CURSOR_APP_STARTING;
extern const String UI_CURSOR_ARROW;
extern const String UI_CURSOR_DEFAULT; // the root window's default; the same name as the arrow
extern const String UI_CURSOR_CROSS;
extern const String UI_CURSOR_DROP_COPY;
extern const String UI_CURSOR_DROP_MOVE;
extern const String UI_CURSOR_HAND;
extern const String UI_CURSOR_HELP;
extern const String UI_CURSOR_IBEAM;
extern const String UI_CURSOR_MAG;
extern const String UI_CURSOR_MAG_MINUS;
extern const String UI_CURSOR_MAG_PLUS;
extern const String UI_CURSOR_NO_DROP;
extern const String UI_CURSOR_ROTATE;
extern const String UI_CURSOR_SIZE_ALL;
extern const String UI_CURSOR_SIZE_NESW;
extern const String UI_CURSOR_SIZE_NS;
extern const String UI_CURSOR_SIZE_NWSE;
extern const String UI_CURSOR_SIZE_WE;
extern const String UI_CURSOR_SPLIT_H;
extern const String UI_CURSOR_SPLIT_V;
extern const String UI_CURSOR_UP_ARROW;
extern const String UI_CURSOR_WAIT;

// Both name the same object.
bool IsSameConstant(const String& a, const String& b);
} // namespace Cursors

// The cursor id meaning "no cursor at all" (the arrow is 0).
inline constexpr std::int32_t kNoCursor = -1;

// Start-up codes that end the program without a message.
bool IsQuietStartupCode(VXRESULT code);

// The local date and time.
struct LocalTime
{
    std::int32_t year = 0, month = 0, dayOfWeek = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
};

class LFrameworkApp : public LNotificationClient, public IApplicationServices, public IRootWindowApplication
{
public:
    // A create function for a registered class.
    struct ControlClass
    {
        const wchar_t* name;
        ControlCreateFunction create;
    };
    // The 40 standard classes in the order they are registered. The classes the standard
    // controls have not built yet create a plain placeholder control.
    static const ControlClass* GetFrameworkControlClasses(std::size_t& count);

    ~LFrameworkApp() override;

    // The application object alive now, or null.
    static LFrameworkApp* GetInstance();

    // ---- notifications
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;

    // ---- command lines (nothing to do in the framework)
    virtual VXRESULT ProcessCommandLine(const String& commandLine);
    virtual VXRESULT ProcessCommandLineAfterStartup(const String& commandLine);
    virtual VXRESULT ProcessForwardedCommandLine(const String& commandLine);

    // What Run does before its loop: the first root window's size applied, OnRunStarting and
    // the first idle pass. Taken once; the program's entry takes it before the main window is
    // shown, so that the first frame already holds what that pass delivers.
    void StartRun();
    // StartRun unless taken, then the loop and a last idle pass; the result of that pass.
    virtual std::int32_t Run();
    bool IsExiting() const { return m_exiting; }

    // ---- names and versions
    virtual String GetCompanyName() = 0;
    virtual String GetProductName() = 0;
    virtual String GetProductVersion() = 0;
    virtual String GetSettingsVersion() = 0;
    virtual String GetApplicationName() { return GetProductName(); }
    virtual String GetMainControlName() = 0;

    // ---- environment
    // kNoCursor for a name whose cursor this program does not have.
    virtual std::int32_t GetCursor(const String& name) override = 0;
    virtual std::int32_t GetLCID() = 0;
    virtual VXRESULT GetSystemFontSpec(String& faceName, float& size, std::int32_t& style) = 0;
    virtual String GetFolder(std::int32_t id) = 0;
    virtual VXRESULT GetLocalTime(LocalTime& time) = 0;
    virtual VXRESULT GetKeyState(std::uint32_t virtualKey, bool& pressed, bool& toggled) = 0;
    virtual std::int32_t ShowMessageBox(const String& text, const String& caption, std::uint32_t flags) = 0;
    // The pointer's display count after the change: shown while it is 0 or more.
    virtual std::int32_t ShowCursor(bool show) = 0;
    // Screen coordinates; E_FAIL when the pointer could not be moved.
    VXRESULT SetCursorPos(std::int32_t x, std::int32_t y) override = 0;

    // ---- skins
    std::int32_t GetCurrentSkinIndex();
    // E_INVALIDARG, nothing changed, for an index that names no loaded skin.
    VXRESULT SetSkin(std::int32_t index);
    const ConstRCPtr<LFont>& GetApplicationFont() const { return m_applicationFont; }

    // ---- root windows
    // The index of the window, also when it was listed already.
    std::int32_t AddRootWindow(const RCPtr<LRootWindow>& window);
    VXRESULT RemoveRootWindow(const LRootWindow* window);
    const RCPtrArray<LRootWindow>& GetRootWindows() const { return m_rootWindows; }
    // The active root window, else the first (the main window's); null without any.
    RCPtr<LRootWindow> GetActiveOrFirstRootWindow();

    // ---- settings
    IIniFileManager* GetIniFileManager() { return GetIniFileManagerImpl(); }
    virtual IIniFileManager* GetIniFileManagerImpl() = 0;
    // 0 when the document cannot be opened; kind 1 the user's settings.
    virtual IniFileHandle GetSettingsFile(std::int32_t kind) = 0;
    // Writes the user's settings now (after a change the user made); the result of Save.
    VXRESULT SaveUserSettings();

    // ---- controls and windows
    virtual RCPtr<LControl> CreateControl(const String& name) = 0;
    virtual std::int32_t RunModal(const ConstRCPtr<LControl>& control, bool systemMenu) = 0;
    virtual std::int32_t OpenRootWindow(const ConstRCPtr<LControl>& control, bool systemMenu, bool minimize,
                                        bool maximize) = 0;
    virtual VXRESULT CreateMainWindow(std::int32_t rendererType) = 0;

    // ---- the loop
    // One idle pass: the notification centres last to first, then each root window's queues;
    // "NID_IDLE" when idle is set. True when work is left.
    virtual bool ProcessIdle(bool idle);
    virtual VXRESULT RunApplicationStartup();
    virtual void OnRunStarting() {}
    virtual std::int32_t RunMessageLoop() = 0;
    virtual VXRESULT Shutdown();
    virtual bool CanExit() { return true; }

    // ---- status text (no status bar in this program: E_FAIL)
    VXRESULT SetStatusText(const String& text, bool immediate) override;
    VXRESULT RefreshStatusText(bool immediate) override;

    // ---- members
    const RCPtr<LControlFactory>& GetControlFactory() const { return m_factory; }
    const RCPtr<LStringTable>& GetFrameworkStringTable() const { return m_frameworkStrings; }
    const RCPtr<LStringTable>& GetApplicationStringTable() const { return m_applicationStrings; }
    const RCPtr<LGlobalHotKeyManager>& GetHotKeyManager() const { return m_hotKeyManager; }
    const RCPtr<LClipboard>& GetClipboard() const { return m_clipboard; }
    const StringA& GetCommandLine() const { return m_commandLine; }

    // ---- IApplicationServices
    ConstRCPtr<LMeasurementRenderer> GetRenderer() override;
    void GetSystemFont(String& faceName, float& size, std::int32_t& style) override;

    // ---- IRootWindowApplication
    bool IsKeyDown(std::uint32_t virtualKey) override;
    std::int32_t GetMouseButtons() override;
    Point GetCursorPos() override;
    std::uint32_t GetRootWindowCount() override { return m_rootWindows.GetCount(); }
    RCPtr<LRootWindow> GetRootWindowAt(std::uint32_t index) override;
    RCPtr<LRootWindow> GetActiveRootWindow() override;

protected:
    LFrameworkApp(const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& frameworkStrings,
                  const StringA& commandLine);

    // Screen pointer and buttons when no root window is active.
    virtual Point GetSystemCursorPos() = 0;
    virtual std::int32_t GetSystemMouseButtons() = 0;

    // The start-up chain is running (skin changes are then not the user's).
    bool m_inStartup = false;

private:
    friend class CSkinChangeScope;

    // The list as it is now, for passes during which a window may join or leave it.
    std::vector<RCPtr<LRootWindow>> GetRootWindowSnapshot() const;

    RCPtr<LControlFactory> m_factory;
    StringA m_commandLine;
    RCPtrArray<LRootWindow> m_rootWindows;
    RCPtr<LStringTable> m_frameworkStrings;
    RCPtr<LStringTable> m_applicationStrings;
    bool m_exiting = false;
    bool m_runStarted = false;
    ConstRCPtr<LFont> m_applicationFont;
    RCPtr<LGlobalHotKeyManager> m_hotKeyManager;
    RCPtr<LClipboard> m_clipboard;
    IApplicationServices* m_previousServices = nullptr;
    IRootWindowApplication* m_previousRootApplication = nullptr;
};

// Shows the wait cursor on the active (else first) root window while one window's skin changes,
// with one idle pass so the cursor shows; puts the old cursor back at its end.
class CSkinChangeScope
{
public:
    CSkinChangeScope(LFrameworkApp& application, const String& text);
    ~CSkinChangeScope();
    CSkinChangeScope(const CSkinChangeScope&) = delete;
    CSkinChangeScope& operator=(const CSkinChangeScope&) = delete;

private:
    LFrameworkApp& m_application;
    RCPtr<LRootWindow> m_window;
    std::int32_t m_previousCursor = 0;
};

// A static table of skin classes. Entries still holding the placeholder take, once, at the
// first use of the table, the create function the control base or the standard controls
// provide for them.
class ControlClassTable
{
public:
    static constexpr ControlCreateFunction Placeholder = &CreateControlOf<LControl>;

    template <std::size_t N>
    constexpr explicit ControlClassTable(LFrameworkApp::ControlClass (&entries)[N]) : m_entries(entries, N)
    {
    }

    std::span<const LFrameworkApp::ControlClass> Get();
    // A null create function puts the placeholder back; false for a name not in the table.
    bool Set(const wchar_t* name, ControlCreateFunction create);

private:
    std::span<LFrameworkApp::ControlClass> m_entries;
    std::once_flag m_filled;
};

// The cursor of a name through the running application (the arrow, 0, without one).
std::int32_t GetCursor(const String& name);

// The start-up error texts, from the framework string table when it has them.
void GetStartupErrorTexts(const LStringTable* frameworkStrings, String& text, String& caption);

} // namespace VX
