// Word-wrapping a 2 KB paragraph through the text layout (measuring through a fixed-width
// measuring renderer), against a plain loop that splits the paragraph into words, sums fixed
// widths into lines and gives each line its box.
#include "framework/render/ApplicationServices.h"
#include "framework/render/FontText.h"
#include "framework/render/Renderer.h"

#include "Ratios.h"

#include <benchmark/benchmark.h>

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

// The baseline's work: the paragraph split at spaces into lines no wider than width, and each
// line's box, stacked from the top as the layout keeps them.
struct SplitLines
{
    std::vector<std::wstring> lines;
    std::vector<VX::RectT<float>> boxes;
};

SplitLines SplitWordsAndSumWidths(const std::wstring& text, int width)
{
    SplitLines out;
    std::wstring line;
    float lineWidth = 0.0f;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find(L' ', start);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring word = text.substr(start, end - start);
        const float wordWidth = static_cast<float>(word.size()) * kCharWidth;
        const float spaced = line.empty() ? wordWidth : lineWidth + kCharWidth + wordWidth;
        if (!line.empty() && spaced > static_cast<float>(width))
        {
            out.lines.push_back(line);
            line = word;
            lineWidth = wordWidth;
        }
        else
        {
            line += line.empty() ? word : L" " + word;
            lineWidth = spaced;
        }
        start = end + 1;
    }
    out.lines.push_back(line);
    for (std::size_t i = 0; i < out.lines.size(); ++i)
        out.boxes.emplace_back(0.0f, static_cast<float>(15 * i), static_cast<float>(out.lines[i].size()) * kCharWidth,
                               15.0f);
    return out;
}

// Both sides must give the same lines and boxes, else the ratio compares different work.
bool SameLines(VX::LFontText& layout, const SplitLines& split)
{
    if (layout.GetLineCount() != split.lines.size())
        return false;
    for (std::uint32_t i = 0; i < split.lines.size(); ++i)
        if (split.lines[i] != layout.GetLine(i).GetText() || !(split.boxes[i] == layout.GetLineRect(i)))
            return false;
    return true;
}

// Another width each iteration, so every iteration lays out afresh; both sides take the same.
int NextWidth(int width)
{
    return width == kAreaWidth ? kAreaWidth + 1 : kAreaWidth;
}

void BM_FontText_WrapParagraph(benchmark::State& state)
{
    VX::AppServices::SetStandInRenderer(VX::ConstRCPtr<VX::LMeasurementRenderer>(new FixedWidthRenderer));
    const VX::String text(Paragraph().c_str());
    const auto font = VX::LFont::Get(VX::String(L"Bench Face"), 9.0f, 0);
    VX::ConstRCPtr<VX::LFontText> layout = VX::LFontText::Create(text, font);
    layout->SetWrap(true);
    layout->SetTextAreaHeight(400);
    for (int width : {kAreaWidth, NextWidth(kAreaWidth)})
    {
        layout->SetTextAreaWidth(width);
        if (!SameLines(*layout, SplitWordsAndSumWidths(Paragraph(), width)))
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
BENCHMARK(BM_FontText_WrapParagraph);

void BM_Baseline_SplitWordsAndSumWidths(benchmark::State& state)
{
    const std::wstring text = Paragraph();
    int width = kAreaWidth;
    for (auto _ : state)
    {
        const SplitLines split = SplitWordsAndSumWidths(text, width);
        width = NextWidth(width);
        benchmark::DoNotOptimize(split.lines.data());
        benchmark::DoNotOptimize(split.boxes.data());
    }
}
BENCHMARK(BM_Baseline_SplitWordsAndSumWidths);

} // namespace

VX_BENCHMARK_MAIN_WITH_RATIOS(
    {"wrap a 2 KB paragraph", "BM_FontText_WrapParagraph", "BM_Baseline_SplitWordsAndSumWidths"})
