/*
 * Pins the behaviour of the plain Variant: conversions between kinds, access to the stored bytes,
 * ownership of payloads, equality, ordering and packed arrays. Short factories such as I32, Bytes,
 * Text and ArrayOf build the values, and most tests run them through tables of expected results.
 * RawArray and StoredBool go through SetTyped to store bytes the ordinary setters would not
 * produce. Arrays are kept as a run of records, each with a 12-byte header of size, version and
 * type, so the packing and ordering tests depend on that layout.
 */
#include "framework/core/Variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace
{

using VX::Variant;
namespace Tag = VX::VariantTag;

// The setter is a template argument, so each instance is an ordinary function taking just the
// value. T is named explicitly, and a literal therefore converts to the setter's type before the
// call.
template <class T, std::int32_t (Variant::*Setter)(T)>
Variant Make(T value)
{
    Variant v;
    (v.*Setter)(value);
    return v;
}

Variant Bytes(std::vector<std::uint8_t> bytes)
{
    Variant v;
    v.SetBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return v;
}

Variant Text(const char* text)
{
    Variant v;
    v.SetString(text);
    return v;
}

// Takes the elements by value, so a test may write a = ArrayOf({a}) without the source changing
// during packing.
Variant ArrayOf(std::vector<Variant> values)
{
    Variant v;
    v.SetValues(values.data(), static_cast<std::uint32_t>(values.size()));
    return v;
}

// Stores the bytes under the array tag as they are, which allows payloads with broken records.
Variant RawArray(std::vector<std::uint8_t> payload)
{
    Variant v;
    v.SetTyped(Tag::Array, payload.data(), static_cast<std::uint32_t>(payload.size()));
    return v;
}

// Keeps the given byte, so a bool can hold 5 and not just 0 or 1.
Variant StoredBool(std::uint8_t byte)
{
    Variant v;
    v.SetTyped(Tag::Bool, &byte, 1);
    return v;
}

const auto I8 = Make<std::int8_t, &Variant::SetInt8>;
const auto U8 = Make<std::uint8_t, &Variant::SetUInt8>;
const auto I16 = Make<std::int16_t, &Variant::SetInt16>;
const auto U16 = Make<std::uint16_t, &Variant::SetUInt16>;
const auto I32 = Make<std::int32_t, &Variant::SetInt32>;
const auto U32 = Make<std::uint32_t, &Variant::SetUInt32>;
const auto F32 = Make<float, &Variant::SetFloat>;
const auto F64 = Make<double, &Variant::SetDouble>;
const auto I64 = Make<std::int64_t, &Variant::SetInt64>;
const auto U64 = Make<std::uint64_t, &Variant::SetUInt64>;

constexpr std::uint64_t kAllOnes = ~0ull;

// Narrowing keeps the low bits: int32 -70000 gives int8 -112 and, with 65536 added, int16 -4464.
// Reals round halves away from zero, so 2.5 gives 3, yet bool tests the value itself, so 0.49 is
// true. A bool stored as 5 reads as 1 in the 8-bit getters and as 5 in the wider ones. Byte
// buffers are read as little-endian numbers, with missing high bytes taken as zero. Text gives its
// length, and an array gives 0 but is true when it has elements.
TEST(Variant, typed_getters_convert_every_kind_by_the_table)
{
    struct Row
    {
        const char* name;
        Variant value;
        bool b;
        std::int8_t i8;
        std::int16_t i16;
        std::int32_t i32;
        std::int64_t i64;
        std::uint8_t u8;
        std::uint16_t u16;
        std::uint32_t u32;
        std::uint64_t u64;
        double f; // GetFloat, compared after conversion to float
        double d;
    };
    // Shows where the getters part ways: 2^32 + 5 saturates in GetInt32 to 2147483647, while
    // GetUInt32 and the narrower getters take the low bits and give 5.
    const double two32plus5 = 4294967296.0 + 5;
    const Row rows[] = {
        {"empty", Variant(), false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"bool stored 5", StoredBool(5), true, 1, 5, 5, 5, 1, 5, 5, 5, 5, 5},
        {"int8 -1", I8(-1), true, -1, -1, -1, -1, 255, 255, 0xFFFFFFFFu, kAllOnes, -1, -1},
        {"uint8 200", U8(200), true, -56, 200, 200, 200, 200, 200, 200, 200, 200, 200},
        {"int16 -2", I16(-2), true, -2, -2, -2, -2, 254, 0xFFFE, 0xFFFFFFFEu, kAllOnes - 1, -2, -2},
        {"uint16 65535", U16(65535), true, -1, -1, 65535, 65535, 255, 65535, 65535, 65535, 65535, 65535},
        {"int32 -70000", I32(-70000), true, -112, -4464, -70000, -70000, 144, 61072, 4294897296u,
         kAllOnes - 69999, -70000, -70000},
        {"uint32 0x80000001", U32(0x80000001u), true, 1, 1, -2147483647, 2147483649ll, 1, 1, 0x80000001u,
         2147483649ull, 2147483649.0, 2147483649.0},
        {"float 2.5", F32(2.5f), true, 3, 3, 3, 3, 3, 3, 3, 3, 2.5, 2.5},
        {"float -2.5", F32(-2.5f), true, -3, -3, -3, -3, 253, 65533, 0xFFFFFFFDu, kAllOnes - 2, -2.5, -2.5},
        {"float 0.49", F32(0.49f), true, 0, 0, 0, 0, 0, 0, 0, 0, 0.49f, 0.49f},
        {"double 2^32+5", F64(two32plus5), true, 5, 5, 2147483647, 4294967301ll, 5, 5, 5, 4294967301ull,
         two32plus5, two32plus5},
        {"double -0", F64(-0.0), false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"int64 -2", I64(-2), true, -2, -2, -2, -2, 254, 0xFFFE, 0xFFFFFFFEu, kAllOnes - 1, -2, -2},
        {"uint64 max", U64(kAllOnes), true, -1, -1, -1, -1, 255, 65535, 0xFFFFFFFFu, kAllOnes, 18446744073709551615.0,
         18446744073709551615.0},
        {"one byte 5", Bytes({5}), true, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
        {"nine bytes", Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9}), true, 1, 0x0201, 0x04030201, 0x0807060504030201ll, 1,
         0x0201, 0x04030201u, 0x0807060504030201ull, 0x04030201, static_cast<double>(0x0807060504030201ll)},
        {"three bytes", Bytes({0xFF, 0xFF, 0x7F}), true, -1, -1, 0x7FFFFF, 0x7FFFFF, 255, 0xFFFF, 0x7FFFFF, 0x7FFFFF,
         0x7FFFFF, 0x7FFFFF},
        {"no bytes", Bytes({}), false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"text abc", Text("abc"), true, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
        {"empty text", Text(""), false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"array", ArrayOf({I32(7), I32(8)}), true, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"empty array", ArrayOf({}), false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        const Variant& v = r.value;
        EXPECT_EQ(v.GetBool(), r.b);
        EXPECT_EQ(v.GetInt8(), r.i8);
        EXPECT_EQ(v.GetInt16(), r.i16);
        EXPECT_EQ(v.GetInt32(), r.i32);
        EXPECT_EQ(v.GetInt64(), r.i64);
        EXPECT_EQ(v.GetUInt8(), r.u8);
        EXPECT_EQ(v.GetUInt16(), r.u16);
        EXPECT_EQ(v.GetUInt32(), r.u32);
        EXPECT_EQ(v.GetUInt64(), r.u64);
        // The column is a double, so the expectation is narrowed to float first. Otherwise a value
        // such as 2147483649 would not match its rounded float.
        EXPECT_EQ(v.GetFloat(), static_cast<float>(r.f));
        EXPECT_EQ(v.GetDouble(), r.d);
    }
}

TEST(Variant, float_rounding_to_64_bits_happens_in_single_precision)
{
    // 0.49999997f + 0.5f rounds up to 1.0f in single precision, but not in double.
    const Variant v = F32(0.49999997f);
    EXPECT_EQ(v.GetInt64(), 1);
    EXPECT_EQ(v.GetUInt64(), 1u);
    // The 32-bit getter gives 0 for the same value. In double the sum is about 0.99999997, which
    // cuts to 0, so GetInt32 and GetInt64 can differ for one float.
    EXPECT_EQ(v.GetInt32(), 0);
}

TEST(Variant, out_of_range_reals_saturate_instead_of_overflowing)
{
    EXPECT_EQ(F64(1e300).GetInt64(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(F64(-1e300).GetInt64(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(F64(1e300).GetUInt64(), kAllOnes);
    EXPECT_EQ(F64(-1e10).GetInt32(), std::numeric_limits<std::int32_t>::min());
    // NaN has no nearest integer and reads as 0, yet it is not equal to zero and so counts as true
    // below.
    EXPECT_EQ(F64(std::nan("")).GetInt32(), 0);
    EXPECT_TRUE(F64(std::nan("")).GetBool());
}

TEST(Variant, data_and_buffer_expose_value_bytes_by_kind)
{
    // Starts at a value no call here should report, so a getter that fails to set the size is
    // noticed.
    std::uint32_t size = 99;
    const Variant one = Bytes({5});
    const std::uint8_t* data = one.GetData(size);
    ASSERT_EQ(size, 1u);
    EXPECT_EQ(data[0], 5);
    EXPECT_EQ(one.GetBuffer(size), data);
    EXPECT_EQ(size, 1u);

    const Variant word = U16(0x1234);
    data = word.GetData(size);
    ASSERT_EQ(size, 2u);
    EXPECT_EQ(data[0], 0x34); // little-endian on every host
    EXPECT_EQ(data[1], 0x12);

    const Variant text = Text("abc");
    EXPECT_STREQ(text.GetString(), "abc");
    EXPECT_EQ(text.GetSize(), 4u);
    EXPECT_EQ(text.GetBuffer(size), reinterpret_cast<const std::uint8_t*>(text.GetString()));
    EXPECT_EQ(size, 4u);
    // A value that is not text gives null and not an empty string, so callers must check before
    // using the pointer.
    EXPECT_EQ(one.GetString(), nullptr);

    const Variant array = ArrayOf({I32(1)});
    // An array shows its packed records through GetData, here one int32 record of 12 + 4 = 16
    // bytes, but GetBuffer answers null with size 0 for it.
    EXPECT_NE(array.GetData(size), nullptr);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(array.GetBuffer(size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(Variant().GetData(size), nullptr);
    EXPECT_EQ(size, 0u);
}

// Numeric kinds need exactly their own length: Int32 with 2 bytes or Float with 8 leaves the value
// empty. Reference tags are stored as owned Bytes, and tags outside the known range give Empty.
// The returned tag is thus the way to learn whether the data was taken and in what form.
TEST(Variant, SetTyped_answers_the_tag_it_stored)
{
    const std::uint8_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case
    {
        std::int32_t tag;
        std::uint32_t length;
        std::int32_t result;
    } cases[] = {
        {Tag::Bool, 1, Tag::Bool},     {Tag::Int16, 2, Tag::Int16},   {Tag::Int32, 4, Tag::Int32},
        {Tag::Int32, 2, Tag::Empty},   {Tag::Float, 8, Tag::Empty},   {Tag::UInt64, 8, Tag::UInt64},
        {Tag::UInt8, 0, Tag::Empty},   {Tag::ByteRef, 3, Tag::Bytes}, {Tag::DataRef, 3, Tag::Bytes},
        {Tag::Bytes, 3, Tag::Bytes},   {Tag::Array, 8, Tag::Array},   {17, 4, Tag::Empty},
        {-1, 4, Tag::Empty},           {Tag::Empty, 0, Tag::Empty},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tag);
        // Begins with a text so that a refused call is seen to clear the old value and not merely
        // leave it.
        Variant v = Text("previous");
        EXPECT_EQ(v.SetTyped(c.tag, source, c.length), c.result);
        EXPECT_EQ(v.GetType(), c.result);
        if (c.result == Tag::Bytes)
        {
            std::uint32_t size = 0;
            const std::uint8_t* data = v.GetData(size);
            // ASSERT stops here on a wrong size, because the memcmp below reads that many bytes
            // from both sides.
            ASSERT_EQ(size, c.length);
            EXPECT_NE(data, source); // an owned copy, never a reference
            EXPECT_EQ(std::memcmp(data, source, size), 0);
        }
    }

    Variant s;
    EXPECT_EQ(s.SetTyped(Tag::String, "hi", 0), Tag::String); // measures the text itself
    EXPECT_STREQ(s.GetString(), "hi");
}

// A null source with a length reserves the bytes and zeroes them, so the caller can fill them
// through the pointer from GetData.
TEST(Variant, SetBytes_without_source_gives_zeroed_bytes_to_fill)
{
    Variant v;
    EXPECT_EQ(v.SetBytes(nullptr, 6), Tag::Bytes);
    std::uint32_t size = 0;
    std::uint8_t* data = v.GetData(size);
    ASSERT_EQ(size, 6u);
    EXPECT_EQ(std::count(data, data + size, 0), 6);
    data[0] = 0x42;
    // The getter sees the byte written through the pointer, so GetData exposes the stored bytes
    // themselves.
    EXPECT_EQ(v.GetInt8(), 0x42);
}

TEST(Variant, copies_own_their_payload)
{
    Variant source = Bytes({1, 2, 3});
    Variant copy(source);
    std::uint32_t size = 0;
    // Writing through the copy must leave the source alone. A shared block would make both read 9.
    copy.GetData(size)[0] = 9;
    EXPECT_EQ(source.GetInt8(), 1);
    EXPECT_EQ(copy.GetInt8(), 9);

    Variant assigned = Text("x");
    assigned = source;
    EXPECT_EQ(assigned, source);
    EXPECT_NE(assigned.GetData(size), source.GetData(size));

    // Empty owned payloads must not end up with two owners of one block (the sanitizer
    // build catches a double release here).
    for (const Variant& empty : {Bytes({}), ArrayOf({})})
    {
        // Both ways of copying are used, construction and then assignment, since either could
        // share the block by mistake.
        Variant a(empty);
        Variant b;
        b = a;
        EXPECT_EQ(a, empty);
        EXPECT_EQ(b, empty);
        EXPECT_EQ(b.GetSize(), 0u);
    }

    // Self-assignment must not release the payload before it has been copied.
    Variant self = Text("self");
    const Variant& alias = self;
    self = alias;
    EXPECT_STREQ(self.GetString(), "self");
}

// A value set again and again keeps its block while the new payload fits it; what it holds
// is always the new payload, also when that is taken from its own bytes.
TEST(Variant, setting_over_an_owned_payload_gives_exactly_the_new_one)
{
    // Each row sets a first payload, replaces it with a second, then with text, and then assigns
    // the first again. Only the contents and sizes are compared here, so the row names about
    // blocks are not checked by address.
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> first, second;
    } cases[] = {
        {"shorter, same block", {1, 2, 3, 4, 5, 6}, {7}},
        {"longer, same block", {1}, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"longer, new block", {1, 2}, std::vector<std::uint8_t>(40, 0x33)},
        {"shorter, new block", std::vector<std::uint8_t>(40, 0x44), {5, 6}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Variant v = Bytes(c.first);
        EXPECT_EQ(v.SetBytes(c.second.data(), static_cast<std::uint32_t>(c.second.size())), Tag::Bytes);
        EXPECT_EQ(v, Bytes(c.second));
        // The comma operator sets the text first and then reads it back. The size below is 5
        // because the terminating zero is counted.
        EXPECT_STREQ((v.SetString("text"), v.GetString()), "text");
        EXPECT_EQ(v.GetSize(), 5u);
        v = Bytes(c.first);
        EXPECT_EQ(v, Bytes(c.first));
    }
    // Runs the overlapping cases with a short payload and with a longer one, as the two may be
    // stored over differently.
    for (const std::uint32_t length : {6u, 40u})
    {
        std::vector<std::uint8_t> bytes(length);
        for (std::uint32_t i = 0; i < length; ++i)
            bytes[i] = static_cast<std::uint8_t>(i + 1);
        Variant v = Bytes(bytes);
        std::uint32_t size = 0;
        // The source starts one byte into the value's own payload, so 1, 2, 3 and so on must
        // become 2, 3. Releasing or overwriting the old bytes too early would spoil the source.
        v.SetBytes(v.GetData(size) + 1, 2);
        EXPECT_EQ(v, Bytes({2, 3})) << "from its own bytes, " << length;
        Variant text = Text("a longer text than sixteen bytes");
        // Skips "a " at the front. The new text overlaps the old one, and its length must be
        // measured before anything is overwritten.
        text.SetString(text.GetString() + 2);
        EXPECT_STREQ(text.GetString(), "longer text than sixteen bytes");
    }
}

// SetBytes writes short bytes into the block a plain value holds without asking it whether it
// keeps blocks; that holds only while a plain value does, and a value that answers no must
// still see every change.
TEST(Variant, short_bytes_reuse_the_block_only_where_the_value_keeps_blocks)
{
    // The using declaration makes KeepsBlocks callable from this test.
    struct Plain : Variant
    {
        using Variant::KeepsBlocks;
    };
    EXPECT_TRUE(Plain().KeepsBlocks());

    Variant plain = Bytes({1, 2, 3, 4, 5, 6});
    std::uint32_t size = 0;
    const std::uint8_t* block = plain.GetData(size);
    const std::vector<std::uint8_t> sixteen(16, 0x5A);
    plain.SetBytes(sixteen.data(), 16);
    // The address stays the same when six bytes grow to sixteen, so a block made for six already
    // has room for sixteen.
    EXPECT_EQ(plain.GetData(size), block);
    EXPECT_EQ(plain, Bytes(sixteen));

    // Counts the blocks requested and answers no to KeepsBlocks, standing for a derived class that
    // must be told of every change.
    struct Watched : Variant
    {
        int allocations = 0;
        void* Alloc(std::uint32_t n) override
        {
            ++allocations;
            return Variant::Alloc(n);
        }
        bool KeepsBlocks() const override { return false; }
    } watched;
    const std::uint8_t six[] = {1, 2, 3, 4, 5, 6};
    watched.SetBytes(six, 6);
    watched.SetBytes(six, 6);
    // Two sets of equal length need two allocations. Writing into the existing block would leave
    // the count at 1 and bypass the override.
    EXPECT_EQ(watched.allocations, 2);
    EXPECT_EQ(static_cast<const Variant&>(watched), Bytes({1, 2, 3, 4, 5, 6}));
}

// The tag is compared before the contents, so int32 5 and uint32 5 differ despite equal bits.
// Bools compare by stored byte, so 1 and 2 differ although both read as true. Floats compare as
// numbers: NaN differs from itself, and +0 equals -0.
TEST(Variant, equality_needs_the_same_tag_and_contents)
{
    const float nan = std::nanf("");
    struct Case
    {
        const char* name;
        Variant a;
        Variant b;
        bool equal;
    } cases[] = {
        {"two empties", Variant(), Variant(), true},
        {"int32 same", I32(5), I32(5), true},
        {"int32 vs uint32 same bits", I32(5), U32(5), false},
        {"bool stored bytes differ", StoredBool(1), StoredBool(2), false},
        {"float nan", F32(nan), F32(nan), false},
        {"double +0 and -0", F64(0.0), F64(-0.0), true},
        {"bytes same", Bytes({1, 2}), Bytes({1, 2}), true},
        {"bytes differ", Bytes({1, 2}), Bytes({1, 3}), false},
        {"bytes prefix", Bytes({1, 2}), Bytes({1, 2, 0}), false},
        {"bytes vs text same bytes", Bytes({'a', 0}), Text("a"), false},
        {"two empty arrays", ArrayOf({}), ArrayOf({}), true},
        {"arrays", ArrayOf({I32(1), Text("a")}), ArrayOf({I32(1), Text("a")}), true},
        {"two empty byte buffers", Bytes({}), Bytes({}), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        // Checked separately so that the two operators stay exact opposites, also for NaN.
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

// Bytes and text of one kind order by length first: {9} comes before {0, 0} and "zz" before "aaa".
// At equal length, bytes compare unsigned but text signed, so \x80 counts as -128 and precedes
// "a". Arrays compare element by element, and the one that runs out first is smaller. In the row
// with the unreadable element, the second record has version 2 and counts as empty, which sorts
// before int32 1. If the previous element were kept instead, the two arrays would be equal.
TEST(Variant, order_of_keys)
{
    // The largest uint64 becomes this very number when converted to double. Comparing both as
    // doubles would find them equal, but the row expects the integer to be smaller.
    const double big = 18446744073709551616.0; // 2^64
    struct Case
    {
        const char* name;
        Variant a;
        Variant b;
        bool aLess;
        bool bLess;
    } cases[] = {
        {"empties", Variant(), Variant(), false, false},
        {"empty first", Variant(), I8(-100), true, false},
        {"int8 signed", I8(-1), I8(1), true, false},
        {"uint8 unsigned", U8(255), U8(1), false, true},
        {"int32 signed", I32(-5), I32(3), true, false},
        {"uint32 unsigned", U32(0xFFFFFFFFu), U32(1), false, true},
        {"int64 by high then low word", I64(-1), I64(0x100000000ll), true, false},
        {"uint64 unsigned", U64(kAllOnes), U64(1), false, true},
        {"float", F32(1.5f), F32(2.5f), true, false},
        {"bytes shorter first", Bytes({9}), Bytes({0, 0}), true, false},
        {"bytes first difference unsigned", Bytes({0x80}), Bytes({0x01}), false, true},
        {"text shorter first", Text("zz"), Text("aaa"), true, false},
        {"text difference signed", Text("\x80"), Text("a"), true, false},
        {"array element decides", ArrayOf({I32(1), I32(5)}), ArrayOf({I32(1), I32(7)}), true, false},
        {"array runs out first", ArrayOf({I32(1)}), ArrayOf({I32(1), I32(0)}), true, false},
        {"equal arrays", ArrayOf({Text("a")}), ArrayOf({Text("a")}), false, false},
        {"an unreadable element is empty, not the one before it",
         RawArray({16, 0, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 16, 0, 0, 0, 2, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0}),
         ArrayOf({I32(1), I32(1)}), true, false},
        {"mixed small numbers as reals", U8(3), F32(2.5f), false, true},
        {"bool vs int16", StoredBool(1), I16(2), true, false},
        {"negative below any unsigned 64", I32(-1), U64(0), true, false},
        {"int64 vs uint64 exact", I64(std::numeric_limits<std::int64_t>::max()), U64(0x8000000000000000ull), true,
         false},
        {"uint64 exact against a nearby double", U64(0xFFFFFFFFFFFFF800ull), F64(18446744073709549568.0), false, false},
        {"uint64 below a larger double", U64(kAllOnes), F64(big), true, false},
        {"double fraction above an int64", I64(3), F64(3.25), true, false},
        {"double fraction below an int64", I64(-3), F64(-3.25), false, true},
        {"huge negative real below int64", F64(-1e300), I64(std::numeric_limits<std::int64_t>::min()), true, false},
        {"heap against number compares 8 stored bytes", Bytes({1, 2, 3}), I32(0), true, false},
        {"heap against number, longer heap", Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0}), I32(0x7F), false, true},
        {"text against bytes by bytes", Text("b"), Bytes({'a', 0}), false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both directions are checked. Two false results mean the keys are equivalent, and no row
        // expects both to be true, as sorting needs a strict order.
        EXPECT_EQ(c.a < c.b, c.aLess);
        EXPECT_EQ(c.b < c.a, c.bLess);
    }
}

TEST(Variant, nesting_too_deep_to_walk_still_compares)
{
    Variant a = I32(1);
    Variant b = I32(2);
    // Builds two arrays 200 levels deep whose payloads are equally long and differ in a single
    // byte, the low byte of the innermost int32. The order must still come out right, and in one
    // direction only.
    for (int i = 0; i < 200; ++i)
    {
        a = ArrayOf({a});
        b = ArrayOf({b});
    }
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
}

// The three records take 13, 16 and 12 bytes, 41 in all, with no padding between them. A record
// therefore may start at an unaligned offset, as the second does at 13.
TEST(Variant, packing_lays_records_end_to_end)
{
    Variant values[] = {U8(7), I32(-1), Variant()};
    Variant list;
    EXPECT_EQ(list.SetValues(values, 3), Tag::Array);
    const std::vector<std::uint8_t> expected = {
        13, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 7,                      //
        16, 0, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, //
        12, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,                         //
    };
    std::uint32_t size = 0;
    const std::uint8_t* data = list.GetData(size);
    ASSERT_EQ(size, expected.size());
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + size), expected);
    EXPECT_EQ(list.GetPackedCount(), 3u);

    // Packs by pointer, so elements can be chosen and reordered without copying them first. Index
    // 1 of the result is therefore values[0].
    const Variant* pointers[] = {&values[2], &values[0]};
    Variant fromPointers;
    EXPECT_EQ(fromPointers.SetValuesFromPointers(pointers, 2), Tag::Array);
    Variant element;
    EXPECT_EQ(fromPointers.GetPackedElement(1, element), 0);
    EXPECT_EQ(element, values[0]);

    // A null source is accepted with a count of 0. The old elements go, but the value stays an
    // array.
    EXPECT_EQ(list.SetValues(nullptr, 0), Tag::Array);
    EXPECT_EQ(list.GetSize(), 0u);
    EXPECT_EQ(list.GetPackedCount(), 0u);
}

// The list is both target and element, so its payload has to stay readable until the last record
// is written. The last position is the one checked, since it would suffer from an early overwrite.
TEST(Variant, packing_may_include_the_list_itself)
{
    Variant list = ArrayOf({I32(1)});
    const Variant before = list;
    Variant values[] = {I32(2)};
    const Variant* pointers[] = {&list, &values[0], &list};
    list.SetValuesFromPointers(pointers, 3);
    EXPECT_EQ(list.GetPackedCount(), 3u);
    Variant element;
    list.GetPackedElement(2, element);
    EXPECT_EQ(element, before);
}

TEST(Variant, packed_elements_read_back_as_written)
{
    const Variant inner = ArrayOf({I32(5), StoredBool(1)});
    const std::vector<Variant> values = {Text("abc"), Bytes({1, 2, 3}), inner, F64(2.5), ArrayOf({}), Variant()};
    const Variant list = ArrayOf(values);
    ASSERT_EQ(list.GetPackedCount(), values.size());
    for (std::uint32_t i = 0; i < values.size(); ++i)
    {
        // Starts with a text so that the empty element at the end is seen to replace it.
        Variant element = Text("stale");
        EXPECT_EQ(list.GetPackedElement(i, element), 0);
        EXPECT_EQ(element, values[i]) << i;
    }
    Variant element = Text("stale");
    // One past the last index gives -1 and an empty element. The real empty element at index 5
    // gives 0, so only the result tells the two apart.
    EXPECT_EQ(list.GetPackedElement(static_cast<std::uint32_t>(values.size()), element), -1);
    EXPECT_TRUE(element.IsEmpty());
    element = Text("stale");
    EXPECT_EQ(I32(3).GetPackedElement(0, element), -1);
    EXPECT_TRUE(element.IsEmpty());

    Variant self = list;
    // The output is the array being read, so the element must be taken out before the old payload
    // goes. The result is the inner array itself.
    EXPECT_EQ(self.GetPackedElement(2, self), 0);
    EXPECT_EQ(self, inner);
}

// The walk counts records until one is unusable and keeps those before it. A size field of 0 would
// not move it forward, and a size of 4 would yield four false records from 16 bytes. In the huge
// row, adding 0xFFFFFFFF to offset 12 in 32 bits would wrap to 11 and seem to fit, so the size has
// to be held against the bytes that remain.
TEST(Variant, malformed_array_payloads_end_the_walk)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> payload;
        std::uint32_t count;
    } cases[] = {
        {"four bytes hold nothing", {12, 0, 0, 0}, 0},
        {"size field zero", {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"size field below the header", {4, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0}, 0},
        {"record past the end", {12, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0, 1, 0}, 1},
        {"huge size field", {12, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0}, 1},
        {"trailing bytes", {12, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 7, 7}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Variant v = RawArray(c.payload);
        EXPECT_EQ(v.GetPackedCount(), c.count);
        Variant element;
        // The count is also the first index without an element, so reading there must fail and
        // leave the output empty.
        EXPECT_EQ(v.GetPackedElement(c.count, element), -1);
        EXPECT_TRUE(element.IsEmpty());
    }
}

} // namespace
