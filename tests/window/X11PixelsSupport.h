#pragma once
// Shared by the tests that read back what an X server shows of a window.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <vector>

namespace OSWindowTest
{

// The rectangle's pixels as straight 0xAARRGGBB, row by row; empty when the server refuses.
inline std::vector<std::uint32_t> ReadX11Pixels(Display* display, ::Window window, int left, int top, int width,
                                                int height)
{
    std::vector<std::uint32_t> pixels;
    XImage* image = XGetImage(display, window, left, top, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    pixels.resize(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                0xFF000000u | (XGetPixel(image, x, y) & 0xFFFFFFu);
    XDestroyImage(image);
    return pixels;
}

} // namespace OSWindowTest
