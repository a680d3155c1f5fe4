#include "platform/detail/PlacementPolicy.h"

#include <algorithm>
#include <cstdint>

namespace VX::Platform::Detail
{

namespace
{

// A stored placement may hold any corner: sums saturate rather than wrap.
std::int32_t Add(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(a + b, INT32_MIN, INT32_MAX));
}

Rect Outer(const Rect& client, const FrameExtents& frame)
{
    return {Add(client.x, -std::int64_t(frame.left)), Add(client.y, -std::int64_t(frame.top)),
            Add(client.width, std::int64_t(frame.left) + frame.right), Add(client.height, std::int64_t(frame.top) + frame.bottom)};
}

Rect Inner(const Rect& outer, const FrameExtents& frame)
{
    return ClampWindowRect({Add(outer.x, frame.left), Add(outer.y, frame.top),
                            Add(outer.width, -(std::int64_t(frame.left) + frame.right)),
                            Add(outer.height, -(std::int64_t(frame.top) + frame.bottom))});
}

} // namespace

PlacementPolicy::PlacementPolicy(const Rect& client) : m_normal(client), m_asked(client) {}

Rect PlacementPolicy::HeldClient(const Hold& hold, const FrameExtents& frame) const
{
    if (!hold.clientSize)
        return Inner({hold.frameOrigin.x, hold.frameOrigin.y, hold.frameSize.x, hold.frameSize.y}, frame);
    return ClampWindowRect({Add(hold.frameOrigin.x, frame.left), Add(hold.frameOrigin.y, frame.top), hold.clientSize->x,
                            hold.clientSize->y});
}

FrameExtents PlacementPolicy::NormalFrame(const Announce& announce) const
{
    if (m_drawnFrame)
        return *m_drawnFrame;
    if (m_assumed)
        return *m_assumed;
    return announce(kAnnounceWaitMs).value_or(FrameExtents{});
}

// Until the manager draws the frame, the one it announces is the best guess, else the one the
// placement was stored with (most often the same manager draws it again).
Rect PlacementPolicy::Place(const WindowPlacement& placement, const Announce& announce)
{
    std::optional<FrameExtents> guess = m_drawnFrame;
    if (!guess)
        guess = announce(placement.frame ? kAnnounceWaitWithStoredFrameMs : kAnnounceWaitMs);
    if (!guess)
        guess = placement.frame;
    Hold hold;
    hold.frameOrigin = {placement.normal.x, placement.normal.y};
    hold.frameSize = {placement.normal.width, placement.normal.height};
    hold.storedFrame = placement.frame;
    if (const std::optional<FrameExtents>& f = placement.frame)
        hold.clientSize = Point{Add(placement.normal.width, -(std::int64_t(f->left) + f->right)),
                                Add(placement.normal.height, -(std::int64_t(f->top) + f->bottom))};
    m_hold = hold;
    m_programsPlace = true;
    m_assumed = guess.value_or(FrameExtents{});
    m_refusal.reset();
    m_normalBeforeConfigure.reset();
    m_asked = HeldClient(hold, *m_assumed);
    return m_asked;
}

bool PlacementPolicy::Request(const Rect& client, const Rect& current)
{
    // Asked again where the manager put the window, the same size is refused again.
    if (m_refusal && current == m_refusal->got && client.width == m_refusal->asked.width &&
        client.height == m_refusal->asked.height &&
        ((client.x == m_refusal->asked.x && client.y == m_refusal->asked.y) ||
         (client.x == current.x && client.y == current.y)))
        return false;
    m_normalBeforeConfigure.reset();
    m_programsPlace = true;
    if (m_hold)
    {
        // The program places the client area with the frame it assumes; the frame's corner follows.
        const FrameExtents frame = m_assumed.value_or(FrameExtents{});
        m_hold->frameOrigin = {Add(client.x, -std::int64_t(frame.left)), Add(client.y, -std::int64_t(frame.top))};
        if (!m_hold->clientSize)
            m_hold->storedFrame = frame;
        m_hold->clientSize = Point{client.width, client.height};
    }
    m_asked = client;
    return true;
}

std::optional<Rect> PlacementPolicy::Framed(const FrameExtents& frame, bool normal, const Rect& current,
                                            const Rect& screen)
{
    m_normalBeforeConfigure.reset();
    if (!normal)
        return std::nullopt;
    m_drawnFrame = frame;
    if (!m_hold && !m_programsPlace)
        return std::nullopt;
    m_assumed = frame;
    Rect client = m_hold ? HeldClient(*m_hold, frame) : current;
    // A frame told late or larger than assumed may leave the title bar, or more, off the screen.
    const Rect outer = Outer(client, frame);
    if (const Rect fitted = FitToScreen(outer, screen); fitted != outer)
    {
        client = Inner(fitted, frame);
        if (m_hold)
            m_hold = Hold{{fitted.x, fitted.y}, Point{client.width, client.height}, {fitted.width, fitted.height}, frame};
    }
    if (client == current)
        return std::nullopt;
    m_asked = client;
    return client;
}

void PlacementPolicy::Configured(const Rect& client, ConfigureCause cause, SizeKind kind, const Rect& before)
{
    const bool changed = client != before;
    if (cause == ConfigureCause::Answer && client != m_asked)
    {
        m_refusal = Refusal{m_asked, client};
        m_hold.reset();
        m_programsPlace = false;
    }
    else if (cause == ConfigureCause::Other && changed)
    {
        m_hold.reset();
        m_refusal.reset();
        m_programsPlace = false;
    }
    m_normalBeforeConfigure.reset();
    if (kind != SizeKind::Restored)
        return;
    if (cause == ConfigureCause::Other && client != m_normal)
        m_normalBeforeConfigure = m_normal;
    m_normal = client;
}

void PlacementPolicy::StateChanged(SizeKind kind)
{
    if (kind != SizeKind::Restored && m_normalBeforeConfigure)
        m_normal = *m_normalBeforeConfigure;
    m_normalBeforeConfigure.reset();
}

WindowPlacement PlacementPolicy::Placement(ShowCommand show, const Announce& announce) const
{
    WindowPlacement placement;
    placement.show = show;
    if (m_hold && !m_drawnFrame)
    {
        if (m_hold->clientSize && m_hold->storedFrame)
        {
            const FrameExtents& frame = *m_hold->storedFrame;
            placement.normal = {m_hold->frameOrigin.x, m_hold->frameOrigin.y,
                                Add(m_hold->clientSize->x, std::int64_t(frame.left) + frame.right),
                                Add(m_hold->clientSize->y, std::int64_t(frame.top) + frame.bottom)};
            placement.frame = m_hold->storedFrame;
        }
        else
            placement.normal = {m_hold->frameOrigin.x, m_hold->frameOrigin.y, m_hold->frameSize.x, m_hold->frameSize.y};
        return placement;
    }
    placement.normal = Outer(m_normal, NormalFrame(announce));
    placement.frame = m_drawnFrame;
    return placement;
}

} // namespace VX::Platform::Detail
