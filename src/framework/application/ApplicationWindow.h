#pragma once
// The application's top-level windows: a platform window with its renderer, render context and
// root window. It paints the root window's dirty region through the renderer, hands pointer,
// wheel and key input to the root window, turns the close box into the application's exit
// request (main window) or the root window's close (others), runs the 33 ms tick and keeps
// the main window's placement. UI thread only.
//
// This is the window the application needs to start; the operating-system window of the window
// layer takes its place as it lands.

#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/WindowOSServices.h"
#include "framework/render/Renderer.h"
#include "platform/Window.h"
#include "platform/WindowSystem.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace VX
{

class LApplicationWindow final : public IWindowOSServices, public Platform::IWindowEvents
{
public:
    struct Callbacks
    {
        // The close box of the window.
        std::function<void()> onCloseRequest;
        // Just before the window goes (its placement may still be read).
        std::function<void(LApplicationWindow&)> onDestroying;
    };

    // A new renderer of rendererType, or the shared one when given. Null with status on failure.
    static std::unique_ptr<LApplicationWindow> Create(Platform::WindowSystem& system,
                                                      const Platform::WindowOptions& options,
                                                      std::int32_t rendererType,
                                                      const ConstRCPtr<LRenderer>& sharedRenderer,
                                                      Callbacks callbacks, Platform::WindowStatus& status);
    ~LApplicationWindow();

    Platform::Window& GetWindow() { return *m_window; }
    const RCPtr<LRootWindow>& GetRootWindow() const { return m_rootWindow; }
    const ConstRCPtr<LRenderer>& GetRenderer() const { return m_renderer; }
    // Destroys the platform window (after onDestroying); the object stays until deleted.
    void Destroy();
    bool IsDestroyed() const { return !m_window; }
    // The frames painted so far.
    std::uint32_t GetPaintCount() const { return m_paintCount; }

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
    VXRESULT EndModal(std::int32_t result) override;
    std::int32_t RunModal() override;
    bool IsModal() override;
    bool IsActive() override;
    bool HasFocus() override;
    VXRESULT SetFocus() override;
    std::int32_t SetCursor(std::int32_t cursor) override;
    Point GetCursorPos() override;
    std::int32_t GetMouseButtons() override;
    WindowHandle GetWindowHandle() override;
    void SetTextInputState(std::int32_t value) override;

    // ---- Platform::IWindowEvents
    void OnPaint(const Platform::PaintEvent& event) override;
    void OnKey(const Platform::KeyEvent& event) override;
    void OnButton(const Platform::ButtonEvent& event) override;
    void OnPointerMove(const Platform::PointerMoveEvent& event) override;
    void OnPointerLeave() override;
    void OnWheel(const Platform::WheelEvent& event) override;
    void OnCaptureLost() override;
    void OnCloseRequest() override;
    void OnSize(const Platform::SizeEvent& event) override;
    bool OnKickIdle(int count) override;

private:
    LApplicationWindow(Platform::WindowSystem& system, Callbacks callbacks);

    Platform::WindowSystem& m_system;
    Callbacks m_callbacks;
    std::unique_ptr<Platform::Window> m_window;
    ConstRCPtr<LRenderer> m_renderer;
    ConstRCPtr<LRenderContextInfo> m_context;
    RCPtr<LRootWindow> m_rootWindow;
    Platform::TimerId m_tick = 0;
    std::uint32_t m_paintCount = 0;
};

} // namespace VX
