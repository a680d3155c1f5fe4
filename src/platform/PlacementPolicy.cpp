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

bool Holds(const ManagerShift& shift, const FrameExtents& frame)
{
    return RuleFits(shift.atMap, frame) && RuleFits(shift.afterMap, frame);
}

// Sent with its frame beyond an edge of the work area, the window came to rest on that edge, the
// frame whole on that side.
bool PutOnArea(const Rect& sent, const Rect& landed, const Rect& area)
{
    if (area.IsEmpty())
        return false;
    return (sent.x < area.x && landed.x == area.x) || (sent.y < area.y && landed.y == area.y) ||
           (sent.Right() > area.Right() && landed.Right() == area.Right() && landed.x >= area.x) ||
           (sent.Bottom() > area.Bottom() && landed.Bottom() == area.Bottom() && landed.y >= area.y);
}

} // namespace

bool RuleFits(Point shift, const FrameExtents& frame)
{
    return std::abs(std::int64_t(shift.x)) <= std::int64_t(frame.left) + frame.right &&
           std::abs(std::int64_t(shift.y)) <= std::int64_t(frame.top) + frame.bottom;
}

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

// The made rectangle's corner is where the frame's corner goes as the manager maps the window: that
// is judged like any other ask.
PlacementPolicy::PlacementPolicy(const Rect& client, bool keepsPlace)
    : m_keepsPlace(keepsPlace), m_sentClient(client), m_sentPosition{client.x, client.y}
{
    m_place = SpotOf(client, FrameExtents{}, Spot::Area::Inside);
    m_place.frame.reset();
    if (!keepsPlace)
        return;
    m_ask = Ask{};
    m_ask->resize = true;
    m_ask->sent = true;
}

FrameExtents PlacementPolicy::Frame() const
{
    return m_drawn.value_or(m_assumed);
}

PlacementPolicy::Spot PlacementPolicy::SpotOf(const Rect& client, const FrameExtents& frame, Spot::Area area)
{
    Spot spot;
    spot.corner = {Add(client.x, -std::int64_t(frame.left)), Add(client.y, -std::int64_t(frame.top))};
    spot.size = SizeOf(client);
    spot.frame = frame;
    spot.area = area;
    return spot;
}

Rect PlacementPolicy::ClientOf(const Spot& spot, const FrameExtents& frame)
{
    const Point size = !spot.frameSize ? spot.size
                                       : Point{Add(spot.size.x, -(std::int64_t(frame.left) + frame.right)),
                                               Add(spot.size.y, -(std::int64_t(frame.top) + frame.bottom))};
    return ClampWindowRect({Add(spot.corner.x, frame.left), Add(spot.corner.y, frame.top), size.x, size.y});
}

Rect PlacementPolicy::Wanted(const Spot& spot, const FrameExtents& frame, const Rect& area)
{
    const Rect client = ClientOf(spot, frame);
    switch (spot.area)
    {
    case Spot::Area::Any: return client;
    case Spot::Area::Reachable: return ClampWindowRect(KeepReachable(client, frame, area));
    case Spot::Area::Inside: break;
    }
    return ClampWindowRect(FitClient(client, frame, area));
}

Rect PlacementPolicy::Wanted(const Rect& area) const
{
    return Wanted(m_place, Frame(), area);
}

Point PlacementPolicy::Shift(bool mapped) const
{
    return !m_shift ? Point{} : mapped ? m_shift->afterMap : m_shift->atMap;
}

Point PlacementPolicy::Expected() const
{
    const Point shift = Shift(m_sentMapped);
    // The frame's corner is put where it was sent in the frame drawn, whatever frame it was sent with.
    const FrameExtents frame = SentFrameCorner() ? Frame() : FrameExtents{};
    return {Add(m_sentPosition.x, std::int64_t(shift.x) + frame.left), Add(m_sentPosition.y, std::int64_t(shift.y) + frame.top)};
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
    m_keepsPlace = true;
    Spot spot;
    spot.corner = {placement.normal.x, placement.normal.y};
    spot.size = SizeOf(placement.normal);
    spot.frame = placement.frame;
    if (const std::optional<FrameExtents>& f = placement.frame)
        spot.size = {Add(spot.size.x, -(std::int64_t(f->left) + f->right)), Add(spot.size.y, -(std::int64_t(f->top) + f->bottom))};
    else
        spot.frameSize = true;
    // Stored within the work area, it stays within it whatever frame is drawn now; left partly off
    // it, it comes back there as long as its title bar can be taken.
    spot.area = Intersect(placement.normal, area) == placement.normal || area.IsEmpty() ? Spot::Area::Inside
                                                                                        : Spot::Area::Reachable;
    m_place = spot;
    m_beforeRequest.reset();
    m_ask = Ask{};
    m_ask->resize = true;
    // The rule stored with the placement is the manager's only where the frame it draws allows it
    // (without a manager, none is).
    if (!m_shift && placement.shift && Holds(*placement.shift, m_assumed))
        m_shift = placement.shift;
    m_refusal.reset();
    m_pending.reset();
    m_rest.reset();
    m_moved.reset();
    m_held = false;
    return Wanted(area);
}

bool PlacementPolicy::Request(const Rect& client, const Rect& current, SizeKind kind, bool mapped, std::uint64_t now)
{
    if (m_pending == client || (m_refusal && SameSize(client, m_refusal->asked) && current == m_refusal->got))
        return false;
    m_pending = client;
    // Outside the normal state the request moves the window as it is (a maximised one most often
    // not at all), and so it does on the way back from a maximise, where the state may say normal
    // before the manager has put the window back: neither is the window's place.
    if (!m_keepsPlace || kind != SizeKind::Restored || (m_ask && m_ask->insist))
        return true;
    if (mapped)
    {
        if (!m_beforeRequest || now - m_requestedAt >= kHoldMs)
            m_beforeRequest = m_place;
        m_requestedAt = now;
    }
    // Before the manager has the window, the request is what it maps, kept in the area as the
    // place was; after, it stands where the program asks.
    m_place = SpotOf(client, Frame(), mapped ? Spot::Area::Any : m_place.area);
    m_ask = Ask{};
    m_ask->resize = !mapped;
    m_moved.reset();
    return true;
}

PlacementPolicy::Sent PlacementPolicy::Sending(const Rect& client, bool mapped, const Rect& area)
{
    m_sentClient = client;
    m_sentMapped = mapped;
    m_held = false;
    if (m_ask)
        m_ask->sent = true;
    m_sentFrame = Frame();
    // As it maps a window, every manager takes the position for its frame's corner, which puts the
    // place where it was wherever the frame drawn differs from the one assumed; after that, a
    // position for the client area's corner is read one way all the window's life (fvwm3 reads a
    // frame's corner after the map one way or the other). The place is asked for as it is, also
    // beyond the work area: a manager that puts such a window on the area as it maps it is
    // answered once it has.
    const bool frameCorner = SentFrameCorner();
    const FrameExtents with = frameCorner ? m_sentFrame : FrameExtents{};
    const Point shift = Shift(mapped);
    Rect sent = ClampWindowRect({Add(client.x, -(std::int64_t(with.left) + shift.x)),
                                 Add(client.y, -(std::int64_t(with.top) + shift.y)), client.width, client.height});
    // Only a frame hanging off the area by its borders (a window as wide as the area) is mapped with
    // its corner on the area, where a manager that places such a frame itself leaves it but a
    // border's width from where it is wanted.
    if (frameCorner && !area.IsEmpty())
    {
        if (sent.x < area.x && std::int64_t(sent.x) + with.left >= area.x)
            sent.x = area.x;
        if (sent.y < area.y && std::int64_t(sent.y) + with.top >= area.y)
            sent.y = area.y;
    }
    m_sentPosition = {sent.x, sent.y};
    return {m_sentPosition, frameCorner};
}

std::optional<Rect> PlacementPolicy::Mapping(const Rect& area) const
{
    if (!m_ask || m_sentMapped)
        return std::nullopt;
    const Rect wanted = Wanted(area);
    return wanted == m_sentClient ? std::nullopt : std::optional<Rect>(wanted);
}

void PlacementPolicy::Framed(const FrameExtents& frame)
{
    // A frame drawn anew after the ask was sent again may move what the window wants: one more
    // ask may follow it.
    if (m_ask && m_drawn != frame && m_ask->retries > 0)
        m_ask->allowed = Ask::kMostRetries;
    m_drawn = frame;
}

void PlacementPolicy::StateChanged(SizeKind kind, std::uint64_t now)
{
    // What was asked, moved or held before tells nothing of where the window rests in another state.
    m_pending.reset();
    m_moved.reset();
    m_held = false;
    if (kind != SizeKind::Maximized || !m_keepsPlace)
        return;
    // A request a maximise follows so soon was the program holding the window as the manager grew
    // it: a step of the maximise.
    if (m_beforeRequest && now - m_requestedAt < kHoldMs)
        m_place = *m_beforeRequest;
    m_beforeRequest.reset();
    // Back from the maximise, the window asks for its place wherever the manager puts it, with its
    // title bar on the work area as it is then.
    if (m_place.area == Spot::Area::Any)
        m_place.area = Spot::Area::Reachable;
    m_ask = Ask{};
    m_ask->insist = true;
}

void PlacementPolicy::UserHeld()
{
    m_held = true;
}

bool PlacementPolicy::Learn(Point error, const FrameExtents& frame)
{
    ManagerShift shift = m_shift.value_or(ManagerShift{});
    Point& rule = m_sentMapped ? shift.afterMap : shift.atMap;
    const Point learnt{Add(rule.x, error.x), Add(rule.y, error.y)};
    if (!RuleFits(learnt, frame))
        return false;
    rule = learnt;
    m_shift = shift;
    return true;
}

bool PlacementPolicy::Landed(const Rect& client) const
{
    return SameSize(client, SizeOf(m_sentClient)) && Point{client.x, client.y} == Expected();
}

PlacementPolicy::Verdict PlacementPolicy::Judge(const Ask& ask, const Rect& client, const Rect& area) const
{
    // Back from a maximise, nothing sent since: where the manager put it tells nothing.
    if (!ask.sent)
        return {Verdict::Again};
    const FrameExtents frame = Frame();
    // Given another size: the manager took the window over so, or refused the program's.
    if (!SameSize(client, SizeOf(m_sentClient)))
        return {ask.resize || ask.insist ? Verdict::Again : Verdict::Stand};
    const Point expected = Expected();
    const Point error{Add(client.x, -std::int64_t(expected.x)), Add(client.y, -std::int64_t(expected.y))};
    // As sent, yet not where wanted: the frame drawn or the area moved what the window wants.
    if (error == Point{})
        return {Verdict::Again};
    // Mapped reaching beyond the work area, the window is put on it by the manager, each its own way
    // (fluxbox in the area's corner, or only up to its top edge): no rule of where it puts what it
    // is asked, nor anyone else's place.
    const Rect sent{m_sentPosition.x, m_sentPosition.y,
                    Add(m_sentClient.width, std::int64_t(m_sentFrame.left) + m_sentFrame.right),
                    Add(m_sentClient.height, std::int64_t(m_sentFrame.top) + m_sentFrame.bottom)};
    const bool mappedBeyond = !m_sentMapped && !area.IsEmpty() && Intersect(sent, area) != sent;
    if (mappedBeyond && PutOnArea(sent, Outer(client, frame), area))
        return {Verdict::Again};
    // Off by no more than its frame, the window was put by the manager's rule; only a frame drawn
    // tells it. Further off, someone else put it there, unless the manager brought it back from a
    // maximise or put it on the area.
    if (m_drawn && RuleFits(error, frame))
        return {Verdict::Again, error};
    return {ask.insist || mappedBeyond ? Verdict::Again : Verdict::Someone};
}

PlacementPolicy::Rest PlacementPolicy::Rested(const Rect& client, SizeKind kind, const Rect& area, std::uint64_t now)
{
    const std::optional<Rect> pending = std::exchange(m_pending, std::nullopt);
    if (kind != SizeKind::Restored)
        return {};
    // Where the window rests tells whether the program's last request was granted its size; a
    // refusal holds while the window rests where it was refused.
    if (m_refusal && m_refusal->got != client)
        m_refusal.reset();
    if (pending && !SameSize(client, SizeOf(*pending)))
        m_refusal = Refusal{SizeOf(*pending), client};
    if (!m_keepsPlace)
        return {};
    if (std::exchange(m_held, false))
    {
        Take(client);
        return {};
    }
    if (m_ask)
    {
        // A rule the frame drawn could not hold (one stored under another manager, taken in the
        // frame stored with it) is not this manager's. Checked only where an ask rests: a maximise
        // in steps may draw its frame while the state still says normal.
        if (m_shift && m_drawn && !Holds(*m_shift, *m_drawn))
            m_shift.reset();
        Ask& ask = *m_ask;
        const Rect wanted = Wanted(area);
        const Verdict verdict = client == wanted ? Verdict{Verdict::Stand} : Judge(ask, client, area);
        if (verdict.kind == Verdict::Someone)
        {
            Take(client);
            return {};
        }
        // A rule learnt sets the next ask right: it may follow the one that found it.
        if (verdict.rule && Learn(*verdict.rule, Frame()))
            ask.allowed = Ask::kMostRetries;
        if (verdict.kind == Verdict::Again && ask.retries < ask.allowed)
        {
            ++ask.retries;
            return {wanted};
        }
        // Where its own asks leave it is the manager's doing: the place stays.
        Stand(client);
        return {};
    }
    if (m_rest == client)
    {
        m_moved.reset();
        return {};
    }
    // Put elsewhere by someone else: the window's once it has stood there long enough.
    if (m_moved != client)
    {
        m_moved = client;
        m_movedAt = now;
    }
    const std::uint64_t stood = now - m_movedAt;
    if (stood >= kHoldMs)
    {
        Take(client);
        return {};
    }
    return {std::nullopt, kHoldMs - stood};
}

void PlacementPolicy::Stand(const Rect& client)
{
    m_ask.reset();
    m_rest = client;
    m_moved.reset();
}

void PlacementPolicy::Take(const Rect& client)
{
    m_place = SpotOf(client, Frame(), Spot::Area::Any);
    m_place.frame = m_drawn;
    m_beforeRequest.reset();
    Stand(client);
}

WindowPlacement PlacementPolicy::Placement(ShowCommand show, const Rect& client, SizeKind kind,
                                           const std::optional<FrameExtents>& drawnNow, const Rect& area,
                                           const Announce& announce) const
{
    // In the normal state the frame drawn now is the normal one, also before the window first rests.
    const std::optional<FrameExtents> drawn = kind == SizeKind::Restored && drawnNow ? drawnNow : m_drawn;
    WindowPlacement placement;
    placement.show = show;
    placement.shift = m_shift;
    // Moved by someone else since it last rested, or by the user now, the window is where it stands.
    const bool moved = m_ask ? client != Wanted(area) && Judge(*m_ask, client, area).kind == Verdict::Someone
                             : m_rest && client != *m_rest;
    if (kind == SizeKind::Restored && drawn && (m_held || moved))
    {
        placement.normal = Outer(client, *drawn);
        placement.frame = drawn;
        return placement;
    }
    // Otherwise its place, as it asks for it. A placement stored without its frame, and not drawn
    // yet, is kept as it was; nothing is stored from a guessed frame: a frame not drawn yet is the
    // one the place was taken in, else the one announced.
    if (m_place.frameSize && !drawn)
    {
        placement.normal = {m_place.corner.x, m_place.corner.y, m_place.size.x, m_place.size.y};
        return placement;
    }
    std::optional<FrameExtents> frame = drawn ? drawn : m_place.frame;
    if (!frame)
        frame = announce(kAnnounceWaitMs);
    const FrameExtents with = frame.value_or(FrameExtents{});
    placement.normal = Outer(Wanted(m_place, with, area), with);
    placement.frame = frame;
    return placement;
}

} // namespace VX::Platform::Detail
