#pragma once
// Where a top-level window stands under whatever window manager frames it, or none. Written once,
// above the backends: they report what the display says (the frame as it is drawn, each configure
// and whether it answers the program's own request, the window's state) and the policy turns a
// stored placement into a client rectangle and the window back into a placement to store.
//
// - A main window, and a window given a placement before it first shows, asks for its frame's
//   corner with the default north-west gravity, which almost every manager honours as it maps a
//   window; others (dialogs placed over their owner) ask for their client area's position with
//   static gravity.
// - A placement is held: its frame's top-left and its client area's size (a placement stored
//   without its frame keeps its frame rectangle instead). The hold ends once the window stands in
//   its drawn frame as the placement says, or once the user or the manager moves or sizes it; the
//   program's own requests change what is held, never end it.
// - The client rectangle asked for is fitted to the work area with the frame expected: a client
//   area that fits keeps its size, and only the side and bottom borders may hang off the edges.
// - Managers do not all put the window where the gravity says (lwm maps the frame above the
//   position, pekwm the client area at it, twm places a request after the map 2 px off). Where
//   the window stands otherwise than asked, by no more than its frame, as the manager takes it
//   over or in answer to a request, the program asks once more; the difference an answer after
//   the map shows is kept for later requests. A manager that answers the correction otherwise
//   again is not asked a third time. Managers place a window themselves whose frame's corner is
//   off the screen as they map it, so such a corner is asked for once the frame is drawn.
// - Until the manager has drawn a normal frame it is still taking the window over: a move it makes
//   meanwhile is judged once the frame is known. Only a size it imposes (a tiling manager) ends the
//   hold at once.
// - While the manager has drawn no normal frame, the placement to store is the one held: nothing
//   is saved from a guessed frame.
// - A request the manager answers with another rectangle is taken, not made again until something
//   else moves or sizes the window.
// - A manager may size the window it maximises, in steps, before it writes the state: the normal
//   rectangle and frame kept are then the ones before the first configure that filled the area,
//   whatever came between them.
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

class PlacementPolicy
{
public:
    // A window made at that client rectangle, its position sent as the frame's corner or not.
    PlacementPolicy(const Rect& client, bool frameCorner);

    // What the backend announces of the frame (nothing when it knows none yet), waiting up to
    // that long for a window manager that offers to tell it. A manager that offers and does not
    // answer (fluxbox) costs the whole wait at every start, so the wait is short where a stored
    // frame can stand in.
    using Announce = std::function<std::optional<FrameExtents>(int waitMs)>;
    static constexpr int kAnnounceWaitMs = 1000;
    static constexpr int kAnnounceWaitWithStoredFrameMs = 200;

    // The client rectangle while neither minimised nor maximised.
    const Rect& NormalClient() const { return m_normal; }

    // A placement to hold; the client rectangle to ask for, fitted to the area. shown: the window
    // has shown before, and keeps the gravity it showed with.
    Rect Place(const WindowPlacement& placement, const Rect& area, const Announce& announce, bool shown);
    // The program asks for the client rectangle while the window stands at current: false when the
    // manager refused this request and nothing has moved or sized the window since.
    bool Request(const Rect& client, const Rect& current);
    // What to send the display for a client rectangle asked for.
    struct Sent
    {
        Point position;
        // position is the frame's corner (north-west gravity), else the client area's (static).
        bool frameCorner = false;
    };
    Sent Sending(const Rect& client);
    // The manager drew the frame; normal: the window is neither minimised nor maximised. The client
    // rectangle to ask for when a held placement, the manager's doing or the area moves the window.
    std::optional<Rect> Framed(const FrameExtents& frame, bool normal, const Rect& current, const Rect& area);
    // A configure moved or sized the window from before to client. The client rectangle to ask for
    // again when the manager answered a request otherwise than asked, by its own rule.
    std::optional<Rect> Configured(const Rect& client, ConfigureCause cause, SizeKind kind, const Rect& before,
                                   const Rect& area);
    // A configure covered the area on more axes than the normal rectangle, and the state has not
    // said yet whether the manager maximised the window.
    bool MaximisingInSteps() const { return m_beforeMaximise.has_value(); }
    // The window's state changed.
    void StateChanged(SizeKind kind);
    // The client rectangle changed in the normal state (the program's own change, or a scripted
    // size or move).
    void NormalChanged(const Rect& client) { m_normal = client; }

    // The placement to store.
    WindowPlacement Placement(ShowCommand show, const Announce& announce) const;

private:
    struct Hold
    {
        Point frameOrigin;
        // The client area's size; nothing while a placement stored without its frame is held, whose
        // client area is its frame size less the frame drawn.
        std::optional<Point> clientSize;
        Point frameSize;
        // The frame the placement was stored with.
        std::optional<FrameExtents> storedFrame;
    };
    Rect HeldClient(const Hold& hold, const FrameExtents& frame) const;
    // The frame of the normal state: the one drawn, else the one the last placement assumed, else
    // the announced one.
    FrameExtents NormalFrame(const Announce& announce) const;
    // The frame requests are sent with: the one drawn, else the one assumed.
    FrameExtents SendingFrame() const;
    // Where the client area stands if the manager did as the last request asked, in that frame.
    Rect Expected(const FrameExtents& frame) const;
    // The window at `at` stands otherwise than expected by no more than the frame, as a manager
    // puts it by a rule of its own rather than the user's move, and a correction is still allowed.
    bool ManagersDoing(const Rect& at, const Rect& expected, const FrameExtents& frame) const;
    // The window stands at current in the frame drawn: the client rectangle to ask for where it
    // should stand elsewhere. judge: the take-over ends, and whether the window stands as the
    // manager was asked is still to tell.
    std::optional<Rect> Settle(const Rect& current, const Rect& area, bool judge);
    // Someone else (the user, or the manager) placed the window: nothing is held any longer.
    void PlacedElsewhere();
    // The window stands elsewhere than asked, by the manager's doing: nothing is held any longer.
    // answer: the configure answered the program's request, which is then not made again.
    void Refused(const Rect& got, bool answer);

    Rect m_normal;
    std::optional<Hold> m_hold;
    // The window stands where the program put it: nobody else has moved or sized it since.
    bool m_programsPlace = true;
    // Drawn while neither minimised nor maximised.
    std::optional<FrameExtents> m_drawnFrame;
    // The frame the last placement was converted with, or the frame drawn since.
    std::optional<FrameExtents> m_assumed;
    // The client rectangle the program wants, and the position and size last sent for it.
    Rect m_asked;
    Rect m_sent;
    // Positions are sent as the frame's corner (a main window, or one given a placement before it
    // showed).
    bool m_frameCorner = false;
    // The work area the last placement was fitted to.
    Rect m_placedIn;
    // Where the manager has been seen to put the window after its map, relative to where the
    // gravity says: requests are sent less this.
    Point m_correction;
    // One correction follows each change of the program's or each new frame; the answer to what is
    // asked as the take-over ends teaches nothing of what the manager does after it.
    static constexpr int kMaxCorrections = 1;
    int m_corrections = 0;
    bool m_askedAtTakeOver = false;
    struct Refusal
    {
        Rect asked;
        Rect got;
    };
    std::optional<Refusal> m_refusal;
    // The axes on which the client rectangle with the frame covers the area, as a maximised
    // window does: 1 the width, 2 the height.
    int CoveredAxes(const Rect& client, const Rect& area) const;
    struct Normal
    {
        Rect client;
        std::optional<FrameExtents> frame;
    };
    // The frame drawn when the normal rectangle last changed but by a step of a maximise; the
    // normal rectangle and that frame before a configure that covered the area on one more axis,
    // until the state says whether it maximised the window.
    std::optional<FrameExtents> m_normalFrame;
    std::optional<Normal> m_beforeMaximise;
    // The normal rectangle and frame the state found when it put back the ones before the steps:
    // the user's own size if the maximised window then covers more of the area (a state that comes
    // first finds the user's size, which may come within 2 % of the area).
    std::optional<Normal> m_usersSize;
};

} // namespace VX::Platform::Detail
