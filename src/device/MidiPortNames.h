#pragma once
// How the MIDI port service names devices and finds a requested port among them.

#include "framework/containers/Array.h"
#include "framework/core/String.h"

#include <cstdint>

namespace VX
{

using MidiNameList = Array<String>;

// Every occurrence of a repeated name becomes "name (1)", "name (2)", ... and they stand
// together where the first occurrence stood: A, B, A gives A (1), A (2), B.
void NumberDuplicateNames(MidiNameList& names);

// Entries containing the requested name, case-insensitively: one that equals it ends the walk
// with count 1 at its position; otherwise every containing entry counts, the position is the
// first of them. Nothing: count 0, position -1.
void MatchPortName(const String& name, const MidiNameList& names, std::int32_t& count, std::int32_t& position);

// "Name (2)" gives base "Name" and index 1; one or two digits; without such a suffix the whole
// name with index 0. A suffix whose value is not a number gives index -1, which matches nothing.
void SplitNameSuffix(const String& name, String& base, std::int32_t& index);

// Whether a device of this system name may be opened for the base: its name ends with the base,
// compared case-insensitively, wherever else the base occurs in it.
bool DeviceNameQualifies(const String& deviceName, const String& base);

} // namespace VX
