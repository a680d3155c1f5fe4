#pragma once
// Where a top-level window stands under whatever window manager frames it, or none. Written once,
// above the backends: they report what the display says (the frame as it is drawn, each configure
// and whether it answers the program's own request, the window's state) and the policy turns a
// stored placement into a client rectangle and the window back into a placement to store.
//
// - A placement is held: its frame's top-left and its client area's size (a placement stored
//   without its frame keeps its frame rectangle instead). Until the user or the manager moves or
//   sizes the window, every frame the manager draws, late or anew, moves the window so that the
//   placement stands. The program's own requests change what is held; they never end it.
// - The client rectangle asked for is fitted to the work area with the frame expected: a client
//   area that fits keeps its size, and only the side and bottom borders may hang off the edges.
// - Managers honour the position asked for either as the client area's (the static gravity the
//   window asks for) or as the frame's corner (the usual gravity, or a window's own X border where
//   nothing reparents it), some one way at the map and another after it. The policy learns the
//   shift from where the manager puts the window, and asks again so that the window stands where
//   it was meant to.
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
    // A window made at that client rectangle.
    explicit PlacementPolicy(const Rect& client);

    // What the backend announces of the frame (nothing when it knows none yet), waiting up to
    // that long for a window manager that offers to tell it. A manager that offers and does not
    // answer (fluxbox) costs the whole wait at every start, so the wait is short where a stored
    // frame can stand in.
    using Announce = std::function<std::optional<FrameExtents>(int waitMs)>;
    static constexpr int kAnnounceWaitMs = 1000;
    static constexpr int kAnnounceWaitWithStoredFrameMs = 200;

    // The frame of the normal state: the one drawn, else the one the last placement assumed, else
    // the announced one.
    FrameExtents NormalFrame(const Announce& announce) const;
    // The client rectangle while neither minimised nor maximised.
    const Rect& NormalClient() const { return m_normal; }

    // A placement to hold; the client rectangle to ask for, fitted to the area.
    Rect Place(const WindowPlacement& placement, const Rect& area, const Announce& announce);
    // The program asks for the client rectangle while the window stands at current: false when the
    // manager refused this request and nothing has moved or sized the window since.
    bool Request(const Rect& client, const Rect& current);
    // The rectangle to send to the display for a client rectangle asked for: moved by where the
    // manager has been seen to put the window.
    Rect Sending(const Rect& client);
    // The manager drew the frame; normal: the window is neither minimised nor maximised. The client
    // rectangle to ask for when a held placement, the manager's gravity or the area moves the window.
    std::optional<Rect> Framed(const FrameExtents& frame, bool normal, const Rect& current, const Rect& area);
    // A configure moved or sized the window from before to client. The client rectangle to ask for
    // again when the manager put the window elsewhere than asked by its gravity.
    std::optional<Rect> Configured(const Rect& client, ConfigureCause cause, SizeKind kind, const Rect& before,
                                   const Rect& area);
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
    // Whether the window at `at` shows the manager placing the client area elsewhere than the
    // policy expected from the position last sent, by no more than the frame; the shift is then
    // learnt. corner: only the frame's corner, or the client area, at the position counts.
    bool LearnShift(const Rect& at, const FrameExtents& frame, bool corner);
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
    // The client rectangle the program wants, and the rectangle last sent for it.
    Rect m_asked;
    Rect m_sent;
    // Where the manager puts the client area relative to the position sent.
    Point m_shift;
    // Shifts learnt since the program or the frame last changed, so that a manager that follows no
    // rule is not asked again and again: one for the map, one for the requests after it.
    static constexpr int kMaxShiftsLearnt = 2;
    int m_shiftsLearnt = 0;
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
};

} // namespace VX::Platform::Detail
