/*
 * Makes an OpenGL context for an existing X window, calling GLX through a table of functions
 * looked up at run time. CreateGLXContext tries its wishes in order, looks for a framebuffer
 * configuration with the window's visual, and hands the first context it can create to a
 * GlxContext. That object owns the context and a GLX drawable for the window, but borrows the
 * display and the function table, so both must outlive it. It has to be made current before
 * drawing, and the wish that succeeded decides whether presenting swaps buffers or flushes.
 */
#include "platform/GLContext.h"
#include "platform/linux/OnDemandLibrary.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstring>
#include <vector>

#ifndef GLX_SWAP_METHOD_OML
#define GLX_SWAP_METHOD_OML 0x8060
#define GLX_SWAP_COPY_OML 0x8062
#endif

namespace VX::Platform
{

namespace
{

// The list is expanded twice, once into the members of GlxApi and once into their lookups, so the
// two cannot drift apart. A further GLX call needs only a new entry here.
#define VX_GLX_FUNCTIONS(X)                                                                                            \
    X(glXQueryExtension)                                                                                               \
    X(glXQueryExtensionsString)                                                                                        \
    X(glXChooseFBConfig)                                                                                               \
    X(glXGetFBConfigAttrib)                                                                                            \
    X(glXCreateNewContext)                                                                                             \
    X(glXDestroyContext)                                                                                               \
    X(glXCreateWindow)                                                                                                 \
    X(glXDestroyWindow)                                                                                                \
    X(glXMakeContextCurrent)                                                                                           \
    X(glXGetCurrentContext)                                                                                            \
    X(glXSwapBuffers)                                                                                                  \
    X(glXGetProcAddressARB)

// The GLX functions, opened when the OpenGL renderer first makes a context: a program drawing with
// Cairo never loads them.
struct GlxApi
{
    VX_GLX_FUNCTIONS(VX_FUNCTION_TABLE_MEMBER)
};

// Null when libGLX or one of the functions is missing.
const GlxApi* Glx()
{
    return Detail::FunctionTableOnce<GlxApi>(VX_GLX_LIBRARY, [](GlxApi& table, void* library) {
        // The leading true is the left operand that the expanded lookups continue from.
        return true VX_GLX_FUNCTIONS(VX_FUNCTION_TABLE_FIND);
    });
}

// Tells whether name is a whole word of a space-separated list. With the list
// "GLX_EXT_swap_control GLX_EXT_swap" and the name "GLX_EXT_swap", the hit at 0 is followed by '_'
// and rejected; the next, at 21, ends with the list and counts.
bool HasWord(const char* list, std::string_view name)
{
    // An empty name would be found in an empty list, and a name with a space could match across
    // two neighbouring words.
    if (!list || name.empty() || name.find(' ') != std::string_view::npos)
        return false;
    const std::string_view all(list);
    for (std::size_t at = all.find(name); at != std::string_view::npos; at = all.find(name, at + 1))
    {
        const bool starts = at == 0 || all[at - 1] == ' ';
        const bool ends = at + name.size() == all.size() || all[at + name.size()] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

class GlxContext : public IGLContext
{
public:
    // Takes ownership of the context. A missing drawable is not reported here; it shows up when
    // MakeCurrent returns false.
    GlxContext(const GlxApi& glx, Display* display, ::Window window, GLXFBConfig config, GLXContext context,
               bool doubleBuffered, bool copySwap)
        : m_glx(glx), m_display(display), m_context(context), m_doubleBuffered(doubleBuffered), m_copySwap(copySwap)
    {
        // A drawable of our own for the window, freed with the context: one the GL would make
        // for the bare window stays until the display closes.
        m_drawable = m_glx.glXCreateWindow(display, config, window, nullptr);
        // Must be set before the HasExtension call below, which searches this string. GLX owns the
        // string, so it is not freed.
        m_extensions = m_glx.glXQueryExtensionsString(display, DefaultScreen(display));
        m_copySubBuffer = reinterpret_cast<CopySubBuffer>(GetProcAddress("glXCopySubBufferMESA"));
        // glXGetProcAddressARB may return a non-null pointer even for a function the driver does
        // not support, so the extension list decides whether the pointer is kept.
        if (!HasExtension("GLX_MESA_copy_sub_buffer"))
            m_copySubBuffer = nullptr;
    }
    // The context is released first if it is current on this thread, because GLX puts off
    // destroying a context that is still current. The drawable goes last, once nothing here draws
    // to it.
    ~GlxContext() override
    {
        if (m_glx.glXGetCurrentContext() == m_context)
            m_glx.glXMakeContextCurrent(m_display, None, None, nullptr);
        m_glx.glXDestroyContext(m_display, m_context);
        if (m_drawable)
            m_glx.glXDestroyWindow(m_display, m_drawable);
    }

    bool MakeCurrent() override
    {
        return m_drawable && m_glx.glXMakeContextCurrent(m_display, m_drawable, m_drawable, m_context) == True;
    }
    // Leaves the thread alone when some other context is current.
    void ReleaseCurrent() override
    {
        if (m_glx.glXGetCurrentContext() == m_context)
            m_glx.glXMakeContextCurrent(m_display, None, None, nullptr);
    }
    // A single-buffered window has no back buffer to swap, so the pending commands are flushed
    // instead. glFlush acts on whichever context is current, so this one must be current by then.
    void Present() override
    {
        if (m_doubleBuffered)
            m_glx.glXSwapBuffers(m_display, m_drawable);
        else if (auto flush = reinterpret_cast<void (*)()>(GetProcAddress("glFlush")))
            flush();
    }
    // False means nothing was shown. The rectangle is passed on unchanged, and
    // GLX_MESA_copy_sub_buffer counts y from the bottom of the window.
    bool PresentRect(int x, int y, int width, int height) override
    {
        if (!m_copySubBuffer || !m_doubleBuffered)
            return false;
        m_copySubBuffer(m_display, m_drawable, x, y, width, height);
        return true;
    }
    bool IsDoubleBuffered() const override { return m_doubleBuffered; }
    // True only if the configuration was chosen with GLX_SWAP_COPY_OML, where the back buffer
    // keeps its contents after a swap.
    bool SwapsByCopy() const override { return m_copySwap; }
    bool HasExtension(std::string_view name) const override { return HasWord(m_extensions, name); }
    void* GetProcAddress(const char* name) const override
    {
        return reinterpret_cast<void*>(m_glx.glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
    }

private:
    using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);

    const GlxApi& m_glx;
    Display* m_display;
    GLXContext m_context;
    // Zero means there is no drawable; MakeCurrent and the destructor both test for it.
    GLXWindow m_drawable = 0;
    bool m_doubleBuffered;
    bool m_copySwap;
    const char* m_extensions = nullptr;
    CopySubBuffer m_copySubBuffer = nullptr;
};

} // namespace

// Returns null on failure and puts the reason in error, which may itself be null. On success error
// is left untouched.
std::unique_ptr<IGLContext> CreateGLXContext(void* displayHandle, std::uint64_t windowId, std::string* error)
{
    auto fail = [error](const char* why) {
        if (error)
            *error = why;
        return std::unique_ptr<IGLContext>();
    };
    auto* display = static_cast<Display*>(displayHandle);
    const auto window = static_cast<::Window>(windowId);
    const GlxApi* glx = Glx();
    if (!glx)
        return fail(VX_GLX_LIBRARY " cannot be loaded");
    int errorBase = 0, eventBase = 0;
    // The null test comes first so that GLX is never called without a display. The two bases are
    // outputs the call requires and are not read afterwards.
    if (!display || !glx->glXQueryExtension(display, &errorBase, &eventBase))
        return fail("the X server has no GLX");
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || !attributes.visual)
        return fail("the window's attributes cannot be read");
    // The window's own screen, which need not be the display's default one; the configurations
    // must come from the same screen as the visual.
    const int screen = XScreenNumberOfScreen(attributes.screen);
    const VisualID visual = XVisualIDFromVisual(attributes.visual);
    const bool omlSwap = HasWord(glx->glXQueryExtensionsString(display, screen), "GLX_OML_swap_method");

    // Most wanted first: double-buffered with a copying swap, double-buffered, single-buffered.
    struct Wish
    {
        bool doubleBuffered;
        bool copySwap;
    };
    const Wish wishes[] = {{true, true}, {true, false}, {false, false}};
    for (const Wish& wish : wishes)
    {
        // Without the extension the swap method is an unknown attribute, and glXChooseFBConfig
        // would reject the whole list.
        if (wish.copySwap && !omlSwap)
            continue;
        // Attribute and value pairs. The colour sizes are minimums, while GLX_DOUBLEBUFFER must
        // match exactly; the bool becomes 1 or 0, the same as True or False.
        std::vector<int> wanted = {GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RED_SIZE, 8,
                                   GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_DOUBLEBUFFER, wish.doubleBuffered};
        if (wish.copySwap)
            wanted.insert(wanted.end(), {GLX_SWAP_METHOD_OML, GLX_SWAP_COPY_OML});
        // None ends the list, so it has to follow the optional swap pair.
        wanted.push_back(None);
        int count = 0;
        GLXFBConfig* configs = glx->glXChooseFBConfig(display, screen, wanted.data(), &count);
        GLXFBConfig chosen = nullptr;
        // GLX returns the configurations sorted by preference, so the first one with the right
        // visual is taken. When the call finds nothing, count is 0 and the loop is skipped.
        for (int i = 0; i < count && !chosen; ++i)
        {
            // Only a configuration of the window's own visual can draw into it.
            int id = 0;
            if (glx->glXGetFBConfigAttrib(display, configs[i], GLX_VISUAL_ID, &id) == Success &&
                static_cast<VisualID>(id) == visual)
                chosen = configs[i];
        }
        // Shares no objects with another context and asks for direct rendering. If this fails, the
        // loop goes on to the next wish.
        GLXContext context = chosen ? glx->glXCreateNewContext(display, chosen, GLX_RGBA_TYPE, nullptr, True) : nullptr;
        std::unique_ptr<IGLContext> made;
        if (context)
            made = std::make_unique<GlxContext>(*glx, display, window, chosen, context, wish.doubleBuffered,
                                                wish.copySwap);
        // Only the array is freed here; the chosen configuration is a handle that stays valid
        // without it.
        if (configs)
            XFree(configs);
        if (made)
            return made;
    }
    return fail("no GLX configuration fits the window's visual");
}

} // namespace VX::Platform
