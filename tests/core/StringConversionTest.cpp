/*
 * Checks the conversions between wide and 8-bit strings and the texts built on them: printf-like
 * formatting, numbers, type names, and hex and base64. The low-level converters come first, with
 * explicit source and target pointers that show where a conversion stopped; the string methods
 * follow, where a stop shows as a result code plus the text converted so far. Wide text is handled
 * as UTF-16 units and 8-bit text as UTF-8, even where wchar_t is wider than 16 bits. Several tests
 * compare buffer pointers or buffer lengths and not just texts, because sharing the one empty
 * buffer and cutting a buffer to its text are part of what is promised.
 */
#include "framework/core/StringConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using VX::String;
using VX::StringA;

namespace
{

// Goes by the reported length, so a wrong GetLength shows up as a wrong text instead of being
// hidden by the terminator.
std::wstring W(const String& s)
{
    return std::wstring(s.GetText(), s.GetLength());
}

std::string N(const StringA& s)
{
    return std::string(s.GetText(), s.GetLength());
}

struct Utf8Case
{
    const char* name;
    std::string bytes;
    VX::ConversionResult result;
    std::wstring units; // what was converted before the stop
};

TEST(Utf8ToUtf16, converts_legal_text_and_stops_at_illegal_or_cut_sequences)
{
    // The illegal cases are well formed by bit pattern but forbidden by value: ED A0 80 would give
    // the surrogate D800, C0 80 is zero written in two bytes, and F4 90 80 80 would give 110000. A
    // sequence that merely lacks its last bytes is SourceExhausted, not SourceIllegal, so that a
    // caller could go on once more bytes arrive.
    const Utf8Case cases[] = {
        {"ascii", "abc", VX::ConversionOK, L"abc"},
        {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", VX::ConversionOK, L"\u00E9\u20AC"},
        {"outside the BMP", "\xF0\x9F\x98\x80", VX::ConversionOK, {wchar_t(0xD83D), wchar_t(0xDE00)}},
        {"encoded surrogate", "a\xED\xA0\x80", VX::SourceIllegal, L"a"},
        {"overlong zero", "a\xC0\x80", VX::SourceIllegal, L"a"},
        {"stray continuation", "ab\x80", VX::SourceIllegal, L"ab"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", VX::SourceIllegal, L""},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", VX::SourceIllegal, L""},
        {"cut sequence", "x\xE2\x82", VX::SourceExhausted, L"x"},
    };
    for (const Utf8Case& c : cases)
    {
        // Sixteen units hold the longest expected result with room to spare, so no case can end as
        // TargetExhausted.
        std::vector<wchar_t> out(16);
        const char* source = c.bytes.data();
        wchar_t* target = out.data();
        EXPECT_EQ(VX::ConvertUTF8toUTF16(source, c.bytes.data() + c.bytes.size(), target, out.data() + out.size(),
                                         VX::LenientConversion),
                  c.result)
            << c.name;
        // The target pointer was moved by the call and now marks the end of the output; what came
        // before the stop is kept.
        EXPECT_EQ(std::wstring(out.data(), target), c.units) << c.name;
    }
}

TEST(Utf8ToUtf16, a_full_target_stops_before_the_sequence_that_does_not_fit)
{
    const std::string bytes = "a\xF0\x9F\x98\x80";
    // The 'a' takes one of the two units. The next character needs a surrogate pair, only one unit
    // is left, and half a pair must not be written, so both pointers stay at 1 and the call could
    // be repeated with a new target.
    wchar_t out[2];
    const char* source = bytes.data();
    wchar_t* target = out;
    EXPECT_EQ(VX::ConvertUTF8toUTF16(source, bytes.data() + bytes.size(), target, out + 2, VX::StrictConversion),
              VX::TargetExhausted);
    EXPECT_EQ(target - out, 1);
    EXPECT_EQ(source - bytes.data(), 1) << "the source stays on the pair's lead byte";
}

TEST(Utf16ToUtf8, surrogates_pair_up_or_stand_alone)
{
    // Lenient conversion writes a lone surrogate as three bytes, while strict stops before it. A
    // high surrogate as the last unit is SourceExhausted even when lenient, since its partner may
    // still follow. A unit above 10FFFF becomes U+FFFD (EF BF BD). The last two cases need a
    // wchar_t of more than 16 bits. The literal before "a" is split because 'a' would otherwise be
    // read as part of the hex escape.
    struct Case
    {
        const char* name;
        std::wstring units;
        VX::ConversionFlags flags;
        VX::ConversionResult result;
        std::string bytes;
    } cases[] = {
        {"pair", {wchar_t(0xD83D), wchar_t(0xDE00)}, VX::LenientConversion, VX::ConversionOK, "\xF0\x9F\x98\x80"},
        {"lone high", {wchar_t(0xD800), L'a'}, VX::LenientConversion, VX::ConversionOK, "\xED\xA0\x80" "a"},
        {"lone low", {wchar_t(0xDC00)}, VX::LenientConversion, VX::ConversionOK, "\xED\xB0\x80"},
        {"strict lone low", {L'a', wchar_t(0xDC00)}, VX::StrictConversion, VX::SourceIllegal, "a"},
        {"high at the end", {L'a', wchar_t(0xD800)}, VX::LenientConversion, VX::SourceExhausted, "a"},
        {"unit outside Unicode", {wchar_t(0x110000)}, VX::LenientConversion, VX::ConversionOK, "\xEF\xBF\xBD"},
        {"code point in one unit", {wchar_t(0x1F600)}, VX::LenientConversion, VX::ConversionOK, "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases)
    {
        char out[16];
        const wchar_t* source = c.units.data();
        char* target = out;
        EXPECT_EQ(VX::ConvertUTF16toUTF8(source, c.units.data() + c.units.size(), target, out + sizeof out, c.flags),
                  c.result)
            << c.name;
        EXPECT_EQ(std::string(out, target), c.bytes) << c.name;
    }
}

TEST(IsLegalUTF8, checks_lead_and_second_byte_ranges)
{
    // The pairs sit on either side of a limit: C1 BF is U+007F in too many bytes, C2 80 the first
    // true two-byte form; E0 9F 80 would be U+07C0, which fits two bytes, E0 A0 80 is U+0800; F4
    // 8F BF BF is U+10FFFF, the last code point.
    struct Case
    {
        std::vector<unsigned char> bytes;
        bool legal;
    } cases[] = {
        {{0x41}, true},       {{0x80}, false},     {{0xC1, 0xBF}, false}, {{0xC2, 0x80}, true},
        {{0xE0, 0x9F, 0x80}, false}, {{0xE0, 0xA0, 0x80}, true}, {{0xED, 0xA0, 0x80}, false},
        {{0xF0, 0x8F, 0x80, 0x80}, false}, {{0xF4, 0x8F, 0xBF, 0xBF}, true}, {{0xF4, 0x90, 0x80, 0x80}, false},
        {{0xE2, 0x82, 0x41}, false}, {{0xF5, 0x80, 0x80, 0x80}, false},
        {{0xED, 0x6D, 0xA2}, false}, {{0xF4, 0x41, 0x80, 0x80}, false}, // ASCII is no continuation byte
    };
    for (const Case& c : cases)
        EXPECT_EQ(VX::IsLegalUTF8(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size())), c.legal)
            << std::hex << int(c.bytes[0]);
    // Five bytes used to be a possible length in early UTF-8; a sequence longer than four is
    // refused whatever follows the lead.
    const unsigned char five[5] = {0xF8, 0x80, 0x80, 0x80, 0x80};
    EXPECT_FALSE(VX::IsLegalUTF8(five, 5));
}

TEST(StringWidths, round_trip_through_utf8)
{
    // The pair D83D DE00 stands for one character. It must come out as four bytes, not as two
    // times three, and turn back into two units.
    const std::wstring units = {L'a', wchar_t(0xE9), wchar_t(0x20AC), wchar_t(0xD83D), wchar_t(0xDE00), L'z'};
    const String wide(units.c_str());
    const StringA narrow = wide.ToNarrow();
    EXPECT_EQ(N(narrow), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
    EXPECT_EQ(W(narrow.ToWide()), units);
    EXPECT_EQ(W(String(narrow)), units);
    EXPECT_EQ(W(String("a\xC3\xA9")), L"a\u00E9");
    EXPECT_EQ(N(StringA(L"\u00E9")), "\xC3\xA9");
    // The text has 1 + 2 + 3 + 4 + 1 = 11 bytes, and the buffer's length also counts the
    // terminator, so it is 12.
    EXPECT_EQ(wide.ToNarrow().GetTextBuffer()->GetLength(), narrow.GetLength() + 1) << "cut to the text";
}

TEST(StringWidths, empty_text_converts_to_the_shared_empty_string)
{
    // Compares pointers: an empty result has to be the shared buffer itself, not another buffer
    // that happens to hold an empty text.
    EXPECT_EQ(String("").GetTextBuffer().Get(), String::GetEmpty().GetTextBuffer().Get());
    EXPECT_EQ(String(StringA()).GetTextBuffer().Get(), String::GetEmpty().GetTextBuffer().Get());
    EXPECT_EQ(String().ToNarrow().GetTextBuffer().Get(), StringA::GetEmpty().GetTextBuffer().Get());
    // Nothing convertible: also the shared empty string.
    EXPECT_EQ(String("\x80").GetTextBuffer().Get(), String::GetEmpty().GetTextBuffer().Get());
}

TEST(StringWidths, to_utf8_gives_the_bytes_of_the_whole_text)
{
    EXPECT_EQ(ToUtf8(String(L"")), "");
    EXPECT_EQ(ToUtf8(String(L"abc")), "abc");
    EXPECT_EQ(ToUtf8(String(L"\u00E9\u20AC")), "\xC3\xA9\xE2\x82\xAC");
    // A character outside the first plane is a surrogate pair in the wide text.
    String pair;
    (void)pair.AssignFromUtf8("\xF0\x9F\x8E\xB9", -1);
    EXPECT_EQ(ToUtf8(pair), "\xF0\x9F\x8E\xB9");

    // Into a kept buffer: nothing of the text before is left behind, whichever way it went.
    std::string kept = "stale and long";
    // The order matters: ASCII and other texts alternate, and shorter ones follow longer ones, so
    // leftovers from an earlier round would show.
    for (const wchar_t* text : {L"abc", L"\u00E9\u20AC", L"x", L"", L"ab\u00E9"})
    {
        ToUtf8(String(text), kept);
        EXPECT_EQ(kept, ToUtf8(String(text)));
    }
    EXPECT_EQ(kept, "ab\xC3\xA9");
}

TEST(StringWidths, assign_from_utf8_reports_what_stopped_it)
{
    String s;
    // The result is E_FAIL, yet the string is changed: it holds the part before the bad bytes.
    // Callers that need the old text on failure must keep it themselves. The literal is split so
    // that 'c' and 'd' are not taken into the hex escape.
    EXPECT_EQ(s.AssignFromUtf8("ab\xC0\x80" "cd", -1), E_FAIL);
    EXPECT_EQ(W(s), L"ab");
    EXPECT_EQ(s.AssignFromUtf8("abcdef", 3), S_OK);
    EXPECT_EQ(W(s), L"abc");
    // A sequence cut by the length is reported just like an illegal one; this level does not tell
    // them apart.
    EXPECT_EQ(s.AssignFromUtf8("x\xE2\x82", 3), E_FAIL);
    EXPECT_EQ(W(s), L"x");
    // A null source is not an error; it empties the string.
    EXPECT_EQ(s.AssignFromUtf8(nullptr, -1), S_OK);
    EXPECT_TRUE(s.IsEmpty());
    // ASCII up to a terminator inside the length ends there; ASCII then more goes on converting.
    EXPECT_EQ(s.AssignFromUtf8("ab\0\xC3\xA9", 5), S_OK);
    EXPECT_EQ(W(s), L"ab");
    // Two characters and the terminator, although five source bytes were offered.
    EXPECT_EQ(s.GetTextBuffer()->GetLength(), 3 * sizeof(wchar_t)) << "cut to the text";
    EXPECT_EQ(s.AssignFromUtf8("abc\xC3\xA9", -1), S_OK);
    EXPECT_EQ(W(s), L"abc\u00E9");
    EXPECT_EQ(s.GetTextBuffer()->GetLength(), 5 * sizeof(wchar_t));

    s.AssignFromNarrow("\xC3\xA9xyz", 3);
    EXPECT_EQ(W(s), L"\u00E9x");
    s.AssignFromNarrow("\xC3\xA9xyz", -1);
    EXPECT_EQ(W(s), L"\u00E9xyz");
    s.AssignFromNarrow("abc", 0);
    EXPECT_TRUE(s.IsEmpty());

    // Into a locked string: stays locked, bounded by its capacity.
    String locked;
    locked.Lock(3);
    // Three units leave room for two characters and the terminator. The cut is not reported: the
    // result is still S_OK.
    EXPECT_EQ(locked.AssignFromUtf8("abcd", -1), S_OK);
    EXPECT_TRUE(locked.IsLocked());
    EXPECT_EQ(std::wstring(locked.GetText()), L"ab");
}

} // namespace

namespace
{

TEST(Format, the_printf_dialect_of_both_widths)
{
    EXPECT_EQ(W(String::Format(L"pad%d", 3)), L"pad3");
    // The width includes the sign: -42 in "%05d" gets two zeros after the minus, five places in
    // all.
    EXPECT_EQ(W(String::Format(L"%5d|%-5d|%05d|%+d|% d", 42, 42, -42, 5, 5)), L"   42|42   |-0042|+5| 5");
    EXPECT_EQ(W(String::Format(L"%x %X %#x %o %#o %u", 255, 255, 255, 8, 8, 4000000000u)),
              L"ff FF 0xff 10 010 4000000000");
    EXPECT_EQ(W(String::Format(L"%I64d %I32d %I64u", std::int64_t(-1234567890123), std::int32_t(-7),
                               std::uint64_t(18446744073709551615ull))),
              L"-1234567890123 -7 18446744073709551615");
    // Short sizes cut the value first: 70000 - 65536 = 4464, and 300 - 256 = 44. The smallest
    // 64-bit number is written as a subtraction because its positive half does not fit the type.
    EXPECT_EQ(W(String::Format(L"%lld %hd %hhu", -9223372036854775807ll - 1, 70000, 300)),
              L"-9223372036854775808 4464 44");
    // A zero with precision 0 prints no digits at all. Each * takes its width from the arguments
    // before the value, so 4, 1 gives "   1" and 3, 2 with the minus gives "2  ".
    EXPECT_EQ(W(String::Format(L"[%.3d][%.0d][%*d][%-*d]", 7, 0, 4, 1, 3, 2)), L"[007][][   1][2  ]");
    // "l" reads no more than the argument holds: 32 bits of an int, all 64 of a long.
    EXPECT_EQ(W(String::Format(L"%ld|%lx|%lu|%ld", std::int32_t(-5), std::int32_t(-5), std::uint32_t(7),
                               static_cast<long>(-5000000000LL))),
              L"-5|fffffffb|7|-5000000000");
    // A plain %d or %x works on 32 bits whatever the argument's size: 0x100000005 loses its top
    // part and gives 5, and an 8-bit -1 is widened with its sign to ffffffff.
    EXPECT_EQ(W(String::Format(L"%d|%x|%d", std::int64_t(0x100000005LL), std::int8_t(-1), std::uint16_t(65535))),
              L"5|ffffffff|65535");
    EXPECT_EQ(W(String::Format(L"%d,%s", 1)), L"1,(null)") << "a missing argument reads as nothing";
    EXPECT_EQ(W(String::Format(L"%0.0f|%df|%.2f|%e|%g|%lf", 2.6, 5, 3.14159, 12345.678, 0.0001, 1.5)),
              L"3|5f|3.14|1.234568e+04|0.0001|1.500000");
    EXPECT_EQ(W(String::Format(L"%8.3f|%-8.1f|%+.1f", 3.14159, 2.25, 1.0)), L"   3.142|2.2     |+1.0");
    // In a wide format %s takes wide text and %S 8-bit text, which is decoded as UTF-8. The
    // prefixes h and l fix the width regardless of the format. A precision cuts the text, a width
    // only pads it.
    EXPECT_EQ(W(String::Format(L"%s|%S|%.2s|%-4s|%4s|%hs|%ls", L"w\u00E9", "n\xC3\xA9", L"abc", L"ab", L"ab", "h",
                               L"l")),
              L"w\u00E9|n\u00E9|ab|ab  |  ab|h|l");
    // The two percent signs in the result have different sources: %% gives one, and the unknown %y
    // is copied with its own.
    EXPECT_EQ(W(String::Format(L"%c%C%%%y", L'x', 'y')), L"xy%%y") << "unknown conversions stay as written";
    EXPECT_EQ(W(String::Format(L"%s", static_cast<const wchar_t*>(nullptr))), L"(null)");
    // With a precision the text need not be terminated.
    const wchar_t unterminated[3] = {L'a', L'b', L'c'};
    const char bytes[2] = {'x', 'y'};
    // Reading beyond the precision would run off the arrays, so the length has to be bounded
    // before any search for a terminator.
    EXPECT_EQ(W(String::Format(L"%.2s|%.*s", unterminated, 3, unterminated)), L"ab|abc");
    EXPECT_EQ(N(StringA::Format("%.2s", bytes)), "xy");
    EXPECT_EQ(W(String::Format(L"<%s>", String(L"hi"))), L"<hi>");

    // In an 8-bit format the meanings swap: %s is 8-bit and %S wide, and the wide text is written
    // as UTF-8.
    EXPECT_EQ(N(StringA::Format("%s=%S;%d", "k\xC3\xA9", L"\u00E9", 1)), "k\xC3\xA9=\xC3\xA9;1");
    // -0.25 lies exactly between -0.2 and -0.3 and goes to the even digit.
    EXPECT_EQ(N(StringA::Format("%c%C|%5.1f", 'a', L'\u00E9', -0.25)), "a\xC3\xA9| -0.2");
}

TEST(Format, output_is_cut_at_16383_units)
{
    const std::wstring longText(20000, L'x');
    // The text alone is longer than the limit, so " tail" is lost and index 16382 is the last
    // unit. The result is cut without any error.
    const String s = String::Format(L"%s tail", longText.c_str());
    EXPECT_EQ(s.GetLength(), 16383u);
    EXPECT_EQ(s.GetText()[16382], L'x');
    EXPECT_EQ(String::Format(L"%99999d", 1).GetLength(), 16383u);
    EXPECT_EQ(StringA::Format("%.99999f", 1.0).GetLength(), 16383u);
    // Each piece fits by itself, but the limit holds for the whole output: 10000 + 10000 is cut to
    // 16383.
    EXPECT_EQ(StringA::Format("%s%s", std::string(10000, 'a').c_str(), std::string(10000, 'b').c_str())
                  .GetLength(),
              16383u);
}

TEST(NumberTexts, fixed_point_keeps_the_sign_before_the_digits)
{
    struct Case
    {
        std::int32_t value, decimals;
        const wchar_t* text;
    } cases[] = {
        {1234, 2, L"12.34"}, {5, 2, L".05"},     {5, 1, L".5"},      {7, 3, L".007"},     {1500, 0, L"1500"},
        {12, -1, L"12"},     {-5, 2, L"-.05"},   {-5, 3, L"-.005"},  {-1234, 2, L"-12.34"}, {0, 2, L".00"},
        {-2147483647 - 1, 3, L"-2147483.648"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(W(String::FromFixedPoint(c.value, c.decimals)), c.text) << c.value << ", " << c.decimals;
    EXPECT_EQ(W(String::FromUnsignedFixedPoint(4294967295u, 3)), L"4294967.295");
    EXPECT_EQ(W(String::FromUnsignedFixedPoint(42, 0)), L"42");
    EXPECT_EQ(N(StringA::FromFixedPoint(-1, 1)), "-.1");
}

TEST(NumberTexts, doubles_with_and_without_a_decimal_count)
{
    EXPECT_EQ(W(String::FromDouble(2.5, 1)), L"2.5");
    // A negative count means no precision was given and yields the six decimals of a plain %f. A
    // count of 0 rounds, so 3.7 becomes 4 and not 3.
    EXPECT_EQ(W(String::FromDouble(2.5, -1)), L"2.500000");
    EXPECT_EQ(W(String::FromDouble(3.7, 0)), L"4");
    // -0.125 is exact in binary, so this is a true tie, which goes to the even digit 2.
    EXPECT_EQ(W(String::FromDouble(-0.125, 2)), L"-0.12");
}

TEST(NumberTexts, type_names)
{
    EXPECT_EQ(W(String::FromTypeName<int>()), L"int");
    EXPECT_EQ(W(String::FromTypeName<long>()), L"long");
    EXPECT_EQ(W(String::FromTypeName<unsigned int>()), L"unsigned int");
    EXPECT_EQ(W(String::FromTypeName<long long>()), L"long long");
    // A class is named with the word "class" and its namespace, while the built-in types above
    // have no such prefix.
    EXPECT_EQ(W(String::FromTypeName<VX::LRefCountedObject>()), L"class VX::LRefCountedObject");
}

// Both overloads give unsigned bytes, so a buffer and a text can be compared directly, zeros and
// bytes above 7F included.
std::vector<unsigned char> Bytes(const VX::RCPtr<VX::LIBuffer>& buffer)
{
    const auto* data = reinterpret_cast<const unsigned char*>(buffer->GetBufferData());
    return std::vector<unsigned char>(data, data + buffer->GetLength());
}

std::vector<unsigned char> Bytes(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

TEST(ByteText, base64_follows_rfc_4648_with_padding)
{
    // FF EF 00 splits into the six-bit values 63, 62, 60 and 0, which covers the two special
    // characters '/' and '+'. It needs its explicit length because of the zero byte.
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xFF\xEF\x00", 3), "/+8A"},
    };
    for (const auto& [plain, encoded] : vectors)
    {
        EXPECT_EQ(N(StringA::Encode(VX::ByteEncoding_Base64, plain.data(), static_cast<std::uint32_t>(plain.size()))),
                  encoded);
        VX::RCPtr<VX::LIBuffer> decoded;
        EXPECT_EQ(StringA(encoded.c_str()).Decode(VX::ByteEncoding_Base64, decoded), S_OK) << encoded;
        // Even the empty text must produce a buffer object, or the comparison below would read
        // through null.
        ASSERT_TRUE(decoded);
        EXPECT_EQ(Bytes(decoded), Bytes(plain)) << encoded;
    }
}

TEST(ByteText, hex_is_upper_case_and_decodes_either_case)
{
    const unsigned char bytes[] = {0x0A, 0xFF};
    EXPECT_EQ(N(StringA::Encode(VX::ByteEncoding_Hex, bytes, 2)), "0AFF");
    VX::RCPtr<VX::LIBuffer> decoded;
    EXPECT_EQ(StringA("0aff").Decode(VX::ByteEncoding_Hex, decoded), S_OK);
    EXPECT_EQ(Bytes(decoded), std::vector<unsigned char>({0x0A, 0xFF}));
    EXPECT_EQ(String(L"0AfF").Decode(VX::ByteEncoding_Hex, decoded), S_OK) << "the wide string decodes its UTF-8";
    EXPECT_EQ(Bytes(decoded), std::vector<unsigned char>({0x0A, 0xFF}));
}

TEST(ByteText, every_byte_value_round_trips)
{
    // 256 bytes include the zero and all bytes with the top bit set. The count is not a multiple
    // of 3 (85 * 3 + 1), so base64 padding is covered as well.
    std::string all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    for (std::int32_t encoding : {VX::ByteEncoding_Hex, VX::ByteEncoding_Base64})
    {
        const StringA text = StringA::Encode(encoding, all.data(), 256);
        VX::RCPtr<VX::LIBuffer> decoded;
        EXPECT_EQ(text.Decode(encoding, decoded), S_OK);
        EXPECT_EQ(Bytes(decoded), Bytes(all)) << encoding;
    }
}

TEST(ByteText, decoding_errors_and_partial_input)
{
    struct Case
    {
        const char* name;
        std::int32_t encoding;
        const char* text;
        VXRESULT result;
        // A wrong length (odd for hex, not a multiple of 4 for base64) is refused before anything
        // is written, so "ab" stays. A bad hex digit is found on the way: 41 has already replaced
        // 'a' by 'A'. Hex writes over the start of a larger buffer and keeps the rest, so 7A gives
        // "zb", but base64 cuts the buffer to what it decoded.
        std::string bytes; // the buffer afterwards, which starts as "ab"
    } cases[] = {
        {"odd hex", VX::ByteEncoding_Hex, "0AF", E_FAIL, "ab"},
        {"stray hex digit", VX::ByteEncoding_Hex, "41G1", E_FAIL, "Ab"},
        {"hex keeps a larger buffer", VX::ByteEncoding_Hex, "7A", S_OK, "zb"},
        {"base64 length 3", VX::ByteEncoding_Base64, "Zm8", E_FAIL, "ab"},
        {"one pad", VX::ByteEncoding_Base64, "Zm8=", S_OK, "fo"},
        {"stray blank ends the text", VX::ByteEncoding_Base64, "Zm9v Zm9", S_OK, "foo"},
        {"base64 cuts the buffer", VX::ByteEncoding_Base64, "Zg==", S_OK, "f"},
        {"unknown encoding", 2, "Zm9v", E_INVALIDARG, "ab"},
    };
    for (const Case& c : cases)
    {
        VX::RCPtr<VX::LIBuffer> buffer = VX::LByteBuffer::New(2);
        std::memcpy(buffer->GetBufferData(), "ab", 2);
        EXPECT_EQ(StringA(c.text).Decode(c.encoding, buffer), c.result) << c.name;
        EXPECT_EQ(Bytes(buffer), Bytes(c.bytes)) << c.name;
    }
    // Encoding has no result code, so an unknown encoding shows only as an empty text.
    EXPECT_EQ(N(StringA::Encode(7, "x", 1)), "");
}

TEST(ByteText, decoding_writes_after_the_offset_and_never_into_a_shared_buffer)
{
    VX::RCPtr<VX::LIBuffer> buffer = VX::LByteBuffer::New(2);
    std::memcpy(buffer->GetBufferData(), "ab", 2);
    // This second reference is what makes the buffer shared. Decode then has to give the caller a
    // new buffer, with "ab" copied in front, and leave this one alone.
    const VX::RCPtr<VX::LIBuffer> other = buffer;
    EXPECT_EQ(StringA("Zm8=").Decode(VX::ByteEncoding_Base64, buffer, 2), S_OK);
    EXPECT_EQ(Bytes(buffer), Bytes("abfo"));
    EXPECT_EQ(Bytes(other), Bytes("ab"));

    VX::RCPtr<VX::LIBuffer> created;
    // With no buffer given, one of offset plus data is created, 3 + 1 = 4 bytes, and the part
    // before the offset is zero.
    EXPECT_EQ(StringA("FF").Decode(VX::ByteEncoding_Hex, created, 3), S_OK);
    EXPECT_EQ(Bytes(created), std::vector<unsigned char>({0, 0, 0, 0xFF}));
}

TEST(Rounding, half_away_from_zero_and_saturating)
{
    EXPECT_EQ(VX::RoundToIntPair({2.5, -2.5}), (std::array<std::int32_t, 2>{3, -3}));
    EXPECT_EQ(VX::RoundToIntPair({1e10, -1e10}), (std::array<std::int32_t, 2>{2147483647, -2147483647 - 1}));
    // 0.49999999999999994 + 0.5 rounds up to 1.0 in double arithmetic, so rounding by adding a
    // half and cutting would give 1 here. -2147483648.4 rounds to the smallest int.
    EXPECT_EQ(VX::RoundToIntRect({0.49999999999999994, -0.4, 2147483647.0, -2147483648.4}),
              (std::array<std::int32_t, 4>{0, 0, 2147483647, -2147483647 - 1}));
}

// Overrides nothing, so it gets the base class's default text.
class Plain : public virtual VX::LRefCountedObject
{
};

class Named : public virtual VX::LRefCountedObject
{
public:
    String ToString() const override { return String(L"named"); }
};

TEST(ObjectText, default_text_names_the_dynamic_class)
{
    const VX::ConstRCPtr<VX::LRefCountedObject> plain(new Plain);
    const std::wstring text = W(VX::ToString(plain));
    const std::wstring prefix = L"LRefCountedObject::ToString() not overridden. Returning TypeName: class ";
    EXPECT_EQ(text.substr(0, prefix.size()), prefix);
    // Only the two ends of the text are compared, because the name of an unnamed namespace in
    // between is spelled differently by different compilers.
    EXPECT_EQ(text.substr(text.size() - 7), L"::Plain");

    EXPECT_EQ(W(VX::ToString(VX::ConstRCPtr<Named>(new Named))), L"named");
    // A null pointer is valid input and gives the shared empty string.
    const String none = VX::ToString(VX::ConstRCPtr<Named>());
    EXPECT_EQ(none.GetTextBuffer().Get(), String::GetEmpty().GetTextBuffer().Get());
}

} // namespace
