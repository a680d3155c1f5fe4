#pragma once
// For the tests that draw with the "GDI+" renderer into an offscreen context and check pixels.

#include "framework/render/gdiplus/GDIRenderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace PixelCheck
{

// The finished picture of the context; written as a PNG where the environment variable names a
// path, so that it can be looked at.
inline const VX::Platform::PixelSurface& Drawn(const VX::ConstRCPtr<VX::LRenderContextInfo>& context,
                                               const char* pngVariable)
{
    const auto& gdi = static_cast<const VX::LGDIRenderContextInfo&>(*context);
    const VX::Platform::PixelSurface& pixels = gdi.GetFrontSurface()->GetPixels();
    if (const char* path = std::getenv(pngVariable))
        pixels.WritePng(path);
    return pixels;
}

struct Case
{
    int x, y;
    std::uint32_t expected;
    const char* what = "";
};

inline void Expect(const VX::Platform::PixelSurface& pixels, std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(pixels.GetStraightPixel(c.x, c.y), c.expected) << c.x << "," << c.y << ": " << c.what;
}

} // namespace PixelCheck
