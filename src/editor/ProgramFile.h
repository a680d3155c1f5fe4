#pragma once
// The "kestrel2" program file: a header (version 1, device identifiers 0 and 0) and one framed
// value record per parameter, every word u32 little-endian. Pure conversions between the file's
// bytes and the program's values; opening files and the engine are the preset manager's.

#include "framework/core/ParamValues.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace VX::ProgramFile
{

// Load results.
inline constexpr std::int32_t Loaded = 0;
inline constexpr std::int32_t OlderVersion = -1;
inline constexpr std::int32_t NewerVersion = -2;
inline constexpr std::int32_t Damaged = -3; // also: cannot be opened, holds no record
inline constexpr std::int32_t WrongDevice = -4;

inline constexpr std::uint32_t Version = 1;
inline constexpr std::uint32_t HeaderSize = 12;
// Record frame before the value record: length, reserved word, parameter number.
inline constexpr std::uint32_t FrameSize = 12;
inline constexpr std::uint32_t MinRecordSize = 16;
// A program is about 2 KiB; anything this large is not one.
inline constexpr std::size_t MaxFileSize = 64 * 1024;

struct Contents
{
    std::int32_t result = Damaged;
    // In file order, only parameters 0-83, only when result is Loaded; a parameter may repeat.
    std::vector<ParamValue> values;
    // Why the file was refused, for the debug line; empty when loaded.
    std::string reason;
};

// The whole file is checked before anything is returned: a refused file gives no values.
Contents Read(const std::uint8_t* data, std::size_t size);

// The file of a whole program: the 84 values in parameter order, each numbered by its position.
// Empty when the count is not 84 or a value is not one the reader takes back.
std::vector<std::uint8_t> Write(std::span<const ParamValue> values);

// A byte buffer of the parameter's length with 7-bit bytes; false for parameters outside 0-83.
bool IsProgramValue(std::int32_t parameter, const Variant& value);

} // namespace VX::ProgramFile
