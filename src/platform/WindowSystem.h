#pragma once
// The window system: one event loop and its windows, on the thread that opened it (the UI
// thread). Post, Wake and Window::Invalidate may be called from any thread; everything else
// only on the UI thread.
//
// The loop's rules, the same for every backend:
// - Ready work runs in this order: posted tasks (first posted, first run), input and window
//   events, painting of invalid windows, due timers, ready watched descriptors.
// - When nothing is ready the loop runs an idle period: the idle handler with the counts 0, 1
//   and 2, the next only while the handler asks for more and nothing became ready; then it
//   waits. Every task, event, tick or descriptor restarts the idle period except painting and a
//   pointer move to the place of the last move.
// - Quit ends Run only when no task, event or painting is left.
// - A modal loop (RunModal) disables the owner, shows the window at its first idle call, drives
//   the window's OnKickIdle instead of the idle handler, ends at EndModal, and gives up with -1
//   at a quit, which stays pending for the loops outside it; the owner is enabled again and,
//   when the window was active, activated.
// - A message box runs a loop with no idle period in which painting, tasks and timers go on
//   but input reaches only the box.
// - A wait (RunUntil) is such a loop in which input reaches no window, as while another
//   program's dialog stands over ours.
// - Presses of one button within kDoubleClickMs and kDoubleClickDistance become a double click.

#include "platform/MessageBox.h"
#include "platform/Window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace VX::Platform
{

namespace Detail
{
class IWindowBackend;
struct KeyState;
} // namespace Detail

// From this density up everything is drawn twice as large: the program's larger skin and the
// message box follow the same rule.
inline constexpr int kHighDensity = 160;
inline int WindowScaleForDensity(int dotsPerInch)
{
    return dotsPerInch < kHighDensity ? 1 : 2;
}

using TimerId = std::uint64_t;
using WatchId = std::uint64_t;

class WindowSystem
{
public:
    // Opens the display through the installed factory (the X11 backend unless a test installed
    // another); null with the reason when it cannot.
    static std::unique_ptr<WindowSystem> Open(WindowStatus& status);
    using Factory = std::function<std::unique_ptr<WindowSystem>(WindowStatus&)>;
    // Null restores the X11 backend. Answers the factory installed before.
    static Factory InstallFactory(Factory factory);
    // The window system opened last and not yet destroyed, or null.
    static WindowSystem* GetCurrent();

    // A system on backend; null with WakeUnavailable when the loop's wake-up descriptor cannot
    // be made, as without it work from other threads would wait for the next event.
    static std::unique_ptr<WindowSystem> Create(std::unique_ptr<Detail::IWindowBackend> backend,
                                                WindowStatus& status);
    ~WindowSystem();
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;

    // --- any thread
    void Post(std::function<void()> task);
    void Wake();
    // Wakes the current system's loop when called on another thread than its UI thread, so that
    // the loop looks again at what it waits for (a timer that ticks only while wanted).
    static void WakeCurrentFromOtherThread();
    bool IsUiThread() const;

    // --- windows
    WindowStatus CreateWindow(const WindowOptions& options, IWindowEvents& events, std::unique_ptr<Window>& window);
    Window* FindWindow(WindowId id) const;
    Window* GetFocusWindow() const;
    Window* GetCaptureWindow() const;

    // --- the loop
    // Called when nothing is ready, with the count of the pass in its idle period (0, 1, 2);
    // answers whether it wants another pass.
    void SetIdleHandler(std::function<bool(int count)> handler);
    // Runs until Quit has taken effect; answers the code given to Quit.
    int Run();
    void Quit(int code = 0);
    bool IsQuitPending() const { return m_quitPending; }
    // The innermost loop running has idle passes: false inside a message box or a wait.
    bool RunsIdlePasses() const;
    // True when the last idle period ended at its pass limit with the handler asking for more.
    bool IsIdleUnfinished() const;
    // Runs what is ready now, without idle periods and without waiting.
    void RunPending();

    // Runs a wait until done answers true (asked after each piece of work); false when a quit
    // ended it first, and the quit stays pending for the loops outside.
    bool RunUntil(const std::function<bool()>& done);

    int RunModal(Window& window);
    // Ends the window's modal loop with the result; false when it runs none.
    bool EndModal(Window& window, int result);

    // Shows a box over owner (may be null) and answers the chosen button's id; 0 when no box
    // could be shown.
    int ShowMessageBox(Window* owner, std::string_view text, std::string_view caption, std::uint32_t flags);
    bool IsMessageBoxOpen() const;

    // period in ms (at least 1); the first tick comes one period from now. With wanted, the
    // timer ticks only while wanted answers true, asked before each wait and each look at the
    // timers; found wanted again, it ticks one period later.
    TimerId StartTimer(std::uint32_t periodMs, std::function<void()> tick, std::function<bool()> wanted = {});
    void StopTimer(TimerId id);
    // Calls ready when fd can be read (or has hung up) until unwatched.
    WatchId WatchDescriptor(int fd, std::function<void()> ready);
    void UnwatchDescriptor(WatchId id);

    // SIGTERM, SIGINT and SIGHUP become a call of handler on the UI thread. The signal handlers
    // stay installed for the process; a later call replaces the handler.
    bool CatchTerminationSignals(std::function<void()> handler);

    // --- the screen
    // Pixels per inch: Xft.dpi, else the screen's physical size, else 96. Any thread.
    int GetDensity();
    Rect GetScreenRect();
    Rect GetWorkArea();
    Point GetPointerPosition();
    bool SetPointerPosition(Point screenPosition);
    // A display count, as the framework's callers expect: showing adds one, hiding takes one,
    // and the pointer shows while the count is 0 or more. Answers the new count.
    int ShowPointer(bool show);
    std::uint32_t GetPointerButtons();
    // The window of this system under the pointer; null over another program's window or none.
    Window* GetWindowUnderPointer();
    bool IsKeyDown(std::uint32_t virtualKey);
    bool IsKeyToggled(std::uint32_t virtualKey);

    // --- cursors
    CursorId LoadCursor(std::string_view name);
    CursorId CreateCursor(const IconImage& image, Point hotSpot);

    struct State;

private:
    friend class Window;
    struct Frame;
    enum class Item;

    WindowSystem(std::unique_ptr<Detail::IWindowBackend> backend, int wakeFd);

    void Unregister(Window& window);
    void AddInvalid(WindowId id, const Rect& rect);
    void AddInvalidHere(Window& window, const Rect& rect);
    bool PaintWindow(Window& window);
    void ChangeFocus(WindowId id);
    void ChangeCapture(WindowId id);

    int RunFrame(Frame& frame);
    bool FrameEnded(Frame& frame);
    Item RunOneReady(bool look = true);
    bool TakeInbox();
    void Collect();
    bool DispatchEvent(WindowEvent& event);
    bool FireDueTimer();
    bool PollDescriptors(int timeoutMs);
    int NextTimeout();

    std::unique_ptr<Detail::IWindowBackend> m_backend;
    std::unique_ptr<State> m_state;
    bool m_quitPending = false;
    int m_quitCode = 0;
    int m_pointerCount = 0; // UI thread
};

} // namespace VX::Platform
