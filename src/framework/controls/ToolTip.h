#pragma once
// VX::LToolTip, skin class "Framework.ToolTip": the small text that names a control while the
// pointer rests on it. Each showing makes a new tip as a child of the control (from the skin's
// "toolTip"); it comes up after 500 ms of idle time (at once when another tip closed less than
// 50 ms before), stays 5000 ms, and leaves its parent when it hides. UI thread only.

#include "framework/controlbase/LControl.h"
#include "framework/controlbase/StandardControls.h"

#include <cstdint>

namespace VX
{

class LToolTip : public LControl, public IToolTipControl
{
public:
    static constexpr std::uint32_t ShowDelayMs = 500;
    static constexpr std::uint32_t DisplayMs = 5000;
    static constexpr std::uint32_t QuickReshowMs = 50;
    static constexpr std::int32_t CursorDistance = 20;
    static constexpr std::int32_t WidthMargin = 8;

    // 0 hidden, 1 waiting for the show delay, 2 shown.
    enum State : std::int32_t
    {
        Hidden = 0,
        Waiting = 1,
        Shown = 2
    };

    LToolTip(const ConstRCPtr<LControl>& parent, const String& name);
    ~LToolTip() override;

    // ---- IToolTipControl
    VXRESULT Show() override;
    VXRESULT Hide() override;

    std::int32_t GetState() const { return mState; }
    // When the last tip that was on the screen hid (application milliseconds).
    static std::uint32_t GetLastHideTime();
    static void SetLastHideTime(std::uint32_t ms);

    // ---- LControl
    // Never a hit: the pointer over a tip reaches the control under it, which may bring its own tip.
    RCPtr<LControl> ControlFromPoint(const Point& point, bool insideClip, Point& outPoint,
                                     std::int32_t& depth) override;
    void OnIdle() override;
    VXRESULT ApplyCreateParams() override;
    VXRESULT OnInitialized() override;

private:
    // Under the pointer, moved left and up as far as needed to stay in the window.
    void PlaceTip();

    std::int32_t mState = Hidden;
    std::uint32_t mStateTime = 0;
};

} // namespace VX
