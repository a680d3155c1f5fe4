// Writes a picture of the program's main window, once it has painted, as a PNG.
//   kestrel2-screenshot OUTPUT.png [WINDOW_CLASS]
// The window is looked for on $DISPLAY for up to 20 s; it counts as painted once two grabs a
// moment apart agree.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

Window FindByClass(Display* display, Window window, const char* className)
{
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint))
    {
        const bool match = hint.res_class && std::strcmp(hint.res_class, className) == 0;
        XFree(hint.res_name);
        XFree(hint.res_class);
        XWindowAttributes attributes;
        if (match && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
            return window;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count))
    {
        for (unsigned i = 0; i < count && !found; ++i)
            found = FindByClass(display, children[i], className);
        XFree(children);
    }
    return found;
}

std::vector<std::uint32_t> Grab(Display* display, Window window, int& width, int& height)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return {};
    width = attributes.width;
    height = attributes.height;
    XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image)
        return {};
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[std::size_t(y) * width + x] = 0xFF000000 | (XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s OUTPUT.png [WINDOW_CLASS]\n", argv[0]);
        return 2;
    }
    const char* className = argc > 2 ? argv[2] : "Kestrel2ProgramEditorMainWindowClass";
    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    Window window = 0;
    std::vector<std::uint32_t> previous;
    int width = 0, height = 0;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (!window)
            window = FindByClass(display, DefaultRootWindow(display), className);
        if (window)
        {
            std::vector<std::uint32_t> pixels = Grab(display, window, width, height);
            if (!pixels.empty() && pixels == previous)
                break;
            previous = std::move(pixels);
        }
        std::this_thread::sleep_for(300ms);
    }
    if (previous.empty())
    {
        std::fprintf(stderr, "no window of class %s\n", className);
        return 1;
    }
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(previous.data()), CAIRO_FORMAT_ARGB32, width, height, width * 4);
    const cairo_status_t status = cairo_surface_write_to_png(surface, argv[1]);
    cairo_surface_destroy(surface);
    XCloseDisplay(display);
    return status == CAIRO_STATUS_SUCCESS ? 0 : 1;
}
