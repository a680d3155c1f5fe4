#include "platform/detail/PlacementPolicy.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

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

bool SameSize(const Rect& a, Point size)
{
    return a.width == size.x && a.height == size.y;
}

Point SizeOf(const Rect& rect)
{
    return {rect.width, rect.height};
}

// A manager's own rule moves the window by no more than its frame on either axis.
bool WithinFrame(Point shift, const FrameExtents& frame)
{
    return std::abs(std::int64_t(shift.x)) <= std::int64_t(frame.left) + frame.right &&
           std::abs(std::int64_t(shift.y)) <= std::int64_t(frame.top) + frame.bottom;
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

Rect KeepReachable(const Rect& client, const FrameExtents& frame, const Rect& area)
{
    if (area.IsEmpty())
        return client;
    const std::int64_t top = std::int64_t(client.y) - frame.top;
    const std::int64_t left = std::int64_t(client.x) - frame.left;
    const std::int64_t width = std::int64_t(client.width) + frame.left + frame.right;
    const std::int64_t across = std::min(left + width, area.Right()) - std::max(left, std::int64_t(area.x));
    const bool reachable = client.width <= area.width && client.height <= std::int64_t(area.height) - frame.top &&
                           top >= area.y && top + frame.top <= area.Bottom() &&
                           across >= std::min<std::int64_t>(width, kGrabWidth);
    return reachable ? client : FitClient(client, frame, area);
}

// A window made where it asks for its frame's corner is placed by the manager as it maps it: that
// is judged like any other ask.
PlacementPolicy::PlacementPolicy(const Rect& client, bool judged)
    : m_judged(judged), m_sentClient(client), m_expected{client.x, client.y}, m_sentSize(SizeOf(client))
{
    m_normal = AskFor(client, FrameExtents{});
    m_normal.frame.reset();
    m_normal.resize = true;
    m_normal.area = Ask::Area::Inside;
    if (judged)
        m_ask = m_normal;
}

FrameExtents PlacementPolicy::Frame() const
{
    return m_drawn.value_or(m_assumed);
}

Rect PlacementPolicy::ClientOf(const Ask& ask, const FrameExtents& frame) const
{
    const Point size = ask.size ? *ask.size
                                : Point{Add(ask.frameSize.x, -(std::int64_t(frame.left) + frame.right)),
                                        Add(ask.frameSize.y, -(std::int64_t(frame.top) + frame.bottom))};
    return ClampWindowRect({Add(ask.corner.x, frame.left), Add(ask.corner.y, frame.top), size.x, size.y});
}

PlacementPolicy::Ask PlacementPolicy::AskFor(const Rect& client, const FrameExtents& frame) const
{
    Ask ask;
    ask.corner = {Add(client.x, -std::int64_t(frame.left)), Add(client.y, -std::int64_t(frame.top))};
    ask.size = SizeOf(client);
    ask.frameSize = SizeOf(Outer(client, frame));
    ask.frame = frame;
    return ask;
}

Rect PlacementPolicy::Wanted(const Ask& ask, const Rect& area) const
{
    const FrameExtents frame = Frame();
    const Rect client = ClientOf(ask, frame);
    switch (ask.area)
    {
    case Ask::Area::Any: return client;
    case Ask::Area::Reachable: return ClampWindowRect(KeepReachable(client, frame, area));
    case Ask::Area::Inside: break;
    }
    return ClampWindowRect(FitClient(client, frame, area));
}

// Until the manager draws the frame, the one it announces is the best guess, else the one the
// placement was stored with (most often the same manager draws it again).
Rect PlacementPolicy::Place(const WindowPlacement& placement, const Rect& area, const Announce& announce)
{
    std::optional<FrameExtents> guess = m_drawn;
    if (!guess)
        guess = announce(placement.frame ? kAnnounceWaitWithStoredFrameMs : kAnnounceWaitMs);
    if (!guess)
        guess = placement.frame;
    m_assumed = guess.value_or(FrameExtents{});
    m_judged = true;
    Ask ask;
    ask.corner = {placement.normal.x, placement.normal.y};
    ask.frameSize = SizeOf(placement.normal);
    ask.frame = placement.frame;
    if (const std::optional<FrameExtents>& f = placement.frame)
        ask.size = Point{Add(placement.normal.width, -(std::int64_t(f->left) + f->right)),
                         Add(placement.normal.height, -(std::int64_t(f->top) + f->bottom))};
    ask.resize = true;
    // Stored within the work area, it stays within it whatever frame is drawn now; left partly off
    // it by the user, it comes back there as long as its title bar can be taken.
    ask.area = Intersect(placement.normal, area) == placement.normal || area.IsEmpty() ? Ask::Area::Inside
                                                                                        : Ask::Area::Reachable;
    m_ask = m_normal = ask;
    // The rule stored with the placement is the manager's only where the frame it draws allows it
    // (without a manager, none is).
    if (!m_shift && placement.shift && WithinFrame(placement.shift->atMap, m_assumed) &&
        WithinFrame(placement.shift->afterMap, m_assumed))
        m_shift = placement.shift;
    m_refusal.reset();
    m_pending.reset();
    return Wanted(ask, area);
}

bool PlacementPolicy::Request(const Rect& client, const Rect& current, SizeKind kind, bool mapped)
{
    if (m_pending == client || (m_refusal && SameSize(client, m_refusal->asked) && current == m_refusal->got))
        return false;
    m_pending = client;
    // Outside the normal state the request moves the window as it is (a maximised one most often
    // not at all): neither what it comes back to nor what is judged. Nor does it on the way back
    // from a maximise, where the state may say normal before the manager has put the window back.
    if (!m_judged || kind != SizeKind::Restored || (m_ask && m_ask->insist))
        return true;
    // Before the manager has the window, the request changes what it will map: the normal
    // rectangle too.
    const std::optional<Ask> mapping = !mapped && m_ask && m_ask->resize ? m_ask : std::nullopt;
    m_ask = AskFor(client, Frame());
    if (mapping)
    {
        m_ask->resize = true;
        m_ask->area = mapping->area;
        m_normal = *m_ask;
    }
    return true;
}

PlacementPolicy::Sent PlacementPolicy::Sending(const Rect& client, bool mapped, const Rect& area)
{
    m_sentClient = client;
    m_sentSize = SizeOf(client);
    m_sentMapped = mapped;
    if (!m_judged)
    {
        m_expected = {client.x, client.y};
        return {{client.x, client.y}, false};
    }
    const FrameExtents frame = Frame();
    m_sentFrame = frame;
    const Point shift = !m_shift ? Point{} : mapped ? m_shift->afterMap : m_shift->atMap;
    Point position{Add(client.x, -(std::int64_t(frame.left) + shift.x)),
                   Add(client.y, -(std::int64_t(frame.top) + shift.y))};
    // Managers place a window themselves when its frame's corner is off the work area as they map
    // it (fluxbox puts it in the screen's corner, xfwm4 and awesome move it onto it), but take
    // such a corner asked after the map: it is asked for once the window rests.
    if (!mapped && !area.IsEmpty())
        position = {std::max(position.x, area.x), std::max(position.y, area.y)};
    const Rect sent = ClampWindowRect({position.x, position.y, client.width, client.height});
    m_expected = {Add(sent.x, shift.x), Add(sent.y, shift.y)};
    return {{sent.x, sent.y}, true};
}

std::optional<Rect> PlacementPolicy::Mapping(const Rect& area) const
{
    if (!m_ask || m_sentMapped)
        return std::nullopt;
    const Rect wanted = Wanted(*m_ask, area);
    return wanted == m_sentClient ? std::nullopt : std::optional<Rect>(wanted);
}

void PlacementPolicy::Framed(const FrameExtents& frame, bool normal)
{
    // A frame drawn anew after the ask was sent again may move what the window wants: one more
    // ask may follow it.
    if (m_ask && m_drawn != frame && m_ask->retries > 0)
        m_ask->allowed = Ask::kMostRetries;
    m_drawn = frame;
    // A rule the normal frame drawn could not hold (one stored under another manager, taken in the
    // frame stored with it) is not this manager's.
    if (normal && m_shift && !(WithinFrame(m_shift->atMap, frame) && WithinFrame(m_shift->afterMap, frame)))
        m_shift.reset();
}

void PlacementPolicy::StateChanged(SizeKind kind)
{
    // What the program asked before tells nothing of where the window rests in another state.
    m_pending.reset();
    if (kind != SizeKind::Maximized || !m_judged)
        return;
    // Back from the maximise, the window asks for its normal rectangle wherever the manager puts it;
    // whatever was asked since it last rested (the program holding the window at its limit as the
    // manager gave it the whole area) is forgotten.
    m_ask = m_normal;
    m_ask->insist = true;
    if (m_ask->area == Ask::Area::Any)
        m_ask->area = Ask::Area::Reachable;
}

void PlacementPolicy::UserHeld()
{
    if (m_ask)
        m_ask->held = true;
}

bool PlacementPolicy::Learn(Point error, const FrameExtents& frame)
{
    ManagerShift shift = m_shift.value_or(ManagerShift{});
    Point& rule = m_sentMapped ? shift.afterMap : shift.atMap;
    const Point learnt{Add(rule.x, error.x), Add(rule.y, error.y)};
    if (!WithinFrame(learnt, frame))
        return false;
    rule = learnt;
    m_shift = shift;
    return true;
}

bool PlacementPolicy::Landed(const Rect& client) const
{
    const FrameExtents frame = Frame();
    return SameSize(client, m_sentSize) && Add(client.x, -std::int64_t(frame.left)) == m_expected.x &&
           Add(client.y, -std::int64_t(frame.top)) == m_expected.y;
}

PlacementPolicy::Judged PlacementPolicy::Judge(const Ask& ask, const Rect& client) const
{
    Judged judged;
    if (ask.held)
        return judged;
    const FrameExtents frame = Frame();
    // A frame drawn anew since a request after the map moved what the window wants, and where it
    // stands tells nothing of the manager's rule. (As it maps the window, the manager puts the
    // frame it draws where it was asked, whatever frame the window assumed.)
    const bool may = ask.retries < ask.allowed;
    if (m_sentMapped && frame != m_sentFrame)
    {
        judged.again = may;
        return judged;
    }
    judged.error = {Add(client.x, -(std::int64_t(frame.left) + m_expected.x)),
                    Add(client.y, -(std::int64_t(frame.top) + m_expected.y))};
    const bool sized = !SameSize(client, m_sentSize);
    // As sent, yet not where wanted: the frame drawn or the area moved what the window wants.
    const bool asSent = !sized && judged.error == Point{};
    // Off by no more than its frame, the window was put by the manager's rule; only a frame drawn
    // tells it.
    judged.rule = !sized && !asSent && m_drawn && WithinFrame(judged.error, frame);
    judged.again = may && (judged.rule || asSent || ask.insist || (sized && ask.resize));
    return judged;
}

std::optional<Rect> PlacementPolicy::Settled(const Rect& client, SizeKind kind, const Rect& area)
{
    const std::optional<Rect> pending = std::exchange(m_pending, std::nullopt);
    if (kind != SizeKind::Restored)
        return std::nullopt;
    // Where the window rests tells whether the program's last request was granted its size; a
    // refusal holds while the window rests where it was refused.
    if (m_refusal && m_refusal->got != client)
        m_refusal.reset();
    if (pending && !SameSize(client, SizeOf(*pending)))
        m_refusal = Refusal{SizeOf(*pending), client};
    if (!m_ask)
        return Take(client, area, false);
    Ask& ask = *m_ask;
    const Rect wanted = Wanted(ask, area);
    if (client == wanted)
        return Take(client, area, false);
    const Judged judged = Judge(ask, client);
    // A rule learnt now sets the next ask right: it may follow the one that found it.
    const bool learnt = judged.rule && Learn(judged.error, Frame());
    if (judged.again || (learnt && ask.retries < Ask::kMostRetries))
    {
        ++ask.retries;
        return wanted;
    }
    return Take(client, area, !ask.held && !ask.fit);
}

std::optional<Rect> PlacementPolicy::Take(const Rect& client, const Rect& area, bool fit)
{
    m_ask.reset();
    const FrameExtents frame = Frame();
    m_normal = AskFor(client, frame);
    m_normal.frame = m_drawn;
    const Rect fitted = ClampWindowRect(FitClient(client, frame, area));
    if (!fit || fitted == client)
        return std::nullopt;
    m_ask = AskFor(fitted, frame);
    m_ask->area = Ask::Area::Inside;
    m_ask->fit = true;
    m_ask->retries = m_ask->allowed;
    return fitted;
}

WindowPlacement PlacementPolicy::Placement(ShowCommand show, const Rect& client, SizeKind kind, const Rect& area,
                                           const Announce& announce) const
{
    WindowPlacement placement;
    placement.show = show;
    placement.shift = m_shift;
    // Standing in its drawn frame in the normal state, the window is where it would be judged to
    // rest: an ask it would make once more stands for it, anything else is where it is.
    if (kind == SizeKind::Restored && m_drawn &&
        (!m_ask || client == Wanted(*m_ask, area) || !Judge(*m_ask, client).again))
    {
        placement.normal = Outer(client, *m_drawn);
        placement.frame = m_drawn;
        return placement;
    }
    // Otherwise what the window comes back to, or still asks. Nothing is stored from a guessed
    // frame: a frame not drawn yet is the one asked with, else the one announced.
    const Ask& ask = m_ask ? *m_ask : m_normal;
    // A placement stored without its frame, and not drawn yet, is kept as it was.
    if (!ask.size && !m_drawn)
    {
        placement.normal = {ask.corner.x, ask.corner.y, ask.frameSize.x, ask.frameSize.y};
        return placement;
    }
    std::optional<FrameExtents> frame = ask.frame;
    if (!frame)
        frame = m_drawn ? m_drawn : announce(kAnnounceWaitMs);
    placement.normal = Outer(ClientOf(ask, frame.value_or(FrameExtents{})), frame.value_or(FrameExtents{}));
    placement.frame = frame;
    return placement;
}

} // namespace VX::Platform::Detail
