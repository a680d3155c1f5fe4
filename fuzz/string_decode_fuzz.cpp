// Untrusted text through the width conversions and the byte decoders.
#include "framework/core/StringConversion.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

// Takes the input from UTF-8 to wide text and back, then decodes the same bytes as hex and as
// Base64 and re-encodes whatever was accepted.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    VX::String wide;
    (void)wide.AssignFromUtf8(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    // A UTF-8 byte gives at most one wide unit; even a four-byte sequence makes only one or two.
    if (wide.GetLength() > bytes.size())
        std::abort();
    const VX::StringA back = wide.ToNarrow();
    // Text that converted completely comes back byte for byte (up to an embedded zero).
    const std::string upToZero(bytes.c_str());
    // Converted again on its own, since bytes after the zero can fail the whole input: ab, a zero,
    // then 0xFF must still come back as ab.
    if (VX::String().AssignFromUtf8(upToZero.data(), static_cast<std::int32_t>(upToZero.size())) == S_OK &&
        upToZero != back.GetText())
        std::abort();

    const VX::StringA text(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    for (std::int32_t encoding : {VX::ByteEncoding_Hex, VX::ByteEncoding_Base64})
    {
        VX::RCPtr<VX::LIBuffer> decoded;
        // The decoded data starts size % 5 bytes into the buffer, so 13 input bytes mean encoding
        // skips the first 3.
        if (text.Decode(encoding, decoded, static_cast<std::uint32_t>(size % 5)) == S_OK && decoded)
        {
            const VX::StringA encoded = VX::StringA::Encode(encoding, decoded->GetBufferData() + size % 5,
                                                            decoded->GetLength() - size % 5);
            VX::RCPtr<VX::LIBuffer> again;
            if (encoded.Decode(encoding, again) != S_OK)
                std::abort();
        }
    }
    return 0;
}
