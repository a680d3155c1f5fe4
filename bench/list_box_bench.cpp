// The list box on 10,000 items against the same on 100 (a step must not cost more as the list
// grows) and against copying the texts of the rows each step shows out of a
// std::vector<std::u16string>: End after Home, one Page Down of a walk through the whole list,
// one step of a thumb drag from top to bottom. And filling a list from 10,000 string-table
// entries and sorting it, against a stable sort of the same texts with the same comparison.
// The ratios are printed at the end.
#include "BenchSkinFactory.h"
#include "BenchWords.h"
#include "Ratios.h"
#include "ThumbDrag.h"

#include "framework/controlbase/ControlBaseClasses.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/controls/ListBox.h"
#include "framework/controls/StandardControlClasses.h"
#include "framework/render/Renderer.h"
#include "framework/skin/StringTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using VXBench::W;
using VXBench::Word;

namespace
{

constexpr std::uint32_t kKeyHome = 0x20240000;
constexpr std::uint32_t kKeyEnd = 0x20230000;
constexpr std::uint32_t kKeyPageDown = 0x20220000;
constexpr int kVisibleRows = 10;
// Two rows or more a step on the short list too, so that every step re-binds the rows.
constexpr int kDragSteps = 45;

// A list of ten 20-pixel rows with a vertical bar.
const char* const Skin =
    "<R><Application Name='Product'>"
    "<Colorizers><Colorizer Name='C' ColorType='SolidFill' Color='0xFFF0F0F0'/></Colorizers>"
    "<Parts><Part Name='P' Width='4' Height='4' ResizeType='Stretch' ColorizerName='C'/></Parts>"
    "<Looks><Look Name='L'><ClientPart Name='P' OffsetLeft='0' OffsetTop='0' OffsetRight='0' OffsetBottom='0'/>"
    "<TextProperties TextLeftRel='0' TextLeftAbs='2' TextRightRel='1' TextRightAbs='0' TextHAlign='0' TextTopRel='0'"
    " TextTopAbs='0' TextBottomRel='1' TextBottomAbs='0' TextVAlign='1' TextForegroundPart='P'/></Look></Looks>"
    "<LookLists><LookList Name='LL' NumLooks='1'><Look Name='L' Index='0'/></LookList></LookLists>"
    "<Skins><Skin Name='S'><SubControl Class='Bench.Control' Name='root' XSizeAbs='400' YSizeAbs='300'>"
    "<SubControl Class='Framework.ListBox' Name='list' XSizeAbs='136' YSizeAbs='200'>"
    "<SubControl Class='Framework.ScrollBar' Name='vBar' XIsDocked='True' YIsDocked='True'"
    " XPositionToControl='Parent' XPositionRel='1' XPlacementAnchor='1' XSizeAbs='16' YPositionToControl='Parent'"
    " YSizeToControl='Parent' YSizeRel='1' YSizeAbs='0'>"
    "<SubControl Class='Framework.Button' Name='dec' XSizeAbs='16' YSizeAbs='16'/>"
    "<SubControl Class='Framework.Button' Name='inc' XSizeAbs='16' YPositionToControl='Parent' YPositionRel='1'"
    " YPlacementAnchor='1' YSizeAbs='16'/>"
    "<SubControl Class='Framework.ScrollChannel' Name='channel' XSizeAbs='16' YPositionAbs='16'"
    " YSizeToControl='Parent' YSizeRel='1' YSizeAbs='-32'>"
    "<SubControl Class='Framework.Button' Name='thumb' XSizeAbs='16' YSizeAbs='10'/></SubControl></SubControl>"
    "<SubControl Class='Framework.ListBoxItem' Name='templateItem' XSizeToControl='Client' XSizeRel='1'"
    " XSizeAbs='-16' YSizeAbs='20'><Skin Name='s' LookList='LL'/></SubControl>"
    "</SubControl></SubControl></Skin></Skins></Application></R>";

// "ITEM.n" entries with words, the same every run; numbers of one width, so that rows of the
// long list show no longer texts than those of the short one.
VX::RCPtr<VX::LStringTable> ItemTable(int count)
{
    std::mt19937 random(7);
    const VX::RCPtr<VX::LStringTable> table(new VX::LStringTable());
    for (int i = 0; i < count; ++i)
    {
        char number[16];
        std::snprintf(number, sizeof number, " %05d", i);
        table->SetString(W("ITEM." + std::to_string(i)), W(Word(random) + number));
    }
    return table;
}

// The table's texts in item order, as loading puts them.
std::vector<std::u16string> PlainTexts(const VX::LStringTable& table, int count)
{
    std::vector<std::u16string> texts(static_cast<std::size_t>(count));
    for (const auto& [name, value] : table.GetStrings())
        texts[static_cast<std::size_t>(name.Mid(5).ToInt())] = VXBench::U16(value);
    return texts;
}

// A list in a window without an operating-system side, filled with count items.
class ListHarness
{
public:
    explicit ListHarness(int count)
    {
        VX::RegisterStandardControls(m_factory.Get());
        VX::RegisterControlBaseClasses(m_factory.Get());
        m_root = m_factory.Get().CreateControl<VX::LControl>(W("root"), m_window.Get());
        m_window->SetRootControl(m_root);
        m_root->UpdateLayout();
        list = VX::RCPtr<VX::LListBox>(dynamic_cast<VX::LListBox*>(m_root->FindChildControl(W("list")).Get()));
        const VX::RCPtr<VX::LStringTable> table = ItemTable(count);
        list->LoadItemsFromStringTable(table.Get());
    }
    ~ListHarness()
    {
        list = nullptr;
        m_window->SetRootControl(nullptr);
        m_window->ReleaseInternalReferences();
    }
    ListHarness(const ListHarness&) = delete;
    ListHarness& operator=(const ListHarness&) = delete;

    void Key(std::uint32_t code)
    {
        VX::KeyCode key;
        key.Code = code;
        list->OnKeyDown(VX::LKeyParam::Create(key, 1));
    }

    VX::RCPtr<VX::LListBox> list;

private:
    VXBench::SkinFactory m_factory{"BENCH_LIST_SKIN", Skin};
    VX::RCPtr<VX::LRootWindow> m_window = VXBench::CairoRootWindow();
    VX::RCPtr<VX::LControl> m_root;
};

void ListEnd(benchmark::State& state)
{
    ListHarness harness(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        harness.Key(kKeyHome);
        harness.Key(kKeyEnd);
    }
    benchmark::DoNotOptimize(harness.list->GetFirstVisible());
}

void ListPageDown(benchmark::State& state)
{
    ListHarness harness(static_cast<int>(state.range(0)));
    const std::uint32_t lastPage = harness.list->GetItemCount() - kVisibleRows;
    for (auto _ : state)
        harness.Key(harness.list->GetFirstVisible() >= lastPage ? kKeyHome : kKeyPageDown);
    benchmark::DoNotOptimize(harness.list->GetFirstVisible());
}

void ListThumbDrag(benchmark::State& state)
{
    ListHarness harness(static_cast<int>(state.range(0)));
    VXBench::ThumbDrag drag(VX::RCPtr<VX::LScrollbar>(dynamic_cast<VX::LScrollbar*>(harness.list->GetBar(true).Get())));
    if (!drag.HasThumb() || drag.Travel() <= 0)
    {
        state.SkipWithError("no thumb to drag");
        return;
    }
    const double travel = drag.Travel();
    drag.Hold(true);
    const auto bottom = static_cast<std::int32_t>(std::lround(travel));
    drag.Move(bottom);
    const bool scrolled = harness.list->GetFirstVisible() == harness.list->GetItemCount() - kVisibleRows;
    drag.Move(-bottom);
    if (!scrolled || harness.list->GetFirstVisible() != 0)
    {
        state.SkipWithError("the thumb did not scroll the list there and back");
        return;
    }
    int step = 0;
    std::int32_t at = 0;
    for (auto _ : state)
    {
        const auto to = static_cast<std::int32_t>(std::lround(step * travel / kDragSteps));
        drag.Move(to - at);
        at = to;
        step = step == kDragSteps ? 0 : step + 1;
    }
    drag.Hold(false);
    benchmark::DoNotOptimize(harness.list->GetFirstVisible());
}

// What a step has to show at least: the texts of its ten rows copied out.
class VisibleTexts
{
public:
    explicit VisibleTexts(int count) : m_texts(PlainTexts(*ItemTable(count), count)) {}

    std::size_t LastPage() const { return m_texts.size() - kVisibleRows; }
    void Show(std::size_t first)
    {
        std::copy_n(m_texts.begin() + static_cast<std::ptrdiff_t>(first), kVisibleRows, m_rows.begin());
        benchmark::DoNotOptimize(m_rows.data());
    }

private:
    std::vector<std::u16string> m_texts;
    std::array<std::u16string, kVisibleRows> m_rows;
};

// Home then End: the first page and the last.
void CopyHomeEnd(benchmark::State& state)
{
    VisibleTexts texts(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        texts.Show(0);
        texts.Show(texts.LastPage());
    }
}

// Page after page, back to the top from the last.
void CopyPages(benchmark::State& state)
{
    VisibleTexts texts(static_cast<int>(state.range(0)));
    std::size_t first = 0;
    for (auto _ : state)
    {
        first = first >= texts.LastPage() ? 0 : std::min(first + kVisibleRows, texts.LastPage());
        texts.Show(first);
    }
}

// The pages of the thumb's steps from top to bottom.
void CopyDragSteps(benchmark::State& state)
{
    VisibleTexts texts(static_cast<int>(state.range(0)));
    int step = 0;
    for (auto _ : state)
    {
        texts.Show(static_cast<std::size_t>(std::lround(static_cast<double>(step) / kDragSteps * texts.LastPage())));
        step = step == kDragSteps ? 0 : step + 1;
    }
}

void LoadAndSort(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    ListHarness harness(0);
    const VX::RCPtr<VX::LStringTable> table = ItemTable(count);
    for (auto _ : state)
    {
        harness.list->LoadItemsFromStringTable(table.Get());
        harness.list->SortAllItems();
    }
    benchmark::DoNotOptimize(harness.list->GetItemCount());
}

// The same texts taken from the table in item order and sorted stably in the list's order.
void StableSortTexts(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const VX::RCPtr<VX::LStringTable> table = ItemTable(count);
    for (auto _ : state)
    {
        std::vector<std::u16string> texts = PlainTexts(*table, count);
        std::stable_sort(texts.begin(), texts.end(), VXBench::LessNoCase);
        benchmark::DoNotOptimize(texts.data());
    }
}

BENCHMARK(ListEnd)->Arg(100)->Arg(10000);
BENCHMARK(ListPageDown)->Arg(100)->Arg(10000);
BENCHMARK(ListThumbDrag)->Arg(100)->Arg(10000);
BENCHMARK(CopyHomeEnd)->Arg(10000);
BENCHMARK(CopyPages)->Arg(10000);
BENCHMARK(CopyDragSteps)->Arg(10000);
BENCHMARK(LoadAndSort)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(StableSortTexts)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

VX_BENCHMARK_MAIN_WITH_RATIOS({"End, 10000 items / 100 items", "ListEnd/10000", "ListEnd/100"},
                              {"End, 10000 items / copying 2 x 10 texts", "ListEnd/10000", "CopyHomeEnd/10000"},
                              {"Page Down, 10000 items / 100 items", "ListPageDown/10000", "ListPageDown/100"},
                              {"Page Down, 10000 items / copying 10 texts", "ListPageDown/10000",
                               "CopyPages/10000"},
                              {"thumb drag step, 10000 items / 100 items", "ListThumbDrag/10000", "ListThumbDrag/100"},
                              {"thumb drag step, 10000 / copying 10 texts", "ListThumbDrag/10000",
                               "CopyDragSteps/10000"},
                              {"load 10000 entries and sort / stable_sort", "LoadAndSort/10000",
                               "StableSortTexts/10000"})
