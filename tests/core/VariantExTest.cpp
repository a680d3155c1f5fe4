/*
 * Checks VariantEx, the value class that adds number parsing, text rendering, payload buffers and
 * element access to the plain Variant. The helpers Text, Made and ArrayOf each build a value by
 * calling one setter on a fresh object, and the tests then read it back through the getters. Wide
 * turns a rendered text into a std::wstring for comparison. Several tests pass values between
 * Variant and VariantEx, because both share the same stored form while converting text
 * differently.
 */
#include "framework/core/VariantEx.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using VX::Variant;
using VX::VariantEx;
namespace Tag = VX::VariantTag;

VariantEx Text(const char* utf8)
{
    VariantEx v;
    v.SetString(utf8);
    return v;
}

// Runs the given setter on a local object and returns it, so a test can initialise a const value
// or a table row in a single expression.
template <class Set>
VariantEx Made(Set set)
{
    VariantEx v;
    set(v);
    return v;
}

// An empty list ends up as SetValues with a count of 0, which gives an empty array and not an
// empty value.
VariantEx ArrayOf(std::vector<Variant> values)
{
    VariantEx v;
    v.SetValues(values.data(), static_cast<std::uint32_t>(values.size()));
    return v;
}

// Copies by the reported length and not up to the first zero, so a wrong length shows up as a
// mismatch.
std::wstring Wide(const VX::String& s)
{
    return std::wstring(s.GetText(), s.GetLength());
}

// Integers are read up to the first character that does not fit: "2.75e1" gives 2 as an integer
// but 27.5 as a double. Bool is true for the word "true" in mixed case, but not for "1" or for the
// word with a trailing space. Out-of-range text clamps first and is then narrowed: "3000000000"
// clamps to 0x7FFFFFFF as int32, whose low byte 0xFF reads as -1 in int8. The uint32 column
// follows the 64-bit value instead, so "-3000000000" gives 2^32 - 3000000000 = 1294967296.
TEST(VariantEx, string_values_are_parsed_as_numbers)
{
    struct Row
    {
        const char* text;
        bool b;
        std::int8_t i8;
        std::int32_t i32;
        std::int64_t i64;
        std::uint32_t u32;
        double d;
    } rows[] = {
        {"12abc", false, 12, 12, 12, 12, 12},
        {"TrUe", true, 0, 0, 0, 0, 0},
        {"true ", false, 0, 0, 0, 0, 0},
        {"1", false, 1, 1, 1, 1, 1},
        {" \t-42x", false, -42, -42, -42, 0xFFFFFFD6u, -42},
        {"+7", false, 7, 7, 7, 7, 7},
        {"300", false, 44, 300, 300, 300, 300},
        {"3000000000", false, -1, std::numeric_limits<std::int32_t>::max(), 3000000000ll, 3000000000u, 3e9},
        {"-3000000000", false, 0, std::numeric_limits<std::int32_t>::min(), -3000000000ll, 1294967296u, -3e9},
        {"99999999999999999999", false, -1, std::numeric_limits<std::int32_t>::max(),
         std::numeric_limits<std::int64_t>::max(), 0xFFFFFFFFu, 1e20},
        {"2.75e1", false, 2, 2, 2, 2, 27.5},
        {"1,5", false, 1, 1, 1, 1, 1}, // the decimal mark is always a point
        {"abc", false, 0, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0, 0},
    };
    // Whatever the user's locale, numbers read the same.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because setlocale may overwrite its returned text on the next call.
    const std::string saved = previous ? previous : "C";
    // German writes the decimal mark as a comma, which is what gives the "1,5" row its point. If
    // the locale is not installed, setlocale changes nothing and the rows run under the current
    // one.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.text);
        const VariantEx v = Text(r.text);
        EXPECT_EQ(v.GetBool(), r.b);
        EXPECT_EQ(v.GetInt8(), r.i8);
        // The columns missing from the table follow from the others: uint8 has the bits of int8,
        // int16 is the low half of int32, and uint64 has the bits of int64. For "300", int8 and
        // uint8 are both 300 - 256 = 44.
        EXPECT_EQ(v.GetUInt8(), static_cast<std::uint8_t>(r.i8));
        EXPECT_EQ(v.GetInt16(), static_cast<std::int16_t>(r.i32));
        EXPECT_EQ(v.GetInt32(), r.i32);
        EXPECT_EQ(v.GetInt64(), r.i64);
        EXPECT_EQ(v.GetUInt32(), r.u32);
        EXPECT_EQ(v.GetUInt64(), static_cast<std::uint64_t>(r.i64));
        EXPECT_DOUBLE_EQ(v.GetDouble(), r.d);
        EXPECT_FLOAT_EQ(v.GetFloat(), static_cast<float>(r.d));
    }
    // The locale is global to the process, so it must be put back for later tests. The checks in
    // the loop are EXPECT and not ASSERT, so a failed row does not skip this line.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(VariantEx, other_kinds_convert_as_plain_values)
{
    const VariantEx bytes = Made([](VariantEx& v) { v.SetBytes("\x05", 1); });
    EXPECT_EQ(bytes.GetInt32(), 5);
    EXPECT_EQ(bytes.GetDouble(), 5.0);
    const VariantEx real = Made([](VariantEx& v) { v.SetFloat(-2.5f); });
    // Halves round away from zero, so -2.5 becomes -3.
    EXPECT_EQ(real.GetInt32(), -3);
    EXPECT_TRUE(real.GetBool());

    // A plain Variant holding text reports its length; the parsing belongs to VariantEx.
    Variant plain;
    plain.SetString("12");
    // The length is 2 because the stored terminating zero is not counted here.
    EXPECT_EQ(plain.GetInt32(), 2);
    EXPECT_EQ(VariantEx(plain).GetInt32(), 12);
}

// The hex part depends on kind and sign. Negative small integers are widened to 32 bits first, so
// int8 -1 shows eight digits, while int16 300 shows four. A uint64 is shown as bare hex without a
// decimal part. The four-byte array payload is too short for one 12-byte record header, so it
// reads as having no elements.
TEST(VariantEx, text_of_every_kind)
{
    struct Case
    {
        VariantEx value;
        const wchar_t* text;
    } cases[] = {
        {VariantEx(), L"<empty>"},
        {Made([](VariantEx& v) { v.SetBool(true); }), L"true"},
        {Made([](VariantEx& v) { v.SetBool(false); }), L"false"},
        {Made([](VariantEx& v) { v.SetInt8(-1); }), L"-1 (0xFFFFFFFF)"},
        {Made([](VariantEx& v) { v.SetUInt8(255); }), L"255 (0xFF)"},
        {Made([](VariantEx& v) { v.SetInt16(-2); }), L"-2 (0xFFFFFFFE)"},
        {Made([](VariantEx& v) { v.SetInt16(300); }), L"300 (0x012C)"},
        {Made([](VariantEx& v) { v.SetUInt16(65535); }), L"65535 (0xFFFF)"},
        {Made([](VariantEx& v) { v.SetInt32(5); }), L"5 (0x00000005)"},
        {Made([](VariantEx& v) { v.SetInt32(-1); }), L"-1 (0xFFFFFFFF)"},
        {Made([](VariantEx& v) { v.SetUInt32(4000000000u); }), L"4000000000 (0xEE6B2800)"},
        {Made([](VariantEx& v) { v.SetFloat(2.5f); }), L"2.500000"},
        {Made([](VariantEx& v) { v.SetDouble(-0.125); }), L"-0.125000"},
        {Made([](VariantEx& v) { v.SetInt64(-1); }), L"-1 (0xFFFFFFFFFFFFFFFF)"},
        {Made([](VariantEx& v) { v.SetInt64(26); }), L"26 (0x000000000000001A)"},
        {Made([](VariantEx& v) { v.SetUInt64(0xABCull); }), L"ABC"},
        {Text("h\xC3\xA9llo \xF0\x9F\x98\x80"), L"h\u00E9llo \xD83D\xDE00"},
        {ArrayOf({}), L"<empty array>"},
        {Made([](VariantEx& v) { v.SetTyped(Tag::Array, "\x01\x02\x03\x04", 4); }), L"<empty array>"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Wide(c.value.ToString()), c.text);
        // The argument makes no difference for these values, since none of them has elements to
        // indent.
        EXPECT_EQ(Wide(c.value.GetArrayText(3)), c.text);
    }

    // Byte buffers show where their bytes are.
    const VariantEx bytes = Made([](VariantEx& v) { v.SetBytes("ab", 2); });
    std::uint32_t size = 0;
    wchar_t expected[32];
    // The expected text is the address in upper-case hex. It must come from this same object, as a
    // copy would hold its bytes elsewhere.
    std::swprintf(expected, 32, L"%llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(bytes.GetData(size))));
    EXPECT_EQ(Wide(bytes.ToString()), expected);
}

TEST(VariantEx, arrays_are_shown_indented_by_depth)
{
    Variant flags[2];
    flags[0].SetBool(true);
    flags[1].SetBool(false);
    Variant inner;
    inner.SetValues(flags, 2);
    Variant five;
    five.SetInt32(5);
    const VariantEx outer = ArrayOf({five, inner});

    EXPECT_EQ(Wide(outer.ToString()), L"array(2):\n"
                                      L"  [0] 5 (0x00000005)\n"
                                      L"  [1] array(2):\n"
                                      L"    [0] true\n"
                                      L"    [1] false");
    // Elements are indented by two spaces for each level plus two more, so starting at 1 gives
    // four spaces, and six inside the inner array. The first line gets no indent because it may
    // follow an index such as "[1] ".
    EXPECT_EQ(Wide(outer.ToString(1)), L"array(2):\n"
                                       L"    [0] 5 (0x00000005)\n"
                                       L"    [1] array(2):\n"
                                       L"      [0] true\n"
                                       L"      [1] false");
}

TEST(VariantEx, deep_nesting_is_cut_short_in_text)
{
    Variant nested;
    nested.SetInt32(1);
    // Each pass packs the previous value as the only element of a new array, adding one 12-byte
    // header. After 500 passes the payload is 16 + 499 * 12 = 6004 bytes.
    for (int i = 0; i < 500; ++i)
    {
        Variant wrap;
        wrap.SetValues(&nested, 1);
        nested = wrap;
    }
    const std::wstring text = Wide(VariantEx(nested).ToString());
    EXPECT_NE(text.find(L"<array nested too deep>"), std::wstring::npos);
    // The innermost number must be absent, which shows that the rendering stopped before reaching
    // it.
    EXPECT_EQ(text.find(L"(0x00000001)"), std::wstring::npos);
}

TEST(VariantEx, payload_buffer_holds_the_value_bytes)
{
    VariantEx bytes = Made([](VariantEx& v) { v.SetBytes("\x01\x02\x03", 3); });
    const VX::ConstRCPtr<VX::LIBuffer>& buffer = bytes.GetBuffer();
    ASSERT_TRUE(buffer);
    ASSERT_EQ(buffer->GetLength(), 3u);
    EXPECT_EQ(std::memcmp(buffer->GetBufferData(), "\x01\x02\x03", 3), 0);
    std::uint32_t size = 0;
    // The buffer and GetData expose the same memory, so the buffer is no separate copy.
    EXPECT_EQ(reinterpret_cast<const char*>(bytes.GetData(size)), buffer->GetBufferData());

    const VariantEx text = Text("abc");
    ASSERT_TRUE(text.GetBuffer());
    EXPECT_STREQ(text.GetBuffer()->GetBufferData(), "abc");

    const VariantEx copy(text);
    // Copying, by constructor or assignment, gives the new value a buffer of its own even though
    // the contents compare equal.
    EXPECT_NE(copy.GetBuffer().Get(), text.GetBuffer().Get());
    EXPECT_EQ(copy, text);
    VariantEx assigned;
    assigned = text;
    EXPECT_NE(assigned.GetBuffer().Get(), text.GetBuffer().Get());

    const VariantEx number = Made([](VariantEx& v) { v.SetInt32(1); });
    // The exact message is compared, which EXPECT_THROW cannot do, hence the explicit try block.
    try
    {
        number.GetBuffer();
        FAIL() << "nothing thrown";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(),
                     "Runtime Error : VX::VariantEx::GetBuffer : VXFramework/Utilities/Storage/VariantEx : Line 464");
    }
    // An empty array has no payload buffer either, so it throws just as a number does.
    EXPECT_THROW(ArrayOf({}).GetBuffer(), std::runtime_error);
}

TEST(VariantEx, wide_text_is_stored_as_utf8)
{
    VariantEx v;
    EXPECT_EQ(v.SetString(VX::String(L"\u00E9\xD83D\xDE00")), Tag::String);
    EXPECT_STREQ(v.GetString(), "\xC3\xA9\xF0\x9F\x98\x80");
    // Two bytes for the first character, four for the surrogate pair and one for the terminating
    // zero make 7.
    EXPECT_EQ(v.GetSize(), 7u);
    EXPECT_EQ(v.SetNarrowString(VX::StringA("n")), Tag::String);
    EXPECT_STREQ(v.GetString(), "n");
}

// The third part is left unset, so an empty value must survive as an element too.
TEST(VariantEx, elements_of_arrays)
{
    Variant parts[3];
    parts[0].SetString("a");
    parts[1].SetUInt8(9);
    const VariantEx list = ArrayOf({parts[0], parts[1], parts[2]});

    VX::Array<VariantEx> elements;
    EXPECT_EQ(list.GetElements(elements), S_OK);
    ASSERT_EQ(elements.GetCount(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<const Variant&>(elements.GetAt(i)), parts[i]) << i;
    EXPECT_EQ(elements.GetAt(0).GetBuffer()->GetLength(), 2u); // the element keeps its own payload

    EXPECT_EQ(VariantEx().GetElements(elements), S_OK);
    EXPECT_EQ(elements.GetCount(), 0u);
    // Fills the output again, so that the failing call below has something to clear.
    list.GetElements(elements);
    EXPECT_EQ(Made([](VariantEx& v) { v.SetInt32(1); }).GetElements(elements), E_INVALIDARG);
    EXPECT_EQ(elements.GetCount(), 0u);
}

TEST(VariantEx, plain_value_operations_use_its_storage)
{
    // Every heap payload below must be released by VariantEx itself (the sanitizer build catches
    // a release through the wrong allocator).
    VariantEx list;
    Variant one;
    one.SetBytes("\x07", 1);
    list.SetValues(&one, 1);
    ASSERT_TRUE(list.GetPackedCount() == 1);

    VariantEx element;
    EXPECT_EQ(list.GetPackedElement(0, element), 0);
    EXPECT_EQ(element.GetBuffer()->GetLength(), 1u);

    VariantEx read;
    std::uint32_t size = 0;
    // An array payload is its element records laid end to end. With one element it is exactly one
    // record, here 12 + 1 = 13 bytes, and can go straight to ReadRecord.
    const std::uint8_t* record = list.GetData(size);
    EXPECT_EQ(read.ReadRecord(record, size), S_OK);
    EXPECT_EQ(read.GetBuffer()->GetBufferData()[0], 7);

    Variant plain(read);
    VariantEx back(plain);
    EXPECT_EQ(back, read);
    plain = back;
    EXPECT_EQ(plain, read);
}

} // namespace
