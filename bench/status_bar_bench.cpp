// Status texts posted from a worker thread and shown at the next idle pass: 10,000 posts to a
// status bar, then the pass that shows the latest, against a mutex-guarded std::deque of
// strings filled and drained the same way. The ratio is printed at the end.

#include "BenchSkinFactory.h"
#include "Ratios.h"

#include "framework/controlbase/ControlBaseClasses.h"
#include "framework/controlbase/LLabel.h"
#include "framework/controls/StandardControlClasses.h"
#include "framework/controls/StatusBar.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using VXBench::W;

namespace
{

constexpr int kPosts = 10000;

const char* const kSkin = "<R><Application Name='Product'><Skins><Skin Name='S'>"
                          "<SubControl Class='Framework.StatusBar' Name='status' XSizeAbs='400' YSizeAbs='20'>"
                          "<SubControl Class='Framework.Label' Name='label1' XSizeAbs='400' YSizeAbs='20'/>"
                          "</SubControl></Skin></Skins></Application></R>";

// The texts, made before the clock runs on either side.
std::vector<std::string> Texts()
{
    std::vector<std::string> texts;
    for (int i = 0; i < kPosts; ++i)
        texts.push_back("Sending program " + std::to_string(i));
    return texts;
}

void BM_StatusBarPostAndIdlePass(benchmark::State& state)
{
    VXBench::SkinFactory factory("BENCH_STATUS_SKIN", kSkin);
    VX::RegisterStandardControls(factory.Get());
    VX::RegisterControlBaseClasses(factory.Get());
    VX::RCPtr<VX::LControl> control;
    factory.Get().CreateTopLevelControl(W("status"), control);
    const VX::RCPtr<VX::LStatusBar> bar(control);
    if (!bar || !bar->GetLabel())
    {
        state.SkipWithError("no status bar");
        return;
    }
    std::vector<VX::String> texts;
    for (const std::string& text : Texts())
        texts.push_back(W(text));
    // As the running application has it.
    VX::LNotification::SetPoolingEnabled(true);
    for (auto _ : state)
    {
        std::thread worker([&] {
            for (const VX::String& text : texts)
                bar->PostStatusText(text);
        });
        worker.join();
        bar->OnIdle();
        benchmark::DoNotOptimize(bar->GetLabel()->GetText().GetLength());
    }
    state.SetItemsProcessed(state.iterations() * kPosts);
    control->Destroy();
    VX::LNotification::SetPoolingEnabled(false);
}
BENCHMARK(BM_StatusBarPostAndIdlePass)->UseRealTime();

// Baseline: the worker pushes copies of the texts under a lock; the pass pops each under the
// lock, the last one ending up as the shown text.
void BM_MutexDequeOfStrings(benchmark::State& state)
{
    std::vector<std::u16string> texts;
    for (const std::string& text : Texts())
        texts.emplace_back(text.begin(), text.end());
    std::mutex mutex;
    std::deque<std::u16string> queue;
    std::u16string shown;
    for (auto _ : state)
    {
        std::thread worker([&] {
            for (const std::u16string& text : texts)
            {
                std::lock_guard lock(mutex);
                queue.push_back(text);
            }
        });
        worker.join();
        for (;;)
        {
            std::lock_guard lock(mutex);
            if (queue.empty())
                break;
            shown = std::move(queue.front());
            queue.pop_front();
        }
        benchmark::DoNotOptimize(shown.size());
    }
    state.SetItemsProcessed(state.iterations() * kPosts);
}
BENCHMARK(BM_MutexDequeOfStrings)->UseRealTime();

} // namespace

VX_BENCHMARK_MAIN_WITH_RATIOS({"post 10,000 status texts, then one idle pass", "BM_StatusBarPostAndIdlePass",
                               "BM_MutexDequeOfStrings"})
