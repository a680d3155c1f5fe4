#pragma once
// OpenGL rendering contexts for the OpenGL renderer: one context draws into one drawable (a
// window, or a pixel buffer of the process for headless use). Functions of the GL are reached
// through GetProcAddress, never by linking a GL library, so that a window's GLX and a headless
// buffer's OSMesa can live in one process. UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace VX::Platform
{

class IGLContext
{
public:
    virtual ~IGLContext() = default;

    // The context becomes the thread's current one, drawing into its drawable.
    virtual bool MakeCurrent() = 0;
    // No context is current afterwards.
    virtual void ReleaseCurrent() = 0;
    // Shows what was drawn: swaps a double-buffered drawable, else flushes.
    virtual void Present() = 0;
    // Copies a rectangle (y up, GL window coordinates) of the back buffer to the front, where the
    // system offers it; false otherwise.
    virtual bool PresentRect(int x, int y, int width, int height) = 0;

    virtual bool IsDoubleBuffered() const = 0;
    // Whether a swap copies the back buffer (and so leaves it as it was).
    virtual bool SwapsByCopy() const = 0;
    // An extension of the context's system binding (GLX), by its whole name.
    virtual bool HasExtension(std::string_view name) const = 0;
    // A GL or GLU-callable function of the context's library; null when it has none.
    virtual void* GetProcAddress(const char* name) const = 0;
};

// What a drawable offers to draw on with OpenGL. Window surfaces that can carry a GL context
// implement it besides IWindowSurface.
class IGLDrawable
{
public:
    virtual ~IGLDrawable() = default;
    // A new context drawing into this drawable; null with error (when given) saying why.
    virtual std::unique_ptr<IGLContext> CreateGLContext(std::string* error) = 0;
};

// GLX: a context for an X window of display (an Xlib Display*), with an RGBA8 configuration of
// the window's visual, double-buffered and swapping by copy where the server offers it. Null
// with error when there is no GLX or no configuration fits.
std::unique_ptr<IGLContext> CreateGLXContext(void* display, std::uint64_t window, std::string* error);

} // namespace VX::Platform
