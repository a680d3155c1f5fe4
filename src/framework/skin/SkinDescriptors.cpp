/*
 * Describes controls and their layout as data: a control descriptor carries class, name, parent,
 * children, layout and creation parameters, and a layout descriptor carries position, size and
 * size limits for two axes. Axis 0 is horizontal and axis 1 vertical, and the accessors that take
 * an axis refuse other values before touching their outputs or fields. Children are ordered by the
 * LayoutOrder of their layouts.
 */
#include "framework/skin/SkinDescriptors.h"

#include "framework/skin/StringTable.h"

#include <algorithm>
#include <vector>

namespace VX
{

LLayoutDescriptor::LLayoutDescriptor()
{
    Size[0].Absolute = DefaultWidth;
    Size[1].Absolute = DefaultHeight;
}

RCPtr<LLayoutDescriptor> LLayoutDescriptor::Clone() const
{
    return RCPtr<LLayoutDescriptor>::New(*this);
}

VXRESULT LLayoutDescriptor::GetAxisLayout(std::int32_t axis, AxisPosition& position, AxisSize& size) const
{
    if (axis != 0 && axis != 1)
        return E_INVALIDARG;
    position = Position[axis];
    size = Size[axis];
    return S_OK;
}

VXRESULT LLayoutDescriptor::RenameControlReference(const String& oldName, const String& newName)
{
    // Stays 1 when neither axis refers to oldName in its position or size. The loop does not stop
    // at a match, so every matching reference among those four is renamed.
    VXRESULT result = 1;
    for (std::int32_t axis = 0; axis < 2; ++axis)
    {
        for (String* name : {&Position[axis].Control, &Size[axis].Control})
            if (*name == oldName)
            {
                *name = newName;
                result = S_OK;
            }
    }
    return result;
}

VXRESULT LLayoutDescriptor::GetSizeLimits(std::int32_t axis, SizeLimit& minimum, SizeLimit& maximum) const
{
    if (axis != 0 && axis != 1)
        return E_INVALIDARG;
    minimum = MinSize[axis];
    maximum = MaxSize[axis];
    return S_OK;
}

VXRESULT LLayoutDescriptor::SetSizeLimits(std::int32_t axis, const SizeLimit& minimum, const SizeLimit& maximum)
{
    if (axis != 0 && axis != 1)
        return E_INVALIDARG;
    MinSize[axis] = minimum;
    MaxSize[axis] = maximum;
    return S_OK;
}

LControlDescriptor::LControlDescriptor(const String& className, const String& name, LControlDescriptor* parent)
    : m_class(className), m_name(name), m_parent(parent)
{
}

LControlDescriptor::~LControlDescriptor() = default;

void LControlDescriptor::SetCreateParams(const RCPtr<LStringTable>& table)
{
    m_createParams = table;
}

void LControlDescriptor::SortSubControls()
{
    const std::uint32_t count = m_subControls.GetCount();
    if (count < 2)
        return;
    // A null child or one without a layout counts as order 0. Orders 2, none, 1, 0 become none, 0,
    // 1, 2: the sort is stable, so equal orders keep their sequence.
    auto order = [](const RCPtr<LControlDescriptor>& child) {
        return child && child->m_layout ? child->m_layout->LayoutOrder : 0;
    };
    RCPtr<LControlDescriptor>* data = m_subControls.GetData();
    // The copy holds its own references, which keep the children alive while the slots are
    // overwritten below.
    std::vector<RCPtr<LControlDescriptor>> sorted(data, data + count);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const auto& a, const auto& b) { return order(a) < order(b); });
    for (std::uint32_t i = 0; i < count; ++i)
        data[i] = sorted[i];
}

// An empty name keeps the current one. The copy gets the same parent pointer but is not added to
// that parent's children. Its child list holds pointers, so both descriptors lead to the same
// child objects, whose own parent pointers are left alone.
RCPtr<LControlDescriptor> LControlDescriptor::Clone(const String& name) const
{
    auto copy = RCPtr<LControlDescriptor>::New(m_class, name.IsEmpty() ? m_name : name, m_parent);
    copy->m_subControls.Assign(m_subControls);
    copy->m_skin = m_skin;
    copy->m_layout = m_layout;
    copy->m_createParams = m_createParams;
    copy->m_createFunction = m_createFunction;
    return copy;
}

} // namespace VX
