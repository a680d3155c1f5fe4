// The operating-system window: creation with its renderer and root window, the services the root
// window asks for, the translation of window events into root-window calls, painting, modal
// loops, placement and the window's end.

#include "framework/window/OSWindow.h"

#include "framework/core/IdleTicks.h"
#include "framework/core/Notification.h"
#include "framework/core/NotificationCenter.h"
#include "framework/render/ApplicationServices.h"
#include "framework/skin/EventParams.h"
#include "framework/skin/KeyCode.h"
#include "framework/window/WindowPlacementRecord.h"

#include <algorithm>
#include <atomic>

namespace VX
{

namespace
{

namespace Mod = Platform::Modifier;

// The modifiers pointer input carries: Control, Shift and Alt without their sides.
constexpr std::uint32_t kPlainModifiers = Mod::Control | Mod::Shift | Mod::Alt;

// Stands in while no application is installed. It keeps no list of root windows, and its idle pass
// goes over the layer's live windows instead.
class LDefaultOSWindowApplication : public IOSWindowApplication
{
public:
    void AddRootWindow(const RCPtr<LRootWindow>&) override {}
    void RemoveRootWindow(const RCPtr<LRootWindow>&) override {}
    bool ProcessIdle(bool first) override
    {
        bool more = false;
        // ProcessQueues stands to the left of the ||, so the queues of later windows run even
        // after an earlier one has reported more work. GetWindows answers a separate list, so a
        // window added meanwhile does not disturb the loop.
        for (OSWindow* window : OSWindow::GetWindows())
            if (const RCPtr<LRootWindow> root = window->GetRootWindow())
                more = root->ProcessQueues(first) || more;
        return more;
    }
    void ProcessForwardedCommandLine(const String&) override {}
};

std::atomic<IOSWindowApplication*>& InstalledApplication()
{
    static std::atomic<IOSWindowApplication*> installed{nullptr};
    return installed;
}

// Every window of the layer, destroyed ones until they are freed. UI thread.
std::vector<std::shared_ptr<OSWindow>>& Registry()
{
    static std::vector<std::shared_ptr<OSWindow>> windows;
    return windows;
}

OSWindow::FileDropRegistrar& Registrar()
{
    static OSWindow::FileDropRegistrar registrar;
    return registrar;
}

Platform::Rect ToPlatform(const Rect& r)
{
    return {r.x, r.y, r.width, r.height};
}

Point FromPlatform(const Platform::Point& p)
{
    return Point(p.x, p.y);
}

// The left and top edges belong to the rectangle, the right and bottom ones do not: with x 0 and
// width 100, 99 is inside and 100 is outside.
bool Contains(const Platform::Rect& r, const Platform::Point& p)
{
    return p.x >= r.x && p.y >= r.y && p.x < r.Right() && p.y < r.Bottom();
}

} // namespace

namespace OSWindowApplication
{

IOSWindowApplication* Install(IOSWindowApplication* application)
{
    return InstalledApplication().exchange(application);
}

IOSWindowApplication& Get()
{
    static LDefaultOSWindowApplication defaults;
    IOSWindowApplication* installed = InstalledApplication().load();
    return installed ? *installed : defaults;
}

} // namespace OSWindowApplication

// Counts the calls in progress on a window. While the count is above 0, FreeDestroyed leaves the
// window in the registry, so a handler may destroy its own window and still return through its
// methods. The last one to end schedules the freeing that DestroyWindow left out. Methods that
// call into the root window or the application hold one for this reason.
class OSWindow::Busy
{
public:
    explicit Busy(OSWindow& window) : m_window(window) { ++m_window.m_busy; }
    ~Busy()
    {
        if (--m_window.m_busy == 0 && m_window.m_destroyed)
            m_window.ScheduleFree();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    OSWindow& m_window;
};

// ---- the layer's windows

OSWindow* OSWindow::Create(Platform::WindowSystem& system, const Platform::WindowOptions& options,
                           Platform::WindowStatus* status)
{
    std::shared_ptr<OSWindow> window(new OSWindow(system));
    const Platform::WindowStatus result = system.CreateWindow(options, *window, window->m_window);
    if (status)
        *status = result;
    if (result != Platform::WindowStatus::Ok || !window->m_window)
        return nullptr;
    {
        // From here on Invalidate and InvalidateRect reach the native window. They may come from
        // other threads, so the pointer changes only under the lock.
        std::lock_guard<std::mutex> lock(window->m_invalidateLock);
        window->m_invalidTarget = window->m_window.get();
    }
    // The registry is the owner. The plain pointer returned to the caller holds until the window
    // has been destroyed and a later turn of the loop has freed it.
    Registry().push_back(window);
    return window.get();
}

OSWindow::OSWindow(Platform::WindowSystem& system) : m_system(system) {}

OSWindow::~OSWindow()
{
    // Covers a window whose creation failed: it did not enter the registry, and nobody has called
    // DestroyWindow on it.
    if (!m_destroyed)
        DestroyWindow();
}

std::vector<OSWindow*> OSWindow::GetWindows()
{
    std::vector<OSWindow*> windows;
    for (const auto& window : Registry())
        if (!window->m_destroyed)
            windows.push_back(window.get());
    return windows;
}

void OSWindow::FreeDestroyed()
{
    std::vector<std::shared_ptr<OSWindow>> freed;
    auto& registry = Registry();
    for (auto it = registry.begin(); it != registry.end();)
    {
        // Destroyed alone is not enough: a busy window still has one of its methods on the stack.
        // It stays in the list, and the end of its last Busy schedules another pass.
        if ((*it)->m_destroyed && (*it)->m_busy == 0)
        {
            freed.push_back(std::move(*it));
            it = registry.erase(it);
        }
        else
            ++it;
    }
    // Freed outside the list: a destructor may look at the list.
    freed.clear();
}

void OSWindow::DestroyAllWindows()
{
    // A copy of the owners, because destroying a window runs application code that may change the
    // registry; it also keeps the objects alive through the loop.
    const std::vector<std::shared_ptr<OSWindow>> windows = Registry();
    for (const auto& window : windows)
        window->DestroyWindow();
    // Clears without looking at m_busy, so no window may be in the middle of an event or a modal
    // loop when this is called.
    Registry().clear();
}

// The registrar is read when SetRenderer registers a window for drops, so a change counts only for
// windows that get their renderer afterwards. The previous one is returned so that a caller can
// put it back.
OSWindow::FileDropRegistrar OSWindow::SetFileDropRegistrar(FileDropRegistrar registrar)
{
    FileDropRegistrar previous = std::move(Registrar());
    Registrar() = std::move(registrar);
    return previous;
}

void OSWindow::ScheduleFree()
{
    // Posted rather than called, since the caller is still running in a method of the window to be
    // freed. The lambda holds nothing of the window.
    m_system.Post([] { OSWindow::FreeDestroyed(); });
}

// ---- creation

VXRESULT OSWindow::CreateRenderer(std::int32_t type)
{
    if (!m_window)
        return E_FAIL;
    const Platform::Rect client = m_window->GetClientRect();
    const ConstRCPtr<LRenderer> renderer =
        LRenderer::Create(type, Rect(client.x, client.y, client.width, client.height), &m_window->GetSurface());
    if (!renderer)
        return E_FAIL;
    // Nothing listens for the tick: it wakes the loop so that idle processing runs, and only
    // while something wants it, so that a window at rest costs nothing. An end of a modal loop
    // asked of any root window (one sharing this renderer has no tick) waits for an idle pass.
    if (!m_tick)
        m_tick = m_system.StartTimer(kTickPeriodMs, [] {}, [&system = m_system] {
            if (IdleTicks::AreWanted() || system.IsIdleUnfinished())
                return true;
            for (const auto& window : Registry())
                if (window->m_rootWindow && window->m_rootWindow->IsEndModalPending())
                    return true;
            return false;
        });
    return SetRenderer(renderer);
}

VXRESULT OSWindow::SetRenderer(const ConstRCPtr<LRenderer>& renderer)
{
    if (!m_window)
        return E_FAIL;
    if (!renderer)
        return E_INVALIDARG;
    // A second root window would leave the first in the application's list.
    if (m_rootWindow)
        return E_FAIL;
    const Platform::Rect client = m_window->GetClientRect();
    ConstRCPtr<LRenderContextInfo> context;
    if (renderer->InitRenderContextInfo(Rect(0, 0, client.width, client.height), &m_window->GetSurface(), 0,
                                        context) < 0 ||
        !context)
        return E_FAIL;
    // Members are set only once the context exists, so a failure above leaves the window without a
    // renderer and SetRenderer can be tried again.
    m_renderer = renderer;
    m_context = context;
    m_rootWindow = LRootWindow::Create(renderer, this);
    OSWindowApplication::Get().AddRootWindow(m_rootWindow);

    // The target gets the root window through a callable that captures this, so it must not
    // outlive the window. DestroyWindow therefore ends the registration first and frees the target
    // later.
    m_dropTarget = std::make_unique<LRootWindowDropTarget>([this] { return m_rootWindow; });
    const FileDropRegistrar& registrar = Registrar();
    m_dropRegistration = registrar ? registrar(*m_window, *m_dropTarget) : Platform::RegisterFileDrop(*m_window, *m_dropTarget);
    return S_OK;
}

void OSWindow::SetVisible(bool visible)
{
    Show(static_cast<std::int32_t>(visible ? Platform::ShowCommand::Show : Platform::ShowCommand::Hide));
}

// ---- the end

bool OSWindow::IsMainWindow() const
{
    if (!m_rootWindow)
        return false;
    IRootWindowApplication& application = RootWindowApplication::Get();
    // The main window is the one whose root window comes first in the application's list, so the
    // answer can change as soon as a root window is removed.
    return application.GetRootWindowCount() > 0 && application.GetRootWindowAt(0).Get() == m_rootWindow.Get();
}

void OSWindow::DestroyWindow()
{
    if (m_destroyed)
        return;
    // Set before anything is torn down: a nested call then returns at once, and GetWindows no
    // longer lists this window while its parts disappear.
    m_destroyed = true;
    // Must come before the teardown: IsMainWindow needs the root window still in the application's
    // list, and the placement can be read only from a native window that still exists. Owned
    // windows are not saved.
    if (m_window && IsMainWindow() && !m_window->GetOwner())
        (void)WindowPlacementRecord::Save(m_window->GetOptions().className, m_window->GetPlacement());

    // Drops and other instances stop before anything they reach goes.
    m_dropRegistration.reset();
    if (m_instance)
    {
        m_instance->StopListening();
        m_instance = nullptr;
    }
    if (m_tick)
    {
        m_system.StopTimer(m_tick);
        m_tick = 0;
    }
    if (const RCPtr<LRootWindow> root = m_rootWindow)
    {
        OSWindowApplication::Get().RemoveRootWindow(root);
        root->ReleaseInternalReferences();
    }
    {
        // Another thread's Invalidate either finishes under the lock before this or finds null
        // afterwards; it cannot reach the native window while that is being destroyed.
        std::lock_guard<std::mutex> lock(m_invalidateLock);
        m_invalidTarget = nullptr;
    }
    // Moved out of the member first, so that events or calls arriving during the destruction find
    // m_window null and return.
    std::unique_ptr<Platform::Window> window = std::move(m_window);
    window.reset();
    m_dropTarget.reset();
    m_context = nullptr;
    m_renderer = nullptr;
    m_rootWindow = nullptr;
    m_captured = false;
    m_modal = false;
    // With a Busy still open nothing is scheduled here; its destructor does so when the count
    // falls to 0.
    if (m_busy == 0)
        ScheduleFree();
}

void OSWindow::PostClose()
{
    // The weak reference lets the window be freed before this runs, in which case nothing happens.
    // Posting twice does no harm either, as DestroyWindow returns when the window is already
    // destroyed.
    m_system.Post([weak = GetWeak()] {
        if (const std::shared_ptr<OSWindow> window = weak.lock())
            window->DestroyWindow();
    });
}

void OSWindow::HandleCopyData(const Platform::CopyData& data)
{
    // A disabled window drops the forwarded command line; it is not kept for later.
    const std::optional<String> commandLine = ForwardedCommandLine(data);
    if (!commandLine || !m_window || !m_window->IsEnabled())
        return;
    Busy busy(*this);
    OSWindowApplication::Get().ProcessForwardedCommandLine(*commandLine);
}

bool OSWindow::ListenForOtherInstances(Platform::SingleInstance& instance)
{
    if (!m_window)
        return false;
    const bool listening = instance.Listen(m_system, *m_window, [weak = GetWeak()](const Platform::CopyData& data) {
        if (const std::shared_ptr<OSWindow> window = weak.lock())
            window->HandleCopyData(data);
    });
    // Remembered so that DestroyWindow can stop the listening. The instance must therefore live at
    // least until then.
    if (listening)
        m_instance = &instance;
    return listening;
}

bool OSWindow::RestorePlacement(const std::shared_ptr<Platform::IRegistryStore>& store)
{
    if (!m_window)
        return false;
    // Looked up under the window's class name, the same key that DestroyWindow saves under.
    const std::optional<Platform::WindowPlacement> placement =
        WindowPlacementRecord::Load(m_window->GetOptions().className, store);
    if (!placement)
        return false;
    m_window->SetPlacement(*placement);
    return true;
}

// ---- services

VXRESULT OSWindow::SetTitle(const String& title)
{
    if (!m_window)
        return E_FAIL;
    const StringA utf8 = title.ToNarrow();
    m_window->SetTitle(std::string_view(utf8.GetText(), static_cast<std::size_t>(utf8.GetLength())));
    return S_OK;
}

void OSWindow::Invalidate()
{
    std::lock_guard<std::mutex> lock(m_invalidateLock);
    if (m_invalidTarget)
        m_invalidTarget->InvalidateAll();
}

void OSWindow::InvalidateRect(const Rect& rect)
{
    std::lock_guard<std::mutex> lock(m_invalidateLock);
    if (!m_invalidTarget)
        return;
    // Only the UI thread takes the region, and only it reads the flag.
    if (m_system.IsUiThread() && m_takingDirtyRegion)
        return;
    m_invalidTarget->Invalidate(ToPlatform(rect));
}

void OSWindow::GetClientRect(Rect& rect)
{
    if (!m_window)
        return;
    const Platform::Rect client = m_window->GetClientRect();
    rect = Rect(client.x, client.y, client.width, client.height);
}

void OSWindow::ScreenToClient(Point& point)
{
    if (m_window)
        point = FromPlatform(m_window->ScreenToClient({point.x, point.y}));
}

void OSWindow::ClientToScreen(Point& point)
{
    if (m_window)
        point = FromPlatform(m_window->ClientToScreen({point.x, point.y}));
}

VXRESULT OSWindow::SetClientRect(const Rect& rect)
{
    if (!m_window)
        return E_FAIL;
    m_window->SetClientRect(ToPlatform(rect));
    return S_OK;
}

bool OSWindow::Show(std::int32_t command)
{
    if (!m_window)
        return false;
    // A command outside the known range changes nothing and answers whether the window is visible
    // now, so the cast below gets only values of the enumeration.
    if (command < static_cast<std::int32_t>(Platform::ShowCommand::Hide) ||
        command > static_cast<std::int32_t>(Platform::ShowCommand::Restore))
        return m_window->IsVisible();
    return m_window->Show(static_cast<Platform::ShowCommand>(command));
}

VXRESULT OSWindow::Update()
{
    if (!m_window)
        return E_FAIL;
    m_window->InvalidateAll();
    m_window->Update();
    return S_OK;
}

VXRESULT OSWindow::BringToTop()
{
    if (!m_window)
        return E_FAIL;
    m_window->BringToTop();
    return S_OK;
}

VXRESULT OSWindow::SetTopMost(bool topMost)
{
    if (!m_window)
        return E_FAIL;
    m_window->SetTopMost(topMost);
    return S_OK;
}

VXRESULT OSWindow::EndModal(std::int32_t result)
{
    if (!m_window)
        return E_FAIL;
    // Ending the loop is enough here, since RunModal destroys the window once the loop returns.
    // With m_modal cleared, a second call goes on to PostClose, which has no effect on a window
    // already destroyed.
    if (m_modal && m_system.EndModal(*m_window, result))
    {
        m_modal = false;
        return S_OK;
    }
    // Not in a modal loop: the caller (often the window's own idle pass) is still running in
    // this window, so it closes at the next turn of the loop.
    PostClose();
    return S_OK;
}

std::int32_t OSWindow::RunModal()
{
    if (!m_window)
        return -1;
    // Keeps this object allocated while the nested loop handles events and through DestroyWindow
    // below; the freeing is scheduled only when this scope ends.
    Busy busy(*this);
    m_modal = true;
    const std::int32_t result = m_system.RunModal(*m_window);
    m_modal = false;
    DestroyWindow();
    return result;
}

bool OSWindow::IsActive()
{
    return m_window && m_window->IsActive();
}

bool OSWindow::HasFocus()
{
    return m_window && m_window->HasFocus();
}

VXRESULT OSWindow::SetFocus()
{
    if (!m_window)
        return E_FAIL;
    m_window->SetFocus();
    return S_OK;
}

// X11 cursors belong to each window, so the cursor is compared with this window's own.
std::int32_t OSWindow::SetCursor(std::int32_t cursor)
{
    if (!m_window)
        return 0;
    const auto previous = static_cast<std::int32_t>(m_window->GetCursor());
    if (cursor != previous)
        m_window->SetCursor(static_cast<Platform::CursorId>(cursor));
    return previous;
}

Point OSWindow::GetCursorPos()
{
    // During capture the position of the last event is the answer; only without capture is the
    // system asked. Event handlers therefore store m_lastPointer before they call the root window.
    if (!m_captured && m_window)
        m_lastPointer = FromPlatform(m_window->GetPointerPosition());
    return m_lastPointer;
}

std::int32_t OSWindow::GetMouseButtons()
{
    // The same rule as for the position: during capture the mask kept by OnButton counts. The 7
    // keeps the three lowest button bits.
    if (!m_captured)
        m_buttonMask = static_cast<std::int32_t>(m_system.GetPointerButtons() & 7u);
    return m_buttonMask;
}

// ---- capture

void OSWindow::TakeCapture()
{
    m_captured = true;
    if (m_window)
        m_window->SetCapture();
}

void OSWindow::DropCapture()
{
    // Cleared before the release, so code reached from that call already sees the window without
    // capture.
    m_captured = false;
    if (m_window)
        m_window->ReleaseCapture();
}

bool OSWindow::IsPointerOverThisWindow()
{
    return m_window && m_system.GetWindowUnderPointer() == m_window.get();
}

// ---- events

void OSWindow::OnPaint(const Platform::PaintEvent& paint)
{
    const RCPtr<LRootWindow> root = m_rootWindow;
    if (!root || !m_renderer || !m_context)
        return;
    Busy busy(*this);
    // A paint asked for while a frame of this window is open: later.
    if (m_renderer->GetCurrentContext() == m_context.Get())
    {
        Invalidate();
        return;
    }

    LRectRegion local;
    // InvalidateRect ignores requests on this thread while the flag is set: the area is about to
    // be painted, and passing it on would ask the system for one more paint.
    m_takingDirtyRegion = true;
    root->TakeDirtyRegion(local);
    m_takingDirtyRegion = false;

    // Local references, because painting may run code that destroys the window. That sets the
    // members to null, while RenderFinish still needs both objects.
    const ConstRCPtr<LRenderer> renderer = m_renderer;
    const ConstRCPtr<LRenderContextInfo> context = m_context;
    LRectRegion& region = context->GetDirtyRegion();
    region.Clear();
    region.AppendRects(local);
    // Rectangles arrive as position and size but are added by their edges: 10, 20 with size 30 by
    // 40 becomes 10, 20, 40, 60.
    for (const Platform::Rect& r : paint.rects)
        region.AddRect(r.x, r.y, r.x + r.width, r.y + r.height);

    renderer->RenderStart(context);
    try
    {
        // What the system asked for is drawn again only when it is the whole view; otherwise
        // the finished frame shows those parts from what was drawn before.
        const Rect& view = context->GetViewBounds();
        bool whole = false;
        // Only a single rectangle equal to the view counts as whole: for a view of 800 by 600 at
        // 0, 0 the bounds must be 0, 0, 800, 600. The 64-bit differences cannot overflow.
        if (region.GetCount() == 1)
        {
            std::int32_t left = 0, top = 0, right = 0, bottom = 0;
            region.GetBounds(left, top, right, bottom);
            whole = left == view.x && top == view.y && std::int64_t(right) - left == view.width &&
                    std::int64_t(bottom) - top == view.height;
        }
        root->Paint(whole ? region : local);
    }
    catch (...)
    {
        // The frame must be closed on this path as well. Left open, its context would stay the
        // current one, and the check at the top would put off the paints that follow.
        renderer->RenderFinish(context);
        throw;
    }
    renderer->RenderFinish(context);
}

void OSWindow::OnKey(const Platform::KeyEvent& key)
{
    const RCPtr<LRootWindow> root = m_rootWindow;
    if (!root)
        return;
    Busy busy(*this);
    const std::uint32_t modifiers = key.modifiers;
    KeyCode code;
    if (key.virtualKey != 0)
    {
        // 0 only for the first press; a press repeated while the key is held and a release both
        // give 1.
        const std::uint8_t repeat = key.down ? (key.wasDown ? 1 : 0) : 1;
        code = KeyCode::FromVirtualKey(key.virtualKey, key.down, repeat, modifiers);
    }
    else
    {
        // A key without a number means something only as a system key or with Control and Alt.
        const bool controlAlt = (modifiers & Mod::Control) && (modifiers & Mod::Alt);
        if (!key.system && !controlAlt)
            return;
        code = KeyCode(0, modifiers);
    }
    root->DispatchKey(LKeyParam::Create(code, 1));
}

void OSWindow::OnChar(const Platform::CharEvent& character)
{
    const RCPtr<LRootWindow> root = m_rootWindow;
    if (!root || (character.modifiers & Mod::Windows))
        return;
    Busy busy(*this);
    const KeyCode code(static_cast<wchar_t>(character.unit), character.modifiers & kPlainModifiers);
    root->DispatchKey(LKeyParam::Create(code, 1));
}

void OSWindow::OnButton(const Platform::ButtonEvent& button)
{
    Busy busy(*this);
    const Point position = FromPlatform(button.position);
    const std::int32_t bit = static_cast<std::int32_t>(button.button);
    const std::int32_t modifiers = static_cast<std::int32_t>(button.modifiers & kPlainModifiers);
    m_lastPointer = position;

    if (button.action == Platform::ButtonAction::Release)
    {
        m_buttonMask &= ~bit;
        const RCPtr<LRootWindow> root = m_rootWindow;
        if (!root)
            return;
        // Let go outside the window with nothing held: the capture ends with this release.
        if (!IsPointerOverThisWindow() && (m_system.GetPointerButtons() & 7u) == 0 && m_pressCount != 0)
        {
            // Cleared before the call, so a handler that asks for the pointer or the buttons gets
            // the system's answer and not the captured state. The native capture is released
            // afterwards, and m_window is tested again because the handler may have destroyed the
            // window.
            m_pressCount = 0;
            m_captured = false;
            root->HandleMouseButton(1, bit, modifiers, position, 0);
            if (m_window)
                m_window->ReleaseCapture();
            return;
        }
        root->HandleMouseButton(1, bit, modifiers, position, 0);
        return;
    }

    // A press in a window whose root has no focus control takes the keyboard focus for the window
    // first.
    if (m_rootWindow && !m_rootWindow->GetFocusControl() && m_window)
        m_window->SetFocus();
    m_buttonMask |= bit;
    const RCPtr<LRootWindow> root = m_rootWindow;
    if (!root)
        return;
    // Only the first press takes the capture, and only if hovering has not taken it already. An
    // ordinary release does not lower m_pressCount; it returns to 0 on a release outside with
    // nothing held, or when the capture is lost.
    if (m_pressCount++ == 0 && !m_captured)
        TakeCapture();
    // The first argument tells the kinds apart: 0 for a press, 1 for a release as above, 2 for a
    // double click.
    root->HandleMouseButton(button.action == Platform::ButtonAction::DoubleClick ? 2 : 0, bit, modifiers, position, 0);
}

void OSWindow::PointerMoved(const Point& position, std::uint32_t modifiers)
{
    m_lastPointer = position;
    if (const RCPtr<LRootWindow> root = m_rootWindow)
        root->HandleMouseMove(position, static_cast<std::int32_t>(modifiers & kPlainModifiers), 0);
}

void OSWindow::OnPointerMove(const Platform::PointerMoveEvent& move)
{
    if (!m_rootWindow || !m_window)
        return;
    Busy busy(*this);
    const bool overClient = Contains(m_window->GetClientRect(), move.position);
    // The event says what is held: no round trip to the server on every move.
    const bool held = (move.buttons & 7u) != 0;
    // An active window captures the pointer while it merely hovers over the client area. The
    // capture ends when the pointer is outside or over another window with no button held; a held
    // button keeps it, so a drag goes on beyond the edge.
    if (m_captured)
    {
        if (!held && (!overClient || !IsPointerOverThisWindow()))
            DropCapture();
    }
    else if (m_window->IsActive() && overClient)
        TakeCapture();
    // Also called right after the capture was dropped, so the root window learns of the position
    // outside.
    PointerMoved(FromPlatform(move.position), move.modifiers);
}

// The display reports the pointer leaving instead of moves outside (no grab is held while
// hovering): a move to a place outside ends the hover, unless a button is held and the moves
// still come.
void OSWindow::OnPointerLeave()
{
    if (!m_rootWindow || !m_window)
        return;
    Busy busy(*this);
    if ((m_system.GetPointerButtons() & 7u) != 0)
        return;
    Platform::Point outside = m_window->GetPointerPosition();
    if (Contains(m_window->GetClientRect(), outside))
        outside = {-1, -1}; // another window covers the pointer
    if (m_captured)
        DropCapture();
    PointerMoved(FromPlatform(outside), 0);
}

void OSWindow::OnWheel(const Platform::WheelEvent& wheel)
{
    const int axis = wheel.axis == 1 ? 1 : 0;
    std::int32_t& units = m_wheel[axis];
    // Small deltas add up until a whole step is reached: of two half steps the first returns below
    // without a call, and the second reaches the root window.
    units += wheel.delta;
    std::int32_t direction = -1;
    if (units >= Platform::kWheelStep)
    {
        // Takes off all whole steps, though one event makes a single call: a delta of two and a
        // half steps gives one call and leaves half a step for the next event.
        while (units >= Platform::kWheelStep)
            units -= Platform::kWheelStep;
        // Axis 0 gives 1 for positive and 0 for negative turns; axis 1 gives 3 and 2.
        direction = axis == 0 ? 1 : 3;
    }
    else if (units <= -Platform::kWheelStep)
    {
        while (units <= -Platform::kWheelStep)
            units += Platform::kWheelStep;
        direction = axis == 0 ? 0 : 2;
    }
    else
        return;
    m_lastPointer = FromPlatform(wheel.position);
    const RCPtr<LRootWindow> root = m_rootWindow;
    if (!root)
        return;
    Busy busy(*this);
    root->HandleMouseWheel(m_lastPointer, static_cast<std::int32_t>(wheel.modifiers & kPlainModifiers), direction);
}

void OSWindow::OnFocus(bool gained)
{
    const RCPtr<LRootWindow> root = m_rootWindow;
    if (!root)
        return;
    Busy busy(*this);
    if (gained)
    {
        root->RestoreFocus();
        return;
    }
    // The capture goes before the root window resets its focus, so a window that has lost the
    // focus does not hold on to the pointer.
    if (m_captured)
        DropCapture();
    root->ResetFocus();
}

void OSWindow::OnCaptureLost()
{
    // Only the bookkeeping is reset. There is nothing to release, as the capture is already gone
    // when this event arrives.
    m_captured = false;
    m_pressCount = 0;
    if (const RCPtr<LRootWindow> root = m_rootWindow)
    {
        Busy busy(*this);
        root->HandleCaptureLost();
    }
}

void OSWindow::OnCloseRequest()
{
    Busy busy(*this);
    const RCPtr<LRootWindow> root = m_rootWindow;
    // Without a root window there is nobody to ask, so the window closes at the next turn of the
    // loop.
    if (!root)
    {
        PostClose();
        return;
    }
    // The main window never closes itself: the application decides whether to exit.
    if (IsMainWindow())
    {
        if (const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetDefaultCenter())
            center->PostNew(NID_APP_EXIT_REQ);
        return;
    }
    root->RequestClose();
}

void OSWindow::OnSize(const Platform::SizeEvent& size)
{
    if (!m_window)
        return;
    Busy busy(*this);
    const RCPtr<LRootWindow> root = m_rootWindow;
    if (root && size.kind == Platform::SizeKind::Restored)
    {
        // The frame was pulled past what the root control allows: held at the limit.
        Point allowed(size.width, size.height);
        if (root->ConstrainWindowSize(allowed))
        {
            const Platform::Point origin = m_window->ClientToScreen({0, 0});
            m_window->SetClientRect({origin.x, origin.y, allowed.x, allowed.y});
            // If the size changed, the rest is left to the size event for the new size: an event
            // of 300 by 200 held at 400 by 200 ends here. If the window kept its size, the event
            // is handled as it came, so the layout still matches what is shown.
            const Platform::Rect now = m_window->GetClientRect();
            if (now.width != size.width || now.height != size.height)
                return;
        }
    }
    if (m_context)
        m_context->SetViewBounds(Rect(0, 0, size.width, size.height));
    // A minimized window gets no layout and no repaint; its controls keep their places until it is
    // shown again.
    if (root && size.kind != Platform::SizeKind::Minimized)
    {
        root->HandleResize(Point(size.width, size.height));
        root->SetRepaintAll();
    }
}

void OSWindow::OnMove(const Platform::MoveEvent&)
{
    const RCPtr<LRootWindow> root = m_rootWindow;
    if (!root || !m_window)
        return;
    // The flag comes from the previous move. A window that was partly outside the work area is
    // repainted whole, and that includes the move that brings it back in.
    if (m_offWorkArea)
    {
        root->SetRepaintAll();
        m_offWorkArea = false;
    }
    const Platform::Rect frame = m_window->GetFrameRect();
    const Rect work = AppServices::GetWorkArea();
    // For a work area of 1920 by 1040 at 0, 0, a frame whose right edge is at 2000 sets the flag,
    // and the next move repaints. The sums are 64-bit so that a work area far from the origin
    // cannot overflow them.
    m_offWorkArea = frame.x < work.x || frame.y < work.y || frame.Right() > std::int64_t(work.x) + work.width ||
                    frame.Bottom() > std::int64_t(work.y) + work.height;
}

void OSWindow::OnDisplayChange()
{
    const RCPtr<LRootWindow> root = m_rootWindow;
    if (!root || !m_window)
        return;
    const Platform::Rect client = m_window->GetClientRect();
    root->InvalidateRect(Rect(0, 0, client.width, client.height));
}

bool OSWindow::OnKickIdle(int count)
{
    Busy busy(*this);
    const bool more = OSWindowApplication::Get().ProcessIdle(count == 0);
    // More work is reported only for counts 0 and 1, so a caller counting up from 0 is asked for
    // three passes at most, however much the queues still hold.
    return more && count < 2;
}

} // namespace VX
