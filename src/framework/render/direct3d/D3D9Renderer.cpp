/*
 * Gives text measurement and context creation fixed answers that need no graphics device, so a
 * caller can go through whole frames with nothing drawn.
 */
#include "framework/render/direct3d/D3D9Renderer.h"

namespace VX
{

ConstRCPtr<LRenderer> LD3D9Renderer::CreateRenderer(const Rect&, WindowHandle)
{
    return ConstRCPtr<LRenderer>(new LD3D9Renderer);
}

VXRESULT LD3D9Renderer::GetFontMetrics(const ConstRCPtr<LFont>&, std::int32_t&, std::int32_t&, std::int32_t&)
{
    // The caller's three variables keep their old values, so set them beforehand.
    return S_OK;
}

void LD3D9Renderer::MeasureText(RectT<float>& out, const String&, const ConstRCPtr<LFont>&)
{
    out = RectT<float>(0.0f, 0.0f, 0.0f, 0.0f);
}

VXRESULT LD3D9Renderer::InitRenderContextInfo(const Rect& view, WindowHandle window, std::int32_t offscreen,
                                              ConstRCPtr<LRenderContextInfo>& out)
{
    out = ConstRCPtr<LRenderContextInfo>(new LD3D9RenderContextInfo(view, window, offscreen));
    return S_OK;
}

} // namespace VX
