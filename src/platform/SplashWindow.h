#pragma once
// A borderless start-up window that shows a picture, for a thread of its own: each display is
// its own connection to the window system, used only by the thread that opened it, so the
// picture keeps painting while the UI thread is busy.

#include "platform/Canvas.h"
#include "platform/Window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace VX::Platform
{

class ISplashDisplay
{
public:
    // Destroys the window and closes the connection.
    virtual ~ISplashDisplay() = default;

    // The desktop area windows may cover.
    virtual Rect GetWorkArea() = 0;
    // A compositor runs, so the window shows the picture's alpha; otherwise it is opaque.
    virtual bool HasAlpha() const = 0;
    // Creates the window at rect and shows it without taking the focus.
    virtual bool CreateWindow(const Rect& rect, const std::string& className) = 0;
    // Shows premultiplied ARGB32 pixels of the window's size; exposed parts are painted again
    // from the last picture.
    virtual bool Present(const PixelView& pixels) = 0;
    // Returns when the display has events for ProcessEvents, after a Wake, or after timeoutMs
    // (-1: no limit).
    virtual void Wait(int timeoutMs) = 0;
    // Any thread, while the display exists: ends the current or next Wait.
    virtual void Wake() = 0;
    virtual void ProcessEvents() = 0;
    virtual std::uint64_t GetWindowHandle() const = 0;
};

// Opens a display for the calling thread (the X11 one unless a test installed another); null
// with the reason when it cannot.
std::unique_ptr<ISplashDisplay> OpenSplashDisplay(std::string& error);
using SplashDisplayFactory = std::function<std::unique_ptr<ISplashDisplay>(std::string& error)>;
// Null restores the X11 display. Answers the factory installed before.
SplashDisplayFactory InstallSplashDisplayFactory(SplashDisplayFactory factory);

namespace Detail
{
std::unique_ptr<ISplashDisplay> OpenX11SplashDisplay(std::string& error);
}

} // namespace VX::Platform
