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
// - While the manager has drawn no normal frame, the placement to store is the one held: nothing
//   is saved from a guessed frame. A frame drawn while the window stands where the program put
//   it keeps the window's frame on the screen.
// - A request the manager answers with another rectangle is taken, not made again until something
//   else moves or sizes the window.
// - A manager may size the window it maximises before it writes the state: a state that follows
//   such a configure takes the configure back from the normal rectangle.
// Everything runs on the UI thread.

#include "platform/Window.h"

#include <functional>
#include <optional>

namespace VX::Platform::Detail
{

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

    // A placement to hold; the client rectangle to ask for.
    Rect Place(const WindowPlacement& placement, const Announce& announce);
    // The program asks for the client rectangle while the window stands at current: false when the
    // manager refused this request and nothing has moved or sized the window since.
    bool Request(const Rect& client, const Rect& current);
    // The manager drew the frame; normal: the window is neither minimised nor maximised. The client
    // rectangle to ask for when a held placement or the screen moves the window.
    std::optional<Rect> Framed(const FrameExtents& frame, bool normal, const Rect& current, const Rect& screen);
    // A configure moved or sized the window from before to client.
    void Configured(const Rect& client, ConfigureCause cause, SizeKind kind, const Rect& before);
    // The window's state changed without a configure.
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

    Rect m_normal;
    std::optional<Hold> m_hold;
    // The window stands where the program put it: nobody else has moved or sized it since.
    bool m_programsPlace = true;
    // Drawn while neither minimised nor maximised.
    std::optional<FrameExtents> m_drawnFrame;
    // The frame the last placement was converted with, or the frame drawn since.
    std::optional<FrameExtents> m_assumed;
    Rect m_asked;
    struct Refusal
    {
        Rect asked;
        Rect got;
    };
    std::optional<Refusal> m_refusal;
    // The normal rectangle before the last configure, while that configure changed it.
    std::optional<Rect> m_normalBeforeConfigure;
};

} // namespace VX::Platform::Detail
