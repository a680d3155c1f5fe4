#pragma once
// A window surface without a window that OpenGL draws into in memory (OSMesa, Mesa's software
// renderer): for tests and tools that draw with the OpenGL renderer where there is no display.
// Its contexts draw into the surface's own pixels, rows from the top. UI thread only.

#include "platform/Canvas.h"
#include "platform/GLContext.h"
#include "platform/WindowSurface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VX::Platform
{

class HeadlessGLSurface : public IWindowSurface, public IGLDrawable
{
public:
    HeadlessGLSurface(int width, int height);
    ~HeadlessGLSurface() override;

    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    double GetDensity() const override { return 96.0; }
    // GL draws into the pixels directly; presenting only counts the calls.
    void Present(const PixelView& frame, const std::vector<PixelRect>& rects) override;

    std::unique_ptr<IGLContext> CreateGLContext(std::string* error) override;

    // Pixel (x, y) as 0xAARRGGBB, (0, 0) the top-left; 0 outside.
    std::uint32_t GetPixel(int x, int y) const;
    // The pixels as the window would show them (opaque), e.g. to write a PNG.
    std::unique_ptr<PixelSurface> CopyPixels() const;
    int GetPresentCount() const { return m_presents; }
    // How many contexts made current on this surface were released again.
    int GetReleaseCount() const { return m_releases; }
    void CountRelease() { ++m_releases; }

    std::uint32_t* GetBuffer() { return m_pixels.data(); }

private:
    int m_width;
    int m_height;
    std::vector<std::uint32_t> m_pixels;
    int m_presents = 0;
    int m_releases = 0;
};

} // namespace VX::Platform
