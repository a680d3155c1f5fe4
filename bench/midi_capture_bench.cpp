// The capture path's own work: joining SysEx pieces and dispatching a captured message to the
// registered clients, against a vector append and a mutex-guarded list of std::function.
#include "device/MidiComm.h"
#include "device/detail/SysExAssembler.h"
#include "platform/testing/MidiLoopback.h"

#include "Ratios.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace
{

// A SysEx message of 173 bytes: the start byte 0xF0, 171 data bytes and the end byte 0xF7. The
// filler stays below 0x80, as MIDI requires of data bytes.
std::vector<std::uint8_t> Reply()
{
    std::vector<std::uint8_t> reply(173, 0x21);
    reply.front() = 0xF0;
    reply.back() = 0xF7;
    return reply;
}

// Feeds one reply in pieces to an assembler that is kept from pass to pass, as a capture would see
// reply after reply.
void BM_SysExAssembler_Reply(benchmark::State& state)
{
    const auto reply = Reply();
    const auto piece = static_cast<std::size_t>(state.range(0));
    VX::detail::SysExAssembler assembler;
    for (auto _ : state)
    {
        for (std::size_t at = 0; at < reply.size(); at += piece)
        {
            const std::size_t n = std::min(piece, reply.size() - at);
            // The last argument is true just for the piece that reaches the end of the reply. With
            // pieces of 50 the calls bring 50, 50, 50 and 23 bytes, and the fourth one completes
            // the message.
            benchmark::DoNotOptimize(assembler.Add(reply.data() + at, n, at + n == reply.size()));
        }
        benchmark::DoNotOptimize(assembler.Message().data());
    }
}
// 256 exceeds the 173 bytes, so the reply arrives in one piece. 50 splits it into four.
BENCHMARK(BM_SysExAssembler_Reply)->Arg(256)->Arg(50);

void BM_Baseline_VectorAppend_Reply(benchmark::State& state)
{
    const auto reply = Reply();
    const auto piece = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> message;
    for (auto _ : state)
    {
        // Clearing keeps the capacity, so after the first pass the appends no longer allocate.
        message.clear();
        // The end is limited before it becomes an iterator, because one beyond the end would be
        // undefined. At 150, the smaller of 173 and 200 gives 173.
        for (std::size_t at = 0; at < reply.size(); at += piece)
            message.insert(message.end(), reply.begin() + at,
                           reply.begin() + std::min(reply.size(), at + piece));
        benchmark::DoNotOptimize(message.data());
    }
}
BENCHMARK(BM_Baseline_VectorAppend_Reply)->Arg(256)->Arg(50);

// Does as little as a client can: it reads the payload and counts, so that the time measured is
// that of the dispatch.
class CountingClient : public VX::LNotificationClient
{
public:
    VXRESULT OnNotification(const VX::RCPtr<VX::LNotificationDistributor>&,
                            const VX::RCPtr<VX::LNotification>& notification) override
    {
        benchmark::DoNotOptimize(notification->GetPayload().Get());
        ++count;
        return S_OK;
    }
    std::uint64_t count = 0;
};

// With notification pooling on, as the application runs.
void BM_MidiComm_DispatchCaptured(benchmark::State& state)
{
    // The setting is static and outlives this function, so it is switched off again at the end for
    // the benchmarks that follow.
    VX::LNotification::SetPoolingEnabled(true);
    const auto comm = VX::LMidiCommInterface::New(VX::Platform::Testing::MidiLoopback::Create());
    std::vector<VX::RCPtr<CountingClient>> clients;
    for (int i = 0; i < state.range(0); ++i)
    {
        clients.push_back(VX::RCPtr<CountingClient>::New());
        clients.back()->RegisterNotification(comm, VX::NID_MIDI_DATA_CAPTURED);
    }
    auto data = VX::RCPtr<VX::LMidiCaptureNotificationData>::New();
    // Three bytes, as many as the baseline's message. The data is built once and dispatched
    // repeatedly.
    data->bytes.SetCount(3);
    for (auto _ : state)
        benchmark::DoNotOptimize(comm->DispatchCaptured(data.Get()));
    // The clients leave the distributor while it still exists and before their own references go.
    for (const auto& client : clients)
        client->UnregisterAll();
    VX::LNotification::SetPoolingEnabled(false);
}
BENCHMARK(BM_MidiComm_DispatchCaptured)->Arg(1)->Arg(4);

// Each dispatch hands the clients a new message holding the captured bytes, as the path wraps
// them in a new notification.
void BM_Baseline_FunctionList_Dispatch(benchmark::State& state)
{
    struct Captured
    {
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    };
    std::mutex mutex;
    std::vector<std::function<void(const Captured&)>> handlers;
    std::uint64_t count = 0;
    for (int i = 0; i < state.range(0); ++i)
        handlers.emplace_back([&count](const Captured& message) {
            benchmark::DoNotOptimize(message.bytes.get());
            ++count;
        });
    const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0x90, 0x40, 0x7F});
    for (auto _ : state)
    {
        // One allocation per dispatch for the message. The bytes themselves are shared and not
        // copied.
        const auto message = std::make_unique<Captured>(Captured{bytes});
        // The lock is held while the handlers run, so a handler that took this mutex would
        // deadlock.
        std::lock_guard lock(mutex);
        for (auto it = handlers.rbegin(); it != handlers.rend(); ++it)
            (*it)(*message);
    }
    benchmark::DoNotOptimize(count);
}
BENCHMARK(BM_Baseline_FunctionList_Dispatch)->Arg(1)->Arg(4);

} // namespace

// The names must match the registered ones, including the argument after the slash, and both sides
// of a pair use the same argument.
VX_BENCHMARK_MAIN_WITH_RATIOS(
    {"join a reply in one piece", "BM_SysExAssembler_Reply/256", "BM_Baseline_VectorAppend_Reply/256"},
    {"join a reply in 50-byte pieces", "BM_SysExAssembler_Reply/50", "BM_Baseline_VectorAppend_Reply/50"},
    {"dispatch a capture to 1 client", "BM_MidiComm_DispatchCaptured/1", "BM_Baseline_FunctionList_Dispatch/1"},
    {"dispatch a capture to 4 clients", "BM_MidiComm_DispatchCaptured/4", "BM_Baseline_FunctionList_Dispatch/4"})
