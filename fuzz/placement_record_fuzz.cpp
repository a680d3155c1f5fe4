// A stored placement is whatever the settings file held: the "WP" record and the frame beside it
// are either refused or put a window back somewhere within the display's limits, whatever frame
// the window manager then draws and by whatever rule it puts the window.

#include "framework/window/WindowPlacementRecord.h"
#include "platform/WindowSystem.h"
#include "platform/testing/FakeDisplay.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace
{

class NoEvents final : public VX::Platform::IWindowEvents
{
};

std::int32_t Side(const std::uint8_t* data, std::size_t size, std::size_t at)
{
    return at < size ? data[at] % 64 : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace VX;
    using namespace VX::Platform;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<WindowPlacement> placement = WindowPlacementRecord::Decode(bytes.substr(0, WindowPlacementRecord::kSize));
    if (!placement)
        return 0;
    if (size >= WindowPlacementRecord::kSize + WindowPlacementRecord::kFrameSize)
        placement->frame = WindowPlacementRecord::DecodeFrame(
            bytes.substr(WindowPlacementRecord::kSize, WindowPlacementRecord::kFrameSize), placement->normal);

    // What the manager announces and draws comes from the bytes after the record.
    const std::size_t at = WindowPlacementRecord::kSize + WindowPlacementRecord::kFrameSize;
    // One display for the whole run: a window system is too costly to open for every input.
    static Testing::FakeDisplay display;
    static const std::unique_ptr<WindowSystem> system = display.CreateSystem();
    static NoEvents events;
    display.AnnounceFrames(at < size && (data[at] & 1));
    // The manager's rules at the map and after it, each moving the window by up to 31 px more,
    // putting a frame off the work area in its corner, or cutting the window to fit its frame.
    const std::uint8_t rules = at < size ? data[at] : 0;
    const std::uint8_t flags = at + 13 < size ? data[at + 13] : 0;
    const auto rule = [&](int shift, std::size_t offsetAt, int flag) {
        return Testing::PlaceRule{static_cast<Testing::Placing>((rules >> shift) % 3),
                                  {Side(data, size, offsetAt) - 32, Side(data, size, offsetAt + 1) - 32},
                                  (flags >> flag & 1) != 0, (flags >> (flag + 1) & 1) != 0};
    };
    display.PlaceRequests(rule(1, at + 9, 0), rule(3, at + 11, 2));
    display.SetFrameExtents({Side(data, size, at + 1), Side(data, size, at + 2), Side(data, size, at + 3),
                             Side(data, size, at + 4)});
    std::unique_ptr<Window> window;
    if (!system || system->CreateWindow({}, events, window) != WindowStatus::Ok)
        std::abort();
    window->SetPlacement(*placement);
    window->Show(ShowCommand::ShowNormal);
    display.SetFrameExtents({Side(data, size, at + 5), Side(data, size, at + 6), Side(data, size, at + 7),
                             Side(data, size, at + 8)});
    system->RunPending();
    const Rect shown = display.FindWindow(window->GetId())->clientRect;
    if (shown != ClampWindowRect(shown))
        std::abort();
    const WindowPlacement stored = window->GetPlacement();
    if (stored.normal.width <= 0 || stored.normal.height <= 0)
        std::abort();
    return 0;
}
