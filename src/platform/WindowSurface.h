#pragma once
// Where a renderer's finished frames go: the drawable area of a window. The window layer owns
// the implementation (X11 on Linux; a recording one in tests). UI thread.

#include "platform/Canvas.h"

#include <vector>

namespace VX::Platform
{

class IWindowSurface
{
public:
    virtual ~IWindowSurface() = default;

    // Size of the drawable area in pixels.
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // Dots per inch of the screen the window is on (96 when unknown).
    virtual double GetDensity() const = 0;

    // Shows these rectangles of frame (premultiplied ARGB32) at the same places in the window.
    // The frame's pixels are only valid during the call.
    virtual void Present(const PixelView& frame, const std::vector<PixelRect>& rects) = 0;
};

} // namespace VX::Platform
