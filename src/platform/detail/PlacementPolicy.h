#pragma once
// Where a top-level window stands under whatever window manager frames it, or none. Written once,
// above the backends, which report what the display says (each configure, the frame drawn, the
// state); the policy judges the window only where it rests, never by the order it is told things.
//
// Every window asks for its client area's corner (static gravity), all its life: another program's
// move lands it the same way at every start. A main window, and a window given a placement before
// it first shows, keeps a place: its frame's corner and its client area's size. Others (dialogs
// over their owner) take where they are put.
//
// The place is a fixed point: what is stored is the place, and the next start asks for exactly
// that, fitted afresh to the work area it finds (a fit, a manager's cut or a tile is an answer to
// the ask, never a size of the window's). Only these change it:
// - a placement given (kept in the work area, or, stored partly off it, wherever its title bar can
//   be taken: at least kGrabWidth of it across the area);
// - a request of the program's in the normal state (one a maximise follows within kHoldMs is a
//   step of that maximise: the program holding the window at its limit as the manager grows it);
// - a move or size while a pointer button is held in the normal state (the user's drag);
// - anything else the window stands at in the normal state for kHoldMs once its own asks are over
//   (another program, the keyboard), except with its frame in the work area's corner, where a
//   maximise in steps first puts it, however slow its steps.
// Where the window rests in answer to its own asks is the manager's doing and never becomes the
// place, so no manager that answers the same ask the same way can make the window walk. A manager
// moves the window by no more than its frame to answer an ask, or puts it on the work area as it
// maps it where it reached beyond it: further off than that, someone else put it there.
//
// Each ask (the place, once given, requested or come back to from a maximise) is judged where the
// window next rests in the normal state. Resting otherwise than wanted, it is asked once more; once
// more after that only where that showed the manager's rule or the frame was drawn anew: at most
// three sends. The window is judged in the frame drawn where it rests in the normal state (a
// manager may tell a maximise's frame before its state). A difference within it teaches the
// manager's rule (as it maps a window, and after); later asks are sent less the rule, and it is
// kept with the placement for the next start, where it holds only while the normal frame drawn
// then could hold it. A window mapped reaching beyond the work area that the manager puts on it is
// left there for that start, as any window is, and its place kept for the next. A window wider
// than the work area is cut so that its frame lies on it; one as wide as the area hangs off it by
// its side borders, mapped so, or, under a manager seen to put such a frame on the area as it maps
// it, mapped with its frame's corner on the area and moved once mapped (a rule at the map that
// looks the same is told apart at the start after).
//
// A program's request the window does not rest at the size of is not sent again while the window
// rests where it rested then; the same request is not sent twice before the window rests.
// Everything runs on the UI thread.

#include "platform/Window.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace VX::Platform::Detail
{

// The client rectangle moved, and cut where it is larger than the area, so that the client area
// lies in the area with the frame's top above it; the frame lies in the area too where it fits or
// the client area is cut anyway, else only its side and bottom borders hang off.
Rect FitClient(Rect client, const FrameExtents& frame, const Rect& area);
// How much of a title bar must lie across the work area for a person to take it.
inline constexpr std::int32_t kGrabWidth = 100;
// The client rectangle as it is where its title bar can be taken (the frame's top in the area, at
// least kGrabWidth of its width across the area, or all of it where it is narrower; the client area
// no taller than the area below the title bar), cut where it stands if it is wider than the area;
// else fitted.
Rect KeepReachable(Rect client, const FrameExtents& frame, const Rect& area);

class PlacementPolicy
{
public:
    // A window made at that client rectangle; keepsPlace: a main window, whose made rectangle is
    // its first place, kept in the work area.
    PlacementPolicy(const Rect& client, bool keepsPlace);

    // What the backend announces of the frame (nothing when it knows none yet), waiting up to
    // that long for a window manager that offers to tell it. A manager that offers and does not
    // answer (fluxbox) costs the whole wait at every start, so the wait is short where a stored
    // frame can stand in.
    using Announce = std::function<std::optional<FrameExtents>(int waitMs)>;
    static constexpr int kAnnounceWaitMs = 1000;
    static constexpr int kAnnounceWaitWithStoredFrameMs = 200;
    // How long a place must stand in the normal state to be the window's, where nobody held a
    // button for it.
    static constexpr std::uint64_t kHoldMs = 3000;

    // A placement to keep; the client rectangle to ask for.
    Rect Give(const WindowPlacement& placement, const Rect& area, const Announce& announce);
    // The program asks for the client rectangle at now while the window stands at current in that
    // state: false when it is not to be sent (the same request still to be answered, or one the
    // manager answered with another size where the window still rests).
    bool Request(const Rect& client, const Rect& current, SizeKind kind, bool mapped, std::uint64_t now);
    // The position to send the display for a client rectangle asked for (the client area's corner,
    // less the manager's rule); mapped: the manager has the window, else it reads the position as it
    // maps it.
    Point Sending(const Rect& client, bool mapped, const Rect& area);
    // The window is about to be mapped: the client rectangle to send first, where nothing was sent
    // since it was made or the place wants another (fitted to the work area with the frame assumed,
    // or announced).
    std::optional<Rect> Mapping(const Rect& area, const Announce& announce);
    // The frame drawn where the window rests in the normal state.
    void Framed(const FrameExtents& frame);
    // The window's state changed at now.
    void StateChanged(SizeKind kind, std::uint64_t now);
    // A pointer button is held as the window moves or rests in the normal state: where it next
    // rests is the user's.
    void UserHeld();
    // An ask is still to be judged.
    bool Asking() const { return m_ask.has_value(); }

    // What follows a rest: a client rectangle to ask for, or how much longer a place someone else
    // gave must stand to become the window's.
    struct Next
    {
        std::optional<Rect> ask;
        std::uint64_t holdMs = 0;
    };
    // The window rests at client in that state at now.
    Next Rested(const Rect& client, SizeKind kind, const Rect& area, std::uint64_t now);
    // The window stands where what was sent last should have put it.
    bool Landed(const Rect& client) const;

    // The placement to store, the window standing at client in that state now, in the frame drawn
    // now, if any.
    WindowPlacement ToStore(ShowCommand show, const Rect& client, SizeKind kind,
                            const std::optional<FrameExtents>& drawnNow, const Rect& area,
                            const Announce& announce) const;

private:
    // The window's place: its frame's corner and its client area's size, or, stored without its
    // frame, the frame's size (the client area is that less the frame drawn).
    struct Place
    {
        Point corner;
        Point size;
        bool frameSize = false;
        // The frame it was taken in, as far as it was known.
        std::optional<FrameExtents> frame;
        // Kept in the work area, or only where its title bar can be taken (the program's own
        // requests and the user's moves stand where they are).
        enum class Area
        {
            Any,
            Reachable,
            Inside
        } area = Area::Any;
    };
    struct Ask
    {
        // Asked once more where the window rests at another size (the manager took it over so),
        // and, back from a maximise, wherever it rests.
        bool ownSize = false;
        bool anywhere = false;
        // Sent since it was made: what the window rests at answers it.
        bool sent = false;
        // Asked once more so often, of so many times it may be: once, and once more where that
        // found the manager's rule or a frame was drawn anew meanwhile.
        int retries = 0;
        int allowed = 1;
        static constexpr int kMostRetries = 2;
    };
    // The normal frame drawn last, else the one assumed.
    FrameExtents Frame() const;
    static Place PlaceOf(const Rect& client, const FrameExtents& frame, Place::Area area);
    static Rect ClientOf(const Place& place, const FrameExtents& frame);
    static Rect Wanted(const Place& place, const FrameExtents& frame, const Rect& area);
    Rect Wanted(const Rect& area) const;
    // The rule the manager follows for a request at the map or after it.
    Point Shift(bool mapped) const;
    // Where the client area's corner should land for what was sent last.
    Point Expected() const;
    // How far the frame was moved onto the work area as the window mapped (Sending).
    Point OntoArea() const;
    // The window rests at client otherwise than wanted while an ask is judged: the manager's doing,
    // to ask once more (off by its rule, when it is one, or having put a frame that hung off by its
    // borders on the work area) or to keep, or someone else's place.
    struct Verdict
    {
        enum Kind
        {
            Again,
            Keep,
            Someone
        } kind = Again;
        std::optional<Point> rule = std::nullopt;
        bool ontoArea = false;
    };
    Verdict Judge(const Ask& ask, const Rect& client, const Rect& area) const;
    // False where the rule it would make goes beyond the frame.
    bool Learn(Point error, const FrameExtents& frame);
    // The ask is over with the window at client.
    void EndAsk(const Rect& client);
    // The place of the window standing at client, in that frame.
    Place PlaceAt(const Rect& client, const FrameExtents& frame, const Rect& area) const;
    // Where the window stands becomes its place.
    void Adopt(const Rect& client, const Rect& area);
    // What was asked, moved or held before tells nothing of where the window rests next (in another
    // state, or at a placement given).
    void ForgetMarks();
    // The frame stands in the work area's corner, where a maximise in steps passes.
    bool InAreaCorner(const Rect& client, const Rect& area) const;

    bool m_keepsPlace = false;
    Place m_place;
    // The place before the program's last request, and when it asked: a maximise that follows
    // sooner than kHoldMs brings it back.
    std::optional<Place> m_beforeRequest;
    std::uint64_t m_requestedAt = 0;
    std::optional<Ask> m_ask;
    // The normal frame drawn last: where the window rests in the normal state is judged in it, and
    // its place is stored with it, maximised too.
    std::optional<FrameExtents> m_drawn;
    // The frame a placement was converted with, or the one announced as the window maps, until one
    // is drawn.
    std::optional<FrameExtents> m_assumed;
    // The manager's rule: where it puts the window, less where it was sent, as it maps a window and
    // for a request after that.
    std::optional<ManagerShift> m_shift;
    // What was sent last: the client rectangle asked for, the position sent, and whether the
    // manager had the window.
    Rect m_sentClient;
    Point m_sentPosition;
    bool m_sentMapped = false;
    // Where the window stood still last in the normal state with no ask left; a place someone else
    // gave since, and since when it stands there; a button held for where it next rests.
    std::optional<Rect> m_still;
    std::optional<Rect> m_moved;
    std::uint64_t m_movedAt = 0;
    bool m_held = false;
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
