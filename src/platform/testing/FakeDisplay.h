#pragma once
// An in-process display for tests: windows that exist only as records, events from a script,
// settable screen state, recorded cursors and message boxes with scripted answers, and failures
// on request. Used on the test's thread, which becomes the UI thread of the systems it makes.
//
// The script is read in order whenever the loop collects events. A Then() step holds the rest
// back until the loop next waits, so "what happens after the loop went idle" can be written
// down. When the loop waits with nothing left in the script, a manual clock (if given) jumps to
// the next timer; with nothing to wait for the fake throws, so a forgotten Quit fails the test
// instead of hanging it. AllowRealWaits lets another thread wake the loop.

#include "platform/WindowSystem.h"
#include "platform/detail/WindowBackend.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VX::Platform::Testing
{

class ManualClock;

// What the fake knows of one window, until the window is destroyed.
struct FakeWindow
{
    WindowId id = 0;
    WindowOptions options;
    Rect clientRect;                       // as the display last told it, screen coordinates
    bool visible = false;
    bool enabled = true;
    bool topMost = false;
    bool captured = false;
    CursorId cursor = 0;
    std::vector<ShowCommand> shows;
    int focusRequests = 0;
    int raises = 0;
    std::size_t iconCount = 0;
    // What Present copied, as premultiplied ARGB, clientRect's size.
    std::vector<std::uint32_t> pixels;
    std::int32_t pixelsWidth = 0;
    std::vector<Rect> presented;           // every rectangle presented, in order
    // What the window manager keeps: the window's state, the frame it drew around the window,
    // every client rectangle the program asked for, and the one it imposes (ImposeClientRect).
    SizeKind state = SizeKind::Restored;
    std::optional<FrameExtents> frame;
    std::vector<Rect> requests;
    std::optional<Rect> imposed;
    // The position last sent: the client area's corner, as the window's static gravity has it.
    Point position;
    // Where the manager put the window as it mapped it, and the place a maximise left.
    Rect mapped;
    Rect beforeMaximise;
};

// Where a window manager puts a window for the position it was sent: by the window's static gravity
// (the client area at it, as AsAsked and ClientArea both do), or the frame's corner at it whatever the
// gravity; offset moves the window further; onScreen: a frame whose corner is left of or above the
// work area is put in the area's corner instead, moved by corner (fluxbox as it maps a window puts
// it 2 px left of the corner); ontoArea: a frame reaching beyond the work area is moved just onto
// it (xfwm4, icewm and awesome as they map a window); fits: the client area is cut so that the
// frame fits the work area (jwm always, wm2 and pekwm as they map it).
enum class Placing
{
    AsAsked,
    ClientArea,
    FrameCorner
};
struct PlaceRule
{
    Placing placing = Placing::AsAsked;
    Point offset = {};
    bool onScreen = false;
    bool fits = false;
    bool ontoArea = false;
    Point corner = {};
};

// How and when a manager tells what it does, in ms of the clock (without a clock, at once).
struct ManagerTelling
{
    // What the manager's own configure says each time it places the window, beside the server's:
    // nothing, the truth, the client area 1 px off each way (a border it does not draw), or the
    // size asked for rather than the one given.
    enum class Own
    {
        None,
        Exact,
        Border,
        AskedSize
    } own = Own::None;
    // The frame is told this long after the map.
    int frameDelayMs = 0;
    // A second configure of the map, telling the place as mapped, this long after it; -1 none.
    int mapConfigureDelayMs = -1;
    // As it maps the window, the manager first puts it in the work area's corner, and where its
    // rule says this long after; -1: it puts it there at once.
    int passMs = -1;
    // A request is answered this long after it is made; -1: never (it moves nothing).
    int answerDelayMs = 0;
    // How it maximises: the place, size and state at once; in steps, stepMs apart (the frame to the
    // area's corner, then the size, then the state); or the state, and the place and size stepMs
    // after it.
    enum class Maximise
    {
        AtOnce,
        InSteps,
        StateFirst
    } maximise = Maximise::AtOnce;
    int stepMs = 100;
    // The frame drawn around a maximised window (the normal one when none).
    std::optional<FrameExtents> maximisedFrame;
    // Un-maximised, the window gets this size rather than the one it had (kwin's fallback).
    std::optional<Point> restoredSize;
    // The frame, the state, and the manager's own configures come up to this much later than
    // their time, drawn from seed, so that they reach the window in any order.
    int jitterMs = 0;
    unsigned seed = 0;
};

struct FakeMessageBox
{
    WindowId owner = 0;
    std::string text;
    std::string caption;
    std::uint32_t flags = 0;
    int answer = 0;                        // 0 until closed, or when it could not be shown
    WindowId window = 0;
};

class FakeDisplay
{
public:
    // clock may be null: timers then wait in real time.
    explicit FakeDisplay(ManualClock* clock = nullptr);
    ~FakeDisplay();
    FakeDisplay(const FakeDisplay&) = delete;
    FakeDisplay& operator=(const FakeDisplay&) = delete;

    // A window system on this display (null when FailOpen is set).
    std::unique_ptr<WindowSystem> CreateSystem(WindowStatus& status);
    std::unique_ptr<WindowSystem> CreateSystem();
    // WindowSystem::Open makes systems on this display until the display goes.
    void InstallAsFactory();

    // --- failures
    void FailOpen(bool fail);
    void FailNextWindowCreations(int count);
    void FailNextMessageBoxes(int count);

    // --- the script
    // Sends to the window; kMessageBoxWindow means the message box open at that moment.
    static constexpr WindowId kMessageBoxWindow = ~WindowId{0};
    void Send(WindowId window, WindowEventData data);
    void Then();
    void AdvanceClock(std::uint64_t ms);
    void Call(std::function<void()> step);

    // Helpers that script common input; times come from the clock when the event is read.
    void Key(WindowId window, std::uint32_t virtualKey, bool down, std::uint32_t modifiers = 0, bool wasDown = false);
    void Char(WindowId window, char16_t unit, std::uint32_t modifiers = 0);
    void Button(WindowId window, ButtonAction action, std::uint32_t button, Point position, std::uint32_t modifiers = 0);
    void Move(WindowId window, Point position, std::uint32_t buttons = 0);
    void Wheel(WindowId window, int axis, std::int32_t delta, Point position);
    void Close(WindowId window);
    void Expose(WindowId window, Rect rect);
    void Focus(WindowId window, bool gained);
    // The user or the window manager sizes the window where it stands.
    void Resize(WindowId window, std::int32_t width, std::int32_t height, SizeKind kind = SizeKind::Restored);
    // The user or the window manager moves and sizes the window.
    void Configure(WindowId window, Rect client, SizeKind kind = SizeKind::Restored);
    // The user drags the window there with a button held, and lets go that long after (on the
    // clock) it got there.
    void Drag(WindowId window, Rect client, int holdMs = 0);
    // The user presses a button where the pointer is (on a title bar) and lets go that long after.
    void HoldButton(int holdMs);

    // The loop may block on its descriptors for up to limitMs (0: never) before the fake gives up.
    void AllowRealWaits(int limitMs);
    // The waits counted toward the fake's limit start again from none (one display serving many
    // short runs, as a fuzz target's).
    void ForgetWaits();

    // --- screen state
    void SetDensity(int dpi);
    // A maximised window is made to fill the new work area.
    void SetScreen(Rect screen, Rect workArea);
    // The window manager draws every shown window in this frame from now on, and announces it to
    // windows not shown yet (unless AnnounceFrames(false)).
    void SetFrameExtents(FrameExtents extents);
    // Whether the manager tells a window's frame before it shows the window (openbox does, fluxbox
    // does not); it does unless told otherwise.
    void AnnounceFrames(bool announce);
    // How the manager tells what it does (at once, as its own configures say nothing, unless
    // told otherwise).
    void TellAs(const ManagerTelling& telling);
    // The manager maximises a shown window, or un-maximises it, as its maximise box would.
    void Maximise(WindowId window, bool maximise);
    // What the manager does from now on reaches the loop ms later than the display tells it (a
    // loop held up on a busy machine): meanwhile the window's geometry is pending
    // (INativeWindow::HasGeometryPending). Needs the clock; 0: read as told.
    void HoldDelivery(int ms);
    // Nothing scripted, and nothing the manager does, is still to be told.
    bool IsQuiet() const;
    // A manager that gives the window this client rectangle whatever the program asks for (a
    // tiling one): it answers every request with it. Nothing: requests are granted.
    void ImposeClientRect(WindowId window, std::optional<Rect> client);
    // How the manager puts a window as it maps it, and at each request after; both AsAsked unless
    // told otherwise.
    void PlaceRequests(PlaceRule atMap, PlaceRule afterMap);
    void SetPointer(Point screenPosition, std::uint32_t buttons);
    void SetKeyState(std::uint32_t virtualKey, bool down, bool toggled = false);
    // Which window is under the pointer (0: another program's); unset, the visible window
    // holding the pointer that was made last.
    void SetWindowUnderPointer(std::optional<WindowId> window);

    // --- records
    Point GetPointer() const;
    bool IsPointerVisible() const;
    const FakeWindow* FindWindow(WindowId id) const;
    // The time-out the loop last waited with (-1: none, until something wakes it).
    int GetLastWaitTimeout() const;
    // The name a cursor id was loaded by ("" for a made cursor, "UI_CURSOR_ARROW" for 0).
    std::string GetCursorName(CursorId id) const;
    // Answers for the next message boxes, in order: each presses the button with that answer
    // (or closes the box when it has none).
    void AnswerMessageBoxes(std::vector<int> answers);
    const std::vector<FakeMessageBox>& GetMessageBoxes() const;
    // The box window's client size and where its buttons are: 300 x 120, buttons of 80 x 24 at
    // y 84, x 10 + 90 * index.
    static Rect MessageBoxButtonRect(int index);
    int GetMessageBoxPaints() const;

    struct State;

private:
    void Release(int holdMs);

    std::shared_ptr<State> m_state;
};

} // namespace VX::Platform::Testing
