// Start-up of the program to its first presented frame, against a bare Xlib window mapped and
// cleared with Cairo; and the resident memory each has at that moment. Each run is a fresh
// process (forked), so fonts, skins and the X connection are set up every time. Needs an X
// server ($DISPLAY).
#include "Ratios.h"

#include "editor/Application.h"
#include "framework/core/NotificationCenter.h"
#include "platform/Midi.h"
#include "platform/Resources.h"
#include "platform/testing/MidiLoopback.h"
#include "platform/testing/SimulatedKestrel.h"

#include <X11/Xlib.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

using Clock = std::chrono::steady_clock;

// Crosses the pipe as raw bytes, so it must stay free of pointers and owning members. The negative
// default for seconds marks a start that failed, which Measure tests for.
struct Sample
{
    double seconds = -1.0;
    double residentMB = 0.0;
};

// Takes the second number in statm, the resident pages, and multiplies it by the page size: 5,120
// pages of 4,096 bytes give 20 MB. If the file cannot be opened or parsed the result is 0.
double ResidentMB()
{
    long pages = 0, resident = 0;
    if (FILE* file = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(file);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Runs work in a child process, which reports one sample through a pipe.
template <class Work>
Sample InChild(Work work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close(fds[0]);
        // The child leaves through _exit after writing, so it does not run the exit handlers or
        // flush the output buffers it inherited from the benchmark process.
        const Sample sample = work();
        (void)!::write(fds[1], &sample, sizeof sample);
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent has closed its write end, so a child that dies without reporting makes the read
    // return 0 instead of blocking. The short read then turns into the failure sample.
    Sample sample;
    if (::read(fds[0], &sample, sizeof sample) != static_cast<ssize_t>(sizeof sample))
        sample = {};
    ::close(fds[0]);
    // Collects the ended child, so that repeated runs leave no zombie processes behind.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return sample;
}

// StartProgram sets the start time and Run fills in the sample, with the framework's own start-up
// code in between. Both run in the child, so the parent's copies stay untouched and each run
// begins with the failure default.
Clock::time_point g_start;
Sample g_sample;

class BenchApplication : public VX::LApplication
{
public:
    BenchApplication(const VX::RCPtr<VX::LControlFactory>& factory, const VX::RCPtr<VX::LStringTable>& strings,
                     const VX::String& commandLine, VX::Platform::WindowSystem* system)
        : LApplication(factory, strings, commandLine, system)
    {
    }
    // The main window has been shown and painted once when the application's loop starts.
    std::int32_t Run() override
    {
        // The time is taken before the memory is read, so reading it is not counted. The exit
        // request is posted before the base loop is entered, so that the loop finds it and ends.
        g_sample.seconds = std::chrono::duration<double>(Clock::now() - g_start).count();
        g_sample.residentMB = ResidentMB();
        (void)VX::LNotificationCenterManager::GetDefaultCenter()->PostNew(L"NID_APP_EXIT_REQ");
        return LApplication::Run();
    }
};

Sample StartProgram()
{
    // A writable array, because mkdtemp replaces the X characters in place. The settings that
    // follow change the child's environment alone.
    char folder[] = "/tmp/vx-startup-bench-XXXXXX";
    if (!::mkdtemp(folder))
        return {};
    ::setenv("XDG_CONFIG_HOME", folder, 1);
    ::setenv("VX_MIDI_BACKEND", "loopback", 1);
    // The clock starts after the temporary folder is made but before resources are installed, so
    // that work counts as start-up.
    g_start = Clock::now();
    VX::Platform::InstallResourceTable(VX::Platform::GetCompiledResources());
    VX::Version::SetProgramValues(VX::LApplication::GetVersionValues());
    VX::Platform::Testing::RegisterMidiLoopbackBackend();
    VX::FrameworkEntryOptions options;
    options.arguments = {"kestrel2-editor"};
    options.runtimeFolder = folder;
    (void)VX::RunFrameworkApplication(options, [](const auto& factory, const auto& strings,
                                                  const VX::String& commandLine, auto* system) {
        return VX::RCPtr<VX::LApplicationBaseCore>(new BenchApplication(factory, strings, commandLine, system));
    });
    const std::string remove = std::string("rm -rf '") + folder + "'";
    (void)!std::system(remove.c_str());
    // The sample was fixed when Run began, so shutdown and the folder's removal are not in it. If
    // the application never reached Run, seconds is still -1.
    return g_sample;
}

Sample StartBareWindow()
{
    // Taken before the display is opened, so the connection to the X server is part of the time.
    const Clock::time_point start = Clock::now();
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 40, 40, 1280, 550, 0, 0, 0);
    XStoreName(display, window, "Brightwave");
    // Events are selected before the window is mapped; otherwise the first Expose could be missed
    // and the loop below would wait for it without end.
    XSelectInput(display, window, ExposureMask | StructureNotifyMask);
    XMapWindow(display, window);
    XEvent event;
    do
        XNextEvent(display, &event);
    while (event.type != Expose);
    cairo_surface_t* surface = cairo_xlib_surface_create(display, window, DefaultVisual(display, screen), 1280, 550);
    cairo_t* cairo = cairo_create(surface);
    cairo_set_source_rgb(cairo, 0x2B / 255.0, 0x2E / 255.0, 0x33 / 255.0);
    cairo_paint(cairo);
    cairo_surface_flush(surface);
    // Waits until the server has processed the drawing requests, so the time covers the painting
    // and not just the sending. The sample is then taken while the window and the Cairo objects
    // still exist.
    XSync(display, False);
    Sample sample;
    sample.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    sample.residentMB = ResidentMB();
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return sample;
}

double g_programMB = 0.0;
double g_bareMB = 0.0;

// Takes the start function as a template argument and runs it in a new child for each iteration.
// The caller's residentMB keeps the value of the last successful run.
template <Sample (*Start)()>
void Measure(benchmark::State& state, double& residentMB)
{
    if (!std::getenv("DISPLAY"))
    {
        state.SkipWithError("no X server ($DISPLAY)");
        return;
    }
    for (auto _ : state)
    {
        const Sample sample = InChild(Start);
        if (sample.seconds < 0)
        {
            state.SkipWithError("the start failed");
            return;
        }
        // Reports the time the child measured itself, which leaves out the fork, the pipe and the
        // shutdown. This needs UseManualTime on the registration.
        state.SetIterationTime(sample.seconds);
        residentMB = sample.residentMB;
    }
    state.counters["resident_MB"] = residentMB;
}

void BM_Program_StartToFirstFrame(benchmark::State& state)
{
    Measure<StartProgram>(state, g_programMB);
}
// The number of runs is fixed at ten, so the library does not choose it from the measured time.
BENCHMARK(BM_Program_StartToFirstFrame)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Baseline_BareXlibCairoWindow(benchmark::State& state)
{
    Measure<StartBareWindow>(state, g_bareMB);
}
BENCHMARK(BM_Baseline_BareXlibCairoWindow)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = VXBench::RunWithRatios(
        argc, argv, {{"start-up to the first frame", "BM_Program_StartToFirstFrame",
                      "BM_Baseline_BareXlibCairoWindow"}});
    // Both values stay 0 if a benchmark was filtered out or failed at its first run, so this test
    // also prevents a division by zero. With 60 MB against 20 MB the ratio printed is 3.00.
    if (g_programMB > 0 && g_bareMB > 0)
        std::printf("resident memory after start-up: %.1f MB against %.1f MB, ratio %.2f\n", g_programMB, g_bareMB,
                    g_programMB / g_bareMB);
    return result;
}
