#pragma once
// Top-level windows of the window system, the input they receive and the pixels they show.
// A Window lives on the UI thread (the thread that opened its window system); only Invalidate
// may be called from any other thread.

#include "platform/WindowSurface.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace VX::Platform
{

struct Point
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// x, y of the top-left corner, then the size.
struct Rect
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool IsEmpty() const { return width <= 0 || height <= 0; }
    std::int64_t Right() const { return std::int64_t(x) + width; }
    std::int64_t Bottom() const { return std::int64_t(y) + height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The frame a window manager draws around a client area, in pixels on each side.
struct FrameExtents
{
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const FrameExtents&, const FrameExtents&) = default;
};

// The intersection; empty (all zero) when the rectangles do not overlap.
Rect Intersect(const Rect& a, const Rect& b);
// The smallest rectangle holding both; an empty one counts as nothing.
Rect Union(const Rect& a, const Rect& b);

// The modifier word: the plain bit of a key is set with the bit of the side that is held.
namespace Modifier
{
inline constexpr std::uint32_t Control = 0x1;
inline constexpr std::uint32_t LeftControl = 0x2;
inline constexpr std::uint32_t RightControl = 0x4;
inline constexpr std::uint32_t Shift = 0x8;
inline constexpr std::uint32_t LeftShift = 0x10;
inline constexpr std::uint32_t RightShift = 0x20;
inline constexpr std::uint32_t Alt = 0x40;
inline constexpr std::uint32_t LeftAlt = 0x80;
inline constexpr std::uint32_t RightAlt = 0x100;
inline constexpr std::uint32_t Windows = 0x200;
inline constexpr std::uint32_t LeftWindows = 0x400;
inline constexpr std::uint32_t RightWindows = 0x800;
} // namespace Modifier

// Mouse buttons as bits of the button word.
namespace MouseButton
{
inline constexpr std::uint32_t Left = 1;
inline constexpr std::uint32_t Middle = 2;
inline constexpr std::uint32_t Right = 4;
} // namespace MouseButton

enum class ButtonAction
{
    Press = 0,
    Release = 1,
    DoubleClick = 2
};

// One wheel notch in either direction.
inline constexpr std::int32_t kWheelStep = 120;
// Two presses of one button form a double click when the second comes at most this long after
// the first and at most this far from it on each axis.
inline constexpr std::uint32_t kDoubleClickMs = 500;
inline constexpr std::int32_t kDoubleClickDistance = 4;
// The most a window's position or size may be on the wire.
inline constexpr std::int32_t kMaxCoordinate = 32767;

// Times are milliseconds of the window system's clock; they wrap at 32 bits.
struct KeyEvent
{
    std::uint32_t virtualKey = 0; // 0 for a key without a virtual-key number
    bool down = true;
    bool wasDown = false;         // a key down repeated by the keyboard
    std::uint32_t modifiers = 0;  // Modifier bits held when the key changed, the key itself included
    bool system = false;          // Alt is held (or F10 alone): the system-key form
    std::uint32_t time = 0;
};

// One UTF-16 unit of the text a key produced, delivered after its key down; a character
// outside the BMP comes as two events.
struct CharEvent
{
    char16_t unit = 0;
    std::uint32_t modifiers = 0;
};

struct ButtonEvent
{
    ButtonAction action = ButtonAction::Press;
    std::uint32_t button = MouseButton::Left;
    Point position;               // client coordinates
    std::uint32_t modifiers = 0;
    std::uint32_t time = 0;
};

struct PointerMoveEvent
{
    Point position;               // client coordinates; outside the client area while a button is held
    std::uint32_t modifiers = 0;
    std::uint32_t buttons = 0;
};

struct PointerLeaveEvent
{
};

// delta in kWheelStep units per notch: up and right positive.
struct WheelEvent
{
    int axis = 0; // 0 vertical, 1 horizontal
    std::int32_t delta = 0;
    Point position;               // client coordinates
    std::uint32_t modifiers = 0;
};

struct FocusEvent
{
    bool gained = true;
};

struct CloseRequestEvent
{
};

enum class SizeKind
{
    Restored = 0,
    Minimized = 1,
    Maximized = 2
};

struct SizeEvent
{
    SizeKind kind = SizeKind::Restored;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The client area's top-left corner moved to this screen position.
struct MoveEvent
{
    Point origin;
};

// The window now stands at client (screen coordinates) in that state. stale: the display told it
// before it had the program's last request, which it will answer later.
struct ConfigureEvent
{
    Rect client;
    SizeKind kind = SizeKind::Restored;
    bool stale = false;
};

// The window manager drew the window's frame; normal: the window is neither minimised nor
// maximised.
struct FrameEvent
{
    FrameExtents extents;
    bool normal = true;
};

// Part of the client area must be drawn again (client coordinates).
struct ExposeEvent
{
    Rect rect;
};

// The screens changed (resolution, arrangement, density).
struct DisplayChangeEvent
{
};

using WindowId = std::uint64_t;

// What a backend reports for one window. Expose only marks the window for painting; the
// others are delivered through IWindowEvents.
using WindowEventData = std::variant<KeyEvent, CharEvent, ButtonEvent, PointerMoveEvent, PointerLeaveEvent, WheelEvent,
                                     FocusEvent, CloseRequestEvent, SizeEvent, MoveEvent, ConfigureEvent, FrameEvent,
                                     ExposeEvent, DisplayChangeEvent>;

struct WindowEvent
{
    WindowId window = 0;
    WindowEventData data;
};

struct PaintEvent
{
    Rect bounds;               // the bounding rectangle of rects
    std::vector<Rect> rects;   // what became invalid, clipped to the client area
};

// Receives a window's events on the UI thread. A handler may destroy the window.
class IWindowEvents
{
public:
    virtual void OnPaint(const PaintEvent&) {}
    virtual void OnKey(const KeyEvent&) {}
    virtual void OnChar(const CharEvent&) {}
    virtual void OnButton(const ButtonEvent&) {}
    virtual void OnPointerMove(const PointerMoveEvent&) {}
    virtual void OnPointerLeave() {}
    virtual void OnWheel(const WheelEvent&) {}
    // Activation and focus go together for top-level windows: on gaining, OnActivate(true)
    // comes first, on losing OnFocus(false) does.
    virtual void OnActivate(bool) {}
    virtual void OnFocus(bool) {}
    // The capture went to another window or was released.
    virtual void OnCaptureLost() {}
    // The user asked to close the window (the close box); nothing is closed by the system.
    virtual void OnCloseRequest() {}
    virtual void OnSize(const SizeEvent&) {}
    virtual void OnMove(const MoveEvent&) {}
    virtual void OnDisplayChange() {}
    // Idle time of the window's modal loop; count 0, 1, 2 within one idle period. Answers
    // whether more idle passes are wanted.
    virtual bool OnKickIdle(int) { return false; }

protected:
    ~IWindowEvents() = default;
};

// The show commands, with the values callers store.
enum class ShowCommand : std::int32_t
{
    Hide = 0,
    ShowNormal = 1,
    ShowMinimized = 2,
    ShowMaximized = 3,
    ShowNoActivate = 4,
    Show = 5,
    Minimize = 6,
    ShowMinNoActive = 7,
    ShowNA = 8,
    Restore = 9
};

enum class WindowKind
{
    Normal,   // a main window
    Dialog,   // a dialog or message box over its owner
    Popup,    // a menu or drop-down list: no frame, no activation
    Tooltip,  // no frame, no activation, above everything
    Splash
};

// A main window or dialog: the manager frames it and it takes the focus.
inline bool IsFramedKind(WindowKind kind)
{
    return kind == WindowKind::Normal || kind == WindowKind::Dialog;
}

struct WindowOptions
{
    std::string title;                          // UTF-8
    std::string className = "VXFrameworkWindow";
    std::string instanceName = "vx";
    Rect rect{0, 0, 640, 480};                  // client area in screen coordinates
    WindowKind kind = WindowKind::Normal;
    class Window* owner = nullptr;              // kept above its owner
    bool modal = false;                         // blocks its owner while shown
    bool caption = true;
    bool closeBox = true;
    bool minimizeBox = false;
    bool maximizeBox = false;
    bool resizable = false;
    Point minSize;                              // client sizes; zero for none
    Point maxSize;
    bool topMost = false;
};

// An icon image: straight ARGB 0xAARRGGBB, row after row.
struct IconImage
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;
};

// A manager's own rule moves a window by no more than its frame on either axis.
bool WithinFrame(Point shift, const FrameExtents& frame);

// Where a window manager puts a window, less where the window asked for it (its client area's
// corner): as it maps the window, and for a request after that. ontoArea: as it maps a window whose
// frame hangs off the work area by its borders, it puts the frame on the area.
struct ManagerShift
{
    Point atMap;
    Point afterMap;
    bool ontoArea = false;
    // A rule of the manager that draws that frame.
    bool Fits(const FrameExtents& frame) const { return WithinFrame(atMap, frame) && WithinFrame(afterMap, frame); }
    friend bool operator==(const ManagerShift&, const ManagerShift&) = default;
};

struct WindowPlacement
{
    ShowCommand show = ShowCommand::ShowNormal;
    Rect normal;   // the frame rectangle when neither minimised nor maximised, screen coordinates
    // The frame normal was measured with, when the window manager had drawn it.
    std::optional<FrameExtents> frame = std::nullopt;
    // The rule the manager that drew it was seen to follow, when one was.
    std::optional<ManagerShift> shift = std::nullopt;
    // The client area's size the user or the program chose, where normal holds less (cut to a
    // smaller work area): asked for again, and fitted afresh to the work area, at the next start.
    std::optional<Point> size = std::nullopt;
};


enum class WindowStatus
{
    Ok = 0,
    DisplayUnavailable, // no display could be opened
    CreateFailed,       // the system refused the window
    InvalidArgument,
    NotUiThread,
    WakeUnavailable // no descriptor to wake the loop from other threads (descriptors used up)
};

const char* WindowStatusText(WindowStatus status);

// Cursors are referred to by number; 0 is the arrow.
using CursorId = std::uint32_t;

class WindowSystem;
namespace Detail
{
class INativeWindow;
class PlacementPolicy;
}

class Window
{
public:
    // Destroys the window; its queued events are dropped and a modal loop it runs ends with -1.
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    WindowId GetId() const { return m_id; }
    // The system's own handle (an X window id), for helper programs that want an owner.
    std::uint64_t GetNativeHandle() const;
    WindowSystem& GetSystem() const { return m_system; }
    const WindowOptions& GetOptions() const { return m_options; }

    // Any thread: records the rectangle (client coordinates) and wakes the loop.
    void Invalidate(const Rect& rect);
    void InvalidateAll();

    // Paints what is invalid now, before answering. False when nothing could be painted
    // (hidden or nothing invalid).
    bool Update();

    void SetTitle(std::string_view utf8);
    // (0, 0, width, height).
    Rect GetClientRect() const;
    // The frame rectangle in screen coordinates.
    Rect GetFrameRect() const;
    FrameExtents GetFrameExtents() const;
    Point ClientToScreen(Point p) const;
    Point ScreenToClient(Point p) const;
    // Moves and sizes the client area (screen coordinates). Sizes are kept within 1..32767 and
    // positions within the 16-bit range. OnSize and OnMove run before it returns when they change.
    // A request is not made again while the same one is still to be answered, nor while the window
    // rests where the window manager left it when it answered that request with another size.
    void SetClientRect(const Rect& rect);

    // Answers whether the window was visible before.
    bool Show(ShowCommand command);
    bool IsVisible() const { return m_visible; }
    bool IsMinimized() const { return m_sizeKind == SizeKind::Minimized; }
    bool IsMaximized() const { return m_sizeKind == SizeKind::Maximized; }

    void BringToTop();
    void SetTopMost(bool topMost);

    // A disabled window receives no input.
    void Enable(bool enabled);
    bool IsEnabled() const { return m_enabled; }

    bool IsActive() const;
    bool HasFocus() const;
    // Activates the window and gives it the keyboard focus; OnActivate and OnFocus of the windows
    // concerned run before it returns. False for a disabled window.
    bool SetFocus();

    void SetCapture();
    void ReleaseCapture();
    bool HasCapture() const;

    void SetCursor(CursorId cursor);
    CursorId GetCursor() const { return m_cursor; }

    // Pointer position in client coordinates, and the buttons held (MouseButton bits).
    Point GetPointerPosition() const;
    std::uint32_t GetPointerButtons() const;

    // Copies the rectangles (client coordinates) of the pixels (premultiplied ARGB32) to the
    // screen.
    bool Present(const PixelView& pixels, std::span<const Rect> rects);
    // The window as a renderer's surface: its client size, the screen's density, Present.
    IWindowSurface& GetSurface();

    void SetIcons(std::span<const IconImage> icons);

    // The placement to store: the window's place, which the next start asks for as it is, or where
    // someone else put the window since it last rested.
    WindowPlacement GetPlacement() const;
    // The window's place from now on, its frame's corner and client size, whatever frame the
    // manager draws: asked for until the user, the program or someone else puts the window
    // elsewhere, and what a maximised window comes back to.
    void SetPlacement(const WindowPlacement& placement);
    // Shown, nothing has moved, sized or framed the window anew for a quiet while (0.4 s, and never
    // while a pointer button is held or the display has told more of the window than was
    // delivered), and nothing the placement asked of the window manager is still to be judged: a
    // request is awaited up to 1.5 s, and so is the frame of a window just shown. A place someone
    // else gave the window is settled once it has stood 3 s, when it becomes the window's. A
    // maximised window is settled while it holds its normal rectangle: that is asked for, and
    // judged, only once it is back in the normal state. A hidden window is settled once nothing is
    // left to ask as it shows.
    bool IsSettled() const;

    // A modal loop of this window is running.
    bool IsModal() const { return m_modalDepth > 0; }
    Window* GetOwner() const { return m_options.owner; }

    Detail::INativeWindow& GetNative() const { return *m_native; }

private:
    friend class WindowSystem;
    Window(WindowSystem& system, WindowId id, const WindowOptions& options, IWindowEvents& events,
           std::unique_ptr<Detail::INativeWindow> native);
    bool OffUiThread() const;
    bool IsFramedKind() const { return Platform::IsFramedKind(m_options.kind); }
    // Asks the display for the client rectangle and takes it at once.
    void MoveResize(const Rect& clamped);
    // Something moved, sized or framed the window: it is judged once it rests.
    void Unsettle();
    void OnQuiet();
    Rect CurrentRect() const { return {m_origin.x, m_origin.y, m_size.x, m_size.y}; }
    // What the window system reports of the display.
    // Each answers whether a handler ran.
    bool OnConfigure(const ConfigureEvent& event);
    bool OnSizeEvent(const SizeEvent& event);
    bool OnMoveEvent(const MoveEvent& event);
    bool OnFrame(const FrameEvent& event);

    WindowSystem& m_system;
    WindowId m_id;
    WindowOptions m_options;
    IWindowEvents& m_events;
    std::unique_ptr<Detail::INativeWindow> m_native;
    Point m_origin;
    Point m_size;
    std::unique_ptr<Detail::PlacementPolicy> m_placement;
    // The frame the manager drew last, in any state.
    std::optional<FrameExtents> m_frame;
    // Ticks once the window has rested for a quiet while; 0 while it rests.
    std::uint64_t m_settleTimer = 0;
    // When the last request was sent, and whether the display has moved the window since.
    std::uint64_t m_sentAt = 0;
    // When the window last became visible.
    std::uint64_t m_shownAt = 0;
    bool m_changedSinceSent = false;
    bool m_maximizeWhenShown = false;
    // Shown maximised before the manager drew a frame: maximised once framed.
    bool m_maximizeWhenFramed = false;
    SizeKind m_sizeKind = SizeKind::Restored;
    bool m_visible = false;
    bool m_enabled = true;
    int m_modalDepth = 0;
    CursorId m_cursor = 0;
    // Invalid parts, kept on the UI thread; other threads go through the system's inbox.
    std::vector<Rect> m_invalid;
    std::unique_ptr<IWindowSurface> m_surface;
};

// Keeps a rectangle's size within 1..kMaxCoordinate and its position within the 16-bit range.
Rect ClampWindowRect(const Rect& rect);
// A window's frame rectangle moved, and cut where it is larger, so that it lies on the screen.
Rect FitToScreen(Rect frame, const Rect& screen);

} // namespace VX::Platform
