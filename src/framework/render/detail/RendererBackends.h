#pragma once
// How the renderer backends linked into the framework make themselves known. Registration runs
// once, on the first LRenderer::Create or stand-in lookup; RegisterRendererBackends
// (RendererBackends.cpp) lists every backend.

#include "framework/render/Renderer.h"

namespace VX::detail
{

using MeasuringRendererFactory = ConstRCPtr<LMeasurementRenderer> (*)();

void RegisterRendererBackends();
void RegisterBackendsOnce();

// For RegisterRendererBackends only (they take no part in the once-only registration).
void AddRendererFactory(std::int32_t type, LRenderer::Factory factory);
// The maker of the measuring renderer that stands in before any window exists.
void SetMeasuringRendererFactory(MeasuringRendererFactory factory);

} // namespace VX::detail
