// The GLX and GLU functions the OpenGL renderer uses, opened when it first makes a context or a
// shape; a program drawing with Cairo never loads them.
#include "platform/linux/OnDemandLibrary.h"

#include <GL/glu.h>
#include <GL/glx.h>

namespace
{
// Two objects, so that making a context does not depend on GLU being installed.
constinit VX::Platform::Detail::OnDemandLibrary g_glx("libGLX.so.0");
constinit VX::Platform::Detail::OnDemandLibrary g_glu("libGLU.so.1");
} // namespace

#define VX_GLX(failure, name, ...) VX_CALL_ON_DEMAND(g_glx, failure, name, __VA_ARGS__)
// Fits the GLU functions without a result; gluNewTess needs a null pointer instead and uses the
// general macro.
#define VX_GLU(name, ...) VX_CALL_ON_DEMAND(g_glu, void(), name, __VA_ARGS__)

extern "C"
{

// False is also the answer of a display without GLX, so callers need one path for both.
Bool glXQueryExtension(Display* dpy, int* errorb, int* event) { VX_GLX(False, glXQueryExtension, dpy, errorb, event); }
const char* glXQueryExtensionsString(Display* dpy, int screen)
{
    VX_GLX(nullptr, glXQueryExtensionsString, dpy, screen);
}
GLXFBConfig* glXChooseFBConfig(Display* dpy, int screen, const int* attribList, int* nitems)
{
    // Set first, so that a null array comes with a count of zero even when the library's function
    // is not reached.
    if (nitems)
        *nitems = 0;
    VX_GLX(nullptr, glXChooseFBConfig, dpy, screen, attribList, nitems);
}
// Success is 0 for this function, so the failure value must be something else, or the caller would
// trust an unset *value.
int glXGetFBConfigAttrib(Display* dpy, GLXFBConfig config, int attribute, int* value)
{
    VX_GLX(GLX_NO_EXTENSION, glXGetFBConfigAttrib, dpy, config, attribute, value);
}
GLXContext glXCreateNewContext(Display* dpy, GLXFBConfig config, int renderType, GLXContext shareList, Bool direct)
{
    VX_GLX(nullptr, glXCreateNewContext, dpy, config, renderType, shareList, direct);
}
void glXDestroyContext(Display* dpy, GLXContext ctx) { VX_GLX(void(), glXDestroyContext, dpy, ctx); }
// Zero is None, which is no valid window id.
GLXWindow glXCreateWindow(Display* dpy, GLXFBConfig config, Window win, const int* attribList)
{
    VX_GLX(0, glXCreateWindow, dpy, config, win, attribList);
}
void glXDestroyWindow(Display* dpy, GLXWindow window) { VX_GLX(void(), glXDestroyWindow, dpy, window); }
Bool glXMakeContextCurrent(Display* dpy, GLXDrawable draw, GLXDrawable read, GLXContext ctx)
{
    VX_GLX(False, glXMakeContextCurrent, dpy, draw, read, ctx);
}
GLXContext glXGetCurrentContext() { VX_GLX(nullptr, glXGetCurrentContext); }
void glXSwapBuffers(Display* dpy, GLXDrawable drawable) { VX_GLX(void(), glXSwapBuffers, dpy, drawable); }
// A pointer that is not null does not prove that the driver supports the function; the extension
// string tells that.
__GLXextFuncPtr glXGetProcAddressARB(const GLubyte* name) { VX_GLX(nullptr, glXGetProcAddressARB, name); }

// The place to notice a missing GLU: the functions below return nothing and cannot report it.
GLUtesselator* gluNewTess() { VX_CALL_ON_DEMAND(g_glu, nullptr, gluNewTess); }
void gluTessCallback(GLUtesselator* tess, GLenum which, _GLUfuncptr callback)
{
    VX_GLU(gluTessCallback, tess, which, callback);
}
void gluTessNormal(GLUtesselator* tess, GLdouble x, GLdouble y, GLdouble z) { VX_GLU(gluTessNormal, tess, x, y, z); }
void gluTessProperty(GLUtesselator* tess, GLenum which, GLdouble data) { VX_GLU(gluTessProperty, tess, which, data); }
// The order is polygon, contour, vertices, end of contour, end of polygon, with the contour part
// repeated for each outline.
void gluTessBeginPolygon(GLUtesselator* tess, GLvoid* data) { VX_GLU(gluTessBeginPolygon, tess, data); }
void gluTessBeginContour(GLUtesselator* tess) { VX_GLU(gluTessBeginContour, tess); }
// The data pointer comes back through the callbacks, as late as gluTessEndPolygon, so what it
// points to must live until then.
void gluTessVertex(GLUtesselator* tess, GLdouble* location, GLvoid* data) { VX_GLU(gluTessVertex, tess, location, data); }
void gluTessEndContour(GLUtesselator* tess) { VX_GLU(gluTessEndContour, tess); }
void gluTessEndPolygon(GLUtesselator* tess) { VX_GLU(gluTessEndPolygon, tess); }

} // extern "C"
