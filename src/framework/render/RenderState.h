#pragma once
// One entry of a render context's state stack: origin, clip, opacity and stencil. A plain
// value; copies share the stencil.

#include "framework/render/Geometry.h"
#include "framework/render/Stencil.h"

namespace VX
{

// The single-precision values of -5e15 and 1e16: a clip nothing reaches past.
inline constexpr double kUnboundedClipOrigin = -5000000136282112.0;
inline constexpr double kUnboundedClipSize = 10000000272564224.0;

class RenderState
{
public:
    RenderState() = default;
    RenderState(const RenderState&) = default;
    RenderState(RenderState&&) noexcept = default;
    RenderState& operator=(const RenderState&) = default;
    RenderState& operator=(RenderState&&) noexcept = default;
    virtual ~RenderState() = default;

    // Translation of the drawing coordinates, in window pixels.
    PointT<double> origin{0.0, 0.0};
    // In the coordinates in force when it was set.
    RectT<double> clip{kUnboundedClipOrigin, kUnboundedClipOrigin, kUnboundedClipSize, kUnboundedClipSize};
    // Drawing code multiplies it into its colours.
    float opacity = 1.0f;
    // A PushClip of this frame set a stencil.
    bool stencilActive = false;
    ConstRCPtr<LStencil> stencil;
};

} // namespace VX
