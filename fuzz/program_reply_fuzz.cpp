// Program replies as the device might send them: whatever the bytes, decoding reads only
// inside them, and an accepted reply gives back exactly its program block.

#include "device/detail/ProgramSysEx.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Each input twice: as given, and with the reply's fixed start so the decoder runs fully.
    for (int pass = 0; pass < 2; ++pass)
    {
        std::uint8_t* bytes = static_cast<std::uint8_t*>(std::malloc(size ? size : 1));
        if (size)
            std::memcpy(bytes, data, size);
        if (pass == 1 && size >= 5)
            std::memcpy(bytes, "\xF0\x47\x7F\x4C\x03", 5);
        VX::Array<VX::Variant> values;
        const auto count = static_cast<std::uint32_t>(size);
        if (VX::detail::DecodeProgramReply(bytes, count, values))
        {
            if (values.GetCount() != static_cast<std::uint32_t>(VX::ProgramLayout::ParamCount))
                std::abort();
            std::uint32_t at = VX::detail::kProgramReplyBlockOffset;
            for (std::uint32_t i = 0; i < values.GetCount(); ++i)
            {
                std::uint32_t length = 0;
                const std::uint8_t* value = values.GetAtConst(i).GetData(length);
                if (length != VX::ProgramLayout::All()[i].length || std::memcmp(value, bytes + at, length) != 0)
                    std::abort();
                at += length;
            }
            if (at != VX::detail::kProgramReplyBytes - 1)
                std::abort();
        }
        else if (values.GetCount() != 0)
        {
            std::abort();
        }
        std::free(bytes);
    }
    return 0;
}
