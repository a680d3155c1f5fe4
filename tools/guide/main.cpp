// Writes the user guide around the editor's own main window: the real editor, with its embedded
// skins, strings and pictures, starts on the in-process display at 96 dpi ("Skin1") with the
// default program and a simulated controller plugged in, draws its window with its own renderer,
// and the guide embeds those pixels. No X server is needed, so the build can run it.
//   kestrel2-guide REGULAR.ttf BOLD.ttf CONDENSED.ttf FILE.pdf [WINDOW.png]
// WINDOW.png, when given, keeps the window's picture as the guide embeds it.
#include "artwork/Canvas.h"
#include "artwork/UserGuide.h"

#include "editor/Application.h"
#include "framework/controlbase/LControl.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/core/NotificationCenter.h"
#include "framework/window/OSWindow.h"
#include "platform/Midi.h"
#include "platform/RegistryStore.h"
#include "platform/Resources.h"
#include "platform/testing/FakeDisplay.h"
#include "platform/testing/MemoryRegistryStore.h"
#include "platform/testing/MidiLoopback.h"
#include "platform/testing/SimulatedKestrel.h"
#include "platform/testing/TempFolder.h"

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace VX;
using Platform::Testing::FakeDisplay;

RCPtr<LControl> Find(const RCPtr<LControl>& root, const char* path)
{
    RCPtr<LControl> control = root;
    for (const char* start = path; control && *start;)
    {
        const char* end = std::strchr(start, '/');
        const std::size_t length = end ? std::size_t(end - start) : std::strlen(start);
        String name;
        name.AssignFromNarrow(start, static_cast<std::int32_t>(length));
        control = control->FindChildControl(name);
        start += length + (end ? 1 : 0);
    }
    return control;
}

// What the main window showed once the editor was idle after its start; empty with a message
// on stderr when it showed nothing or something else than the editor's tree.
struct Drawn
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels; // premultiplied ARGB, as presented
    Artwork::WindowPicture areas;
    std::string error;
};

Drawn DrawMainWindow()
{
    Drawn drawn;
    Platform::Testing::TempFolder config, runtime;
    ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    Platform::InstallResourceTable(Platform::GetCompiledResources());
    Version::SetProgramValues(LApplication::GetVersionValues());
    // nothing of the machine's settings; a controller plugged in, as the guide asks for before
    // the start, which lights the USB light and reads nothing: the window shows the model's defaults
    Platform::SetRegistryStore(Platform::Testing::CreateMemoryRegistryStore());
    const auto loopback = Platform::Testing::MidiLoopback::Create();
    const auto kestrel = Platform::Testing::SimulatedKestrel::Create(loopback);
    kestrel->Plug();
    Platform::SetMidiService(loopback);
    OSWindow::SetFileDropRegistrar(
        [](Platform::Window&, Platform::IFileDropTarget&) -> std::unique_ptr<Platform::FileDropRegistration> {
            return nullptr;
        });

    FakeDisplay display;
    display.InstallAsFactory();
    // the controller answers on its own thread
    display.AllowRealWaits(10000);
    display.SetDensity(96);
    // the pointer off every window, so that nothing shows hovered
    display.SetWindowUnderPointer(0);
    display.SetPointer({-100, -100}, 0);

    FrameworkEntryOptions options;
    options.arguments = {"kestrel2-editor"};
    options.lcid = 0x0409;
    options.runtimeFolder = runtime.Path();
    options.systemClipboard = false;

    display.Then();
    display.Call([&] {
        const RCPtr<LApplication> application = GetEditorApplication();
        const RCPtr<LControl> main = application && application->GetMainWindow()
                                         ? application->GetMainWindow()->GetRootWindow()->GetRootControl()
                                         : nullptr;
        const Platform::Testing::FakeWindow* window =
            main ? display.FindWindow(application->GetMainWindow()->GetPlatformWindow()->GetId()) : nullptr;
        auto area = [&](const char* path, Artwork::WindowPicture::Area& out) {
            const RCPtr<LControl> control = Find(main, path);
            if (!control || !control->IsEffectivelyVisible(true))
            {
                drawn.error += std::string(" no ") + path + ";";
                return;
            }
            const RectT<double> r = control->GetRootRect();
            out = {r.x, r.y, r.width, r.height};
        };
        if (!window || window->pixels.empty() || window->presented.empty())
            drawn.error = " the main window presented nothing;";
        else if (!display.GetMessageBoxes().empty())
            drawn.error = " a message box opened: " + display.GetMessageBoxes().front().text + ";";
        else
        {
            drawn.width = window->pixelsWidth;
            drawn.height = static_cast<int>(window->pixels.size()) / window->pixelsWidth;
            drawn.pixels = window->pixels;
            // the guide's captions speak of the menu bar over the controller
            Artwork::WindowPicture::Area menuBar;
            area("mainMenu", menuBar);
            area("viewDevice/knobBank1", drawn.areas.knobs);
            area("viewDevice/padBank1", drawn.areas.pads);
            // the settings all pads share, from the first to the last in the row
            Artwork::WindowPicture::Area last;
            area("viewDevice/padBank1/pressureType", drawn.areas.padSettings);
            area("viewDevice/padBank1/latchType", last);
            drawn.areas.padSettings.width = last.x + last.width - drawn.areas.padSettings.x;
            area("viewDevice/globalSettings", drawn.areas.globalChannel);
            area("viewDevice/programBankPanel", drawn.areas.programBank);
            area("viewDevice/knobBank1/knob1", drawn.areas.knob1);
            area("viewDevice/padBank1/pad1", drawn.areas.pad1);
        }
        (void)LNotificationCenterManager::GetDefaultCenter()->PostNew(L"NID_APP_EXIT_REQ");
    });
    const int status = RunFrameworkApplication(
        options, [](const auto& factory, const auto& strings, const String& commandLine, auto* system) {
            return RCPtr<LApplicationBaseCore>(LApplication::New(factory, strings, commandLine, system).Get());
        });
    OSWindow::SetFileDropRegistrar(nullptr);
    kestrel->Unplug();
    Platform::SetMidiService(nullptr);
    Platform::SetRegistryStore(nullptr);
    if (status != 0 && drawn.error.empty())
        drawn.error = " the editor ended with " + std::to_string(status) + ";";
    return drawn;
}

} // namespace

int main(int argc, char** argv)
{
    if ((argc != 5 && argc != 6) || !Artwork::LoadFaces(argv[1], argv[2], argv[3]))
    {
        std::fprintf(stderr, "usage: %s REGULAR BOLD CONDENSED FILE.pdf [WINDOW.png]\n", argv[0]);
        return 2;
    }
    Drawn drawn = DrawMainWindow();
    if (!drawn.error.empty())
    {
        std::fprintf(stderr, "the editor's window cannot be drawn:%s\n", drawn.error.c_str());
        return 1;
    }
    // the fake display keeps what the renderer presented: premultiplied ARGB in native order,
    // which is Cairo's own
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(drawn.pixels.data()), CAIRO_FORMAT_ARGB32, drawn.width, drawn.height,
        drawn.width * 4);
    drawn.areas.pixels = surface;
    bool written = Artwork::WriteUserGuide(argv[4], drawn.areas);
    if (written && argc == 6 && cairo_surface_write_to_png(surface, argv[5]) != CAIRO_STATUS_SUCCESS)
    {
        std::fprintf(stderr, "cannot write %s\n", argv[5]);
        written = false;
    }
    cairo_surface_destroy(surface);
    return written ? 0 : 1;
}
