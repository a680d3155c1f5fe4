#pragma once
// The GLU functions the OpenGL renderer tessellates polygons with. GLU is opened at the first
// polygon, not linked: a program drawing with Cairo never loads it.

#include <GL/glu.h>

namespace VX::Platform
{

#define VX_GLU_FUNCTIONS(X)                                                                                            \
    X(gluNewTess)                                                                                                      \
    X(gluTessCallback)                                                                                                 \
    X(gluTessNormal)                                                                                                   \
    X(gluTessProperty)                                                                                                 \
    X(gluTessBeginPolygon)                                                                                             \
    X(gluTessBeginContour)                                                                                             \
    X(gluTessVertex)                                                                                                   \
    X(gluTessEndContour)                                                                                               \
    X(gluTessEndPolygon)

struct GluApi
{
#define VX_GLU_MEMBER(name) decltype(&::name) name = nullptr;
    VX_GLU_FUNCTIONS(VX_GLU_MEMBER)
#undef VX_GLU_MEMBER
};

// Looked up at the first call; null when GLU or one of the functions is missing.
const GluApi* Glu();

} // namespace VX::Platform
