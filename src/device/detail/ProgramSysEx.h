#pragma once
// The Kestrel II's program messages: the request and the dump it is sent, and the reply it
// answers a request with. The reply comes from the device: it is read within its own bytes.

#include "device/ProgramLayout.h"
#include "device/detail/InPlaceValue.h"
#include "framework/containers/Array.h"
#include "framework/core/ParamValues.h"
#include "framework/core/Variant.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace VX::detail
{

inline constexpr std::uint8_t kProgramHeader[] = {0x47, 0x7F, 0x4C};
inline constexpr std::uint8_t kGetProgramCommand = 0x03;
inline constexpr std::uint8_t kSendProgramCommand = 0x01;
inline constexpr std::uint32_t kProgramReplyBytes = 173;
inline constexpr std::uint32_t kProgramReplyBlockOffset = 8;
// Where the device puts the program number it answers for; not relied on in the normal case.
inline constexpr std::uint32_t kProgramReplyNumberOffset = 7;

inline Array<std::int8_t> SignedBytes(std::initializer_list<std::uint8_t> bytes)
{
    Array<std::int8_t> message;
    for (std::uint8_t byte : bytes)
        message.Add(static_cast<std::int8_t>(byte));
    return message;
}

// Without F0 and F7: the framing adds them.
inline Array<std::int8_t> BuildProgramRequest(std::uint8_t program)
{
    return SignedBytes({kProgramHeader[0], kProgramHeader[1], kProgramHeader[2], kGetProgramCommand, 0x00, 0x01, program});
}

// Offsets 5-7 and the last byte are not looked at.
inline bool IsProgramReply(const std::uint8_t* bytes, std::uint32_t count)
{
    return bytes && count == kProgramReplyBytes && bytes[0] == 0xF0 &&
           std::equal(std::begin(kProgramHeader), std::end(kProgramHeader), bytes + 1) && bytes[4] == kGetProgramCommand;
}

// As DecodeProgramReply, into the values already there, so that a caller decoding every reply
// into one array makes it once; bytes must be a program reply.
inline void DecodeProgramReplyInto(const std::uint8_t* bytes, Array<Variant>& values)
{
    if (values.GetCount() != static_cast<std::uint32_t>(ProgramLayout::ParamCount))
        (void)values.SetCount(static_cast<std::uint32_t>(ProgramLayout::ParamCount));
    for (const ProgramParamInfo& info : ProgramLayout::All())
        SetBytesInPlace(values.GetAt(static_cast<std::uint32_t>(info.offset)),
                        bytes + kProgramReplyBlockOffset + info.blockOffset, info.length);
}

// The reply's program block cut by the layout into one byte value per parameter, in
// identifier order; false, values untouched, when the bytes are not a program reply.
inline bool DecodeProgramReply(const std::uint8_t* bytes, std::uint32_t count, Array<Variant>& values)
{
    if (!IsProgramReply(bytes, count))
        return false;
    Array<Variant> decoded;
    DecodeProgramReplyInto(bytes, decoded);
    values = std::move(decoded);
    return true;
}

// The dump without F0 and F7: the header, then the values as the program block. E_NOTIMPL for
// an array value; E_FAIL unless there are exactly the layout's values, each bytes of its
// layout length and none above 0x7F (such a byte would end the SysEx message on the wire).
inline VXRESULT EncodeProgramDump(std::uint8_t program, const Array<ParamValue>& values, Array<std::int8_t>& message)
{
    if (values.GetCount() != static_cast<std::uint32_t>(ProgramLayout::ParamCount))
        return E_FAIL;
    Array<std::int8_t> dump =
        SignedBytes({kProgramHeader[0], kProgramHeader[1], kProgramHeader[2], kSendProgramCommand, 0x01, 0x29, program});
    for (const ProgramParamInfo& info : ProgramLayout::All())
    {
        const Variant& value = values.GetAtConst(static_cast<std::uint32_t>(info.offset)).value;
        if (value.GetType() != VariantTag::Bytes)
            return value.GetType() == VariantTag::Array ? E_NOTIMPL : E_FAIL;
        std::uint32_t size = 0;
        const std::uint8_t* data = value.GetData(size);
        if (size != info.length)
            return E_FAIL;
        for (std::uint32_t i = 0; i < size; ++i)
        {
            if (data[i] > 0x7F)
                return E_FAIL;
            dump.Add(static_cast<std::int8_t>(data[i]));
        }
    }
    message = std::move(dump);
    return S_OK;
}

} // namespace VX::detail
