#pragma once
// The application object on this platform: version strings, cursors, fonts, folders, clocks,
// message boxes, the main window with its saved placement, further root windows, the loop and
// the settings store. LApplicationBase<T> is what a program derives its application from.

#include "framework/application/FrameworkApp.h"
#include "framework/application/IniFileManager.h"
#include "framework/controlbase/LDialog.h"
#include "framework/window/OSWindow.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VX
{

// The program's version values, compiled in. The program sets them before anything reads them.
class Version
{
public:
    struct Values
    {
        String companyName;
        String productName;
        String productVersion;
        String legalCopyright;
    };
    static void SetProgramValues(const Values& values);
    static String GetCompanyName();
    static String GetProductName();
    static String GetProductVersion();
    // "CompanyName", "ProductName", "ProductVersion", "LegalCopyright"; empty for anything else.
    static String GetStringFileInfo(const String& name);
};

// The main window's class; secondary windows use "VXFrameworkWindow".
const String& GetMainWindowClassName();
void SetMainWindowClassName(const String& name);

// The folders of the folder table, without a trailing "/": 0 the program's folder, 1 "::" (the
// compiled-in resources), 2 the common application data (the first of $XDG_CONFIG_DIRS, read
// only), 3 the user's application data ($XDG_CONFIG_HOME/<folder>, made when missing), 4 the
// user's documents. Throws the out-of-range error for any other id.
String GetStandardFolder(std::int32_t id, const std::string& programFolderName);

class LApplicationBaseCore : public LFrameworkApp, public IModalRunner
{
public:
    ~LApplicationBaseCore() override;

    Platform::WindowSystem* GetWindowSystem() const { return m_system; }
    // The main window while it exists; the window layer owns it.
    OSWindow* GetMainWindow() const { return m_mainWindow.lock().get(); }

    // ---- names
    String GetCompanyName() override { return Version::GetCompanyName(); }
    String GetProductName() override { return Version::GetProductName(); }
    String GetProductVersion() override { return Version::GetProductVersion(); }

    // ---- environment
    std::int32_t GetCursor(const String& name) override;
    std::int32_t GetLCID() override { return m_lcid; }
    void SetLCID(std::int32_t lcid) { m_lcid = lcid; }
    VXRESULT GetSystemFontSpec(String& faceName, float& size, std::int32_t& style) override;
    Rect GetWorkArea() override;
    String GetFolder(std::int32_t id) override;
    double GetSecondsSinceStart() override;
    std::int32_t GetTimeMs() override;
    VXRESULT GetLocalTime(LocalTime& time) override;
    VXRESULT GetKeyState(std::uint32_t virtualKey, bool& pressed, bool& toggled) override;
    // Over the active (else the first) root window; on standard error without a display.
    std::int32_t ShowMessageBox(const String& text, const String& caption, std::uint32_t flags) override;
    std::int32_t ShowCursor(bool show) override;
    VXRESULT SetCursorPos(std::int32_t x, std::int32_t y) override;
    virtual std::int32_t OnPowerBroadcast() { return 1; }
    // The program's icon (the "ICON" resource "2002"); empty when it has none.
    virtual std::vector<Platform::IconImage> GetIcon();

    // ---- settings
    IIniFileManager* GetIniFileManagerImpl() override { return m_settings.Get(); }

    // ---- controls and windows
    RCPtr<LControl> CreateControl(const String& name) override;
    std::int32_t RunModal(const ConstRCPtr<LControl>& control, bool systemMenu) override;
    // The dialogs' modal runner: a modal root window with a system menu.
    std::int32_t RunModal(const ConstRCPtr<LControl>& control) override { return RunModal(control, true); }
    std::int32_t OpenRootWindow(const ConstRCPtr<LControl>& control, bool systemMenu, bool minimize,
                                bool maximize) override;
    VXRESULT CreateMainWindow(std::int32_t rendererType) override;

    // ---- the loop
    VXRESULT RunApplicationStartup() override;
    std::int32_t RunMessageLoop() override;
    VXRESULT Shutdown() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;

    // The folder name under the XDG folders ("kestrel2-editor").
    virtual std::string GetProgramFolderName() = 0;

protected:
    LApplicationBaseCore(const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& frameworkStrings,
                         const String& commandLine, Platform::WindowSystem* system);

    Point GetSystemCursorPos() override;
    std::int32_t GetSystemMouseButtons() override;

    // The window style the main control's layout asks for.
    struct FrameStyle
    {
        bool fixed = false;
        bool maximizeBox = false;
    };
    static FrameStyle GetFrameStyle(const LLayoutDescriptor* layout);

private:
    std::int32_t CreateRootWindow(const ConstRCPtr<LControl>& control, bool modeless, bool systemMenu,
                                  bool minimize, bool maximize, OSWindow*& created);
    void RestorePlacement(OSWindow& window);
    // Gives the window the program's icon, decoded at the first window only.
    void SetProgramIcon(OSWindow& window);

    // What the operating-system windows ask of the application.
    class WindowsSide : public IOSWindowApplication
    {
    public:
        explicit WindowsSide(LApplicationBaseCore& application) : m_application(application) {}
        void AddRootWindow(const RCPtr<LRootWindow>& window) override;
        void RemoveRootWindow(const RCPtr<LRootWindow>& window) override;
        bool ProcessIdle(bool first) override;
        void ProcessForwardedCommandLine(const String& commandLine) override;

    private:
        LApplicationBaseCore& m_application;
    };

    Platform::WindowSystem* m_system;
    std::weak_ptr<OSWindow> m_mainWindow;
    WindowsSide m_windowsSide{*this};
    IOSWindowApplication* m_previousWindowsSide = nullptr;
    std::uint32_t m_lastTimeMs = 0;
    double m_secondsTotal = 0.0;
    RCPtr<LIniFileManager> m_settings;
    std::optional<std::vector<Platform::IconImage>> m_icons;
    std::int32_t m_lcid = 0x0409;
    IModalRunner* m_previousRunner = nullptr;
};

template <class T>
class LApplicationBase : public LApplicationBaseCore
{
protected:
    using LApplicationBaseCore::LApplicationBaseCore;
};

} // namespace VX
