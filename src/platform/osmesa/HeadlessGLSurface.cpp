/*
 * Lets OpenGL draw in memory through OSMesa. The surface owns one buffer of 32-bit words, and each
 * context it creates binds that buffer when made current, so drawing lands in the pixels with
 * nothing to copy on present. GetPixel and CopyPixels read the same buffer afterwards. A context
 * keeps a reference to its surface and reports releases to it, so the surface must outlive its
 * contexts.
 */
#include "platform/osmesa/HeadlessGLSurface.h"

#include <GL/osmesa.h>

namespace VX::Platform
{

namespace
{

class OSMesaGLContext : public IGLContext
{
public:
    OSMesaGLContext(HeadlessGLSurface& surface, OSMesaContext context) : m_surface(surface), m_context(context) {}
    ~OSMesaGLContext() override
    {
        // Unbinds only if this context is the current one, so destroying it leaves another current
        // context alone. This does not count as a release.
        if (OSMesaGetCurrentContext() == m_context)
            OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
        OSMesaDestroyContext(m_context);
    }

    bool MakeCurrent() override
    {
        // Must come before OSMesaPixelStore, which acts on the current context.
        if (!OSMesaMakeCurrent(m_context, m_surface.GetBuffer(), GL_UNSIGNED_BYTE, m_surface.GetWidth(),
                               m_surface.GetHeight()))
            return false;
        // Rows from the top, as every other picture of the program.
        OSMesaPixelStore(OSMESA_Y_UP, 0);
        return true;
    }
    void ReleaseCurrent() override
    {
        if (OSMesaGetCurrentContext() == m_context)
        {
            OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
            m_surface.CountRelease();
        }
    }
    void Present() override
    {
        using Finish = void (*)();
        // glFinish is looked up at run time and completes pending drawing, so the buffer holds the
        // whole picture afterwards.
        if (auto finish = reinterpret_cast<Finish>(OSMesaGetProcAddress("glFinish")))
            finish();
    }
    bool PresentRect(int, int, int, int) override { return false; }
    bool IsDoubleBuffered() const override { return false; }
    bool SwapsByCopy() const override { return false; }
    bool HasExtension(std::string_view) const override { return false; }
    void* GetProcAddress(const char* name) const override
    {
        return reinterpret_cast<void*>(OSMesaGetProcAddress(name));
    }

private:
    HeadlessGLSurface& m_surface;
    OSMesaContext m_context;
};

} // namespace

// Sizes below 1 become 1: 0 by 5 gives a buffer of 1 by 5. The buffer is sized from the corrected
// members, which are declared before it.
HeadlessGLSurface::HeadlessGLSurface(int width, int height)
    : m_width(width < 1 ? 1 : width), m_height(height < 1 ? 1 : height),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), 0u)
{
}

HeadlessGLSurface::~HeadlessGLSurface() = default;

void HeadlessGLSurface::Present(const PixelView&, const std::vector<PixelRect>&)
{
    ++m_presents;
}

std::unique_ptr<IGLContext> HeadlessGLSurface::CreateGLContext(std::string* error)
{
    // Blue, green, red, alpha in memory: 0xAARRGGBB words on this machine.
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_BGRA, 0, 0, 0, nullptr);
    if (!context)
    {
        if (error)
            *error = "OSMesa could not make a context";
        return nullptr;
    }
    return std::make_unique<OSMesaGLContext>(*this, context);
}

std::uint32_t HeadlessGLSurface::GetPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    // Row by row from the top: in a surface 4 wide, (1, 2) is word 9.
    return m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x)];
}

std::unique_ptr<PixelSurface> HeadlessGLSurface::CopyPixels() const
{
    // As a window shows them: the display ignores what blending left in the alpha channel.
    std::vector<std::uint32_t> opaque(m_pixels);
    for (std::uint32_t& pixel : opaque)
        pixel |= 0xFF000000u;
    auto surface = PixelSurface::Create(m_width, m_height);
    // The stride is in bytes, 4 for each pixel.
    const PixelView view{reinterpret_cast<const std::uint8_t*>(opaque.data()), m_width, m_height, m_width * 4};
    surface->CopyRectsFrom(view, {PixelRect{0, 0, m_width, m_height}});
    return surface;
}

} // namespace VX::Platform
