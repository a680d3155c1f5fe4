#pragma once
// Whether a change of a control's condition word brought or took one bit.

#include <cstdint>

namespace VX::detail
{

inline bool Gained(std::uint32_t oldWord, std::uint32_t newWord, std::uint32_t bit)
{
    return (newWord & bit) && !(oldWord & bit);
}

inline bool Lost(std::uint32_t oldWord, std::uint32_t newWord, std::uint32_t bit)
{
    return (oldWord & bit) && !(newWord & bit);
}

} // namespace VX::detail
