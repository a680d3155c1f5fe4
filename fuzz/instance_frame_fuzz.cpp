// Frames come from any process of the user that reaches the socket: whatever the bytes and
// however they are split, the decoder stops at a whole frame or a refusal, never reads past
// its limit and never holds more than the limit.

#include "platform/SingleInstance.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using VX::Platform::InstanceFrame::Decoder;
    if (size == 0)
        return 0;
    // The first byte sets the piece size the bytes arrive in.
    const std::size_t piece = data[0] % 16 + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t count = size - 1;
    Decoder decoder;
    std::size_t at = 0;
    while (at < count && decoder.GetStatus() == Decoder::Status::NeedMore)
    {
        const std::size_t offered = std::min(piece, count - at);
        const std::size_t used = decoder.Feed(bytes + at, offered);
        if (used == 0 || used > offered)
            std::abort();
        at += used;
    }
    if (decoder.GetData().bytes.size() > VX::Platform::kMaxCopyDataBytes)
        std::abort();
    if (decoder.GetStatus() == Decoder::Status::Complete)
        (void)VX::Platform::ForwardedText(decoder.GetData().bytes);
    return 0;
}
