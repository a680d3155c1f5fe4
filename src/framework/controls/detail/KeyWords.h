/*
 * Builds at compile time the whole key word of a plain key press for the keys that controls react
 * to, so that a handler can recognise one with a single equality test.
 */
#pragma once
// The key words of the virtual keys controls answer, pressed without a modifier.

#include "framework/skin/KeyCode.h"
#include "platform/VirtualKeys.h"

#include <cstdint>

namespace VX::detail
{

// Bits besides the key-down bit and the virtual key stay 0, so a word carrying a further bit
// compares unequal; a key-up differs too, as it lacks the key-down bit.
constexpr std::uint32_t PlainKeyDown(std::uint32_t virtualKey)
{
    return KeyCode::KeyDownBit | (virtualKey << KeyCode::VirtualKeyShift);
}

constexpr std::uint32_t kKeyBack = PlainKeyDown(Platform::VirtualKey::Back);
constexpr std::uint32_t kKeyReturn = PlainKeyDown(Platform::VirtualKey::Return);
constexpr std::uint32_t kKeyEscape = PlainKeyDown(Platform::VirtualKey::Escape);
constexpr std::uint32_t kKeyPageUp = PlainKeyDown(Platform::VirtualKey::Prior);
constexpr std::uint32_t kKeyPageDown = PlainKeyDown(Platform::VirtualKey::Next);
constexpr std::uint32_t kKeyEnd = PlainKeyDown(Platform::VirtualKey::End);
constexpr std::uint32_t kKeyHome = PlainKeyDown(Platform::VirtualKey::Home);
constexpr std::uint32_t kKeyLeft = PlainKeyDown(Platform::VirtualKey::Left);
constexpr std::uint32_t kKeyUp = PlainKeyDown(Platform::VirtualKey::Up);
constexpr std::uint32_t kKeyRight = PlainKeyDown(Platform::VirtualKey::Right);
constexpr std::uint32_t kKeyDown = PlainKeyDown(Platform::VirtualKey::Down);
constexpr std::uint32_t kKeyDelete = PlainKeyDown(Platform::VirtualKey::Delete);

} // namespace VX::detail
