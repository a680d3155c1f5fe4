/*
 * Builds the table of program parameters once and derives the default program block from it. Each
 * entry's place in the block is the sum of the lengths added before it, so the order of the add
 * calls is the byte layout. The colour functions convert between an ARGB value and the six-byte
 * form used in that block.
 */
#include "device/ProgramLayout.h"

namespace VX::ProgramLayout
{

namespace
{
// Fills the unused bytes with zero; with length 1 just the first one reaches the block.
constexpr std::array<std::uint8_t, 6> One(std::uint8_t b)
{
    return {b, 0, 0, 0, 0, 0};
}

std::array<ProgramParamInfo, ParamCount> BuildTable()
{
    std::array<ProgramParamInfo, ParamCount> table{};
    std::uint16_t block = 0;
    // Because block is a running sum, moving or resizing an entry shifts the entries after it. Pad
    // 0 starts at byte 4, pad 1 at 20 and knob 0 at 132; the last knob ends at 164, which must
    // equal BlockSize.
    auto add = [&](std::int32_t offset, ParamOwnerKind owner, std::int32_t index, const char* name,
                   std::uint8_t length, std::array<std::uint8_t, 6> defaults) {
        table[offset] = ProgramParamInfo{offset, owner, index, name, length, defaults, block};
        block = static_cast<std::uint16_t>(block + length);
    };
    add(0, ParamOwnerKind::GlobalSettings, 0, "midiChannel", 1, One(0x00));
    add(1, ParamOwnerKind::Pads, 0, "pressureType", 1, One(0x02));
    add(2, ParamOwnerKind::Pads, 0, "velocityType", 1, One(0x01));
    add(3, ParamOwnerKind::Pads, 0, "latchType", 1, One(0x00));
    for (std::int32_t i = 0; i < PadCount; ++i)
    {
        const std::int32_t base = FirstPadOffset + ParamsPerPad * i;
        const auto index = static_cast<std::uint8_t>(i);
        add(base + 0, ParamOwnerKind::Pad, i, "note", 1, One(static_cast<std::uint8_t>(0x24 + index)));
        add(base + 1, ParamOwnerKind::Pad, i, "cc", 1, One(static_cast<std::uint8_t>(0x24 + index)));
        add(base + 2, ParamOwnerKind::Pad, i, "program", 1, One(index));
        add(base + 3, ParamOwnerKind::Pad, i, "midiChannel", 1, One(0x00));
        // Read through DecodeColor, the defaults are 0xFFFF0000 for off and 0xFF0000FF for on.
        add(base + 4, ParamOwnerKind::Pad, i, "offColor", 6, {0x01, 0x7F, 0x00, 0x00, 0x00, 0x00});
        add(base + 5, ParamOwnerKind::Pad, i, "onColor", 6, {0x00, 0x00, 0x00, 0x00, 0x01, 0x7F});
    }
    for (std::int32_t i = 0; i < KnobCount; ++i)
    {
        const std::int32_t base = FirstKnobOffset + ParamsPerKnob * i;
        add(base + 0, ParamOwnerKind::Knob, i, "cc", 1, One(static_cast<std::uint8_t>(0x24 + i)));
        add(base + 1, ParamOwnerKind::Knob, i, "midiChannel", 1, One(0x00));
        add(base + 2, ParamOwnerKind::Knob, i, "min", 1, One(0x00));
        add(base + 3, ParamOwnerKind::Knob, i, "max", 1, One(0x7F));
    }
    return table;
}
} // namespace

const std::array<ProgramParamInfo, ParamCount>& All()
{
    // Built at the first call and kept until the program ends, so pointers from Find stay valid.
    static const std::array<ProgramParamInfo, ParamCount> table = BuildTable();
    return table;
}

const ProgramParamInfo* Find(std::int32_t offset)
{
    if (offset < 0 || offset >= ParamCount)
        return nullptr;
    return &All()[static_cast<std::size_t>(offset)];
}

std::array<std::uint8_t, BlockSize> DefaultBlock()
{
    std::array<std::uint8_t, BlockSize> block{};
    for (const ProgramParamInfo& info : All())
        for (std::uint8_t k = 0; k < info.length; ++k)
            block[info.blockOffset + k] = info.defaults[k];
    return block;
}

std::array<std::uint8_t, ColorLength> EncodeColor(std::uint32_t argb)
{
    std::array<std::uint8_t, ColorLength> bytes{};
    for (int c = 0; c < 3; ++c)
    {
        // Red, green and blue come from shifts 16, 8 and 0. For 0xFF80C005 the bytes are 1, 0, 1,
        // 0x40, 0, 5, each below 0x80 as MIDI data bytes must be.
        const auto component = static_cast<std::uint8_t>(argb >> (16 - 8 * c));
        bytes[2 * c] = static_cast<std::uint8_t>(component >> 7);
        bytes[2 * c + 1] = static_cast<std::uint8_t>(component & 0x7F);
    }
    return bytes;
}

std::uint32_t DecodeColor(const std::uint8_t* bytes)
{
    std::uint32_t argb = 0xFF000000u;
    for (int c = 0; c < 3; ++c)
    {
        // Needs six readable bytes. The mask keeps a high byte above 1 from spilling into the next
        // component: 2 and 0 give 256, which becomes 0.
        const std::uint32_t component = ((static_cast<std::uint32_t>(bytes[2 * c]) << 7) + bytes[2 * c + 1]) & 0xFF;
        argb |= component << (16 - 8 * c);
    }
    return argb;
}

} // namespace VX::ProgramLayout
