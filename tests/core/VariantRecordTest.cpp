/*
 * Pins the byte format that Variant::WriteRecord produces and Variant::ReadRecord accepts: a
 * 12-byte header of total size, version and type, each a little-endian 32-bit number, followed by
 * the payload. Record builds such bytes by hand and Written captures what the writer produces, so
 * the two can be compared directly. The tests cover the round trip, short output buffers, version
 * 0 type codes, malformed input, and a source that lies inside the target.
 */
#include "framework/core/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace
{

using VX::Variant;
namespace Tag = VX::VariantTag;
using Bytes = std::vector<std::uint8_t>;

Variant Made(const std::function<void(Variant&)>& set)
{
    Variant v;
    set(v);
    return v;
}

Variant Text(const char* text)
{
    Variant v;
    v.SetString(text);
    return v;
}

// A sizeField of 0 means the true size, 12 plus the payload. Another value goes into the header as
// it stands, without changing how many bytes follow, which is how the rows with a wrong size are
// made.
Bytes Record(std::uint32_t version, std::uint32_t type, const Bytes& data, std::uint32_t sizeField = 0)
{
    const std::uint32_t size = sizeField ? sizeField : static_cast<std::uint32_t>(12 + data.size());
    Bytes r;
    // The header order is size, version, type, lowest byte first. Shifting gives the same bytes on
    // hosts of either byte order.
    for (std::uint32_t field : {size, version, type})
        for (int i = 0; i < 4; ++i)
            r.push_back(static_cast<std::uint8_t>(field >> (8 * i)));
    r.insert(r.end(), data.begin(), data.end());
    return r;
}

// Returns just the bytes the writer reports. On failure the result is empty, which cannot match an
// expected record, as even the shortest has 12 bytes. The 0xCD fill makes a counted but unwritten
// byte stand out.
Bytes Written(const Variant& v)
{
    Bytes out(64 * 1024, 0xCD);
    const VXRESULT n = Variant::WriteRecord(v, out.data(), static_cast<std::uint32_t>(out.size()));
    if (n < 0)
        return {};
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// The "uint8 7" row spells out all 13 bytes and so checks the header without relying on Record.
// Strings carry their terminating zero, which makes the empty string a one-byte payload, while an
// empty array has none.
TEST(VariantRecord, every_kind_is_written_byte_exact_and_reads_back)
{
    const Variant inner = Made([](Variant& v) {
        Variant values[2];
        values[0].SetInt32(5);
        values[1].SetBool(true);
        v.SetValues(values, 2);
    });
    struct Case
    {
        const char* name;
        Variant value;
        Bytes record;
    } cases[] = {
        {"empty", Variant(), Record(1, 0, {})},
        {"bool", Made([](Variant& v) { v.SetBool(true); }), Record(1, 1, {1})},
        {"int8", Made([](Variant& v) { v.SetInt8(-2); }), Record(1, 2, {0xFE})},
        {"uint8 7", Made([](Variant& v) { v.SetUInt8(7); }), {0x0D, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 7}},
        {"int16", Made([](Variant& v) { v.SetInt16(-2); }), Record(1, 4, {0xFE, 0xFF})},
        {"uint16", Made([](Variant& v) { v.SetUInt16(0x1234); }), Record(1, 5, {0x34, 0x12})},
        {"int32", Made([](Variant& v) { v.SetInt32(0x01020304); }), Record(1, 6, {4, 3, 2, 1})},
        {"uint32", Made([](Variant& v) { v.SetUInt32(0xA0B0C0D0u); }), Record(1, 7, {0xD0, 0xC0, 0xB0, 0xA0})},
        {"float 1.0", Made([](Variant& v) { v.SetFloat(1.0f); }), Record(1, 8, {0, 0, 0x80, 0x3F})},
        {"double 1.0", Made([](Variant& v) { v.SetDouble(1.0); }), Record(1, 9, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
        {"int64", Made([](Variant& v) { v.SetInt64(-2); }),
         Record(1, 10, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"uint64", Made([](Variant& v) { v.SetUInt64(0x0102030405060708ull); }),
         Record(1, 11, {8, 7, 6, 5, 4, 3, 2, 1})},
        {"bytes", Made([](Variant& v) { v.SetBytes("\x10\x20\x30", 3); }), Record(1, 14, {0x10, 0x20, 0x30})},
        {"string with its zero", Text("abc"), Record(1, 15, {'a', 'b', 'c', 0})},
        {"empty string", Text(""), Record(1, 15, {0})},
        {"empty array", Made([](Variant& v) { v.SetValues(nullptr, 0); }), Record(1, 16, {})},
        {"nested array", inner, [] {
             // The payload of an array is the records of its elements: 16 bytes for the int32 and
             // 13 for the bool, so the outer size field is 12 + 29 = 41.
             Bytes r = Record(1, 6, {5, 0, 0, 0});
             Bytes b = Record(1, 1, {1});
             r.insert(r.end(), b.begin(), b.end());
             return Record(1, 16, r);
         }()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Written(c.value), c.record);
        // Starting from a text proves that reading replaces the old value, even when the record
        // holds an empty one.
        Variant back = Text("stale");
        EXPECT_EQ(Variant::ReadRecord(back, c.record.data(), static_cast<std::uint32_t>(c.record.size())), S_OK);
        EXPECT_EQ(back, c.value);
        EXPECT_EQ(back.GetType(), c.value.GetType());
    }
}

TEST(VariantRecord, writer_needs_room_for_the_whole_record)
{
    Variant v;
    v.SetInt32(1);
    // An int32 record takes 12 + 4 = 16 bytes. With room for 15 the writer must fail before
    // touching the buffer, which the 0xCD fill shows.
    Bytes out(16, 0xCD);
    EXPECT_EQ(Variant::WriteRecord(v, out.data(), 15), E_FAIL);
    EXPECT_EQ(out, Bytes(16, 0xCD));
    EXPECT_EQ(Variant::WriteRecord(v, nullptr, 100), E_FAIL);
    EXPECT_EQ(Variant::WriteRecord(v, out.data(), 16), 16);
    // Even an empty value needs its whole header, so 11 bytes are too few.
    EXPECT_EQ(Variant::WriteRecord(Variant(), out.data(), 11), E_FAIL);
}

// Version 0 numbers its types differently: code 2 is int32 there but int8 in version 1. E_FAIL
// alone does not say what the target holds afterwards. A record refused outright leaves it as it
// was, an int32 with two bytes empties it, and a reference type stores a byte copy and still
// reports failure. The last column records this for each row.
TEST(VariantRecord, reader_accepts_old_codes_and_refuses_what_it_does_not_know)
{
    const Variant keep = Text("keep");
    const Variant empty;
    const Variant int32Five = Made([](Variant& v) { v.SetInt32(5); });
    const Variant copy3 = Made([](Variant& v) { v.SetBytes("\x01\x02\x03", 3); });
    struct Case
    {
        const char* name;
        Bytes record;
        std::uint32_t available; // 0: the record's own length
        VXRESULT result;
        Variant after;
    } cases[] = {
        {"v0 code 0 empty", Record(0, 0, {}), 0, S_OK, empty},
        {"v0 code 1 bool", Record(0, 1, {1}), 0, S_OK, Made([](Variant& v) { v.SetBool(true); })},
        {"v0 code 2 int32", Record(0, 2, {5, 0, 0, 0}), 0, S_OK, int32Five},
        {"v0 code 3 int64", Record(0, 3, {5, 0, 0, 0, 0, 0, 0, 0}), 0, S_OK,
         Made([](Variant& v) { v.SetInt64(5); })},
        {"v0 code 4 float", Record(0, 4, {0, 0, 0x80, 0x3F}), 0, S_OK, Made([](Variant& v) { v.SetFloat(1.0f); })},
        {"v0 code 5 double", Record(0, 5, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}), 0, S_OK,
         Made([](Variant& v) { v.SetDouble(1.0); })},
        {"v0 code 8 bytes", Record(0, 8, {1, 2, 3}), 0, S_OK, copy3},
        {"v0 code 9 string", Record(0, 9, {'h', 'i', 0}), 0, S_OK, Text("hi")},
        {"v0 code 10 empty array", Record(0, 10, {}), 0, S_OK, Made([](Variant& v) { v.SetValues(nullptr, 0); })},
        {"v0 code 11", Record(0, 11, {1}), 0, E_FAIL, keep},
        {"v1 type 17", Record(1, 17, {1}), 0, E_FAIL, keep},
        {"v1 type all ones", Record(1, 0xFFFFFFFFu, {1}), 0, E_FAIL, keep},
        {"version 2", Record(2, 6, {5, 0, 0, 0}), 0, E_FAIL, keep},
        {"int32 with two bytes", Record(1, 6, {5, 0}), 0, E_FAIL, empty},
        {"byte reference comes back as a copy", Record(1, 12, {1, 2, 3}), 0, E_FAIL, copy3},
        {"v0 data reference likewise", Record(0, 7, {1, 2, 3}), 0, E_FAIL, copy3},
        {"empty byte buffer", Record(1, 14, {}), 0, E_FAIL, keep},
        {"empty int32", Record(1, 6, {}), 0, E_FAIL, keep},
        {"data for an empty value", Record(1, 0, {1}), 0, E_FAIL, keep},
        {"string cut at its first zero", Record(1, 15, {'a', 0, 'b', 0}), 0, S_OK, Text("a")},
        {"string without a zero", Record(1, 15, {'a', 'b', 'c'}), 0, E_FAIL, keep},
        {"array payload is opaque", Record(1, 16, {9, 9, 9}), 0, S_OK,
         Made([](Variant& v) { v.SetTyped(Tag::Array, "\x09\x09\x09", 3); })},
        {"size field past the available bytes", Record(1, 6, {5, 0, 0, 0}), 15, E_FAIL, keep},
        {"fewer than 12 bytes", Record(1, 0, {}), 11, E_FAIL, keep},
        {"size field below the header", Record(1, 0, {}, 4), 0, E_FAIL, keep},
        {"size field all ones", Record(1, 16, {}, 0xFFFFFFFFu), 0, E_FAIL, keep},
        {"later bytes are not part of the record", [] {
             // The size field says 16 while 18 bytes are available, so the two extra bytes must be
             // ignored and not refused.
             Bytes r = Record(1, 6, {5, 0, 0, 0});
             r.insert(r.end(), {0xEE, 0xEE});
             return r;
         }(),
         0, S_OK, int32Five},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row starts from the same text, so an untouched target can be told from one that was
        // cleared.
        Variant target = keep;
        const std::uint32_t available = c.available ? c.available : static_cast<std::uint32_t>(c.record.size());
        EXPECT_EQ(Variant::ReadRecord(target, c.record.data(), available), c.result);
        EXPECT_EQ(target, c.after);
    }
    Variant target = keep;
    // A null source fails whatever length is claimed, and the target keeps its value.
    EXPECT_EQ(Variant::ReadRecord(target, nullptr, 100), E_FAIL);
    EXPECT_EQ(target, keep);
}

// The source pointer lies inside the payload that the read replaces, so the bytes must be taken
// before the old block is released or overwritten. The array holds one record of 12 + 7 = 19
// bytes, "inside" with its zero, and becomes that text.
TEST(VariantRecord, reader_may_read_from_the_targets_own_payload)
{
    Variant element = Text("inside");
    Variant list;
    list.SetValues(&element, 1);
    std::uint32_t size = 0;
    const std::uint8_t* data = list.GetData(size);
    EXPECT_EQ(Variant::ReadRecord(list, data, size), S_OK);
    EXPECT_EQ(list, element);
}

} // namespace
