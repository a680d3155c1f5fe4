#include "platform/detail/PlacementPolicy.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace VX::Platform::Detail
{

namespace
{

// A stored placement may hold any corner: sums saturate rather than wrap.
std::int32_t Add(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(a + b, INT32_MIN, INT32_MAX));
}

// value kept within low..high; low where the two cross.
std::int32_t Within(std::int64_t value, std::int64_t low, std::int64_t high)
{
    const std::int64_t within = std::max(low, std::min(value, high));
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(within, INT32_MIN, INT32_MAX));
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

bool SameSize(const Rect& a, const Rect& b)
{
    return a.width == b.width && a.height == b.height;
}

// A manager's own rule moves the window by no more than its frame on either axis.
bool WithinFrame(std::int64_t dx, std::int64_t dy, const FrameExtents& frame)
{
    return std::abs(dx) <= std::int64_t(frame.left) + frame.right && std::abs(dy) <= std::int64_t(frame.top) + frame.bottom;
}

} // namespace

Rect FitClient(Rect client, const FrameExtents& frame, const Rect& area)
{
    if (area.IsEmpty())
        return client;
    client.width = std::clamp(client.width, 1, area.width);
    client.height = std::clamp(client.height, 1, std::max(1, Add(area.height, -std::int64_t(frame.top))));
    // The whole frame in the area where it fits; else the client area, the side borders hanging off.
    std::int64_t low = std::int64_t(area.x) + frame.left;
    std::int64_t high = area.Right() - frame.right - client.width;
    if (low > high)
    {
        low = area.x;
        high = area.Right() - client.width;
    }
    client.x = Within(client.x, low, high);
    // The frame's top (the title bar) always in the area; else the bottom border hangs off.
    low = std::int64_t(area.y) + frame.top;
    high = area.Bottom() - frame.bottom - client.height;
    if (low > high)
        high = area.Bottom() - client.height;
    client.y = Within(client.y, low, high);
    return client;
}

PlacementPolicy::PlacementPolicy(const Rect& client, bool frameCorner)
    : m_normal(client), m_asked(client), m_sent(client), m_frameCorner(frameCorner)
{
}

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
Rect PlacementPolicy::Place(const WindowPlacement& placement, const Rect& area, const Announce& announce, bool shown)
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
    m_corrections = 0;
    m_askedAtTakeOver = false;
    // The frame's corner is where the placement is, whatever frame the manager then draws.
    m_frameCorner = m_frameCorner || !shown;
    m_assumed = guess.value_or(FrameExtents{});
    m_refusal.reset();
    m_placedIn = area;
    m_asked = ClampWindowRect(FitClient(HeldClient(hold, *m_assumed), *m_assumed, area));
    return m_asked;
}

bool PlacementPolicy::Request(const Rect& client, const Rect& current)
{
    // Asked again where the manager put the window, the same size is refused again.
    if (m_refusal && current == m_refusal->got && SameSize(client, m_refusal->asked) &&
        ((client.x == m_refusal->asked.x && client.y == m_refusal->asked.y) ||
         (client.x == current.x && client.y == current.y)))
        return false;
    m_programsPlace = true;
    m_corrections = 0;
    m_askedAtTakeOver = false;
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

FrameExtents PlacementPolicy::SendingFrame() const
{
    return m_drawnFrame ? *m_drawnFrame : m_assumed.value_or(FrameExtents{});
}

PlacementPolicy::Sent PlacementPolicy::Sending(const Rect& client)
{
    const FrameExtents frame = m_frameCorner ? SendingFrame() : FrameExtents{};
    Rect sent{Add(client.x, -(std::int64_t(frame.left) + m_correction.x)),
              Add(client.y, -(std::int64_t(frame.top) + m_correction.y)), client.width, client.height};
    // Managers place a window themselves when its frame's corner is off the screen as they map it
    // (fluxbox puts it in the screen's corner, xfwm4 and awesome move it onto it), but take such a
    // corner asked after the map: the held placement is asked for again once the frame is drawn.
    if (m_frameCorner && !m_drawnFrame && !m_placedIn.IsEmpty())
    {
        sent.x = std::max(sent.x, m_placedIn.x);
        sent.y = std::max(sent.y, m_placedIn.y);
    }
    m_sent = ClampWindowRect(sent);
    return {{m_sent.x, m_sent.y}, m_frameCorner};
}

Rect PlacementPolicy::Expected(const FrameExtents& frame) const
{
    const FrameExtents corner = m_frameCorner ? frame : FrameExtents{};
    return {Add(m_sent.x, std::int64_t(corner.left) + m_correction.x),
            Add(m_sent.y, std::int64_t(corner.top) + m_correction.y), m_sent.width, m_sent.height};
}

// A manager's own rule moves the window by no more than its frame (lwm maps the frame 13 px above
// the position, pekwm maps the client area at it, xfwm4 pulls a frame that starts off the screen
// onto it); anything further is someone's move.
bool PlacementPolicy::ManagersDoing(const Rect& at, const Rect& expected, const FrameExtents& frame) const
{
    if (m_corrections >= kMaxCorrections || at == expected || !SameSize(at, expected))
        return false;
    return WithinFrame(std::int64_t(at.x) - expected.x, std::int64_t(at.y) - expected.y, frame);
}

void PlacementPolicy::PlacedElsewhere()
{
    m_hold.reset();
    m_refusal.reset();
    m_programsPlace = false;
}

void PlacementPolicy::Refused(const Rect& got, bool answer)
{
    if (answer)
        m_refusal = Refusal{m_asked, got};
    m_hold.reset();
    m_programsPlace = false;
}

std::optional<Rect> PlacementPolicy::Framed(const FrameExtents& frame, bool normal, const Rect& current,
                                            const Rect& area)
{
    if (!normal)
        return std::nullopt;
    const bool first = !m_drawnFrame;
    if (m_drawnFrame != frame)
        m_corrections = 0;
    m_drawnFrame = frame;
    if (!m_hold && !m_programsPlace)
        return std::nullopt;
    m_assumed = frame;
    // A frame drawn anew later (awesome draws none first, then its title bar) may come before the
    // manager tells where it moved the window: only a held placement follows it.
    if (!first)
        return m_hold ? Settle(current, area, false) : std::nullopt;
    return Settle(current, area, true);
}

// The window should stand where the manager was asked to put it, in the frame drawn. Anywhere else
// by more than a manager's rule, the window was placed by someone else (the user may move it
// before the program has heard of the frame): that place stands.
std::optional<Rect> PlacementPolicy::Settle(const Rect& current, const Rect& area, bool judge)
{
    const FrameExtents frame = m_drawnFrame.value_or(FrameExtents{});
    bool managers = false;
    if (judge)
    {
        const Rect expected = Expected(frame);
        // A manager may cut a window as it maps it so that its frame fits the screen, and grant the
        // size asked after the map (pekwm): asked once more, wherever it stands.
        const bool cut = !SameSize(current, expected) && m_corrections < kMaxCorrections;
        managers = cut || ManagersDoing(current, expected, frame);
        // Placed elsewhere it is still fitted, as a window the manager placed itself.
        if (m_hold && current != expected && !managers)
            PlacedElsewhere();
        if (managers)
            ++m_corrections;
        // What is asked now is answered after what the manager may still tell of the take-over
        // (fluxbox's own configure of the map can come after the request): it teaches nothing.
        m_askedAtTakeOver = true;
    }
    const Rect wanted = m_hold ? HeldClient(*m_hold, frame) : managers ? m_asked : current;
    m_asked = ClampWindowRect(FitClient(wanted, frame, area));
    if (!m_normalFrame || m_asked != current)
        m_normalFrame = frame;
    if (m_asked != current)
        return m_asked;
    // Carried out: a frame the manager draws anew later (as it maximises) moves nothing.
    m_hold.reset();
    return std::nullopt;
}

std::optional<Rect> PlacementPolicy::Configured(const Rect& client, ConfigureCause cause, SizeKind kind,
                                                const Rect& before, const Rect& area)
{
    std::optional<Rect> again;
    // Before its first normal frame the manager is still taking the window over: what it does then
    // answers the place the window was given, and a move is judged once the frame is drawn.
    const bool takingOver = !m_drawnFrame && (m_hold || m_programsPlace);
    const bool answers = cause == ConfigureCause::Answer || (cause == ConfigureCause::Other && takingOver);
    // One older than the program's last request tells nothing: the answer to it follows.
    if (cause == ConfigureCause::Stale)
        return std::nullopt;
    if (client == m_asked)
    {
        // The placement is carried out once the window stands in its drawn frame as it says.
        if (m_drawnFrame)
            m_hold.reset();
    }
    else if (answers && (!SameSize(client, m_asked) || kind != SizeKind::Restored))
    {
        // A size given as the manager takes the window over is judged with the frame it draws.
        if (!(takingOver && cause == ConfigureCause::Other && kind == SizeKind::Restored))
            Refused(client, cause == ConfigureCause::Answer);
    }
    else if (answers && m_drawnFrame)
    {
        // The manager put the window by a rule of its own after the map: kept for later requests.
        const FrameExtents& frame = *m_drawnFrame;
        const Rect expected = Expected(frame);
        const Point correction{Add(m_correction.x, std::int64_t(client.x) - expected.x),
                               Add(m_correction.y, std::int64_t(client.y) - expected.y)};
        if (!m_askedAtTakeOver && ManagersDoing(client, m_asked, frame) && client != expected &&
            WithinFrame(correction.x, correction.y, frame))
        {
            m_correction = correction;
            ++m_corrections;
            again = m_asked;
        }
        else
            Refused(client, cause == ConfigureCause::Answer);
    }
    else if (!answers && client != before)
        PlacedElsewhere();
    // The normal rectangle the state found was the user's own size, close to the area, when the
    // maximised window covers the area on more axes than it.
    if (kind == SizeKind::Maximized && m_usersSize)
    {
        if ((CoveredAxes(client, area) & ~CoveredAxes(m_usersSize->client, area)) != 0)
        {
            m_normal = m_usersSize->client;
            m_drawnFrame = m_usersSize->frame;
        }
        m_usersSize.reset();
    }
    if (kind != SizeKind::Restored)
        return again;
    m_usersSize.reset();
    // A manager may maximise in steps (fluxbox: the frame, one axis, then the other) before it
    // writes the state: the normal rectangle and frame before the first step are kept for it.
    const int was = CoveredAxes(m_beforeMaximise ? m_beforeMaximise->client : m_normal, area);
    if ((CoveredAxes(client, area) & ~was) == 0)
    {
        m_beforeMaximise.reset();
        m_normalFrame = m_drawnFrame;
    }
    else if (!m_beforeMaximise)
        m_beforeMaximise = Normal{m_normal, m_normalFrame};
    m_normal = client;
    return again;
}

int PlacementPolicy::CoveredAxes(const Rect& client, const Rect& area) const
{
    // A maximised frame covers the area on an axis but for a few pixels some managers keep.
    const FrameExtents frame = m_drawnFrame.value_or(FrameExtents{});
    const auto covers = [](std::int64_t extent, std::int32_t areaExtent) {
        return areaExtent > 0 && extent >= areaExtent - std::max(2, areaExtent / 50);
    };
    return (covers(std::int64_t(client.width) + frame.left + frame.right, area.width) ? 1 : 0) |
           (covers(std::int64_t(client.height) + frame.top + frame.bottom, area.height) ? 2 : 0);
}

void PlacementPolicy::StateChanged(SizeKind kind)
{
    m_usersSize.reset();
    if (kind == SizeKind::Maximized && m_beforeMaximise)
    {
        m_usersSize = Normal{m_normal, m_drawnFrame};
        m_normal = m_beforeMaximise->client;
        if (m_beforeMaximise->frame)
            m_drawnFrame = m_beforeMaximise->frame;
    }
    m_beforeMaximise.reset();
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
