/*
 * Checks layout and control descriptors: their defaults, the range check on axes, copies and the
 * ordering of children. Layout values are held per axis and reached either through the arrays or
 * through calls that refuse any axis but 0 and 1. Cloning differs between the two types: a layout
 * clone has its own values, while a control clone points at the same skin, layout, parameters and
 * child objects but has its own child list.
 */
#include "framework/skin/SkinDescriptors.h"
#include "framework/skin/StringTable.h"

#include "SkinTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using SkinTest::Utf8;
using SkinTest::W;
using VX::LControlDescriptor;
using VX::LLayoutDescriptor;
using VX::RCPtr;

TEST(LayoutDescriptor, defaults_place_a_16_by_40_control_in_the_client_area)
{
    const LLayoutDescriptor layout;
    EXPECT_TRUE(layout.ClipToParent);
    EXPECT_TRUE(layout.IsVisible);
    EXPECT_TRUE(layout.Enabled);
    EXPECT_EQ(layout.TabStop, 0);
    EXPECT_EQ(layout.Z_Order, 0);
    EXPECT_EQ(layout.LayoutOrder, 0);
    EXPECT_EQ(layout.TextOverflowXType, 0);
    EXPECT_EQ(layout.TextOverflowYType, 0);
    // The absolute size is the one default that differs between the axes, so a single loop can
    // check the rest for both.
    const double sizes[2] = {16.0, 40.0};
    for (int axis = 0; axis < 2; ++axis)
    {
        VX::AxisPosition position;
        VX::AxisSize size;
        ASSERT_EQ(layout.GetAxisLayout(axis, position, size), S_OK);
        EXPECT_EQ(position.Kind, 1);
        EXPECT_EQ(position.Anchor, 0.0f);
        EXPECT_EQ(position.Relative, 0.0f);
        EXPECT_EQ(position.Absolute, 0.0);
        EXPECT_FALSE(position.IsDocked);
        EXPECT_EQ(size.Kind, 2);
        EXPECT_EQ(size.Relative, 0.0f);
        EXPECT_EQ(size.Absolute, sizes[axis]);
        EXPECT_FALSE(layout.MinSize[axis].HasControl);
        EXPECT_EQ(layout.MaxSize[axis].Absolute, 0.0);
    }
}

// A refused axis must leave everything as it was: output arguments keep what they held before, and
// no limit is stored for either axis.
TEST(LayoutDescriptor, axis_operations_take_axis_0_or_1_only)
{
    LLayoutDescriptor layout;
    layout.Position[1].Anchor = 0.5f;
    layout.Position[1].IsDocked = true;
    layout.Size[1].Control = W("other");
    VX::AxisPosition position;
    position.Control = W("untouched");
    VX::AxisSize size;
    size.Absolute = -1.0;
    // One value just above the range, one just below it and the largest int try both ends of the
    // check.
    for (int axis : {2, -1, 0x7FFFFFFF})
    {
        EXPECT_EQ(layout.GetAxisLayout(axis, position, size), E_INVALIDARG);
        EXPECT_EQ(layout.SetSizeLimits(axis, {true, W("x"), 1.0f, 5.0}, {}), E_INVALIDARG);
        VX::SizeLimit minimum{true, W("kept"), 0.0f, 0.0};
        VX::SizeLimit maximum;
        EXPECT_EQ(layout.GetSizeLimits(axis, minimum, maximum), E_INVALIDARG);
        EXPECT_EQ(Utf8(minimum.Control), "kept");
    }
    EXPECT_EQ(Utf8(position.Control), "untouched");
    EXPECT_EQ(size.Absolute, -1.0);
    EXPECT_FALSE(layout.MinSize[0].HasControl);
    EXPECT_FALSE(layout.MinSize[1].HasControl);

    ASSERT_EQ(layout.GetAxisLayout(1, position, size), S_OK);
    EXPECT_EQ(position.Anchor, 0.5f);
    EXPECT_TRUE(position.IsDocked);
    EXPECT_EQ(Utf8(size.Control), "other");
    // Minimum and maximum of one axis are set together. Axis 1 must stay without a limit, which
    // shows that the index reaches the right element.
    ASSERT_EQ(layout.SetSizeLimits(0, {true, W("min"), 0.5f, 3.0}, {false, W(""), 0.0f, 90.0}), S_OK);
    EXPECT_EQ(Utf8(layout.MinSize[0].Control), "min");
    EXPECT_EQ(layout.MaxSize[0].Absolute, 90.0);
    EXPECT_FALSE(layout.MinSize[1].HasControl);
    VX::SizeLimit minimum;
    VX::SizeLimit maximum;
    ASSERT_EQ(layout.GetSizeLimits(0, minimum, maximum), S_OK);
    EXPECT_EQ(Utf8(minimum.Control), "min");
    EXPECT_EQ(minimum.Relative, 0.5f);
    EXPECT_EQ(maximum.Absolute, 90.0);
}

// Strings, array elements and flags set on the clone must not reach the source. A reference count
// of 1 means that the returned pointer is the clone's only owner.
TEST(LayoutDescriptor, a_clone_is_independent)
{
    auto layout = RCPtr<LLayoutDescriptor>::New();
    layout->TextDecoration = W("underline");
    layout->Position[0].Control = W("sibling");
    layout->LayoutOrder = 7;
    auto clone = layout->Clone();
    ASSERT_NE(clone.Get(), layout.Get());
    EXPECT_EQ(clone->GetRefCount(), 1);
    EXPECT_EQ(clone->LayoutOrder, 7);
    EXPECT_EQ(Utf8(clone->Position[0].Control), "sibling");
    clone->TextDecoration = W("none");
    clone->Position[0].Control = W("other");
    clone->IsVisible = false;
    EXPECT_EQ(Utf8(layout->TextDecoration), "underline");
    EXPECT_EQ(Utf8(layout->Position[0].Control), "sibling");
    EXPECT_TRUE(layout->IsVisible);
}

// These tests never call it; its address alone matters, to see that Clone carries the function
// pointer over.
void CreateNothing(RCPtr<VX::LControl>&, VX::LControl*, LControlDescriptor&) {}

TEST(ControlDescriptor, a_clone_shares_children_skin_layout_and_parameters)
{
    auto parent = RCPtr<LControlDescriptor>::New(W("Framework.Panel"), W("panel"), nullptr);
    auto item = RCPtr<LControlDescriptor>::New(W("Framework.MenuItem"), W("templateItem"), parent.Get());
    auto child = RCPtr<LControlDescriptor>::New(W("Framework.Label"), W("label"), item.Get());
    item->AddChild(child);
    item->SetSkinDescriptor(RCPtr<VX::LSkinDescriptor>::New(W("CE.MenuItem")));
    item->SetLayout(RCPtr<LLayoutDescriptor>::New());
    item->SetCreateParams(RCPtr<VX::LStringTable>::New());
    item->SetCreateFunction(&CreateNothing);

    // A name given to Clone replaces that of the source, and an empty one keeps it, so a clone
    // made without a name has the same name as its source.
    auto named = item->Clone(W("item1"));
    auto unnamed = item->Clone(W(""));
    EXPECT_EQ(Utf8(named->GetName()), "item1");
    EXPECT_EQ(Utf8(unnamed->GetName()), "templateItem");
    // Addresses are compared and not contents, because equal contents would not tell sharing from
    // copying. The parent stays that of the source too.
    for (const auto& clone : {named, unnamed})
    {
        EXPECT_EQ(Utf8(clone->GetClass()), "Framework.MenuItem");
        EXPECT_EQ(clone->GetParent(), parent.Get());
        EXPECT_EQ(clone->GetCreateFunction(), &CreateNothing);
        EXPECT_EQ(clone->GetSkinDescriptor().Get(), item->GetSkinDescriptor().Get());
        EXPECT_EQ(clone->GetLayout().Get(), item->GetLayout().Get());
        EXPECT_EQ(clone->GetCreateParams().Get(), item->GetCreateParams().Get());
        ASSERT_EQ(clone->GetSubControls().GetCount(), 1u);
        EXPECT_EQ(clone->GetSubControls().GetAtConst(0).Get(), child.Get());
    }
    // a change through the shared skin is seen by both; the child lists themselves are separate
    named->GetSkinDescriptor()->FontName = W("Arial");
    // The change was made through the clone, so anyone who edits a skin reached from one
    // descriptor edits it for the source and for every clone that still shares it.
    EXPECT_EQ(Utf8(item->GetSkinDescriptor()->FontName), "Arial");
    named->AddChild(RCPtr<LControlDescriptor>::New(W("Framework.Label"), W("extra"), named.Get()));
    // Only the child objects are shared: the extra entry went into the list of named and leaves
    // that of item at one.
    EXPECT_EQ(item->GetSubControls().GetCount(), 1u);
}

// By order the groups are d (-1), then b, e, h, j and k (0), then g (1), then a, c, f and i (2).
// Inside a group the letters keep the order in which they were added, which needs a stable sort.
// Since 0 is the default order, ties are to be expected in ordinary use.
TEST(ControlDescriptor, children_sort_by_layout_order_keeping_document_order_for_ties)
{
    auto parent = RCPtr<LControlDescriptor>::New(W("Framework.Panel"), W("panel"), nullptr);
    const std::pair<const char*, int> children[] = {{"a", 2}, {"b", 0}, {"c", 2}, {"d", -1}, {"e", 0},
                                                    {"f", 2}, {"g", 1}, {"h", 0}, {"i", 2}, {"j", 0}};
    for (const auto& [name, order] : children)
    {
        auto child = RCPtr<LControlDescriptor>::New(W("Framework.Label"), W(name), parent.Get());
        auto layout = RCPtr<LLayoutDescriptor>::New();
        layout->LayoutOrder = order;
        child->SetLayout(layout);
        parent->AddChild(child);
    }
    // without a layout a child counts as order 0
    parent->AddChild(RCPtr<LControlDescriptor>::New(W("Framework.Label"), W("k"), parent.Get()));
    // Added last and counted as 0, k has to end up behind j, the last of the children with order
    // 0, and still before g.
    parent->SortSubControls();
    std::string names;
    for (std::uint32_t i = 0; i < parent->GetSubControls().GetCount(); ++i)
        names += Utf8(parent->GetSubControls().GetAtConst(i)->GetName());
    EXPECT_EQ(names, "dbehjkgacfi");
}

} // namespace
