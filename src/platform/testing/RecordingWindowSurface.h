#pragma once
// A window surface in memory: keeps a copy of what was presented and the list of each present.

#include "platform/WindowSurface.h"

#include <memory>
#include <vector>

namespace VX::Platform::Testing
{

class RecordingWindowSurface final : public IWindowSurface
{
public:
    RecordingWindowSurface(int width, int height, double density = 96);

    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    double GetDensity() const override { return m_density; }
    void Present(const PixelView& frame, const std::vector<PixelRect>& rects) override;

    void Resize(int width, int height);

    // The window's pixels as presented so far (transparent where nothing was).
    const PixelSurface& GetPixels() const { return *m_pixels; }
    // One entry per Present call: the rectangles it was given.
    const std::vector<std::vector<PixelRect>>& GetPresents() const { return m_presents; }
    void ClearPresents() { m_presents.clear(); }

private:
    int m_width;
    int m_height;
    double m_density;
    std::unique_ptr<PixelSurface> m_pixels;
    std::vector<std::vector<PixelRect>> m_presents;
};

} // namespace VX::Platform::Testing
