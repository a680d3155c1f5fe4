/*
 * Runs a list of reference-counted pointers through its public interface and checks return values,
 * slot contents and reference counts. A probe class counts AddRef and Release calls before
 * forwarding them to its base, and writes its id to the same log when destroyed. A fixture creates
 * the probes, zeroes the log, fills a list and can then drop its own pointers, so that a release
 * by the list shows up as a destruction. Slot contents are compared as plain ids. Several tests
 * call the same list through both its const-pointer and its mutable-pointer interface.
 */
#include "framework/containers/Array.h"
#include "framework/containers/RCPtrArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Fixture
{

// Records every AddRef, Release and destruction in one shared log.
struct Log
{
    int addRefs = 0;
    int releases = 0;
    // Ids in the order of destruction, which lets a test check the order of releases as well as
    // their number.
    std::vector<int> destroyed;
};

class LButton : public virtual VX::LRefCountedObject
{
public:
    LButton(Log& log, int id) : m_log(log), id(id) {}
    ~LButton() override { m_log.destroyed.push_back(id); }

    std::int32_t AddRef() override
    {
        ++m_log.addRefs;
        return LRefCountedObject::AddRef();
    }
    std::int32_t Release() override
    {
        ++m_log.releases;
        return LRefCountedObject::Release();
    }

private:
    // The destructor writes here, so the log must outlive the last pointer to the object.
    Log& m_log;

public:
    const int id;
};

// Holds a list of its own kind: the element class is incomplete where the list is declared.
struct Node : public virtual VX::LRefCountedObject
{
    VX::RCPtrArray<Node> children;
};

} // namespace Fixture

namespace
{

using Fixture::LButton;
using Fixture::Log;
using Ptr = VX::RCPtr<LButton>;
using ConstPtr = VX::ConstRCPtr<LButton>;
using List = VX::RCPtrArray<LButton>;

// Objects made for a test, each already held once by the test itself.
struct Objects
{
    // Declared before held, so it is destroyed after the pointers whose objects still write to it.
    Log log;
    std::vector<Ptr> held;

    explicit Objects(int count)
    {
        for (int i = 0; i < count; ++i)
            held.push_back(Ptr(new LButton(log, i)));
        // Drops the AddRefs made while filling held. The objects keep a reference to this same
        // log, so it is reset in place.
        log = {};
    }
    void Fill(List& list)
    {
        for (const Ptr& p : held)
            list.Add(p);
    }
    // Leaves the list as the only holder.
    void DropOwn() { held.clear(); }
};

// A null slot becomes -1, so test objects need ids from 0 up. A mutable list can be passed too,
// because it converts to this const-pointer interface.
std::vector<int> Ids(const VX::IArray<ConstPtr>& list)
{
    std::vector<int> ids;
    for (const ConstPtr& p : list)
        ids.push_back(p ? p->id : -1);
    return ids;
}

TEST(RCPtrArray, construction_makes_null_slots_and_no_storage_for_none)
{
    VX::ConstRCPtrArray<LButton> three(3);
    EXPECT_EQ(three.GetCount(), 3u);
    EXPECT_EQ(Ids(three), (std::vector<int>{-1, -1, -1}));

    VX::ConstRCPtrArray<LButton> none(0, 0);
    EXPECT_EQ(none.GetCount(), 0u);
    EXPECT_EQ(none.GetData(), nullptr);
    EXPECT_EQ(none.GetFirstPosition(), nullptr);
    EXPECT_EQ(none.GetBeforeFirstPosition(), nullptr);

    VX::ConstRCPtrArray<LButton, 1, 0> reserved(0, 10); // the keep rule gives the reserve back
    EXPECT_EQ(reserved.GetData(), nullptr);
}

TEST(RCPtrArray, insertion_takes_exactly_one_reference_per_stored_object)
{
    Objects objects(2);
    List list;
    const Ptr& a = objects.held[0];

    EXPECT_EQ(list.Insert(0, a), 0);
    EXPECT_EQ(list.Add(a), 1); // the old count
    EXPECT_EQ(list.Insert(2, Ptr()), 2);
    // Two slots hold a, and the null slot takes no reference. The count of 3 below is the test's
    // own pointer plus those two slots.
    EXPECT_EQ(objects.log.addRefs, 2);
    EXPECT_EQ(a->GetRefCount(), 3);

    // Refused: no reference is taken, not even for a moment.
    EXPECT_EQ(list.Insert(4, objects.held[1]), E_INVALIDARG);
    // The largest 32-bit index would wrap to 0 if one were added to it, so this catches a range
    // check that overflows.
    EXPECT_EQ(list.Insert(0xFFFFFFFFu, objects.held[1]), E_INVALIDARG);
    EXPECT_EQ(objects.held[1]->GetRefCount(), 1);
    // Inserting no slots returns the current count and is not refused, although index 10 lies past
    // the 3 slots.
    EXPECT_EQ(list.InsertItems(10, 0), 3);
    EXPECT_EQ(objects.log.addRefs, 2);
    // Still zero although the storage grew: existing slots reach the new block without a Release
    // on their objects.
    EXPECT_EQ(objects.log.releases, 0);
    EXPECT_EQ(Ids(list), (std::vector<int>{0, 0, -1}));
}

TEST(RCPtrArray, inserting_an_own_slot_copies_it_before_the_slots_move)
{
    Objects objects(3);
    List list;
    objects.Fill(list);
    objects.DropOwn();

    // Every insertion reallocates the storage; the item is a slot of it.
    EXPECT_EQ(list.Insert(0, list.GetAt(2)), 0);
    // The list is now {2, 0, 1, 2}, so slot 0 is object 2, and its copy lands at the old count, 4.
    EXPECT_EQ(list.Add(list.GetAt(0)), 4);
    EXPECT_EQ(Ids(list), (std::vector<int>{2, 0, 1, 2, 2}));
    // Object 2 sits in slots 0, 3 and 4 and the test's own pointer is gone, so its count equals
    // the number of those slots.
    EXPECT_EQ(list.GetAt(0)->GetRefCount(), 3);
    EXPECT_TRUE(objects.log.destroyed.empty());
}

TEST(RCPtrArray, removal_hands_the_reference_over_by_exchange)
{
    Objects objects(3);
    List list;
    objects.Fill(list);
    objects.DropOwn();
    objects.log = {};

    Ptr out;
    // Returns the number of items left. The slot and out trade pointers, so object 1 arrives with
    // the list's own reference and the log shows no calls.
    EXPECT_EQ(list.RemoveItem(1, out), 2);
    EXPECT_EQ(out->id, 1);
    EXPECT_EQ(out->GetRefCount(), 1);
    EXPECT_EQ(objects.log.addRefs, 0);
    EXPECT_EQ(objects.log.releases, 0);
    out = nullptr;
    EXPECT_EQ(objects.log.destroyed, (std::vector<int>{1}));

    // The previous content of out is released.
    ConstPtr constOut;
    EXPECT_EQ(list.RemoveLast(out), 1);
    EXPECT_EQ(out->id, 2);
    // The same list seen through its base, whose removal methods fill a pointer to const.
    VX::ConstRCPtrArray<LButton>& base = list;
    EXPECT_EQ(base.RemoveLast(constOut), 0);
    EXPECT_EQ(constOut->id, 0);
    // On an empty list the call fails but still clears out. That drops the last reference to
    // object 2, so the log becomes {1, 2}, while object 0 lives on in constOut.
    EXPECT_EQ(list.RemoveLast(out), E_FAIL);
    EXPECT_FALSE(out);
    EXPECT_EQ(objects.log.destroyed, (std::vector<int>{1, 2}));
    EXPECT_EQ(list.GetData(), nullptr); // storage given back when emptied
}

// Both calls hit the same list, yet each message names the class whose interface was used. The
// text is compared whole, including the path and line number, so changing any part of it breaks
// the test.
TEST(RCPtrArray, remove_item_out_of_range_names_the_face_it_was_called_through)
{
    Objects objects(2);
    List list;
    objects.Fill(list);

    const std::string typeName = "class Fixture::LButton";
    // Preset to a live object, so that the check at the end can tell an untouched out from a
    // cleared one.
    Ptr out = objects.held[0];
    try
    {
        list.RemoveItem(2, out);
        ADD_FAILURE() << "no exception";
    }
    catch (const VX::Exception<std::out_of_range>& e)
    {
        EXPECT_EQ(std::string(e.GetMessage()), "Out of Range : VX::RCPtrArray<" + typeName +
                                                   ",1,0>::RemoveItem : VXFramework/Utilities/Storage/RCPtrArray"
                                                   " : Line 175");
    }
    ConstPtr constOut = objects.held[0];
    VX::ConstRCPtrArray<LButton>& base = list;
    try
    {
        base.RemoveItem(2, constOut);
        ADD_FAILURE() << "no exception";
    }
    catch (const VX::Exception<std::out_of_range>& e)
    {
        EXPECT_EQ(std::string(e.GetMessage()),
                  "Out of Range : VX::ConstRCPtrArray<" + typeName +
                      ",1,0>::RemoveItem : VXFramework/Utilities/Storage/ConstRCPtrArray : Line 217");
    }
    // A refused removal leaves both out pointers and the list as they were.
    EXPECT_EQ(out.Get(), objects.held[0].Get());
    EXPECT_EQ(constOut.Get(), objects.held[0].Get());
    EXPECT_EQ(Ids(list), (std::vector<int>{0, 1}));
}

TEST(RCPtrArray, bulk_removal_releases_in_ascending_order)
{
    struct Case
    {
        const char* what;
        std::function<void(List&)> run;
        // Ids expected in the log, in this order.
        std::vector<int> released;
        std::vector<int> left;
    };
    // Each case starts from {0, 1, 2, 3}. Removing 5 items from index 0 releases the 4 that exist
    // and also throws, a start at index 4 throws with nothing removed, and a count of 0 is
    // accepted even at index 9. The destruction case builds a new list in the same memory, because
    // the loop still reads the list and destroys it at the end of the scope.
    const Case cases[] = {
        {"SetCount smaller", [](List& l) { EXPECT_EQ(l.SetCount(1), 1); }, {1, 2, 3}, {0}},
        {"RemoveItems inside", [](List& l) { EXPECT_EQ(l.RemoveItems(1, 2), 2); }, {1, 2}, {0, 3}},
        {"RemoveItems of none past the end", [](List& l) { EXPECT_EQ(l.RemoveItems(9, 0), 4); }, {}, {0, 1, 2, 3}},
        {"RemoveItems past the end",
         [](List& l) { EXPECT_THROW(l.RemoveItems(0, 5), VX::Exception<std::out_of_range>); },
         {0, 1, 2, 3},
         {}},
        {"RemoveItems starting past the end",
         [](List& l) { EXPECT_THROW(l.RemoveItems(4, 1), VX::Exception<std::out_of_range>); },
         {},
         {0, 1, 2, 3}},
        {"RemoveAll", [](List& l) { EXPECT_EQ(l.RemoveAll(), 0); }, {0, 1, 2, 3}, {}},
        {"Assign", [](List& l) { EXPECT_EQ(l.Assign(List()), 0); }, {0, 1, 2, 3}, {}},
        {"destruction", [](List& l) { l.~List(); new (&l) List(); }, {0, 1, 2, 3}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Objects objects(4);
        List list;
        objects.Fill(list);
        // Has to come before run: while the fixture held its pointers, a release by the list would
        // destroy nothing and the log would stay empty.
        objects.DropOwn();
        c.run(list);
        EXPECT_EQ(objects.log.destroyed, c.released);
        EXPECT_EQ(Ids(list), c.left);
    }
}

TEST(RCPtrArray, set_count_grows_with_null_slots)
{
    Objects objects(1);
    List list;
    objects.Fill(list);
    EXPECT_EQ(list.SetCount(6), 6);
    EXPECT_EQ(Ids(list), (std::vector<int>{0, -1, -1, -1, -1, -1}));
    // Two null slots go in behind object 0, and the new total comes back: 6 + 2 = 8.
    EXPECT_EQ(list.InsertItems(1, 2), 8);
    EXPECT_EQ(Ids(list), (std::vector<int>{0, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(objects.held[0]->GetRefCount(), 2);
}

TEST(RCPtrArray, reserved_room_takes_the_appends_in_one_block)
{
    Objects objects(3);
    List list;
    list.Reserve(3);
    EXPECT_EQ(list.GetCount(), 0u);
    list.Add(objects.held[0]);
    // Taken once the first item is in. The two later appends fit the 3 reserved slots, so the
    // block must keep this address.
    Ptr* const block = list.GetData();
    list.Add(objects.held[1]);
    list.Add(objects.held[2]);
    EXPECT_EQ(list.GetData(), block);
    EXPECT_EQ(Ids(list), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(objects.log.addRefs, 3);
}

TEST(RCPtrArray, swap_exchanges_slots_and_checks_both_indexes_on_both_faces)
{
    Objects objects(3);
    List list;
    objects.Fill(list);
    objects.log = {};
    VX::ConstRCPtrArray<LButton>& base = list;
    VX::IArray<Ptr>& face = list;

    EXPECT_EQ(base.Swap(0, 0), 0);
    EXPECT_EQ(face.Swap(0, 2), 0);
    EXPECT_EQ(Ids(list), (std::vector<int>{2, 1, 0}));
    // The bad index is tried in either position, so a check of just one of them would be caught.
    // Index 3 equals the count and is the first invalid one.
    EXPECT_EQ(base.Swap(0, 3), E_INVALIDARG);
    EXPECT_EQ(base.Swap(3, 0), E_INVALIDARG);
    EXPECT_EQ(face.Swap(0, 3), E_INVALIDARG);
    EXPECT_EQ(Ids(list), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(objects.log.addRefs, 0);
    EXPECT_EQ(objects.log.releases, 0);
}

TEST(RCPtrArray, appending_a_list_to_itself_doubles_it_and_counts_each_copy)
{
    Objects objects(2);
    List list;
    objects.Fill(list);
    EXPECT_EQ(list.Append(List()), 2);
    EXPECT_EQ(list.AppendArray(list), 4);
    VX::ConstRCPtrArray<LButton>& base = list;
    // Source and target are the same list, so the append has to stop at the 4 items present at its
    // start instead of following the growing end.
    EXPECT_EQ(base.Append(base), 8); // through the iterators
    EXPECT_EQ(Ids(list), (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1}));
    // Object 0 fills 4 of the 8 slots, and the test's pointer makes 5. The 8 AddRefs are 2 from
    // Fill, 2 from the first doubling and 4 from the second.
    EXPECT_EQ(objects.held[0]->GetRefCount(), 5);
    EXPECT_EQ(objects.log.addRefs, 8);
}

TEST(RCPtrArray, find_compares_objects_and_sort_moves_no_counts)
{
    Objects objects(4);
    List list;
    for (int i : {2, 0, 3, 1})
        list.Add(objects.held[static_cast<std::size_t>(i)]);
    EXPECT_EQ(list.Find(objects.held[3]), 2);
    // This object is in no slot, so the search gives -1, which cannot be mistaken for an index.
    EXPECT_EQ(list.Find(Ptr(new LButton(objects.log, 9))), -1);

    objects.log = {};
    VX::ArrayUtils::Sort(list, 0, 4, [](const Ptr& a, const Ptr& b) { return a->id < b->id; });
    EXPECT_EQ(Ids(list), (std::vector<int>{0, 1, 2, 3}));
    // One reference for the fixture and one for the list: sorting neither loses nor leaks any.
    for (const Ptr& p : objects.held)
        EXPECT_EQ(p->GetRefCount(), 2);
}

TEST(RCPtrArray, copies_hold_their_own_references)
{
    Objects objects(2);
    List list;
    objects.Fill(list);
    {
        List copy = list;
        EXPECT_EQ(objects.held[0]->GetRefCount(), 3);
        List moved = std::move(copy);
        // The move empties its source and passes the references on, so the count stays at 3: the
        // fixture, list and moved.
        EXPECT_EQ(copy.GetCount(), 0u);
        EXPECT_EQ(objects.held[0]->GetRefCount(), 3);
        // Copy assignment replaces the references moved already holds, and the move assignment
        // then does the same to list. Once the block ends, the count must be back at 2.
        moved = list;
        list = std::move(moved);
    }
    EXPECT_EQ(Ids(list), (std::vector<int>{0, 1}));
    EXPECT_EQ(objects.held[0]->GetRefCount(), 2);
}

TEST(RCPtrArray, wide_steps_keep_storage_when_emptied)
{
    Objects objects(1);
    // Lists with 1 and 0 as template arguments give up their block when emptied; with 256 and 256
    // the block stays. The slot is still cleared, so the object falls back to the test's single
    // reference.
    VX::RCPtrArray<LButton, 256, 256> ring(256, 256);
    ring.GetAt(0) = objects.held[0];
    const void* storage = ring.GetData();
    EXPECT_EQ(ring.SetCount(0), 0);
    EXPECT_EQ(ring.GetData(), storage);
    EXPECT_EQ(objects.held[0]->GetRefCount(), 1);
}

TEST(RCPtrArray, holds_lists_of_its_own_element_class)
{
    VX::RCPtr<Fixture::Node> root(new Fixture::Node);
    VX::RCPtr<Fixture::Node> child(new Fixture::Node);
    root->children.Add(child);
    EXPECT_EQ(child->GetRefCount(), 2);
    // Destroys the parent node and with it the list inside, which releases the child.
    root = nullptr;
    EXPECT_EQ(child->GetRefCount(), 1);
}

TEST(LRCPtrArray, is_a_counted_list_with_an_empty_text)
{
    Log log;
    VX::RCPtr<VX::LRCPtrArray<LButton>> shared = VX::RCPtr<VX::LRCPtrArray<LButton>>::New();
    EXPECT_TRUE(shared->ToString().IsEmpty());
    EXPECT_TRUE(shared->IsShareable());
    shared->Add(Ptr(new LButton(log, 7)));
    // The list reports itself shareable, so a second pointer takes another reference to the same
    // object. Button 7 dies only when the second of the two pointers lets go.
    VX::RCPtr<VX::LRCPtrArray<LButton>> second = shared;
    EXPECT_EQ(second.Get(), shared.Get()); // shared, never copied
    shared = nullptr;
    EXPECT_TRUE(log.destroyed.empty());
    second = nullptr;
    EXPECT_EQ(log.destroyed, (std::vector<int>{7}));
}

} // namespace
