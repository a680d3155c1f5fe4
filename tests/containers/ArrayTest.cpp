/*
 * Pins down the behaviour of four array families behind one interface, IArray, and of the sorting
 * helpers that work on them. A table of operations is run on all four families with the same
 * starting elements, comparing both the returned code and the contents left behind. Later tests
 * cover what a shared table can't show: null positions, iteration, non-trivial elements, capacity
 * limits, inline storage and exception texts. Several expectations differ by family on purpose, so
 * a change to one container should be checked against its own column.
 */
#include "framework/containers/Array.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{

using VX::IArray;

// Differs from E_INVALIDARG, which is negative too, so a thrown exception can't be mistaken for a
// returned error code.
constexpr int kThrew = INT_MIN; // a row's result when the operation threw out_of_range

// One array of each family, each holding the same elements.
struct Families
{
    VX::Array<int> array;
    VX::ArrayBuffer<int> buffer;
    // Three starting elements fit inline and so does a fourth. Rows that end with five or six
    // elements push this family over to its heap buffer.
    VX::ArrayBufferM<int, 4> inlined;
    // Sixteen slots leave room for the longest row result, six elements, so the table never meets
    // the capacity limit.
    VX::SimpleFixedArray<int, 16> fixed;

    explicit Families(const std::vector<int>& items)
    {
        for (IArray<int>* a : All())
        {
            // The count has to be set before the writes, because GetAt reaches existing elements
            // and doesn't grow the array.
            a->SetCount(static_cast<std::uint32_t>(items.size()));
            for (std::size_t i = 0; i < items.size(); ++i)
                a->GetAt(static_cast<std::uint32_t>(i)) = items[i];
        }
    }
    // The order must match kFamilyNames and the index tests in the table loop, where 0 means Array
    // and 3 means SimpleFixedArray. The pointers refer to members, so they last no longer than
    // this object.
    std::vector<IArray<int>*> All() { return {&array, &buffer, &inlined, &fixed}; }
};

const char* const kFamilyNames[] = {"Array", "ArrayBuffer", "ArrayBufferM", "SimpleFixedArray"};

std::vector<int> Contents(const IArray<int>& a)
{
    return std::vector<int>(a.begin(), a.end());
}

TEST(ElementArrays, answer_result_codes_per_family)
{
    const int bad = E_INVALIDARG;
    // One operation with its expected outcome. The contents are checked after failures as well, so
    // a refused call also has to leave the elements alone.
    struct Row
    {
        const char* operation;
        std::function<int(IArray<int>&)> run;
        // Insert and Add give the index of the new element here but the new count in the other
        // families: adding to three elements gives 3 here and 4 there. Array also rejects a
        // zero-length insert or removal at a bad index, where the others return the unchanged
        // count.
        int arrayResult;  // VX::Array
        int othersResult; // the byte-moving families
        std::vector<int> after;
        // Opening a gap in the fixed array doesn't clear it. InsertItems(1, 2) on {10, 20, 30}
        // moves 20 and 30 to indexes 3 and 4 and leaves their old values at 1 and 2, giving {10,
        // 20, 30, 20, 30}.
        std::optional<std::vector<int>> fixedAfter = std::nullopt; // where SimpleFixedArray differs
    };
    const std::vector<int> same = {10, 20, 30};
    // The rows using an array's own element or the array itself as the source check that the value
    // survives the shift or growth. The wrapping row matters because 1 + 0xFFFFFFFF is 0 in 32
    // bits, so a plain end-of-range sum would look valid.
    const Row rows[] = {
        {"Insert at the end", [](IArray<int>& a) { return a.Insert(3, 99); }, 3, 4, {10, 20, 30, 99}},
        {"Insert at the front", [](IArray<int>& a) { return a.Insert(0, 99); }, 0, 4, {99, 10, 20, 30}},
        {"Insert past the end", [](IArray<int>& a) { return a.Insert(4, 99); }, bad, bad, same},
        {"Insert of an own element", [](IArray<int>& a) { return a.Insert(0, a.GetAt(2)); }, 0, 4, {30, 10, 20, 30}},
        {"Add", [](IArray<int>& a) { return a.Add(99); }, 3, 4, {10, 20, 30, 99}},
        {"Add of an own element", [](IArray<int>& a) { return a.Add(a.GetAt(0)); }, 3, 4, {10, 20, 30, 10}},
        {"InsertItems at the end", [](IArray<int>& a) { return a.InsertItems(3, 2); }, 5, 5, {10, 20, 30, 0, 0}},
        {"InsertItems inside",
         [](IArray<int>& a) { return a.InsertItems(1, 2); },
         5,
         5,
         {10, 0, 0, 20, 30},
         std::vector<int>{10, 20, 30, 20, 30}},
        {"InsertItems past the end", [](IArray<int>& a) { return a.InsertItems(4, 1); }, bad, bad, same},
        {"InsertItems of none past the end", [](IArray<int>& a) { return a.InsertItems(4, 0); }, bad, 3, same},
        {"RemoveItems all", [](IArray<int>& a) { return a.RemoveItems(0, 3); }, 0, 0, {}},
        {"RemoveItems inside", [](IArray<int>& a) { return a.RemoveItems(1, 1); }, 2, 2, {10, 30}},
        {"RemoveItems of none at the end", [](IArray<int>& a) { return a.RemoveItems(3, 0); }, bad, 3, same},
        {"RemoveItems past the end", [](IArray<int>& a) { return a.RemoveItems(2, 2); }, bad, bad, same},
        {"RemoveItems with a wrapping count",
         [](IArray<int>& a) { return a.RemoveItems(1, 0xFFFFFFFFu); },
         bad,
         bad,
         same},
        {"RemoveItem",
         [](IArray<int>& a) {
             int out = 0;
             const int r = a.RemoveItem(1, out);
             // -1000 matches no expected result, so a wrong out value fails the row through its
             // return code.
             return out == 20 ? r : -1000;
         },
         2,
         2,
         {10, 30}},
        {"RemoveItem past the end leaves out alone",
         [](IArray<int>& a) {
             // A starting value of 7 shows whether the failed call wrote to out. Array reports the
             // bad index by throwing and the others by returning a code, and both paths make the
             // same check.
             int out = 7;
             try
             {
                 const int r = a.RemoveItem(3, out);
                 return out == 7 ? r : -1000;
             }
             catch (const std::out_of_range& e)
             {
                 // Caught here rather than in the table loop, so that the message and out can be
                 // checked before the exception is turned into kThrew.
                 return std::string(e.what()) == "invalid vector<T> subscript" && out == 7 ? kThrew : -1000;
             }
         },
         kThrew,
         bad,
         same},
        {"RemoveLast",
         [](IArray<int>& a) {
             int out = 0;
             const int r = a.RemoveLast(out);
             return out == 30 ? r : -1000;
         },
         2,
         2,
         {10, 20}},
        {"Swap", [](IArray<int>& a) { return a.Swap(0, 2); }, 0, 0, {30, 20, 10}},
        {"Swap with itself", [](IArray<int>& a) { return a.Swap(1, 1); }, 0, 0, same},
        {"Swap past the end", [](IArray<int>& a) { return a.Swap(0, 3); }, bad, bad, same},
        {"SetCount smaller", [](IArray<int>& a) { return a.SetCount(1); }, 1, 1, {10}},
        {"RemoveAll", [](IArray<int>& a) { return a.RemoveAll(); }, 0, 0, {}},
        {"Append to itself", [](IArray<int>& a) { return a.Append(a); }, 6, 6, {10, 20, 30, 10, 20, 30}},
        {"AppendArray to itself", [](IArray<int>& a) { return a.AppendArray(a); }, 6, 6, {10, 20, 30, 10, 20, 30}},
        {"Append of an empty source",
         [](IArray<int>& a) {
             VX::Array<int> none;
             return a.Append(none);
         },
         3,
         3,
         same},
        {"Assign to itself", [](IArray<int>& a) { return a.Assign(a); }, 0, 0, {}},
        {"Assign from another family",
         [](IArray<int>& a) {
             // A separate source is copied, giving 2 and {5, 6}. The row above differs: an array
             // assigned to itself ends up empty and returns 0.
             VX::ArrayBuffer<int> other;
             other.Add(5);
             other.Add(6);
             return a.Assign(other);
         },
         2,
         2,
         {5, 6}},
        {"Find", [](const IArray<int>& a) { return a.Find(30); }, 2, 2, same},
        {"Find of a missing value", [](const IArray<int>& a) { return a.Find(99); }, -1, -1, same},
    };

    for (const Row& row : rows)
    {
        // Built anew for each row, since the operations change the arrays and the expected values
        // assume {10, 20, 30}.
        Families families(same);
        const auto all = families.All();
        for (std::size_t f = 0; f < all.size(); ++f)
        {
            // The checks below share their lines across all rows and families, so this label is
            // what identifies a failing combination.
            SCOPED_TRACE(std::string(row.operation) + " on " + kFamilyNames[f]);
            int result = 0;
            try
            {
                result = row.run(*all[f]);
            }
            catch (const std::out_of_range&)
            {
                result = kThrew;
            }
            EXPECT_EQ(result, f == 0 ? row.arrayResult : row.othersResult);
            // Index 3 is SimpleFixedArray. It falls back to the common contents unless the row
            // supplies its own.
            const std::vector<int>& expected = (f == 3 && row.fixedAfter) ? *row.fixedAfter : row.after;
            EXPECT_EQ(Contents(*all[f]), expected);
        }
    }
}

TEST(ElementArrays, empty_arrays_have_null_positions_and_equal_ends)
{
    Families families({});
    for (IArray<int>* a : families.All())
    {
        EXPECT_EQ(a->GetFirstPosition(), nullptr);
        EXPECT_EQ(a->GetEndPosition(), nullptr);
        EXPECT_EQ(a->GetLastPosition(), nullptr);
        EXPECT_EQ(a->GetBeforeFirstPosition(), nullptr);
        EXPECT_TRUE(a->Begin() == a->End());
        EXPECT_TRUE(a->RBegin() == a->REnd());
        // Moving from a null position must stay null, not step to an address computed from null.
        EXPECT_EQ(a->MovePosition(a->GetFirstPosition(), 1), nullptr);
        EXPECT_EQ(a->Find(0), -1);
        EXPECT_TRUE(a->Equals(families.array));
        EXPECT_EQ(a->RemoveAll(), 0);
    }
    EXPECT_EQ(families.array.GetData(), nullptr);
    EXPECT_EQ(families.buffer.GetData(), nullptr);
    // The fixed array has storage even with no elements, so its data pointer can't be used as a
    // test for emptiness, although its positions are null.
    EXPECT_NE(families.fixed.GetData(), nullptr);
    EXPECT_EQ(families.fixed.GetMaxCount(), 16);
    EXPECT_EQ(families.buffer.GetMaxCount(), 0x7FFFFFFF);
    EXPECT_EQ(families.array.GetMaxCount(), 0x7FFFFFFF);
}

TEST(ElementArrays, iterators_walk_both_ways_and_stop_at_the_ends)
{
    Families families({1, 2, 3, 4});
    for (IArray<int>* a : families.All())
    {
        std::vector<int> forward;
        for (auto it = a->Begin(); !(it == a->End()); ++it)
            forward.push_back(*it);
        EXPECT_EQ(forward, (std::vector<int>{1, 2, 3, 4}));

        std::vector<int> backward;
        for (auto it = a->RBegin(); !(it == a->REnd()); ++it)
            backward.push_back(*it);
        EXPECT_EQ(backward, (std::vector<int>{4, 3, 2, 1}));

        const auto first = a->GetFirstPosition();
        // Moves that overshoot are clamped: forward to one past the last element, backward to one
        // before the first. Both ends remain usable as starting points, as the step from
        // before-first back to first shows.
        EXPECT_EQ(a->MovePosition(first, 1000000), a->GetEndPosition());
        EXPECT_EQ(a->MovePosition(first, -1000000), a->GetBeforeFirstPosition());
        EXPECT_EQ(a->MovePosition(a->GetEndPosition(), 1), a->GetEndPosition());
        EXPECT_EQ(a->MovePosition(a->GetBeforeFirstPosition(), 1), first);
        EXPECT_EQ(a->GetAtPosition(a->GetLastPosition()), 4);
    }
}

TEST(ElementArrays, equals_compares_counts_then_elements_across_families)
{
    Families families({1, 2, 3});
    VX::Array<int> same = {1, 2, 3};
    VX::Array<int> other = {1, 2, 4};
    // A prefix of the arrays under test, so comparing just the shared elements would wrongly
    // report equality.
    VX::Array<int> shorter = {1, 2};
    for (IArray<int>* a : families.All())
    {
        EXPECT_TRUE(a->Equals(same));
        EXPECT_TRUE(same.Equals(*a));
        EXPECT_FALSE(a->Equals(other));
        EXPECT_FALSE(a->Equals(shorter));
    }
}

TEST(Array, holds_non_trivial_elements_and_checks_indexes)
{
    VX::Array<std::string> words;
    EXPECT_EQ(words.Add("alpha"), 0);
    EXPECT_EQ(words.Add("beta"), 1);
    // Two empty strings go between the words, giving alpha, "", "", beta and a count of 4.
    EXPECT_EQ(words.InsertItems(1, 2), 4);
    EXPECT_EQ(words.GetAt(1), "");
    // The argument is an element of the same array, and the insertion moves it. The result must
    // still be "beta", and the count becomes 5, which makes index 5 the first invalid one below.
    EXPECT_EQ(words.Insert(0, words.GetAt(3)), 0);
    EXPECT_EQ(words.GetAt(0), "beta");
    EXPECT_EQ(words.Swap(0, 1), 0);
    EXPECT_EQ(words.GetAt(0), "alpha");
    EXPECT_EQ(words.GetAt(1), "beta");

    const VX::Array<std::string>& view = words;
    EXPECT_THROW(
        {
            try
            {
                (void)view.GetAtConst(5);
            }
            catch (const std::out_of_range& e)
            {
                EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
                // Rethrown because EXPECT_THROW has to see the exception itself; the inner handler
                // exists for the message check.
                throw;
            }
        },
        std::out_of_range);

    std::string out = "kept";
    VX::Array<std::string> empty;
    EXPECT_THROW(empty.RemoveLast(out), std::out_of_range);
    EXPECT_EQ(out, "kept");
    // One more than the maximum count of 0x7FFFFFFF. Array throws here, whereas ArrayBuffer
    // returns E_OUTOFMEMORY for counts it can't hold.
    EXPECT_THROW(empty.SetCount(0x80000000u), std::length_error);
}

TEST(Array, copies_are_independent)
{
    VX::Array<int> a = {1, 2};
    VX::Array<int> b = a;
    b.GetAt(0) = 9;
    EXPECT_EQ(a.GetAt(0), 1);
    EXPECT_TRUE(a.Equals(VX::Array<int>{1, 2}));
}

TEST(ArrayBuffer, growth_zero_fills_while_a_fixed_array_keeps_old_bytes)
{
    VX::ArrayBuffer<int, 4, 4> buffer; // keeps its block when shrinking
    VX::SimpleFixedArray<int, 8> fixed;
    for (IArray<int>* a : std::vector<IArray<int>*>{&buffer, &fixed})
    {
        a->SetCount(4);
        for (std::uint32_t i = 0; i < 4; ++i)
            a->GetAt(i) = static_cast<int>(i) + 1;
        // Shrinking to 2 and growing back to 4 re-exposes the slots that held 3 and 4. ArrayBuffer
        // clears them as it grows, while the fixed array shows the old values again.
        a->SetCount(2);
        a->SetCount(4);
    }
    EXPECT_EQ(Contents(buffer), (std::vector<int>{1, 2, 0, 0}));
    EXPECT_EQ(Contents(fixed), (std::vector<int>{1, 2, 3, 4}));
}

TEST(ArrayBuffer, refuses_counts_the_buffer_cannot_hold)
{
    VX::ArrayBuffer<double> values;
    values.Add(1.0);
    // At 8 bytes an element this is 0x100000000 bytes, which wraps to 0 in 32 bits. The size check
    // has to catch it before any allocation is sized from the product.
    EXPECT_EQ(values.SetCount(0x20000000u), E_OUTOFMEMORY);
    // Added to the one existing element this makes 0x80000000, again too many. Neither refusal may
    // disturb the stored element.
    EXPECT_EQ(values.InsertItems(0, 0x7FFFFFFFu), E_OUTOFMEMORY);
    EXPECT_EQ(values.GetCount(), 1u);
}

TEST(SimpleFixedArray, stops_at_its_capacity)
{
    VX::SimpleFixedArray<signed char, 8> bytes;
    EXPECT_EQ(bytes.GetMaxCount(), 8);
    // SetCount clamps to the capacity and returns the count it reached, so asking for 9 gives 8
    // and no error code. Insert and InsertItems on a full array are refused instead.
    EXPECT_EQ(bytes.SetCount(9), 8);
    EXPECT_EQ(bytes.SetCount(7), 7);
    EXPECT_EQ(bytes.Insert(0, 1), 8);
    EXPECT_EQ(bytes.Insert(0, 1), E_INVALIDARG);
    EXPECT_EQ(bytes.InsertItems(8, 1), E_INVALIDARG);

    VX::Array<signed char> nine;
    nine.SetCount(9);
    bytes.SetCount(0);
    // Append reports failure but still fills the array: eight of the nine elements' places are
    // taken. Callers can't treat E_FAIL as meaning nothing changed.
    EXPECT_EQ(bytes.Append(nine), E_FAIL);
    EXPECT_EQ(bytes.GetCount(), 8u);
}

TEST(ArrayBufferM, keeps_short_data_inline_and_moves_longer_data_to_the_buffer)
{
    VX::ArrayBufferM<signed char, 4> bytes;
    for (signed char c = 1; c <= 4; ++c)
        bytes.Add(c);
    // Capacity and length describe the heap buffer, not the elements, so both stay 0 while the
    // four bytes sit inline.
    EXPECT_EQ(bytes.GetCapacity(), 0u);
    EXPECT_EQ(bytes.GetLength(), 0u);

    EXPECT_EQ(bytes.Add(5), 5);
    EXPECT_GT(bytes.GetCapacity(), 0u);
    // After the fifth element the data pointer refers to the heap buffer, so a pointer taken while
    // the data was inline no longer leads to the live elements.
    EXPECT_EQ(bytes.GetData(), reinterpret_cast<signed char*>(bytes.GetBufferData()));
    EXPECT_EQ((std::vector<signed char>(bytes.begin(), bytes.end())), (std::vector<signed char>{1, 2, 3, 4, 5}));

    EXPECT_EQ(bytes.SetCount(3), 3);
    // Dropping back to three elements returns them to inline storage and releases the buffer.
    EXPECT_EQ(bytes.GetCapacity(), 0u);
    EXPECT_EQ((std::vector<signed char>(bytes.begin(), bytes.end())), (std::vector<signed char>{1, 2, 3}));

    EXPECT_EQ(bytes.SetCount(1), 1);
    // Inline slots are cleared on growth too: the 2 and 3 dropped by the shrink come back as
    // zeros.
    EXPECT_EQ(bytes.SetCount(3), 3);
    EXPECT_EQ((std::vector<signed char>(bytes.begin(), bytes.end())), (std::vector<signed char>{1, 0, 0}));
}

TEST(ArrayBufferM, fills_the_inline_elements_with_the_buffer_checks)
{
    VX::ArrayBufferM<signed char, 4> bytes;
    bytes.SetCount(3);
    VX::IBuffer& face = bytes;
    // A count of -1 means up to the end, so offset 1 of three bytes fills two of them.
    EXPECT_EQ(face.FillBytes(7, 1, -1), S_OK);
    EXPECT_EQ((std::vector<signed char>(bytes.begin(), bytes.end())), (std::vector<signed char>{0, 7, 7}));
    // The limit is the current count, not the inline capacity: offset 2 plus 2 bytes would fit in
    // four slots but passes the end at 3.
    EXPECT_EQ(face.FillBytes(1, 2, 2), E_INVALIDARG);
    EXPECT_EQ(face.FillBytes(1, 4, -1), E_INVALIDARG);
    // Both bytes of the word are equal, so the result doesn't depend on byte order.
    EXPECT_EQ(face.FillWords(0x0909, 0, -1), S_OK); // one whole word; the odd byte stays
    EXPECT_EQ((std::vector<signed char>(bytes.begin(), bytes.end())), (std::vector<signed char>{9, 9, 7}));
}

TEST(ArrayUtils, sort_checks_the_range_only_when_there_is_something_to_sort)
{
    VX::Array<int> values = {5, 3, 9, 1, 7};
    const auto less = [](int a, int b) { return a < b; };
    // With a count of 0 or 1 the start index isn't checked, so 10 is accepted for a five-element
    // array.
    VX::ArrayUtils::Sort(values, 10, 1, less);
    VX::ArrayUtils::Sort(values, 10, 0, less);
    // Sorts indexes 1 to 3, turning 3, 9, 1 into 1, 3, 9 and leaving the 5 and 7 on either side in
    // place.
    VX::ArrayUtils::Sort(values, 1, 3, less);
    EXPECT_EQ(Contents(values), (std::vector<int>{5, 1, 3, 9, 7}));

    try
    {
        // Start 4 plus count 2 ends at 6, past the five elements. The check has to come before any
        // element moves, as the final comparison shows.
        VX::ArrayUtils::Sort(values, 4, 2, less);
        ADD_FAILURE() << "no exception";
    }
    catch (const VX::Exception<std::out_of_range>& e)
    {
        // The line number is part of the expected text, so it must stay as written wherever the
        // throwing code sits.
        EXPECT_STREQ(e.GetMessage(),
                     "Out of Range : VX::ArrayUtils::Sort : VXFramework/Utilities/Storage/ArrayUtils : Line 255");
    }
    EXPECT_EQ(Contents(values), (std::vector<int>{5, 1, 3, 9, 7}));
}

TEST(ArrayUtils, sort_indecies_orders_indexes_without_moving_the_source)
{
    const VX::Array<int> keys = {0, 0, 0, 40, 10, 30, 10, 20};
    VX::ArrayBuffer<unsigned int> order;
    // Ties broken by index, as callers that need a stable order do.
    const auto byKey = [&](unsigned a, unsigned b) {
        return keys.GetAtConst(a) != keys.GetAtConst(b) ? keys.GetAtConst(a) < keys.GetAtConst(b) : a < b;
    };
    // Keys 3 to 7 are 40, 10, 30, 10, 20, which gives {4, 6, 7, 5, 3}. The results are indexes
    // into the whole source, not offsets from the start, and the tie between 4 and 6 is settled by
    // the comparer.
    VX::ArrayUtils::SortIndecies(order, keys, 3, 5, byKey);
    EXPECT_EQ((std::vector<unsigned>(order.begin(), order.end())), (std::vector<unsigned>{4, 6, 7, 5, 3}));
    EXPECT_EQ(keys.GetAtConst(3), 40);

    // A start equal to the count is allowed for an empty range, and the earlier order is cleared.
    VX::ArrayUtils::SortIndecies(order, keys, 8, 0, byKey);
    EXPECT_EQ(order.GetCount(), 0u);

    order.Add(42);
    try
    {
        // Unlike Sort, this checks the start even when the count is 0, and 9 is past the eight
        // keys. The 42 shows that the output is left untouched when the call throws.
        VX::ArrayUtils::SortIndecies(order, keys, 9, 0, byKey);
        ADD_FAILURE() << "no exception";
    }
    catch (const VX::Exception<std::out_of_range>& e)
    {
        EXPECT_STREQ(e.GetMessage(), "Out of Range : VX::ArrayUtils::SortIndecies : "
                                     "VXFramework/Utilities/Storage/ArrayUtils : Line 268");
    }
    EXPECT_EQ((std::vector<unsigned>(order.begin(), order.end())), (std::vector<unsigned>{42}));
}

} // namespace
