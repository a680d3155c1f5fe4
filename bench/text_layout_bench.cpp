// Word-wrapping a 2 KB paragraph through the text layout, against a plain loop that splits the
// paragraph into words, sums their widths into lines and gives each line its box; both measure
// through the same fixed-width measuring renderer.
#include "framework/render/ApplicationServices.h"
#include "framework/render/FontText.h"
#include "framework/render/Renderer.h"

#include "Ratios.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

constexpr float kCharWidth = 7.0f;
constexpr int kAreaWidth = 300;

class FixedWidthRenderer : public VX::LMeasurementRenderer
{
public:
    VXRESULT GetFontMetrics(const VX::ConstRCPtr<VX::LFont>&, std::int32_t& height, std::int32_t& ascent,
                            std::int32_t& descent) override
    {
        height = 15;
        ascent = -12;
        descent = 3;
        return S_OK;
    }
    void MeasureText(VX::RectT<float>& out, const VX::String& text, const VX::ConstRCPtr<VX::LFont>&) override
    {
        out = {0.0f, -12.0f, static_cast<float>(text.GetLength()) * kCharWidth, 15.0f};
    }
};

std::wstring Paragraph()
{
    const wchar_t* words[] = {L"pad", L"velocity", L"curve", L"program", L"knob", L"well-known", L"controller",
                              L"a", L"of", L"sensitivity"};
    std::wstring text;
    for (int i = 0; text.size() < 2048; ++i)
    {
        if (!text.empty())
            text += L' ';
        text += words[(i * 7) % 10];
    }
    return text;
}

// The baseline's work: the paragraph split at spaces into lines no wider than width, summing
// the widths of its words, and each line's box, stacked from the top as the layout keeps them.
// Like the layout it measures through the renderer (each word in one reused buffer, the space
// once, each line for its box) and cuts its lines out of the text.
struct SplitLines
{
    std::vector<VX::String> lines;
    std::vector<VX::RectT<float>> boxes;
};

SplitLines SplitWordsAndSumWidths(VX::LMeasurementRenderer& renderer, const VX::ConstRCPtr<VX::LFont>& font,
                                  const VX::String& text, int width)
{
    const auto measure = [&](const VX::String& piece) {
        VX::RectT<float> r;
        renderer.MeasureText(r, piece, font);
        return r;
    };
    SplitLines out;
    const wchar_t* units = text.GetText();
    const std::uint32_t length = text.GetLength();
    VX::String word;
    wchar_t* const wordUnits = word.Lock(length + 1);
    const float spaceWidth = measure(VX::String(L" ")).width;
    std::uint32_t lineStart = 0, lineEnd = 0;
    float lineWidth = 0.0f;
    for (std::uint32_t start = 0; start < length;)
    {
        const std::uint32_t end = static_cast<std::uint32_t>(std::find(units + start, units + length, L' ') - units);
        std::copy(units + start, units + end, wordUnits);
        wordUnits[end - start] = 0;
        const float wordWidth = measure(word).width;
        const bool empty = lineEnd == lineStart;
        const float spaced = empty ? wordWidth : lineWidth + spaceWidth + wordWidth;
        if (!empty && spaced > static_cast<float>(width))
        {
            out.lines.emplace_back(units + lineStart, lineEnd - lineStart);
            lineStart = start;
            lineWidth = wordWidth;
        }
        else
            lineWidth = spaced;
        lineEnd = end;
        start = end + 1;
    }
    out.lines.emplace_back(units + lineStart, lineEnd - lineStart);
    for (std::size_t i = 0; i < out.lines.size(); ++i)
    {
        const VX::RectT<float> r = measure(out.lines[i]);
        out.boxes.emplace_back(0.0f, static_cast<float>(15 * i), r.width, r.height);
    }
    return out;
}

// Both sides must give the same lines and boxes, else the ratio compares different work.
bool SameLines(VX::LFontText& layout, const SplitLines& split)
{
    if (layout.GetLineCount() != split.lines.size())
        return false;
    for (std::uint32_t i = 0; i < split.lines.size(); ++i)
        if (!(split.lines[i] == layout.GetLine(i)) || !(split.boxes[i] == layout.GetLineRect(i)))
            return false;
    return true;
}

// Another width each iteration, so every iteration lays out afresh; both sides take the same.
int NextWidth(int width)
{
    return width == kAreaWidth ? kAreaWidth + 1 : kAreaWidth;
}

VX::ConstRCPtr<VX::LFont> BenchFont()
{
    return VX::LFont::Get(VX::String(L"Bench Face"), 9.0f, 0);
}

void BM_FontText_WrapParagraph(benchmark::State& state)
{
    FixedWidthRenderer* const renderer = new FixedWidthRenderer;
    VX::AppServices::SetStandInRenderer(VX::ConstRCPtr<VX::LMeasurementRenderer>(renderer));
    const VX::String text(Paragraph().c_str());
    const auto font = BenchFont();
    VX::ConstRCPtr<VX::LFontText> layout = VX::LFontText::Create(text, font);
    layout->SetWrap(true);
    layout->SetTextAreaHeight(400);
    for (int width : {kAreaWidth, NextWidth(kAreaWidth)})
    {
        layout->SetTextAreaWidth(width);
        if (!SameLines(*layout, SplitWordsAndSumWidths(*renderer, font, text, width)))
            state.SkipWithError("the layout and the baseline give different lines");
    }
    int width = kAreaWidth;
    for (auto _ : state)
    {
        layout->SetTextAreaWidth(width);
        width = NextWidth(width);
        benchmark::DoNotOptimize(layout->GetLineCount());
    }
    VX::AppServices::SetStandInRenderer(nullptr);
}
BENCHMARK(BM_FontText_WrapParagraph)->Apply(VXBench::ShortTurns);

void BM_Baseline_SplitWordsAndSumWidths(benchmark::State& state)
{
    FixedWidthRenderer renderer;
    const auto font = BenchFont();
    const VX::String text(Paragraph().c_str());
    int width = kAreaWidth;
    for (auto _ : state)
    {
        const SplitLines split = SplitWordsAndSumWidths(renderer, font, text, width);
        width = NextWidth(width);
        benchmark::DoNotOptimize(split.lines.data());
        benchmark::DoNotOptimize(split.boxes.data());
    }
}
BENCHMARK(BM_Baseline_SplitWordsAndSumWidths)->Apply(VXBench::ShortTurns);

} // namespace

VX_BENCHMARK_MAIN_WITH_RATIOS(
    {"wrap a 2 KB paragraph", "BM_FontText_WrapParagraph", "BM_Baseline_SplitWordsAndSumWidths"})
