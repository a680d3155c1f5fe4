/*
 * Fills tables of GL function pointers by name and holds the single table that GL() returns.
 * UseGLContext loads into a local table first, so a context lacking a function leaves the table in
 * use as it was.
 */
#include "framework/render/opengl/GLApi.h"

#include "platform/GLContext.h"

namespace VX::detail
{

bool GLApi::Load(const Platform::IGLContext& context, const char** missing)
{
    bool complete = true;
// The whole list is walked even after a miss. complete is still true only at the first one, so
// missing keeps that name and later misses do not overwrite it.
#define VX_GL_LOAD(name)                                                                                               \
    name = reinterpret_cast<decltype(&::name)>(context.GetProcAddress(#name));                                        \
    if (!name && complete && missing)                                                                                  \
        *missing = #name;                                                                                              \
    complete = complete && name != nullptr;
    VX_GL_FUNCTIONS(VX_GL_LOAD)
#undef VX_GL_LOAD
    return complete;
}

GLApi& GL()
{
    static GLApi api;
    return api;
}

bool UseGLContext(const Platform::IGLContext& context)
{
    GLApi loaded;
    if (!loaded.Load(context))
        return false;
    GL() = loaded;
    return true;
}

int DrainGLErrors()
{
    GLApi& gl = GL();
    if (!gl.glGetError)
        return 0;
    int drained = 0;
    while (drained < 64 && gl.glGetError() != GL_NO_ERROR)
        ++drained;
    return drained;
}

} // namespace VX::detail
