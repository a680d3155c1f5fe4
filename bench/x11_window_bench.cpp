// The window system on an X server (run under Xvfb) against a bare Xlib window doing the same:
// the CPU an idle window with the 33 ms tick costs over 10 s, and the time from a key press sent
// through XTest to the window's picture being on the server.
#include "platform/Canvas.h"
#include "platform/WindowSystem.h"

#include "Ratios.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <unistd.h>
#include <ctime>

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

} // namespace

// The idle pair both last 10 s; they compare by their cpu_percent_of_a_core counters.
VX_BENCHMARK_MAIN_WITH_RATIOS(
    {"key press to picture on the server", "BM_X11_KeyToPresent", "BM_Baseline_BareXlib_KeyToPresent"})
