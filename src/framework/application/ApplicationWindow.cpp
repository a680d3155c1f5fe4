/*
 * Joins one platform window to one root window and translates between them in both directions.
 * Create builds the platform window, the renderer, the render context and the root window in that
 * order, since each step needs the one before. After that, platform events come in through the
 * On... handlers and go to the root window, while the root window's requests go out through the
 * service methods to the platform window. A set m_window is the sign that the window is alive:
 * Destroy clears it last, and later service calls then fail or do nothing.
 */
#include "framework/application/ApplicationWindow.h"

#include "framework/application/FrameworkApp.h"
#include "framework/core/DebugStream.h"
#include "framework/skin/EventParams.h"
#include "framework/skin/KeyCode.h"

#include <exception>
#include <string>

namespace VX
{

namespace
{

// Milliseconds between ticks, about 30 a second.
constexpr std::uint32_t kTickMs = 33;

Rect ToRect(const Platform::Rect& r)
{
    return Rect(r.x, r.y, r.width, r.height);
}

Point ToPoint(const Platform::Point& p)
{
    return Point(p.x, p.y);
}

// Gives the action number that HandleMouseButton receives: 0 press, 1 release, 2 double click. The
// return after the switch makes a value outside the enumeration count as a press.
std::int32_t ButtonIndex(Platform::ButtonAction action)
{
    switch (action)
    {
    case Platform::ButtonAction::Press: return 0;
    case Platform::ButtonAction::Release: return 1;
    case Platform::ButtonAction::DoubleClick: return 2;
    }
    return 0;
}

} // namespace

LApplicationWindow::LApplicationWindow(Platform::WindowSystem& system, Callbacks callbacks)
    : m_system(system), m_callbacks(std::move(callbacks))
{
}

// On failure the half-built host is deleted on return, so its destructor cleans up. If the
// platform window already exists by then, onDestroying is still called, with GetRootWindow() null.
std::unique_ptr<LApplicationWindow> LApplicationWindow::Create(Platform::WindowSystem& system,
                                                               const Platform::WindowOptions& options,
                                                               std::int32_t rendererType,
                                                               const ConstRCPtr<LRenderer>& sharedRenderer,
                                                               Callbacks callbacks, Platform::WindowStatus& status)
{
    // The host must exist before the window because CreateWindow takes it as the event receiver.
    // Events that arrive before the root window is made are dropped by the null checks in the
    // handlers.
    std::unique_ptr<LApplicationWindow> host(new LApplicationWindow(system, std::move(callbacks)));
    status = system.CreateWindow(options, *host, host->m_window);
    if (status != Platform::WindowStatus::Ok || !host->m_window)
        return nullptr;
    const Platform::Rect client = host->m_window->GetClientRect();
    Platform::IWindowSurface* surface = &host->m_window->GetSurface();
    try
    {
        // A shared renderer is used as it is, without a look at rendererType. The context below is
        // made anew for each window, because it belongs to this window's surface.
        host->m_renderer = sharedRenderer ? sharedRenderer
                                          : LRenderer::Create(rendererType, ToRect(client), surface);
    }
    catch (const std::exception& error)
    {
        WriteDebugLine(std::string("No renderer for the window: ") + error.what());
        status = Platform::WindowStatus::CreateFailed;
        return nullptr;
    }
    // A negative result and a missing context both count as failure, so a host that is returned
    // has a context to paint with.
    if (!host->m_renderer ||
        host->m_renderer->InitRenderContextInfo(ToRect(client), surface, 0, host->m_context) < 0 || !host->m_context)
    {
        status = Platform::WindowStatus::CreateFailed;
        return nullptr;
    }
    host->m_rootWindow = LRootWindow::Create(host->m_renderer, host.get());
    (void)host->m_rootWindow->GetWindowRect();
    // A window on a shared renderer starts no tick. Its m_tick stays 0, which tells Destroy that
    // there is no timer to stop.
    if (!sharedRenderer)
        host->m_tick = system.StartTimer(kTickMs, [] {});
    return host;
}

LApplicationWindow::~LApplicationWindow()
{
    Destroy();
}

// Runs once in effect: a second call, such as the destructor's after an explicit Destroy, finds
// m_window null and returns. The order matters, as the callback, the application and the root
// control all get their turn while the platform window still exists.
void LApplicationWindow::Destroy()
{
    if (!m_window)
        return;
    if (m_callbacks.onDestroying)
        m_callbacks.onDestroying(*this);
    if (m_tick)
        m_system.StopTimer(m_tick);
    m_tick = 0;
    if (LFrameworkApp* application = LFrameworkApp::GetInstance())
        (void)application->RemoveRootWindow(m_rootWindow.Get());
    // The local reference holds the root window for the whole of the SetRootControl call.
    const RCPtr<LRootWindow> root = m_rootWindow;
    if (root)
        (void)root->SetRootControl(ConstRCPtr<LControl>());
    m_window.reset();
}

VXRESULT LApplicationWindow::SetTitle(const String& title)
{
    if (!m_window)
        return E_FAIL;
    // A root control without text of its own leaves the window's title as it was made.
    if (title.IsEmpty())
        return S_OK;
    m_window->SetTitle(title.ToNarrow().GetText());
    return S_OK;
}

void LApplicationWindow::Invalidate()
{
    if (m_window)
        m_window->InvalidateAll();
}

void LApplicationWindow::InvalidateRect(const Rect& rect)
{
    if (m_window)
        m_window->Invalidate({rect.x, rect.y, rect.width, rect.height});
}

// Without a window the caller's rectangle is left as it was; the two point conversions below do
// the same.
void LApplicationWindow::GetClientRect(Rect& rect)
{
    if (m_window)
        rect = ToRect(m_window->GetClientRect());
}

void LApplicationWindow::ScreenToClient(Point& point)
{
    if (m_window)
        point = ToPoint(m_window->ScreenToClient({point.x, point.y}));
}

void LApplicationWindow::ClientToScreen(Point& point)
{
    if (m_window)
        point = ToPoint(m_window->ClientToScreen({point.x, point.y}));
}

VXRESULT LApplicationWindow::SetClientRect(const Rect& rect)
{
    if (!m_window)
        return E_FAIL;
    m_window->SetClientRect({rect.x, rect.y, rect.width, rect.height});
    return S_OK;
}

// The command is cast straight across, so callers must pass the numeric values of
// Platform::ShowCommand.
bool LApplicationWindow::Show(std::int32_t command)
{
    return m_window && m_window->Show(static_cast<Platform::ShowCommand>(command));
}

VXRESULT LApplicationWindow::Update()
{
    if (!m_window)
        return E_FAIL;
    (void)m_window->Update();
    return S_OK;
}

VXRESULT LApplicationWindow::BringToTop()
{
    if (!m_window)
        return E_FAIL;
    m_window->BringToTop();
    return S_OK;
}

VXRESULT LApplicationWindow::SetTopMost(bool topMost)
{
    if (!m_window)
        return E_FAIL;
    m_window->SetTopMost(topMost);
    return S_OK;
}

// S_OK outside a modal loop means only that the destruction is queued; the window is still there
// when this returns.
VXRESULT LApplicationWindow::EndModal(std::int32_t result)
{
    if (!m_window)
        return E_FAIL;
    if (!m_system.EndModal(*m_window, result))
        // Not in a modal loop: the window closes from the loop, not under its caller.
        m_system.Post([this] { Destroy(); });
    return S_OK;
}

// Returns -1 when there is no window to run, otherwise the result from the window system's modal
// loop.
std::int32_t LApplicationWindow::RunModal()
{
    return m_window ? m_system.RunModal(*m_window) : -1;
}

bool LApplicationWindow::IsModal()
{
    return m_window && m_window->IsModal();
}

bool LApplicationWindow::IsActive()
{
    return m_window && m_window->IsActive();
}

bool LApplicationWindow::HasFocus()
{
    return m_window && m_window->HasFocus();
}

VXRESULT LApplicationWindow::SetFocus()
{
    return m_window && m_window->SetFocus() ? S_OK : E_FAIL;
}

// Returns the cursor that was set before, so a caller can put it back. A negative id is taken as
// cursor 0.
std::int32_t LApplicationWindow::SetCursor(std::int32_t cursor)
{
    if (!m_window)
        return 0;
    const std::int32_t previous = static_cast<std::int32_t>(m_window->GetCursor());
    m_window->SetCursor(cursor < 0 ? 0 : static_cast<Platform::CursorId>(cursor));
    return previous;
}

Point LApplicationWindow::GetCursorPos()
{
    return m_window ? ToPoint(m_window->GetPointerPosition()) : Point();
}

std::int32_t LApplicationWindow::GetMouseButtons()
{
    return m_window ? static_cast<std::int32_t>(m_window->GetPointerButtons()) : 0;
}

// The handle is the platform window's own pointer, without ownership; it is null after Destroy.
WindowHandle LApplicationWindow::GetWindowHandle()
{
    return m_window.get();
}

void LApplicationWindow::SetTextInputState(std::int32_t)
{
}

// Paints the union of two regions: what the tree invalidated and what the system asks for. AddRect
// gets edges rather than sizes, so a rectangle at 10,20 of 30 by 40 goes in as 10, 20, 40, 60.
void LApplicationWindow::OnPaint(const Platform::PaintEvent& event)
{
    if (!m_window || !m_rootWindow || !m_context)
        return;
    LRectRegion dirty;
    m_rootWindow->TakeDirtyRegion(dirty);
    // What the system asks for joins what the tree invalidated (not through the root window,
    // which would invalidate the window again).
    for (const Platform::Rect& rect : event.rects)
        dirty.AddRect(rect.x, rect.y, static_cast<std::int32_t>(rect.Right()), static_cast<std::int32_t>(rect.Bottom()));
    dirty.Normalize();
    // With nothing to paint, no frame is started and the paint count stays the same.
    if (dirty.IsEmpty())
        return;
    const Platform::Rect client = m_window->GetClientRect();
    LRenderContextInfo& context = const_cast<LRenderContextInfo&>(*m_context);
    // The view starts at 0,0 whatever position the client rectangle reports; only its size is
    // used.
    context.SetViewBounds(Rect(0, 0, client.width, client.height));
    // The context outlives the frame, so the region of the previous paint must go before this one
    // is added.
    context.GetDirtyRegion().Clear();
    context.GetDirtyRegion().AppendRects(dirty);
    m_renderer->RenderStart(m_context);
    try
    {
        m_rootWindow->Paint(dirty);
    }
    catch (...)
    {
        // RenderStart has to be paired with RenderFinish even when a control throws while
        // painting. The exception then goes on to the caller, and the frame is not counted.
        m_renderer->RenderFinish(m_context);
        throw;
    }
    m_renderer->RenderFinish(m_context);
    ++m_paintCount;
}

void LApplicationWindow::OnKey(const Platform::KeyEvent& event)
{
    if (!m_rootWindow)
        return;
    const KeyCode key = KeyCode::FromVirtualKey(event.virtualKey, event.down, event.wasDown ? 1 : 0, event.modifiers);
    // The second argument is 0 only for a first press (down, not down before). A repeat and a
    // release both pass 1.
    m_rootWindow->DispatchKey(LKeyParam::Create(key, event.wasDown || !event.down ? 1 : 0));
}

void LApplicationWindow::OnButton(const Platform::ButtonEvent& event)
{
    if (m_rootWindow)
        m_rootWindow->HandleMouseButton(ButtonIndex(event.action), static_cast<std::int32_t>(event.button),
                                        static_cast<std::int32_t>(event.modifiers), ToPoint(event.position), 0);
}

void LApplicationWindow::OnPointerMove(const Platform::PointerMoveEvent& event)
{
    if (m_rootWindow)
        m_rootWindow->HandleMouseMove(ToPoint(event.position), static_cast<std::int32_t>(event.modifiers), 0);
}

// An empty hover control is set because no further move inside the window will replace the old
// one.
void LApplicationWindow::OnPointerLeave()
{
    if (m_rootWindow)
        m_rootWindow->SetHoverControl(ConstRCPtr<LControl>());
}

void LApplicationWindow::OnWheel(const Platform::WheelEvent& event)
{
    if (!m_rootWindow)
        return;
    // Packs axis and sign into one number: on axis 0 a positive delta gives 1 and any other 0; on
    // another axis they give 3 and 2. The size of the delta is not passed on.
    const std::int32_t direction = (event.axis == 0 ? 0 : 2) + (event.delta > 0 ? 1 : 0);
    m_rootWindow->HandleMouseWheel(ToPoint(event.position), static_cast<std::int32_t>(event.modifiers), direction);
}

void LApplicationWindow::OnCaptureLost()
{
    if (m_rootWindow)
        m_rootWindow->HandleCaptureLost();
}

// A callback takes the request over completely; the root window is asked to close only when none
// was given.
void LApplicationWindow::OnCloseRequest()
{
    if (m_callbacks.onCloseRequest)
        m_callbacks.onCloseRequest();
    else if (m_rootWindow)
        m_rootWindow->RequestClose();
}

// Minimizing is skipped, so the layout keeps its last real size. Otherwise the layout is done
// first, then everything is marked for repaint, and the platform window is invalidated last.
void LApplicationWindow::OnSize(const Platform::SizeEvent& event)
{
    if (!m_rootWindow || event.kind == Platform::SizeKind::Minimized)
        return;
    m_rootWindow->HandleResize(Point(event.width, event.height));
    m_rootWindow->SetRepaintAll();
    Invalidate();
}

bool LApplicationWindow::OnKickIdle(int count)
{
    LFrameworkApp* application = LFrameworkApp::GetInstance();
    if (!application || application->IsExiting())
        return false;
    // ProcessIdle stands first so that it runs on every pass, also the one that ends the series.
    // Counts 0 and 1 can ask for another pass; from 2 on the answer is false even if work remains.
    return application->ProcessIdle(count == 0) && count < 2;
}

} // namespace VX
