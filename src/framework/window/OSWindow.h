#pragma once
// VX::OSWindow: the window of the window system under every root window. It makes the
// renderer's context for its surface and the root window, turns the window's events into
// root-window calls (framework coordinates, modifier words, key codes), paints the dirty region
// through the renderer, keeps the pointer capture so that the root window sees the pointer
// leave, runs modal loops, saves the main window's placement ("WP") and hands the command line
// forwarded by a second instance to the application.
//
// One owner: the window layer keeps every OSWindow. An object lives until its window is
// destroyed (DestroyWindow, a posted close, EndModal outside a modal loop, the end of RunModal)
// and is freed at a later turn of the loop, never under a caller that is still running in it.
// Hold a GetWeak() reference across turns of the loop.
//
// UI thread only, except Invalidate and InvalidateRect, which any thread may call.

#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/WindowOSServices.h"
#include "framework/render/RenderContextInfo.h"
#include "framework/render/Renderer.h"
#include "framework/window/WindowTransfers.h"
#include "platform/FileDrop.h"
#include "platform/RegistryStore.h"
#include "platform/SingleInstance.h"
#include "platform/Window.h"
#include "platform/WindowSystem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace VX
{

// What the operating-system window needs of the application beyond the root window's side.
class IOSWindowApplication
{
public:
    virtual ~IOSWindowApplication() = default;

    // The application's list of root windows (IRootWindowApplication answers from it).
    virtual void AddRootWindow(const RCPtr<LRootWindow>& window) = 0;
    virtual void RemoveRootWindow(const RCPtr<LRootWindow>& window) = 0;
    // Idle processing inside a modal loop; first for the first call of an idle period. True
    // when more idle passes are wanted.
    virtual bool ProcessIdle(bool first) = 0;
    virtual void ProcessForwardedCommandLine(const String& commandLine) = 0;
};

namespace OSWindowApplication
{

// Installs the application (null restores the default, which keeps no list, forwards nothing
// and at idle processes the queues of every window's root window) and answers the one
// installed before. It must outlive its installation.
IOSWindowApplication* Install(IOSWindowApplication* application);
IOSWindowApplication& Get();

class Scoped
{
public:
    explicit Scoped(IOSWindowApplication& application) : m_previous(Install(&application)) {}
    ~Scoped() { Install(m_previous); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

private:
    IOSWindowApplication* m_previous;
};

} // namespace OSWindowApplication

class OSWindow final : public IWindowOSServices,
                       private Platform::IWindowEvents,
                       public std::enable_shared_from_this<OSWindow>
{
public:
    // The period of the tick that wakes the loop so that idle processing runs, while
    // IdleTicks::AreWanted, the last idle period left work or a root window's end of its modal
    // loop waits for an idle pass.
    static constexpr std::uint32_t kTickPeriodMs = 33;
    // What a window registers for files dropped on it; the default is the X11 drop protocol.
    using FileDropRegistrar = std::function<std::unique_ptr<Platform::FileDropRegistration>(
        Platform::Window&, Platform::IFileDropTarget&)>;

    // Makes the system's window; null with the reason when the system refuses it.
    static OSWindow* Create(Platform::WindowSystem& system, const Platform::WindowOptions& options,
                            Platform::WindowStatus* status = nullptr);

    // Windows not yet destroyed, in the order they were made.
    static std::vector<OSWindow*> GetWindows();
    // Frees the destroyed windows no caller is running in (the loop does this by itself).
    static void FreeDestroyed();
    // Destroys and frees every window: before the window system goes.
    static void DestroyAllWindows();
    // Null restores the X11 registrar. Answers the one it replaces.
    static FileDropRegistrar SetFileDropRegistrar(FileDropRegistrar registrar);

    ~OSWindow();
    OSWindow(const OSWindow&) = delete;
    OSWindow& operator=(const OSWindow&) = delete;

    std::weak_ptr<OSWindow> GetWeak() { return weak_from_this(); }

    // ---- creation
    // A renderer of the type for this window, the tick, then SetRenderer. E_FAIL without a
    // window or when no renderer or context could be made.
    VXRESULT CreateRenderer(std::int32_t type);
    // Keeps the renderer (several windows may share one), makes this window's context and root
    // window, adds it to the application's list and registers for dropped files.
    VXRESULT SetRenderer(const ConstRCPtr<LRenderer>& renderer);
    void SetVisible(bool visible);

    // ---- the end
    // Saves the placement when this is the main window, then destroys the window: drops are
    // no longer taken, the root window leaves the application's list and lets its tree go.
    void DestroyWindow();
    // The close the application sends its main window at exit: destroyed at the next turn of
    // the loop.
    void PostClose();
    bool IsDestroyed() const { return m_destroyed; }

    // ---- what other programs send
    // Data a second instance handed over: a forwarded command line goes to the application
    // while the window is enabled; anything else is ignored.
    void HandleCopyData(const Platform::CopyData& data);

    // The main window hears the command lines later instances forward until it is destroyed;
    // instance must outlive the window. False when instance cannot listen.
    bool ListenForOtherInstances(Platform::SingleInstance& instance);

    // ---- placement
    // The "WP" record of this window's class applied; false when none usable is stored.
    bool RestorePlacement(const std::shared_ptr<Platform::IRegistryStore>& store = nullptr);
    // The main window: its root window is the application's first.
    bool IsMainWindow() const;

    const RCPtr<LRootWindow>& GetRootWindow() const { return m_rootWindow; }
    const ConstRCPtr<LRenderer>& GetRenderer() const { return m_renderer; }
    const ConstRCPtr<LRenderContextInfo>& GetRenderContext() const { return m_context; }
    Platform::Window* GetPlatformWindow() const { return m_window.get(); }
    Platform::WindowSystem& GetSystem() const { return m_system; }
    bool IsCaptured() const { return m_captured; }
    std::int32_t GetPressCount() const { return m_pressCount; }

    // ---- IWindowOSServices
    VXRESULT SetTitle(const String& title) override;
    void Invalidate() override;
    void InvalidateRect(const Rect& rect) override;
    void GetClientRect(Rect& rect) override;
    void ScreenToClient(Point& point) override;
    void ClientToScreen(Point& point) override;
    VXRESULT SetClientRect(const Rect& rect) override;
    bool Show(std::int32_t command) override;
    VXRESULT Update() override;
    VXRESULT BringToTop() override;
    VXRESULT SetTopMost(bool topMost) override;
    // Outside a modal loop the window is closed at the next turn of the loop, not under the
    // caller.
    VXRESULT EndModal(std::int32_t result) override;
    // Runs the window modally, then destroys it; -1 when the program quits meanwhile.
    std::int32_t RunModal() override;
    bool IsModal() override { return m_modal; }
    bool IsActive() override;
    bool HasFocus() override;
    VXRESULT SetFocus() override;
    std::int32_t SetCursor(std::int32_t cursor) override;
    Point GetCursorPos() override;
    std::int32_t GetMouseButtons() override;
    // The Platform::Window.
    WindowHandle GetWindowHandle() override { return m_window.get(); }
    void SetTextInputState(std::int32_t) override {}

private:
    OSWindow(Platform::WindowSystem& system);

    // Keeps the object from being freed while one of its calls runs (events may run nested
    // loops); the last one out of a destroyed window hands it to the loop to free.
    class Busy;

    // ---- Platform::IWindowEvents
    void OnPaint(const Platform::PaintEvent& paint) override;
    void OnKey(const Platform::KeyEvent& key) override;
    void OnChar(const Platform::CharEvent& character) override;
    void OnButton(const Platform::ButtonEvent& button) override;
    void OnPointerMove(const Platform::PointerMoveEvent& move) override;
    void OnPointerLeave() override;
    void OnWheel(const Platform::WheelEvent& wheel) override;
    void OnFocus(bool gained) override;
    void OnCaptureLost() override;
    void OnCloseRequest() override;
    void OnSize(const Platform::SizeEvent& size) override;
    void OnMove(const Platform::MoveEvent& move) override;
    void OnDisplayChange() override;
    bool OnKickIdle(int count) override;

    void TakeCapture();
    void DropCapture();
    bool IsPointerOverThisWindow();
    void PointerMoved(const Point& position, std::uint32_t modifiers);
    void ScheduleFree();

    Platform::WindowSystem& m_system;
    std::unique_ptr<Platform::Window> m_window;
    // What another thread may invalidate; cleared under the lock before the window goes.
    std::mutex m_invalidateLock;
    Platform::Window* m_invalidTarget = nullptr;
    // The UI thread takes the root window's dirty region: what it invalidates meanwhile is in
    // the region being painted.
    bool m_takingDirtyRegion = false;

    RCPtr<LRootWindow> m_rootWindow;
    ConstRCPtr<LRenderer> m_renderer;
    ConstRCPtr<LRenderContextInfo> m_context;
    Point m_lastPointer;
    std::int32_t m_buttonMask = 0;
    std::int32_t m_pressCount = 0;
    std::int32_t m_wheel[2] = {0, 0};
    bool m_captured = false;
    bool m_modal = false;
    bool m_offWorkArea = false;
    bool m_destroyed = false;
    int m_busy = 0;
    Platform::TimerId m_tick = 0;
    std::unique_ptr<LRootWindowDropTarget> m_dropTarget;
    std::unique_ptr<Platform::FileDropRegistration> m_dropRegistration;
    Platform::SingleInstance* m_instance = nullptr;
};

} // namespace VX
