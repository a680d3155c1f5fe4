#include "platform/Window.h"

#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/WindowSystem.h"
#include "platform/detail/PlacementPolicy.h"
#include "platform/detail/WindowBackend.h"

#include <algorithm>
#include <cstdlib>

namespace VX::Platform
{

namespace
{
// The window rests once nothing has moved, sized or framed it for this long: long enough for a
// manager's steps (a move, a new size, the state) to come one after another.
constexpr std::uint32_t kQuietMs = 400;
// A request nothing has answered yet is awaited this long after it was sent before the window is
// judged where it stands.
constexpr std::uint64_t kAnswerWaitMs = 1500;
} // namespace

Rect Intersect(const Rect& a, const Rect& b)
{
    if (a.IsEmpty() || b.IsEmpty())
        return {};
    const std::int64_t left = std::max(a.x, b.x);
    const std::int64_t top = std::max(a.y, b.y);
    const std::int64_t right = std::min(a.Right(), b.Right());
    const std::int64_t bottom = std::min(a.Bottom(), b.Bottom());
    if (right <= left || bottom <= top)
        return {};
    return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right - left),
            static_cast<std::int32_t>(bottom - top)};
}

Rect Union(const Rect& a, const Rect& b)
{
    if (a.IsEmpty())
        return b.IsEmpty() ? Rect{} : b;
    if (b.IsEmpty())
        return a;
    const std::int64_t left = std::min(a.x, b.x);
    const std::int64_t top = std::min(a.y, b.y);
    const std::int64_t right = std::max(a.Right(), b.Right());
    const std::int64_t bottom = std::max(a.Bottom(), b.Bottom());
    auto fit = [](std::int64_t v) { return static_cast<std::int32_t>(std::min<std::int64_t>(v, INT32_MAX)); };
    return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), fit(right - left), fit(bottom - top)};
}

bool WithinFrame(Point shift, const FrameExtents& frame)
{
    return std::abs(std::int64_t(shift.x)) <= std::int64_t(frame.left) + frame.right &&
           std::abs(std::int64_t(shift.y)) <= std::int64_t(frame.top) + frame.bottom;
}

Rect ClampWindowRect(const Rect& rect)
{
    return {std::clamp(rect.x, -kMaxCoordinate - 1, kMaxCoordinate), std::clamp(rect.y, -kMaxCoordinate - 1, kMaxCoordinate),
            std::clamp(rect.width, 1, kMaxCoordinate), std::clamp(rect.height, 1, kMaxCoordinate)};
}

Rect FitToScreen(Rect frame, const Rect& screen)
{
    frame.width = std::min(frame.width, screen.width);
    frame.height = std::min(frame.height, screen.height);
    if (frame.x < screen.x)
        frame.x = screen.x;
    if (frame.y < screen.y)
        frame.y = screen.y;
    if (frame.Right() > screen.Right())
        frame.x = static_cast<std::int32_t>(std::max<std::int64_t>(screen.x, screen.Right() - frame.width));
    if (frame.Bottom() > screen.Bottom())
        frame.y = static_cast<std::int32_t>(std::max<std::int64_t>(screen.y, screen.Bottom() - frame.height));
    return frame;
}

// The display is driven from the UI thread only; a call from elsewhere is refused and logged.
bool Window::OffUiThread() const
{
    if (m_system.IsUiThread())
        return false;
    GetDebugOutput()->WriteToDebugger("Window: called off the UI thread; ignored\n");
    return true;
}

Window::Window(WindowSystem& system, WindowId id, const WindowOptions& options, IWindowEvents& events,
               std::unique_ptr<Detail::INativeWindow> native)
    : m_system(system), m_id(id), m_options(options), m_events(events), m_native(std::move(native)),
      m_origin{options.rect.x, options.rect.y}, m_size{options.rect.width, options.rect.height},
      m_placement(std::make_unique<Detail::PlacementPolicy>(options.rect, options.kind == WindowKind::Normal))
{
}

Window::~Window()
{
    if (m_settleTimer)
        m_system.StopTimer(m_settleTimer);
    m_system.Unregister(*this);
    m_native.reset();
}

std::uint64_t Window::GetNativeHandle() const
{
    return m_native->GetHandle();
}

void Window::Invalidate(const Rect& rect)
{
    if (rect.IsEmpty())
        return;
    if (m_system.IsUiThread())
        m_system.AddInvalidHere(*this, rect);
    else
        m_system.AddInvalid(m_id, rect);
}

void Window::InvalidateAll()
{
    Invalidate(Rect{0, 0, kMaxCoordinate, kMaxCoordinate});
}

bool Window::Update()
{
    if (OffUiThread())
        return false;
    m_system.TakeInbox();
    return m_system.PaintWindow(*this);
}

void Window::SetTitle(std::string_view utf8)
{
    if (OffUiThread())
        return;
    m_options.title = std::string(utf8);
    m_native->SetTitle(utf8);
}

Rect Window::GetClientRect() const
{
    return {0, 0, m_size.x, m_size.y};
}

FrameExtents Window::GetFrameExtents() const
{
    if (OffUiThread())
        return {};
    // Until the manager has drawn one, the frame it announces.
    if (m_frame)
        return *m_frame;
    return m_native->GetFrameExtents(Detail::PlacementPolicy::kAnnounceWaitMs).value_or(FrameExtents{});
}

Rect Window::GetFrameRect() const
{
    const FrameExtents frame = GetFrameExtents();
    return {m_origin.x - frame.left, m_origin.y - frame.top, m_size.x + frame.left + frame.right,
            m_size.y + frame.top + frame.bottom};
}

Point Window::ClientToScreen(Point p) const
{
    return {p.x + m_origin.x, p.y + m_origin.y};
}

Point Window::ScreenToClient(Point p) const
{
    return {p.x - m_origin.x, p.y - m_origin.y};
}

void Window::SetClientRect(const Rect& rect)
{
    if (OffUiThread())
        return;
    const Rect clamped = ClampWindowRect(rect);
    if (m_placement->Request(clamped, CurrentRect(), m_sizeKind, m_visible, GetTickCount64()))
        MoveResize(clamped);
}

void Window::MoveResize(const Rect& clamped)
{
    const Point origin{clamped.x, clamped.y};
    const Point size{clamped.width, clamped.height};
    m_native->SetClientRect(clamped, m_placement->Sending(clamped, m_visible, m_system.GetWorkArea()));
    m_sentAt = GetTickCount64();
    m_changedSinceSent = false;
    Unsettle();
    const bool moved = origin != m_origin;
    const bool resized = size != m_size;
    m_origin = origin;
    m_size = size;
    const WindowId id = m_id;
    WindowSystem& system = m_system;
    if (resized)
    {
        InvalidateAll();
        m_events.OnSize(SizeEvent{m_sizeKind, size.x, size.y});
    }
    if (moved && system.FindWindow(id) == this)
        m_events.OnMove(MoveEvent{origin});
}

bool Window::OnConfigure(const ConfigureEvent& event)
{
    // Older than the program's last request, which the display will answer with where the window
    // stands then.
    if (event.stale)
        return false;
    const Rect client = ClampWindowRect(event.client);
    // A user's drag holds a button: the place it leaves is the user's, whatever was asked. Not so
    // for a window coming back from a maximise or going to one.
    if (event.kind == SizeKind::Restored && m_sizeKind == SizeKind::Restored && m_system.GetPointerButtons() != 0)
        m_placement->UserHeld();
    m_changedSinceSent = true;
    Unsettle();
    // The size's handler sees where the window stands now, and may destroy it or move it.
    const Point origin{client.x, client.y};
    const bool moved = origin != m_origin;
    m_origin = origin;
    const WindowId id = m_id;
    WindowSystem& system = m_system;
    const bool sized = OnSizeEvent(SizeEvent{event.kind, client.width, client.height});
    if (system.FindWindow(id) != this)
        return true;
    if (moved && m_origin == origin)
        m_events.OnMove(MoveEvent{origin});
    return sized || moved;
}

bool Window::OnSizeEvent(const SizeEvent& event)
{
    const Point size{std::clamp(event.width, 0, kMaxCoordinate), std::clamp(event.height, 0, kMaxCoordinate)};
    if (size == m_size && event.kind == m_sizeKind)
        return false;
    const bool stateChanged = event.kind != m_sizeKind;
    const bool resized = size != m_size;
    m_size = size;
    m_sizeKind = event.kind;
    if (stateChanged)
    {
        m_placement->StateChanged(event.kind, GetTickCount64());
        Unsettle();
    }
    if (resized)
        InvalidateAll();
    m_events.OnSize(SizeEvent{event.kind, size.x, size.y});
    return true;
}

bool Window::OnMoveEvent(const MoveEvent& event)
{
    if (event.origin == m_origin)
        return false;
    m_origin = event.origin;
    m_events.OnMove(event);
    return true;
}

bool Window::OnFrame(const FrameEvent& event)
{
    m_frame = event.extents;
    // Only a window the manager frames is kept on the screen by its frame.
    if (!IsFramedKind())
        return false;
    Unsettle();
    if (m_maximizeWhenFramed)
    {
        m_maximizeWhenFramed = false;
        Show(ShowCommand::ShowMaximized);
        return true;
    }
    return false;
}

void Window::Unsettle()
{
    if (!m_visible || !IsFramedKind())
        return;
    if (m_settleTimer)
        m_system.StopTimer(m_settleTimer);
    m_settleTimer = m_system.StartTimer(kQuietMs, [this] { OnQuiet(); });
}

void Window::OnQuiet()
{
    m_system.StopTimer(m_settleTimer);
    m_settleTimer = 0;
    // A drag goes on, or a press on the title bar: the window is not moved under the pointer, and
    // where it ends is the user's.
    if (m_system.GetPointerButtons() != 0)
    {
        if (m_placement->Asking() && m_sizeKind == SizeKind::Restored)
            m_placement->UserHeld();
        Unsettle();
        return;
    }
    // The display told more than has been delivered (the loop was held up): that comes first.
    if (m_native->HasGeometryPending())
    {
        Unsettle();
        return;
    }
    const WindowId id = m_id;
    WindowSystem& system = m_system;
    // Where the display has the window now: a request answered by nothing, or only by a configure
    // sent before it, left the window elsewhere than asked.
    const Rect shown = ClampWindowRect(m_native->GetClientRectNow());
    if (shown != CurrentRect())
    {
        OnSizeEvent(SizeEvent{m_sizeKind, shown.width, shown.height});
        if (system.FindWindow(id) != this)
            return;
        OnMoveEvent(MoveEvent{{shown.x, shown.y}});
        if (system.FindWindow(id) != this || m_settleTimer)
            return;
    }
    // A request nothing has answered yet, or a frame the manager has not told yet (a window is
    // judged in the frame drawn), is awaited a while.
    const std::uint64_t now = GetTickCount64();
    const std::uint64_t waited = now - m_sentAt;
    const std::uint64_t sinceShown = now - m_shownAt;
    std::uint64_t wait = 0;
    if (!m_changedSinceSent && waited < kAnswerWaitMs && !m_placement->Landed(shown))
        wait = kAnswerWaitMs - waited;
    else if (!m_frame && sinceShown < kAnswerWaitMs)
        wait = kAnswerWaitMs - sinceShown;
    if (wait > 0)
    {
        m_settleTimer = m_system.StartTimer(static_cast<std::uint32_t>(wait), [this] { OnQuiet(); });
        return;
    }
    // The frame of the normal state is the one drawn where the window rests in it: managers tell a
    // maximise's frame and its state in either order.
    if (m_frame && m_sizeKind == SizeKind::Restored)
        m_placement->Framed(*m_frame);
    const Detail::PlacementPolicy::Next next =
        m_placement->Rested(CurrentRect(), m_sizeKind, m_system.GetWorkArea(), GetTickCount64());
    if (next.ask)
        MoveResize(*next.ask);
    else if (next.holdMs > 0)
        m_settleTimer = m_system.StartTimer(static_cast<std::uint32_t>(next.holdMs), [this] { OnQuiet(); });
}

bool Window::Show(ShowCommand command)
{
    if (OffUiThread())
        return m_visible;
    // Where it was made or asked for, the window's frame may reach beyond the work area: it is
    // fitted before the manager maps it. The size's handler may destroy the window.
    if (!m_visible && command != ShowCommand::Hide && IsFramedKind())
        if (const std::optional<Rect> fitted = m_placement->Mapping(
                m_system.GetWorkArea(), [this](int waitMs) { return m_native->GetFrameExtents(waitMs); }))
        {
            const WindowId id = m_id;
            WindowSystem& system = m_system;
            MoveResize(*fitted);
            if (system.FindWindow(id) != this)
                return false;
        }
    const bool wasVisible = m_visible;
    const SizeKind wasKind = m_sizeKind;
    switch (command)
    {
    case ShowCommand::Hide:
        m_visible = false;
        if (HasCapture())
            ReleaseCapture();
        // A hidden window hands the activation to its owner.
        if (HasFocus())
        {
            m_native->Show(command);
            if (Window* owner = m_options.owner; owner && owner->IsEnabled() && owner->IsVisible())
                owner->SetFocus();
            else
                m_system.ChangeFocus(0);
            return wasVisible;
        }
        break;
    case ShowCommand::ShowMinimized:
    case ShowCommand::Minimize:
    case ShowCommand::ShowMinNoActive:
        m_visible = true;
        m_sizeKind = SizeKind::Minimized;
        break;
    case ShowCommand::ShowMaximized:
        m_visible = true;
        m_sizeKind = SizeKind::Maximized;
        break;
    case ShowCommand::ShowNormal:
    case ShowCommand::Restore:
        m_visible = true;
        m_sizeKind = SizeKind::Restored;
        break;
    default:
        m_visible = true;
        break;
    }
    const bool activates = command == ShowCommand::ShowNormal || command == ShowCommand::Show ||
                           command == ShowCommand::ShowMaximized || command == ShowCommand::Restore;
    // A maximised placement given while hidden holds for whichever command shows the window,
    // unless that command minimises it.
    if (m_maximizeWhenShown && m_visible && m_sizeKind != SizeKind::Minimized)
    {
        command = ShowCommand::ShowMaximized;
        m_sizeKind = SizeKind::Maximized;
    }
    m_maximizeWhenShown = false;
    // Shown maximised before the manager has framed it, the window shows at its normal place and
    // asks to be maximised once framed, as the user's maximise box would: a manager that maps a
    // window already maximised may keep no normal size to give back (icewm) or take only one of
    // the two states (Window Maker), and the placement's own request would race the maximise.
    if (command == ShowCommand::ShowMaximized && IsFramedKind() && !m_frame)
    {
        m_maximizeWhenFramed = true;
        m_sizeKind = SizeKind::Restored;
        command = ShowCommand::Show;
    }
    else if (command != ShowCommand::Show && command != ShowCommand::ShowNA && command != ShowCommand::ShowNoActivate)
        m_maximizeWhenFramed = false;
    m_native->Show(command);
    if (m_sizeKind != wasKind)
        m_placement->StateChanged(m_sizeKind, GetTickCount64());
    if (m_visible && !wasVisible)
    {
        m_shownAt = GetTickCount64();
        InvalidateAll();
        Unsettle();
    }
    if (activates && IsFramedKind() && m_enabled && !HasFocus())
        SetFocus();
    return wasVisible;
}

void Window::BringToTop()
{
    if (OffUiThread())
        return;
    m_native->BringToTop();
}

void Window::SetTopMost(bool topMost)
{
    if (OffUiThread())
        return;
    m_options.topMost = topMost;
    m_native->SetTopMost(topMost);
}

void Window::Enable(bool enabled)
{
    if (OffUiThread())
        return;
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    m_native->SetEnabled(enabled);
    if (!enabled && HasCapture())
        ReleaseCapture();
}

bool Window::IsActive() const
{
    return m_system.GetFocusWindow() == this;
}

bool Window::HasFocus() const
{
    return m_system.GetFocusWindow() == this;
}

bool Window::SetFocus()
{
    if (OffUiThread())
        return false;
    if (!m_enabled)
        return false;
    m_native->SetFocus();
    m_system.ChangeFocus(m_id);
    return true;
}

void Window::SetCapture()
{
    if (OffUiThread())
        return;
    m_native->SetCapture(true);
    m_system.ChangeCapture(m_id);
}

void Window::ReleaseCapture()
{
    if (!HasCapture())
        return;
    m_native->SetCapture(false);
    m_system.ChangeCapture(0);
}

bool Window::HasCapture() const
{
    return m_system.GetCaptureWindow() == this;
}

void Window::SetCursor(CursorId cursor)
{
    if (OffUiThread())
        return;
    m_cursor = cursor;
    m_native->SetCursor(cursor);
}

Point Window::GetPointerPosition() const
{
    return ScreenToClient(m_system.GetPointerPosition());
}

std::uint32_t Window::GetPointerButtons() const
{
    return m_system.GetPointerButtons();
}

bool Window::Present(const PixelView& pixels, std::span<const Rect> rects)
{
    if (OffUiThread())
        return false;
    if (!pixels.data || pixels.width <= 0 || pixels.height <= 0 || pixels.stride < pixels.width * 4)
        return false;
    const Rect limit = Intersect(GetClientRect(), Rect{0, 0, pixels.width, pixels.height});
    std::vector<Rect> clipped;
    clipped.reserve(rects.size());
    for (const Rect& rect : rects)
        if (const Rect r = Intersect(rect, limit); !r.IsEmpty())
            clipped.push_back(r);
    if (clipped.empty())
        return true;
    return m_native->Present(pixels, clipped);
}

namespace
{
class WindowSurface final : public IWindowSurface, public IGLDrawable
{
public:
    std::unique_ptr<IGLContext> CreateGLContext(std::string* error) override
    {
        return m_window.GetNative().CreateGLContext(error);
    }
    explicit WindowSurface(Window& window) : m_window(window) {}
    int GetWidth() const override { return m_window.GetClientRect().width; }
    int GetHeight() const override { return m_window.GetClientRect().height; }
    double GetDensity() const override { return m_window.GetSystem().GetDensity(); }
    void Present(const PixelView& frame, const std::vector<PixelRect>& rects) override
    {
        std::vector<Rect> converted;
        converted.reserve(rects.size());
        for (const PixelRect& r : rects)
            converted.push_back({r.x, r.y, r.width, r.height});
        m_window.Present(frame, converted);
    }

private:
    Window& m_window;
};
} // namespace

IWindowSurface& Window::GetSurface()
{
    if (!m_surface)
        m_surface = std::make_unique<WindowSurface>(*this);
    return *m_surface;
}

void Window::SetIcons(std::span<const IconImage> icons)
{
    if (OffUiThread())
        return;
    m_native->SetIcons(icons);
}

WindowPlacement Window::GetPlacement() const
{
    if (OffUiThread())
        return {};
    const bool maximized = m_sizeKind == SizeKind::Maximized || m_maximizeWhenShown || m_maximizeWhenFramed;
    const ShowCommand show = m_sizeKind == SizeKind::Minimized ? ShowCommand::ShowMinimized
                             : maximized                       ? ShowCommand::ShowMaximized
                                                               : ShowCommand::ShowNormal;
    return m_placement->ToStore(show, CurrentRect(), m_sizeKind, m_frame, m_system.GetWorkArea(),
                                [this](int waitMs) { return m_native->GetFrameExtents(waitMs); });
}

bool Window::IsSettled() const
{
    return m_settleTimer == 0 && (m_visible || !m_placement->Asking());
}

void Window::SetPlacement(const WindowPlacement& placement)
{
    if (OffUiThread())
        return;
    if (m_sizeKind != SizeKind::Restored && m_visible)
        Show(ShowCommand::Restore);
    MoveResize(m_placement->Give(placement, m_system.GetWorkArea(),
                                 [this](int waitMs) { return m_native->GetFrameExtents(waitMs); }));
    const bool maximize = placement.show == ShowCommand::ShowMaximized;
    if (maximize && m_visible)
        Show(ShowCommand::ShowMaximized);
    else
        m_maximizeWhenShown = maximize;
}

} // namespace VX::Platform
