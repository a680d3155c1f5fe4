// Dragging a slider's thumb along a diagonal track: 1,000 pointer moves through the root window
// (hit test, capture, the thumb's move notification, the projection, the thumb placed again and
// the value set with one "NID_VALUE_CHANGE" listener), against 1,000 SetNormalizedValue calls on
// the same slider, which place the thumb and notify the same listener.
#include "BenchSkinFactory.h"
#include "CountingSink.h"
#include "Ratios.h"

#include "framework/controlbase/ControlBaseClasses.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/WindowOSServices.h"
#include "framework/controls/Slider.h"
#include "framework/controls/StandardControlClasses.h"

#include <benchmark/benchmark.h>

#include <string>

using VXBench::W;

namespace
{

// The position formula in both loops repeats after 500 moves, so 1,000 moves are two whole trips
// that end where they began, and the next iteration starts from the same state.
constexpr int kMoves = 1000;

// The thumb (10 x 10) runs from (0, 0) to (280, 280).
std::string SkinDocument()
{
    const std::string look = "<Skin Name='s' LookList='LL'/>";
    // Makes one end of the track. Using the same number for x and y is what makes the track
    // diagonal; with 280 the 10 pixel control ends at 290, still inside the 300 pixel slider.
    const auto anchor = [&](const char* name, int at) {
        return std::string("<SubControl Class='Bench.Control' Name='") + name + "' XPositionAbs='" +
               std::to_string(at) + "' YPositionAbs='" + std::to_string(at) + "' XSizeAbs='10' YSizeAbs='10'>" +
               look + "</SubControl>";
    };
    return "<R><Application Name='Product'>"
           "<Colorizers><Colorizer Name='C' ColorType='SolidFill' Color='0xFF102030'/></Colorizers>"
           "<Parts><Part Name='P' Width='4' Height='4' ResizeType='Stretch' ColorizerName='C'/></Parts>"
           "<Looks><Look Name='L'><ClientPart Name='P' OffsetLeft='0' OffsetTop='0' OffsetRight='0' "
           "OffsetBottom='0'/></Look></Looks>"
           "<LookLists><LookList Name='LL' NumLooks='1'><Look Name='L' Index='0'/></LookList></LookLists>"
           "<Skins><Skin Name='S'><SubControl Class='Bench.Control' Name='root' XSizeAbs='400' YSizeAbs='400'>" +
           look +
           "<SubControl Class='Framework.Slider' Name='slider' XSizeAbs='300' YSizeAbs='300'>" + look +
           anchor("thumbStart", 0) + anchor("thumbEnd", 280) +
           "</SubControl></SubControl></Skin></Skins></Application></R>";
}

// An active window whose pointer and buttons are what the last event said.
class Window : public VX::IWindowOSServices
{
public:
    VXRESULT SetTitle(const VX::String&) override { return S_OK; }
    void Invalidate() override {}
    void InvalidateRect(const VX::Rect&) override {}
    void GetClientRect(VX::Rect& rect) override { rect = VX::Rect(0, 0, 400, 400); }
    // Points are left unchanged in both directions, so client and screen coordinates coincide and
    // one pointer value serves for both.
    void ScreenToClient(VX::Point&) override {}
    void ClientToScreen(VX::Point&) override {}
    VXRESULT SetClientRect(const VX::Rect&) override { return S_OK; }
    bool Show(std::int32_t) override { return true; }
    VXRESULT Update() override { return S_OK; }
    VXRESULT BringToTop() override { return S_OK; }
    VXRESULT SetTopMost(bool) override { return S_OK; }
    VXRESULT EndModal(std::int32_t) override { return S_OK; }
    std::int32_t RunModal() override { return 0; }
    bool IsModal() override { return false; }
    bool IsActive() override { return true; }
    bool HasFocus() override { return true; }
    VXRESULT SetFocus() override { return S_OK; }
    std::int32_t SetCursor(std::int32_t cursor) override { return cursor; }
    VX::Point GetCursorPos() override { return pointer; }
    std::int32_t GetMouseButtons() override { return buttons; }
    VX::WindowHandle GetWindowHandle() override { return nullptr; }
    void SetTextInputState(std::int32_t) override {}

    VX::Point pointer;
    std::int32_t buttons = 0;
};

// Builds the control tree, lays it out and attaches the sink to the slider. Member order matters:
// window takes the address of os, so os is declared before it and is destroyed after it.
struct Fixture
{
    Fixture()
    {
        // The skin names its control classes as text, so both sets are registered before the tree
        // is created. The cast below gives null if the slider is not found or is of another class.
        VX::RegisterStandardControls(factory.Get());
        VX::RegisterControlBaseClasses(factory.Get());
        VX::RCPtr<VX::LControl> root;
        factory.Get().CreateTopLevelControl(W("root"), root);
        window->SetRootControl(root);
        root->UpdateLayout();
        slider = VX::RCPtr<VX::LSlider>(dynamic_cast<VX::LSlider*>(root->FindChildControl(W("slider")).Get()));
        sink->RegisterNotification(slider, L"NID_VALUE_CHANGE");
    }
    ~Fixture()
    {
        // Taken down from the listener inwards: notifications stop first, then the slider
        // reference goes, and last the window gives up the tree and its own references while os
        // still exists.
        sink->UnregisterAll();
        slider = nullptr;
        window->SetRootControl(nullptr);
        window->ReleaseInternalReferences();
    }
    void Button(std::int32_t action, std::int32_t at)
    {
        // The pointer and button state are set before the window handles the event, so a query
        // made during the handling agrees with the event. Action 0 is a press and sets buttons to
        // 1; the release clears it.
        os.pointer = VX::Point(at, at);
        os.buttons = action == 0 ? 1 : 0;
        window->HandleMouseButton(action, 1, 0, os.pointer, 0);
    }

    VXBench::SkinFactory factory{"BENCH_SLIDER_SKIN", SkinDocument()};
    Window os;
    VX::RCPtr<VX::LRootWindow> window = VX::LRootWindow::Create(nullptr, &os);
    VX::RCPtr<VX::LSlider> slider;
    VX::RCPtr<CountingSink> sink = VX::RCPtr<CountingSink>(new CountingSink);
};

void SliderDrag_PointerMoves(benchmark::State& state)
{
    Fixture fixture;
    for (auto _ : state)
    {
        // Puts the thumb back at (0, 0), so that the press at (5, 5) lands on it and can start the
        // drag.
        fixture.slider->SetNormalizedValue(0.0);
        fixture.Button(0, 5); // the thumb's centre
        // With i = 1 the position is 6, with 249 it is 254, at 250 it turns at 255, at 251 it is
        // 254 again, and at 500 it is back at 5. Neighbouring moves therefore differ by one pixel.
        for (int i = 1; i <= kMoves; ++i)
        {
            // Down the track and back, a pixel off its line, so that every move moves the thumb.
            const int at = 5 + (i % 500 < 250 ? i % 250 : 250 - i % 250);
            // One pixel right and one up cancel out along the diagonal: (at + 1) + (at - 1) is 2 *
            // at, the same sum as for the point (at, at).
            fixture.os.pointer = VX::Point(at + 1, at - 1);
            fixture.window->HandleMouseMove(fixture.os.pointer, 0, 0);
        }
        fixture.Button(1, 5);
    }
    // The sink counts over the whole run, so the bound grows with the iterations: 10 iterations
    // need at least 9,900 notifications. Ten per iteration may be missing before the run counts as
    // failed.
    if (fixture.sink->received < state.iterations() * (kMoves - 10))
        state.SkipWithError("the thumb did not follow every move");
}

void SliderDrag_SetNormalizedValue(benchmark::State& state)
{
    Fixture fixture;
    for (auto _ : state)
    {
        fixture.slider->SetNormalizedValue(0.0);
        // The same path as the drag's, expressed as values: the thumb travels 280 pixels, so one
        // step is 1/280 and the peak at i = 250 is 250 / 280, about 0.89.
        for (int i = 1; i <= kMoves; ++i)
            fixture.slider->SetNormalizedValue((i % 500 < 250 ? i % 250 : 250 - i % 250) / 280.0);
    }
    if (fixture.sink->received < state.iterations() * (kMoves - 10))
        state.SkipWithError("the thumb did not follow every value");
}

BENCHMARK(SliderDrag_PointerMoves)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(SliderDrag_SetNormalizedValue)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

// The first benchmark is set against the second, and both strings must match the function names
// registered above.
VX_BENCHMARK_MAIN_WITH_RATIOS({"1,000 thumb drag moves on a diagonal track",
                               "SliderDrag_PointerMoves", "SliderDrag_SetNormalizedValue"})
