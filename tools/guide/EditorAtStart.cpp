/*
 * Runs the real editor to its end inside the calling process and returns the picture of its main
 * window. Process-wide services (resources, settings store, MIDI, file drops, display) are
 * replaced first, because the editor is started only afterwards. A callback queued on the fake
 * display copies the pixels, lets the caller inspect the control tree and posts the exit request,
 * which lets the blocking run return. The replaced drop registrar, MIDI service and settings store
 * are then cleared. Path lookup is a separate walk over a control tree that such an inspection can
 * use.
 */
#include "guide/EditorAtStart.h"

#include "editor/Application.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/core/NotificationCenter.h"
#include "framework/window/OSWindow.h"
#include "platform/Midi.h"
#include "platform/RegistryStore.h"
#include "platform/Resources.h"
#include "platform/testing/FakeDisplay.h"
#include "platform/testing/MemoryRegistryStore.h"
#include "platform/testing/MidiLoopback.h"
#include "platform/testing/ScopedEnvironment.h"
#include "platform/testing/SimulatedKestrel.h"
#include "platform/testing/TempFolder.h"

#include <algorithm>

namespace GuideTool
{

using namespace VX;

RCPtr<LControl> FindControl(const RCPtr<LControl>& root, const std::string& path)
{
    RCPtr<LControl> control = root;
    // Stops at the first name that is not found, so the result is then null; an empty path gives
    // root itself.
    for (std::size_t from = 0; control && from < path.size();)
    {
        // For the last name find gives npos, which min cuts to the path's length. With "a/bc" the
        // names span 0 to 1 and then 2 to 4, and from becomes 5, which ends the loop.
        const std::size_t to = std::min(path.find('/', from), path.size());
        String name;
        name.AssignFromNarrow(path.data() + from, static_cast<std::int32_t>(to - from));
        control = control->FindChildControl(name);
        from = to + 1;
    }
    return control;
}

EditorAtStart DrawEditorAtStart(const std::function<void(const RCPtr<LControl>& main)>& look)
{
    EditorAtStart drawn;
    // Declared before configHome, so the folder outlives the variable that points to it.
    Platform::Testing::TempFolder config, runtime;
    Platform::Testing::ScopedEnvironment configHome("XDG_CONFIG_HOME", config.Path());
    Platform::InstallResourceTable(Platform::GetCompiledResources());
    Version::SetProgramValues(LApplication::GetVersionValues());
    // A controller plugged in, as the guide asks for before the start: it lights the USB light
    // and reads nothing, so the window shows the model's defaults.
    Platform::SetRegistryStore(Platform::Testing::CreateMemoryRegistryStore());
    const auto loopback = Platform::Testing::MidiLoopback::Create();
    const auto kestrel = Platform::Testing::SimulatedKestrel::Create(loopback);
    kestrel->Plug();
    Platform::SetMidiService(loopback);
    OSWindow::SetFileDropRegistrar(
        [](Platform::Window&, Platform::IFileDropTarget&) -> std::unique_ptr<Platform::FileDropRegistration> {
            return nullptr;
        });

    Platform::Testing::FakeDisplay display;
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
    // Only queued here; it runs inside RunFrameworkApplication below, while the locals it captures
    // by reference still exist. The exit request is posted on the error branches too, so the run
    // does not depend on a good picture to end.
    display.Call([&] {
        const RCPtr<LApplication> application = GetEditorApplication();
        OSWindow* main = application ? application->GetMainWindow() : nullptr;
        const Platform::Testing::FakeWindow* window =
            main ? display.FindWindow(main->GetPlatformWindow()->GetId()) : nullptr;
        // Also keeps the division below from having a zero divisor.
        if (!window || window->pixels.empty() || window->presented.empty() || window->pixelsWidth <= 0)
            drawn.error = "the main window presented nothing";
        else if (!display.GetMessageBoxes().empty())
            drawn.error = "a message box opened: " + display.GetMessageBoxes().front().text;
        else
        {
            drawn.width = window->pixelsWidth;
            // The height follows from the pixel count: 704000 pixels at a width of 1280 give 550
            // rows.
            drawn.height = static_cast<int>(window->pixels.size()) / window->pixelsWidth;
            drawn.pixels = window->pixels;
            if (look)
                look(main->GetRootWindow()->GetRootControl());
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
    // An error found in the callback is kept, since it says more than the exit status.
    if (status != 0 && drawn.error.empty())
        drawn.error = "the editor ended with " + std::to_string(status);
    // Pixels may already be taken when the editor ends badly; they are dropped, so an error comes
    // with a zero size and no picture.
    if (!drawn.error.empty())
        drawn = EditorAtStart{0, 0, {}, drawn.error};
    return drawn;
}

} // namespace GuideTool
