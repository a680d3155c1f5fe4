#pragma once
// The editor reads every control value as a whole number the same way: rounded to the nearest,
// so that a position that comes back from a narrowed range as 14.999999999999998 still means 15.
// Its entries of one 7-bit byte (notes, CCs, channels...) are set up the same way too.

#include "framework/controlbase/LControl.h"
#include "framework/controls/TextBox.h"
#include "platform/WholeNumbers.h"

#include <cstdint>

namespace VX
{

inline std::int32_t WholeValueOf(const LControl& control)
{
    return Platform::RoundToInteger(control.ValueFromPosition(control.GetNormalizedValue()));
}

// 0 to 127, and its "textBox" (when it has one) takes no more than "127" needs.
inline void AdmitSevenBitValues(LControl& control)
{
    control.SetValueRange(0.0, 127.0, 0);
    if (auto* box = dynamic_cast<LTextBox*>(control.FindChildControl(String(L"textBox")).Get()))
        box->SetMaxLength(3);
}

} // namespace VX
