#pragma once
// The records a skin document is turned into: control, skin and layout descriptors and look
// lists (the looks, docked parts and visual parts they name are in render/LookDescriptors.h). Built once on the UI thread while the skin loads,
// then only read; a control that changes its placement works on a Clone of its layout.

#include "framework/containers/RCPtrArray.h"
#include "framework/core/RefCountedObject.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/render/LookDescriptors.h"

#include <cstdint>

namespace VX
{

class LControl;
class LStringTable;
class LControlDescriptor;

// Builds a control of one class from its descriptor; parent is null for a top-level control.
using ControlCreateFunction = void (*)(RCPtr<LControl>& out, LControl* parent, LControlDescriptor& descriptor);

// The looks a control may show, by index; entries that the skin never filled stay null.
class LLookList : public LRCPtrArray<LLookDescriptor, 1, 0>
{
public:
    LLookList(const String& name, std::uint32_t count) : LRCPtrArray(count), m_name(name) {}
    String ToString() const override { return m_name; }
    const String& GetName() const { return m_name; }

private:
    String m_name;
};

// Font and look list of one control in one skin (or of a skin root).
class LSkinDescriptor : public virtual LRefCountedObject
{
public:
    explicit LSkinDescriptor(const String& name) : Name(name) {}
    String ToString() const override { return Name; }

    String Name;
    RCPtr<LLookList> LookList;
    bool FontInheritsFromParent = false;
    bool FontSizeIsRelative = false;
    String FontName;         // empty: not set
    float FontSize = 0.0f;   // below 1: not set
    std::int32_t FontStyle = -1; // -1: not set
};

// Where a control sits on one axis. Reference kinds: 0 the parent, 1 the parent's client area,
// 2 the named sibling in Control.
struct AxisPosition
{
    // First, near the layout's clip and visibility: a paint reads the three of every control.
    bool IsDocked = false;
    float Anchor = 0.0f;
    std::int32_t Kind = 1;
    String Control;
    float Relative = 0.0f;
    double Absolute = 0.0;
};

// How large a control is on one axis. Kinds: 0 the parent, 1 the parent's client area, 2 the
// control itself, 3 the named control in Control.
struct AxisSize
{
    std::int32_t Kind = 2;
    String Control;
    float Relative = 0.0f;
    double Absolute = 0.0;
};

// A minimum or maximum on one axis; without a control it is measured on the control itself.
struct SizeLimit
{
    bool HasControl = false;
    String Control;
    float Relative = 0.0f;
    double Absolute = 0.0;
};

// Placement and text rules of one control. Axis 0 is X (width), axis 1 is Y (height).
class LLayoutDescriptor : public virtual LRefCountedObject
{
public:
    static constexpr double DefaultWidth = 16.0;
    static constexpr double DefaultHeight = 40.0;

    LLayoutDescriptor();

    // Every field copied; the copy shares nothing with this one.
    RCPtr<LLayoutDescriptor> Clone() const;

    // E_INVALIDARG, and nothing copied, for an axis other than 0 or 1.
    VXRESULT GetAxisLayout(std::int32_t axis, AxisPosition& position, AxisSize& size) const;
    VXRESULT GetSizeLimits(std::int32_t axis, SizeLimit& minimum, SizeLimit& maximum) const;
    VXRESULT SetSizeLimits(std::int32_t axis, const SizeLimit& minimum, const SizeLimit& maximum);
    // The position and size rules that name oldName name newName instead (the size limits are
    // left alone). 0 when a rule was changed, 1 when none named it.
    VXRESULT RenameControlReference(const String& oldName, const String& newName);

    bool ClipToParent = true;
    std::int32_t Z_Order = 0;
    std::int32_t TabStop = 0;
    bool IsVisible = true;
    bool Enabled = true;
    AxisPosition Position[2];
    AxisSize Size[2];
    SizeLimit MinSize[2];
    SizeLimit MaxSize[2];
    String TextDecoration;
    std::int32_t TextOverflowXType = 0; // 0 clip, 1 expand, 2 wrap
    std::int32_t TextOverflowYType = 0; // 0 clip, 1 expand
    std::int32_t LayoutOrder = 0;
};

// One control of one skin: class, name, placement, font and looks, create parameters and
// children. The parent pointer does not keep the parent alive.
class LControlDescriptor : public virtual LRefCountedObject
{
public:
    LControlDescriptor(const String& className, const String& name, LControlDescriptor* parent);
    ~LControlDescriptor() override;
    String ToString() const override { return m_name; }

    const String& GetClass() const { return m_class; }
    const String& GetName() const { return m_name; }
    LControlDescriptor* GetParent() const { return m_parent; }

    const RCPtrArray<LControlDescriptor, 1, 0>& GetSubControls() const { return m_subControls; }
    void AddChild(const RCPtr<LControlDescriptor>& child) { m_subControls.Add(child); }
    // By ascending LayoutOrder; siblings with equal orders (or without a layout) keep their order.
    void SortSubControls();

    const RCPtr<LSkinDescriptor>& GetSkinDescriptor() const { return m_skin; }
    void SetSkinDescriptor(const RCPtr<LSkinDescriptor>& skin) { m_skin = skin; }
    const RCPtr<LLayoutDescriptor>& GetLayout() const { return m_layout; }
    void SetLayout(const RCPtr<LLayoutDescriptor>& layout) { m_layout = layout; }
    const RCPtr<LStringTable>& GetCreateParams() const { return m_createParams; }
    void SetCreateParams(const RCPtr<LStringTable>& table);

    ControlCreateFunction GetCreateFunction() const { return m_createFunction; }
    void SetCreateFunction(ControlCreateFunction function) { m_createFunction = function; }

    // Same class, parent, create function, children, skin, layout and create parameters (all
    // shared, not copied); named name, or this descriptor's name when name is empty.
    RCPtr<LControlDescriptor> Clone(const String& name) const;

private:
    String m_class;
    String m_name;
    LControlDescriptor* m_parent;
    RCPtrArray<LControlDescriptor, 1, 0> m_subControls;
    RCPtr<LSkinDescriptor> m_skin;
    RCPtr<LLayoutDescriptor> m_layout;
    RCPtr<LStringTable> m_createParams;
    ControlCreateFunction m_createFunction = nullptr;
};

} // namespace VX
