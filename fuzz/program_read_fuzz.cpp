// Program replies carried all the way: whatever the controller answers a program request with,
// on the loopback through capture, delivery and the manager into the engine, a read reports
// success only with the whole program block of a proper reply written into the model, and
// otherwise leaves the model as it was.

#include "device/ApplicationEngine.h"
#include "device/MidiManager.h"
#include "device/ProgramLayout.h"
#include "device/detail/ProgramSysEx.h"
#include "framework/core/NotificationCenter.h"
#include "platform/testing/SimulatedKestrel.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
using namespace VX;
using Platform::Testing::MidiBytes;
using Platform::Testing::MidiLoopback;
using Platform::Testing::SimulatedKestrel;

constexpr std::size_t kBlock = SimulatedKestrel::kProgramBytes;

struct Wiring
{
    std::shared_ptr<MidiLoopback> loopback = MidiLoopback::Create();
    std::shared_ptr<SimulatedKestrel> kestrel = SimulatedKestrel::Create(loopback);
    RCPtr<LPresetEditorAppEngine> engine = LPresetEditorAppEngine::New();
    RCPtr<LMidiManager> manager;

    Wiring()
    {
        Platform::SetMidiService(loopback);
        kestrel->Plug();
        engine->Initialize(0);
        SetApplicationEngine(engine);
        // Most inputs are no reply at all: their reads end after this wait, and the next read
        // waits for the input to settle.
        LMidiManager::SetTimings({500, 10, 2});
        manager = LMidiManager::New();
        if (!manager->IsDeviceConnected())
            std::abort();
    }

    std::array<std::uint8_t, kBlock> Model()
    {
        Array<ParamValue> values;
        (void)engine->GetParamValues(ParamRange{0, ProgramLayout::ParamCount}, values, -1);
        std::array<std::uint8_t, kBlock> block{};
        std::size_t at = 0;
        for (std::uint32_t i = 0; i < values.GetCount(); ++i)
        {
            std::uint32_t size = 0;
            const std::uint8_t* data = values.GetAtConst(i).value.GetData(size);
            if (at + size > block.size())
                std::abort();
            std::memcpy(block.data() + at, data, size);
            at += size;
        }
        return block;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Wiring* const wiring = new Wiring; // kept for every run
    // Each input twice: as given, and with a proper reply's start and end so it gets further.
    for (int pass = 0; pass < 2; ++pass)
    {
        MidiBytes reply(data, data + size);
        if (pass == 1)
        {
            if (reply.size() < 6)
                break;
            std::memcpy(reply.data(), "\xF0\x47\x7F\x4C\x03", 5);
            reply.back() = 0xF7;
        }
        if (reply.empty())
            reply.push_back(0xF7); // empty would mean "answer with the stored program"
        wiring->kestrel->SetReplyBytes(reply);
        const auto before = wiring->Model();
        const VXRESULT result = wiring->manager->GetPresetFromMidiDevice(1);
        const auto after = wiring->Model();
        if (result == 0)
        {
            if (!detail::IsProgramReply(reply.data(), static_cast<std::uint32_t>(reply.size())) ||
                std::memcmp(after.data(), reply.data() + detail::kProgramReplyBlockOffset, kBlock) != 0)
                std::abort();
        }
        else if (result != -3 || after != before)
        {
            std::abort();
        }
        // Whatever was sent is captured before the next request goes out.
        if (!wiring->loopback->WaitIdle(std::chrono::seconds(10)))
            std::abort();
        LNotificationCenterManager::GetDefaultCenter()->Clear();
    }
    return 0;
}
