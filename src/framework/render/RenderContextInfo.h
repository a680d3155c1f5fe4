#pragma once
// What a renderer draws into for one window: the window, the view bounds, the current render
// state with its stack, and the window's dirty region. Each renderer makes its own kind in
// InitRenderContextInfo. UI thread only.

#include "framework/core/RefCountedObject.h"
#include "framework/render/Geometry.h"
#include "framework/render/RectRegion.h"
#include "framework/render/RenderState.h"

#include <cstdint>
#include <vector>

namespace VX
{

// The platform window a context draws into; opaque to the renderer interface (a backend
// knows what its window layer hands it). Null for a context without a window.
using WindowHandle = void*;

class LRenderContextInfo : public virtual LRefCountedObject
{
public:
    LRenderContextInfo(const Rect& viewBounds, WindowHandle window, std::int32_t offscreen)
        : m_window(window), m_offscreen(offscreen), m_viewBounds(viewBounds)
    {
    }
    ~LRenderContextInfo() override = default;

    virtual void GetMaxViewportSize(std::int32_t& width, std::int32_t& height) const = 0;

    WindowHandle GetWindow() const { return m_window; }
    // Nonzero for a context drawn off screen.
    std::int32_t GetOffscreen() const { return m_offscreen; }
    bool IsOffscreen() const { return m_offscreen != 0; }

    LRectRegion& GetDirtyRegion() { return m_dirtyRegion; }
    const LRectRegion& GetDirtyRegion() const { return m_dirtyRegion; }

    const Rect& GetViewBounds() const { return m_viewBounds; }
    void SetViewBounds(const Rect& bounds) { m_viewBounds = bounds; }

    RenderState& GetRenderState() { return m_state; }
    const RenderState& GetRenderState() const { return m_state; }
    // Pushed and popped at the back. Not empty while a frame is drawing nested states.
    std::vector<RenderState>& GetStateStack() { return m_stack; }
    const std::vector<RenderState>& GetStateStack() const { return m_stack; }

private:
    WindowHandle m_window;
    std::int32_t m_offscreen;
    LRectRegion m_dirtyRegion;
    Rect m_viewBounds;
    RenderState m_state;
    std::vector<RenderState> m_stack;
};

} // namespace VX
