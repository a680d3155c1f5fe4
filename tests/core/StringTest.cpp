/*
 * Checks the string class in its wide and 8-bit forms: who owns the text buffer, and how texts are
 * edited, searched, compared and parsed. Copies share one buffer until a change gives the changed
 * string its own, and an empty text shares one common buffer. Lock and Unlock frame direct
 * writing: between them the string has its own buffer with a fixed capacity, and Unlock finds the
 * length again and cuts the buffer to it. Many tests therefore look at buffer pointers and lengths
 * besides the text.
 */
#include "framework/core/String.h"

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

// Compares the buffer objects, not the texts, since equal texts may well sit in separate buffers.
template <class S>
bool SharesBuffer(const S& a, const S& b)
{
    return a.GetTextBuffer().Get() == b.GetTextBuffer().Get();
}

TEST(String, copies_share_one_buffer_until_one_is_locked)
{
    const String original(L"hello");
    String copy(original);
    EXPECT_TRUE(SharesBuffer(original, copy));

    // Lock is the point where the two part: the buffer is copied before the pointer is handed out,
    // so writing through it cannot change the original.
    wchar_t* units = copy.Lock();
    ASSERT_NE(units, nullptr);
    EXPECT_FALSE(SharesBuffer(original, copy));
    units[0] = L'j';
    EXPECT_EQ(W(original), L"hello");
    EXPECT_EQ(copy.Unlock(), S_OK);
    EXPECT_EQ(W(copy), L"jello");

    // A locked string is copied, never shared, and its copies are ordinary strings.
    String locked(L"abc");
    locked.Lock(10);
    const String fromLocked(locked);
    String assigned;
    assigned = locked;
    EXPECT_FALSE(SharesBuffer(fromLocked, locked));
    EXPECT_FALSE(fromLocked.IsLocked());
    EXPECT_FALSE(assigned.IsLocked());
    EXPECT_EQ(W(fromLocked), L"abc");
    EXPECT_EQ(W(assigned), L"abc");
    // Room for 10 units was locked, but the copy takes just the text: three characters and the
    // terminator.
    EXPECT_EQ(fromLocked.GetTextBuffer()->GetLength(), 4 * sizeof(wchar_t));
}

// Every thread's empty strings hold the one empty buffer: its count must not move (no thread
// contends on it, none can drop it), yet it must always look shared, so a change copies it.
TEST(String, the_empty_buffer_is_held_without_counting_and_copied_before_any_change)
{
    const VX::LIBuffer& buffer = *String::GetEmpty().GetTextBuffer();
    const std::int32_t count = buffer.GetRefCount();
    // A count above 1 makes the buffer look shared, which forces a copy before a write.
    EXPECT_GT(count, 1);
    {
        std::vector<String> strings(64);
        EXPECT_EQ(buffer.GetRefCount(), count);
        // Three different ways to change an empty string. Each must move to a buffer of its own,
        // or all other empty strings would change too.
        strings[0].Append(L"abc");
        strings[1] += L'x';
        strings[2].Lock(4)[0] = L'y';
        EXPECT_EQ(strings[2].Unlock(), S_OK);
        EXPECT_EQ(strings[0], String(L"abc"));
        EXPECT_EQ(strings[1], String(L"x"));
        EXPECT_EQ(strings[2], String(L"y"));
        EXPECT_TRUE(SharesBuffer(strings[3], String::GetEmpty()));
    }
    EXPECT_EQ(buffer.GetRefCount(), count);
    EXPECT_TRUE(String::GetEmpty().IsEmpty());
    EXPECT_EQ(String::GetEmpty().GetLength(), 0u);
}

TEST(String, every_empty_result_shares_the_one_empty_buffer)
{
    const String& empty = String::GetEmpty();
    String assigned(L"x");
    assigned.Assign(nullptr);
    String emptied(L"x");
    emptied.Empty();
    String unlocked(L"abc");
    // Writing a terminator in front makes the text empty. Unlock has to notice this and swap the
    // string's own buffer for the shared one.
    unlocked.Lock()[0] = 0;
    EXPECT_EQ(unlocked.Unlock(), S_OK);
    for (const String* s : {&assigned, &emptied, &unlocked})
    {
        EXPECT_TRUE(SharesBuffer(*s, empty));
        EXPECT_TRUE(s->IsEmpty());
        EXPECT_EQ(s->GetLength(), 0u);
    }
    EXPECT_TRUE(SharesBuffer(String(), empty));
    EXPECT_TRUE(SharesBuffer(String(L""), empty));
    EXPECT_TRUE(SharesBuffer(StringA(), StringA::GetEmpty()));
    // The one-character constructor makes its own buffer, even for the zero character.
    EXPECT_FALSE(SharesBuffer(String(L'\0'), empty));
    EXPECT_TRUE(String(L'\0').IsEmpty());
}

TEST(String, lock_lends_a_writable_buffer_of_the_asked_size)
{
    String s(L"abc");
    // A size of 0 keeps the present size, here three characters and the terminator.
    wchar_t* units = s.Lock(0);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(std::wstring(units), L"abc");
    EXPECT_EQ(s.GetTextBuffer()->GetLength(), 4 * sizeof(wchar_t));
    EXPECT_EQ(s.Lock(), nullptr) << "no nested lock";
    units[0] = L'x', units[1] = L'y', units[2] = L'z';
    EXPECT_EQ(s.Unlock(), S_OK);
    // S_FALSE says the string was not locked, so a second Unlock does no harm.
    EXPECT_EQ(s.Unlock(), S_FALSE);
    EXPECT_EQ(W(s), L"xyz");
    EXPECT_EQ(s.GetLength(), 3u);
    EXPECT_EQ(s.GetTextBuffer()->GetLength(), 4 * sizeof(wchar_t));

    String cut(L"abc");
    // The size counts the terminator, so 3 units keep two characters. The cut happens at Lock and
    // is not undone by Unlock.
    EXPECT_EQ(std::wstring(cut.Lock(3)), L"ab");
    cut.Unlock();
    EXPECT_EQ(W(cut), L"ab");

    // Length of a locked string is found by its terminator.
    String filled;
    wchar_t* room = filled.Lock(8);
    room[0] = L'q', room[1] = 0;
    // While locked, the length is searched for on each call, which is why it follows the writes
    // through the pointer.
    EXPECT_EQ(filled.GetLength(), 1u);
    room[1] = L'r', room[2] = 0;
    EXPECT_EQ(filled.GetLength(), 2u);
    filled.Unlock();
    EXPECT_EQ(filled.GetTextBuffer()->GetLength(), 3 * sizeof(wchar_t));

    // Every unit written, the terminator too: unlocking terminates the text again.
    String full(L"abcdefgh");
    wchar_t* all = full.Lock(3);
    all[0] = L'x', all[1] = L'y', all[2] = L'z';
    // No terminator is left in the three units, so the search must stop at the capacity.
    EXPECT_EQ(full.GetLength(), 3u);
    EXPECT_EQ(full.Unlock(), S_OK);
    EXPECT_EQ(std::wstring(full.GetText()), L"xyz");
    EXPECT_EQ(full.GetLength(), 3u);
}

TEST(String, a_locked_string_never_takes_more_than_its_capacity)
{
    String s;
    s.Lock(4);
    // Capacity 4 holds three characters and the terminator. The rest is dropped, because growing
    // could move the buffer the caller is writing to.
    s.Assign(L"abcdefgh");
    EXPECT_EQ(std::wstring(s.GetText()), L"abc");
    String longer(L"0123456789");
    // Assigning a string normally shares its buffer; into a locked one the text is copied, and the
    // lock stays.
    s = longer;
    EXPECT_TRUE(s.IsLocked());
    EXPECT_EQ(std::wstring(s.GetText()), L"012");
    s.Unlock();
    EXPECT_EQ(W(s), L"012");

    StringA narrow;
    narrow.Lock(2);
    narrow = "xyz";
    EXPECT_EQ(std::string(narrow.GetText()), "x");
}

TEST(String, append_to_a_locked_string_grows_it_and_keeps_it_locked)
{
    String s(L"ab");
    s.Lock();
    // Unlike Assign, Append does grow a locked string. The text is read through GetText
    // afterwards, since a pointer taken from Lock before may no longer be valid.
    s.Append(String(L"cdef"));
    EXPECT_TRUE(s.IsLocked());
    EXPECT_EQ(std::wstring(s.GetText()), L"abcdef");
    s.Unlock();
    EXPECT_EQ(W(s), L"abcdef");
}

TEST(String, append_and_concatenation)
{
    String s(L"ab");
    const String before(s);
    s.Append(String(L"cd"));
    s += String(L"e");
    s.AppendChar(L'f');
    // Appending the zero character adds nothing; otherwise a terminator would end up inside the
    // text.
    s.AppendChar(0);
    EXPECT_EQ(W(s), L"abcdef");
    EXPECT_EQ(W(before), L"ab") << "the shared buffer was never written";
    EXPECT_EQ(W(String(L"x") + String(L"y")), L"xy");

    // Appending part of its own text.
    s.Append(s.GetText() + 1, 3);
    EXPECT_EQ(W(s), L"abcdefbcd");

    String wide(L"a");
    wide += 'b';
    wide += static_cast<char>(0xC3); // a lone lead byte is no character
    EXPECT_EQ(W(wide), L"ab");
}

TEST(String, mid_left_right_and_their_widths)
{
    const String hello(L"hello");
    struct Case
    {
        std::int32_t start, count;
        const wchar_t* expected;
    } cases[] = {
        {1, -1, L"ello"}, {-2, 2, L"lo"}, {-7, 3, L"h"}, {-7, 7, L"hello"}, {-9, 4, L""},
        {5, 1, L""},      {2, 0, L""},    {1, 2, L"el"}, {3, 100, L"lo"}, {-10, 4, L""}, {-7, -1, L"hello"},
        {-3, -1, L"llo"}, {6, -1, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(W(hello.Mid(c.start, c.count)), c.expected) << c.start << ", " << c.count;
    EXPECT_EQ(W(hello.MidToEnd(2)), L"llo");
    EXPECT_EQ(W(hello.Mid(2)), L"llo");
    EXPECT_EQ(W(hello.Left(2)), L"he");
    EXPECT_EQ(W(hello.Right(2)), L"llo") << "wide: from start to the end";
    EXPECT_EQ(std::string(StringA("hello").Right(2).GetText()), "lo") << "8-bit: the last count";
    EXPECT_EQ(std::string(StringA("hello").Mid(1, 3).GetText()), "ell");
}

TEST(String, insert_at_start_middle_end_and_past_the_end)
{
    struct Case
    {
        std::uint32_t index;
        VXRESULT result;
        const wchar_t* expected;
    } cases[] = {
        {0, S_OK, L"XYhello"}, {2, S_OK, L"heXYllo"}, {5, S_OK, L"helloXY"}, {6, E_INVALIDARG, L"hello"},
    };
    for (const Case& c : cases)
    {
        String s(L"hello");
        EXPECT_EQ(s.Insert(c.index, String(L"XY")), c.result);
        EXPECT_EQ(W(s), c.expected);
    }
    String s(L"ac");
    // The count 1 takes only the 'b' of "bzz". The 8-bit text in the next call is converted from
    // UTF-8 on its way in.
    EXPECT_EQ(s.InsertChars(1, L"bzz", 1), S_OK);
    EXPECT_EQ(s.InsertChars(3, "\xC3\xA9"), S_OK);
    EXPECT_EQ(W(s), L"abc\u00E9");
}

TEST(String, remove_answers_false_for_a_range_outside_the_text)
{
    struct Case
    {
        std::int32_t start, count;
        bool removed;
        const wchar_t* expected;
    } cases[] = {
        {1, 2, true, L"hlo"}, {0, 5, true, L""}, {4, 1, true, L"hell"}, {5, 0, false, L"hello"},
        {3, 3, false, L"hello"}, {-1, 1, false, L"hello"}, {2, 0, true, L"hello"},
    };
    for (const Case& c : cases)
    {
        String s(L"hello");
        EXPECT_EQ(s.Remove(c.start, c.count), c.removed) << c.start << ", " << c.count;
        EXPECT_EQ(W(s), c.expected);
    }
}

TEST(String, trimming)
{
    struct Case
    {
        const wchar_t *text, *left, *right, *both;
    } cases[] = {
        {L"  a ", L"a ", L"  a", L"a"},
        {L"   ", L"   ", L"", L""},
        {L"\t\r\nx\n", L"x\n", L"\t\r\nx", L"x"},
        {L"", L"", L"", L""},
    };
    for (const Case& c : cases)
    {
        const String s(c.text);
        EXPECT_EQ(W(s.TrimLeft()), c.left);
        EXPECT_EQ(W(s.TrimRight()), c.right);
        EXPECT_EQ(W(s.Trim()), c.both);
    }
    // The argument is a set of characters, not a prefix: x, x and y all go, and the first 'a'
    // stops it, so the later ones do not matter.
    EXPECT_EQ(W(String(L"xxyax").TrimLeft(L"xy")), L"ax");
    EXPECT_EQ(W(String(L"axyy").TrimRight(L"xy")), L"a");
}

TEST(String, case_mapping_changes_only_ascii_letters)
{
    // Letters outside ASCII keep their case, so the result does not depend on a locale.
    EXPECT_EQ(W(String(L"AbZ\u00C9\u00E9 1").ToLower()), L"abz\u00C9\u00E9 1");
    EXPECT_EQ(W(String(L"aBz\u00E9").ToUpper()), L"ABZ\u00E9");
    EXPECT_EQ(std::string(StringA("mIx").ToUpper().GetText()), "MIX");
}

TEST(String, find_and_reverse_find)
{
    const String s(L"abcabc");
    EXPECT_EQ(s.Find(String(L"ca")), 2);
    EXPECT_EQ(s.Find(String(L"abc"), 1), 3);
    EXPECT_EQ(s.Find(String(L"x")), -1);
    // An empty text is found at the start.
    EXPECT_EQ(s.Find(String()), 0);
    EXPECT_EQ(s.Find(L'c'), 2);
    EXPECT_EQ(s.ReverseFind(L'b'), 4);
    EXPECT_EQ(s.ReverseFind('a'), 3);
    EXPECT_EQ(s.ReverseFind('z'), -1);
    EXPECT_EQ(s.ReverseFind('\0'), 6) << "the terminator";
    // A byte of 80 alone is not a character, so it is treated like the zero character and finds
    // the terminator at 6.
    EXPECT_EQ(s.ReverseFind(static_cast<char>(0x80)), 6);
    struct Case
    {
        const char* needle;
        std::int32_t start, expected;
    } cases[] = {
        {"l", 3, 3}, {"h", 1, -1}, {"lo", -2, 3}, {"l", -2, 3}, {"he", -2, -1}, {"he", -9, 0}, {"o", 6, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringA("hello").Find(StringA(c.needle), c.start), c.expected) << c.needle << ", " << c.start;
    EXPECT_EQ(String(L"hello").Find(L'l', -1), -1);
}

TEST(String, equality_and_ordinal_order)
{
    EXPECT_TRUE(String().Equals(nullptr));
    EXPECT_TRUE(String().Equals(L""));
    EXPECT_FALSE(String(L"a").Equals(L""));
    EXPECT_FALSE(String(L"a").Equals(nullptr));
    EXPECT_FALSE(String(L"ab").Equals(L"abc"));
    EXPECT_TRUE(String(L"ab") == L"ab");
    EXPECT_TRUE(String(L"ab") != String(L"aB"));
    EXPECT_TRUE(String(L"aB").EqualsNoCase(L"Ab"));

    EXPECT_TRUE(String(L"abc") < String(L"abd"));
    EXPECT_TRUE(String(L"ab") < String(L"abc"));
    EXPECT_FALSE(String(L"abc") < String(L"ab"));
    const String same(L"abc");
    // The same string on both sides must not be less than itself, or sorting would break.
    EXPECT_FALSE(same < same);
    EXPECT_FALSE(same < String(L"abc"));
    // Units compare unsigned: a unit above 0x7FFF sorts after ASCII.
    EXPECT_TRUE(String(L"a") < String(L"\uFF21"));
    // C3 is negative as a signed char, so the bytes have to be compared unsigned for it to sort
    // after 'a'.
    EXPECT_LT(StringA("a").Compare("\xC3\xA9"), 0);

    EXPECT_TRUE(StringA().EqualsWide(L""));
    EXPECT_TRUE(StringA("\xC3\xA9").EqualsWide(L"\u00E9"));
}

TEST(String, replace_any)
{
    String s(L"a,b;c");
    s.ReplaceAny(L",;", L' ');
    EXPECT_EQ(W(s), L"a b c");
    // The zero character is no valid replacement: it would end the text at the first match, so the
    // call changes nothing.
    s.ReplaceAny(L" ", 0);
    EXPECT_EQ(W(s), L"a b c");
}

TEST(String, numbers_parse_in_the_c_locale)
{
    struct Case
    {
        const wchar_t* text;
        std::int32_t integer;
        double real;
    } cases[] = {
        {L"42", 42, 42.0},          {L"  -17xyz", -17, -17.0},         {L"+3.75", 3, 3.75},
        {L"abc", 0, 0.0},           {L"", 0, 0.0},                      {L"99999999999", 2147483647, 99999999999.0},
        {L"-99999999999", -2147483647 - 1, -99999999999.0},           {L"\t1e3", 1, 1000.0},
        {L"--5", 0, 0.0},           {L"+-5", 0, 0.0},                   {L"-+5", 0, 0.0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(String(c.text).ToInt(), c.integer) << String(c.text).ToNarrow().GetText();
        EXPECT_DOUBLE_EQ(String(c.text).ToDouble(), c.real) << String(c.text).ToNarrow().GetText();
    }
}

// Stands in for the string array: the split only needs RemoveAll, Add and GetCount.
struct Fields
{
    // Starts with an entry so that a split which forgets to clear its target is caught.
    std::vector<std::wstring> items{L"stale"};
    void RemoveAll() { items.clear(); }
    void Add(const String& s) { items.push_back(W(s)); }
    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(items.size()); }
};

TEST(String, split_at_any_separator)
{
    struct Case
    {
        const wchar_t *text, *separators;
        std::vector<std::wstring> fields;
    } cases[] = {
        {L"a,b,,c", L",", {L"a", L"b", L"", L"c"}},
        {L",a", L",", {L"", L"a"}},
        {L"a,", L",", {L"a"}},
        {L"", L",", {L""}},
        {L"abc", L",", {L"abc"}},
        {L"a;b,c", L",;", {L"a", L"b", L"c"}},
        {L"\n", L"\n", {L""}},
        {L"a\n\nb", L"\n", {L"a", L"", L"b"}},
    };
    for (const Case& c : cases)
    {
        Fields out;
        EXPECT_EQ(String(c.text).SplitInto(out, c.separators), static_cast<std::int32_t>(c.fields.size()));
        EXPECT_EQ(out.items, c.fields) << String(c.text).ToNarrow().GetText();
        EXPECT_EQ(String(c.text).Split<Fields>(c.separators).items, c.fields);
    }
}

TEST(String, adopting_a_byte_buffer_cuts_it_at_its_first_zero)
{
    VX::RCPtr<VX::LIBuffer> bytes = VX::LByteBuffer::New(6, 0, true);
    std::memcpy(bytes->GetBufferData(), "ab\0cd", 5);
    // The braces matter: with parentheses this line would declare a function taking a parameter
    // named bytes.
    const StringA adopted{VX::ConstRCPtr<VX::LIBuffer>(bytes)};
    EXPECT_EQ(adopted.GetLength(), 2u);
    EXPECT_EQ(std::string(adopted.GetText()), "ab");
    // "ab" and its terminator. Adopting does not copy, so the other holder of the buffer sees the
    // shorter length too.
    EXPECT_EQ(bytes->GetLength(), 3u) << "the shared buffer itself is cut";

    VX::RCPtr<VX::LIBuffer> unterminated = VX::LByteBuffer::New(3, 0, true);
    // All three bytes are text and no zero follows, so the string has to supply the terminator
    // itself.
    std::memcpy(unterminated->GetBufferData(), "xyz", 3);
    EXPECT_EQ(std::string(StringA(VX::ConstRCPtr<VX::LIBuffer>(unterminated)).GetText()), "xyz");
}

} // namespace
