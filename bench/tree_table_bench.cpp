// The tree view and the multi-column list box on 10,000 items. Collapsing and expanding a root
// over 5,000 descendants, against a loop setting a hidden flag in a std::vector of the same
// records found and set the same way; and sorting a 10,000-row three-column table by its second
// column, against a stable sort of the same rows with the same comparison. The ratios are
// printed at the end.
#include "BenchSkinFactory.h"
#include "BenchWords.h"
#include "Ratios.h"

#include "framework/controlbase/LRootWindow.h"
#include "framework/controls/ListBox.h"
#include "framework/controls/MultiColumnListBox.h"
#include "framework/controls/StandardControlClasses.h"
#include "framework/controls/TreeView.h"
#include "framework/render/Renderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using VXBench::W;
using VXBench::Word;

namespace
{

constexpr int kItems = 10000;
// Has to be a multiple of 10 and below kItems: TreeParents gives the root ten children, each
// starting a run of kSubtree / 10 = 500 items.
constexpr int kSubtree = 5000;

// The row's SubControl is left open, so that the tree can put its check box inside before closing
// it; BENCH_COLUMN closes it at once, then the column.
#define BENCH_ROW(className)                                                                                         \
    "<SubControl Class='" className "' Name='templateItem' XSizeToControl='Client' XSizeRel='1' XSizeAbs='0'"         \
    " YSizeAbs='20'><Skin Name='s' LookList='LL'/>"
#define BENCH_COLUMN(n, x)                                                                                           \
    "<SubControl Class='Framework.listboxNoScroll' Name='listboxNoScroll" n "' XPositionAbs='" x "' YPositionAbs='20'" \
    " XSizeAbs='100' YSizeAbs='200'>" BENCH_ROW("Framework.ListBoxItem") "</SubControl></SubControl>"
#define BENCH_HEADER(n, x)                                                                                           \
    "<SubControl Class='Framework.Button' Name='buttonColumnHeader" n "' XPositionAbs='" x "' XSizeAbs='100'"         \
    " YSizeAbs='20'/>"

// A tree of ten 20-pixel rows, and a table of three columns.
const char* const Skin =
    "<R><Application Name='Product'>"
    "<Colorizers><Colorizer Name='C' ColorType='SolidFill' Color='0xFFF0F0F0'/></Colorizers>"
    "<Parts><Part Name='P' Width='4' Height='4' ResizeType='Stretch' ColorizerName='C'/></Parts>"
    "<Looks><Look Name='L'><ClientPart Name='P' OffsetLeft='0' OffsetTop='0' OffsetRight='0' OffsetBottom='0'/>"
    "<TextProperties TextLeftRel='0' TextLeftAbs='2' TextRightRel='1' TextRightAbs='0' TextHAlign='0' TextTopRel='0'"
    " TextTopAbs='0' TextBottomRel='1' TextBottomAbs='0' TextVAlign='1' TextForegroundPart='P'/></Look></Looks>"
    "<LookLists><LookList Name='LL' NumLooks='1'><Look Name='L' Index='0'/></LookList></LookLists>"
    "<Skins><Skin Name='S'><SubControl Class='Bench.Control' Name='root' XSizeAbs='800' YSizeAbs='300'>"
    "<SubControl Class='Framework.TreeView' Name='tree' XSizeAbs='200' YSizeAbs='200'>"
    BENCH_ROW("Framework.TreeViewItem")
    "<SubControl Class='Framework.Button' Name='checkBox' XSizeAbs='14' YSizeAbs='14'/></SubControl></SubControl>"
    "<SubControl Class='Framework.listbox2ColumnSortable' Name='table' XPositionAbs='220' XSizeAbs='300'"
    " YSizeAbs='220'>" BENCH_HEADER("1", "0") BENCH_HEADER("2", "100") BENCH_HEADER("3", "200")
    BENCH_COLUMN("1", "0") BENCH_COLUMN("2", "100") BENCH_COLUMN("3", "200") "</SubControl>"
    "</SubControl></Skin></Skins></Application></R>";

// Parents in display order: item 0 a root over the next 5,000 items (ten children, each over a
// run of grandchildren), then top-level items each with one child.
std::vector<std::int32_t> TreeParents()
{
    std::vector<std::int32_t> parents(kItems, -1);
    std::int32_t child = 0;
    for (int i = 1; i <= kSubtree; ++i)
    {
        // True for items 1, 501 and so on up to 4501, the root's children. The 499 items after
        // each take it as their parent, so items 2 to 500 lie under 1.
        if ((i - 1) % (kSubtree / 10) == 0)
        {
            parents[static_cast<std::size_t>(i)] = 0;
            child = i;
        }
        else
        {
            parents[static_cast<std::size_t>(i)] = child;
        }
    }
    // Odd distances from kSubtree are top-level and even ones hang under the item before: 5001 has
    // no parent, 5002 has 5001. The last item, 9999, is top-level with nothing under it.
    for (int i = kSubtree + 1; i < kItems; ++i)
        parents[static_cast<std::size_t>(i)] = (i - kSubtree) % 2 == 0 ? i - 1 : -1;
    return parents;
}

using TableRow = std::array<std::string, 3>;

// Three columns of words, the same every run.
std::vector<TableRow> TableRows()
{
    std::mt19937 random(7);
    std::vector<TableRow> rows(kItems);
    for (std::uint32_t c = 0; c < 3; ++c)
        for (TableRow& row : rows)
            row[c] = Word(random);
    return rows;
}

class Harness
{
public:
    Harness()
    {
        VX::RegisterStandardControls(m_factory.Get());
        m_root = m_factory.Get().CreateControl<VX::LControl>(W("root"), m_window.Get());
        m_window->SetRootControl(m_root);
        m_root->UpdateLayout();
        // FillTree and FillTable rely on both pointers being set, so the names and classes in the
        // skin have to fit these casts.
        tree = VX::RCPtr<VX::LTreeView>(dynamic_cast<VX::LTreeView*>(m_root->FindChildControl(W("tree")).Get()));
        table = VX::RCPtr<VX::LMultiColumnListBox>(
            dynamic_cast<VX::LMultiColumnListBox*>(m_root->FindChildControl(W("table")).Get()));
    }
    // The order matters: tree and table are declared before the factory and the window, so left to
    // themselves they would let go of their controls after both members were gone. The root is
    // detached before the window gives up its own references.
    ~Harness()
    {
        tree = nullptr;
        table = nullptr;
        m_window->SetRootControl(nullptr);
        m_window->ReleaseInternalReferences();
    }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    void FillTree()
    {
        const std::vector<std::int32_t> parents = TreeParents();
        tree->SetItemCount(kItems);
        for (std::uint32_t i = 0; i < kItems; ++i)
        {
            tree->SetItemObject(i, nullptr);
            tree->SetParentIndex(i, parents[i]);
        }
        // A second pass, because an item's descendants are known only once the parents of later
        // items are set. It checks the items with something under them, 2,510 in number (the root,
        // its ten children and 2,499 top-level items), so the tree starts fully expanded.
        for (std::uint32_t i = 0; i < kItems; ++i)
            if (tree->GetDescendantCount(i) > 0)
                tree->SetItemChecked(i, true);
    }
    void FillTable(const std::vector<TableRow>& rows)
    {
        for (std::uint32_t c = 0; c < 3; ++c)
        {
            const VX::RCPtr<VX::LListBox> column = table->GetColumn(c);
            // Emptied first, so that a refill replaces the rows of the iteration before. Text r
            // goes in at index r in each column, which keeps a row's three texts together.
            column->RemoveAllItems();
            for (std::uint32_t r = 0; r < rows.size(); ++r)
                column->AddTextItem(r, W(rows[r][c]));
        }
    }

    VX::RCPtr<VX::LTreeView> tree;
    VX::RCPtr<VX::LMultiColumnListBox> table;

private:
    VXBench::SkinFactory m_factory{"BENCH_TREE_SKIN", Skin};
    VX::RCPtr<VX::LRootWindow> m_window = VXBench::CairoRootWindow();
    VX::RCPtr<VX::LControl> m_root;
};

void TreeCollapseExpand(benchmark::State& state)
{
    Harness harness;
    harness.FillTree();
    for (auto _ : state)
    {
        // Changing the check and updating the visibility below the item go together. The two pairs
        // collapse and then expand the root, so each iteration leaves the tree as it found it.
        harness.tree->SetItemChecked(0, false);
        harness.tree->UpdateChildVisibility(0);
        harness.tree->SetItemChecked(0, true);
        harness.tree->UpdateChildVisibility(0);
    }
    benchmark::DoNotOptimize(harness.tree->IsItemHidden(kSubtree));
}

struct PlainRecord
{
    std::int32_t parent = -1;
    bool expanded = true;
    bool hidden = false;
};

// Climbs from b's parent towards a top-level item, so an item is not its own ancestor. The climb
// ends because TreeParents puts a parent before its children. Item 2 goes to 1, then 0; item 5001
// stops at once.
bool PlainIsAncestor(const std::vector<PlainRecord>& records, std::size_t a, std::size_t b)
{
    for (std::int32_t p = records[b].parent; p >= 0; p = records[static_cast<std::size_t>(p)].parent)
        if (static_cast<std::size_t>(p) == a)
            return true;
    return false;
}

// The item's own flag does not count: a collapsed item stays visible and hides only what lies
// below it.
bool PlainAncestorsExpanded(const std::vector<PlainRecord>& records, std::size_t index)
{
    for (std::int32_t p = records[index].parent; p >= 0; p = records[static_cast<std::size_t>(p)].parent)
        if (!records[static_cast<std::size_t>(p)].expanded)
            return false;
    return true;
}

// The same records in a plain vector: the root's flag flipped, then every item under it found by
// its parents and its hidden flag set from its ancestors', as the tree has to.
void VectorHiddenFlags(benchmark::State& state)
{
    const std::vector<std::int32_t> parents = TreeParents();
    std::vector<PlainRecord> records(parents.size());
    for (std::size_t i = 0; i < parents.size(); ++i)
        records[i].parent = parents[i];
    std::size_t changed = 0;
    for (auto _ : state)
    {
        for (const bool expanded : {false, true})
        {
            records[0].expanded = expanded;
            // The items under the root follow it without a gap, so the loop can stop at the first
            // one outside, 5001, and leave the rest alone.
            for (std::size_t i = 1; i < records.size() && PlainIsAncestor(records, 0, i); ++i)
            {
                const bool hidden = !PlainAncestorsExpanded(records, i);
                if (records[i].hidden == hidden)
                    continue;
                records[i].hidden = hidden;
                ++changed;
            }
            benchmark::ClobberMemory();
        }
    }
    // Each iteration flips 5,000 flags twice, so 10,000 changes are due for each; another count
    // means the loop did different work.
    if (changed != static_cast<std::size_t>(state.iterations()) * 2 * kSubtree)
        state.SkipWithError("not every flag under the root changed");
}

// Each sort starts from the rows as filled and ascends, as the baseline's does; the table
// itself would alternate and sort its own last order.
void TableSort(benchmark::State& state)
{
    Harness harness;
    const std::vector<TableRow> rows = TableRows();
    for (auto _ : state)
    {
        state.PauseTiming();
        // The direction of the next sort depends on earlier ones, so when it would descend, one
        // untimed sort turns it round. This has to come before FillTable, since it reorders the
        // rows.
        if (!harness.table->IsNextSortAscending(1))
            harness.table->PerformSort(1);
        harness.FillTable(rows);
        state.ResumeTiming();
        harness.table->PerformSort(1);
    }
    // Checked once, on the last iteration's result. Only neighbours are compared and equal words
    // pass, so this shows the order but not whether the sort was stable.
    const VX::RCPtr<VX::LListBox> keys = harness.table->GetColumn(1);
    for (std::uint32_t r = 1; r < keys->GetItemCount(); ++r)
        if (VXBench::LessNoCase(VXBench::U16(keys->GetItemText(r)), VXBench::U16(keys->GetItemText(r - 1))))
        {
            state.SkipWithError("the table was not sorted");
            break;
        }
}

// The same rows of three texts, sorted stably by the second in the table's order.
void StableSortRecords(benchmark::State& state)
{
    std::vector<std::array<std::u16string, 3>> filled;
    for (const TableRow& row : TableRows())
        filled.push_back({VXBench::U16(row[0]), VXBench::U16(row[1]), VXBench::U16(row[2])});
    for (auto _ : state)
    {
        state.PauseTiming();
        // The sort works in place, so each iteration needs a fresh copy of the unsorted rows.
        std::vector<std::array<std::u16string, 3>> rows = filled;
        state.ResumeTiming();
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return VXBench::LessNoCase(a[1], b[1]); });
        benchmark::DoNotOptimize(rows.data());
        state.PauseTiming();
        // Frees the sorted rows while the clock is stopped; otherwise their 30,000 strings would
        // be destroyed at the end of the body, after timing resumes.
        rows = {};
        state.ResumeTiming();
    }
}

BENCHMARK(TreeCollapseExpand)->Unit(benchmark::kMicrosecond);
BENCHMARK(VectorHiddenFlags)->Unit(benchmark::kMicrosecond);
BENCHMARK(TableSort)->Unit(benchmark::kMillisecond);
BENCHMARK(StableSortRecords)->Unit(benchmark::kMillisecond);

} // namespace

// Each entry gives a label, the benchmark under test and then its baseline; the last two have to
// match the function names registered above.
VX_BENCHMARK_MAIN_WITH_RATIOS({"collapse and expand 5000 of 10000 / vector flags", "TreeCollapseExpand",
                               "VectorHiddenFlags"},
                              {"sort 10000 rows of 3 columns / stable_sort", "TableSort", "StableSortRecords"})
