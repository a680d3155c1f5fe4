// The window system on an X server through Xlib: one connection, used only on the UI thread.
#include "platform/Canvas.h"
#include "platform/DebugOutput.h"
#include "platform/Memory.h"
#include "platform/RasterImage.h"
#include "platform/Resources.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowSystem.h"
#include "platform/linux/X11Detail.h"

#include <X11/Xatom.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <system_error>
#include <thread>

namespace VX::Platform::Detail
{

namespace
{
// Errors are logged, never fatal. A trap set around a request marks its failure instead.
int g_trapDepth = 0;
bool g_trapped = false;

int OnXError(Display* display, XErrorEvent* error)
{
    if (g_trapDepth > 0)
    {
        g_trapped = true;
        return 0;
    }
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    char line[512];
    std::snprintf(line, sizeof line, "X error: %s (request %u.%u, resource 0x%lx)\n", text, error->request_code,
                  error->minor_code, error->resourceid);
    GetDebugOutput()->WriteToDebugger(line);
    return 0;
}

int OnXIoError(Display*)
{
    GetDebugOutput()->WriteToDebugger("X connection lost; the program ends\n");
    return 0;
}

class ErrorTrap
{
public:
    explicit ErrorTrap(Display* display) : m_display(display)
    {
        XSync(display, False);
        if (g_trapDepth++ == 0)
            g_trapped = false;
    }
    // Answers whether a request failed since the trap was set.
    bool Failed()
    {
        XSync(m_display, False);
        return g_trapped;
    }
    ~ErrorTrap()
    {
        XSync(m_display, False);
        if (--g_trapDepth == 0)
            g_trapped = false;
    }

private:
    Display* m_display;
};

void AppendUtf8(std::string& text, char32_t c)
{
    if (c < 0x80)
        text += static_cast<char>(c);
    else if (c < 0x800)
    {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A property other clients may write: its items only when it has the expected type and 32-bit
// format, so a short 8- or 16-bit value is never read as longs.
std::vector<long> ReadLongs(Display* display, ::Window window, Atom property, Atom type, long most)
{
    std::vector<long> values;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, most, False, type, &actual, &format, &count, &after, &data) ==
            Success &&
        data)
    {
        if (actual == type && format == 32)
        {
            const long* items = reinterpret_cast<const long*>(data);
            values.assign(items, items + count);
        }
        XFree(data);
    }
    return values;
}

// A window manager that offers to tell the frame's size answers at once; one that does not
// answer costs the start this much.

std::int32_t Coordinate(std::int32_t v)
{
    return std::clamp(v, -kMaxCoordinate - 1, kMaxCoordinate);
}

unsigned Extent(std::int32_t v)
{
    return static_cast<unsigned>(std::clamp(v, 1, kMaxCoordinate));
}

// The held buttons of an event's or a query's key-and-button mask.
std::uint32_t ButtonsOf(unsigned mask)
{
    return ((mask & Button1Mask) ? MouseButton::Left : 0) | ((mask & Button2Mask) ? MouseButton::Middle : 0) |
           ((mask & Button3Mask) ? MouseButton::Right : 0);
}

struct CursorEntry
{
    const char* name;
    const char* themeNames[3];
    unsigned shape;
    const char* resource = nullptr; // the program's own picture, when it has one
};

// The framework's cursor names: a themed cursor when the theme has one, else the cursor font.
constexpr CursorEntry kCursors[] = {
    {"UI_CURSOR_ARROW", {"left_ptr", "default", nullptr}, XC_left_ptr},
    {"UI_CURSOR_IBEAM", {"xterm", "text", nullptr}, XC_xterm},
    {"UI_CURSOR_WAIT", {"watch", "wait", nullptr}, XC_watch},
    {"UI_CURSOR_CROSS", {"crosshair", "cross", nullptr}, XC_crosshair},
    {"UI_CURSOR_APP_STARTING", {"left_ptr_watch", "progress", nullptr}, XC_watch},
    {"UI_CURSOR_HAND", {"hand2", "pointer", nullptr}, XC_hand2},
    {"UI_CURSOR_HELP", {"question_arrow", "help", nullptr}, XC_question_arrow},
    {"UI_CURSOR_NO_DROP", {"crossed_circle", "not-allowed", nullptr}, XC_X_cursor},
    {"UI_CURSOR_SIZE_ALL", {"fleur", "move", nullptr}, XC_fleur},
    {"UI_CURSOR_SIZE_NESW", {"size_bdiag", "nesw-resize", nullptr}, XC_bottom_left_corner},
    {"UI_CURSOR_SIZE_NS", {"sb_v_double_arrow", "ns-resize", nullptr}, XC_sb_v_double_arrow},
    {"UI_CURSOR_SIZE_NWSE", {"size_fdiag", "nwse-resize", nullptr}, XC_bottom_right_corner},
    {"UI_CURSOR_SIZE_WE", {"sb_h_double_arrow", "ew-resize", nullptr}, XC_sb_h_double_arrow},
    {"UI_CURSOR_UP_ARROW", {"sb_up_arrow", "up-arrow", nullptr}, XC_sb_up_arrow},
    {"UI_CURSOR_DROP_MOVE", {"dnd-move", "move", nullptr}, XC_left_ptr, "102"},
    {"UI_CURSOR_DROP_COPY", {"dnd-copy", "copy", nullptr}, XC_left_ptr, "103"},
};

enum AtomIndex
{
    WM_PROTOCOLS,
    WM_DELETE_WINDOW,
    WM_TAKE_FOCUS,
    WM_STATE,
    UTF8_STRING,
    _NET_WM_PING,
    _NET_WM_NAME,
    _NET_WM_ICON,
    _NET_WM_PID,
    _NET_WM_WINDOW_TYPE,
    _NET_WM_WINDOW_TYPE_NORMAL,
    _NET_WM_WINDOW_TYPE_DIALOG,
    _NET_WM_WINDOW_TYPE_POPUP_MENU,
    _NET_WM_WINDOW_TYPE_TOOLTIP,
    _NET_WM_WINDOW_TYPE_SPLASH,
    _NET_WM_STATE,
    _NET_WM_STATE_MODAL,
    _NET_WM_STATE_ABOVE,
    _NET_WM_STATE_MAXIMIZED_VERT,
    _NET_WM_STATE_MAXIMIZED_HORZ,
    _NET_WORKAREA,
    _NET_FRAME_EXTENTS,
    _NET_ACTIVE_WINDOW,
    _NET_SUPPORTING_WM_CHECK,
    _NET_SUPPORTED,
    _NET_REQUEST_FRAME_EXTENTS,
    _MOTIF_WM_HINTS,
    _NET_WM_ALLOWED_ACTIONS,
    _NET_WM_ACTION_MAXIMIZE_HORZ,
    _NET_WM_ACTION_MAXIMIZE_VERT,
    AtomCount
};

const char* const kAtomNames[AtomCount] = {
    "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE", "UTF8_STRING", "_NET_WM_PING", "_NET_WM_NAME",
    "_NET_WM_ICON", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_TOOLTIP", "_NET_WM_WINDOW_TYPE_SPLASH", "_NET_WM_STATE",
    "_NET_WM_STATE_MODAL", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WORKAREA", "_NET_FRAME_EXTENTS", "_NET_ACTIVE_WINDOW", "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED",
    "_NET_REQUEST_FRAME_EXTENTS", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MAXIMIZE_HORZ",
    "_NET_WM_ACTION_MAXIMIZE_VERT",
};

class X11Backend;

class X11Window final : public INativeWindow
{
public:
    X11Window(X11Backend& backend, WindowId id, ::Window xid, const WindowOptions& options);
    ~X11Window() override;

    std::uint64_t GetHandle() const override { return m_xid; }
    void SetTitle(std::string_view utf8) override;
    void SetClientRect(const Rect& client, Point position) override;
    std::optional<FrameExtents> GetFrameExtents(int waitMs) const override;
    void Show(ShowCommand command) override;
    void BringToTop() override;
    void SetTopMost(bool topMost) override;
    void SetEnabled(bool) override {}
    void SetFocus() override;
    void SetCapture(bool) override {}
    void SetCursor(CursorId cursor) override;
    bool Present(const PixelView& pixels, std::span<const Rect> rects) override;
    std::unique_ptr<IGLContext> CreateGLContext(std::string* error) override
    {
        return CreateGLXContext(m_display, m_xid, error);
    }
    void SetIcons(std::span<const IconImage> icons) override;

    WindowId GetId() const { return m_id; }
    ::Window GetXid() const { return m_xid; }
    XIC GetInputContext() const { return m_xic; }
    // Made at the window's first key: opening the input method reads the locale's tables,
    // which nothing before the first key needs.
    void PrepareInputContext();
    void OnFocusChange(bool gained);
    // Makes the shared image of the window's size ahead of its first frame.
    void PrepareSharedImage();
    bool TakesFocus() const { return IsFramedKind(m_options.kind); }
    void OnMapped();
    void OnUnmapped() { m_mapped = false; }
    bool IsMapped() const { return m_mapped; }
    bool IsMaximized() const { return m_maximized; }
    SizeKind GetSizeKind() const
    {
        return m_iconic ? SizeKind::Minimized : m_maximized ? SizeKind::Maximized : SizeKind::Restored;
    }
    void SetMaximized(bool maximized) { m_maximized = maximized; }
    bool m_iconic = false;

    void OnAllowedActions();

    // --- where the server has the window, followed by its own events and its frame's
    Rect GetClientRectNow() const override;
    bool HasGeometryPending() override;
    // The size the server gave the window.
    Point GetSize() const { return m_self.size; }
    // A configure of the server's of the window itself, or of one of the windows a manager put it
    // in (its frame); false when it is neither or moved nothing.
    bool Follow(const XConfigureEvent& configure);
    // The window, or one of the windows it is in, went into another parent at that place there:
    // the windows it is in are read anew, and followed from now on.
    void Reparented(::Window xid, ::Window parent, Point position);
    const std::vector<::Window>& Holders() const { return m_holderIds; }
    // Told before the program's last request reached the server.
    bool IsStale(unsigned long serial) const { return serial < m_requestSerial; }
    // The frame as the manager wrote it (read anew), else as the window tree shows it.
    void ReadFrameExtentsProperty();
    FrameExtents FrameNow() const;
    // The frame told last; none before it was.
    std::optional<FrameExtents> m_toldFrame;

private:
    // The frame as the manager wrote it; nothing before it has.
    std::optional<FrameExtents> ReadFrameExtents() const;
    void SetSizeHints(Point size);
    void SetMotifHints(bool resizable);
    void ChangeState(bool add, Atom first, Atom second = None);
    bool PresentShared(const PixelView& pixels, std::span<const Rect> rects);
    bool CreateSharedImage(int width, int height);
    std::size_t SharedBytes() const { return std::size_t(m_shared->bytes_per_line) * std::size_t(m_shared->height); }
    void DropSharedImage();

    X11Backend& m_backend;
    WindowId m_id;
    ::Window m_xid;
    WindowOptions m_options;
    Display* m_display;
    GC m_gc = nullptr;
    XIC m_xic = nullptr;
    bool m_inputContextPrepared = false;
    bool m_focused = false;
    bool m_mapped = false;
    bool m_focusWhenMapped = false;
    bool m_maximized = false;
    bool m_userSizingWithdrawn = false;
    mutable bool m_extentsRequested = false;
    // The first request serial whose configure events can tell of the program's last request.
    unsigned long m_requestSerial = 0;
    // A window as the server has it: its outer corner in its parent, its size and its X border.
    struct Placed
    {
        ::Window xid = 0;
        Point position;
        Point size;
        int border = 0;
    };
    Placed m_self;
    // The windows a manager put this one in, its parent first and the frame (the root's child)
    // last; none while it is the root's child.
    std::vector<Placed> m_holders;
    std::vector<::Window> m_holderIds;
    // The frame as the manager wrote it, once read.
    std::optional<FrameExtents> m_extents;
    XImage* m_shared = nullptr;
    XShmSegmentInfo m_segment{};
    bool m_sharedBusy = false;
    std::thread m_warming;
};

class X11Backend final : public IWindowBackend
{
public:
    explicit X11Backend(Display* display);
    ~X11Backend() override;

    void Attach(IBackendHost& host) override { m_host = &host; }
    WindowStatus CreateWindow(WindowId id, const WindowOptions& options,
                              std::unique_ptr<INativeWindow>& window) override;
    void CollectEvents(std::vector<WindowEvent>& events) override;
    // Events read and translated (from the connection too, or only those a round trip brought in).
    void Read(bool fromConnection, std::vector<WindowEvent>& events);
    // Reads what has reached the connection: whether a place, size, frame or state of the window
    // waits to be delivered.
    bool GeometryPending(WindowId id);
    void Wait(std::span<pollfd> fds, int timeoutMs) override;

    int GetDensity() override;
    Rect GetScreenRect() override;
    Rect GetWorkArea() override;
    Point GetPointerPosition() override;
    bool MovePointer(Point screenPosition) override;
    void SetPointerVisible(bool visible) override;
    std::uint32_t GetPointerButtons() override;
    KeyState GetKeyState(std::uint32_t virtualKey) override;
    WindowId GetWindowUnderPointer() override;
    CursorId LoadCursor(std::string_view name) override;
    CursorId CreateCursor(const IconImage& image, Point hotSpot) override;
    CursorId LoadResourceCursor(const char* resource);
    std::unique_ptr<IMessageBoxView> CreateMessageBoxView(const MessageBoxRequest& request,
                                                          const MessageBoxModel& model) override
    {
        return CreateCairoMessageBoxView(request, model, WindowScaleForDensity(GetDensity()));
    }

    Display* GetDisplay() const { return m_display; }
    Atom GetAtom(AtomIndex index) const { return m_atoms[index]; }
    ::Window GetRoot() const { return m_root; }
    int GetScreen() const { return m_screen; }
    Visual* GetVisual() const { return m_visual; }
    int GetDepth() const { return m_depth; }
    bool CanPresent() const { return m_canPresent; }
    bool HasSharedMemory() const { return m_shm; }
    void LoseSharedMemory() { m_shm = false; }
    // An EWMH window manager runs: read once, and again when the root's properties say so.
    bool HasWindowManager();
    // The window manager names the property or message among those it supports.
    bool Supports(AtomIndex atom);
    // Some client manages the root's children, whether it announces itself or not.
    bool ManagesWindows();
    // Waits for a change of the window's property; false after timeoutMs. Other events stay queued.
    bool WaitForProperty(::Window xid, Atom property, int timeoutMs);
    // Opened at the first call.
    XIM GetInputMethod();
    ::Cursor GetCursor(CursorId id) const { return id < m_cursors.size() ? m_cursors[id] : m_cursors[0]; }
    void Forget(X11Window& window);
    void Queue(WindowEvent event) { m_queued.push_back(std::move(event)); }
    bool AcceptsInput(WindowId id) const { return m_host && m_host->AcceptsInput(id); }

private:
    // One X event into the window events it makes; one function for each kind of event.
    void Translate(XEvent& event, std::vector<WindowEvent>& events);
    bool TranslateGlobal(XEvent& event, std::vector<WindowEvent>& events);
    void TranslateKey(X11Window& window, XKeyEvent& key, bool down, std::vector<WindowEvent>& events);
    void TranslateKeyRelease(X11Window& window, XKeyEvent& key, std::vector<WindowEvent>& events);
    void TranslateButton(X11Window& window, const XButtonEvent& button, bool press, std::vector<WindowEvent>& events);
    void TranslatePointer(X11Window& window, XEvent& event, std::vector<WindowEvent>& events);
    void TranslateFocus(X11Window& window, const XFocusChangeEvent& focus, std::vector<WindowEvent>& events);
    void TranslateConfigure(X11Window& window, const XConfigureEvent& configure, std::vector<WindowEvent>& events);
    void TranslateMap(X11Window& window, bool mapped, std::vector<WindowEvent>& events);
    void TranslateReparent(X11Window& window, const XReparentEvent& reparent, std::vector<WindowEvent>& events);
    // Where the window stands, as the server has it after an event of that serial; and the frame
    // drawn, when it changed.
    void TellPlace(X11Window& window, unsigned long serial, std::vector<WindowEvent>& events);
    void TellFrame(X11Window& window, std::vector<WindowEvent>& events);
    // The windows a manager holds one of ours in.
    void FollowHolders(X11Window& window);
    void TranslateProperty(X11Window& window, const XPropertyEvent& property, std::vector<WindowEvent>& events);
    void TranslateClientMessage(X11Window& window, XEvent& event, std::vector<WindowEvent>& events);
    std::uint32_t CurrentModifiers() const;
    void ReadKeymap(const char keys[32]);
    void ReadModifierKeys();
    bool ReadMaximized(::Window xid);
    int ReadDensity();
    X11Window* Find(::Window xid) const
    {
        auto it = m_windows.find(xid);
        return it == m_windows.end() ? nullptr : it->second;
    }
    X11Window* FindHeld(::Window holder) const
    {
        auto it = m_holders.find(holder);
        return it == m_holders.end() ? nullptr : it->second;
    }

    Display* m_display;
    int m_screen;
    ::Window m_root;
    Visual* m_visual;
    int m_depth;
    bool m_canPresent = false;
    bool m_shm = false;
    int m_randrEvent = -1;
    bool m_detectableRepeat = false;
    bool m_connectionReadable = true;
    // Read once on the UI thread; surfaces may ask for it on any thread.
    std::atomic<int> m_density{0};
    // Read at the first need; forgotten when the manager or the screen changes it.
    std::optional<Rect> m_workArea;
    XIM m_xim = nullptr;
    bool m_inputMethodOpened = false;
    Atom m_atoms[AtomCount] = {};
    IBackendHost* m_host = nullptr;
    std::map<::Window, X11Window*> m_windows;
    // The manager's frames (and the windows between) that hold one of ours.
    std::map<::Window, X11Window*> m_holders;
    std::optional<bool> m_hasManager;
    std::vector<long> m_supported;
    std::optional<bool> m_managesWindows;
    std::vector<WindowEvent> m_queued;
    std::vector<pollfd> m_poll;
    std::vector<::Cursor> m_cursors;
    std::map<std::string, CursorId, std::less<>> m_cursorNames;
    std::bitset<256> m_down;
    std::uint32_t m_keyModifiers[256] = {};
    std::thread::id m_uiThread = std::this_thread::get_id();

    friend class X11Window;
};

// --- the window

X11Window::X11Window(X11Backend& backend, WindowId id, ::Window xid, const WindowOptions& options)
    : m_backend(backend), m_id(id), m_xid(xid), m_options(options), m_display(backend.GetDisplay()),
      m_self{xid,
             {Coordinate(options.rect.x), Coordinate(options.rect.y)},
             {static_cast<std::int32_t>(Extent(options.rect.width)), static_cast<std::int32_t>(Extent(options.rect.height))},
             0}
{
    Display* d = m_display;
    const bool framed = IsFramedKind(options.kind);

    XClassHint classHint;
    std::string instance = options.instanceName, className = options.className;
    classHint.res_name = instance.data();
    classHint.res_class = className.data();
    XSetClassHint(d, xid, &classHint);

    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = framed ? True : False;
    hints.initial_state = NormalState;
    XSetWMHints(d, xid, &hints);
    SetSizeHints(m_self.size);
    SetTitle(options.title);

    Atom protocols[] = {backend.GetAtom(WM_DELETE_WINDOW), backend.GetAtom(WM_TAKE_FOCUS), backend.GetAtom(_NET_WM_PING)};
    XSetWMProtocols(d, xid, protocols, 3);

    SetMotifHints(options.resizable);

    AtomIndex type = _NET_WM_WINDOW_TYPE_NORMAL;
    switch (options.kind)
    {
    case WindowKind::Dialog: type = _NET_WM_WINDOW_TYPE_DIALOG; break;
    case WindowKind::Popup: type = _NET_WM_WINDOW_TYPE_POPUP_MENU; break;
    case WindowKind::Tooltip: type = _NET_WM_WINDOW_TYPE_TOOLTIP; break;
    case WindowKind::Splash: type = _NET_WM_WINDOW_TYPE_SPLASH; break;
    case WindowKind::Normal: break;
    }
    Atom typeAtom = backend.GetAtom(type);
    XChangeProperty(d, xid, backend.GetAtom(_NET_WM_WINDOW_TYPE), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&typeAtom), 1);

    if (options.owner)
    {
        const ::Window owner = static_cast<::Window>(options.owner->GetNativeHandle());
        XSetTransientForHint(d, xid, owner);
    }
    std::vector<Atom> states;
    if (options.modal)
        states.push_back(backend.GetAtom(_NET_WM_STATE_MODAL));
    if (options.topMost || options.kind == WindowKind::Tooltip)
        states.push_back(backend.GetAtom(_NET_WM_STATE_ABOVE));
    if (!states.empty())
        XChangeProperty(d, xid, backend.GetAtom(_NET_WM_STATE), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(states.data()), static_cast<int>(states.size()));
    long pid = getpid();
    XChangeProperty(d, xid, backend.GetAtom(_NET_WM_PID), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);

    XGCValues values{};
    values.graphics_exposures = False;
    m_gc = XCreateGC(d, xid, GCGraphicsExposures, &values);
    XDefineCursor(d, xid, backend.GetCursor(0));
}

// Which decorations and functions the frame offers.
void X11Window::SetMotifHints(bool resizable)
{
    enum : long
    {
        FunctionsFlag = 1,
        DecorationsFlag = 2,
        ResizeFunction = 2,
        MoveFunction = 4,
        MinimizeFunction = 8,
        MaximizeFunction = 16,
        CloseFunction = 32,
        BorderDecoration = 2,
        ResizeDecoration = 4,
        TitleDecoration = 8,
        MenuDecoration = 16,
        MinimizeDecoration = 32,
        MaximizeDecoration = 64
    };
    const bool framed = TakesFocus();
    long motif[5] = {FunctionsFlag | DecorationsFlag, MoveFunction, 0, 0, 0};
    if (framed && m_options.caption)
        motif[2] = BorderDecoration | TitleDecoration | (m_options.closeBox ? long{MenuDecoration} : 0L);
    if (resizable)
    {
        motif[1] |= ResizeFunction;
        motif[2] |= framed ? long{ResizeDecoration} : 0L;
    }
    if (m_options.minimizeBox)
    {
        motif[1] |= MinimizeFunction;
        motif[2] |= MinimizeDecoration;
    }
    if (m_options.maximizeBox)
    {
        motif[1] |= MaximizeFunction;
        motif[2] |= MaximizeDecoration;
    }
    if (m_options.closeBox)
        motif[1] |= CloseFunction;
    const Atom motifAtom = m_backend.GetAtom(_MOTIF_WM_HINTS);
    XChangeProperty(m_display, m_xid, motifAtom, motifAtom, 32, PropModeReplace, reinterpret_cast<unsigned char*>(motif),
                    5);
}

// Some window managers (openbox among them) offer maximise to every window they let the user
// size, whatever the Motif functions say. A window without a maximise box must not be
// maximised: when the manager offers it all the same, the window gives up being sized by the
// user, the one thing that makes such a manager drop the offer.
void X11Window::OnAllowedActions()
{
    if (m_options.maximizeBox || !m_options.resizable || m_userSizingWithdrawn)
        return;
    const Atom horizontal = m_backend.GetAtom(_NET_WM_ACTION_MAXIMIZE_HORZ);
    const Atom vertical = m_backend.GetAtom(_NET_WM_ACTION_MAXIMIZE_VERT);
    for (long action : ReadLongs(m_display, m_xid, m_backend.GetAtom(_NET_WM_ALLOWED_ACTIONS), XA_ATOM, 64))
        if (static_cast<Atom>(action) == horizontal || static_cast<Atom>(action) == vertical)
        {
            m_userSizingWithdrawn = true;
            SetMotifHints(false);
            return;
        }
}

void X11Window::PrepareInputContext()
{
    if (m_inputContextPrepared || !TakesFocus())
        return;
    m_inputContextPrepared = true;
    XIM im = m_backend.GetInputMethod();
    if (!im)
        return;
    m_xic = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, m_xid, XNFocusWindow,
                      m_xid, nullptr);
    if (!m_xic)
        return;
    long filter = 0;
    XGetICValues(m_xic, XNFilterEvents, &filter, nullptr);
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_display, m_xid, &attributes);
    XSelectInput(m_display, m_xid, attributes.your_event_mask | filter);
    if (m_focused)
        XSetICFocus(m_xic);
}

void X11Window::OnFocusChange(bool gained)
{
    m_focused = gained;
    if (m_xic)
        gained ? XSetICFocus(m_xic) : XUnsetICFocus(m_xic);
}

X11Window::~X11Window()
{
    DropSharedImage();
    if (m_xic)
        XDestroyIC(m_xic);
    if (m_gc)
        XFreeGC(m_display, m_gc);
    m_backend.Forget(*this);
    XDestroyWindow(m_display, m_xid);
    XFlush(m_display);
}

void X11Window::SetSizeHints(Point size)
{
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PPosition | PSize | USPosition | USSize | PWinGravity;
    // One gravity for the window's life: a position is its client area's corner, whoever asks.
    hints->win_gravity = StaticGravity;
    if (!m_options.resizable)
    {
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = static_cast<int>(Extent(size.x));
        hints->min_height = hints->max_height = static_cast<int>(Extent(size.y));
    }
    else
    {
        if (m_options.minSize.x > 0 || m_options.minSize.y > 0)
        {
            hints->flags |= PMinSize;
            hints->min_width = static_cast<int>(Extent(m_options.minSize.x));
            hints->min_height = static_cast<int>(Extent(m_options.minSize.y));
        }
        if (m_options.maxSize.x > 0 || m_options.maxSize.y > 0)
        {
            hints->flags |= PMaxSize;
            hints->max_width = static_cast<int>(Extent(m_options.maxSize.x > 0 ? m_options.maxSize.x : kMaxCoordinate));
            hints->max_height = static_cast<int>(Extent(m_options.maxSize.y > 0 ? m_options.maxSize.y : kMaxCoordinate));
        }
    }
    XSetWMNormalHints(m_display, m_xid, hints);
    XFree(hints);
}

void X11Window::SetTitle(std::string_view utf8)
{
    std::string title(utf8);
    XChangeProperty(m_display, m_xid, m_backend.GetAtom(_NET_WM_NAME), m_backend.GetAtom(UTF8_STRING), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    // Printable ASCII is a STRING of the same bytes, as Xlib's conversion would make it, without
    // loading the locale's tables first.
    if (std::all_of(title.begin(), title.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
    {
        XTextProperty property{};
        property.value = reinterpret_cast<unsigned char*>(title.data());
        property.encoding = XA_STRING;
        property.format = 8;
        property.nitems = title.size();
        XSetWMName(m_display, m_xid, &property);
        XSetWMIconName(m_display, m_xid, &property);
        return;
    }
    char* list[] = {title.data()};
    XTextProperty property{};
    if (Xutf8TextListToTextProperty(m_display, list, 1, XStdICCTextStyle, &property) >= Success)
    {
        XSetWMName(m_display, m_xid, &property);
        XSetWMIconName(m_display, m_xid, &property);
        XFree(property.value);
    }
}

void X11Window::SetClientRect(const Rect& client, Point position)
{
    const Point size{static_cast<std::int32_t>(Extent(client.width)), static_cast<std::int32_t>(Extent(client.height))};
    // A window the user cannot size holds its size in its hints: they change before the request.
    if (!m_options.resizable)
        SetSizeHints(size);
    m_requestSerial = NextRequest(m_display);
    XMoveResizeWindow(m_display, m_xid, Coordinate(position.x), Coordinate(position.y), Extent(size.x), Extent(size.y));
}

bool X11Window::HasGeometryPending()
{
    return m_backend.GeometryPending(m_id);
}

Rect X11Window::GetClientRectNow() const
{
    // The client area's corner is inside its own border, in each holder inside the holder's.
    std::int64_t x = std::int64_t(m_self.position.x) + m_self.border;
    std::int64_t y = std::int64_t(m_self.position.y) + m_self.border;
    for (const Placed& holder : m_holders)
    {
        x += std::int64_t(holder.position.x) + holder.border;
        y += std::int64_t(holder.position.y) + holder.border;
    }
    auto coordinate = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -kMaxCoordinate - 1, kMaxCoordinate));
    };
    return {coordinate(x), coordinate(y), m_self.size.x, m_self.size.y};
}

bool X11Window::Follow(const XConfigureEvent& configure)
{
    Placed* placed = configure.window == m_xid ? &m_self : nullptr;
    for (Placed& holder : m_holders)
        if (holder.xid == configure.window)
            placed = &holder;
    if (!placed)
        return false;
    const Placed now{placed->xid, {configure.x, configure.y}, {configure.width, configure.height},
                     configure.border_width};
    if (now.position == placed->position && now.size == placed->size && now.border == placed->border)
        return false;
    *placed = now;
    return true;
}

// Each holder is followed by its own events from now on; what it was before is read once, after
// the selection, so that no change between the two is lost.
void X11Window::Reparented(::Window xid, ::Window parent, Point position)
{
    ::Window at = parent;
    if (xid == m_xid)
        m_self.position = position;
    else if (!m_holders.empty())
        at = m_holders.front().xid;
    m_holders.clear();
    const ::Window root = m_backend.GetRoot();
    ErrorTrap trap(m_display);
    while (at && at != root && m_holders.size() < 16)
    {
        XSelectInput(m_display, at, StructureNotifyMask);
        ::Window rootOf = 0, up = 0, *children = nullptr;
        unsigned count = 0, width = 0, height = 0, border = 0, depth = 0;
        int x = 0, y = 0;
        if (!XGetGeometry(m_display, at, &rootOf, &x, &y, &width, &height, &border, &depth) ||
            !XQueryTree(m_display, at, &rootOf, &up, &children, &count))
            break;
        if (children)
            XFree(children);
        m_holders.push_back({at, {x, y}, {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)},
                             static_cast<int>(border)});
        at = up;
    }
    m_holderIds.clear();
    for (const Placed& holder : m_holders)
        m_holderIds.push_back(holder.xid);
}

void X11Window::ReadFrameExtentsProperty()
{
    m_extents = ReadFrameExtents();
}

FrameExtents X11Window::FrameNow() const
{
    if (m_extents)
        return *m_extents;
    auto side = [](std::int64_t value) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, kMaxCoordinate));
    };
    // Not in a frame (cwm): the window's own X border is its frame, and a position asked for is
    // its border's corner.
    if (m_holders.empty())
        return {m_self.border, m_self.border, m_self.border, m_self.border};
    const Rect client = GetClientRectNow();
    const Placed& frame = m_holders.back();
    const std::int64_t right = std::int64_t(frame.position.x) + frame.size.x + 2 * std::int64_t(frame.border);
    const std::int64_t bottom = std::int64_t(frame.position.y) + frame.size.y + 2 * std::int64_t(frame.border);
    return {side(std::int64_t(client.x) - frame.position.x), side(right - client.Right()),
            side(std::int64_t(client.y) - frame.position.y), side(bottom - client.Bottom())};
}

std::optional<FrameExtents> X11Window::ReadFrameExtents() const
{
    const auto v = ReadLongs(m_display, m_xid, m_backend.GetAtom(_NET_FRAME_EXTENTS), XA_CARDINAL, 4);
    if (v.size() != 4)
        return std::nullopt;
    auto side = [](long value) { return static_cast<std::int32_t>(std::clamp<long>(value, 0, kMaxCoordinate)); };
    return FrameExtents{side(v[0]), side(v[1]), side(v[2]), side(v[3])};
}

std::optional<FrameExtents> X11Window::GetFrameExtents(int waitMs) const
{
    // Shown, the frame as followed.
    if (m_mapped)
        return FrameNow();
    if (const std::optional<FrameExtents> extents = ReadFrameExtents())
        return extents;
    // A manager that announces nothing draws a frame nobody can tell before the map; without one,
    // there is none.
    if (!m_backend.HasWindowManager())
        return m_backend.ManagesWindows() ? std::nullopt : std::optional<FrameExtents>(FrameExtents{});
    // Before the first map the frame does not exist yet; a manager that offers it says which
    // frame it will draw.
    if (!m_extentsRequested && TakesFocus() && m_backend.Supports(_NET_REQUEST_FRAME_EXTENTS))
    {
        m_extentsRequested = true;
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = m_xid;
        request.xclient.message_type = m_backend.GetAtom(_NET_REQUEST_FRAME_EXTENTS);
        request.xclient.format = 32;
        XSendEvent(m_display, m_backend.GetRoot(), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
        if (m_backend.WaitForProperty(m_xid, m_backend.GetAtom(_NET_FRAME_EXTENTS), waitMs))
            return ReadFrameExtents();
    }
    return std::nullopt;
}

// Asks the window manager to change _NET_WM_STATE; without one (or unmapped) writes the property.
void X11Window::ChangeState(bool add, Atom first, Atom second)
{
    if (m_mapped && m_backend.HasWindowManager())
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = m_xid;
        event.xclient.message_type = m_backend.GetAtom(_NET_WM_STATE);
        event.xclient.format = 32;
        event.xclient.data.l[0] = add ? 1 : 0;
        event.xclient.data.l[1] = static_cast<long>(first);
        event.xclient.data.l[2] = static_cast<long>(second);
        event.xclient.data.l[3] = 1;
        XSendEvent(m_display, m_backend.GetRoot(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        return;
    }
    std::vector<Atom> states;
    for (long atom : ReadLongs(m_display, m_xid, m_backend.GetAtom(_NET_WM_STATE), XA_ATOM, 64))
        states.push_back(static_cast<Atom>(atom));
    for (Atom atom : {first, second})
    {
        if (atom == None)
            continue;
        std::erase(states, atom);
        if (add)
            states.push_back(atom);
    }
    XChangeProperty(m_display, m_xid, m_backend.GetAtom(_NET_WM_STATE), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states.data()), static_cast<int>(states.size()));
}

void X11Window::Show(ShowCommand command)
{
    const Atom vertical = m_backend.GetAtom(_NET_WM_STATE_MAXIMIZED_VERT);
    const Atom horizontal = m_backend.GetAtom(_NET_WM_STATE_MAXIMIZED_HORZ);
    switch (command)
    {
    case ShowCommand::Hide:
        XWithdrawWindow(m_display, m_xid, m_backend.GetScreen());
        m_mapped = false;
        break;
    case ShowCommand::ShowMinimized:
    case ShowCommand::Minimize:
    case ShowCommand::ShowMinNoActive:
        XMapWindow(m_display, m_xid);
        XIconifyWindow(m_display, m_xid, m_backend.GetScreen());
        break;
    case ShowCommand::ShowMaximized:
        if (m_backend.HasWindowManager())
            ChangeState(true, vertical, horizontal);
        else
        {
            // Nobody else would: fill the work area ourselves.
            const Rect area = m_backend.GetWorkArea();
            XMoveResizeWindow(m_display, m_xid, Coordinate(area.x), Coordinate(area.y), Extent(area.width),
                              Extent(area.height));
            m_backend.Queue({m_id, SizeEvent{SizeKind::Maximized, area.width, area.height}});
            m_backend.Queue({m_id, MoveEvent{{area.x, area.y}}});
        }
        m_maximized = true;
        XMapRaised(m_display, m_xid);
        break;
    default:
        if (m_maximized && (command == ShowCommand::ShowNormal || command == ShowCommand::Restore))
        {
            if (m_backend.HasWindowManager())
                ChangeState(false, vertical, horizontal);
            m_maximized = false;
        }
        if (command == ShowCommand::ShowNoActivate || command == ShowCommand::ShowNA)
            XMapWindow(m_display, m_xid);
        else
            XMapRaised(m_display, m_xid);
        break;
    }
    XFlush(m_display);
}

void X11Window::BringToTop()
{
    XRaiseWindow(m_display, m_xid);
}

void X11Window::SetTopMost(bool topMost)
{
    ChangeState(topMost, m_backend.GetAtom(_NET_WM_STATE_ABOVE));
    if (topMost)
        XRaiseWindow(m_display, m_xid);
}

// The focus can only go to a viewable window: until it is mapped the request waits.
void X11Window::SetFocus()
{
    if (!m_mapped)
    {
        m_focusWhenMapped = true;
        return;
    }
    // Asked to activate a window whose frame lies mostly beyond the screen, a manager with a
    // virtual desktop (fvwm3) turns to the page that holds it, and the window is shown a screen
    // away from where it asked to be: the input focus alone is asked for then.
    const FrameExtents frame = FrameNow();
    const Rect client = GetClientRectNow();
    const std::int64_t left = std::int64_t(client.x) - frame.left;
    const std::int64_t top = std::int64_t(client.y) - frame.top;
    const Point centre{static_cast<std::int32_t>(left + (std::int64_t(client.width) + frame.left + frame.right) / 2),
                       static_cast<std::int32_t>(top + (std::int64_t(client.height) + frame.top + frame.bottom) / 2)};
    const bool onScreen = !Intersect(m_backend.GetScreenRect(), {centre.x, centre.y, 1, 1}).IsEmpty();
    if (m_backend.HasWindowManager() && onScreen)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = m_xid;
        event.xclient.message_type = m_backend.GetAtom(_NET_ACTIVE_WINDOW);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, m_backend.GetRoot(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    ErrorTrap trap(m_display);
    XSetInputFocus(m_display, m_xid, RevertToParent, CurrentTime);
}

void X11Window::OnMapped()
{
    m_mapped = true;
    if (m_focusWhenMapped)
    {
        m_focusWhenMapped = false;
        SetFocus();
    }
}

void X11Window::SetCursor(CursorId cursor)
{
    XDefineCursor(m_display, m_xid, m_backend.GetCursor(cursor));
    XFlush(m_display);
}

void X11Window::DropSharedImage()
{
    if (m_warming.joinable())
        m_warming.join();
    if (!m_shared)
        return;
    XSync(m_display, False);
    XShmDetach(m_display, &m_segment);
    XDestroyImage(m_shared);
    shmdt(m_segment.shmaddr);
    m_shared = nullptr;
    m_sharedBusy = false;
}

bool X11Window::CreateSharedImage(int width, int height)
{
    m_shared = XShmCreateImage(m_display, m_backend.GetVisual(), static_cast<unsigned>(m_backend.GetDepth()), ZPixmap,
                               nullptr, &m_segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!m_shared)
        return false;
    m_segment.shmid = shmget(IPC_PRIVATE, SharedBytes(), IPC_CREAT | 0600);
    if (m_segment.shmid < 0)
    {
        XDestroyImage(m_shared);
        m_shared = nullptr;
        return false;
    }
    m_segment.shmaddr = m_shared->data = static_cast<char*>(shmat(m_segment.shmid, nullptr, 0));
    m_segment.readOnly = False;
    bool attached = false;
    {
        ErrorTrap trap(m_display);
        attached = m_segment.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(m_display, &m_segment) &&
                   !trap.Failed();
    }
    shmctl(m_segment.shmid, IPC_RMID, nullptr);
    if (!attached)
    {
        if (m_segment.shmaddr != reinterpret_cast<char*>(-1))
            shmdt(m_segment.shmaddr);
        m_shared->data = nullptr;
        XDestroyImage(m_shared);
        m_shared = nullptr;
        return false;
    }
    return true;
}

void X11Window::PrepareSharedImage()
{
    if (m_shared || !CreateSharedImage(static_cast<int>(Extent(m_self.size.x)), static_cast<int>(Extent(m_self.size.y))))
        return;
    // The first write to each page of a new segment faults, and those faults cost far more than
    // the copy of the first frame itself: a thread takes them while the window's controls are
    // built. The pages are zero already, so nothing changes.
    try
    {
        m_warming = std::thread([data = m_shared->data, bytes = SharedBytes()] {
            MakeResident(data, bytes);
            std::memset(data, 0, bytes);
        });
    }
    catch (const std::system_error&)
    {
        // No thread: the first frame takes the faults itself.
    }
}

bool X11Window::PresentShared(const PixelView& pixels, std::span<const Rect> rects)
{
    if (m_warming.joinable())
        m_warming.join();
    if (m_shared && (m_shared->width < pixels.width || m_shared->height < pixels.height))
        DropSharedImage();
    if (!m_shared)
    {
        if (!CreateSharedImage(pixels.width, pixels.height))
            return false;
        MakeResident(m_shared->data, SharedBytes());
    }
    // The server may still be reading the last frame out of the segment.
    if (m_sharedBusy)
        XSync(m_display, False);
    const auto stride = static_cast<std::size_t>(m_shared->bytes_per_line);
    for (const Rect& r : rects)
    {
        for (std::int32_t y = r.y; y < r.Bottom(); ++y)
            std::memcpy(m_shared->data + std::size_t(y) * stride + std::size_t(r.x) * 4,
                        pixels.data + std::size_t(y) * std::size_t(pixels.stride) + std::size_t(r.x) * 4,
                        std::size_t(r.width) * 4);
        XShmPutImage(m_display, m_xid, m_gc, m_shared, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.width),
                     static_cast<unsigned>(r.height), False);
    }
    m_sharedBusy = true;
    return true;
}

bool X11Window::Present(const PixelView& pixels, std::span<const Rect> rects)
{
    if (!m_backend.CanPresent())
        return false;
    if (m_backend.HasSharedMemory())
    {
        if (PresentShared(pixels, rects))
        {
            XFlush(m_display);
            return true;
        }
        m_backend.LoseSharedMemory();
    }
    XImage* image = XCreateImage(m_display, m_backend.GetVisual(), static_cast<unsigned>(m_backend.GetDepth()), ZPixmap, 0,
                                 const_cast<char*>(reinterpret_cast<const char*>(pixels.data)),
                                 static_cast<unsigned>(pixels.width), static_cast<unsigned>(pixels.height), 32, pixels.stride);
    if (!image)
        return false;
    for (const Rect& r : rects)
        XPutImage(m_display, m_xid, m_gc, image, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.width),
                  static_cast<unsigned>(r.height));
    image->data = nullptr; // the caller's pixels
    XDestroyImage(image);
    XFlush(m_display);
    return true;
}

void X11Window::SetIcons(std::span<const IconImage> icons)
{
    std::vector<unsigned long> data;
    for (const IconImage& icon : icons)
    {
        if (icon.width <= 0 || icon.height <= 0 || icon.pixels.size() < std::size_t(icon.width) * std::size_t(icon.height))
            continue;
        data.push_back(static_cast<unsigned long>(icon.width));
        data.push_back(static_cast<unsigned long>(icon.height));
        data.insert(data.end(), icon.pixels.begin(), icon.pixels.begin() + std::ptrdiff_t(icon.width) * icon.height);
    }
    const Atom atom = m_backend.GetAtom(_NET_WM_ICON);
    if (data.empty())
        XDeleteProperty(m_display, m_xid, atom);
    else
        XChangeProperty(m_display, m_xid, atom, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()));
}

// --- the backend

X11Backend::X11Backend(Display* display)
    : m_display(display), m_screen(DefaultScreen(display)), m_root(RootWindow(display, m_screen)),
      m_visual(DefaultVisual(display, m_screen)), m_depth(DefaultDepth(display, m_screen))
{
    XInternAtoms(display, const_cast<char**>(kAtomNames), AtomCount, False, m_atoms);

    // Presenting copies premultiplied ARGB words as they are: the screen must take that layout.
    const bool littleEndian = [] {
        const std::uint16_t one = 1;
        return *reinterpret_cast<const std::uint8_t*>(&one) == 1;
    }();
    m_canPresent = (m_depth == 24 || m_depth == 32) && m_visual->red_mask == 0xFF0000 && m_visual->green_mask == 0xFF00 &&
                   m_visual->blue_mask == 0xFF && (ImageByteOrder(display) == LSBFirst) == littleEndian;
    if (!m_canPresent)
        GetDebugOutput()->WriteToDebugger("X11: the screen's pixel layout is not 32-bit RGB; windows stay blank\n");
    m_shm = XShmQueryExtension(display) == True;

    int errorBase = 0;
    if (XRRQueryExtension(display, &m_randrEvent, &errorBase))
        XRRSelectInput(display, m_root, RRScreenChangeNotifyMask);
    else
        m_randrEvent = -1;
    // The work area is kept, and read again when the manager writes it anew.
    XSelectInput(display, m_root, PropertyChangeMask);

    Bool supported = False;
    m_detectableRepeat = XkbSetDetectableAutoRepeat(display, True, &supported) && supported;

    ::Cursor arrow = XcursorLibraryLoadCursor(display, "left_ptr");
    m_cursors.push_back(arrow ? arrow : XCreateFontCursor(display, XC_left_ptr));
    m_cursorNames.emplace("UI_CURSOR_ARROW", 0);

    m_density = ReadDensity();
    ReadModifierKeys();
    char keys[32] = {};
    XQueryKeymap(display, keys);
    ReadKeymap(keys);
}

X11Backend::~X11Backend()
{
    for (::Cursor cursor : m_cursors)
        XFreeCursor(m_display, cursor);
    if (m_xim)
        XCloseIM(m_xim);
    XCloseDisplay(m_display);
}

XIM X11Backend::GetInputMethod()
{
    if (m_inputMethodOpened)
        return m_xim;
    m_inputMethodOpened = true;
    XSetLocaleModifiers("");
    m_xim = XOpenIM(m_display, nullptr, nullptr, nullptr);
    if (!m_xim)
    {
        XSetLocaleModifiers("@im=none");
        m_xim = XOpenIM(m_display, nullptr, nullptr, nullptr);
    }
    return m_xim;
}

bool X11Backend::HasWindowManager()
{
    if (!m_hasManager)
    {
        m_hasManager = ReadLongs(m_display, m_root, m_atoms[_NET_SUPPORTING_WM_CHECK], XA_WINDOW, 1).size() == 1;
        m_supported = *m_hasManager ? ReadLongs(m_display, m_root, m_atoms[_NET_SUPPORTED], XA_ATOM, 4096)
                                    : std::vector<long>{};
    }
    return *m_hasManager;
}

bool X11Backend::Supports(AtomIndex atom)
{
    return HasWindowManager() &&
           std::find(m_supported.begin(), m_supported.end(), static_cast<long>(m_atoms[atom])) != m_supported.end();
}

bool X11Backend::ManagesWindows()
{
    if (!m_managesWindows)
    {
        XWindowAttributes root{};
        m_managesWindows = XGetWindowAttributes(m_display, m_root, &root) &&
                           (root.all_event_masks & SubstructureRedirectMask) != 0;
    }
    return *m_managesWindows;
}

void X11Backend::Forget(X11Window& window)
{
    m_windows.erase(window.GetXid());
    std::erase_if(m_holders, [&](const auto& entry) { return entry.second == &window; });
}

void X11Backend::FollowHolders(X11Window& window)
{
    std::erase_if(m_holders, [&](const auto& entry) { return entry.second == &window; });
    for (::Window holder : window.Holders())
        m_holders[holder] = &window;
}

bool X11Backend::WaitForProperty(::Window xid, Atom property, int timeoutMs)
{
    struct Wanted
    {
        ::Window xid;
        Atom property;
    } wanted{xid, property};
    auto matches = [](Display*, XEvent* event, XPointer arg) -> Bool {
        const auto* w = reinterpret_cast<const Wanted*>(arg);
        return event->type == PropertyNotify && event->xproperty.window == w->xid && event->xproperty.atom == w->property;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    XEvent event;
    for (;;)
    {
        // Reads what the connection holds and flushes the request.
        if (XCheckIfEvent(m_display, &event, matches, reinterpret_cast<XPointer>(&wanted)))
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left.count()));
    }
}

WindowStatus X11Backend::CreateWindow(WindowId id, const WindowOptions& options, std::unique_ptr<INativeWindow>& window)
{
    if (std::this_thread::get_id() != m_uiThread)
        return WindowStatus::NotUiThread;
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;
    attributes.bit_gravity = NorthWestGravity;
    attributes.border_pixel = 0;
    attributes.colormap = DefaultColormap(m_display, m_screen);
    attributes.override_redirect = options.kind == WindowKind::Popup || options.kind == WindowKind::Tooltip;
    attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask | StructureNotifyMask |
                            PropertyChangeMask | KeymapStateMask;
    ::Window xid = 0;
    {
        ErrorTrap trap(m_display);
        xid = XCreateWindow(m_display, m_root, Coordinate(options.rect.x), Coordinate(options.rect.y),
                            Extent(options.rect.width), Extent(options.rect.height), 0, CopyFromParent, InputOutput,
                            CopyFromParent,
                            CWBackPixmap | CWBitGravity | CWBorderPixel | CWColormap | CWOverrideRedirect | CWEventMask,
                            &attributes);
        if (trap.Failed())
        {
            if (xid)
                XDestroyWindow(m_display, xid);
            return WindowStatus::CreateFailed;
        }
    }
    if (!xid)
        return WindowStatus::CreateFailed;
    auto native = std::make_unique<X11Window>(*this, id, xid, options);
    if (m_canPresent && m_shm && native->TakesFocus())
        native->PrepareSharedImage();
    m_windows[xid] = native.get();
    window = std::move(native);
    return WindowStatus::Ok;
}

void X11Backend::Wait(std::span<pollfd> fds, int timeoutMs)
{
    XFlush(m_display);
    // XQLength counts what Xlib holds without touching the socket.
    if (XQLength(m_display) > 0 || !m_queued.empty())
        timeoutMs = 0;
    m_poll.assign(fds.begin(), fds.end());
    m_poll.push_back({ConnectionNumber(m_display), POLLIN, 0});
    poll(m_poll.data(), m_poll.size(), timeoutMs);
    for (std::size_t i = 0; i < fds.size(); ++i)
        fds[i].revents = m_poll[i].revents;
    m_connectionReadable = m_connectionReadable || m_poll.back().revents != 0;
}

void X11Backend::CollectEvents(std::vector<WindowEvent>& events)
{
    for (auto& event : m_queued)
        events.push_back(std::move(event));
    m_queued.clear();
    // Read the connection only when poll saw it ready; what a round trip brought in is queued already.
    const bool read = m_connectionReadable;
    m_connectionReadable = false;
    Read(read, events);
}

void X11Backend::Read(bool fromConnection, std::vector<WindowEvent>& events)
{
    while (fromConnection ? XEventsQueued(m_display, QueuedAfterReading) > 0 : XQLength(m_display) > 0)
    {
        XEvent event;
        XNextEvent(m_display, &event);
        // The input method sees every key from the first on, a dead key included.
        if (event.type == KeyPress)
            if (X11Window* window = Find(event.xkey.window))
                window->PrepareInputContext();
        if (XFilterEvent(&event, None))
            continue;
        Translate(event, events);
    }
}

// A busy machine can hold back the second of two events the manager sent together (the frame moved,
// then the window sized): the window is not judged between them.
bool X11Backend::GeometryPending(WindowId id)
{
    Read(true, m_queued);
    return std::any_of(m_queued.begin(), m_queued.end(), [&](const WindowEvent& event) {
        return event.window == id &&
               (std::holds_alternative<ConfigureEvent>(event.data) || std::holds_alternative<FrameEvent>(event.data) ||
                std::holds_alternative<SizeEvent>(event.data));
    });
}

void X11Backend::ReadModifierKeys()
{
    int minCode = 8, maxCode = 255;
    XDisplayKeycodes(m_display, &minCode, &maxCode);
    for (int code = 0; code < 256; ++code)
        m_keyModifiers[code] = code >= minCode && code <= maxCode
                                   ? KeySymToModifiers(XkbKeycodeToKeysym(m_display, static_cast<KeyCode>(code), 0, 0))
                                   : 0;
}

void X11Backend::ReadKeymap(const char keys[32])
{
    // No key has a code below 8, and a KeymapNotify leaves the first byte unset.
    for (int code = 0; code < 256; ++code)
        m_down[static_cast<std::size_t>(code)] = code >= 8 && ((keys[code / 8] >> (code % 8)) & 1);
}

std::uint32_t X11Backend::CurrentModifiers() const
{
    std::uint32_t modifiers = 0;
    for (int code = 0; code < 256; ++code)
        if (m_keyModifiers[code] && m_down[static_cast<std::size_t>(code)])
            modifiers |= m_keyModifiers[code];
    return modifiers;
}

bool X11Backend::ReadMaximized(::Window xid)
{
    int found = 0;
    for (long atom : ReadLongs(m_display, xid, m_atoms[_NET_WM_STATE], XA_ATOM, 64))
        found += static_cast<Atom>(atom) == m_atoms[_NET_WM_STATE_MAXIMIZED_VERT] ||
                 static_cast<Atom>(atom) == m_atoms[_NET_WM_STATE_MAXIMIZED_HORZ];
    return found == 2;
}

void X11Backend::TranslateKey(X11Window& window, XKeyEvent& key, bool down, std::vector<WindowEvent>& events)
{
    const unsigned code = key.keycode & 0xFF;
    const bool wasDown = m_down[code];
    m_down[code] = down;
    const std::uint32_t modifiers = CurrentModifiers();

    char buffer[64];
    std::string text;
    KeySym keysym = NoSymbol;
    if (down && window.GetInputContext())
    {
        Status status = 0;
        int length = Xutf8LookupString(window.GetInputContext(), &key, buffer, sizeof buffer, &keysym, &status);
        if (status == XBufferOverflow)
        {
            std::string big(static_cast<std::size_t>(length), '\0');
            length = Xutf8LookupString(window.GetInputContext(), &key, big.data(), length, &keysym, &status);
            text.assign(big.data(), static_cast<std::size_t>(std::max(length, 0)));
        }
        else if (status == XLookupChars || status == XLookupBoth)
            text.assign(buffer, static_cast<std::size_t>(std::max(length, 0)));
        if (status != XLookupKeySym && status != XLookupBoth)
            keysym = NoSymbol;
    }
    if (keysym == NoSymbol)
    {
        XLookupString(&key, buffer, sizeof buffer, &keysym, nullptr);
        if (down && text.empty())
            if (const char32_t c = KeySymToCharacter(keysym); c != 0 || (keysym >= XK_BackSpace && keysym <= XK_Escape))
            {
                // Control characters the keyboard makes (Return, Tab, Ctrl+letter) come from the lookup.
                const int length = XLookupString(&key, buffer, sizeof buffer, nullptr, nullptr);
                if (length == 1 && static_cast<unsigned char>(buffer[0]) < 0x20)
                    text.assign(buffer, 1);
                else if (c != 0)
                    AppendUtf8(text, c);
            }
    }
    // The number is the key's place: the unshifted symbol, but the keypad's symbol as Num Lock makes it.
    // A symbol no US key has (ü, é, a Cyrillic letter) leaves the place on the keyboard itself.
    const KeySym base = XLookupKeysym(&key, 0);
    std::uint32_t virtualKey = IsKeypadKey(keysym) ? KeySymToVirtualKey(keysym) : KeySymToVirtualKey(base);
    if (virtualKey == 0)
        virtualKey = KeySymToVirtualKey(keysym);
    if (virtualKey == 0)
        virtualKey = KeyCodeToVirtualKey(code);

    KeyEvent event;
    event.virtualKey = virtualKey;
    event.down = down;
    event.wasDown = down ? wasDown : true;
    event.modifiers = modifiers;
    const bool alt = (modifiers & Modifier::Alt) != 0;
    event.system = alt || (virtualKey == VirtualKey::F10 && (modifiers & (Modifier::Control | Modifier::Shift)) == 0);
    event.time = static_cast<std::uint32_t>(key.time);
    events.push_back({window.GetId(), event});

    // Alt with a key is a command, not typing.
    if (!down || text.empty() || alt)
        return;
    // The Windows key goes along: a character typed with it held is a shortcut, not text.
    const std::uint32_t charModifiers =
        modifiers & (Modifier::Shift | Modifier::Control | Modifier::Alt | Modifier::Windows);
    for (char16_t unit : Utf8ToUtf16Units(text.data(), text.size()))
        events.push_back({window.GetId(), CharEvent{unit, charModifiers}});
}

// Events about the screen or the keyboard as a whole, which name no window of ours.
bool X11Backend::TranslateGlobal(XEvent& event, std::vector<WindowEvent>& events)
{
    if (m_randrEvent >= 0 && event.type == m_randrEvent + RRScreenChangeNotify)
    {
        XRRUpdateConfiguration(&event);
        m_density = 0;
        m_workArea.reset();
        for (const auto& [xid, window] : m_windows)
            events.push_back({window->GetId(), DisplayChangeEvent{}});
        return true;
    }
    if (event.type == PropertyNotify && event.xproperty.window == m_root)
    {
        if (event.xproperty.atom == m_atoms[_NET_WORKAREA])
            m_workArea.reset();
        else if (event.xproperty.atom == m_atoms[_NET_SUPPORTING_WM_CHECK] ||
                 event.xproperty.atom == m_atoms[_NET_SUPPORTED])
        {
            m_hasManager.reset();
            m_managesWindows.reset();
        }
        return true;
    }
    if (event.type == MappingNotify)
    {
        XRefreshKeyboardMapping(&event.xmapping);
        ReadModifierKeys();
        return true;
    }
    if (event.type == KeymapNotify)
    {
        ReadKeymap(event.xkeymap.key_vector);
        return true;
    }
    return false;
}

void X11Backend::TranslateKeyRelease(X11Window& window, XKeyEvent& key, std::vector<WindowEvent>& events)
{
    // Without detectable repeat the keyboard repeats as release and press at one time.
    if (!m_detectableRepeat && XEventsQueued(m_display, QueuedAfterReading) > 0)
    {
        XEvent next;
        XPeekEvent(m_display, &next);
        if (next.type == KeyPress && next.xkey.keycode == key.keycode && next.xkey.time == key.time)
            return;
    }
    TranslateKey(window, key, false, events);
}

void X11Backend::TranslateButton(X11Window& window, const XButtonEvent& b, bool press, std::vector<WindowEvent>& events)
{
    const WindowId id = window.GetId();
    const Point position{b.x, b.y};
    if (press && window.TakesFocus() && AcceptsInput(id) && !m_host->HasFocus(id))
    {
        // The press that activates a window arrives after the activation, as users expect.
        window.SetFocus();
        events.push_back({id, FocusEvent{true}});
    }
    if (b.button >= 4 && b.button <= 7)
    {
        if (press)
        {
            const int axis = b.button <= 5 ? 0 : 1;
            const std::int32_t delta = (b.button == 4 || b.button == 7) ? kWheelStep : -kWheelStep;
            events.push_back({id, WheelEvent{axis, delta, position, CurrentModifiers()}});
        }
        return;
    }
    const std::uint32_t button = b.button == Button1   ? MouseButton::Left
                                 : b.button == Button2 ? MouseButton::Middle
                                 : b.button == Button3 ? MouseButton::Right
                                                       : 0;
    if (button)
        events.push_back({id, ButtonEvent{press ? ButtonAction::Press : ButtonAction::Release, button, position,
                                          CurrentModifiers(), static_cast<std::uint32_t>(b.time)}});
}

// Motion, and the pointer entering or leaving the window.
void X11Backend::TranslatePointer(X11Window& window, XEvent& event, std::vector<WindowEvent>& events)
{
    const WindowId id = window.GetId();
    if (event.type == MotionNotify)
    {
        // Only the latest of a run of moves matters.
        XEvent next;
        while (XEventsQueued(m_display, QueuedAlready) > 0)
        {
            XPeekEvent(m_display, &next);
            if (next.type != MotionNotify || next.xmotion.window != event.xmotion.window)
                break;
            XNextEvent(m_display, &event);
        }
        const XMotionEvent& m = event.xmotion;
        events.push_back({id, PointerMoveEvent{{m.x, m.y}, CurrentModifiers(), ButtonsOf(m.state)}});
        return;
    }
    const XCrossingEvent& c = event.xcrossing;
    if (c.mode != NotifyNormal)
        return;
    if (event.type == EnterNotify)
        events.push_back({id, PointerMoveEvent{{c.x, c.y}, CurrentModifiers(), ButtonsOf(c.state)}});
    else if (c.detail != NotifyInferior)
        events.push_back({id, PointerLeaveEvent{}});
}

void X11Backend::TranslateFocus(X11Window& window, const XFocusChangeEvent& f, std::vector<WindowEvent>& events)
{
    if (f.mode == NotifyGrab || f.mode == NotifyUngrab || f.detail == NotifyPointer || f.detail == NotifyInferior)
        return;
    const bool gained = f.type == FocusIn;
    window.OnFocusChange(gained);
    events.push_back({window.GetId(), FocusEvent{gained}});
}

// Place, size and state: configure, reparent, map, unmap and the window manager's properties.
// A configure of the server's tells where the window or one of its holders now stands; a manager's
// own may count a border it does not draw (awesome) or tell a size it has not given (spectrwm),
// and tells nothing but that it answered.
void X11Backend::TranslateConfigure(X11Window& window, const XConfigureEvent& c, std::vector<WindowEvent>& events)
{
    if (!c.send_event)
        window.Follow(c);
    TellPlace(window, c.serial, events);
}

void X11Backend::TranslateReparent(X11Window& window, const XReparentEvent& r, std::vector<WindowEvent>& events)
{
    window.Reparented(r.window, r.parent, {r.x, r.y});
    FollowHolders(window);
    TellPlace(window, r.serial, events);
}

void X11Backend::TellPlace(X11Window& window, unsigned long serial, std::vector<WindowEvent>& events)
{
    events.push_back(
        {window.GetId(), ConfigureEvent{window.GetClientRectNow(), window.GetSizeKind(), window.IsStale(serial)}});
    TellFrame(window, events);
}

// The frame is told once the window shows, and whenever it changes while it shows.
void X11Backend::TellFrame(X11Window& window, std::vector<WindowEvent>& events)
{
    if (!window.IsMapped() || !window.TakesFocus())
        return;
    const FrameExtents frame = window.FrameNow();
    if (window.m_toldFrame == frame)
        return;
    window.m_toldFrame = frame;
    events.push_back({window.GetId(), FrameEvent{frame, window.GetSizeKind() == SizeKind::Restored}});
}

void X11Backend::TranslateMap(X11Window& window, bool mapped, std::vector<WindowEvent>& events)
{
    if (!mapped)
    {
        window.OnUnmapped();
        window.m_toldFrame.reset();
        return;
    }
    window.OnMapped();
    if (window.m_iconic)
    {
        window.m_iconic = false;
        const Point size = window.GetSize();
        events.push_back(
            {window.GetId(), SizeEvent{window.IsMaximized() ? SizeKind::Maximized : SizeKind::Restored, size.x, size.y}});
    }
    // Shown, the window is in the frame it will have: as the manager wrote it, else as the window
    // tree has it (wm2 and lwm write nothing at all).
    if (window.TakesFocus())
    {
        window.ReadFrameExtentsProperty();
        TellFrame(window, events);
    }
}

void X11Backend::TranslateProperty(X11Window& window, const XPropertyEvent& p, std::vector<WindowEvent>& events)
{
    const WindowId id = window.GetId();
    if (p.atom == m_atoms[WM_STATE] && p.state == PropertyNewValue)
    {
        const auto state = ReadLongs(m_display, window.GetXid(), m_atoms[WM_STATE], m_atoms[WM_STATE], 2);
        const bool iconic = !state.empty() && state[0] == IconicState;
        if (iconic && !window.m_iconic)
        {
            window.m_iconic = true;
            const Point size = window.GetSize();
            events.push_back({id, SizeEvent{SizeKind::Minimized, size.x, size.y}});
        }
    }
    else if (p.atom == m_atoms[_NET_WM_STATE] && HasWindowManager())
    {
        const bool maximized = ReadMaximized(window.GetXid());
        if (maximized != window.IsMaximized())
        {
            window.SetMaximized(maximized);
            const Point size = window.GetSize();
            events.push_back({id, SizeEvent{maximized ? SizeKind::Maximized : SizeKind::Restored, size.x, size.y}});
        }
    }
    else if (p.atom == m_atoms[_NET_WM_ALLOWED_ACTIONS] && p.state == PropertyNewValue)
        window.OnAllowedActions();
    // Frame extents written before the map only announce the frame: it is drawn once mapped.
    else if (p.atom == m_atoms[_NET_FRAME_EXTENTS] && window.IsMapped())
    {
        window.ReadFrameExtentsProperty();
        TellFrame(window, events);
    }
}

// The window manager's protocols: close, focus and ping.
void X11Backend::TranslateClientMessage(X11Window& window, XEvent& event, std::vector<WindowEvent>& events)
{
    XClientMessageEvent& c = event.xclient;
    if (c.message_type != m_atoms[WM_PROTOCOLS] || c.format != 32)
        return;
    const WindowId id = window.GetId();
    const Atom protocol = static_cast<Atom>(c.data.l[0]);
    if (protocol == m_atoms[WM_DELETE_WINDOW])
        events.push_back({id, CloseRequestEvent{}});
    else if (protocol == m_atoms[WM_TAKE_FOCUS])
    {
        if (AcceptsInput(id))
        {
            ErrorTrap trap(m_display);
            XSetInputFocus(m_display, window.GetXid(), RevertToParent, static_cast<Time>(c.data.l[1]));
        }
    }
    else if (protocol == m_atoms[_NET_WM_PING])
    {
        c.window = m_root;
        XSendEvent(m_display, m_root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
    }
}

void X11Backend::Translate(XEvent& event, std::vector<WindowEvent>& events)
{
    if (TranslateGlobal(event, events))
        return;
    X11Window* window = Find(event.xany.window);
    if (!window)
    {
        // A manager's window that holds one of ours: where it stands is where ours does.
        if (X11Window* held = FindHeld(event.xany.window))
        {
            if (event.type == ConfigureNotify && !event.xconfigure.send_event && held->Follow(event.xconfigure))
                TellPlace(*held, event.xconfigure.serial, events);
            else if (event.type == ReparentNotify)
                TranslateReparent(*held, event.xreparent, events);
        }
        return;
    }

    switch (event.type)
    {
    case KeyPress: TranslateKey(*window, event.xkey, true, events); break;
    case KeyRelease: TranslateKeyRelease(*window, event.xkey, events); break;
    case ButtonPress:
    case ButtonRelease: TranslateButton(*window, event.xbutton, event.type == ButtonPress, events); break;
    case MotionNotify:
    case EnterNotify:
    case LeaveNotify: TranslatePointer(*window, event, events); break;
    case FocusIn:
    case FocusOut: TranslateFocus(*window, event.xfocus, events); break;
    case Expose:
    {
        const XExposeEvent& e = event.xexpose;
        events.push_back({window->GetId(), ExposeEvent{{e.x, e.y, e.width, e.height}}});
        break;
    }
    case ConfigureNotify: TranslateConfigure(*window, event.xconfigure, events); break;
    case ReparentNotify: TranslateReparent(*window, event.xreparent, events); break;
    case MapNotify:
    case UnmapNotify: TranslateMap(*window, event.type == MapNotify, events); break;
    case PropertyNotify: TranslateProperty(*window, event.xproperty, events); break;
    case ClientMessage: TranslateClientMessage(*window, event, events); break;
    default: break;
    }
}

int X11Backend::GetDensity()
{
    int density = m_density.load();
    if (density == 0 && std::this_thread::get_id() != m_uiThread)
        return 96;
    if (density == 0)
    {
        density = ReadDensity();
        m_density = density;
    }
    return density;
}

// Xft.dpi from the resources, else the screen's physical size, else 96.
int X11Backend::ReadDensity()
{
    if (const char* resources = XResourceManagerString(m_display))
    {
        XrmInitialize();
        if (XrmDatabase database = XrmGetStringDatabase(resources))
        {
            char* type = nullptr;
            XrmValue value{};
            double dpi = 0;
            if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
                dpi = std::strtod(value.addr, nullptr);
            XrmDestroyDatabase(database);
            if (dpi >= 24 && dpi <= 1200)
                return static_cast<int>(std::lround(dpi));
        }
    }
    const int widthMm = DisplayWidthMM(m_display, m_screen);
    if (widthMm > 0)
    {
        const double dpi = DisplayWidth(m_display, m_screen) * 25.4 / widthMm;
        if (dpi >= 24 && dpi <= 1200)
            return static_cast<int>(std::lround(dpi));
    }
    return 96;
}

Rect X11Backend::GetScreenRect()
{
    return {0, 0, DisplayWidth(m_display, m_screen), DisplayHeight(m_display, m_screen)};
}

Rect X11Backend::GetWorkArea()
{
    if (m_workArea)
        return *m_workArea;
    const auto v = ReadLongs(m_display, m_root, m_atoms[_NET_WORKAREA], XA_CARDINAL, 4);
    if (v.size() == 4 && v[2] > 0 && v[3] > 0)
        m_workArea = Rect{static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]),
                          static_cast<std::int32_t>(v[2]), static_cast<std::int32_t>(v[3])};
    else
        m_workArea = GetScreenRect();
    return *m_workArea;
}

Point X11Backend::GetPointerPosition()
{
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(m_display, m_root, &root, &child, &rootX, &rootY, &x, &y, &mask);
    return {rootX, rootY};
}

bool X11Backend::MovePointer(Point screenPosition)
{
    XWarpPointer(m_display, None, m_root, 0, 0, 0, 0, screenPosition.x, screenPosition.y);
    XFlush(m_display);
    return true;
}

void X11Backend::SetPointerVisible(bool visible)
{
    if (visible)
        XFixesShowCursor(m_display, m_root);
    else
        XFixesHideCursor(m_display, m_root);
    XFlush(m_display);
}

std::uint32_t X11Backend::GetPointerButtons()
{
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(m_display, m_root, &root, &child, &rootX, &rootY, &x, &y, &mask);
    return ButtonsOf(mask);
}

// Down from the root through the window manager's frames to one of ours.
WindowId X11Backend::GetWindowUnderPointer()
{
    ::Window at = m_root;
    for (int depth = 0; depth < 8 && at; ++depth)
    {
        if (X11Window* window = Find(at))
            return window->GetId();
        ::Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned mask = 0;
        if (!XQueryPointer(m_display, at, &root, &child, &rootX, &rootY, &x, &y, &mask))
            return 0;
        at = child;
    }
    return 0;
}

KeyState X11Backend::GetKeyState(std::uint32_t virtualKey)
{
    KeyState state;
    if (virtualKey == VirtualKey::LeftButton || virtualKey == VirtualKey::RightButton ||
        virtualKey == VirtualKey::MiddleButton)
    {
        const std::uint32_t buttons = GetPointerButtons();
        const std::uint32_t bit = virtualKey == VirtualKey::LeftButton    ? MouseButton::Left
                                  : virtualKey == VirtualKey::RightButton ? MouseButton::Right
                                                                          : MouseButton::Middle;
        state.down = (buttons & bit) != 0;
        return state;
    }
    char keys[32] = {};
    XQueryKeymap(m_display, keys);
    for (unsigned long keysym : VirtualKeyToKeySyms(virtualKey))
    {
        const KeyCode code = XKeysymToKeycode(m_display, keysym);
        if (code && ((keys[code / 8] >> (code % 8)) & 1))
            state.down = true;
    }
    const char* indicator = virtualKey == VirtualKey::Capital   ? "Caps Lock"
                            : virtualKey == VirtualKey::NumLock ? "Num Lock"
                            : virtualKey == VirtualKey::Scroll  ? "Scroll Lock"
                                                                : nullptr;
    if (indicator)
    {
        Bool on = False;
        if (XkbGetNamedIndicator(m_display, XInternAtom(m_display, indicator, False), nullptr, &on, nullptr, nullptr))
            state.toggled = on == True;
    }
    return state;
}

CursorId X11Backend::LoadCursor(std::string_view name)
{
    if (auto it = m_cursorNames.find(name); it != m_cursorNames.end())
        return it->second;
    const CursorEntry* entry = nullptr;
    for (const auto& candidate : kCursors)
        if (name == candidate.name)
            entry = &candidate;
    if (!entry)
        return 0;
    if (entry->resource)
        if (const CursorId made = LoadResourceCursor(entry->resource))
        {
            m_cursorNames.emplace(std::string(name), made);
            return made;
        }
    ::Cursor cursor = 0;
    for (const char* theme : entry->themeNames)
        if (theme && !cursor)
            cursor = XcursorLibraryLoadCursor(m_display, theme);
    if (!cursor)
        cursor = XCreateFontCursor(m_display, entry->shape);
    const auto id = static_cast<CursorId>(m_cursors.size());
    m_cursors.push_back(cursor);
    m_cursorNames.emplace(std::string(name), id);
    return id;
}

// A 32 x 32 picture among the program's resources, its hot spot at 16, 8.
CursorId X11Backend::LoadResourceCursor(const char* resource)
{
    const ResourceBytes bytes = FindResource(kCursorResourceType, resource);
    if (!bytes.found)
        return 0;
    auto image = RasterImage::DecodePng(bytes.Span());
    RasterImage::LockedArea area;
    if (!image || !image->Lock(0, 0, image->Width(), image->Height(), area))
        return 0;
    IconImage icon{area.width, area.height, {}};
    for (int y = 0; y < area.height; ++y)
    {
        const auto* row = reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(area.first) +
                                                                 std::ptrdiff_t(y) * area.stride);
        icon.pixels.insert(icon.pixels.end(), row, row + area.width);
    }
    image->Unlock();
    return CreateCursor(icon, {16, 8});
}

CursorId X11Backend::CreateCursor(const IconImage& image, Point hotSpot)
{
    if (image.width <= 0 || image.height <= 0 || image.width > 256 || image.height > 256 ||
        image.pixels.size() < std::size_t(image.width) * std::size_t(image.height))
        return 0;
    XcursorImage* cursorImage = XcursorImageCreate(image.width, image.height);
    if (!cursorImage)
        return 0;
    cursorImage->xhot = static_cast<XcursorDim>(std::clamp(hotSpot.x, 0, image.width - 1));
    cursorImage->yhot = static_cast<XcursorDim>(std::clamp(hotSpot.y, 0, image.height - 1));
    for (std::size_t i = 0; i < std::size_t(image.width) * std::size_t(image.height); ++i)
    {
        // Xcursor takes premultiplied pixels.
        cursorImage->pixels[i] = PremultiplyPixel(image.pixels[i]);
    }
    const ::Cursor cursor = XcursorImageLoadCursor(m_display, cursorImage);
    XcursorImageDestroy(cursorImage);
    if (!cursor)
        return 0;
    m_cursors.push_back(cursor);
    return static_cast<CursorId>(m_cursors.size() - 1);
}

} // namespace

Display* OpenX11Display()
{
    // A busy server sometimes turns a connection away (EAGAIN); it takes the next one.
    Display* display = XOpenDisplay(nullptr);
    const char* name = std::getenv("DISPLAY");
    for (int attempt = 0; !display && name && *name && attempt < 10; ++attempt)
    {
        usleep(10000);
        display = XOpenDisplay(nullptr);
    }
    return display;
}

std::unique_ptr<WindowSystem> OpenX11WindowSystem(WindowStatus& status)
{
    Display* display = OpenX11Display();
    if (!display)
    {
        GetDebugOutput()->WriteToDebugger("X11: cannot open the display\n");
        status = WindowStatus::DisplayUnavailable;
        return nullptr;
    }
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIoError);
    return WindowSystem::Create(std::make_unique<X11Backend>(display), status);
}

} // namespace VX::Platform::Detail
