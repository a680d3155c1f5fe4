#include "framework/core/StringConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using VX::String;
using VX::StringA;

namespace
{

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
        std::vector<wchar_t> out(16);
        const char* source = c.bytes.data();
        wchar_t* target = out.data();
        EXPECT_EQ(VX::ConvertUTF8toUTF16(source, c.bytes.data() + c.bytes.size(), target, out.data() + out.size(),
                                         VX::LenientConversion),
                  c.result)
            << c.name;
        EXPECT_EQ(std::wstring(out.data(), target), c.units) << c.name;
    }
}

TEST(Utf8ToUtf16, a_full_target_stops_before_the_sequence_that_does_not_fit)
{
    const std::string bytes = "a\xF0\x9F\x98\x80";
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
    struct Case
    {
        std::vector<unsigned char> bytes;
        bool legal;
    } cases[] = {
        {{0x41}, true},       {{0x80}, false},     {{0xC1, 0xBF}, false}, {{0xC2, 0x80}, true},
        {{0xE0, 0x9F, 0x80}, false}, {{0xE0, 0xA0, 0x80}, true}, {{0xED, 0xA0, 0x80}, false},
        {{0xF0, 0x8F, 0x80, 0x80}, false}, {{0xF4, 0x8F, 0xBF, 0xBF}, true}, {{0xF4, 0x90, 0x80, 0x80}, false},
        {{0xE2, 0x82, 0x41}, false}, {{0xF5, 0x80, 0x80, 0x80}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VX::IsLegalUTF8(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size())), c.legal)
            << std::hex << int(c.bytes[0]);
    const unsigned char five[5] = {0xF8, 0x80, 0x80, 0x80, 0x80};
    EXPECT_FALSE(VX::IsLegalUTF8(five, 5));
}

TEST(StringWidths, round_trip_through_utf8)
{
    const std::wstring units = {L'a', wchar_t(0xE9), wchar_t(0x20AC), wchar_t(0xD83D), wchar_t(0xDE00), L'z'};
    const String wide(units.c_str());
    const StringA narrow = wide.ToNarrow();
    EXPECT_EQ(N(narrow), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
    EXPECT_EQ(W(narrow.ToWide()), units);
    EXPECT_EQ(W(String(narrow)), units);
    EXPECT_EQ(W(String("a\xC3\xA9")), L"a\u00E9");
    EXPECT_EQ(N(StringA(L"\u00E9")), "\xC3\xA9");
    EXPECT_EQ(wide.ToNarrow().GetTextBuffer()->GetLength(), narrow.GetLength() + 1) << "cut to the text";
}

TEST(StringWidths, empty_text_converts_to_the_shared_empty_string)
{
    EXPECT_EQ(String("").GetTextBuffer().Get(), String::GetEmpty().GetTextBuffer().Get());
    EXPECT_EQ(String(StringA()).GetTextBuffer().Get(), String::GetEmpty().GetTextBuffer().Get());
    EXPECT_EQ(String().ToNarrow().GetTextBuffer().Get(), StringA::GetEmpty().GetTextBuffer().Get());
    // Nothing convertible: also the shared empty string.
    EXPECT_EQ(String("\x80").GetTextBuffer().Get(), String::GetEmpty().GetTextBuffer().Get());
}

TEST(StringWidths, assign_from_utf8_reports_what_stopped_it)
{
    String s;
    EXPECT_EQ(s.AssignFromUtf8("ab\xC0\x80" "cd", -1), E_FAIL);
    EXPECT_EQ(W(s), L"ab");
    EXPECT_EQ(s.AssignFromUtf8("abcdef", 3), S_OK);
    EXPECT_EQ(W(s), L"abc");
    EXPECT_EQ(s.AssignFromUtf8("x\xE2\x82", 3), E_FAIL);
    EXPECT_EQ(W(s), L"x");
    EXPECT_EQ(s.AssignFromUtf8(nullptr, -1), S_OK);
    EXPECT_TRUE(s.IsEmpty());

    s.AssignFromNarrow("\xC3\xA9xyz", 3);
    EXPECT_EQ(W(s), L"\u00E9x");

    // Into a locked string: stays locked, bounded by its capacity.
    String locked;
    locked.Lock(3);
    EXPECT_EQ(locked.AssignFromUtf8("abcd", -1), S_OK);
    EXPECT_TRUE(locked.IsLocked());
    EXPECT_EQ(std::wstring(locked.GetText()), L"ab");
}

} // namespace
