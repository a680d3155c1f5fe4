#pragma once
// The children of a control in one order, held for a walk that calls out to them, so that a
// child that adds, removes or restacks its siblings meanwhile changes nothing in the walk. Hit
// testing, scrolling and the focus and condition walks take one per parent on every pass, so
// the usual number of children stays off the heap.

#include "framework/controlbase/LControl.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <vector>

namespace VX::detail
{

class ChildSnapshot
{
public:
    ChildSnapshot(const LControl::ChildControlList& children, std::int32_t order)
        : m_count(children.GetCount())
    {
        if (m_count == 0)
            return;
        RCPtr<LControl>* items = m_inline.data();
        if (m_count > m_inline.size())
        {
            m_more.resize(m_count);
            items = m_more.data();
        }
        const RCPtr<LControl>* const stored = children.GetStoredData();
        const std::uint32_t* const indices = children.GetOrderIndices(order);
        for (std::uint32_t i = 0; i < m_count; ++i)
            items[i] = stored[indices ? indices[i] : i];
        m_items = items;
    }
    ChildSnapshot(const ChildSnapshot&) = delete;
    ChildSnapshot& operator=(const ChildSnapshot&) = delete;

    std::uint32_t GetCount() const { return m_count; }
    const RCPtr<LControl>& operator[](std::uint32_t index) const { return m_items[index]; }
    const RCPtr<LControl>* begin() const { return m_items; }
    const RCPtr<LControl>* end() const { return m_items + m_count; }
    std::reverse_iterator<const RCPtr<LControl>*> rbegin() const { return std::reverse_iterator(end()); }
    std::reverse_iterator<const RCPtr<LControl>*> rend() const { return std::reverse_iterator(begin()); }

private:
    std::uint32_t m_count;
    std::array<RCPtr<LControl>, 32> m_inline;
    std::vector<RCPtr<LControl>> m_more;
    const RCPtr<LControl>* m_items = m_inline.data();
};

// The same walk for the hot paths (paint, layout): the children as plain pointers, taking no
// reference. While the list has not changed since the walk began, every pointer is a child
// the list still holds. Once it has, a pointer is used only after the list was searched for
// it (a comparison, never a read through it), so a child that left and may be gone is
// skipped. What the walk calls on a child (Draw, HandleResize, UpdateLayout through SetBounds,
// UpdateFont through SetFont) holds the child itself once it may call out.
class ChildWalk
{
public:
    ChildWalk(const LControl::ChildControlList& children, std::int32_t order)
        : m_children(children), m_count(children.GetCount()), m_changeCounter(children.GetChangeCounter())
    {
        if (m_count == 0)
            return;
        if (m_count > m_inline.size())
        {
            m_more.resize(m_count);
            m_items = m_more.data();
        }
        const RCPtr<LControl>* const stored = children.GetStoredData();
        const std::uint32_t* const indices = children.GetOrderIndices(order);
        for (std::uint32_t i = 0; i < m_count; ++i)
            m_items[i] = stored[indices ? indices[i] : i].Get();
    }
    ChildWalk(const ChildWalk&) = delete;
    ChildWalk& operator=(const ChildWalk&) = delete;

    std::uint32_t GetCount() const { return m_count; }
    // The child at index, or null when it is no longer in the list.
    LControl* Get(std::uint32_t index) const
    {
        LControl* child = m_items[index];
        if (m_children.GetChangeCounter() == m_changeCounter || m_children.Contains(child))
            return child;
        return nullptr;
    }
    // Where a control stands in the walk; the count when it is not there.
    std::uint32_t Find(const LControl* control) const
    {
        std::uint32_t i = 0;
        while (i < m_count && m_items[i] != control)
            ++i;
        return i;
    }

private:
    const LControl::ChildControlList& m_children;
    std::uint32_t m_count;
    std::int32_t m_changeCounter;
    std::array<LControl*, 32> m_inline;
    std::vector<LControl*> m_more;
    LControl** m_items = m_inline.data();
};

} // namespace VX::detail
