// The editor as a user starts it (the kestrel2-editor executable, VX_MIDI_BACKEND=loopback, a
// fresh settings folder), against a minimal GTK 4 window with one label started the same way,
// each a fresh process with the same environment. The GTK window runs twice: with its default
// renderer (GL, which Xvfb only has in software) and drawing with Cairo (GSK_RENDERER=cairo),
// the fairer baseline for a program that draws with Cairo itself.
// - start-up to the first presented frame: from the fork until the window, polled by this
//   process through shared memory (XShmGetImage), first shows the picture it then keeps
//   (nothing in either program is instrumented, so both are judged by what reaches the X
//   server), and the resident memory of the process at that moment;
// - CPU used over 10 s while shown and idle, also against a bare Xlib window whose loop wakes
//   on a 33 ms tick, as the editor's did whether or not anything needed it.
// Needs an X server ($DISPLAY); the GTK side needs GTK 4 at build time.
#include "Ratios.h"
#include "SharedXImage.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr const char* kTitle = "Brightwave";
constexpr auto kSettle = std::chrono::milliseconds(500);
constexpr auto kStartLimit = std::chrono::seconds(20);
constexpr auto kIdle = std::chrono::seconds(10);

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// A window that goes away while it is read answers an error; the poll just tries again.
int IgnoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

// A program running in its own process with a fresh settings and runtime folder.
class Child
{
public:
    // Runs the program at path, or work() in a forked copy of this process when path is null.
    // environment holds "NAME=value" entries set in the child only.
    template <class Work>
    Child(const char* path, Work work, const std::vector<std::string>& environment = {})
    {
        char base[] = "/tmp/vx-editor-bench-XXXXXX";
        if (!::mkdtemp(base))
            return;
        m_folder = base;
        const std::string config = m_folder + "/config";
        const std::string runtime = m_folder + "/runtime";
        ::mkdir(config.c_str(), 0700);
        ::mkdir(runtime.c_str(), 0700);
        m_pid = ::fork();
        if (m_pid != 0)
            return;
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("VX_MIDI_BACKEND", "loopback", 1);
        for (const std::string& entry : environment)
            ::putenv(const_cast<char*>(entry.c_str()));
        if (const int null = ::open("/dev/null", O_RDWR); null >= 0)
        {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        if (path)
            ::execl(path, path, static_cast<char*>(nullptr));
        else
            work();
        ::_exit(127);
    }
    ~Child()
    {
        if (m_pid > 0)
        {
            ::kill(m_pid, SIGTERM);
            const Clock::time_point limit = Clock::now() + std::chrono::seconds(5);
            int status = 0;
            while (::waitpid(m_pid, &status, WNOHANG) == 0)
            {
                if (Clock::now() > limit)
                {
                    ::kill(m_pid, SIGKILL);
                    ::waitpid(m_pid, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        if (!m_folder.empty())
        {
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return m_pid; }
    bool Running() const { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }

    // CPU time of all the process's threads, in seconds.
    double CpuSeconds() const
    {
        double total = 0;
        std::error_code error;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(m_pid) + "/task", error))
        {
            std::ifstream stat(task.path() / "schedstat");
            std::uint64_t ns = 0;
            if (stat >> ns)
                total += static_cast<double>(ns) * 1e-9;
        }
        return total;
    }

    // CPU time of the thread that started the process: the editor's UI thread.
    double MainThreadCpuSeconds() const
    {
        std::ifstream stat("/proc/" + std::to_string(m_pid) + "/task/" + std::to_string(m_pid) + "/schedstat");
        std::uint64_t ns = 0;
        stat >> ns;
        return static_cast<double>(ns) * 1e-9;
    }

    double ResidentMB() const
    {
        std::ifstream statm("/proc/" + std::to_string(m_pid) + "/statm");
        long pages = 0, resident = 0;
        statm >> pages >> resident;
        return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    }

private:
    pid_t m_pid = -1;
    std::string m_folder;
};

// This process's view of the X server: it sees top-level windows being mapped and reads their
// pixels.
class Watcher
{
public:
    Watcher()
    {
        // A busy server sometimes turns a connection away; it takes a later one.
        m_display = XOpenDisplay(nullptr);
        for (int attempt = 0; !m_display && attempt < 20 && std::getenv("DISPLAY"); ++attempt)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            m_display = XOpenDisplay(nullptr);
        }
        if (!m_display)
            return;
        XSetErrorHandler(IgnoreXErrors);
        m_root = DefaultRootWindow(m_display);
        XSelectInput(m_display, m_root, SubstructureNotifyMask);
        XSync(m_display, False);
    }
    ~Watcher()
    {
        if (m_display)
        {
            m_shared.reset();
            XCloseDisplay(m_display);
        }
    }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    bool IsOpen() const { return m_display != nullptr; }

    // Forgets the windows seen so far.
    void Reset()
    {
        XSync(m_display, False);
        while (XPending(m_display))
        {
            XEvent event;
            XNextEvent(m_display, &event);
        }
        m_mapped.clear();
    }

    // The first top-level window with the title to be mapped; none when the child ends or the
    // limit passes first.
    std::optional<Window> WaitForWindow(const Child& child, Clock::time_point limit)
    {
        while (Clock::now() < limit && child.Running())
        {
            while (XPending(m_display))
            {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == MapNotify && event.xmap.event == m_root)
                    m_mapped.push_back(event.xmap.window);
                else if (event.type == UnmapNotify || event.type == DestroyNotify)
                    std::erase(m_mapped, event.type == UnmapNotify ? event.xunmap.window : event.xdestroywindow.window);
            }
            // The title is looked at each time: a program may set it after mapping.
            for (const Window window : m_mapped)
                if (Title(window) == kTitle)
                    return window;
            pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&fd, 1, 1);
        }
        return std::nullopt;
    }

    // Polls the window's on-screen pixels until they have not changed for kSettle, and answers
    // when they first showed that settled picture; none when the limit passes first.
    std::optional<Clock::time_point> WaitForSettledPicture(Window window, Clock::time_point limit)
    {
        struct Sample
        {
            Clock::time_point when;
            std::uint64_t hash;
        };
        std::vector<Sample> samples;
        Clock::time_point changed = Clock::now();
        while (Clock::now() < limit)
        {
            const Clock::time_point when = Clock::now();
            const std::optional<std::uint64_t> hash = PictureHash(window);
            if (hash)
            {
                if (samples.empty() || samples.back().hash != *hash)
                    changed = when;
                samples.push_back({when, *hash});
                if (when - changed >= kSettle)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (samples.empty() || Clock::now() >= limit)
            return std::nullopt;
        std::size_t first = samples.size() - 1;
        while (first > 0 && samples[first - 1].hash == samples.back().hash)
            --first;
        return samples[first].when;
    }

private:
    std::string Title(Window window)
    {
        std::string title;
        char* name = nullptr;
        if (XFetchName(m_display, window, &name) && name)
        {
            title = name;
            XFree(name);
        }
        if (title.empty())
        {
            XTextProperty property{};
            if (XGetTextProperty(m_display, window, &property, XInternAtom(m_display, "_NET_WM_NAME", False)) &&
                property.value)
            {
                title.assign(reinterpret_cast<const char*>(property.value), property.nitems);
                XFree(property.value);
            }
        }
        return title;
    }

    // A hash of the part of the window that is on the screen.
    std::optional<std::uint64_t> PictureHash(Window window)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, window, &attributes) || attributes.map_state != IsViewable)
            return std::nullopt;
        int x = 0, y = 0;
        Window ignored;
        XTranslateCoordinates(m_display, window, m_root, 0, 0, &x, &y, &ignored);
        const int screenWidth = DisplayWidth(m_display, DefaultScreen(m_display));
        const int screenHeight = DisplayHeight(m_display, DefaultScreen(m_display));
        const int left = std::max(0, -x), top = std::max(0, -y);
        const int width = std::min(attributes.width, screenWidth - x) - left;
        const int height = std::min(attributes.height, screenHeight - y) - top;
        if (width <= 0 || height <= 0)
            return std::nullopt;
        XImage* image = SharedImage(width, height);
        if (image && !XShmGetImage(m_display, window, image, left, top, AllPlanes))
            return std::nullopt;
        const bool shared = image != nullptr;
        if (!image)
            image = XGetImage(m_display, window, left, top, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (!image)
            return std::nullopt;
        std::uint64_t hash = 1469598103934665603ull;
        for (int row = 0; row < image->height; ++row)
        {
            const auto* line = reinterpret_cast<const std::uint32_t*>(image->data + row * image->bytes_per_line);
            for (int column = 0; column < image->width; ++column)
                hash = (hash ^ (line[column] & 0xFFFFFFu)) * 1099511628211ull;
        }
        if (!shared)
            XDestroyImage(image);
        return hash;
    }

    // An image of this size in memory shared with the server, kept for the next look: the server
    // copies the pixels there instead of sending them down the connection, which for a window of
    // the editor's size held it for tens of milliseconds a look, while the program being timed
    // waited for it. Null when the server shares no memory.
    XImage* SharedImage(int width, int height)
    {
        XImage* image = m_shared ? m_shared->Get() : nullptr;
        if (!image || image->width != width || image->height != height)
        {
            m_shared.reset();
            m_shared = std::make_unique<VXBench::SharedXImage>(m_display, width, height);
        }
        return m_shared->Get();
    }

    Display* m_display = nullptr;
    Window m_root = 0;
    std::vector<Window> m_mapped;
    std::unique_ptr<VXBench::SharedXImage> m_shared;
};

// The bare Xlib window: mapped, cleared once on each exposure, its loop waking every 33 ms to
// find nothing to do, until the signal ends it.
void BareXlibWindow()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    const int screen = DefaultScreen(display);
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 1280, 550, 0, 0, 0x2B2E33);
    XStoreName(display, window, kTitle);
    XSelectInput(display, window, ExposureMask | StructureNotifyMask);
    XMapWindow(display, window);
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    for (;;)
    {
        XFlush(display);
        while (XPending(display))
        {
            XEvent event;
            XNextEvent(display, &event);
        }
        ::poll(&fd, 1, 33);
    }
}

bool Ready(benchmark::State& state, Watcher& watcher, const char* program)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || !watcher.IsOpen())
    {
        state.SkipWithError("no X server ($DISPLAY): run under Xvfb");
        return false;
    }
    if (program && !*program)
    {
        state.SkipWithError("GTK 4 was not found when the benchmarks were built");
        return false;
    }
    return true;
}

#ifdef VX_BENCH_GTK_WINDOW
constexpr const char* kGtkWindow = VX_BENCH_GTK_WINDOW;
#else
constexpr const char* kGtkWindow = "";
#endif

const std::vector<std::string> kCairoRenderer = {"GSK_RENDERER=cairo"};

// The resident memory of each program at its first settled frame, the last iteration's.
double g_editorResidentMB = -1;
double g_gtkCairoResidentMB = -1;

void StartToFirstFrame(benchmark::State& state, const char* program, const std::vector<std::string>& environment = {},
                       double* resident = nullptr)
{
    Watcher watcher;
    if (!Ready(state, watcher, program))
        return;
    double residentMB = 0;
    for (auto _ : state)
    {
        watcher.Reset();
        const Clock::time_point start = Clock::now();
        Child child(program, [] {}, environment);
        const Clock::time_point limit = start + kStartLimit;
        const std::optional<Window> window = watcher.WaitForWindow(child, limit);
        const std::optional<Clock::time_point> shown =
            window ? watcher.WaitForSettledPicture(*window, limit) : std::nullopt;
        if (!shown)
        {
            state.SkipWithError("the program showed no settled window");
            return;
        }
        state.SetIterationTime(Seconds(*shown - start));
        residentMB = child.ResidentMB();
    }
    state.counters["resident_MB"] = residentMB;
    if (resident)
        *resident = residentMB;
}

void BM_Editor_StartToFirstFrame(benchmark::State& state)
{
    StartToFirstFrame(state, VX_BENCH_EDITOR, {}, &g_editorResidentMB);
}
BENCHMARK(BM_Editor_StartToFirstFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Baseline_Gtk4Label_StartToFirstFrame(benchmark::State& state)
{
    StartToFirstFrame(state, kGtkWindow);
}
BENCHMARK(BM_Baseline_Gtk4Label_StartToFirstFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Baseline_Gtk4LabelCairo_StartToFirstFrame(benchmark::State& state)
{
    StartToFirstFrame(state, kGtkWindow, kCairoRenderer, &g_gtkCairoResidentMB);
}
BENCHMARK(BM_Baseline_Gtk4LabelCairo_StartToFirstFrame)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

double g_editorIdleCpu = -1;
double g_gtkIdleCpu = -1;

// One iteration: the program is started, shown, then left alone for 10 s. The iteration's time
// is the CPU time the process used meanwhile.
double IdleCpu(benchmark::State& state, const char* program, const std::vector<std::string>& environment = {})
{
    double used = -1;
    Watcher watcher;
    if (!Ready(state, watcher, program))
        return used;
    for (auto _ : state)
    {
        watcher.Reset();
        Child child(program, BareXlibWindow, environment);
        const Clock::time_point limit = Clock::now() + kStartLimit;
        const std::optional<Window> window = watcher.WaitForWindow(child, limit);
        if (!window || !watcher.WaitForSettledPicture(*window, limit))
        {
            state.SkipWithError("the program showed no settled window");
            return used;
        }
        const double before = child.CpuSeconds();
        const double mainBefore = child.MainThreadCpuSeconds();
        const Clock::time_point start = Clock::now();
        std::this_thread::sleep_for(kIdle);
        const double cpu = child.CpuSeconds() - before;
        const double mainCpu = child.MainThreadCpuSeconds() - mainBefore;
        const double wall = Seconds(Clock::now() - start);
        if (!child.Running())
        {
            state.SkipWithError("the program ended while idle");
            return used;
        }
        state.SetIterationTime(cpu);
        state.counters["cpu_percent_of_a_core"] = cpu / wall * 100;
        // The editor's other threads (the MIDI status poller, the port service's workers) are not its loop.
        state.counters["main_thread_cpu_percent"] = mainCpu / wall * 100;
        used = cpu;
    }
    return used;
}

void BM_Editor_IdleCpu10s(benchmark::State& state)
{
    g_editorIdleCpu = IdleCpu(state, VX_BENCH_EDITOR);
}
BENCHMARK(BM_Editor_IdleCpu10s)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Baseline_Gtk4Label_IdleCpu10s(benchmark::State& state)
{
    g_gtkIdleCpu = IdleCpu(state, kGtkWindow);
}
BENCHMARK(BM_Baseline_Gtk4Label_IdleCpu10s)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Baseline_Gtk4LabelCairo_IdleCpu10s(benchmark::State& state)
{
    (void)IdleCpu(state, kGtkWindow, kCairoRenderer);
}
BENCHMARK(BM_Baseline_Gtk4LabelCairo_IdleCpu10s)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Baseline_BareXlib33msTick_IdleCpu10s(benchmark::State& state)
{
    (void)IdleCpu(state, nullptr);
}
BENCHMARK(BM_Baseline_BareXlib33msTick_IdleCpu10s)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = VXBench::RunWithRatios(
        argc, argv,
        {{"start-up to the first frame: editor / GTK 4", "BM_Editor_StartToFirstFrame",
          "BM_Baseline_Gtk4Label_StartToFirstFrame"},
         {"start-up to the first frame: editor / GTK 4 Cairo", "BM_Editor_StartToFirstFrame",
          "BM_Baseline_Gtk4LabelCairo_StartToFirstFrame"},
         {"CPU idle and shown 10 s: editor / GTK 4", "BM_Editor_IdleCpu10s", "BM_Baseline_Gtk4Label_IdleCpu10s"},
         {"CPU idle and shown 10 s: editor / GTK 4 Cairo", "BM_Editor_IdleCpu10s",
          "BM_Baseline_Gtk4LabelCairo_IdleCpu10s"},
         {"CPU idle and shown 10 s: editor / bare Xlib", "BM_Editor_IdleCpu10s",
          "BM_Baseline_BareXlib33msTick_IdleCpu10s"}});
    // An idle GTK window may not wake at all: a ratio to nothing is said in words.
    if (g_gtkIdleCpu == 0 && g_editorIdleCpu >= 0)
        std::printf("CPU idle and shown 10 s: GTK 4 used no CPU time at all, the editor %.3f ms\n",
                    g_editorIdleCpu * 1e3);
    if (g_editorResidentMB > 0 && g_gtkCairoResidentMB > 0)
        std::printf("resident memory at the first frame: editor %.1f MB, GTK 4 Cairo %.1f MB, %.2fx\n",
                    g_editorResidentMB, g_gtkCairoResidentMB, g_editorResidentMB / g_gtkCairoResidentMB);
    return result;
}
