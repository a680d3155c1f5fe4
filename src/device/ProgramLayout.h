#pragma once
// The 84 program parameters of the Kestrel II: who owns each, its skin name, byte length,
// default, and its place in the 164-byte program block.

#include <array>
#include <cstdint>

namespace VX
{

enum class ParamOwnerKind : std::uint8_t
{
    GlobalSettings,
    Pads,
    Pad,
    Knob,
};

struct ProgramParamInfo
{
    std::int32_t offset;     // identifier minus the root module's first identifier
    ParamOwnerKind owner;
    std::int32_t ownerIndex; // pad or knob 0-7; 0 for the global and pads modules
    const char* skinName;
    std::uint8_t length;     // 1, or 6 for a colour
    std::array<std::uint8_t, 6> defaults;
    std::uint16_t blockOffset;
};

namespace ProgramLayout
{
inline constexpr std::int32_t ParamCount = 84;
inline constexpr std::uint32_t BlockSize = 164;
inline constexpr std::int32_t PadCount = 8;
inline constexpr std::int32_t KnobCount = 8;
inline constexpr std::int32_t FirstPadOffset = 4;
inline constexpr std::int32_t ParamsPerPad = 6;
inline constexpr std::int32_t FirstKnobOffset = 52;
inline constexpr std::int32_t ParamsPerKnob = 4;
inline constexpr std::uint32_t ColorLength = 6;

// Null for an offset outside 0-83.
const ProgramParamInfo* Find(std::int32_t offset);
const std::array<ProgramParamInfo, ParamCount>& All();

// The 164-byte block of the defaults.
std::array<std::uint8_t, BlockSize> DefaultBlock();

// Three 8-bit components, each as (bit 7, low seven bits). Alpha is not stored.
std::array<std::uint8_t, ColorLength> EncodeColor(std::uint32_t argb);
// Reads back 0xFFRRGGBB.
std::uint32_t DecodeColor(const std::uint8_t* bytes);
} // namespace ProgramLayout

} // namespace VX
