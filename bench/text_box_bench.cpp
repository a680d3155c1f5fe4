// A text box holding 100 KB of text: 1,000 characters typed in the middle, Ctrl+Right across the
// whole text, the character under 1,000 points and select-all-and-delete, against the same edits
// on a std::u16string each followed by one measurement of the whole line, and the same points hit
// by adding up widths to them. Both measure by walking the text, as a real renderer does. The
// ratio is printed at the end.
#include "BenchSkinFactory.h"
#include "Ratios.h"

#include "framework/controlbase/ControlBaseClasses.h"
#include "framework/controls/StandardControlClasses.h"
#include "framework/controls/TextBox.h"
#include "framework/render/ApplicationServices.h"
#include "framework/render/Renderer.h"

#include <benchmark/benchmark.h>

#include <string>

using VXBench::W;

namespace
{

constexpr int kLength = 100000;
constexpr int kWordLength = 50; // 49 letters and a space
constexpr int kTyped = 1000;
// The points lie 751 pixels apart, the last at 750,249. The text is about 755,000 pixels wide once
// the letters are typed, so each point falls inside it.
constexpr int kPoints = 1000;

// Widths of 6 to 9 pixels, read unit by unit.
class WalkingRenderer : public VX::LMeasurementRenderer
{
public:
    VXRESULT GetFontMetrics(const VX::ConstRCPtr<VX::LFont>&, std::int32_t& height, std::int32_t& ascent,
                            std::int32_t& descent) override
    {
        height = 16;
        ascent = -12;
        descent = 4;
        return S_OK;
    }
    void MeasureText(VX::RectT<float>& out, const VX::String& text, const VX::ConstRCPtr<VX::LFont>&) override
    {
        out = VX::RectT<float>(0.0f, -12.0f, static_cast<float>(Width(text.GetText(), text.GetLength())), 16.0f);
    }
    // Takes the width from the unit's low two bits: 'a' (97) gives 7, a space (32) gives 6.
    // MeasureText and the baseline's HitIndex share it, so a letter is equally wide on both sides
    // whatever the unit type.
    template <class Unit>
    static std::uint32_t UnitWidth(Unit unit)
    {
        return 6 + (static_cast<std::uint32_t>(unit) & 3);
    }
    template <class Unit>
    static std::uint64_t Width(const Unit* text, std::size_t length)
    {
        std::uint64_t width = 0;
        for (std::size_t i = 0; i < length; ++i)
            width += UnitWidth(text[i]);
        return width;
    }
};

std::u16string Words()
{
    std::u16string text;
    // Each block of 50 ends in a space, the first at index 49 and the last at 99,999, so the text
    // is 2,000 words and ends in a space.
    for (int i = 0; i < kLength; ++i)
        text += (i % kWordLength == kWordLength - 1) ? u' ' : static_cast<char16_t>(u'a' + i % 26);
    return text;
}

VX::String ToString(const std::u16string& text)
{
    VX::String out;
    for (const char16_t unit : text)
        out += static_cast<wchar_t>(unit);
    return out;
}

std::string SkinDocument()
{
    // The box is 800,000 pixels wide, more than the whole line needs. The left text margin of 3
    // pixels has to agree with the offset added to the points in Edit_TextBox.
    return "<R><Application Name='Product'>"
           "<Colorizers><Colorizer Name='C' ColorType='SolidFill' Color='0xFFFFFFFF'/>"
           "<Colorizer Name='I' ColorType='SolidFill' Color='0xFF000000'/></Colorizers>"
           "<Parts><Part Name='P' Width='4' Height='4' ResizeType='Stretch' ColorizerName='C'/>"
           "<Part Name='Q' Width='4' Height='4' ResizeType='Stretch' ColorizerName='I'/></Parts>"
           "<Looks><Look Name='L'><ClientPart Name='P' OffsetLeft='0' OffsetTop='0' OffsetRight='0' OffsetBottom='0'/>"
           "<TextProperties TextLeftRel='0' TextLeftAbs='3' TextRightRel='1' TextRightAbs='-3' TextHAlign='0'"
           " TextTopRel='0' TextTopAbs='0' TextBottomRel='1' TextBottomAbs='0' TextVAlign='0.5'"
           " TextForegroundPart='Q'/></Look></Looks>"
           "<LookLists><LookList Name='Text' NumLooks='1'><Look Name='L' Index='0'/></LookList></LookLists>"
           "<Skins><Skin Name='S'><SubControl Class='Framework.TextBox' Name='box' XSizeAbs='800000' YSizeAbs='20'>"
           "<Skin Name='s' LookList='Text'/></SubControl></Skin></Skins></Application></R>";
}

// The renderer is installed before the control is created, so the first layout already finds it.
// On the way out the destructor's body destroys the box and takes the renderer out of AppServices;
// then the members go in reverse order, the renderer last.
struct Setup
{
    Setup() : factory("BENCH_TEXT_BOX_SKIN", SkinDocument())
    {
        VX::AppServices::SetStandInRenderer(renderer);
        VX::RegisterStandardControls(factory.Get());
        VX::RegisterControlBaseClasses(factory.Get());
        VX::RCPtr<VX::LControl> control;
        factory.Get().CreateTopLevelControl(W("box"), control);
        // Stays null when there is no control or it is of another class; Edit_TextBox checks for
        // that before use.
        box = VX::RCPtr<VX::LTextBox>(dynamic_cast<VX::LTextBox*>(control.Get()));
        if (box)
            box->UpdateLayout();
    }
    ~Setup()
    {
        if (box)
            box->Destroy();
        VX::AppServices::SetStandInRenderer(nullptr);
    }

    VX::RCPtr<WalkingRenderer> renderer{new WalkingRenderer};
    VXBench::SkinFactory factory;
    VX::RCPtr<VX::LTextBox> box;
};

std::int32_t Key(VX::LTextBox& box, std::uint32_t code)
{
    VX::KeyCode key;
    key.Code = code;
    return box.OnKeyDown(VX::LKeyParam::Create(key, 0));
}

void Edit_TextBox(benchmark::State& state)
{
    Setup setup;
    if (!setup.box)
    {
        state.SkipWithError("no text box");
        return;
    }
    VX::LTextBox& box = *setup.box;
    const VX::String words = ToString(Words());
    for (auto _ : state)
    {
        // The iteration before ended by deleting the text, so it is set anew here, off the clock.
        state.PauseTiming();
        box.SetText(words);
        // Index 50,000 starts a word, so the 1,000 letters typed there join it into one of 1,049
        // and the number of words stays 2,000.
        box.SetCaret(kLength / 2);
        state.ResumeTiming();
        for (int i = 0; i < kTyped; ++i)
            box.OnKeyDown(VX::LKeyParam::Create(VX::KeyCode(static_cast<wchar_t>(L'a' + i % 26), 0), 0));
        box.SetCaret(0);
        // Ends when the caret reaches the end of the text, so each press has to move it forward.
        while (box.GetCaret() < static_cast<std::int32_t>(box.GetText().GetLength()))
            Key(box, 0x21270000);
        std::int64_t sum = 0;
        // The 3.0 makes up for the skin's left margin, so point i lies i * 751 pixels into the
        // text, as in the baseline; 10.0 is half the box's height.
        for (int i = 0; i < kPoints; ++i)
            sum += box.CharIndexFromPoint(VX::PointT<double>(3.0 + (i * 751.0), 10.0));
        benchmark::DoNotOptimize(sum);
        Key(box, 0x21410000);
        Key(box, 0x202E0000);
        // An empty text shows that both key presses did their work; had one been ignored, the
        // timing would cover less than the baseline does.
        if (!box.GetText().IsEmpty())
            state.SkipWithError("select all and delete left text");
    }
}

// The unit boundary nearest to x, from the line's start: widths added up to the cell holding x.
std::int32_t HitIndex(const std::u16string& text, double x)
{
    double left = 0.0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const double width = WalkingRenderer::UnitWidth(text[i]);
        // Past the middle of a cell the boundary after it is nearer: for an 'a' of width 7 at the
        // start, x = 3 gives 0 and x = 4 gives 1.
        if (x < left + width)
            return static_cast<std::int32_t>(i) + (x >= left + width / 2.0 ? 1 : 0);
        left += width;
    }
    return static_cast<std::int32_t>(text.size());
}

void Edit_U16String(benchmark::State& state)
{
    const std::u16string words = Words();
    const auto measure = [](const std::u16string& text) { return WalkingRenderer::Width(text.data(), text.size()); };
    const auto space = [](char16_t c) { return c == u' '; };
    for (auto _ : state)
    {
        state.PauseTiming();
        std::u16string text = words;
        std::size_t caret = kLength / 2;
        state.ResumeTiming();
        for (int i = 0; i < kTyped; ++i)
        {
            text.insert(caret++, 1, static_cast<char16_t>(u'a' + i % 26));
            benchmark::DoNotOptimize(measure(text));
        }
        caret = 0;
        while (caret < text.size())
        {
            // One word move: spaces under the caret, then the word, then the spaces after it, so
            // the caret lands on the next word's start. From 0 it goes to 49 and on to 50. The
            // bounds are tested first because the last move ends at text.size().
            while (caret < text.size() && space(text[caret]))
                ++caret;
            while (caret < text.size() && !space(text[caret]))
                ++caret;
            while (caret < text.size() && space(text[caret]))
                ++caret;
            benchmark::DoNotOptimize(measure(text));
        }
        std::int64_t sum = 0;
        for (int i = 0; i < kPoints; ++i)
            sum += HitIndex(text, i * 751.0);
        benchmark::DoNotOptimize(sum);
        text.clear();
        benchmark::DoNotOptimize(measure(text));
    }
}

BENCHMARK(Edit_TextBox)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Edit_U16String)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

VX_BENCHMARK_MAIN_WITH_RATIOS({"100 KB text: typing, word moves, hit tests, delete all", "Edit_TextBox",
                               "Edit_U16String"})
