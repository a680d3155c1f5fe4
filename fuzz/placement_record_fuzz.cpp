// A stored placement is whatever the settings file held: the "WP" record and the frame and rule
// beside it are either refused or put a window back somewhere within the display's limits, whatever
// frame the window manager then draws, by whatever rule it puts the window, however late, wrongly
// or out of order it tells it, and the window comes to rest. Under a manager that tells promptly and
// whose rules move the window by no more than its frame, starts stand still, at the work area's
// edges and wider than it too: from the second on, each stands at the same frame rectangle, and once
// the manager is known, each stores the same placement and rule and shows where the manager maps it
// and stays there.

#include "framework/window/WindowPlacementRecord.h"
#include "platform/WindowSystem.h"
#include "platform/testing/FakeDisplay.h"
#include "platform/testing/ManualClock.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace
{

class NoEvents final : public VX::Platform::IWindowEvents
{
};

// The bytes after the record, read one by one; zeros once they run out.
struct Bytes
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
    std::uint8_t Next() { return at < size ? data[at++] : 0; }
    std::int32_t Side() { return Next() % 64; }
    std::int32_t Offset() { return Next() % 64 - 32; }
    int DelayMs() { return Next() % 16 * 50 - 50; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace VX;
    using namespace VX::Platform;
    namespace Record = WindowPlacementRecord;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<WindowPlacement> placement = Record::Decode(bytes.substr(0, Record::kSize));
    if (!placement)
        return 0;
    std::size_t at = Record::kSize;
    if (size >= at + Record::kFrameSize)
        placement->frame = Record::DecodeFrame(bytes.substr(at, Record::kFrameSize), placement->normal);
    at += Record::kFrameSize;
    if (placement->frame && size >= at + Record::kShiftSize)
        placement->shift = Record::DecodeShift(bytes.substr(at, Record::kShiftSize), *placement->frame);
    at += Record::kShiftSize;

    // What the manager announces, draws and does comes from the bytes after the record.
    Bytes rest{data, size, at};
    // One display for the whole run: a window system is too costly to open for every input.
    static Testing::ManualClock clock;
    static Testing::FakeDisplay display(&clock);
    static const std::unique_ptr<WindowSystem> system = display.CreateSystem();
    static NoEvents events;
    display.ForgetWaits();
    const std::uint8_t how = rest.Next();
    display.AnnounceFrames(how & 1);
    const bool narrow = how & 2;
    const Rect area = narrow ? Rect{0, 24, 1280, 800} : Rect{0, 0, 1920, 1080};
    display.SetScreen({0, 0, 1920, 1080}, area);
    // The manager's rules at the map and after it, each moving the window by up to 32 px more,
    // putting a frame off the work area in its corner, or cutting the window to fit its frame.
    const auto rule = [&](std::uint8_t flags) {
        return Testing::PlaceRule{static_cast<Testing::Placing>(flags % 3), {rest.Offset(), rest.Offset()},
                                  (flags & 4) != 0, (flags & 8) != 0};
    };
    const Testing::PlaceRule atMap = rule(rest.Next());
    const Testing::PlaceRule afterMap = rule(rest.Next());
    display.PlaceRequests(atMap, afterMap);
    Testing::ManagerTelling telling;
    const std::uint8_t told = rest.Next();
    telling.own = static_cast<Testing::ManagerTelling::Own>(told % 4);
    telling.maximise = static_cast<Testing::ManagerTelling::Maximise>(told / 4 % 3);
    telling.frameDelayMs = std::max(rest.DelayMs(), 0);
    telling.mapConfigureDelayMs = rest.DelayMs();
    telling.passMs = rest.DelayMs();
    telling.answerDelayMs = rest.DelayMs();
    telling.jitterMs = rest.Next() % 8 * 50;
    telling.seed = rest.Next();
    if (told & 0x80)
        telling.restoredSize = Point{rest.Next() * 8 + 1, rest.Next() * 4 + 1};
    display.TellAs(telling);
    display.SetFrameExtents({rest.Side(), rest.Side(), rest.Side(), rest.Side()});

    std::unique_ptr<Window> window;
    if (!system || system->CreateWindow({}, events, window) != WindowStatus::Ok)
        std::abort();
    window->SetPlacement(*placement);
    window->Show(ShowCommand::ShowNormal);
    const FrameExtents drawn{rest.Side(), rest.Side(), rest.Side(), rest.Side()};
    display.SetFrameExtents(drawn);
    const auto rests = [&] { return window->IsSettled() && display.IsQuiet(); };
    if (!system->RunUntil(rests))
        std::abort();
    if (rest.Next() & 1)
    {
        display.Maximise(window->GetId(), !window->IsMaximized());
        if (!system->RunUntil(rests))
            std::abort();
    }
    const Rect shown = display.FindWindow(window->GetId())->clientRect;
    if (shown != ClampWindowRect(shown))
        std::abort();
    // What is stored is a placement the next start takes.
    const WindowPlacement stored = window->GetPlacement();
    const std::optional<WindowPlacement> read = Record::Decode(Record::Encode(stored));
    if (!read || read->normal != stored.normal)
        std::abort();
    if (stored.frame && Record::DecodeFrame(Record::EncodeFrame(*stored.frame), stored.normal) != stored.frame)
        std::abort();

    // Four more starts under the same manager, told promptly and with its rules kept within its
    // frame, from a window of the bytes' size and place: clear of the work area's edges, against
    // one of them, or wider than the area. From the second on, none walks; from the third, the
    // placement and rule stored return and the window stays where the manager maps it.
    window.reset();
    // The window asks for its client area's corner: a rule within the frame puts it no further than
    // the frame from where it was asked, also where the manager puts the frame's corner there.
    const auto inFrame = [&](Testing::PlaceRule r) {
        const bool frameCorner = r.placing == Testing::Placing::FrameCorner;
        const std::int32_t x = frameCorner ? -drawn.left : 0;
        const std::int32_t y = frameCorner ? -drawn.top : 0;
        r.offset = {std::clamp(r.offset.x, x - drawn.left - drawn.right, x + drawn.left + drawn.right),
                    std::clamp(r.offset.y, y - drawn.top - drawn.bottom, y + drawn.top + drawn.bottom)};
        r.onScreen = r.fits = false;
        return r;
    };
    display.PlaceRequests(inFrame(atMap), inFrame(afterMap));
    const auto prompt = [](int delayMs) { return std::min(delayMs, 300); };
    telling.answerDelayMs = std::max(prompt(telling.answerDelayMs), 0);
    telling.passMs = prompt(telling.passMs);
    telling.mapConfigureDelayMs = prompt(telling.mapConfigureDelayMs);
    telling.jitterMs = prompt(telling.jitterMs);
    display.TellAs(telling);
    const std::int32_t margin = 200;
    const std::uint8_t where = rest.Next() % 6;
    Point extent{200 + rest.Next() * 3, 100 + rest.Next()};
    // Wider than the area by up to 63 px, hanging off its left edge by up to 63.
    if (where == 5)
        extent.x = area.width + rest.Side();
    Point corner{area.x + margin + rest.Next() % std::max(1, area.width - extent.x - 2 * margin),
                 area.y + margin + rest.Next() % std::max(1, area.height - extent.y - 2 * margin)};
    switch (where)
    {
    case 1: corner.x = area.x; break;
    case 2: corner.x = area.Right() - extent.x; break;
    case 3: corner.y = area.y; break;
    case 4: corner.y = area.Bottom() - extent.y; break;
    case 5: corner.x = area.x - rest.Side(); break;
    default: break;
    }
    struct Start
    {
        Rect frame;
        WindowPlacement stored;
        // Nothing moved the window once the manager had mapped it, but for a frame hanging off the
        // area by its borders under a manager taken to put it on the area (seen under the first
        // start's, drawing the same frame), moved back by its border.
        bool stood;
    };
    const auto start = [&](const WindowPlacement& from) {
        std::unique_ptr<Window> again;
        if (system->CreateWindow({}, events, again) != WindowStatus::Ok)
            std::abort();
        again->SetPlacement(from);
        again->Show(ShowCommand::ShowNormal);
        if (!system->RunUntil([&] { return again->IsSettled() && display.IsQuiet(); }) || again->IsMaximized())
            std::abort();
        const Testing::FakeWindow& record = *display.FindWindow(again->GetId());
        const FrameExtents f = record.frame.value_or(FrameExtents{});
        const Rect client = record.clientRect;
        const bool hung = from.shift && from.shift->ontoArea && record.mapped.y == client.y &&
                          record.mapped.x - client.x > 0 && record.mapped.x - client.x <= f.left;
        return Start{{client.x - f.left, client.y - f.top, client.width + f.left + f.right, client.height + f.top + f.bottom},
                     again->GetPlacement(), (record.mapped.x == client.x && record.mapped.y == client.y) || hung};
    };
    const Start first = start(WindowPlacement{ShowCommand::ShowNormal, {corner.x, corner.y, extent.x, extent.y}});
    const Start second = start(first.stored);
    const Start third = start(second.stored);
    // A rule at the map that moves a frame hanging off by its borders just onto the area looks like
    // a manager putting it there: told apart at the start after.
    const Start fourth = start(third.stored);
    if (third.frame != second.frame || fourth.frame != second.frame || fourth.stored.normal != third.stored.normal ||
        fourth.stored.frame != third.stored.frame || fourth.stored.shift != third.stored.shift ||
        fourth.stored.size != third.stored.size || !fourth.stood)
        std::abort();
    return 0;
}
