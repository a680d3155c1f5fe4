// The window system on an X server (run under Xvfb) against a bare Xlib window doing the same:
// the CPU an idle window with the 33 ms tick costs over 10 s, the time from a key press sent
// through XTest to the window's picture being on the server, and the round trips a window makes
// while a window manager (rulewm, started here) moves it.
#include "platform/Canvas.h"
#include "platform/WindowSystem.h"

#include "Ratios.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <ctime>
#include <vector>

extern char** environ;

namespace
{

using namespace VX::Platform;

// A busy server sometimes turns a connection away; it takes the next one.
Display* OpenDisplay()
{
    Display* display = XOpenDisplay(nullptr);
    for (int attempt = 0; !display && attempt < 5; ++attempt)
    {
        usleep(10000);
        display = XOpenDisplay(nullptr);
    }
    return display;
}


constexpr int kIdleMs = 10000;
constexpr int kSize = 200;

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

bool HaveDisplay(benchmark::State& state)
{
    const char* display = std::getenv("DISPLAY");
    if (display && *display)
        return true;
    state.SkipWithError("no DISPLAY: run under Xvfb");
    return false;
}

struct Painter : IWindowEvents
{
    void OnKey(const KeyEvent& e) override
    {
        if (e.down && window)
            window->InvalidateAll();
    }
    void OnPaint(const PaintEvent&) override
    {
        const Rect whole{0, 0, kSize, kSize};
        if (window && surface)
            window->Present(surface->View(), std::span<const Rect>(&whole, 1));
        ++paints;
    }
    VX::Platform::Window* window = nullptr;
    PixelSurface* surface = nullptr;
    int paints = 0;
};

// The window system's window, shown, that presents its picture on every paint.
struct ShownWindow
{
    explicit ShownWindow(WindowSystem& system)
    {
        WindowOptions options;
        options.rect = {0, 0, kSize, kSize};
        system.CreateWindow(options, painter, window);
        painter.window = window.get();
        painter.surface = surface.get();
        window->Show(ShowCommand::ShowNormal);
    }
    ShownWindow(const ShownWindow&) = delete;
    ShownWindow& operator=(const ShownWindow&) = delete;

    Painter painter;
    std::unique_ptr<PixelSurface> surface = PixelSurface::Create(kSize, kSize);
    // Last, so that the window goes before the painter and the picture it uses.
    std::unique_ptr<VX::Platform::Window> window;
};

// One idle window: the 33 ms tick wakes the loop, the idle pass finds nothing to do.
void BM_X11_IdleWindowCpu(benchmark::State& state)
{
    if (!HaveDisplay(state))
        return;
    WindowStatus status;
    auto system = WindowSystem::Open(status);
    if (!system)
    {
        state.SkipWithError("no X server");
        return;
    }
    ShownWindow shown(*system);
    system->StartTimer(33, [] {});
    system->SetIdleHandler([](int) { return false; });
    for (auto _ : state)
    {
        const TimerId stop = system->StartTimer(kIdleMs, [&] { system->Quit(0); });
        const double cpu = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        system->Run();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        system->StopTimer(stop);
        state.SetIterationTime(wall);
        state.counters["cpu_percent_of_a_core"] = (ThreadCpuSeconds() - cpu) / wall * 100;
    }
}
BENCHMARK(BM_X11_IdleWindowCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

struct BareWindow
{
    explicit BareWindow(Display* display) : display(display)
    {
        const int screen = DefaultScreen(display);
        window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, kSize, kSize, 0, 0, 0);
        XSelectInput(display, window, KeyPressMask | ExposureMask | StructureNotifyMask);
        XMapRaised(display, window);
        for (XEvent event;;)
        {
            XNextEvent(display, &event);
            if (event.type == MapNotify)
                break;
        }
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        gc = XCreateGC(display, window, 0, nullptr);
        pixels.assign(kSize * kSize, 0xFF336699u);
        image = XCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)), ZPixmap, 0,
                             reinterpret_cast<char*>(pixels.data()), kSize, kSize, 32, kSize * 4);
        XSync(display, False); // the focus is set before the first key is sent
    }
    ~BareWindow()
    {
        image->data = nullptr;
        XDestroyImage(image);
        XFreeGC(display, gc);
        XDestroyWindow(display, window);
        XSync(display, False);
    }
    Display* display;
    ::Window window;
    GC gc;
    XImage* image;
    std::vector<std::uint32_t> pixels;
};

void BM_Baseline_BareXlib_IdleWindowCpu(benchmark::State& state)
{
    if (!HaveDisplay(state))
        return;
    Display* display = OpenDisplay();
    if (!display)
    {
        state.SkipWithError("no X server");
        return;
    }
    {
        BareWindow bare(display);
        for (auto _ : state)
        {
            const double cpu = ThreadCpuSeconds();
            const auto start = std::chrono::steady_clock::now();
            auto next = start + std::chrono::milliseconds(33);
            const auto end = start + std::chrono::milliseconds(kIdleMs);
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            while (std::chrono::steady_clock::now() < end)
            {
                XFlush(display);
                while (XPending(display))
                {
                    XEvent event;
                    XNextEvent(display, &event);
                }
                const auto now = std::chrono::steady_clock::now();
                if (now >= next)
                    next = now + std::chrono::milliseconds(33);
                poll(&fd, 1, int(std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()) + 1);
            }
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.SetIterationTime(wall);
            state.counters["cpu_percent_of_a_core"] = (ThreadCpuSeconds() - cpu) / wall * 100;
        }
    }
    XCloseDisplay(display);
}
BENCHMARK(BM_Baseline_BareXlib_IdleWindowCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A key press sent from a second connection, until the repainted window is on the server.
void BM_X11_KeyToPresent(benchmark::State& state)
{
    if (!HaveDisplay(state))
        return;
    Display* injector = OpenDisplay();
    WindowStatus status;
    auto system = WindowSystem::Open(status);
    if (!system || !injector)
    {
        state.SkipWithError("no X server");
        return;
    }
    {
        ShownWindow shown(*system);
        Painter& painter = shown.painter;
        int target = 1;
        system->SetIdleHandler([&](int) {
            if (painter.paints >= target)
                system->Quit(0);
            return false;
        });
        system->Run(); // the first picture
        const KeyCode key = XKeysymToKeycode(injector, XK_space);
        for (auto _ : state)
        {
            target = painter.paints + 1;
            XTestFakeKeyEvent(injector, key, True, CurrentTime);
            XTestFakeKeyEvent(injector, key, False, CurrentTime);
            XFlush(injector);
            system->Run();
            system->GetPointerPosition(); // a round trip: the picture is on the server
        }
    }
    system.reset();
    XCloseDisplay(injector);
}
BENCHMARK(BM_X11_KeyToPresent)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_Baseline_BareXlib_KeyToPresent(benchmark::State& state)
{
    if (!HaveDisplay(state))
        return;
    Display* display = OpenDisplay();
    Display* injector = OpenDisplay();
    if (!display || !injector)
    {
        state.SkipWithError("no X server");
        return;
    }
    {
        BareWindow bare(display);
        const KeyCode key = XKeysymToKeycode(injector, XK_space);
        for (auto _ : state)
        {
            XTestFakeKeyEvent(injector, key, True, CurrentTime);
            XTestFakeKeyEvent(injector, key, False, CurrentTime);
            XFlush(injector);
            for (XEvent event;;)
            {
                XNextEvent(display, &event);
                if (event.type == KeyPress)
                    break;
            }
            XPutImage(display, bare.window, bare.gc, bare.image, 0, 0, 0, 0, kSize, kSize);
            XSync(display, False);
        }
    }
    XCloseDisplay(injector);
    XCloseDisplay(display);
}
BENCHMARK(BM_Baseline_BareXlib_KeyToPresent)->UseRealTime()->Unit(benchmark::kMicrosecond);

// --- Round trips while a window manager moves the window

using Clock = std::chrono::steady_clock;
using DisplayPtr = std::unique_ptr<Display, int (*)(Display*)>;

constexpr int kWaitMs = 5000;
constexpr int kMoves = 50;
constexpr Point kStep{3, 2};
constexpr Point kStart{200, 200};

int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::max<decltype(left)>(left, 0));
}

// A window manager holds the root's substructure redirection; the server tells the union of
// what every client selected on a window.
bool ManagerRuns(Display* display)
{
    XWindowAttributes root{};
    return XGetWindowAttributes(display, DefaultRootWindow(display), &root) &&
           (root.all_event_masks & SubstructureRedirectMask) != 0;
}

struct ManagerKind
{
    const char* name;
    std::vector<const char*> options;
};

// The window system learns the frame from _NET_FRAME_EXTENTS; not at all from a manager that
// announces the property and never writes it; from the window tree when nothing is announced.
const ManagerKind kManagerKinds[] = {
    {"extents written", {"--extents", "yes"}},
    {"extents announced, never written", {"--extents", "no"}},
    {"nothing announced", {"--extents", "no", "--ewmh", "no"}},
};

// rulewm on the display from "rulewm: ready" until this goes. Every user's move it answers with
// the frame moved and a configure sent to the client.
class RuleWm
{
public:
    // Null with the reason when it cannot hold the screen.
    static std::unique_ptr<RuleWm> Start(Display* display, const ManagerKind& kind, std::string& error)
    {
        if (ManagerRuns(display))
        {
            error = "another window manager runs on the display";
            return nullptr;
        }
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
        {
            error = "no pipe for rulewm";
            return nullptr;
        }
        std::vector<char*> argv{const_cast<char*>(VX_BENCH_RULEWM), const_cast<char*>("--synthetic"),
                                const_cast<char*>("exact")};
        for (const char* option : kind.options)
            argv.push_back(const_cast<char*>(option));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, VX_BENCH_RULEWM, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (spawned != 0)
        {
            close(out[0]);
            error = "cannot start " VX_BENCH_RULEWM;
            return nullptr;
        }
        std::unique_ptr<RuleWm> wm(new RuleWm(display, pid, out[0]));
        if (!wm->WaitReady())
        {
            error = "rulewm did not take the screen";
            return nullptr;
        }
        return wm;
    }
    ~RuleWm()
    {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        close(m_out);
        // The next manager gets the screen only once the server has seen this one's connection
        // close.
        const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
        while (m_ready && ManagerRuns(m_display) && Clock::now() < deadline)
            usleep(1000);
    }
    RuleWm(const RuleWm&) = delete;
    RuleWm& operator=(const RuleWm&) = delete;

private:
    RuleWm(Display* display, pid_t pid, int out) : m_display(display), m_pid(pid), m_out(out) {}

    bool WaitReady()
    {
        std::string said;
        const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
        pollfd fd{m_out, POLLIN, 0};
        while (said.find("rulewm: ready\n") == std::string::npos)
        {
            char text[256];
            if (poll(&fd, 1, MsLeft(deadline)) <= 0)
                return false;
            const ssize_t got = read(m_out, text, sizeof text);
            if (got <= 0) // it ended, and said why on standard error
                return false;
            said.append(text, std::size_t(got));
        }
        return m_ready = true;
    }

    Display* m_display;
    pid_t m_pid;
    int m_out;
    bool m_ready = false;
};

struct Recorded
{
    long replies = 0;
    long configures = 0;
    // Of the configures, those another client sent (the manager's, one a move).
    long sentConfigures = 0;
};

// Records through the RECORD extension, on two connections of its own, what the server sends one
// client: its replies, each one round trip of Xlib's synchronous calls, and the configure events
// it is given.
class Recorder
{
public:
    // resource: any resource the client made. Null with the reason when the server records nothing.
    static std::unique_ptr<Recorder> Create(XID resource, std::string& error)
    {
        std::unique_ptr<Recorder> recorder(new Recorder);
        Display* control = recorder->m_control.get();
        int major = 0, minor = 0;
        if (!control || !recorder->m_data || !XRecordQueryVersion(control, &major, &minor))
        {
            error = "no RECORD extension";
            return nullptr;
        }
        // A client is named by its resource ID base: any of its resource IDs without the bits
        // the server leaves to the client, which the server's mask of ID bases keeps out.
        recorder->m_client = resource & XRecordIdBaseMask(control);
        XRecordRange* range = XRecordAllocRange();
        if (!range)
        {
            error = "no memory for a RECORD range";
            return nullptr;
        }
        range->core_replies = {X_CreateWindow, X_NoOperation};
        range->ext_replies.ext_major = {128, 255};
        range->ext_replies.ext_minor = {0, 65535};
        range->delivered_events = {ConfigureNotify, ConfigureNotify};
        XRecordClientSpec client = recorder->m_client;
        recorder->m_context = XRecordCreateContext(control, 0, &client, 1, &range, 1);
        XFree(range);
        XSync(control, False);
        if (!recorder->m_context)
        {
            error = "no RECORD context";
            return nullptr;
        }
        return recorder;
    }
    ~Recorder()
    {
        if (m_context)
            XRecordFreeContext(m_control.get(), m_context);
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Answers once the server records.
    bool Start()
    {
        m_started = m_ended = false;
        m_recorded = {};
        if (!XRecordEnableContextAsync(m_data.get(), m_context, Intercept, reinterpret_cast<XPointer>(this)))
            return false;
        XFlush(m_data.get());
        return Pump(m_started);
    }
    // What was recorded since Start, once all of it has come in.
    std::optional<Recorded> Stop()
    {
        XRecordDisableContext(m_control.get(), m_context);
        XSync(m_control.get(), False);
        if (!Pump(m_ended))
            return std::nullopt;
        return m_recorded;
    }

    // Readable when recorded data waits; Poll takes it in without waiting.
    int GetDescriptor() const { return ConnectionNumber(m_data.get()); }
    void Poll() { XRecordProcessReplies(m_data.get()); }
    const Recorded& GetRecorded() const { return m_recorded; }

private:
    Recorder() = default;

    static void Intercept(XPointer closure, XRecordInterceptData* data)
    {
        auto& self = *reinterpret_cast<Recorder*>(closure);
        if (data->category == XRecordStartOfData)
            self.m_started = true;
        else if (data->category == XRecordEndOfData)
            self.m_ended = true;
        else if (data->category == XRecordFromServer && data->id_base == self.m_client && data->data_len > 0)
        {
            // A sent event has the top bit of its code set.
            if (data->data[0] == X_Reply)
                ++self.m_recorded.replies;
            else if ((data->data[0] & 0x7F) == ConfigureNotify)
            {
                ++self.m_recorded.configures;
                if (data->data[0] & 0x80)
                    ++self.m_recorded.sentConfigures;
            }
        }
        XRecordFreeData(data);
    }

    // Takes the recorded data until the flag is set; false when it is not within kWaitMs.
    bool Pump(const bool& flag)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
        pollfd fd{GetDescriptor(), POLLIN, 0};
        for (;;)
        {
            Poll();
            if (flag)
                return true;
            if (poll(&fd, 1, MsLeft(deadline)) <= 0)
                return false;
        }
    }

    // The data connection carries nothing but the recording.
    DisplayPtr m_control{OpenDisplay(), XCloseDisplay};
    DisplayPtr m_data{OpenDisplay(), XCloseDisplay};
    XRecordContext m_context = 0;
    XID m_client = 0;
    Recorded m_recorded;
    bool m_started = false;
    bool m_ended = false;
};

// Marks the end of a round of moves in the window's own event stream. Once the server has
// delivered the manager's configure of the last move, a close request sent to the window comes
// after every event of the round: a window that has taken the request has taken them all. (A
// window may stand at the last place before it has taken the last configures: one that reads its
// origin from the server does.)
class RoundEnd
{
public:
    RoundEnd(Recorder& recorder, Display* mover, ::Window window)
        : m_recorder(recorder), m_mover(mover), m_window(window),
          m_protocols(XInternAtom(mover, "WM_PROTOCOLS", False)),
          m_delete(XInternAtom(mover, "WM_DELETE_WINDOW", False))
    {
    }
    int GetDescriptor() const { return m_recorder.GetDescriptor(); }
    // Takes in what was recorded, and sends the close request once the last move's configure is
    // delivered.
    void Poll()
    {
        m_recorder.Poll();
        if (m_sent || m_recorder.GetRecorded().sentConfigures < kMoves)
            return;
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = m_window;
        request.xclient.message_type = m_protocols;
        request.xclient.format = 32;
        request.xclient.data.l[0] = long(m_delete);
        request.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_mover, m_window, False, NoEventMask, &request);
        XFlush(m_mover);
        m_sent = true;
    }

private:
    Recorder& m_recorder;
    Display* m_mover;
    ::Window m_window;
    Atom m_protocols;
    Atom m_delete;
    bool m_sent = false;
};

// The manager's frame of a window (a child of the root) and the window's origin, as the server
// has them now; nothing while the window is not framed.
struct FramePlace
{
    ::Window frame = 0;
    Point corner;
    Point origin;
};

std::optional<FramePlace> ReadFramePlace(Display* display, ::Window window)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return std::nullopt;
    if (children)
        XFree(children);
    XWindowAttributes frame{};
    FramePlace place{parent, {}, {}};
    ::Window child = 0;
    if (parent == root || !XGetWindowAttributes(display, parent, &frame) ||
        !XTranslateCoordinates(display, window, root, 0, 0, &place.origin.x, &place.origin.y, &child))
        return std::nullopt;
    place.corner = {frame.x, frame.y};
    return place;
}

// kMoves moves of the frame by kStep, back on odd rounds, from another client: rulewm takes them
// as the user's. Answers where the window ends.
Point MoveFrame(Display* mover, const FramePlace& place, int round)
{
    const int sign = round % 2 ? -1 : 1;
    for (int i = 1; i <= kMoves; ++i)
        XMoveWindow(mover, place.frame, place.corner.x + sign * i * kStep.x, place.corner.y + sign * i * kStep.y);
    XFlush(mover);
    return {place.origin.x + sign * kMoves * kStep.x, place.origin.y + sign * kMoves * kStep.y};
}

// follow runs the window's loop until it has taken the round's end and answers whether it stands
// at target then.
using Follow = std::function<bool(Point target, RoundEnd& end)>;

// Rounds of moves of a framed window, each timed and recorded from the first move sent until the
// window has taken the round's end. A round before them, whose figures are dropped, takes in what
// is left of the start. movesReported, when given, counts the moves the window reported.
void MeasureMoves(benchmark::State& state, Display* mover, ::Window window, const Follow& follow,
                  const std::function<long()>& movesReported = {})
{
    std::string error;
    const auto recorder = Recorder::Create(window, error);
    if (!recorder)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    int round = 0;
    // One round: false with the reason in error.
    auto moveRound = [&](std::optional<Recorded>& recorded, double& seconds) {
        const std::optional<FramePlace> place = ReadFramePlace(mover, window);
        if (!place || !recorder->Start())
        {
            error = "the recording did not start";
            return false;
        }
        RoundEnd end(*recorder, mover, window);
        const auto start = Clock::now();
        const bool followed = follow(MoveFrame(mover, *place, round++), end);
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        recorded = recorder->Stop();
        if (!recorded)
            error = "the recording did not end";
        else if (recorded->sentConfigures < kMoves)
            error = "the manager's configures were not recorded";
        else if (!followed)
            error = "the window did not follow its frame";
        return error.empty();
    };
    std::optional<Recorded> recorded;
    double seconds = 0;
    if (!moveRound(recorded, seconds))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    Recorded total;
    const long reportedBefore = movesReported ? movesReported() : 0;
    for (auto _ : state)
    {
        if (!moveRound(recorded, seconds))
        {
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime(seconds);
        total.replies += recorded->replies;
        total.configures += recorded->configures;
    }
    using benchmark::Counter;
    state.counters["configures"] = Counter(double(total.configures), Counter::kAvgIterations);
    state.counters["round_trips"] = Counter(double(total.replies), Counter::kAvgIterations);
    state.counters["round_trips_per_configure"] =
        total.configures ? double(total.replies) / double(total.configures) : 0;
    if (movesReported)
        state.counters["moves_reported"] = Counter(double(movesReported() - reportedBefore), Counter::kAvgIterations);
}

// Asks its frame at every move, as the program's main window does to see whether the frame left
// the work area; counts the moves and close requests.
struct FrameAsker : IWindowEvents
{
    void OnMove(const MoveEvent&) override
    {
        ++moves;
        if (window)
            frame = window->GetFrameRect();
    }
    void OnCloseRequest() override { ++closeRequests; }
    VX::Platform::Window* window = nullptr;
    Rect frame;
    long moves = 0;
    long closeRequests = 0;
};

// A window of the window system moved by the user under rulewm. Argument: the kind of manager.
void BM_X11_MoveRoundTrips(benchmark::State& state)
{
    const ManagerKind& kind = kManagerKinds[state.range(0)];
    state.SetLabel(kind.name);
    if (!HaveDisplay(state))
        return;
    DisplayPtr mover(OpenDisplay(), XCloseDisplay);
    if (!mover)
    {
        state.SkipWithError("no X server");
        return;
    }
    std::string error;
    const auto wm = RuleWm::Start(mover.get(), kind, error);
    if (!wm)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    WindowStatus status;
    const auto system = WindowSystem::Open(status);
    if (!system)
    {
        state.SkipWithError("no X server");
        return;
    }
    FrameAsker asker;
    WindowOptions options;
    options.rect = {kStart.x, kStart.y, kSize, kSize};
    std::unique_ptr<VX::Platform::Window> window;
    if (system->CreateWindow(options, asker, window) != WindowStatus::Ok)
    {
        state.SkipWithError("no window");
        return;
    }
    asker.window = window.get();
    window->Show(ShowCommand::ShowNormal);
    const auto xid = static_cast<::Window>(window->GetNativeHandle());

    // Runs the loop until done answers true when it idles; false when it does not within kWaitMs.
    auto runUntil = [&](const std::function<bool()>& done) {
        const TimerId limit = system->StartTimer(kWaitMs, [&] { system->Quit(0); });
        system->SetIdleHandler([&](int) {
            if (done())
                system->Quit(0);
            return false;
        });
        system->Run();
        system->SetIdleHandler({});
        system->StopTimer(limit);
        return done();
    };
    // Settled is judged after a quiet while: a tick asks again as time passes.
    const TimerId tick = system->StartTimer(10, [] {});
    const bool framed = runUntil([&] {
        const std::optional<FramePlace> place = ReadFramePlace(mover.get(), xid);
        return place && window->ClientToScreen({0, 0}) == place->origin && window->IsSettled();
    });
    system->StopTimer(tick);
    if (!framed)
    {
        state.SkipWithError("rulewm did not frame the window");
        return;
    }
    const Follow follow = [&](Point target, RoundEnd& end) {
        const WatchId watch = system->WatchDescriptor(end.GetDescriptor(), [&] { end.Poll(); });
        const long closes = asker.closeRequests + 1;
        end.Poll();
        const bool ended = runUntil([&] { return asker.closeRequests >= closes; });
        system->UnwatchDescriptor(watch);
        return ended && window->ClientToScreen({0, 0}) == target;
    };
    MeasureMoves(state, mover.get(), xid, follow, [&] { return asker.moves; });
}
BENCHMARK(BM_X11_MoveRoundTrips)->DenseRange(0, 2)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// A bare Xlib window that follows its frame without a round trip: it learns the frame as it is
// put in it and takes the frame's configure events beside its own.
class FollowingBareWindow
{
public:
    explicit FollowingBareWindow(Display* display) : m_display(display)
    {
        m_window =
            XCreateSimpleWindow(display, DefaultRootWindow(display), kStart.x, kStart.y, kSize, kSize, 0, 0, 0);
        XSelectInput(display, m_window, StructureNotifyMask);
        XMapWindow(display, m_window);
    }
    ~FollowingBareWindow()
    {
        XDestroyWindow(m_display, m_window);
        XSync(m_display, False);
    }
    FollowingBareWindow(const FollowingBareWindow&) = delete;
    FollowingBareWindow& operator=(const FollowingBareWindow&) = delete;

    ::Window GetXid() const { return m_window; }
    // Mapped in a frame, and told by the manager where it stands.
    bool IsFramed() const { return m_mapped && m_frame && m_told; }
    Point GetOrigin() const { return m_origin; }
    long GetCloseRequests() const { return m_closeRequests; }

    // Takes events until done answers true, end (when given) polled as its descriptor is ready;
    // false when done is not true within kWaitMs.
    bool Follow(const std::function<bool()>& done, RoundEnd* end = nullptr)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
        pollfd fds[2] = {{ConnectionNumber(m_display), POLLIN, 0}, {end ? end->GetDescriptor() : -1, POLLIN, 0}};
        if (end)
            end->Poll();
        for (;;)
        {
            while (XPending(m_display))
            {
                XEvent event;
                XNextEvent(m_display, &event);
                Take(event);
            }
            if (done())
                return true;
            if (poll(fds, 2, MsLeft(deadline)) <= 0)
                return false;
            if (end && fds[1].revents)
                end->Poll();
        }
    }

private:
    void Take(const XEvent& event)
    {
        if (event.type == ReparentNotify && event.xreparent.window == m_window)
        {
            m_frame = event.xreparent.parent;
            m_inFrame = {event.xreparent.x, event.xreparent.y};
            XSelectInput(m_display, m_frame, StructureNotifyMask);
        }
        else if (event.type == MapNotify && event.xmap.window == m_window)
            m_mapped = true;
        else if (event.type == ClientMessage && event.xclient.window == m_window)
            ++m_closeRequests;
        else if (event.type == ConfigureNotify)
        {
            const XConfigureEvent& c = event.xconfigure;
            // The frame's is on the root; the window's own from the server is in its frame.
            if (c.window == m_frame)
                m_origin = {c.x + c.border_width + m_inFrame.x, c.y + c.border_width + m_inFrame.y};
            else if (c.window == m_window && c.send_event)
            {
                m_origin = {c.x, c.y};
                m_told = true;
            }
        }
    }

    Display* m_display;
    ::Window m_window = 0;
    ::Window m_frame = 0;
    Point m_inFrame;
    bool m_mapped = false;
    bool m_told = false;
    Point m_origin;
    long m_closeRequests = 0;
};

void BM_Baseline_BareXlib_MoveRoundTrips(benchmark::State& state)
{
    const ManagerKind& kind = kManagerKinds[state.range(0)];
    state.SetLabel(kind.name);
    if (!HaveDisplay(state))
        return;
    DisplayPtr mover(OpenDisplay(), XCloseDisplay);
    DisplayPtr display(OpenDisplay(), XCloseDisplay);
    if (!mover || !display)
    {
        state.SkipWithError("no X server");
        return;
    }
    std::string error;
    const auto wm = RuleWm::Start(mover.get(), kind, error);
    if (!wm)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    FollowingBareWindow bare(display.get());
    if (!bare.Follow([&] { return bare.IsFramed(); }))
    {
        state.SkipWithError("rulewm did not frame the window");
        return;
    }
    const Follow follow = [&](Point target, RoundEnd& end) {
        const long closes = bare.GetCloseRequests() + 1;
        return bare.Follow([&] { return bare.GetCloseRequests() >= closes; }, &end) && bare.GetOrigin() == target;
    };
    MeasureMoves(state, mover.get(), bare.GetXid(), follow);
}
BENCHMARK(BM_Baseline_BareXlib_MoveRoundTrips)
    ->DenseRange(0, 2)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

// The idle pair both last 10 s; they compare by their cpu_percent_of_a_core counters. The move
// pairs compare by their round_trips_per_configure counters (the baseline's is 0); the ratio is of
// the time until the window has seen the last of 50 moves.
VX_BENCHMARK_MAIN_WITH_RATIOS(
    {"key press to picture on the server", "BM_X11_KeyToPresent", "BM_Baseline_BareXlib_KeyToPresent"},
    {"50 moves seen, extents written", "BM_X11_MoveRoundTrips/0", "BM_Baseline_BareXlib_MoveRoundTrips/0"},
    {"50 moves seen, extents never written", "BM_X11_MoveRoundTrips/1", "BM_Baseline_BareXlib_MoveRoundTrips/1"},
    {"50 moves seen, nothing announced", "BM_X11_MoveRoundTrips/2", "BM_Baseline_BareXlib_MoveRoundTrips/2"})
