#include "platform/detail/PlacementPolicy.h"

#include <algorithm>
#include <cstdint>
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

// Sent with its frame beyond an edge of the work area, the window came to rest on the area with
// nothing else moved: each axis as sent, or on an edge of the area where it reached beyond it
// (fluxbox puts such a frame in the area's corner, others just onto the area).
bool PutOnArea(const Rect& sent, const Rect& landed, const Rect& area)
{
    if (area.IsEmpty() || sent == landed)
        return false;
    const bool acrossX = sent.x < area.x || sent.Right() > area.Right();
    const bool acrossY = sent.y < area.y || sent.Bottom() > area.Bottom();
    const bool x = landed.x == sent.x || (acrossX && (landed.x == area.x || landed.Right() == area.Right()));
    const bool y = landed.y == sent.y || (acrossY && (landed.y == area.y || landed.Bottom() == area.Bottom())) ||
                   (acrossX && landed.y == area.y);
    return x && y;
}

// Cut anyway, a window wider than the area loses its borders' width too: its frame lies on the
// area, where no manager moves it as it maps it.
std::int32_t WidthOnArea(std::int32_t width, const FrameExtents& frame, const Rect& area)
{
    return width > area.width ? std::max(1, Add(area.width, -(std::int64_t(frame.left) + frame.right))) : width;
}

} // namespace

Rect FitClient(Rect client, const FrameExtents& frame, const Rect& area)
{
    if (area.IsEmpty())
        return client;
    client.width = std::max(WidthOnArea(client.width, frame, area), 1);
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

Rect KeepReachable(Rect client, const FrameExtents& frame, const Rect& area)
{
    if (area.IsEmpty())
        return client;
    // Wider than the area, it is cut as a fit cuts it, where it stands.
    client.width = WidthOnArea(client.width, frame, area);
    const std::int64_t top = std::int64_t(client.y) - frame.top;
    const std::int64_t left = std::int64_t(client.x) - frame.left;
    const std::int64_t width = std::int64_t(client.width) + frame.left + frame.right;
    const std::int64_t across = std::min(left + width, area.Right()) - std::max(left, std::int64_t(area.x));
    const bool reachable = client.height <= std::int64_t(area.height) - frame.top &&
                           top >= area.y && top + frame.top <= area.Bottom() &&
                           across >= std::min<std::int64_t>(width, kGrabWidth);
    return reachable ? client : FitClient(client, frame, area);
}

// The made rectangle is the window's first place, sent again as it maps like any other: some managers
// read where a window was made otherwise than a position asked before the map (wm2).
PlacementPolicy::PlacementPolicy(const Rect& client, bool keepsPlace)
    : m_keepsPlace(keepsPlace), m_sentClient(client), m_sentPosition{client.x, client.y}
{
    m_place = PlaceOf(client, FrameExtents{}, Place::Area::Inside);
    m_place.frame.reset();
    if (!keepsPlace)
        return;
    m_ask = Ask{};
    m_ask->ownSize = true;
}

FrameExtents PlacementPolicy::Frame() const
{
    return m_drawn.value_or(m_assumed.value_or(FrameExtents{}));
}

PlacementPolicy::Place PlacementPolicy::PlaceOf(const Rect& client, const FrameExtents& frame, Place::Area area)
{
    Place place;
    place.corner = {Add(client.x, -std::int64_t(frame.left)), Add(client.y, -std::int64_t(frame.top))};
    place.size = SizeOf(client);
    place.frame = frame;
    place.area = area;
    return place;
}

Rect PlacementPolicy::ClientOf(const Place& place, const FrameExtents& frame)
{
    const Point size = !place.frameSize ? place.size
                                        : Point{Add(place.size.x, -(std::int64_t(frame.left) + frame.right)),
                                                Add(place.size.y, -(std::int64_t(frame.top) + frame.bottom))};
    return ClampWindowRect({Add(place.corner.x, frame.left), Add(place.corner.y, frame.top), size.x, size.y});
}

Rect PlacementPolicy::Wanted(const Place& place, const FrameExtents& frame, const Rect& area)
{
    const Rect client = ClientOf(place, frame);
    switch (place.area)
    {
    case Place::Area::Any: return client;
    case Place::Area::Reachable: return ClampWindowRect(KeepReachable(client, frame, area));
    case Place::Area::Inside: break;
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
    return {Add(m_sentPosition.x, shift.x), Add(m_sentPosition.y, shift.y)};
}

Point PlacementPolicy::OntoArea() const
{
    const Point expected = Expected();
    return {Add(expected.x, -std::int64_t(m_sentClient.x)), Add(expected.y, -std::int64_t(m_sentClient.y))};
}

bool PlacementPolicy::InAreaCorner(const Rect& client, const Rect& area) const
{
    const FrameExtents frame = Frame();
    return !area.IsEmpty() && std::int64_t(client.x) - frame.left == area.x && std::int64_t(client.y) - frame.top == area.y;
}

// Until the manager draws the frame, the one it announces is the best guess, else the one the
// placement was stored with (most often the same manager draws it again).
Rect PlacementPolicy::Give(const WindowPlacement& placement, const Rect& area, const Announce& announce)
{
    std::optional<FrameExtents> guess = m_drawn;
    if (!guess)
        guess = announce(placement.frame ? kAnnounceWaitWithStoredFrameMs : kAnnounceWaitMs);
    if (!guess)
        guess = placement.frame;
    m_assumed = guess.value_or(FrameExtents{});
    m_keepsPlace = true;
    Place place;
    place.corner = {placement.normal.x, placement.normal.y};
    place.size = SizeOf(placement.normal);
    place.frame = placement.frame;
    if (placement.size)
        place.size = *placement.size;
    else if (const std::optional<FrameExtents>& f = placement.frame)
        place.size = {Add(place.size.x, -(std::int64_t(f->left) + f->right)), Add(place.size.y, -(std::int64_t(f->top) + f->bottom))};
    else
        place.frameSize = true;
    // Stored within the work area, it stays within it whatever frame is drawn now; left partly off
    // it, it comes back there as long as its title bar can be taken.
    place.area = Intersect(placement.normal, area) == placement.normal || area.IsEmpty() ? Place::Area::Inside
                                                                                         : Place::Area::Reachable;
    m_place = place;
    m_beforeRequest.reset();
    m_ask = Ask{};
    m_ask->ownSize = true;
    // The rule stored with the placement is the manager's only where the frame it draws allows it
    // (without a manager, none is).
    if (!m_shift && placement.shift && placement.shift->Fits(*m_assumed))
        m_shift = placement.shift;
    m_refusal.reset();
    m_still.reset();
    ForgetMarks();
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
    if (!m_keepsPlace || kind != SizeKind::Restored || (m_ask && m_ask->anywhere))
        return true;
    if (mapped)
    {
        if (!m_beforeRequest || now - m_requestedAt >= kHoldMs)
            m_beforeRequest = m_place;
        m_requestedAt = now;
    }
    // Before the manager has the window, the request is what it maps, kept in the area as the
    // place was; after, it stands where the program asks.
    m_place = PlaceOf(client, Frame(), mapped ? Place::Area::Any : m_place.area);
    m_ask = Ask{};
    m_ask->ownSize = !mapped;
    m_moved.reset();
    return true;
}

Point PlacementPolicy::Sending(const Rect& client, bool mapped, const Rect& area)
{
    m_sentClient = client;
    m_sentMapped = mapped;
    m_held = false;
    if (m_ask)
        m_ask->sent = true;
    // The place is asked for as it is, also beyond the work area: a manager that puts such a window
    // on the area as it maps it is left to. Only a frame hanging off the area by its borders (a
    // window as wide as the area) under a manager known to put it on the area is mapped with its
    // corner on the area, where such a manager leaves it but a border's width from where it is
    // wanted.
    Point target{client.x, client.y};
    if (m_keepsPlace && !mapped && m_shift && m_shift->ontoArea && !area.IsEmpty() && Intersect(client, area) == client)
    {
        const FrameExtents frame = Frame();
        if (std::int64_t(target.x) - frame.left < area.x && target.x >= area.x)
            target.x = Add(area.x, frame.left);
        if (std::int64_t(target.y) - frame.top < area.y && target.y >= area.y)
            target.y = Add(area.y, frame.top);
    }
    const Point shift = Shift(mapped);
    const Rect sent = ClampWindowRect({Add(target.x, -std::int64_t(shift.x)), Add(target.y, -std::int64_t(shift.y)),
                                       client.width, client.height});
    m_sentPosition = {sent.x, sent.y};
    return m_sentPosition;
}

std::optional<Rect> PlacementPolicy::Mapping(const Rect& area, const Announce& announce)
{
    if (!m_ask || m_sentMapped)
        return std::nullopt;
    // The made rectangle's corner is the frame's: the frame the manager will draw places the client
    // area, where it tells it.
    if (!m_drawn && !m_assumed)
        m_assumed = announce(kAnnounceWaitMs);
    const Rect wanted = Wanted(area);
    return m_ask->sent && wanted == m_sentClient ? std::nullopt : std::optional<Rect>(wanted);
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
    ForgetMarks();
    if (kind != SizeKind::Maximized || !m_keepsPlace)
        return;
    // A request a maximise follows so soon was the program holding the window as the manager grew
    // it: a step of the maximise.
    if (m_beforeRequest && now - m_requestedAt < kHoldMs)
        m_place = *m_beforeRequest;
    m_beforeRequest.reset();
    // Back from the maximise, the window asks for its place wherever the manager puts it, with its
    // title bar on the work area as it is then.
    if (m_place.area == Place::Area::Any)
        m_place.area = Place::Area::Reachable;
    m_ask = Ask{};
    m_ask->ownSize = true;
    m_ask->anywhere = true;
}

void PlacementPolicy::ForgetMarks()
{
    m_pending.reset();
    m_moved.reset();
    m_held = false;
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
    if (!WithinFrame(learnt, frame))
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
        return {ask.ownSize ? Verdict::Again : Verdict::Keep};
    const Point expected = Expected();
    const Point error{Add(client.x, -std::int64_t(expected.x)), Add(client.y, -std::int64_t(expected.y))};
    // As sent, yet not where wanted: the frame drawn or the area moved what the window wants.
    if (error == Point{})
        return {Verdict::Again};
    // Mapped reaching beyond the work area, the window is put on it by the manager, each its own way
    // (fluxbox in the area's corner, or only up to its edge), as any window is: it stays there this
    // start, and teaches no rule of where the manager puts what it is asked, nor anyone's place.
    const Rect sent = Outer({m_sentPosition.x, m_sentPosition.y, m_sentClient.width, m_sentClient.height}, frame);
    const bool mappedBeyond = !m_sentMapped && !area.IsEmpty() && Intersect(sent, area) != sent;
    const Rect landed = Outer(client, frame);
    if (mappedBeyond && (!WithinFrame(error, frame) || PutOnArea(sent, landed, area)))
    {
        // Where the frame known as it mapped was not the one drawn, what was sent was not the place:
        // it is asked once more.
        const Rect landing{expected.x, expected.y, m_sentClient.width, m_sentClient.height};
        if (Intersect(landing, area) != landing)
            return {m_sentClient == Wanted(area) ? Verdict::Keep : Verdict::Again};
        // Only the borders hanging off, the client area is asked back where it was wanted (the
        // picture whole), and the next start maps the frame with its corner on the area, which the
        // clamp can only do at the left and top edges. Moved within its frame otherwise, the window
        // shows a rule.
        if (!WithinFrame(error, frame) || (sent.x < area.x && landed.x == area.x) ||
            (sent.y < area.y && landed.y == area.y))
            return {Verdict::Again, std::nullopt, true};
    }
    // Off by no more than its frame, the window was put by the manager's rule; only a frame drawn
    // tells it. Further off, someone else put it there, unless the manager brought it back from a
    // maximise.
    if (m_drawn && WithinFrame(error, frame))
        return {Verdict::Again, error};
    return {ask.anywhere || mappedBeyond ? Verdict::Again : Verdict::Someone};
}

PlacementPolicy::Next PlacementPolicy::Rested(const Rect& client, SizeKind kind, const Rect& area, std::uint64_t now)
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
        Adopt(client, area);
        return {};
    }
    if (m_ask)
    {
        // A rule the frame drawn could not hold (one stored under another manager, taken in the
        // frame stored with it) is not this manager's. Checked only where an ask rests: a maximise
        // in steps may draw its frame while the state still says normal.
        if (m_shift && m_drawn && !m_shift->Fits(*m_drawn))
            m_shift.reset();
        // Another frame than the one it was seen with, another manager: one that puts a hanging
        // frame on the area is learnt anew.
        if (m_shift && m_drawn && m_place.frame && *m_place.frame != *m_drawn)
            m_shift->ontoArea = false;
        Ask& ask = *m_ask;
        const Rect wanted = Wanted(area);
        Verdict verdict = Judge(ask, client, area);
        // Where wanted, the window needs no more asks, yet may show the manager's rule (a frame not
        // known as the window mapped hid it).
        if (client == wanted)
            verdict.kind = Verdict::Keep;
        if (verdict.ontoArea)
        {
            m_shift = m_shift.value_or(ManagerShift{});
            m_shift->ontoArea = true;
        }
        // Off by just what the frame was moved onto the area by as it mapped, the window shows that
        // what was taken for the manager putting the frame there was its rule at the map.
        if (verdict.rule && !m_sentMapped && m_shift && m_shift->ontoArea && *verdict.rule == OntoArea())
            m_shift->ontoArea = false;
        if (verdict.kind != Verdict::Someone)
        {
            // A rule learnt sets the next ask right: it may follow the one that found it.
            if (verdict.rule && Learn(*verdict.rule, Frame()))
                ask.allowed = Ask::kMostRetries;
            if (verdict.kind == Verdict::Again && ask.retries < ask.allowed)
            {
                ++ask.retries;
                return {wanted};
            }
            // Where its own asks leave it is the manager's doing: the place stays.
            EndAsk(client);
            return {};
        }
        // Someone else put it there (or a maximise's first step did): the ask is over, and where the
        // window stands is judged as any place someone else gives.
        EndAsk(wanted);
    }
    if (m_still == client)
    {
        m_moved.reset();
        return {};
    }
    // Put elsewhere by someone else: the window's once it has stood there long enough, unless a
    // maximise in steps may have put it there.
    if (InAreaCorner(client, area))
    {
        m_moved.reset();
        return {};
    }
    if (m_moved != client)
    {
        m_moved = client;
        m_movedAt = now;
    }
    const std::uint64_t stood = now - m_movedAt;
    if (stood >= kHoldMs)
    {
        Adopt(client, area);
        return {};
    }
    return {std::nullopt, kHoldMs - stood};
}

void PlacementPolicy::EndAsk(const Rect& client)
{
    m_ask.reset();
    m_still = client;
    m_moved.reset();
}

PlacementPolicy::Place PlacementPolicy::PlaceAt(const Rect& client, const FrameExtents& frame, const Rect& area) const
{
    Place place = PlaceOf(client, frame, Place::Area::Any);
    // Moved at the size the work area cut it to, the window keeps the size chosen.
    const Rect wanted = Wanted(m_place, frame, area);
    const Point chosen = SizeOf(ClientOf(m_place, frame));
    if (SameSize(client, SizeOf(wanted)) && !SameSize(wanted, chosen))
        place.size = chosen;
    return place;
}

void PlacementPolicy::Adopt(const Rect& client, const Rect& area)
{
    m_place = PlaceAt(client, Frame(), area);
    m_place.frame = m_drawn;
    m_beforeRequest.reset();
    EndAsk(client);
}

WindowPlacement PlacementPolicy::ToStore(ShowCommand show, const Rect& client, SizeKind kind,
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
                             : m_still && client != *m_still;
    if (kind == SizeKind::Restored && drawn && (m_held || moved))
    {
        placement.normal = ClampWindowRect(Outer(ClientOf(PlaceAt(client, *drawn, area), *drawn), *drawn));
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
    // A place kept in the work area as it is asked on this one, and the size chosen where the area
    // cut it; any other place as it was given: the next start fits either afresh to the area it
    // finds.
    const Rect chosen = ClientOf(m_place, with);
    const Rect stored = m_place.area == Place::Area::Inside ? Wanted(m_place, with, area) : chosen;
    // As large as a window can be, frame and all, to be read back.
    placement.normal = ClampWindowRect(Outer(stored, with));
    placement.frame = frame;
    if (!SameSize(stored, SizeOf(chosen)))
        placement.size = SizeOf(chosen);
    return placement;
}

} // namespace VX::Platform::Detail
