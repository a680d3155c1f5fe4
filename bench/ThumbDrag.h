#pragma once
// A scroll bar's thumb held and moved as the pointer does it, through the notifications the
// thumb sends its bar, for the benchmarks of scrolled controls.

#include "framework/controls/ScrollBar.h"

namespace VXBench
{

class ThumbDrag
{
public:
    explicit ThumbDrag(const VX::RCPtr<VX::LScrollbar>& bar) : m_bar(bar), m_thumb(bar ? bar->GetThumb() : nullptr) {}

    bool HasThumb() const { return m_thumb.Get() != nullptr; }
    // How far the thumb can travel along its channel.
    double Travel() const { return m_bar->GetChannelLength() - m_bar->GetThumbLength(); }

    void Hold(bool held)
    {
        const std::int32_t dragging = VX::LControl::ConditionLeftDragging;
        Tell(L"NID_LEFT_DRAG_CONDITION_CHANGE",
             VX::LConditionsParam::Create(held ? 0 : dragging, held ? dragging : 0, m_thumb->GetPosition()));
    }
    // The thumb held where it was grabbed, so the pointer's place in its coordinates is the way
    // it moves, along the bar.
    void Move(std::int32_t by)
    {
        Tell(L"NID_MOUSE_MOVE", VX::LPointWithModifiersParam::Create(VX::Point(0, by), 0, 0));
    }

private:
    void Tell(const wchar_t* name, const VX::ConstRCPtr<VX::LRefCountedObject>& payload)
    {
        m_bar->OnNotification(VX::RCPtr<VX::LNotificationDistributor>(m_thumb.Get()),
                              VX::LNotification::Create(name, payload));
    }

    VX::RCPtr<VX::LScrollbar> m_bar;
    VX::RCPtr<VX::LControl> m_thumb;
};

} // namespace VXBench
