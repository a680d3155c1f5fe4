// Every renderer linked into the framework. A backend adds its lines here: static
// self-registration would vanish from a static library.
#include "framework/render/detail/RendererBackends.h"
#include "framework/render/direct3d/D3D9Renderer.h"

namespace VX::detail
{

void RegisterRendererBackends()
{
    AddRendererFactory(RendererTypeDirect3D, &LD3D9Renderer::CreateRenderer);
    // Until a measuring backend registers, the stand-in is the Direct3D stub: fonts stay
    // unmeasured and texts measure empty.
}

} // namespace VX::detail
