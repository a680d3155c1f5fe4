/*
 * Runs the UI thread's event loop on top of a window backend. Each turn handles one ready thing,
 * in a fixed order: posted tasks, backend events, painting, timers, then watched descriptors. The
 * main, modal, message box and wait loops are all the same RunFrame, nested through a stack of
 * Frame records that says who gets input and which loop must end. Other threads hand over tasks
 * and invalid rectangles through a locked inbox and wake the loop through an eventfd. Handlers may
 * destroy windows, so code that continues after calling one looks windows up again by id.
 */
#include "platform/WindowSystem.h"

#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/detail/WindowBackend.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <thread>

namespace VX::Platform
{

namespace Detail
{
// The default factory: the X11 backend.
std::unique_ptr<WindowSystem> OpenX11WindowSystem(WindowStatus& status);
} // namespace Detail

// What one turn of the loop did. RunFrame uses it to decide whether to sleep, run an idle pass or
// start the idle passes over.
enum class WindowSystem::Item
{
    None,          // nothing was ready
    Quiet,         // work that does not end idleness (painting, a move to the same place, dropped input)
    RestartsIdle
};

// One running loop. It lives on the stack of the function that runs it, and State::frames holds a
// pointer to it while RunFrame is active, innermost last.
struct WindowSystem::Frame
{
    enum class Kind
    {
        Main,
        Modal,
        MessageBox,
        Wait
    };
    Kind kind = Kind::Main;
    WindowId window = 0;
    // Set from inside a handler or by FrameEnded; the loop notices at its next turn, after any
    // loops nested in it have returned.
    bool ended = false;
    // For a modal loop the value given to EndModal, for a wait 1 once its condition held, and -1
    // when the loop's window went away first.
    int result = 0;
    // Set at a modal loop's first idle pass, so that its window is shown automatically at most
    // once.
    bool showChecked = false;
    MessageBoxModel* model = nullptr;
    // Points at the caller's function, which outlives the frame because RunUntil does not return
    // before the loop does.
    const std::function<bool()>* done = nullptr;
};

namespace
{
std::mutex g_factoryLock;
WindowSystem::Factory g_factory;
// Atomic so that GetCurrent can read it without g_currentLock.
std::atomic<WindowSystem*> g_current{nullptr};
// Held while the current system changes, so a wake from another thread never reaches one that
// is being destroyed.
std::mutex g_currentLock;

// The self-pipe of the termination signals, made once for the process.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, where very little may be called; write is allowed. The real work happens
// later in the loop, when the pipe's read end becomes ready.
void OnTerminationSignal(int)
{
    // The signal may land between a failing call and the code that reads errno, so its value is
    // put back.
    const int saved = errno;
    const char byte = 1;
    // The pipe does not block. If it is full the byte is dropped, which loses nothing: the unread
    // bytes already make it readable.
    [[maybe_unused]] auto written = write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

bool MakeSignalPipe()
{
    // A static initialiser runs once even when threads race here. A failure is remembered too, so
    // later calls also return false.
    static const bool made = [] {
        if (pipe2(g_signalPipe, O_NONBLOCK | O_CLOEXEC) != 0)
            return false;
        struct sigaction action{};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        // The handlers go in after the pipe exists, so the first signal already finds a valid
        // descriptor to write to.
        for (int signal : {SIGTERM, SIGINT, SIGHUP})
            sigaction(signal, &action, nullptr);
        return true;
    }();
    return made;
}

Rect ClipToSize(const Rect& rect, Point size)
{
    return Intersect(rect, Rect{0, 0, size.x, size.y});
}

// Adds rect to a short list of rectangles; a long list becomes its bounding rectangle.
void AddRect(std::vector<Rect>& rects, const Rect& rect)
{
    if (rect.IsEmpty())
        return;
    // An intersection equal to rect means r already covers it, so there is nothing to add.
    for (const Rect& r : rects)
        if (Intersect(r, rect) == rect)
            return;
    // The other way round: entries that the new rectangle covers are dropped before it goes in.
    std::erase_if(rects, [&](const Rect& r) { return Intersect(r, rect) == r; });
    rects.push_back(rect);
    // The 33rd rectangle folds the list into one, trading some extra painting for a bounded list.
    if (rects.size() > 32)
    {
        Rect bounds;
        for (const Rect& r : rects)
            bounds = Union(bounds, r);
        rects.assign(1, bounds);
    }
}
} // namespace

struct WindowSystem::State final : Detail::IBackendHost
{
    explicit State(WindowSystem& system) : self(system) {}

    // Only the innermost loop counts. Under a message box its own window alone gets input, and
    // during a wait no window does. A modal loop needs no case here, because RunModal disables the
    // owner.
    bool AcceptsInput(WindowId id) const override
    {
        Window* window = self.FindWindow(id);
        if (!window || !window->IsEnabled())
            return false;
        if (!frames.empty() && frames.back()->kind == Frame::Kind::MessageBox)
            return frames.back()->window == id;
        if (!frames.empty() && frames.back()->kind == Frame::Kind::Wait)
            return false;
        return true;
    }
    bool HasFocus(WindowId id) const override { return focus == id && id != 0; }

    WindowSystem& self;
    // The thread that constructs the system becomes its UI thread.
    std::thread::id uiThread = std::this_thread::get_id();

    // Shared with other threads.
    std::mutex inboxLock;
    std::deque<std::function<void()>> inboxTasks;
    std::vector<std::pair<WindowId, Rect>> inboxRects;
    // True from the first Wake until TakeInbox. While it is set further wakes skip the write, so a
    // burst of posts costs one system call.
    std::atomic<bool> wakePending{false};
    int wakeFd = -1;

    // UI thread only.
    std::deque<std::function<void()>> tasks;
    std::deque<WindowEvent> events;
    // Not owned: CreateWindow's caller holds the window, and Unregister takes the entry out.
    std::map<WindowId, Window*> windows;
    // Ids start at 1, so 0 can stand for no window in focus, capture and Frame::window.
    WindowId nextWindow = 1;
    WindowId focus = 0;
    WindowId capture = 0;
    std::function<bool(int)> idleHandler;
    // Whether the last round of idle passes stopped while its handler still asked for more.
    bool idleUnfinished = false;
    std::vector<Frame*> frames;

    struct Timer
    {
        TimerId id;
        std::uint32_t period;
        // In GetTickCount64 milliseconds, like the now passed to IsLive.
        std::uint64_t due;
        std::function<void()> tick;
        // Optional condition; while it returns false the timer is paused and does not limit how
        // long the loop sleeps.
        std::function<bool()> wanted;
        bool paused = false;

        // Whether the timer ticks now; one found wanted after a pause starts a new period.
        bool IsLive(std::uint64_t now)
        {
            if (!wanted)
                return true;
            if (!wanted())
            {
                paused = true;
                return false;
            }
            if (paused)
            {
                paused = false;
                // Without this a timer paused for long would tick at once. With a period of 500,
                // one found wanted again at 10000 is next due at 10500.
                due = now + period;
            }
            return true;
        }
    };
    std::vector<Timer> timers;
    TimerId nextTimer = 1;

    struct Watch
    {
        WatchId id;
        int fd;
        std::function<void()> ready;
    };
    std::vector<Watch> watches;
    // Ids rather than pointers, because a callback may add or remove watches while others are
    // still queued.
    std::deque<WatchId> readyWatches;
    WatchId nextWatch = 1;
    // Rebuilt for each poll: entry 0 is wakeFd and entry i belongs to watches[i - 1].
    std::vector<pollfd> pollSet;

    WatchId signalWatch = 0;
    std::function<void()> signalHandler;

    struct LastPress
    {
        bool valid = false;
        WindowId window = 0;
        std::uint32_t button = 0;
        std::uint32_t time = 0;
        Point position;
    } lastPress;
    bool hasLastMove = false;
    WindowId lastMoveWindow = 0;
    Point lastMove;
};

const char* WindowStatusText(WindowStatus status)
{
    switch (status)
    {
    case WindowStatus::Ok: return "ok";
    case WindowStatus::DisplayUnavailable: return "no display could be opened";
    case WindowStatus::CreateFailed: return "the window could not be created";
    case WindowStatus::InvalidArgument: return "invalid argument";
    case WindowStatus::NotUiThread: return "not called on the UI thread";
    case WindowStatus::WakeUnavailable: return "the event loop's wake-up descriptor could not be made";
    }
    return "unknown";
}

std::unique_ptr<WindowSystem> WindowSystem::Open(WindowStatus& status)
{
    // The factory is copied under the lock but called outside it, so a factory that calls
    // InstallFactory itself does not deadlock.
    Factory factory;
    {
        std::lock_guard lock(g_factoryLock);
        factory = g_factory;
    }
    status = WindowStatus::Ok;
    auto system = factory ? factory(status) : Detail::OpenX11WindowSystem(status);
    // A factory may return nothing without giving a reason; the caller still gets a status other
    // than Ok.
    if (!system && status == WindowStatus::Ok)
        status = WindowStatus::DisplayUnavailable;
    return system;
}

WindowSystem::Factory WindowSystem::InstallFactory(Factory factory)
{
    std::lock_guard lock(g_factoryLock);
    // After the swap the parameter holds the previous factory, which the caller can install again
    // later.
    std::swap(g_factory, factory);
    return factory;
}

WindowSystem* WindowSystem::GetCurrent()
{
    return g_current.load();
}

std::unique_ptr<WindowSystem> WindowSystem::Create(std::unique_ptr<Detail::IWindowBackend> backend,
                                                  WindowStatus& status)
{
    // A pipe would fail for the same reasons (no descriptor free, no memory), so there is no
    // second choice to fall back on.
    const int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0)
    {
        GetDebugOutput()->WriteToDebugger("WindowSystem: no wake-up descriptor\n");
        status = WindowStatus::WakeUnavailable;
        return nullptr;
    }
    status = WindowStatus::Ok;
    return std::unique_ptr<WindowSystem>(new WindowSystem(std::move(backend), wakeFd));
}

WindowSystem::WindowSystem(std::unique_ptr<Detail::IWindowBackend> backend, int wakeFd)
    : m_backend(std::move(backend)), m_state(std::make_unique<State>(*this))
{
    // The state is complete and the backend attached before g_current is set, so another thread
    // that finds this system can wake it at once.
    m_state->wakeFd = wakeFd;
    m_backend->Attach(*m_state);
    std::lock_guard lock(g_currentLock);
    g_current.store(this);
}

// The order matters: leave g_current first, so no other thread can still wake this system through
// it, then destroy the backend while the state it was attached to exists, and close the descriptor
// last.
WindowSystem::~WindowSystem()
{
    if (!m_state->windows.empty())
        GetDebugOutput()->WriteToDebugger("WindowSystem: destroyed while windows are open\n");
    if (m_state->signalWatch)
        UnwatchDescriptor(m_state->signalWatch);
    {
        std::lock_guard lock(g_currentLock);
        WindowSystem* self = this;
        // Clears the pointer only if it still names this system; one created later stays current.
        g_current.compare_exchange_strong(self, nullptr);
    }
    m_backend.reset();
    close(m_state->wakeFd);
}

// --- any thread

void WindowSystem::Post(std::function<void()> task)
{
    {
        // The task is queued before the wake, so a loop that sees the wake also finds the task.
        // Tasks run in posting order on the UI thread, even when posted from it.
        std::lock_guard lock(m_state->inboxLock);
        m_state->inboxTasks.push_back(std::move(task));
    }
    Wake();
}

void WindowSystem::Wake()
{
    // Whoever turns the flag from false to true does the write; for everyone else a wake is
    // already on its way.
    if (!m_state->wakePending.exchange(true))
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = write(m_state->wakeFd, &one, sizeof one);
    }
}

void WindowSystem::WakeCurrentFromOtherThread()
{
    // A cheap way out without the lock. The pointer is read again below, since the system may have
    // gone in between.
    if (!g_current.load())
        return;
    std::lock_guard lock(g_currentLock);
    if (WindowSystem* system = g_current.load(); system && !system->IsUiThread())
        system->Wake();
}

bool WindowSystem::IsUiThread() const
{
    return std::this_thread::get_id() == m_state->uiThread;
}

// Takes an id instead of a window, so a rectangle for a window destroyed in the meantime is simply
// dropped by TakeInbox.
void WindowSystem::AddInvalid(WindowId id, const Rect& rect)
{
    {
        std::lock_guard lock(m_state->inboxLock);
        m_state->inboxRects.emplace_back(id, rect);
    }
    Wake();
}

// Changes the window's list directly and without a lock, so it belongs on the UI thread;
// AddInvalid is the way in from elsewhere.
void WindowSystem::AddInvalidHere(Window& window, const Rect& rect)
{
    AddRect(window.m_invalid, ClipToSize(rect, window.m_size));
}

// Clear the flag before taking, so that whatever is posted after the take wakes the loop again.
bool WindowSystem::TakeInbox()
{
    if (!m_state->wakePending.load())
        return false;
    m_state->wakePending.store(false);
    std::deque<std::function<void()>> tasks;
    std::vector<std::pair<WindowId, Rect>> rects;
    {
        // Swapping keeps the lock short: posting threads do not wait while the contents are sorted
        // out below.
        std::lock_guard lock(m_state->inboxLock);
        tasks.swap(m_state->inboxTasks);
        rects.swap(m_state->inboxRects);
    }
    for (auto& task : tasks)
        m_state->tasks.push_back(std::move(task));
    for (const auto& [id, rect] : rects)
        if (Window* window = FindWindow(id))
            AddRect(window->m_invalid, ClipToSize(rect, window->m_size));
    return true;
}

// --- windows

WindowStatus WindowSystem::CreateWindow(const WindowOptions& options, IWindowEvents& events,
                                        std::unique_ptr<Window>& window)
{
    // Destroys whatever the caller's pointer still held, and leaves it empty on every failure.
    window.reset();
    if (!IsUiThread())
        return WindowStatus::NotUiThread;
    // Ids are counted per system, so an owner from another one could be mistaken for an unrelated
    // window here.
    if (options.owner && &options.owner->GetSystem() != this)
        return WindowStatus::InvalidArgument;
    WindowOptions clamped = options;
    clamped.rect = ClampWindowRect(options.rect);
    // The id is used up even if creation fails, so a late event for the failed window cannot reach
    // the next one.
    const WindowId id = m_state->nextWindow++;
    std::unique_ptr<Detail::INativeWindow> native;
    const WindowStatus status = m_backend->CreateWindow(id, clamped, native);
    if (status != WindowStatus::Ok)
        return status;
    if (!native)
        return WindowStatus::CreateFailed;
    window.reset(new Window(*this, id, clamped, events, std::move(native)));
    m_state->windows.emplace(id, window.get());
    return WindowStatus::Ok;
}

Window* WindowSystem::FindWindow(WindowId id) const
{
    auto it = m_state->windows.find(id);
    return it == m_state->windows.end() ? nullptr : it->second;
}

Window* WindowSystem::GetFocusWindow() const
{
    return FindWindow(m_state->focus);
}

Window* WindowSystem::GetCaptureWindow() const
{
    return FindWindow(m_state->capture);
}

// Removes every trace of the window's id, so that focus, capture, double-click and move tracking
// do not refer to a window that is gone.
void WindowSystem::Unregister(Window& window)
{
    const WindowId id = window.m_id;
    m_state->windows.erase(id);
    if (m_state->focus == id)
        m_state->focus = 0;
    if (m_state->capture == id)
        m_state->capture = 0;
    if (m_state->lastPress.window == id)
        m_state->lastPress.valid = false;
    if (m_state->lastMoveWindow == id)
        m_state->hasLastMove = false;
    // Loops that ran for this window have nothing left to wait for; they return -1 unless they had
    // already been given a result.
    for (Frame* frame : m_state->frames)
        if (frame->window == id && !frame->ended)
        {
            frame->ended = true;
            frame->result = -1;
        }
}

// The handlers may destroy windows or move the focus again; look each window up afresh.
void WindowSystem::ChangeFocus(WindowId id)
{
    const WindowId old = m_state->focus;
    if (old == id)
        return;
    // Stored before any handler runs, so a handler that asks sees the new focus. The old window
    // then hears OnFocus and OnActivate with false, and the new one OnActivate and OnFocus with
    // true.
    m_state->focus = id;
    if (Window* window = FindWindow(old))
        window->m_events.OnFocus(false);
    // If OnFocus moved the focus back to the old window, it must not be told that it is inactive.
    if (Window* window = FindWindow(old); window && m_state->focus != old)
        window->m_events.OnActivate(false);
    if (Window* window = FindWindow(id); window && m_state->focus == id)
        window->m_events.OnActivate(true);
    if (Window* window = FindWindow(id); window && m_state->focus == id)
        window->m_events.OnFocus(true);
}

void WindowSystem::ChangeCapture(WindowId id)
{
    const WindowId old = m_state->capture;
    // The new holder is recorded before the old one is told, so GetCaptureWindow is already right
    // inside OnCaptureLost.
    m_state->capture = id;
    if (old != id)
        if (Window* window = FindWindow(old))
            window->m_events.OnCaptureLost();
}

bool WindowSystem::PaintWindow(Window& window)
{
    if (!window.m_visible || window.m_invalid.empty())
        return false;
    PaintEvent paint;
    for (const Rect& rect : window.m_invalid)
    {
        // Clipped a second time, because the window may have shrunk since the rectangle was added.
        const Rect clipped = ClipToSize(rect, window.m_size);
        if (clipped.IsEmpty())
            continue;
        paint.rects.push_back(clipped);
        paint.bounds = Union(paint.bounds, clipped);
    }
    // Cleared before OnPaint, so anything the handler invalidates is kept for a next paint.
    window.m_invalid.clear();
    if (paint.rects.empty())
        return false;
    window.m_events.OnPaint(paint);
    return true;
}

// --- the loop

void WindowSystem::SetIdleHandler(std::function<bool(int)> handler)
{
    m_state->idleHandler = std::move(handler);
}

int WindowSystem::Run()
{
    Frame frame;
    return RunFrame(frame);
}

// Just records the request. RunFrame acts on it once a turn finds nothing ready, so work already
// queued is handled first.
void WindowSystem::Quit(int code)
{
    m_quitPending = true;
    m_quitCode = code;
}

// Handles ready work until a turn finds none, without idle passes. A pending quit is left for the
// loops.
void WindowSystem::RunPending()
{
    while (RunOneReady() != Item::None)
    {
    }
}

// Asked before every turn, so a condition that already holds ends a wait before anything is
// dispatched, and a wait's function is called once per turn.
bool WindowSystem::FrameEnded(Frame& frame)
{
    if (frame.ended)
        return true;
    if (frame.kind == Frame::Kind::MessageBox && frame.model->GetAnswer() != 0)
    {
        frame.ended = true;
        frame.result = frame.model->GetAnswer();
    }
    if (frame.kind == Frame::Kind::Wait && (*frame.done)())
    {
        frame.ended = true;
        frame.result = 1;
    }
    return frame.ended;
}

int WindowSystem::RunFrame(Frame& frame)
{
    m_state->frames.push_back(&frame);
    // Takes the frame off the stack on every way out, exceptions included; a pointer left behind
    // would refer to a dead local.
    struct Pop
    {
        std::vector<Frame*>& frames;
        ~Pop() { frames.pop_back(); }
    } pop{m_state->frames};

    const bool idles = frame.kind != Frame::Kind::MessageBox && frame.kind != Frame::Kind::Wait;
    bool idle = idles;
    int count = 0;
    for (;;)
    {
        if (FrameEnded(frame))
            return frame.result;
        // Looking at the descriptors without waiting only pays before an idle pass (or a quit);
        // otherwise the wait that follows looks at them anyway.
        const Item item = RunOneReady(idle || m_quitPending);
        // Real work starts a fresh round of idle passes, in loops that have them.
        if (item == Item::RestartsIdle)
        {
            idle = idles;
            count = 0;
            continue;
        }
        // Quiet work leaves idle and count as they are; otherwise a repaint caused by an idle pass
        // would start the passes over for ever.
        if (item == Item::Quiet)
            continue;

        if (m_quitPending)
        {
            switch (frame.kind)
            {
            case Frame::Kind::Main:
                // The outermost kind of loop consumes the quit, so a later Run starts without one.
                m_quitPending = false;
                return m_quitCode;
            case Frame::Kind::Modal:
            case Frame::Kind::Wait:
                return -1; // the quit stays pending for the loops outside
            case Frame::Kind::MessageBox:
                // Closing the model settles the box's answer. The quit stays pending here as well,
                // and reaches the loop around the box.
                frame.model->Close();
                return frame.model->GetAnswer();
            }
        }
        if (idle)
        {
            bool more = false;
            if (frame.kind == Frame::Kind::Main)
                more = m_state->idleHandler && m_state->idleHandler(count);
            else if (Window* window = FindWindow(frame.window))
            {
                // A modal window that nobody has shown by its first idle pass is shown now, after
                // the work queued by its creation is done.
                if (!frame.showChecked)
                {
                    frame.showChecked = true;
                    if (!window->IsVisible())
                    {
                        window->Show(ShowCommand::ShowNormal);
                        // Showing runs handlers that may destroy the window, hence the new lookup
                        // here and before OnKickIdle.
                        if ((window = FindWindow(frame.window)) != nullptr)
                            window->Update();
                    }
                }
                if ((window = FindWindow(frame.window)) != nullptr)
                    more = window->m_events.OnKickIdle(count);
            }
            ++count;
            // At most three passes, with counts 0, 1 and 2: the third raises count to 3 and ends
            // the round even if the handler wants more. Ready work is handled between passes,
            // since each goes back through RunOneReady.
            if (!more || count > 2)
            {
                idle = false;
                m_state->idleUnfinished = more;
            }
            continue;
        }
        // Nothing is ready and idling is done: sleep until a descriptor, a wake or the next timer.
        PollDescriptors(NextTimeout());
    }
}

// Handles at most one thing and returns, so RunFrame can check for the end of its loop in between.
// look also polls the descriptors without waiting.
WindowSystem::Item WindowSystem::RunOneReady(bool look)
{
    TakeInbox();
    State& s = *m_state;
    if (!s.tasks.empty())
    {
        // Taken off the queue before it runs: the task may start a nested loop, which must go on
        // with the next task, not this one.
        auto task = std::move(s.tasks.front());
        s.tasks.pop_front();
        if (task)
            task();
        return Item::RestartsIdle;
    }
    if (s.events.empty())
        Collect();
    if (!s.events.empty())
    {
        WindowEvent event = std::move(s.events.front());
        s.events.pop_front();
        return DispatchEvent(event) ? Item::RestartsIdle : Item::Quiet;
    }
    // Returns right after one paint, because OnPaint may destroy windows and so invalidate this
    // iteration.
    for (auto& [id, window] : s.windows)
        if (window->m_visible && !window->m_invalid.empty())
            if (PaintWindow(*window))
                return Item::Quiet;
    if (FireDueTimer())
        return Item::RestartsIdle;
    if (s.readyWatches.empty() && look)
        PollDescriptors(0);
    while (!s.readyWatches.empty())
    {
        const WatchId id = s.readyWatches.front();
        s.readyWatches.pop_front();
        auto it = std::find_if(s.watches.begin(), s.watches.end(), [&](const auto& w) { return w.id == id; });
        if (it == s.watches.end())
            continue;
        // A copy, because the callback may unwatch itself, which destroys the stored function
        // while it is running.
        auto ready = it->ready;
        ready();
        return Item::RestartsIdle;
    }
    // The poll may have found events or a wake-up.
    if (s.wakePending.load())
        return Item::Quiet;
    if (look)
        Collect();
    // New events are left for the next turn; Quiet brings RunFrame back for them without sleeping.
    return s.events.empty() ? Item::None : Item::Quiet;
}

void WindowSystem::Collect()
{
    // A local list: collecting may run a nested loop that collects too.
    std::vector<WindowEvent> collected;
    m_backend->CollectEvents(collected);
    for (auto& event : collected)
        m_state->events.push_back(std::move(event));
}

namespace
{
// Joins several lambdas into one callable, so std::visit can pick the one that matches the event's
// type.
template <class... F>
struct Overload : F...
{
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;
} // namespace

// Returns whether the event ends idleness. Events for a window that is gone are dropped.
bool WindowSystem::DispatchEvent(WindowEvent& event)
{
    Window* window = FindWindow(event.window);
    if (!window)
        return false;
    State& s = *m_state;
    const WindowId id = event.window;
    IWindowEvents& sink = window->m_events;
    // Checked by the input events only. Focus, size, expose and similar events must get through to
    // disabled windows too, or their state would go stale.
    const bool input = s.AcceptsInput(id);

    return std::visit(
        Overload{
            [&](KeyEvent& e) {
                if (!input)
                    return false;
                sink.OnKey(e);
                return true;
            },
            [&](CharEvent& e) {
                if (!input)
                    return false;
                sink.OnChar(e);
                return true;
            },
            [&](ButtonEvent& e) {
                if (!input)
                    return false;
                if (e.action == ButtonAction::Press)
                {
                    auto& last = s.lastPress;
                    // The subtraction is unsigned, so it survives the wrap of the 32-bit time:
                    // presses at 4294967290 and 4 are 10 apart.
                    const bool twice = last.valid && last.window == id && last.button == e.button &&
                                       e.time - last.time <= kDoubleClickMs &&
                                       std::abs(e.position.x - last.position.x) <= kDoubleClickDistance &&
                                       std::abs(e.position.y - last.position.y) <= kDoubleClickDistance;
                    if (twice)
                    {
                        e.action = ButtonAction::DoubleClick;
                        // Forgets the pair, so a third quick press is a plain press and not
                        // another double click.
                        last.valid = false;
                    }
                    else
                        last = {true, id, e.button, e.time, e.position};
                }
                sink.OnButton(e);
                return true;
            },
            [&](PointerMoveEvent& e) {
                if (!input)
                    return false;
                // A repeated move to the same place is still delivered, but does not restart the
                // idle passes.
                const bool same = s.hasLastMove && s.lastMoveWindow == id && s.lastMove == e.position;
                s.hasLastMove = true;
                s.lastMoveWindow = id;
                s.lastMove = e.position;
                sink.OnPointerMove(e);
                return !same;
            },
            [&](PointerLeaveEvent&) {
                if (!input)
                    return false;
                sink.OnPointerLeave();
                return true;
            },
            [&](WheelEvent& e) {
                if (!input)
                    return false;
                sink.OnWheel(e);
                return true;
            },
            [&](CloseRequestEvent&) {
                if (!input)
                    return false;
                sink.OnCloseRequest();
                return true;
            },
            [&](FocusEvent& e) {
                // A loss counts only for the window that has the focus. If the gain of the next
                // window arrives first, the late loss of the old one changes nothing.
                if (e.gained)
                    ChangeFocus(id);
                else if (s.focus == id)
                    ChangeFocus(0);
                return true;
            },
            [&](SizeEvent& e) { return window->OnSizeEvent(e); },
            [&](MoveEvent& e) { return window->OnMoveEvent(e); },
            [&](ConfigureEvent& e) { return window->OnConfigure(e); },
            [&](FrameEvent& e) { return window->OnFrame(e); },
            [&](ExposeEvent& e) {
                AddRect(window->m_invalid, ClipToSize(e.rect, window->m_size));
                return false;
            },
            [&](DisplayChangeEvent&) {
                sink.OnDisplayChange();
                return true;
            },
        },
        event.data);
}

// Ticks the one timer that is most overdue. Its next due time counts from now: with a period of
// 100, one due at 1000 but reached at 1350 ticks once and is next due at 1450.
bool WindowSystem::FireDueTimer()
{
    auto& timers = m_state->timers;
    if (timers.empty())
        return false;
    const std::uint64_t now = GetTickCount64();
    State::Timer* due = nullptr;
    // IsLive is asked for every timer, so pauses are noticed even on those not due. It calls
    // wanted while the list is being walked, so wanted must not start or stop timers.
    for (auto& timer : timers)
        if (timer.IsLive(now) && (!due || timer.due < due->due))
            due = &timer;
    if (!due || due->due > now)
        return false;
    // A late timer ticks once, not once for every period it missed.
    due->due = now + due->period;
    // A copy, because the tick may stop its own timer. The due time has already moved on, so a
    // nested loop inside the tick does not fire it again at once.
    auto tick = due->tick;
    if (tick)
        tick();
    return true;
}

bool WindowSystem::IsIdleUnfinished() const
{
    return m_state->idleUnfinished;
}

// Gives the time to sleep in milliseconds: -1 for no limit, 0 when a timer is due. If all timers
// are paused the sleep has no limit, and wanted is asked again after something else wakes the
// loop.
int WindowSystem::NextTimeout()
{
    auto& timers = m_state->timers;
    if (timers.empty())
        return -1;
    const std::uint64_t now = GetTickCount64();
    std::uint64_t next = UINT64_MAX;
    for (auto& timer : timers)
        if (timer.IsLive(now))
            next = std::min(next, timer.due);
    if (next == UINT64_MAX)
        return -1;
    if (next <= now)
        return 0;
    // Capped at a minute, which keeps the value well inside an int. Waking early does no harm: a
    // timer due in 90000 gives 60000, and then the remaining 30000.
    return static_cast<int>(std::min<std::uint64_t>(next - now, 60000));
}

bool WindowSystem::PollDescriptors(int timeoutMs)
{
    State& s = *m_state;
    s.pollSet.clear();
    s.pollSet.push_back({s.wakeFd, POLLIN, 0});
    for (const auto& watch : s.watches)
        s.pollSet.push_back({watch.fd, POLLIN, 0});
    // A wake-up that came after the last look must not be slept through.
    if (timeoutMs != 0 && s.wakePending.load())
        timeoutMs = 0;
    m_backend->Wait(s.pollSet, timeoutMs);
    bool any = false;
    if (s.pollSet[0].revents & POLLIN)
    {
        // Reading resets the eventfd's counter; otherwise every later poll would return at once.
        // wakePending stays set, and tells TakeInbox to look.
        std::uint64_t value = 0;
        [[maybe_unused]] auto read = ::read(s.wakeFd, &value, sizeof value);
    }
    // A hang-up or error counts as ready too, so the callback gets to find out that the other end
    // is gone.
    for (std::size_t i = 1; i < s.pollSet.size(); ++i)
        if (s.pollSet[i].revents & (POLLIN | POLLHUP | POLLERR))
        {
            const WatchId id = s.watches[i - 1].id;
            // A descriptor stays readable until its callback runs, so repeated polls would
            // otherwise queue it several times.
            if (std::find(s.readyWatches.begin(), s.readyWatches.end(), id) == s.readyWatches.end())
                s.readyWatches.push_back(id);
            any = true;
        }
    return any;
}

// Returns true only if the condition held; a quit that arrives first, or a call from another
// thread, gives false.
bool WindowSystem::RunUntil(const std::function<bool()>& done)
{
    if (!IsUiThread())
        return false;
    Frame frame;
    frame.kind = Frame::Kind::Wait;
    frame.done = &done;
    return RunFrame(frame) == 1;
}

int WindowSystem::RunModal(Window& window)
{
    if (!IsUiThread())
        return -1;
    Frame frame;
    frame.kind = Frame::Kind::Modal;
    frame.window = window.m_id;

    // Kept as an id, since the owner may be destroyed while the loop runs.
    const WindowId ownerId = window.GetOwner() ? window.GetOwner()->m_id : 0;
    // Remembers whether this call did the disabling. An owner that was already disabled, say by an
    // outer modal loop, must stay so afterwards.
    bool ownerDisabled = false;
    if (Window* owner = FindWindow(ownerId); owner && owner->IsEnabled())
    {
        owner->Enable(false);
        ownerDisabled = true;
    }
    window.Enable(true);
    ++window.m_modalDepth;

    frame.result = RunFrame(frame);

    Window* self = FindWindow(frame.window);
    bool wasActive = false;
    if (self)
    {
        --self->m_modalDepth;
        // Read before the owner is enabled and focused, so the focus goes back to the owner only
        // if the modal window had been the active one.
        wasActive = self->IsActive();
    }
    if (Window* owner = FindWindow(ownerId))
    {
        if (ownerDisabled)
            owner->Enable(true);
        if (wasActive)
            owner->SetFocus();
    }
    return frame.result;
}

// Ends the innermost unfinished modal loop of this window. RunModal returns only after loops
// nested deeper have finished. False means that no such loop is running.
bool WindowSystem::EndModal(Window& window, int result)
{
    for (auto it = m_state->frames.rbegin(); it != m_state->frames.rend(); ++it)
    {
        Frame& frame = **it;
        if (frame.kind == Frame::Kind::Modal && frame.window == window.m_id && !frame.ended)
        {
            frame.ended = true;
            frame.result = result;
            return true;
        }
    }
    return false;
}

bool WindowSystem::RunsIdlePasses() const
{
    const auto& frames = m_state->frames;
    return frames.empty() ||
           (frames.back()->kind != Frame::Kind::MessageBox && frames.back()->kind != Frame::Kind::Wait);
}

bool WindowSystem::IsMessageBoxOpen() const
{
    // Looks at every loop, because a box's handlers may have started a wait or a modal loop on top
    // of it.
    return std::any_of(m_state->frames.begin(), m_state->frames.end(),
                       [](const Frame* f) { return f->kind == Frame::Kind::MessageBox; });
}

namespace
{
// The box's behaviour on its window: keys and clicks choose, the view draws.
class MessageBoxEvents final : public IWindowEvents
{
public:
    MessageBoxEvents(MessageBoxModel& model, Detail::IMessageBoxView& view) : m_model(model), m_view(view) {}
    // Null until the box has been created and again before it is destroyed; handlers that draw or
    // capture check it.
    Window* window = nullptr;

    void OnPaint(const PaintEvent&) override
    {
        if (window)
            m_view.Paint(*window, m_model, m_pressed);
    }
    void OnKey(const KeyEvent& e) override
    {
        if (e.down && m_model.HandleKey(e.virtualKey, (e.modifiers & Modifier::Shift) != 0) && window)
            window->InvalidateAll();
    }
    void OnButton(const ButtonEvent& e) override
    {
        if (e.button != MouseButton::Left || !window)
            return;
        const int hit = m_view.HitTest(e.position);
        if (e.action == ButtonAction::Release)
        {
            // A button counts only if press and release hit the same one: pressing button 1 and
            // letting go over button 0 chooses neither.
            if (hit >= 0 && hit == m_pressed)
                m_model.Choose(hit);
            m_pressed = -1;
            window->ReleaseCapture();
        }
        else
        {
            m_pressed = hit;
            // With the capture the release is delivered even outside the box, so m_pressed does
            // not stay set.
            if (hit >= 0)
                window->SetCapture();
        }
        window->InvalidateAll();
    }
    void OnCloseRequest() override { m_model.Close(); }

private:
    MessageBoxModel& m_model;
    Detail::IMessageBoxView& m_view;
    // Index of the button being held down, or -1 for none.
    int m_pressed = -1;
};
} // namespace

// Returns the answer, or 0 when no box could be shown or the call came from another thread.
int WindowSystem::ShowMessageBox(Window* owner, std::string_view text, std::string_view caption, std::uint32_t flags)
{
    if (!IsUiThread())
        return 0;
    // Holds the owner's id and copies of the texts, since the loop below may outlast the window.
    // From here on every return reports MessageBoxClosed to the backend.
    Detail::MessageBoxRequest request{owner ? owner->m_id : 0, std::string(text), std::string(caption), flags};
    MessageBoxModel model(flags);
    auto view = m_backend->CreateMessageBoxView(request, model);
    if (!view)
    {
        m_backend->MessageBoxClosed(request, 0);
        return 0;
    }

    // Centred over the owner, else over the work area, and kept inside the work area.
    const Point size = view->GetClientSize();
    const Rect area = GetWorkArea();
    const Rect over = owner ? owner->GetFrameRect() : area;
    // Half the spare space goes on each side: over a frame at x 100 with width 800, a box 300 wide
    // lands at 350.
    Rect rect{over.x + (over.width - size.x) / 2, over.y + (over.height - size.y) / 2, size.x, size.y};
    // The outer max wins, so a box wider than the work area keeps its left edge visible. In an
    // area from 0 to 1920, a box 300 wide wanted at 1800 moves to 1620.
    rect.x = std::max(area.x, std::min<std::int32_t>(rect.x, static_cast<std::int32_t>(area.Right()) - size.x));
    rect.y = std::max(area.y, std::min<std::int32_t>(rect.y, static_cast<std::int32_t>(area.Bottom()) - size.y));

    WindowOptions options;
    options.title = std::string(caption);
    options.className = "VXMessageBox";
    options.rect = rect;
    options.kind = WindowKind::Dialog;
    options.owner = owner;
    options.modal = true;

    // Declared before box, so it outlives the window that refers to it, also on an early return.
    MessageBoxEvents events(model, *view);
    std::unique_ptr<Window> box;
    if (CreateWindow(options, events, box) != WindowStatus::Ok)
    {
        m_backend->MessageBoxClosed(request, 0);
        return 0;
    }
    events.window = box.get();

    const WindowId ownerId = request.owner;
    const bool ownerDisabled = owner && owner->IsEnabled();
    if (ownerDisabled)
        owner->Enable(false);

    Frame frame;
    frame.kind = Frame::Kind::MessageBox;
    frame.window = box->m_id;
    frame.model = &model;
    box->Show(ShowCommand::ShowNormal);
    box->SetFocus();
    m_backend->MessageBoxOpened(*box, request);

    RunFrame(frame);

    // The model has the answer whichever way the loop ended, by a choice or by a quit that closed
    // it.
    const int answer = model.GetAnswer();
    // Cleared before the box goes, so events sent during its destruction do not use it.
    events.window = nullptr;
    box.reset();
    // Looked up again, because the owner may have been destroyed while the box was open. Without
    // an owner the id is 0, which finds nothing.
    if (Window* ownerNow = FindWindow(ownerId))
    {
        if (ownerDisabled)
            ownerNow->Enable(true);
        ownerNow->SetFocus();
    }
    m_backend->MessageBoxClosed(request, answer);
    return answer;
}

// --- timers and descriptors

TimerId WindowSystem::StartTimer(std::uint32_t periodMs, std::function<void()> tick, std::function<bool()> wanted)
{
    // With a period of 0 the timer would be due on every turn, and watches and idle passes, which
    // come after timers, would not get theirs.
    periodMs = std::max<std::uint32_t>(periodMs, 1);
    const TimerId id = m_state->nextTimer++;
    m_state->timers.push_back({id, periodMs, GetTickCount64() + periodMs, std::move(tick), std::move(wanted)});
    return id;
}

void WindowSystem::StopTimer(TimerId id)
{
    std::erase_if(m_state->timers, [id](const auto& timer) { return timer.id == id; });
}

WatchId WindowSystem::WatchDescriptor(int fd, std::function<void()> ready)
{
    if (fd < 0)
        return 0;
    const WatchId id = m_state->nextWatch++;
    m_state->watches.push_back({id, fd, std::move(ready)});
    return id;
}

void WindowSystem::UnwatchDescriptor(WatchId id)
{
    std::erase_if(m_state->watches, [id](const auto& watch) { return watch.id == id; });
    // An id already queued is dropped too, so the callback does not run after this returns.
    std::erase(m_state->readyWatches, id);
}

// The handler runs from the loop on the UI thread, not in signal context, so it may do ordinary
// work. A second call just replaces it and keeps the watch.
bool WindowSystem::CatchTerminationSignals(std::function<void()> handler)
{
    if (!MakeSignalPipe())
        return false;
    m_state->signalHandler = std::move(handler);
    if (!m_state->signalWatch)
        m_state->signalWatch = WatchDescriptor(g_signalPipe[0], [this] {
            char bytes[64];
            // Empties the pipe, or it would stay readable and call the handler again. Signals that
            // arrived together give one call.
            while (read(g_signalPipe[0], bytes, sizeof bytes) > 0)
            {
            }
            if (m_state->signalHandler)
                m_state->signalHandler();
        });
    return true;
}

// --- the screen and cursors (the display is only asked on the UI thread)

int WindowSystem::GetDensity()
{
    return m_backend->GetDensity();
}

Rect WindowSystem::GetScreenRect()
{
    if (!IsUiThread())
        return {};
    return m_backend->GetScreenRect();
}

Rect WindowSystem::GetWorkArea()
{
    if (!IsUiThread())
        return {};
    return m_backend->GetWorkArea();
}

Point WindowSystem::GetPointerPosition()
{
    if (!IsUiThread())
        return {};
    return m_backend->GetPointerPosition();
}

bool WindowSystem::SetPointerPosition(Point screenPosition)
{
    return IsUiThread() && m_backend->MovePointer(screenPosition);
}

int WindowSystem::ShowPointer(bool show)
{
    if (!IsUiThread())
        return m_pointerCount;
    const bool wasShown = m_pointerCount >= 0;
    m_pointerCount += show ? 1 : -1;
    // The pointer is visible while the count is 0 or more, and the backend hears only of a change:
    // going from 0 to -1 hides it, -1 to -2 does nothing, and it returns when the count is back at
    // 0.
    if ((m_pointerCount >= 0) != wasShown)
        m_backend->SetPointerVisible(!wasShown);
    return m_pointerCount;
}

std::uint32_t WindowSystem::GetPointerButtons()
{
    if (!IsUiThread())
        return 0;
    return m_backend->GetPointerButtons();
}

Window* WindowSystem::GetWindowUnderPointer()
{
    if (!IsUiThread())
        return nullptr;
    // An id that is not one of this system's windows gives null.
    return FindWindow(m_backend->GetWindowUnderPointer());
}

bool WindowSystem::IsKeyDown(std::uint32_t virtualKey)
{
    if (!IsUiThread())
        return false;
    return m_backend->GetKeyState(virtualKey).down;
}

bool WindowSystem::IsKeyToggled(std::uint32_t virtualKey)
{
    if (!IsUiThread())
        return false;
    return m_backend->GetKeyState(virtualKey).toggled;
}

CursorId WindowSystem::LoadCursor(std::string_view name)
{
    if (!IsUiThread())
        return 0;
    return m_backend->LoadCursor(name);
}

CursorId WindowSystem::CreateCursor(const IconImage& image, Point hotSpot)
{
    if (!IsUiThread())
        return 0;
    return m_backend->CreateCursor(image, hotSpot);
}

} // namespace VX::Platform
