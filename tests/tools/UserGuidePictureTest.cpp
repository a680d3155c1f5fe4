// The user guide's picture of the main window is the window itself: the editor started on the
// in-process display at 96 dpi with its own resources and the default program draws, pixel for
// pixel, what the guide embeds.
#include "editor/Application.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/core/NotificationCenter.h"
#include "framework/window/OSWindow.h"
#include "platform/Canvas.h"
#include "platform/Midi.h"
#include "platform/RegistryStore.h"
#include "platform/Resources.h"
#include "platform/testing/FakeDisplay.h"
#include "platform/testing/MemoryRegistryStore.h"
#include "platform/testing/MidiLoopback.h"
#include "platform/testing/SimulatedKestrel.h"
#include "platform/testing/ScopedEnvironment.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace VX;
using Platform::Testing::FakeDisplay;
using Platform::Testing::TempFolder;

struct Window
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels; // premultiplied ARGB
};

// The editor's main window once the loop went idle after the start, as the display was given it.
Window DrawnAtStart()
{
    TempFolder config, runtime;
    Platform::Testing::ScopedEnvironment configHome("XDG_CONFIG_HOME", config.Path());
    Platform::InstallResourceTable(Platform::GetCompiledResources());
    Version::SetProgramValues(LApplication::GetVersionValues());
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
    display.SetWindowUnderPointer(0);
    display.SetPointer({-100, -100}, 0);
    FrameworkEntryOptions options;
    options.arguments = {"kestrel2-editor"};
    options.lcid = 0x0409;
    options.runtimeFolder = runtime.Path();
    options.systemClipboard = false;

    Window window;
    display.Then();
    display.Call([&] {
        const RCPtr<LApplication> application = GetEditorApplication();
        if (application && application->GetMainWindow())
            if (const auto* shown = display.FindWindow(application->GetMainWindow()->GetPlatformWindow()->GetId());
                shown && shown->pixelsWidth > 0)
            {
                window.width = shown->pixelsWidth;
                window.height = static_cast<int>(shown->pixels.size()) / shown->pixelsWidth;
                window.pixels = shown->pixels;
            }
        (void)LNotificationCenterManager::GetDefaultCenter()->PostNew(L"NID_APP_EXIT_REQ");
    });
    EXPECT_EQ(RunFrameworkApplication(options,
                                      [](const auto& factory, const auto& strings, const String& line, auto* system) {
                                          return RCPtr<LApplicationBaseCore>(
                                              LApplication::New(factory, strings, line, system).Get());
                                      }),
              0);
    EXPECT_TRUE(display.GetMessageBoxes().empty()) << display.GetMessageBoxes().front().text;
    OSWindow::SetFileDropRegistrar(nullptr);
    kestrel->Unplug();
    Platform::SetMidiService(nullptr);
    Platform::SetRegistryStore(nullptr);
    return window;
}

TEST(UserGuidePicture, is_the_main_window_the_editor_draws_at_start_pixel_for_pixel)
{
    if (std::system("command -v pdfimages > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "poppler-utils is not installed (scripts/setup installs it)";
    const Window window = DrawnAtStart();
    ASSERT_GT(window.width, 0) << "the editor drew no main window";

    TempFolder images;
    const fs::path guide = fs::path(VX_EDITOR_PROGRAM).parent_path() / "Kestrel II Program Editor - User Guide - v1.1.pdf";
    const std::string command = "pdfimages -png \"" + guide.string() + "\" \"" + images.Path() + "/image\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    // the guide shows the whole window at least once; any image of its size must be it
    int whole = 0;
    for (const std::string& name : images.Names())
    {
        const auto image = Platform::PixelSurface::ReadPng(images.Path() + "/" + name);
        ASSERT_TRUE(image) << name;
        if (image->GetWidth() != window.width || image->GetHeight() != window.height)
            continue;
        ++whole;
        int differing = 0;
        std::string first;
        for (int y = 0; y < window.height; ++y)
            for (int x = 0; x < window.width; ++x)
            {
                // the window is opaque, so premultiplied and straight agree
                const std::uint32_t drawn = window.pixels[std::size_t(y) * window.width + x];
                const std::uint32_t shown = image->GetStraightPixel(x, y);
                if (drawn != shown && differing++ == 0)
                {
                    char text[64];
                    std::snprintf(text, sizeof text, "(%d, %d): %08X in the guide, %08X drawn", x, y, shown, drawn);
                    first = text;
                }
            }
        EXPECT_EQ(differing, 0) << name << ", first at " << first;
    }
    EXPECT_GE(whole, 1) << "no picture of " << window.width << " x " << window.height << " in the guide";
}

} // namespace
