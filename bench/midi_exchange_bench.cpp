// A whole program read from the simulated controller on the MIDI loopback (request, reply, 84
// values into the engine, their change notifications delivered) against copying the same 164
// bytes into 84 vectors, in one run.

#include "device/ApplicationEngine.h"
#include "device/MidiManager.h"
#include "device/ProgramLayout.h"
#include "framework/core/NotificationCenter.h"
#include "platform/testing/SimulatedKestrel.h"

#include "CountingSink.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{

using namespace VX;
using Platform::Testing::MidiLoopback;
using Platform::Testing::SimulatedKestrel;

SimulatedKestrel::Program Pattern(std::uint8_t seed)
{
    SimulatedKestrel::Program block{};
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>((seed * 37 + i * 5) & 0x7F);
    return block;
}

void BM_ReadProgramFromController(benchmark::State& state)
{
    const auto loopback = MidiLoopback::Create();
    Platform::SetMidiService(loopback);
    const auto kestrel = SimulatedKestrel::Create(loopback);
    kestrel->Plug();
    // Two programs that differ in every value, read in turn, so every read changes all 84.
    kestrel->SetProgram(0, Pattern(1));
    kestrel->SetProgram(1, Pattern(2));
    const RCPtr<LPresetEditorAppEngine> engine = LPresetEditorAppEngine::New();
    engine->Initialize(0);
    SetApplicationEngine(engine);
    const auto& centre = LNotificationCenterManager::GetDefaultCenter();
    const RCPtr<CountingSink> sink(new CountingSink);
    sink->RegisterNotification(centre, NID_PARAM_MODULE_STATE_CHANGE);
    RCPtr<LMidiManager> manager = LMidiManager::New();
    if (!manager->IsDeviceConnected())
        state.SkipWithError("the simulated controller is not connected");

    std::int32_t program = 0;
    for (auto _ : state)
    {
        if (manager->GetPresetFromMidiDevice(program) != 0)
        {
            state.SkipWithError("no reply");
            break;
        }
        centre->Process(false);
        program ^= 1;
    }
    state.SetItemsProcessed(state.iterations() * ProgramLayout::ParamCount);
    state.counters["changes"] = static_cast<double>(sink->received);

    manager = nullptr;
    sink->UnregisterAll();
    centre->Clear();
    SetApplicationEngine(nullptr);
    Platform::SetMidiService(nullptr);
}
BENCHMARK(BM_ReadProgramFromController)->UseRealTime();

// Baseline: the reply's program block cut into 84 byte vectors by the same layout.
void BM_CopyBlockIntoVectors(benchmark::State& state)
{
    const auto block = Pattern(1);
    std::vector<std::vector<std::uint8_t>> values(ProgramLayout::ParamCount);
    for (auto _ : state)
    {
        std::size_t at = 0;
        for (const ProgramParamInfo& info : ProgramLayout::All())
        {
            auto& value = values[static_cast<std::size_t>(info.offset)];
            value.assign(block.begin() + static_cast<std::ptrdiff_t>(at),
                         block.begin() + static_cast<std::ptrdiff_t>(at + info.length));
            at += info.length;
        }
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * ProgramLayout::ParamCount);
}
BENCHMARK(BM_CopyBlockIntoVectors);

} // namespace

BENCHMARK_MAIN();
