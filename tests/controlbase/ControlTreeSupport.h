#pragma once
// Shared by the drawing, hit-testing, geometry and invalidation tests: controls placed by hand
// (their layout rules say the same, so a layout pass leaves them where they are) and looks of
// solid colours with a client part inset from the edges and an optional frame bar along the top.

#include "../render/LookPartsSupport.h"
#include "ControlTestSupport.h"

#include "framework/controlbase/LControl.h"
#include "framework/render/Look.h"
#include "framework/render/LookDescriptors.h"

#include <functional>
#include <string>

namespace ControlTest
{

inline VX::RCPtr<VX::LVisualPartDescriptor> SolidPart(const char* name, std::uint32_t argb)
{
    return LookParts::ColourPart(W(name), argb, 1, 1);
}

// flags: 1 left, 2 top, 4 right, 8 bottom given.
inline VX::RCPtr<VX::LDockedPart> DockedPart(const VX::RCPtr<VX::LVisualPartDescriptor>& part, int flags, int left,
                                             int top, int right, int bottom, int width = 0, int height = 0)
{
    return LookParts::Docked(part, flags, left, top, right, bottom, width, height);
}

struct LookSpec
{
    std::uint32_t client = 0xFF808080u;
    int inset = 0;              // the client part leaves this much on every side
    std::uint32_t frame = 0;    // a bar of height inset along the top; 0: none
    std::uint32_t leftEdge = 0; // a bar of width inset along the left; 0: none
};

inline VX::ConstRCPtr<VX::LLook> SolidLook(const LookSpec& parts)
{
    auto descriptor = VX::RCPtr<VX::LLookDescriptor>::New(W("solid"));
    if (parts.frame)
        descriptor->AddNonClientPart(DockedPart(SolidPart("frame", parts.frame), 1 | 2 | 4, 0, 0, 0, 0, 0, parts.inset));
    if (parts.leftEdge)
        descriptor->AddNonClientPart(DockedPart(SolidPart("edge", parts.leftEdge), 1 | 2 | 8, 0, 0, 0, 0, parts.inset));
    descriptor->SetClientPart(DockedPart(SolidPart("client", parts.client), VX::LDockedPart::DockAll, parts.inset,
                                         parts.inset, -parts.inset, -parts.inset));
    return VX::LLook::Create(descriptor, false);
}

// A control whose tests reach its protected state and whose content and overlay hooks can be
// watched.
class TreeControl : public RecordingControl
{
public:
    using RecordingControl::RecordingControl;

    VXRESULT DrawContent(const VX::ConstRCPtr<VX::LRenderer>& context) override
    {
        if (onContent)
            onContent(*context);
        return S_OK;
    }
    VXRESULT DrawOverlay(const VX::ConstRCPtr<VX::LRenderer>& context) override
    {
        if (onOverlay)
            onOverlay(*context);
        return S_OK;
    }
    bool IsDropTarget(const VX::ConstRCPtr<VX::LControl>& dragged) override
    {
        return acceptsDrops && dragged.Get() != this;
    }

    void SetScroll(double x, double y) { mScrollOffset = VX::PointT<double>(x, y); }
    void SetPressForwardPending(bool pending) { mPressForwardPending = pending; }
    void SetHasFocusForTest(bool focus) { mHasFocus = focus; }
    VX::HotKeyTable& HotKeys() { return mHotKeys; }
    const VX::RCPtr<VX::LControl>& GetPressTarget() const { return mPressTarget; }

    std::function<void(VX::LRenderer&)> onContent;
    std::function<void(VX::LRenderer&)> onOverlay;
    bool acceptsDrops = false;
};

struct Placement
{
    double x = 0, y = 0, width = 0, height = 0;
    bool dockX = false, dockY = false;
    bool clip = true;
    int z = 0;
    int tabStop = 0;
};

// A control under parent (or top-level), placed at the rectangle in the parent's client
// coordinates. A docked axis keeps its place while the parent scrolls: its position includes the
// parent's scroll offset, as layout would set it.
template <class C = TreeControl>
VX::RCPtr<C> Place(VX::LControl* parent, const char* name, const Placement& p)
{
    VX::RCPtr<C> control(new C(VX::ConstRCPtr<VX::LControl>(parent), W(name)));
    const auto descriptor = VX::RCPtr<VX::LControlDescriptor>::New(W("Test.Control"), W(name), nullptr);
    const auto layout = VX::RCPtr<VX::LLayoutDescriptor>::New();
    layout->ClipToParent = p.clip;
    layout->Z_Order = p.z;
    layout->TabStop = p.tabStop;
    const double position[2] = {p.x, p.y};
    const double size[2] = {p.width, p.height};
    const bool docked[2] = {p.dockX, p.dockY};
    for (int axis = 0; axis < 2; ++axis)
    {
        layout->Position[axis].Kind = 1;
        layout->Position[axis].Absolute = position[axis];
        layout->Position[axis].IsDocked = docked[axis];
        layout->Size[axis].Kind = 2;
        layout->Size[axis].Absolute = size[axis];
    }
    descriptor->SetLayout(layout);
    control->ApplyDescriptor(descriptor);
    control->SetNotFocusable(false);
    VX::PointT<double> at(p.x, p.y);
    if (parent)
    {
        if (p.dockX)
            at.x += parent->GetScrollOffset().x;
        if (p.dockY)
            at.y += parent->GetScrollOffset().y;
    }
    control->SetBounds(at, VX::PointT<double>(p.width, p.height));
    return control;
}

// Adds the looks with their weights; the looks take the control's size.
inline void GiveLooks(VX::LControl& control, std::initializer_list<std::pair<LookSpec, float>> looks)
{
    for (const auto& [parts, weight] : looks)
    {
        const VX::ConstRCPtr<VX::LLook> look = SolidLook(parts);
        look->SetSize(control.GetSize().RoundToInt());
        const std::int32_t index = control.AddLook(look);
        control.SetLookWeight(static_cast<std::uint32_t>(index), weight, false);
    }
}

} // namespace ControlTest
