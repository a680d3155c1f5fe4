// A whole program read from the simulated controller on the MIDI loopback (request, reply, 84
// values into the engine, their change notifications delivered) against the same hand-offs
// built from the standard library, in one run.

#include "device/ApplicationEngine.h"
#include "device/MidiManager.h"
#include "device/ProgramLayout.h"
#include "framework/core/NotificationCenter.h"
#include "platform/testing/SimulatedKestrel.h"

#include "CountingSink.h"
#include "Ratios.h"
#include "StdSignal.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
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

// With notification pooling on, as the application runs.
void BM_ReadProgramFromController(benchmark::State& state)
{
    LNotification::SetPoolingEnabled(true);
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
    LNotification::SetPoolingEnabled(false);
}
BENCHMARK(BM_ReadProgramFromController)->UseRealTime();

// A thread that runs the functions handed to it, in order.
class Worker
{
public:
    Worker() : m_thread([this] { Run(); }) {}
    ~Worker()
    {
        Post(nullptr);
        m_thread.join();
    }
    void Post(std::function<void()> job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
    }

private:
    void Run()
    {
        for (;;)
        {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_jobs.empty(); });
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            if (!job)
                return;
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::thread m_thread;
};

// Baseline: the read's hand-offs between the same three threads. This thread hands the request
// to the device thread and waits for the send to complete; the device thread answers with the
// 173-byte reply, which it hands to the delivery thread; that one cuts the program block into 84
// values, stores them in a locked map, queues one change callback per value for this thread and
// wakes it; this thread then runs the 84 callbacks.
void BM_StandardLibraryRead(benchmark::State& state)
{
    constexpr std::size_t kReplySize = 173;
    constexpr std::size_t kBlockAt = 7;
    const SimulatedKestrel::Program programs[2] = {Pattern(1), Pattern(2)};
    Worker device;
    Worker delivery;
    VXBench::StdSignal sent;
    VXBench::StdSignal written;
    std::mutex engineLock;
    std::map<std::int32_t, std::vector<std::uint8_t>> engine;
    std::mutex queueLock;
    std::deque<std::function<void()>> queue;
    long changes = 0;

    std::int32_t program = 0;
    for (auto _ : state)
    {
        const std::vector<std::uint8_t> request{0xF0, 0x00, 0x20, 0x6B, 0x7F, 0x42, 0x01, 0x00,
                                                static_cast<std::uint8_t>(program), 0xF7};
        device.Post([&, request] {
            const auto& block = programs[request[8] & 1];
            std::vector<std::uint8_t> reply(kReplySize, 0);
            reply.front() = 0xF0;
            std::memcpy(reply.data() + kBlockAt, block.data(), block.size());
            reply.back() = 0xF7;
            sent.Set();
            delivery.Post([&, reply = std::move(reply)] {
                std::size_t at = kBlockAt;
                std::lock_guard engineHold(engineLock);
                for (const ProgramParamInfo& info : ProgramLayout::All())
                {
                    auto& value = engine[info.offset];
                    value.assign(reply.begin() + static_cast<std::ptrdiff_t>(at),
                                 reply.begin() + static_cast<std::ptrdiff_t>(at + info.length));
                    at += info.length;
                    auto payload = std::make_shared<std::vector<std::uint8_t>>(value);
                    std::lock_guard queueHold(queueLock);
                    queue.emplace_back([payload, &changes] {
                        benchmark::DoNotOptimize(payload->data());
                        ++changes;
                    });
                }
                written.Set();
            });
        });
        sent.Wait();
        written.Wait();
        for (;;)
        {
            std::function<void()> job;
            {
                std::lock_guard lock(queueLock);
                if (queue.empty())
                    break;
                job = std::move(queue.front());
                queue.pop_front();
            }
            job();
        }
        program ^= 1;
    }
    state.SetItemsProcessed(state.iterations() * ProgramLayout::ParamCount);
    state.counters["changes"] = static_cast<double>(changes);
}
BENCHMARK(BM_StandardLibraryRead)->UseRealTime();

} // namespace

VX_BENCHMARK_MAIN_WITH_RATIOS({"program read", "BM_ReadProgramFromController", "BM_StandardLibraryRead"})
