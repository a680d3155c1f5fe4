#pragma once
// The control factory of the control benchmarks: it loads one skin document registered as a
// resource, makes every "Bench.Control" a plain LControl and is the installed factory while it
// lives.

#include "framework/controlbase/LControl.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/render/Renderer.h"
#include "framework/skin/ControlFactory.h"
#include "platform/Resources.h"

#include <string>

namespace VXBench
{

inline VX::String W(const std::string& utf8)
{
    VX::String text;
    text.AssignFromNarrow(utf8.c_str(), static_cast<std::int32_t>(utf8.size()));
    return text;
}

// A root window on the Cairo renderer with no operating-system window: what the control
// benchmarks lay out and draw in.
inline VX::RCPtr<VX::LRootWindow> CairoRootWindow()
{
    return VX::LRootWindow::Create(VX::LRenderer::Create(VX::RendererTypeGdiPlus, {}, nullptr), nullptr);
}

class SkinFactory
{
public:
    SkinFactory(const std::string& resourceName, const std::string& document)
        : m_registration(
              VX::Platform::RegisterResource(VX::Platform::kDocumentResourceType, resourceName, document))
    {
        m_factory->LoadSkins(W("::" + resourceName));
        m_factory->RegisterControlCreateFunction(W("Bench.Control"), &VX::CreateControlOf<VX::LControl>);
        VX::LControlFactory::SetInstance(m_factory);
    }
    ~SkinFactory() { VX::LControlFactory::SetInstance(nullptr); }
    SkinFactory(const SkinFactory&) = delete;
    SkinFactory& operator=(const SkinFactory&) = delete;

    VX::LControlFactory& Get() { return *m_factory; }

private:
    VX::Platform::ResourceRegistration m_registration;
    VX::RCPtr<VX::LControlFactory> m_factory = VX::RCPtr<VX::LControlFactory>::New(W("Product"));
};

} // namespace VXBench
