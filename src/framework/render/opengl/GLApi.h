/*
 * One macro list of function names drives the whole table: GLApi expands it to declare a pointer
 * per name, and Load expands it again to fetch each pointer under that same name. UseGLContext
 * runs Load for a context and, on success, replaces the table that GL() hands out, through which
 * callers then write calls such as GL().glBegin(...). It has to succeed before the first such
 * call, because the pointers start out null. DrainGLErrors is the exception: it tests its pointer
 * and returns 0 while no table is loaded.
 */
#pragma once
// The GL functions the OpenGL renderer calls, fetched from the context it draws with (GLX or
// OSMesa) instead of being linked, so that both can serve one process. The table of the context
// made current last is the one in use. UI thread only.

#include <GL/gl.h>
#include <GL/glu.h>

namespace VX::Platform
{
// Only references to the context appear here, so the declaration is enough; GLApi.cpp includes the
// full type to call GetProcAddress.
class IGLContext;
}

namespace VX::detail
{

// X is a macro applied to each name in turn. To call another GL function through GL(), add its
// name here and nothing else: the member and its loading both follow from the list. A name must be
// declared by the included headers, since its pointer type is taken from that declaration. Each
// entry is also a requirement: a single function that a context cannot supply makes Load return
// false and UseGLContext refuse the context, so an optional function does not belong here. The
// order matters only for which absent name Load reports. Each line but the last needs its trailing
// backslash.
#define VX_GL_FUNCTIONS(X)                                                                                             \
    X(glAlphaFunc)                                                                                                     \
    X(glBegin)                                                                                                         \
    X(glBindTexture)                                                                                                   \
    X(glBlendFunc)                                                                                                     \
    X(glCallList)                                                                                                      \
    X(glClear)                                                                                                         \
    X(glClearColor)                                                                                                    \
    X(glColor4f)                                                                                                       \
    X(glCopyPixels)                                                                                                    \
    X(glDeleteLists)                                                                                                   \
    X(glDeleteTextures)                                                                                                \
    X(glDisable)                                                                                                       \
    X(glDisableClientState)                                                                                            \
    X(glDrawArrays)                                                                                                    \
    X(glDrawBuffer)                                                                                                    \
    X(glEnable)                                                                                                        \
    X(glEnableClientState)                                                                                             \
    X(glEnd)                                                                                                           \
    X(glEndList)                                                                                                       \
    X(glFinish)                                                                                                        \
    X(glFlush)                                                                                                         \
    X(glGenLists)                                                                                                      \
    X(glGenTextures)                                                                                                   \
    X(glGetError)                                                                                                      \
    X(glGetIntegerv)                                                                                                   \
    X(glGetTexLevelParameteriv)                                                                                        \
    X(glHint)                                                                                                          \
    X(glIsList)                                                                                                        \
    X(glIsTexture)                                                                                                     \
    X(glLineWidth)                                                                                                     \
    X(glLoadIdentity)                                                                                                  \
    X(glLogicOp)                                                                                                       \
    X(glMatrixMode)                                                                                                    \
    X(glNewList)                                                                                                       \
    X(glOrtho)                                                                                                         \
    X(glPixelStorei)                                                                                                   \
    X(glPopAttrib)                                                                                                     \
    X(glPopMatrix)                                                                                                     \
    X(glPushAttrib)                                                                                                    \
    X(glPushMatrix)                                                                                                    \
    X(glRasterPos4f)                                                                                                   \
    X(glReadBuffer)                                                                                                    \
    X(glScalef)                                                                                                        \
    X(glScissor)                                                                                                       \
    X(glShadeModel)                                                                                                    \
    X(glTexCoord2f)                                                                                                    \
    X(glTexEnvi)                                                                                                       \
    X(glTexImage2D)                                                                                                    \
    X(glTexParameteri)                                                                                                 \
    X(glTexSubImage2D)                                                                                                 \
    X(glTranslatef)                                                                                                    \
    X(glVertex2f)                                                                                                      \
    X(glVertex3dv)                                                                                                     \
    X(glVertexPointer)                                                                                                 \
    X(glViewport)

// A plain set of pointers that can be copied as a whole, which is how UseGLContext installs a new
// table. It keeps no reference to the context the pointers came from, so whoever owns the context
// must keep it alive while they are called.
struct GLApi
{
// For glBegin this gives "decltype(&::glBegin) glBegin = nullptr;". The leading :: picks the
// global declaration rather than the member of the same name. The member thus has the exact
// signature and calling convention of the GL function, so arguments are checked as in a direct
// call. decltype does not evaluate its operand, so naming the function here does not require
// linking it.
#define VX_GL_MEMBER(name) decltype(&::name) name = nullptr;
    // The helper macro is dropped right after use so that it does not leak into including files.
    // VX_GL_FUNCTIONS has to stay defined, because Load expands it again in GLApi.cpp.
    VX_GL_FUNCTIONS(VX_GL_MEMBER)
#undef VX_GL_MEMBER

    // False when the context lacks one of the functions; missing (when given) names the first.
    bool Load(const Platform::IGLContext& context, const char** missing = nullptr);
    // One pointer answers for the whole table. That holds for the table from GL(), which is either
    // untouched or replaced by a completely loaded one. For a table filled by calling Load
    // directly, go by the result of Load instead, since a partial load may have set this pointer
    // and left others null.
    bool IsLoaded() const { return glGetError != nullptr; }
};

// The table in use; its functions are null until a context's table was loaded.
GLApi& GL();
// Loads the context's table and makes it the one in use.
bool UseGLContext(const Platform::IGLContext& context);

// Drains the error flags; the number drained (a lost context can raise errors forever).
int DrainGLErrors();

} // namespace VX::detail
