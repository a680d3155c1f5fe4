#pragma once
// The picture the splash screen tests show.

#include "framework/render/Bitmap.h"

#include <cstdint>

namespace SplashTest
{

constexpr std::int32_t kWidth = 250;
constexpr std::int32_t kHeight = 100;

// Left half transparent, right half opaque blue, and one half-transparent red column.
inline VX::ConstRCPtr<VX::LBitmap> Picture()
{
    VX::ConstRCPtr<VX::LBitmap> bitmap =
        VX::LBitmap::CreateFilledBitmap({kWidth, kHeight}, VX::Color::FromARGB(0xFF3366CC));
    VX::RCPtr<VX::LBitmapData> data(new VX::LBitmapData(bitmap, VX::LBitmapData::LockMode_Write));
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth / 2; ++x)
            *data->GetPixelAddress(x, y) = x == 10 ? 0x80FF0000u : 0u;
    return bitmap;
}

} // namespace SplashTest
