/*
 * Checks lists of parameter values, descriptors and ranges that are stored as nested records
 * inside one Variant. The builders turn arrays of structs into packed entries, and the indexed
 * readers unpack one entry into the caller's outputs. A refused build leaves the list as it was,
 * while a refused read resets the outputs. Reading continues from the last entry found, so several
 * cases change the list or jump about between reads to show that a remembered place is never
 * trusted wrongly. Later cases write records by hand and compare the list reader with the general
 * element reader.
 */
#include "framework/core/ParamValues.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using VX::ParamDescriptor;
using VX::ParamDescriptors;
using VX::ParamRange;
using VX::ParamRanges;
using VX::ParamValue;
using VX::ParamValues;
using VX::Variant;
namespace Tag = VX::VariantTag;
namespace Result = VX::ParamListResult;

Variant Bytes(std::vector<std::uint8_t> bytes)
{
    Variant v;
    v.SetBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return v;
}

Variant Int32(std::int32_t value)
{
    Variant v;
    v.SetInt32(value);
    return v;
}

// Copies out the content of a Variant without the record header of the Variant itself; headers of
// nested records are included. Null data gives an empty vector.
std::vector<std::uint8_t> Payload(const Variant& v)
{
    std::uint32_t size = 0;
    const std::uint8_t* data = v.GetData(size);
    return data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>();
}

TEST(ParamValues, a_new_list_is_empty)
{
    const ParamValues values;
    EXPECT_EQ(values.GetType(), Tag::Array);
    EXPECT_EQ(values.GetSize(), 0u);
    EXPECT_EQ(values.GetCount(), 0u);
    // The outputs start with other contents so that the checks below prove a failed read clears
    // them: the id becomes -1 and both Variants become empty.
    Variant value = Int32(1);
    std::int32_t id = 5;
    Variant qualifier = Int32(1);
    EXPECT_EQ(values.GetAt(0, value, id, qualifier), Result::NoEntry);
    EXPECT_EQ(id, -1);
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_TRUE(qualifier.IsEmpty());
    EXPECT_EQ(ParamRanges().GetCount(), 0u);
    EXPECT_EQ(ParamDescriptors().GetCount(), 0u);
}

TEST(ParamValues, descriptor_entry_is_id_then_qualifier)
{
    Variant entry;
    ParamValues::PackDescriptor(ParamDescriptor(7), entry);
    // Each record starts with a 12-byte header whose first field is the full record size. The id
    // record is 12 + 4 = 16 bytes long, and the empty qualifier is a bare header of 12.
    const std::vector<std::uint8_t> expected = {
        16, 0, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, //
        12, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,             //
    };
    EXPECT_EQ(entry.GetType(), Tag::Array);
    EXPECT_EQ(Payload(entry), expected);

    ParamDescriptors list;
    const ParamDescriptor one(7);
    ASSERT_EQ(list.SetFromDescriptors(&one, 1), S_OK);
    // The list wraps the same 28 bytes in one more header, so the entry record states a size of 12
    // + 28 = 40.
    std::vector<std::uint8_t> whole = {40, 0, 0, 0, 1, 0, 0, 0, 16, 0, 0, 0};
    whole.insert(whole.end(), expected.begin(), expected.end());
    EXPECT_EQ(Payload(list), whole);
}

TEST(ParamValues, value_entry_puts_the_value_first)
{
    ParamValues list;
    ASSERT_EQ(list.SetFromDescriptor(ParamDescriptor(12), Bytes({0x7F})), S_OK);
    ASSERT_EQ(list.GetCount(), 1u);
    Variant entry;
    list.GetPackedElement(0, entry);
    // A value entry has three elements: value, id and qualifier. A descriptor entry has only the
    // last two, which is how the readers can tell the kinds apart.
    ASSERT_EQ(entry.GetPackedCount(), 3u);
    Variant first;
    entry.GetPackedElement(0, first);
    EXPECT_EQ(first, Bytes({0x7F}));
    Variant second;
    entry.GetPackedElement(1, second);
    EXPECT_EQ(second, Int32(12));
}

TEST(ParamValues, value_lists_read_back_in_order)
{
    Variant qualifier;
    qualifier.SetString("sub");
    // The entries cover an id of 0, a string qualifier, and a negative id with an empty value,
    // which must come back as an entry and not as a missing one.
    const ParamValue values[] = {
        {ParamDescriptor(0), Bytes({1})},
        {ParamDescriptor(83, qualifier), Bytes({1, 2, 3, 4, 5, 6})},
        {ParamDescriptor(-8), Variant()},
    };
    ParamValues list;
    ASSERT_EQ(list.SetFromParamValueArray(values, 3), S_OK);
    ASSERT_EQ(list.GetCount(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i)
    {
        Variant value;
        std::int32_t id = 0;
        Variant q;
        EXPECT_EQ(list.GetAt(i, value, id, q), S_OK);
        EXPECT_EQ(id, values[i].descriptor.id);
        EXPECT_EQ(q, values[i].descriptor.qualifier);
        EXPECT_EQ(value, values[i].value);
    }

    // Both a null array and a count of 0 are refused. The copy shows that the refusal happens
    // without disturbing the entries already there.
    const ParamValues before = list;
    EXPECT_EQ(list.SetFromParamValueArray(nullptr, 3), Result::NoEntry);
    EXPECT_EQ(list.SetFromParamValueArray(values, 0), Result::NoEntry);
    EXPECT_EQ(list, before);
}

// Reads resume from the last entry found; any order and any change of the list must still
// read the right entry.
TEST(ParamValues, reads_in_any_order_and_after_changes_find_the_right_entry)
{
    // Builds count entries with ids rising from base and values of 1 to 5 bytes. With base 100 the
    // first value has 1 + 100 % 5 = 1 byte; with base 203 it has 1 + 203 % 5 = 4.
    auto program = [](std::int32_t base, std::uint32_t count) {
        std::vector<ParamValue> values(count);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            values[i].descriptor.id = base + static_cast<std::int32_t>(i);
            // Entries of different sizes, so a stale place would land inside a record.
            values[i].value = Bytes(std::vector<std::uint8_t>(1 + (i + base) % 5, static_cast<std::uint8_t>(i)));
        }
        return values;
    };
    // Folds result and id into one number. A failed read gives -99, which is no id used here, and
    // an id the reader never wrote would show as -2.
    auto idAt = [](const ParamValues& list, std::uint32_t index) {
        Variant value, qualifier;
        std::int32_t id = -2;
        return list.GetAt(index, value, id, qualifier) == S_OK ? id : -99;
    };

    const auto first = program(100, 20);
    ParamValues list;
    ASSERT_EQ(list.SetFromParamValueArray(first.data(), 20), S_OK);
    // The order mixes steps forward, a jump to the end, steps back, the same index twice and a
    // return to the start, so the remembered place is used, repeated and given up.
    for (std::uint32_t i : {0u, 1u, 2u, 7u, 19u, 3u, 3u, 18u, 0u, 12u})
        EXPECT_EQ(idAt(list, i), 100 + static_cast<std::int32_t>(i)) << i;
    EXPECT_EQ(idAt(list, 20), -99);

    // Same count, other sizes: the place found before means nothing in the new data.
    EXPECT_EQ(idAt(list, 13), 113);
    // The first 13 values take 36 bytes in the old data and 40 in the new, so entry 13 now starts
    // 4 bytes later. A place kept from the read above would point into the middle of a record.
    const auto second = program(203, 20);
    ASSERT_EQ(list.SetFromParamValueArray(second.data(), 20), S_OK);
    for (std::uint32_t i : {14u, 17u, 4u, 19u})
        EXPECT_EQ(idAt(list, i), 203 + static_cast<std::int32_t>(i)) << i;

    // Copies and assignments read their own data from the start.
    const ParamValues copy = list;
    // The source list was last read at index 19. The copy must reach its own entry 19, with id 203
    // + 19 = 222, from its own bytes.
    EXPECT_EQ(idAt(copy, 19), 222);
    ParamValues other;
    ASSERT_EQ(other.SetFromParamValueArray(first.data(), 20), S_OK);
    // Leaves a remembered place at index 18 in the old data, so the assignment that follows has
    // something stale to discard: the same index must change from 118 to 203 + 18 = 221.
    EXPECT_EQ(idAt(other, 18), 118);
    other = list;
    EXPECT_EQ(idAt(other, 18), 221);
    EXPECT_EQ(idAt(other, 2), 205);

    // A shorter list: a place past its end is not used.
    EXPECT_EQ(idAt(list, 19), 222);
    // Shrinks the list from 20 entries to 3 right after index 19 was read. That index must now
    // fail instead of answering from the old place, while index 2 still gives 102.
    ASSERT_EQ(list.SetFromParamValueArray(first.data(), 3), S_OK);
    EXPECT_EQ(idAt(list, 19), -99);
    EXPECT_EQ(idAt(list, 2), 102);

    ParamDescriptors descriptors;
    std::vector<ParamDescriptor> ids;
    for (std::int32_t i = 0; i < 10; ++i)
        ids.emplace_back(i * 3);
    ASSERT_EQ(descriptors.SetFromDescriptors(ids.data(), 10), S_OK);
    // Descriptor lists get the same treatment, starting at the last entry and then going back.
    // Index 9 must give id 27 and index 2 must give 6.
    for (std::uint32_t i : {9u, 2u, 3u, 8u})
    {
        std::int32_t id = -2;
        Variant qualifier;
        EXPECT_EQ(descriptors.GetParamValueAt(i, id, qualifier), S_OK);
        EXPECT_EQ(id, static_cast<std::int32_t>(i) * 3);
    }
}

TEST(ParamValues, descriptor_and_range_lists_read_back)
{
    Variant qualifier;
    qualifier.SetUInt8(2);
    const ParamDescriptor descriptors[] = {ParamDescriptor(5), ParamDescriptor(9, qualifier)};
    ParamDescriptors dlist;
    ASSERT_EQ(dlist.SetFromDescriptors(descriptors, 2), S_OK);
    ASSERT_EQ(dlist.GetCount(), 2u);
    std::int32_t id = 0;
    Variant q;
    EXPECT_EQ(dlist.GetParamValueAt(1, id, q), S_OK);
    EXPECT_EQ(id, 9);
    EXPECT_EQ(q, qualifier);

    // The second range starts at a negative id, so the sign has to survive packing.
    const ParamRange ranges[] = {{0, 84}, {-256, 3}};
    ParamRanges rlist;
    ASSERT_EQ(rlist.SetRanges(ranges, 2), S_OK);
    ParamRange range;
    EXPECT_EQ(rlist.GetRangeAt(1, range), S_OK);
    EXPECT_EQ(range.firstId, -256);
    EXPECT_EQ(range.count, 3);

    // Copies taken before the refused calls, to show that neither a null array nor a count of 0
    // alters an existing list.
    const ParamDescriptors dbefore = dlist;
    const ParamRanges rbefore = rlist;
    EXPECT_EQ(dlist.SetFromDescriptors(nullptr, 1), Result::NoEntry);
    EXPECT_EQ(rlist.SetRanges(ranges, 0), Result::NoEntry);
    EXPECT_EQ(dlist, dbefore);
    EXPECT_EQ(rlist, rbefore);
}

TEST(ParamValues, readers_refuse_missing_and_misshapen_entries)
{
    ParamValues values;
    values.SetFromDescriptor(ParamDescriptor(1), Bytes({1}));
    ParamDescriptors descriptors;
    const ParamDescriptor d(4);
    descriptors.SetFromDescriptors(&d, 1);
    Variant notAList = Int32(3);
    Variant shortList;
    // Four bytes cannot hold even one 12-byte record header, so this array counts as having no
    // entries and index 0 is missing rather than misshapen.
    shortList.SetTyped(Tag::Array, "\x0C\x00\x00\x00", 4);
    // The index is valid here, but the element found is a plain number, so the answer is
    // WrongShape and not NoEntry.
    Variant flatList; // entries that are not arrays
    const Variant plain[] = {Int32(1), Int32(2)};
    flatList.SetValues(plain, 2);

    struct Case
    {
        const char* name;
        // A reference to the base part, so the lists above are neither copied nor converted.
        const Variant& list;
        std::uint32_t index;
        VXRESULT asValues;      // GetAt
        VXRESULT asDescriptors; // GetParamValueAt
        // The descriptor list also succeeds here: the range reader is content with an entry of two
        // elements, and a descriptor entry has two. A value entry has three and is refused.
        VXRESULT asRanges;      // GetRangeAt
    } cases[] = {
        {"value list", values, 0, S_OK, Result::WrongShape, Result::WrongShape},
        {"past the end", values, 1, Result::NoEntry, Result::NoEntry, Result::NoEntry},
        {"descriptor list", descriptors, 0, Result::WrongShape, S_OK, S_OK},
        {"not a list", notAList, 0, Result::NoEntry, Result::NoEntry, Result::NoEntry},
        {"four-byte list", shortList, 0, Result::NoEntry, Result::NoEntry, Result::NoEntry},
        {"entries not arrays", flatList, 1, Result::WrongShape, Result::WrongShape, Result::WrongShape},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParamValues asValues;
        // Assigning through the base class puts arbitrary data into the list without going through
        // its builders. The same is done for the other two list types, so three readers see
        // identical bytes.
        static_cast<Variant&>(asValues) = c.list;
        Variant value = Int32(9);
        std::int32_t id = 9;
        Variant qualifier = Int32(9);
        EXPECT_EQ(asValues.GetAt(c.index, value, id, qualifier), c.asValues);
        if (c.asValues != S_OK)
        {
            EXPECT_EQ(id, -1);
            EXPECT_TRUE(value.IsEmpty());
            EXPECT_TRUE(qualifier.IsEmpty());
        }

        ParamDescriptors asDescriptors;
        static_cast<Variant&>(asDescriptors) = c.list;
        id = 9;
        qualifier = Int32(9);
        EXPECT_EQ(asDescriptors.GetParamValueAt(c.index, id, qualifier), c.asDescriptors);
        if (c.asDescriptors != S_OK)
        {
            EXPECT_EQ(id, -1);
            EXPECT_TRUE(qualifier.IsEmpty());
        }

        ParamRanges asRanges;
        static_cast<Variant&>(asRanges) = c.list;
        ParamRange range{9, 9};
        EXPECT_EQ(asRanges.GetRangeAt(c.index, range), c.asRanges);
        if (c.asRanges != S_OK)
        {
            // A refused range read resets both fields, leaving a count of 0 so that the range
            // covers no ids.
            EXPECT_EQ(range.firstId, -1);
            EXPECT_EQ(range.count, 0);
        }
    }
}

// Raw records, to build entries the list builders never write.
std::vector<std::uint8_t> Record(std::uint32_t version, std::uint32_t code, std::vector<std::uint8_t> payload)
{
    // Writes three header fields and then the payload. The first field counts the header too, so a
    // payload of 3 bytes gives a size of 15.
    std::vector<std::uint8_t> out;
    // Each field goes out lowest byte first, so 15 becomes 15, 0, 0, 0 whatever the byte order of
    // the machine.
    for (const std::uint32_t field : {12 + static_cast<std::uint32_t>(payload.size()), version, code})
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<std::uint8_t>(field >> shift));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::vector<std::uint8_t> Joined(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    // Joins the parts with nothing in between and adds no header, so it can also build content
    // with stray bytes or false sizes.
    std::vector<std::uint8_t> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Every entry shape reads as its elements do one by one, whatever the outputs held before.
TEST(ParamValues, entries_of_any_shape_read_as_their_elements)
{
    const auto bytes = Record(1, Tag::Bytes, {1, 2, 3});
    const auto id = Record(1, Tag::Int32, {7, 0, 0, 0});
    const auto none = Record(1, Tag::Empty, {});
    // Wraps the elements in an array record whose own size is right even if the elements inside
    // are malformed.
    const auto entry = [](std::initializer_list<std::vector<std::uint8_t>> elements) {
        return Record(1, Tag::Array, Joined(elements));
    };
    struct Case
    {
        const char* name;
        // The full record, header included, so that the header itself can be wrong. One entry
        // states 200 bytes where only 55 are present, and one value record states 60 where it has
        // 13.
        std::vector<std::uint8_t> entry;
    } cases[] = {
        {"bytes, Int32 id, no qualifier", entry({bytes, id, none})},
        {"Int8 id", entry({bytes, Record(1, Tag::Int8, {0xF9}), none})},
        {"UInt32 id", entry({bytes, Record(1, Tag::UInt32, {0xFF, 0xFF, 0xFF, 0xFF}), none})},
        {"Float id", entry({bytes, Record(1, Tag::Float, {0, 0, 0x20, 0x40}), none})},
        {"Int32 id of the wrong width", entry({bytes, Record(1, Tag::Int32, {7, 0}), none})},
        {"id of an unknown version", entry({bytes, Record(2, Tag::Int32, {7, 0, 0, 0}), none})},
        {"old-code headers", entry({Record(0, 8, {1, 2, 3}), Record(0, 2, {7, 0, 0, 0}), Record(0, 0, {})})},
        {"Int32 qualifier", entry({bytes, id, Record(1, Tag::Int32, {3, 0, 0, 0})})},
        {"empty qualifier with a payload", entry({bytes, id, Record(1, Tag::Empty, {1})})},
        {"empty array qualifier", entry({bytes, id, Record(1, Tag::Array, {})})},
        {"no bytes", entry({Record(1, Tag::Bytes, {}), id, none})},
        {"string value", entry({Record(1, Tag::String, {'a', 0}), id, none})},
        {"Int32 value", entry({Record(1, Tag::Int32, {1, 2, 3, 4}), id, none})},
        {"two elements", entry({bytes, id})},
        {"four elements", entry({bytes, id, none, none})},
        {"a stray tail", entry({bytes, id, none, {0xAA, 0xBB, 0xCC}})},
        {"one element and a short tail", Record(1, Tag::Array, Joined({bytes, {0, 0, 0}}))},
        {"entry overrunning the list", Joined({{200, 0, 0, 0, 1, 0, 0, 0, 16, 0, 0, 0}, bytes, id, none})},
        {"value record overrunning", entry({{60, 0, 0, 0, 1, 0, 0, 0, 14, 0, 0, 0, 1}, id, none})},
        {"entry of an old code", Record(0, 10, Joined({bytes, id, none}))},
        {"entry not an array", Record(1, Tag::Bytes, Joined({bytes, id, none}))},
    };
    Variant wideBytes;
    wideBytes.SetBytes(nullptr, 40);
    Variant text;
    text.SetString("old");
    Variant array;
    array.SetValues(&text, 1);
    // Outputs of several types and sizes, so that anything left over from an earlier value would
    // show up in the comparisons.
    const Variant priors[] = {Variant(), Int32(5), Bytes({9, 9, 9, 9, 9, 9}), wideBytes, text, array};

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The odd entry follows a usual one, so it is also found from the last place read.
        const auto payload = Joined({entry({bytes, id, none}), c.entry});
        ParamValues list;
        ASSERT_EQ(list.SetTyped(Tag::Array, payload.data(), static_cast<std::uint32_t>(payload.size())), Tag::Array);

        Variant expectedEntry;
        list.GetPackedElement(1, expectedEntry);
        // The expectation comes from the general element reader: fewer than two records means the
        // entry is missing, an array of exactly three elements is good, and anything else has the
        // wrong shape. So entries of two or four elements are refused.
        const VXRESULT expectedResult = list.GetPackedCount() < 2 ? Result::NoEntry
                                        : expectedEntry.GetType() == Tag::Array && expectedEntry.GetPackedCount() == 3
                                            ? S_OK
                                            : Result::WrongShape;
        Variant expectedValue;
        Variant idElement;
        Variant expectedQualifier;
        // These are compared only when the entry has the right shape; for the refused ones the
        // loop stops after checking that the outputs were reset.
        expectedEntry.GetPackedElement(0, expectedValue);
        expectedEntry.GetPackedElement(1, idElement);
        expectedEntry.GetPackedElement(2, expectedQualifier);

        for (const Variant& prior : priors)
        {
            // With 0, the usual entry is read first, which sets the place to continue from but
            // also overwrites the prior contents. With 1, that read is skipped, so the odd entry
            // meets the prior contents directly. Both passes are needed.
            for (const std::uint32_t first : {0u, 1u})
            {
                Variant value = prior;
                Variant qualifier = prior;
                std::int32_t readId = 99;
                if (first == 0)
                    list.GetAt(0, value, readId, qualifier);
                const VXRESULT result = list.GetAt(1, value, readId, qualifier);
                EXPECT_EQ(result, expectedResult);
                if (expectedResult != S_OK)
                {
                    EXPECT_TRUE(value.IsEmpty());
                    EXPECT_TRUE(qualifier.IsEmpty());
                    EXPECT_EQ(readId, -1);
                    continue;
                }
                EXPECT_EQ(value.GetType(), expectedValue.GetType());
                EXPECT_EQ(value.GetSize(), expectedValue.GetSize());
                EXPECT_EQ(value, expectedValue);
                // The id is whatever GetInt32 makes of the element. An id of another type, width
                // or version therefore does not make the read fail; it only has to convert as the
                // element does on its own.
                EXPECT_EQ(readId, idElement.GetInt32());
                EXPECT_EQ(qualifier, expectedQualifier);
            }
        }
    }

    // The usual shape, spelled out rather than taken from the element reader.
    ParamValues list;
    const auto usual = entry({bytes, id, none});
    list.SetTyped(Tag::Array, usual.data(), static_cast<std::uint32_t>(usual.size()));
    Variant value = text;
    Variant qualifier = Int32(1);
    std::int32_t readId = 0;
    ASSERT_EQ(list.GetAt(0, value, readId, qualifier), S_OK);
    EXPECT_EQ(value, Bytes({1, 2, 3}));
    EXPECT_EQ(readId, 7);
    EXPECT_TRUE(qualifier.IsEmpty());
}

TEST(ParamValues, an_output_may_be_the_list_itself)
{
    ParamValues list;
    list.SetFromDescriptor(ParamDescriptor(3), Bytes({0x11, 0x22}));
    std::int32_t id = 0;
    Variant qualifier;
    // The value output is the list being read, so storing the value replaces the very bytes the
    // entry came from. The id and qualifier must still come out right.
    EXPECT_EQ(list.GetAt(0, list, id, qualifier), S_OK);
    // After the read the object holds plain bytes and is no longer a list, so it is compared as a
    // Variant.
    EXPECT_EQ(static_cast<const Variant&>(list), Bytes({0x11, 0x22}));
    EXPECT_EQ(id, 3);
}

} // namespace
