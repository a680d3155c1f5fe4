/*
 * Checks the parameter objects sent with events: their text forms, the values their fields start
 * with, the typed access to objects they hold, and where their memory comes from. Objects are made
 * through the static Create functions and released through counted pointers. The pools are reached
 * through static functions and outlive a single test, so the pool tests compare counts taken
 * before and after a step and don't expect fixed totals.
 */
#include "framework/skin/EventParams.h"

#include "SkinTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

using SkinTest::Utf8;
using namespace VX;

// Stands for an object of another layer. Its fixed text makes it easy to recognise inside the text
// of a parameter that holds it.
class NamedObject : public LRefCountedObject
{
public:
    String ToString() const override { return L"row seven"; }
};

TEST(EventParams, each_class_writes_its_text)
{
    const KeyCode ctrlC = KeyCode::Parse(L"Ctrl+VKEY_C");
    // Modifiers are padded to eight hex digits, so 0x49 becomes 0x00000049. A last wheel argument
    // of 3 reads as up and 0 as down. A character key is written by its number, so L'A' gives
    // [65], and a null data object leaves its place in the text empty.
    struct Case
    {
        // The common base pointer lets lambdas that return different parameter classes share one
        // table. Each object is made when its case runs and is released once its text has been
        // compared.
        std::function<ConstRCPtr<LRefCountedObject>()> make;
        const char* text;
    } cases[] = {
        {[] { return LPointParam::Create({-3, 40}); }, "point(-3, 40)"},
        {[] { return LPointWithModifiersParam::Create({1, 2}, 0x49, 3); }, "point(1, 2)  modifiers: 0x00000049"},
        {[] { return LMouseButtonParam::Create(LMouseButtonParam::Left, {5, 6}, 0x8, 1, 5, 0); },
         "point(5, 6)  modifiers: 0x00000008"},
        {[] { return LMouseWheelParam::Create({7, 8}, 0, 3); }, "point(7, 8)  modifiers: 0x00000000  direction: up"},
        {[] { return LMouseWheelParam::Create({7, 8}, 0x40, 0); }, "point(7, 8)  modifiers: 0x00000040  direction: down"},
        {[&] { return LKeyParam::Create(ctrlC, 1); }, "Ctrl+VKEY_C"},
        {[] { return LKeyParam::Create(KeyCode(L'A', 0), 1); }, "[65]"},
        {[] { return LValueParam::Create(0.25, 64.0); }, "ValueParam = 0.250000"},
        {[] { return LConditionsParam::Create(1, 3, {2.5, -0.125}); }, "(2.5, -0.125)"},
        {[] { return LItemConditionsParam::Create(4, 1, 1, 0, 2, {10, 20}); }, "(10, 20)"},
        {[] { return LIndexedDataParam::Create(RCPtr<NamedObject>::New(), 7); },
         "LIndexedDataParam: Index = 7, Data = row seven"},
        {[] { return LIndexedDataParam::Create(nullptr, -1); }, "LIndexedDataParam: Index = -1, Data = "},
        {[] { return LIndexedDataWithValueParam::Create(RCPtr<NamedObject>::New(), 2, 1.5); },
         "LIndexedDataParam: Index = 2, Data = row seven Value = 1.500000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(c.make()->ToString()), c.text);

    // The others keep the class name of the base text form.
    EXPECT_NE(Utf8(LCancelArgs::Create()->ToString()).find("LCancelArgs"), std::string::npos);
    EXPECT_NE(Utf8(LSiblingKeyParam::Create(ctrlC, nullptr)->ToString()).find("LSiblingKeyParam"), std::string::npos);
}

TEST(EventParams, fields_start_as_the_senders_and_listeners_expect)
{
    // After the point, the arguments are modifiers, double click, buttons and pointer index, so 1,
    // 1, 4 and 2 must arrive in those fields in that order.
    const RCPtr<LMouseButtonParam> release = LMouseButtonParam::Create(LMouseButtonParam::Right, {1, 2}, 0x1, 1, 4, 2);
    EXPECT_EQ(release->Button, 4);
    EXPECT_EQ(release->DoubleClick, 1);
    EXPECT_EQ(release->Buttons, 4);
    EXPECT_EQ(release->PointerIndex, 2);
    EXPECT_EQ(release->Modifiers, 1);
    EXPECT_EQ(LMouseWheelParam::Create({0, 0}, 0, 2)->PointerIndex, 0);

    const RCPtr<LSiblingKeyParam> sibling = LSiblingKeyParam::Create(KeyCode(L'a', 0), nullptr);
    // An untouched Result reads -1, so a sender can tell it from an answer of 0.
    EXPECT_EQ(sibling->Result, -1);
    EXPECT_FALSE(LCancelArgs::Create()->Cancel);
    const RCPtr<LTabBecomingUnselectedParams> tab = LTabBecomingUnselectedParams::Create(1, 2);
    EXPECT_EQ(tab->CurrentIndex, 1);
    EXPECT_EQ(tab->RequestedIndex, 2);
    // The old and new conditions differ, 8 and 9, so swapping them in Create would show.
    const RCPtr<LItemConditionsParam> item = LItemConditionsParam::Create(4, 1, 1, 8, 9, {1.5, 2.5});
    EXPECT_EQ(item->RowIndex, 4);
    EXPECT_EQ(item->OldConditions, 8);
    EXPECT_EQ(item->NewConditions, 9);
    EXPECT_EQ(item->Position, (PointT<double>{1.5, 2.5}));
    EXPECT_EQ(LIndexedDataWithValueParam::Create(nullptr, 1, 2.0)->Reserved, 0);
}

TEST(EventParams, objects_of_other_layers_are_held_and_read_back_typed)
{
    const RCPtr<NamedObject> control = RCPtr<NamedObject>::New();
    const RCPtr<LKeyParam> key = LKeyParam::Create(KeyCode(L'a', 0), 1);
    EXPECT_EQ(key->Controls.GetCount(), 0u);
    key->AddControl<NamedObject>(control.Get());
    EXPECT_EQ(key->GetControl<NamedObject>(0), control.Get());
    // One reference belongs to the local pointer and one to the key's list: AddControl was given a
    // plain pointer and took a reference of its own.
    EXPECT_EQ(control->GetRefCount(), 2);

    const RCPtr<LSiblingKeyParam> sibling = LSiblingKeyParam::Create(key->Key, control);
    EXPECT_EQ(sibling->GetSource<NamedObject>(), control.Get());
    EXPECT_EQ(LMenuItemUpdater::Create(control)->GetOwner<NamedObject>(), control.Get());
    EXPECT_EQ(LMenuActivationParam::Create(control, 12)->GetMenuItem<NamedObject>(), control.Get());
    // A holder of another class reads back as none.
    EXPECT_EQ(LMenuItemUpdater::Create(LCancelArgs::Create())->GetOwner<NamedObject>(), nullptr);
}

// Fills, empties and refills a pool. If f blocks are free while 33 objects are held, f + 33 must
// be free after the release and f again after the refill, with the total unchanged throughout.
template <class Param, class MakeFn>
void ExpectPoolReuse(MakeFn make, std::size_t count)
{
    auto& pool = Param::GetPool();
    std::vector<RCPtr<Param>> held;
    for (std::size_t i = 0; i < count; ++i)
        held.push_back(make());
    // Read while the objects are still held, when the pool has grown as far as the first round
    // needs. The second round must fit into the same blocks.
    const std::size_t blocks = pool.GetBlockCount();
    EXPECT_GE(blocks, count);
    const std::size_t freeBefore = pool.GetFreeCount();
    held.clear();
    EXPECT_EQ(pool.GetFreeCount(), freeBefore + count);
    for (std::size_t i = 0; i < count; ++i)
        held.push_back(make());
    // Every block came back from the free list: none was added.
    EXPECT_EQ(pool.GetBlockCount(), blocks);
    EXPECT_EQ(pool.GetFreeCount(), freeBefore);
}

TEST(EventParams, pooled_parameters_reuse_their_freed_blocks)
{
    ExpectPoolReuse<LMouseButtonParam>([] { return LMouseButtonParam::Create(1, {0, 0}, 0, 0, 1, 0); }, 33);
    ExpectPoolReuse<LPointWithModifiersParam>([] { return LPointWithModifiersParam::Create({0, 0}, 0, 0); }, 33);
    ExpectPoolReuse<LMouseWheelParam>([] { return LMouseWheelParam::Create({0, 0}, 0, 1); }, 5);
    ExpectPoolReuse<LValueParam>([] { return LValueParam::Create(0.5, 1); }, 5);
    ExpectPoolReuse<LConditionsParam>([] { return LConditionsParam::Create(0, 1, {}); }, 5);
    ExpectPoolReuse<LMenuActivationParam>([] { return LMenuActivationParam::Create(nullptr, 1); }, 5);
}

TEST(EventParams, each_pointer_class_has_its_own_pool_and_item_conditions_use_the_heap)
{
    auto& buttons = LMouseButtonParam::GetPool();
    auto& points = LPointWithModifiersParam::GetPool();
    auto& conditions = LConditionsParam::GetPool();
    // Total minus free gives the blocks in use, a figure that doesn't move when a pool merely
    // grows its free list.
    const std::size_t pointBlocks = points.GetBlockCount() - points.GetFreeCount();
    const std::size_t conditionBlocks = conditions.GetBlockCount() - conditions.GetFreeCount();
    {
        const RCPtr<LMouseButtonParam> button = LMouseButtonParam::Create(1, {0, 0}, 0, 0, 1, 0);
        // If this object came from the conditions pool, that pool's blocks in use would rise by
        // one.
        const RCPtr<LItemConditionsParam> item = LItemConditionsParam::Create(1, 2, 0, 0, 1, {});
        EXPECT_GE(buttons.GetBlockCount() - buttons.GetFreeCount(), 1u);
        EXPECT_EQ(points.GetBlockCount() - points.GetFreeCount(), pointBlocks);
        EXPECT_EQ(conditions.GetBlockCount() - conditions.GetFreeCount(), conditionBlocks);
    }
    // Releasing the item parameter did not hand a heap block to the pool (ASan would also
    // report a wrong free).
    EXPECT_EQ(conditions.GetBlockCount() - conditions.GetFreeCount(), conditionBlocks);
}

} // namespace
