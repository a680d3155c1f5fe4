// Every renderer linked into the framework. A backend adds its lines here: static
// self-registration would vanish from a static library.
#include "framework/render/detail/RendererBackends.h"
#include "framework/render/direct3d/D3D9Renderer.h"
#include "framework/render/gdiplus/GDIRenderer.h"

namespace VX::detail
{

void RegisterRendererBackends()
{
    AddRendererFactory(RendererTypeGdiPlus, &LGDIRenderer::CreateRenderer);
    AddRendererFactory(RendererTypeDirect3D, &LD3D9Renderer::CreateRenderer);
    // Before any window exists, text is measured as the "GDI+" renderer will draw it.
    SetMeasuringRendererFactory(&LGDIRenderer::CreateMeasuringRenderer);
}

} // namespace VX::detail
