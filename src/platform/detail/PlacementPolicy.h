#pragma once
// Where a top-level window stands under whatever window manager frames it, or none. Written once,
// above the backends, which report what the display says (each configure, the frame drawn, the
// state); the policy judges the window only where it rests, never by the order it is told things.
//
// - A main window, and a window given a placement before it first shows, is judged: it asks for
//   its frame's corner with the default north-west gravity. Others (dialogs over their owner) ask
//   for their client area's place with static gravity and take where they are put.
// - What a judged window asks is held as its frame's corner and its client area's size until the
//   window rests as it says or is taken to be placed by someone else: where it is made, fitted to
//   the work area with the frame; a stored placement, the same, unless it was stored partly off
//   the area, where it stays wherever its title bar can be taken (at least kGrabWidth of it across
//   the area); each request of the program's in the normal state, as asked.
// - Resting in the normal state otherwise than asked, the window asks once more where the manager
//   put it by a rule of its own (off by no more than its frame on each axis), where the work area
//   moved what it wants, where the manager cut it as it took it over, and wherever the manager
//   brought it back from a maximise. One more may follow where that showed the manager's rule
//   (learnt then) or a frame was drawn anew meanwhile: one ask is sent at most three times. What
//   stands then, or anything else (a place or size someone chose), is the window's. A place the
//   manager leaves off the work area is fitted to it once, an ask that is never asked again.
// - Each such difference within the frame drawn, in the frame the ask was sent with, teaches the
//   manager's rule (as it maps a window, and after): later asks are sent less it, and it is kept
//   with the placement for the next start, where it holds only while the normal frame drawn then
//   could hold it.
// - A pointer button held while an ask is judged makes where it rests the user's; the mark ends
//   with that ask.
// - The normal rectangle (the one a maximised window comes back to, and the one stored while it is
//   maximised) is the placement given last, or where the window last rested in the normal state.
//   Nothing the program asks outside the normal state changes it, nor what the manager does in the
//   steps of a maximise, whatever size it gives: a maximise makes a new ask of it, judged once the
//   window rests in the normal state again, and not before.
// - A program's request the window does not rest at the size of is not sent again while the
//   window rests where it rested then; the same request is not sent twice before the window rests.
// Everything runs on the UI thread.

#include "platform/Window.h"

#include <functional>
#include <optional>

namespace VX::Platform::Detail
{

// The client rectangle moved, and its size cut only where it is larger than the area, so that the
// client area lies in the area with the frame's top above it; the frame lies in the area too where
// it fits, else only its side and bottom borders hang off.
Rect FitClient(Rect client, const FrameExtents& frame, const Rect& area);
// How much of a title bar must lie across the work area for a person to take it.
inline constexpr std::int32_t kGrabWidth = 100;
// The client rectangle as it is where its title bar can be taken (the frame's top in the area, at
// least kGrabWidth of its width across the area, or all of it where it is narrower; the client area
// no larger than the area), else fitted.
Rect KeepReachable(const Rect& client, const FrameExtents& frame, const Rect& area);

class PlacementPolicy
{
public:
    // A window made at that client rectangle; judged: its position is sent as its frame's corner,
    // and it is judged once it rests.
    PlacementPolicy(const Rect& client, bool judged);

    // What the backend announces of the frame (nothing when it knows none yet), waiting up to
    // that long for a window manager that offers to tell it. A manager that offers and does not
    // answer (fluxbox) costs the whole wait at every start, so the wait is short where a stored
    // frame can stand in.
    using Announce = std::function<std::optional<FrameExtents>(int waitMs)>;
    static constexpr int kAnnounceWaitMs = 1000;
    static constexpr int kAnnounceWaitWithStoredFrameMs = 200;

    // A placement to hold; the client rectangle to ask for, fitted to the area.
    Rect Place(const WindowPlacement& placement, const Rect& area, const Announce& announce);
    // The program asks for the client rectangle while the window stands at current in that state:
    // false when it is not to be sent (the same request still to be answered, or one the manager answered with
    // another size where the window still rests).
    bool Request(const Rect& client, const Rect& current, SizeKind kind, bool mapped);
    // What to send the display for a client rectangle asked for; mapped: the manager has the
    // window, else it reads the position as it maps it.
    struct Sent
    {
        Point position;
        // position is the frame's corner (north-west gravity), else the client area's (static).
        bool frameCorner = false;
    };
    Sent Sending(const Rect& client, bool mapped, const Rect& area);
    // The window is about to be mapped: the client rectangle to send first, where what was sent
    // does not fit the work area with the frame assumed.
    std::optional<Rect> Mapping(const Rect& area) const;
    // The manager drew the frame; normal: the one of the normal state.
    void Framed(const FrameExtents& frame, bool normal);
    // The window's state changed.
    void StateChanged(SizeKind kind);
    // A pointer button was held while an ask was judged.
    void UserHeld();
    // An ask is held and judged where the window, in that state, next rests: only in the normal
    // state.
    bool Judging(SizeKind kind) const { return m_ask.has_value() && kind == SizeKind::Restored; }

    // The window rests at client in that state: the client rectangle to ask for, if any.
    std::optional<Rect> Settled(const Rect& client, SizeKind kind, const Rect& area);
    // The window stands where what was sent last should have put it.
    bool Landed(const Rect& client) const;

    // The placement to store, the window standing at client in that state now: what it would be
    // judged to rest at.
    WindowPlacement Placement(ShowCommand show, const Rect& client, SizeKind kind, const Rect& area,
                              const Announce& announce) const;

private:
    struct Ask
    {
        Point corner;
        // The client area's size; nothing for a placement stored without its frame, whose client
        // area is its frame's size less the frame drawn.
        std::optional<Point> size;
        Point frameSize;
        // The frame the ask was made with, as far as it was known.
        std::optional<FrameExtents> frame;
        // Asked once more wherever the window stands (back from a maximise), or where it was given
        // another size (as the manager takes it over).
        bool insist = false;
        bool resize = false;
        // Kept in the work area, or only where its title bar can be taken (the program's own
        // requests stand where it asks).
        enum class Area
        {
            Any,
            Reachable,
            Inside
        } area = Area::Any;
        // Asked once more so often, of so many times it may be: once, and once more where that
        // found the manager's rule or a frame was drawn anew meanwhile.
        int retries = 0;
        int allowed = 1;
        static constexpr int kMostRetries = 2;
        // The fit of where the manager left the window.
        bool fit = false;
        // A pointer button was held while it was judged.
        bool held = false;
    };
    // The frame drawn last, else the one assumed.
    FrameExtents Frame() const;
    Rect ClientOf(const Ask& ask, const FrameExtents& frame) const;
    Ask AskFor(const Rect& client, const FrameExtents& frame) const;
    Rect Wanted(const Ask& ask, const Rect& area) const;
    // The window rests at client otherwise than the ask wants: off by the manager's rule (error,
    // where the frame's corner landed less where it should have, within the frame), and whether it
    // is asked once more.
    struct Judged
    {
        bool rule = false;
        Point error;
        bool again = false;
    };
    Judged Judge(const Ask& ask, const Rect& client) const;
    // Where the window rests becomes the normal rectangle; a place the manager leaves off the work
    // area is asked to fit it.
    std::optional<Rect> Take(const Rect& client, const Rect& area, bool fit);
    // False where the rule it would make goes beyond the frame.
    bool Learn(Point error, const FrameExtents& frame);

    bool m_judged = false;
    // The normal rectangle, as an ask: the placement given last, or where the window last rested in
    // the normal state, in the frame drawn then.
    Ask m_normal;
    std::optional<Ask> m_ask;
    std::optional<FrameExtents> m_drawn;
    // The frame the last placement was converted with, until one is drawn.
    FrameExtents m_assumed;
    // The manager's rule: where it puts the frame's corner, less where it was sent, as it maps a
    // window and for a request after that.
    std::optional<ManagerShift> m_shift;
    // What was sent last: the client rectangle asked for, where the frame's corner should land,
    // the size, the frame it was sent with, and whether the manager had the window.
    Rect m_sentClient;
    Point m_expected;
    Point m_sentSize;
    FrameExtents m_sentFrame;
    bool m_sentMapped = false;
    // The program's last request since the window last rested, and the last one the manager
    // answered with another size: its size, and where the window rested then.
    std::optional<Rect> m_pending;
    struct Refusal
    {
        Point asked;
        Rect got;
    };
    std::optional<Refusal> m_refusal;
};

} // namespace VX::Platform::Detail
