/*
 * Holds what renderers share: a table of factories by type number, the stack of open contexts, and
 * the pushing and popping of render state. Create looks a factory up after the backends have been
 * registered once. Between RenderStart and RenderFinish, each push saves the context's state on
 * its stack before changing origin, clip or stencil, so that PopState can put it back. CAutoClip
 * and CNarrowingClip tie a push to a scope. The factory table has a lock; the state code takes
 * none.
 */
#include "framework/render/Renderer.h"

#include "framework/core/Exception.h"
#include "framework/render/detail/RendererBackends.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace VX
{

using Platform::FloorWithTolerance;
using Platform::IsWhole;
using Platform::RoundToWhole;

namespace
{

constexpr const char* kSource = "VXFramework\\Renderer\\Renderer";

std::mutex& FactoryLock()
{
    static std::mutex lock;
    return lock;
}

std::map<std::int32_t, LRenderer::Factory>& Factories()
{
    static std::map<std::int32_t, LRenderer::Factory> factories;
    return factories;
}

// A null factory removes the entry. The result is the one that was there before, or null.
LRenderer::Factory ReplaceFactory(std::int32_t type, LRenderer::Factory factory)
{
    std::lock_guard guard(FactoryLock());
    auto& factories = Factories();
    const auto found = factories.find(type);
    const LRenderer::Factory previous = found == factories.end() ? nullptr : found->second;
    if (factory)
        factories[type] = factory;
    else if (found != factories.end())
        factories.erase(found);
    return previous;
}

// Turns a negative size round without moving the area: x 10 with width -4 becomes x 6 with width
// 4.
RectT<double> PositiveExtent(RectT<double> r)
{
    if (r.width < 0)
    {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0)
    {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

// Origin-size rectangles: the larger left and top, the smaller right and bottom; an
// intersection no wider or taller than 2^-52 is the empty clip at its top-left.
RectT<double> Intersect(const RectT<double>& a, const RectT<double>& b)
{
    const double left = std::max(a.x, b.x);
    const double top = std::max(a.y, b.y);
    const double right = std::min(a.Right(), b.Right());
    const double bottom = std::min(a.Bottom(), b.Bottom());
    const double width = right - left;
    const double height = bottom - top;
    // Disjoint inputs give a negative size, 0-10 and 20-30 giving -10, and end as the empty clip
    // too; the negated form does the same for NaN.
    if (!(width > Platform::kMaxEmptyExtent) || !(height > Platform::kMaxEmptyExtent))
        return {left, top, 0.0, 0.0};
    return {left, top, width, height};
}

} // namespace

ConstRCPtr<LRenderer> LRenderer::Create(std::int32_t type, const Rect& clientRect, WindowHandle window)
{
    detail::RegisterBackendsOnce();
    // Copied out so that the factory runs with the lock released; one that itself called
    // SetFactory would otherwise lock the mutex twice.
    Factory factory = nullptr;
    {
        std::lock_guard guard(FactoryLock());
        const auto found = Factories().find(type);
        if (found != Factories().end())
            factory = found->second;
    }
    if (!factory)
        Throw<std::domain_error>("", "VX::LRenderer::Create", "Renderer\\Renderer", 129);
    return factory(clientRect, window);
}

LRenderer::Factory LRenderer::SetFactory(std::int32_t type, Factory factory)
{
    // Registering the backends first keeps their registration from overwriting the caller's
    // factory later, and lets the return value be the one replaced.
    detail::RegisterBackendsOnce();
    return ReplaceFactory(type, factory);
}

namespace detail
{
void RegisterBackendsOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { RegisterRendererBackends(); });
}

void AddRendererFactory(std::int32_t type, LRenderer::Factory factory)
{
    // Goes straight to the table without RegisterBackendsOnce, which could deadlock if entered
    // again from the registration it runs.
    ReplaceFactory(type, factory);
}
} // namespace detail

VXRESULT LRenderer::SetViewBounds(const Rect& bounds)
{
    if (LRenderContextInfo* context = GetCurrentContext())
        context->SetViewBounds(bounds);
    return S_OK;
}

VXRESULT LRenderer::SetStencil(const ConstRCPtr<LStencil>& stencil)
{
    if (LRenderContextInfo* context = GetCurrentContext())
    {
        RenderState& state = context->GetRenderState();
        if (state.stencil.Get() != stencil.Get())
            state.stencil = stencil;
    }
    return S_OK;
}

// Different contexts may nest, but the same one may not be open twice. RenderFinish must be called
// in the reverse order of the starts.
VXRESULT LRenderer::RenderStart(const ConstRCPtr<LRenderContextInfo>& context)
{
    if (!context)
        Throw<std::runtime_error>("Render context is NULL", "VX::LRenderer::RenderStart", kSource, 232);
    for (const auto& open : m_contexts)
        if (open.Get() == context.Get())
            Throw<std::runtime_error>("Render context reentered.", "VX::LRenderer::RenderStart", kSource, 238);
    m_contexts.push_back(context);
    return S_OK;
}

VXRESULT LRenderer::RenderFinish(const ConstRCPtr<LRenderContextInfo>& context)
{
    if (m_contexts.empty() || m_contexts.back().Get() != context.Get())
        Throw<std::runtime_error>("RenderFinish context does not match RenderStart context",
                                  "VX::LRenderer::RenderFinish", kSource, 251);
    m_contexts.pop_back();
    return S_OK;
}

void LRenderer::PushState()
{
    if (LRenderContextInfo* context = GetCurrentContext())
        context->GetStateStack().push_back(context->GetRenderState());
}

// Needs a state pushed before it. With an empty stack nothing is pushed, and the matching PopState
// also finds it empty, so the pair still balances.
void LRenderer::PushTranslate(const PointT<double>& p)
{
    LRenderContextInfo* context = GetCurrentContext();
    if (!context || context->GetStateStack().empty())
        return;
    context->GetStateStack().push_back(context->GetRenderState());
    const PointT<double> rounded{RoundToWhole(p.x), RoundToWhole(p.y)};
    Translate(rounded);
    // The clip moves by the same whole pixels, so it stays where it was on the screen.
    RenderState& state = context->GetRenderState();
    state.clip.x -= rounded.x;
    state.clip.y -= rounded.y;
}

RectT<double> LRenderer::PushedClip(const RectT<double>& frame, const RectT<double>& clip, const RectT<double>& current,
                                    bool intersect)
{
    RectT<double> c = PositiveExtent(clip);
    if (intersect)
    {
        c = Intersect(c, PositiveExtent(frame));
        c = Intersect(c, current);
    }
    // Both edges are floored and the size taken between them: x 1.6 with width 1.6 spans 1.6 to
    // 3.2 and gives 1 to 3, whereas flooring the width would end it at 2.
    const double left = FloorWithTolerance(c.x);
    const double top = FloorWithTolerance(c.y);
    const double right = FloorWithTolerance(c.x + c.width);
    const double bottom = FloorWithTolerance(c.y + c.height);
    return {left, top, right - left, bottom - top};
}

void LRenderer::PushClip(const RectT<double>& frame, const RectT<double>& clip, const ConstRCPtr<LStencil>& stencil,
                         bool intersect)
{
    LRenderContextInfo* context = GetCurrentContext();
    if (!context)
        return;
    const RenderState& current = context->GetRenderState();
    PointT<double> t = frame.TopLeft();
    // Without intersect the frame's corner becomes the origin itself, so the current origin is
    // taken off. At origin (100,50), a corner of (30,20) leads to (130,70) with intersect and to
    // (30,20) without.
    if (!intersect)
        t = t - current.origin;
    t = {RoundToWhole(t.x), RoundToWhole(t.y)};

    context->GetStateStack().push_back(current);

    const RectT<double> pushed = PushedClip(frame, clip, context->GetRenderState().clip, intersect);
    if (intersect)
    {
        // pushed is in the coordinates before the move, so it is set first and then shifted back
        // by t: a left edge of 30 with t.x 30 is stored as 0.
        SetClipRect(pushed);
        Translate(t);
        RenderState& state = context->GetRenderState();
        state.clip.x -= t.x;
        state.clip.y -= t.y;
    }
    else
    {
        // The clip is taken at the new origin, as the state holds it: a backend that places its
        // clip by the origin in force places it there too.
        Translate(t);
        SetClipRect(pushed);
    }
    RenderState& state = context->GetRenderState();
    if (stencil)
    {
        // When an earlier push already made a stencil active, the new one is set as a copy;
        // otherwise the caller's own object is set and the mark raised. Nested states inherit the
        // mark, and a null stencil leaves the current one in force.
        if (state.stencilActive)
        {
            SetStencil(stencil->CreateStencilCopy());
        }
        else
        {
            SetStencil(stencil);
            context->GetRenderState().stencilActive = true;
        }
    }
}

void LRenderer::PopState()
{
    LRenderContextInfo* context = GetCurrentContext();
    if (!context || context->GetStateStack().empty())
        return;
    const RenderState restored = std::move(context->GetStateStack().back());
    context->GetStateStack().pop_back();
    // Moves by the difference of origins, from (130,70) back to (100,50) as (-30,-20). It comes
    // before SetClipRect because the saved clip is in the restored origin's coordinates.
    Translate(restored.origin - context->GetRenderState().origin);
    context->GetRenderState().opacity = restored.opacity;
    SetClipRect(restored.clip);
    SetStencil(restored.stencil);
    context->GetRenderState().stencilActive = restored.stencilActive;
}

void LRenderer::SetClipRect(const RectT<double>& clip)
{
    if (LRenderContextInfo* context = GetCurrentContext())
        context->GetRenderState().clip = clip;
}

void LRenderer::Translate(const PointT<double>& p)
{
    if (LRenderContextInfo* context = GetCurrentContext())
        context->GetRenderState().origin = context->GetRenderState().origin + p;
}

CAutoClip::CAutoClip(LRenderer& renderer, const ClipSpec& request) : m_renderer(&renderer)
{
    switch (request.flavor)
    {
    case ClipSpec::PushStateFlavor:
        m_renderer->PushState();
        break;
    case ClipSpec::PushClipFlavor:
        m_renderer->PushClip(request.frame, request.clip, request.stencil, request.intersect);
        break;
    case ClipSpec::PushTranslateFlavor:
        m_renderer->PushTranslate(request.translation);
        break;
    default:
        // When the constructor throws the destructor does not run, so no PopState follows a push
        // that was not made.
        Throw<std::runtime_error>("Unknown PushClip flavor", "VX::CAutoClip::CAutoClip", kSource, 405);
    }
}

CAutoClip::CAutoClip(LRenderer& renderer, const RectT<double>& frame, const RectT<double>& clip,
                     const ConstRCPtr<LStencil>& stencil, bool intersect)
    : m_renderer(&renderer)
{
    m_renderer->PushClip(frame, clip, stencil, intersect);
}

CAutoClip::~CAutoClip()
{
    m_renderer->PopState();
}

CNarrowingClip::CNarrowingClip(LRenderer& renderer, const RectT<double>& frame, const RectT<double>& clip,
                               const ConstRCPtr<LStencil>& stencil)
{
    const LRenderContextInfo* context = renderer.GetCurrentContext();
    // Leaves before m_renderer is set, and the destructor pops only when it is.
    if (!context)
        return;
    m_renderer = &renderer;
    // The frame's corner rounds to the origin, so only the clip and the stencil could change.
    const RectT<double>& current = context->GetRenderState().clip;
    // PushClip would then leave origin, clip and stencil as they are, so saving the state is
    // enough. Both branches push one state, which the destructor's single PopState matches.
    if (!stencil && std::fabs(frame.x) < 0.5 && std::fabs(frame.y) < 0.5 &&
        LRenderer::PushedClip(frame, clip, current, true) == current)
        renderer.PushState();
    else
        renderer.PushClip(frame, clip, stencil, true);
}

CNarrowingClip::~CNarrowingClip()
{
    if (m_renderer)
        m_renderer->PopState();
}

} // namespace VX
