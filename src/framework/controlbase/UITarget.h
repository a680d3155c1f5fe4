#pragma once
// The input side of a control as the root window sees it: the root window decides which
// control an event is for and calls these. A result of 1 means "not handled".

#include "framework/core/RefCountedObject.h"
#include "framework/core/Result.h"
#include "framework/core/StringArray.h"
#include "framework/render/Geometry.h"

#include <cstdint>

namespace VX
{

class LPointWithModifiersParam;
class LMouseButtonParam;
class LMouseWheelParam;
class LKeyParam;

class UITarget : public virtual LRefCountedObject
{
public:
    virtual std::int32_t HandleMouseEnter() = 0;
    virtual std::int32_t HandleMouseMove(const ConstRCPtr<LPointWithModifiersParam>& param) = 0;
    // 1 when refused, E_INVALIDARG for a null parameter or a button other than 1, 2 or 4.
    virtual VXRESULT HandleMouseDown(const ConstRCPtr<LMouseButtonParam>& param) = 0;
    virtual VXRESULT HandleMouseUp(const ConstRCPtr<LMouseButtonParam>& param) = 0;
    virtual std::int32_t HandleMouseLeave() = 0;
    // button 1 left, 2 middle, 4 right; x, y in the control's coordinates.
    virtual std::int32_t HandleDragStart(std::int32_t button, std::int32_t x, std::int32_t y) = 0;
    virtual std::int32_t HandleCaptureLost() = 0;
    virtual void HandleKeyDown(const ConstRCPtr<LKeyParam>& key) = 0;
    virtual std::int32_t HandleMouseWheel(const ConstRCPtr<LMouseWheelParam>& param) = 0;
    virtual std::int32_t HandleMouseWheelHorizontal(const ConstRCPtr<LMouseWheelParam>& param) = 0;
    virtual std::int32_t HandleResize(const Point& size) = 0;
    virtual bool CanLoseFocus() = 0;
    virtual bool HandleFocusLost() = 0;
    virtual bool CanAcceptDroppedFiles(const StringArray& files) = 0;
    virtual std::int32_t DropFiles(const StringArray& files) = 0;

protected:
    ~UITarget() override = default;
};

} // namespace VX
