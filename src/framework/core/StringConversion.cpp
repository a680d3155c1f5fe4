/*
 * Converts text between UTF-8 and UTF-16, formats printf-style text, turns bytes into hex or
 * Base64 text and back, and rounds small groups of doubles to integers. A conversion into a string
 * fills a fresh buffer first and replaces the string's buffer only afterwards. Formatting runs
 * through one parser, FormatWith, which draws arguments from either a C variable list or typed
 * values and collects its result in a bounded output. A field takes its "*" width, its "*"
 * precision and then its value from the arguments, in that order. The "C" locale object, made on
 * first use, is kept for later number formatting.
 */
#include "framework/core/StringConversion.h"

#include "platform/WholeNumbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <vector>

namespace VX
{

using Platform::RoundToInteger;

// ---- UTF-8 and UTF-16

namespace
{
// Indexed by the number of trailing bytes. The decoder sums the raw bytes with shifts of six, and
// one subtraction then removes all their marker bits. For C3 A9 the sum is (0xC3 << 6) + 0xA9 =
// 0x3169, and less 0x3080 that is 0xE9.
constexpr std::uint32_t Utf8Offsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                          0x03C82080u, 0xFA082080u, 0x82082080u};
// Indexed by the byte count of the whole sequence. One byte needs no marker, and entry 0 only
// keeps the index direct.
constexpr unsigned char FirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
constexpr wchar_t Replacement = 0xFFFD;

// Looks at the lead byte alone and does not validate it. A stray continuation byte answers 0, and
// 0xF8 and up answer 4 or 5; IsLegalUTF8 then refuses both, the latter because of their length.
int TrailingBytes(unsigned char lead)
{
    return lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : lead < 0xFC ? 4 : 5;
}

bool IsHighSurrogate(std::uint32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool IsLowSurrogate(std::uint32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// The text must be terminated. The terminator is not counted, so callers that want it converted as
// well add 1.
template <class C>
std::uint32_t UnitLength(const C* text)
{
    std::uint32_t n = 0;
    while (text[n])
        ++n;
    return n;
}
} // namespace

// Answers the 1-based line of the first surrogate without its partner in UTF-16 bytes, or 0 when
// there is none or the bytes do not start like UTF-16.
std::int32_t FindUnpairedSurrogateLine(const void* bytes, std::size_t length)
{
    const auto* data = static_cast<const unsigned char*>(bytes);
    if (!data || length < 2)
        return 0;
    // The byte order comes from a byte order mark or, without one, from which half of a leading
    // '<' is zero. Any other start is not scanned.
    bool bigEndian;
    if ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == '<' && data[1] == 0))
        bigEndian = false;
    else if ((data[0] == 0xFE && data[1] == 0xFF) || (data[0] == 0 && data[1] == '<'))
        bigEndian = true;
    else
        return 0;
    std::int32_t line = 1;
    bool highPending = false;
    // Steps by whole units; an odd last byte is ignored.
    for (std::size_t at = 0; at + 1 < length; at += 2)
    {
        const unsigned unit = bigEndian ? (data[at] << 8 | data[at + 1]) : (data[at + 1] << 8 | data[at]);
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        // A low surrogate must come exactly when a high one is pending. The single comparison
        // catches both faults: a high one followed by anything else, and a low one with nothing
        // before it.
        if (highPending != low)
            return line;
        highPending = high;
        // Counted after the check, so a high surrogate directly before a line feed is reported on
        // the line it ends.
        line += unit == 0x0A;
    }
    // A high surrogate as the last unit has no partner either.
    return highPending ? line : 0;
}

// The length must be the one the lead byte implies, as the converter passes it; for length 1 the
// lead is not checked against it.
bool IsLegalUTF8(const unsigned char* bytes, std::int32_t length)
{
    if (length < 1 || length > 4)
        return false;
    // Third and fourth bytes have no special ranges; the second byte does and is checked
    // separately.
    for (std::int32_t i = 2; i < length; ++i)
        if (bytes[i] < 0x80 || bytes[i] > 0xBF)
            return false;
    if (length >= 2)
    {
        // Every second byte is a continuation byte, also after 0xED and 0xF4.
        const unsigned char second = bytes[1];
        if (second < 0x80 || second > 0xBF)
            return false;
        // The second byte decides four cases: after 0xE0 and 0xF0 a low one means an overlong
        // form, after 0xED a high one encodes a surrogate, and after 0xF4 a high one passes
        // 0x10FFFF. So E0 80 80 and ED A0 80 are both refused.
        if ((bytes[0] == 0xE0 && second < 0xA0) || (bytes[0] == 0xED && second > 0x9F) ||
            (bytes[0] == 0xF0 && second < 0x90) || (bytes[0] == 0xF4 && second > 0x8F))
            return false;
    }
    // 0x80 to 0xBF cannot lead a sequence, 0xC0 and 0xC1 could only start overlong forms of ASCII,
    // and leads above 0xF4 lie past Unicode.
    return !(bytes[0] >= 0x80 && bytes[0] < 0xC2) && bytes[0] <= 0xF4;
}

// Both pointers are moved for the caller. On a stop, source stands at the start of the sequence
// that was not converted and target behind the last unit written, so the output up to there is
// whole. No terminator is added. Malformed bytes stop the conversion under either flag.
ConversionResult ConvertUTF8toUTF16(const char*& source, const char* sourceEnd, wchar_t*& target, wchar_t* targetEnd,
                                    ConversionFlags flags)
{
    while (source < sourceEnd)
    {
        // Read as unsigned, since a signed char from 0x80 up would be negative and break both the
        // range tests and the sum.
        const auto* bytes = reinterpret_cast<const unsigned char*>(source);
        const int trailing = TrailingBytes(bytes[0]);
        // Checked before the legality test, which reads all bytes of the sequence. A cut sequence
        // therefore reports SourceExhausted even if its present bytes are wrong.
        if (trailing >= sourceEnd - source)
            return SourceExhausted;
        if (!IsLegalUTF8(bytes, trailing + 1))
            return SourceIllegal;
        std::uint32_t value = 0;
        for (int i = 0; i <= trailing; ++i)
            value = (value << 6) + bytes[i];
        value -= Utf8Offsets[trailing];
        if (target >= targetEnd)
            return TargetExhausted;
        if (value <= 0xFFFF || value > 0x10FFFF)
        {
            const bool illegal = value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF);
            if (illegal && flags == StrictConversion)
                return SourceIllegal;
            *target++ = illegal ? Replacement : static_cast<wchar_t>(value);
        }
        else
        {
            // A pair is written whole or not at all.
            if (targetEnd - target < 2)
                return TargetExhausted;
            // The 20 bits left after subtracting 0x10000 are split ten and ten. U+1F600 leaves
            // 0xF600, which gives 0xD83D and 0xDE00.
            value -= 0x10000;
            *target++ = static_cast<wchar_t>(0xD800 + (value >> 10));
            *target++ = static_cast<wchar_t>(0xDC00 + (value & 0x3FF));
        }
        source += trailing + 1;
    }
    return ConversionOK;
}

// Reports and moves its pointers like the opposite conversion: each early return puts source back
// to the start of the character that was not written. In lenient mode a surrogate without its
// partner is encoded as it stands, in three bytes.
ConversionResult ConvertUTF16toUTF8(const wchar_t*& source, const wchar_t* sourceEnd, char*& target, char* targetEnd,
                                    ConversionFlags flags)
{
    while (source < sourceEnd)
    {
        const wchar_t* start = source;
        std::uint32_t value = static_cast<std::uint32_t>(*source++);
        if (IsHighSurrogate(value))
        {
            // The partner may lie beyond the given range, so this is reported as cut input in
            // lenient mode too.
            if (source == sourceEnd)
            {
                source = start;
                return SourceExhausted;
            }
            const std::uint32_t low = static_cast<std::uint32_t>(*source);
            if (IsLowSurrogate(low))
            {
                // The pair 0xD83D, 0xDE00 gives 0xF400 + 0x200 + 0x10000 = 0x1F600.
                value = ((value - 0xD800) << 10) + (low - 0xDC00) + 0x10000;
                ++source;
            }
            else if (flags == StrictConversion)
            {
                source = start;
                return SourceIllegal;
            }
        }
        else if (flags == StrictConversion && IsLowSurrogate(value))
        {
            source = start;
            return SourceIllegal;
        }
        // A unit outside Unicode (a wchar_t can hold one) becomes the replacement character.
        if (value >= 0x110000)
            value = Replacement;
        const int count = value < 0x80 ? 1 : value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
        // Tested before the first byte is stored, so no partial sequence is left in the target.
        if (targetEnd - target < count)
        {
            source = start;
            return TargetExhausted;
        }
        // Filled from the last byte backwards, six bits at a time; what remains in value belongs
        // to the lead byte. For U+20AC this stores AC, then 82, and leaves 2, which the mark 0xE0
        // turns into E2.
        for (int i = count - 1; i > 0; --i, value >>= 6)
            target[i] = static_cast<char>((value & 0x3F) | 0x80);
        target[0] = static_cast<char>(value | FirstByteMark[count]);
        target += count;
    }
    return ConversionOK;
}

namespace
{
// The terminated text in a fresh buffer becomes the string's buffer, cut to its first zero.
template <class C>
void AdoptConverted(ConstRCPtr<LIBuffer>& buffer, RCPtr<LIBuffer>& converted, std::uint32_t units)
{
    // The caller guarantees a zero among the units searched: its block is zeroed and has one unit
    // more than the converter may fill.
    const C* text = reinterpret_cast<const C*>(converted->GetBufferData());
    const std::uint32_t n = static_cast<std::uint32_t>(std::find(text, text + units, C(0)) - text);
    // An empty result takes the shared empty buffer, and the fresh one is released with the
    // caller's pointer.
    if (n == 0)
    {
        buffer = StringT<C, std::conditional_t<std::is_same_v<C, char>, wchar_t, char>>::GetEmpty().GetTextBuffer();
        return;
    }
    // The buffer length includes the terminator, which is how the string derives its own length
    // from it.
    converted->SetLength((n + 1) * sizeof(C));
    buffer = std::move(converted);
}
} // namespace

// A negative length reads up to the terminator; a positive one is an upper limit, and a zero
// before it still ends the text.
VXRESULT AssignFromUtf8(ConstRCPtr<LIBuffer>& wideBuffer, const char* text, std::int32_t length)
{
    if (!text || length == 0 || !text[0])
    {
        wideBuffer = String::GetEmpty().GetTextBuffer();
        return S_OK;
    }
    // With a negative length the terminator is counted and converted too. With a given length
    // nothing past it is read.
    const std::uint32_t n = length < 0 ? UnitLength(text) + 1 : static_cast<std::uint32_t>(length);
    // Keeps (n + 1) * sizeof(wchar_t) within 32 bits; a wrapped product would allocate a block too
    // small for the loops that follow.
    if (n >= 0xFFFFFFFFu / sizeof(wchar_t) - 1)
        ThrowBadAlloc();
    // Names, numbers and most texts are ASCII up to their end: widened unit by unit, without
    // zeroing the block first or scanning it again for the end.
    std::uint32_t ascii = 0;
    while (ascii < n && text[ascii] != 0 && static_cast<unsigned char>(text[ascii]) < 0x80)
        ++ascii;
    // The loop stopped at the end or at a terminator, not at a byte from 0x80 up, so the text seen
    // is the whole result.
    if (ascii == n || text[ascii] == 0)
    {
        RCPtr<LIBuffer> widened = LTextBuffer::New((ascii + 1) * sizeof(wchar_t), 0, false);
        wchar_t* units = reinterpret_cast<wchar_t*>(widened->GetBufferData());
        for (std::uint32_t i = 0; i < ascii; ++i)
            units[i] = static_cast<wchar_t>(text[i]);
        // The block was not zeroed, so the terminator has to be written here.
        units[ascii] = 0;
        wideBuffer = std::move(widened);
        return S_OK;
    }
    // n units are always enough: sequences of one to three bytes give one unit and those of four
    // give two. The extra unit stays zero as the terminator.
    RCPtr<LIBuffer> converted = LTextBuffer::New((n + 1) * sizeof(wchar_t), 0, true);
    wchar_t* target = reinterpret_cast<wchar_t*>(converted->GetBufferData());
    const char* source = text;
    const ConversionResult result = ConvertUTF8toUTF16(source, text + n, target, target + n, LenientConversion);
    AdoptConverted<wchar_t>(wideBuffer, converted, n + 1);
    // The part before the faulty sequence has already been adopted at this point, so a failure
    // still changes the string.
    return result == ConversionOK ? S_OK : E_FAIL;
}

// Overwrites out and reuses its capacity, so a caller that converts many texts can pass the same
// string again. A high surrogate at the very end is dropped, because the converter's result is not
// checked.
void ToUtf8(const String& text, std::string& out)
{
    const wchar_t* begin = text.GetText();
    const std::uint32_t length = text.GetLength();
    // Most texts are ASCII: copied a unit a byte, with no allocation once the buffer is grown.
    out.resize(length);
    std::uint32_t n = 0;
    for (; n < length && begin[n] != 0; ++n)
    {
        // Compared as unsigned, since wchar_t is signed on some platforms and a negative unit
        // would pass for ASCII.
        if (static_cast<std::uint32_t>(begin[n]) >= 0x80u)
        {
            // Starts over from the first unit, so the bytes copied so far do not matter. Three
            // bytes a unit suffice for UTF-16: a single unit takes at most three, and a surrogate
            // pair takes four for its two units.
            out.resize(static_cast<std::size_t>(length) * 3 + 1);
            char* target = out.data();
            ConvertUTF16toUTF8(begin, begin + length, target, out.data() + out.size(), LenientConversion);
            out.resize(static_cast<std::size_t>(target - out.data()));
            out.resize(std::strlen(out.c_str())); // the text ends at a terminator
            return;
        }
        out[n] = static_cast<char>(begin[n]);
    }
    out.resize(n); // the text ends at a terminator
}

std::string ToUtf8(const String& text)
{
    std::string out;
    ToUtf8(text, out);
    return out;
}

// The counterpart of AssignFromUtf8, with the same meaning of length, the same handling of null
// and empty text, and the same partial result on E_FAIL.
VXRESULT AssignFromWide(ConstRCPtr<LIBuffer>& narrowBuffer, const wchar_t* text, std::int32_t length)
{
    if (!text || length == 0 || !text[0])
    {
        narrowBuffer = StringA::GetEmpty().GetTextBuffer();
        return S_OK;
    }
    const std::uint32_t n = length < 0 ? UnitLength(text) + 1 : static_cast<std::uint32_t>(length);
    // Keeps the byte count 4 * n + 1 within 32 bits.
    if (n >= (0xFFFFFFFFu - 1) / 4)
        ThrowBadAlloc();
    // Four bytes a unit also cover a wchar_t that holds a whole code point above 0xFFFF. The last
    // byte is kept from the converter and stays zero.
    RCPtr<LIBuffer> converted = LTextBuffer::New(4 * n + 1, 0, true);
    char* target = converted->GetBufferData();
    const wchar_t* source = text;
    const ConversionResult result = ConvertUTF16toUTF8(source, text + n, target, target + 4 * n, LenientConversion);
    AdoptConverted<char>(narrowBuffer, converted, 4 * n + 1);
    return result == ConversionOK ? S_OK : E_FAIL;
}

// ---- Format

locale_t ClassicLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

namespace
{
// The length modifiers of a format field. Int32, Int64 and SizeT also stand for I32, I64 and a
// plain I, and WideText for w.
enum class Size
{
    None, Char, Short, Long, LongLong, Int32, Int64, LongDouble, SizeT, PtrDiff, IntMax, WideText
};

struct FieldFormat
{
    bool left = false, plus = false, space = false, alternate = false, zero = false;
    std::uint32_t width = 0;
    // -1 means that none was given, which differs from 0: "%d" of 0 prints "0", but "%.0d" of 0
    // prints nothing.
    std::int32_t precision = -1;
    Size size = Size::None;
    char conversion = 0;
};

// Collects output up to a maximum and silently drops the rest. The text never grows past m_max, so
// the subtraction in Fill cannot wrap.
template <class C>
class Output
{
public:
    explicit Output(std::uint32_t max) : m_max(max) {}

    void Put(C c)
    {
        if (m_text.size() < m_max)
            m_text.push_back(c);
    }
    // Casts unit by unit without conversion, so the source must be ASCII or already in the
    // output's encoding.
    template <class S>
    void PutAscii(const S* text, std::size_t n)
    {
        for (std::size_t i = 0; i < n && m_text.size() < m_max; ++i)
            m_text.push_back(static_cast<C>(text[i]));
    }
    void Fill(C c, std::size_t n)
    {
        m_text.append(std::min<std::size_t>(n, m_max - m_text.size()), c);
    }
    std::basic_string<C>& Text() { return m_text; }

private:
    std::basic_string<C> m_text;
    std::uint32_t m_max;
};

// Pads with blanks only; the zero flag has no effect on text.
template <class C>
void PutPadded(Output<C>& out, const FieldFormat& field, const C* body, std::size_t n)
{
    const std::size_t pad = field.width > n ? field.width - n : 0;
    if (!field.left)
        out.Fill(' ', pad);
    out.PutAscii(body, n);
    if (field.left)
        out.Fill(' ', pad);
}

// Takes the sign apart from the magnitude, so the smallest 64-bit value needs no special case. The
// parts are put out in the order blanks, sign or 0x, zeros, digits, blanks.
template <class C>
void PutInteger(Output<C>& out, const FieldFormat& field, std::uint64_t magnitude, bool negative, bool isSigned)
{
    const unsigned base = field.conversion == 'o' ? 8 : (field.conversion == 'x' || field.conversion == 'X' ||
                                                        field.conversion == 'p') ? 16 : 10;
    const char* digitSet = field.conversion == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
    // The longest case, 64 bits in octal, needs 22 digits.
    char digits[24];
    std::size_t n = 0;
    // Zero yields no digits here. Whether a "0" appears is decided below from the precision and
    // the alternate flag.
    for (std::uint64_t v = magnitude; v; v /= base)
        digits[n++] = digitSet[v % base];
    std::reverse(digits, digits + n);

    char prefix[3] = {};
    std::size_t prefixLength = 0;
    if (isSigned && negative)
        prefix[prefixLength++] = '-';
    else if (isSigned && field.plus)
        prefix[prefixLength++] = '+';
    else if (isSigned && field.space)
        prefix[prefixLength++] = ' ';
    if (field.alternate && base == 16 && magnitude && field.conversion != 'p')
    {
        prefix[prefixLength++] = '0';
        prefix[prefixLength++] = field.conversion == 'x' ? 'x' : 'X';
    }
    // The precision is a minimum number of digits: "%.5d" of -42 has two, so three zeros follow
    // the sign and give "-00042". The test above 0 keeps -1 out of the unsigned comparison.
    std::size_t zeros = field.precision > 0 && static_cast<std::size_t>(field.precision) > n ? field.precision - n : 0;
    // The octal alternate form wants a leading zero, but only one: "%#o" of 8 gives "010", and of
    // 0 gives "0".
    if (field.alternate && base == 8 && zeros == 0 && (n == 0 || digits[0] != '0'))
        zeros = 1;
    if (field.precision < 0 && n == 0 && zeros == 0)
        zeros = 1; // the single digit of zero
    const std::size_t body = prefixLength + zeros + n;
    const std::size_t pad = field.width > body ? field.width - body : 0;
    // A left-aligned field or an explicit precision switches zero padding off. Otherwise the
    // padding goes behind the sign: "%+06d" of 42 has a body of 3 and a pad of 3, giving "+00042".
    const bool zeroPad = field.zero && !field.left && field.precision < 0;
    if (!field.left && !zeroPad)
        out.Fill(' ', pad);
    out.PutAscii(prefix, prefixLength);
    out.Fill('0', zeros + (zeroPad ? pad : 0));
    out.PutAscii(digits, n);
    if (field.left)
        out.Fill(' ', pad);
}

// Rebuilds the field as a narrow format and leaves the digits to snprintf. Width and precision are
// passed through "*", so the small format array only has to hold flags, an optional L and the
// conversion letter.
template <class C>
void PutFloating(Output<C>& out, const FieldFormat& field, long double value, bool isLong)
{
    char format[16];
    std::size_t f = 0;
    format[f++] = '%';
    for (auto [set, flag] : {std::pair{field.left, '-'}, {field.plus, '+'}, {field.space, ' '},
                             {field.alternate, '#'}, {field.zero, '0'}})
        if (set)
            format[f++] = flag;
    format[f++] = '*';
    format[f++] = '.';
    format[f++] = '*';
    if (isLong)
        format[f++] = 'L';
    format[f++] = field.conversion;
    format[f] = 0;
    const int width = static_cast<int>(field.width);
    const int precision = field.precision < 0 ? 6 : std::min<std::int32_t>(field.precision, detail::FormatLimit);

    // Numbers read the same whatever the process locale says.
    const locale_t previous = uselocale(ClassicLocale());
    std::vector<char> text(512);
    // snprintf answers the length it needed. If that is 600, the first pass fails to fit 512, the
    // buffer grows to 601 with the terminator, and the second pass fits.
    for (int pass = 0; pass < 2; ++pass)
    {
        const int needed = isLong ? std::snprintf(text.data(), text.size(), format, width, precision, value)
                                  : std::snprintf(text.data(), text.size(), format, width, precision,
                                                  static_cast<double>(value));
        if (needed < 0)
        {
            text[0] = 0;
            break;
        }
        if (static_cast<std::size_t>(needed) < text.size())
            break;
        text.resize(static_cast<std::size_t>(needed) + 1);
    }
    uselocale(previous);
    out.PutAscii(text.data(), std::strlen(text.data()));
}

// Text of either width into the output width, converted between UTF-8 and UTF-16. Text of
// the output width is read no further than max units: with a precision it need not be
// terminated.
template <class C>
std::basic_string<C> TextForOutput(const void* text, bool wide, std::size_t max = std::basic_string<C>::npos)
{
    // A null pointer prints as "(null)", which a precision can still shorten.
    if (!text)
        return std::basic_string<C>({'(', 'n', 'u', 'l', 'l', ')'});
    if (wide == std::is_same_v<C, wchar_t>)
    {
        const C* units = static_cast<const C*>(text);
        std::size_t n = 0;
        while (n < max && units[n])
            ++n;
        return std::basic_string<C>(units, n);
    }
    // Text of the other width has to be terminated, since max is not applied here; the caller cuts
    // the converted text.
    if constexpr (std::is_same_v<C, wchar_t>)
        return std::wstring(String(static_cast<const char*>(text)).GetText());
    else
        return std::string(StringA(static_cast<const wchar_t*>(text)).GetText());
}

// An explicit size wins: l and w mean wide, h and hh mean 8-bit. Without one, lower-case s and c
// mean the width of the output and upper-case S and C the other width.
template <class C>
bool ArgumentIsWide(const FieldFormat& field)
{
    if (field.size == Size::Long || field.size == Size::WideText)
        return true;
    if (field.size == Size::Short || field.size == Size::Char)
        return false;
    const bool sameWidth = field.conversion == 's' || field.conversion == 'c';
    return sameWidth == std::is_same_v<C, wchar_t>;
}

// Stores the size and answers the position behind it, or p itself when there is no modifier.
template <class C>
const C* ParseSize(const C* p, FieldFormat& field)
{
    switch (*p)
    {
    case 'h':
        if (p[1] == 'h')
            return field.size = Size::Char, p + 2;
        return field.size = Size::Short, p + 1;
    case 'l':
        if (p[1] == 'l')
            return field.size = Size::LongLong, p + 2;
        return field.size = Size::Long, p + 1;
    case 'q': return field.size = Size::LongLong, p + 1;
    case 'L': return field.size = Size::LongDouble, p + 1;
    case 'j': return field.size = Size::IntMax, p + 1;
    case 'z': return field.size = Size::SizeT, p + 1;
    case 't': return field.size = Size::PtrDiff, p + 1;
    case 'w': return field.size = Size::WideText, p + 1;
    case 'I':
        // The second character is compared before the third is read, so a format that ends here is
        // not read past its terminator.
        if (p[1] == '3' && p[2] == '2')
            return field.size = Size::Int32, p + 3;
        if (p[1] == '6' && p[2] == '4')
            return field.size = Size::Int64, p + 3;
        return field.size = Size::SizeT, p + 1;
    default: return p;
    }
}

// Arguments of a C variable list, read at the width the format names.
class VaArguments
{
public:
    // Works on a copy, so the caller's list is not advanced. Each copy needs its own va_end, which
    // is why the class cannot be copied.
    explicit VaArguments(va_list arguments) { va_copy(m_arguments, arguments); }
    ~VaArguments() { va_end(m_arguments); }
    VaArguments(const VaArguments&) = delete;
    VaArguments& operator=(const VaArguments&) = delete;

    std::int64_t Signed(Size size)
    {
        switch (size)
        {
        // Arguments narrower than int arrive promoted, so they are fetched as int and cut
        // afterwards. Fetching them by their own type would be undefined.
        case Size::Char: return static_cast<signed char>(va_arg(m_arguments, int));
        case Size::Short: return static_cast<short>(va_arg(m_arguments, int));
        case Size::Long: return va_arg(m_arguments, long);
        case Size::LongLong:
        case Size::Int64: return va_arg(m_arguments, long long);
        case Size::SizeT:
        case Size::PtrDiff: return va_arg(m_arguments, std::ptrdiff_t);
        case Size::IntMax: return va_arg(m_arguments, std::intmax_t);
        default: return va_arg(m_arguments, int);
        }
    }
    std::uint64_t Unsigned(Size size)
    {
        switch (size)
        {
        case Size::Char: return static_cast<unsigned char>(va_arg(m_arguments, unsigned int));
        case Size::Short: return static_cast<unsigned short>(va_arg(m_arguments, unsigned int));
        case Size::Long: return va_arg(m_arguments, unsigned long);
        case Size::LongLong:
        case Size::Int64: return va_arg(m_arguments, unsigned long long);
        case Size::SizeT:
        case Size::PtrDiff: return va_arg(m_arguments, std::size_t);
        case Size::IntMax: return va_arg(m_arguments, std::uintmax_t);
        default: return va_arg(m_arguments, unsigned int);
        }
    }
    int Int() { return va_arg(m_arguments, int); }
    const void* Pointer() { return va_arg(m_arguments, const void*); }
    double Double() { return va_arg(m_arguments, double); }
    long double LongDouble() { return va_arg(m_arguments, long double); }

private:
    va_list m_arguments;
};

// Arguments that carry their own type and width. The format's size cuts an integer, but never
// reads wider than it was given: "%ld" of a 32-bit value reads 32 bits, as where long is 32
// bits, and of a 64-bit long all 64. A missing argument reads as 0.
class TypedArguments
{
public:
    TypedArguments(const detail::FormatValue* values, std::size_t count) : m_values(values), m_count(count) {}

    // The cast to the read width cuts the value and extends its sign again: "%hhd" of 300 keeps
    // the low byte and gives 44.
    std::int64_t Signed(Size size)
    {
        const detail::FormatValue value = Next();
        const std::uint64_t bits = Bits(value);
        switch (ReadWidth(size, value))
        {
        case 1: return static_cast<std::int8_t>(bits);
        case 2: return static_cast<std::int16_t>(bits);
        case 4: return static_cast<std::int32_t>(bits);
        default: return static_cast<std::int64_t>(bits);
        }
    }
    std::uint64_t Unsigned(Size size)
    {
        const detail::FormatValue value = Next();
        const std::uint64_t bits = Bits(value);
        const unsigned width = ReadWidth(size, value);
        // Masks instead of extending a sign: "%lx" of a 32-bit -1 reads four bytes and prints
        // ffffffff. A width of 8 skips the mask, because a shift by 64 bits is undefined.
        return width >= 8 ? bits : bits & ((std::uint64_t(1) << (8 * width)) - 1);
    }
    int Int() { return static_cast<int>(Signed(Size::None)); }
    const void* Pointer()
    {
        const detail::FormatValue value = Next();
        // An argument of another kind reads as null, so a number given to "%s" prints "(null)"
        // instead of being followed as an address.
        return value.kind == detail::FormatValue::Kind::Pointer ? value.pointer : nullptr;
    }
    double Double() { return static_cast<double>(LongDouble()); }
    // Integers are accepted for floating conversions and converted by value, which a C variable
    // list could not do.
    long double LongDouble()
    {
        const detail::FormatValue value = Next();
        switch (value.kind)
        {
        case detail::FormatValue::Kind::Real: return value.real;
        case detail::FormatValue::Kind::Signed: return static_cast<long double>(value.integer);
        case detail::FormatValue::Kind::Unsigned: return static_cast<long double>(value.unsignedInteger);
        default: return 0;
        }
    }

private:
    // Integers narrower than int travel promoted to int, as through "...".
    static unsigned ReadWidth(Size size, const detail::FormatValue& value)
    {
        // The narrower of the format's width and the argument's wins. Values that carry no integer
        // size count as 8 bytes.
        return std::min(Width(size), value.integerBytes ? std::max(value.integerBytes, 4u) : 8u);
    }
    static unsigned Width(Size size)
    {
        switch (size)
        {
        case Size::Char: return 1;
        case Size::Short: return 2;
        case Size::None:
        case Size::Int32: return 4;
        default: return 8;
        }
    }
    static std::uint64_t Bits(const detail::FormatValue& value)
    {
        switch (value.kind)
        {
        case detail::FormatValue::Kind::Signed: return static_cast<std::uint64_t>(value.integer);
        case detail::FormatValue::Kind::Unsigned: return value.unsignedInteger;
        case detail::FormatValue::Kind::Pointer: return reinterpret_cast<std::uintptr_t>(value.pointer);
        // A floating argument under an integer conversion loses its fraction: "%d" of 3.9 prints
        // 3.
        default: return static_cast<std::uint64_t>(static_cast<std::int64_t>(value.real));
        }
    }
    detail::FormatValue Next()
    {
        if (m_next < m_count)
            return m_values[m_next++];
        return detail::FormatValue{};
    }

    const detail::FormatValue* m_values;
    std::size_t m_count;
    std::size_t m_next = 0;
};

// Moves p behind the digits and answers 0 when there are none, so "%.f" means precision 0.
// Limiting the value after each digit keeps long digit runs from overflowing.
template <class C>
std::uint32_t ParseCount(const C*& p)
{
    std::uint32_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        n = std::min<std::uint32_t>(n * 10 + static_cast<std::uint32_t>(*p - '0'), detail::FormatLimit);
    return n;
}
} // namespace

namespace
{
// Reads the format once from left to right. Arguments only has to offer Signed, Unsigned, Int,
// Pointer, Double and LongDouble. Arguments are still consumed after the output is full.
template <class C, class Arguments>
std::basic_string<C> FormatWith(const C* format, Arguments& args, std::uint32_t maxUnits)
{
    Output<C> out(maxUnits);
    if (!format)
        return out.Text();
    for (const C* p = format; *p;)
    {
        if (*p != '%')
        {
            out.Put(*p++);
            continue;
        }
        const C* specStart = p++;
        FieldFormat field;
        // Flags may come in any order and may repeat. A zero is taken as a flag only here, before
        // the width; in "%010d" the first 0 is the flag and the 10 is the width.
        for (;; ++p)
        {
            if (*p == '-') field.left = true;
            else if (*p == '+') field.plus = true;
            else if (*p == ' ') field.space = true;
            else if (*p == '#') field.alternate = true;
            else if (*p == '0') field.zero = true;
            else break;
        }
        if (*p == '*')
        {
            const int width = args.Int();
            // A negative width argument means left alignment with its absolute value. It is
            // negated as long long because the negative of the smallest int does not fit an int.
            field.left = field.left || width < 0;
            field.width = std::min<std::uint32_t>(static_cast<std::uint32_t>(width < 0 ? -(long long)width : width),
                                                 detail::FormatLimit);
            ++p;
        }
        else
            field.width = ParseCount(p);
        if (*p == '.')
        {
            ++p;
            if (*p == '*')
            {
                const int precision = args.Int();
                // A negative precision argument counts as none given.
                field.precision = precision < 0 ? -1 : std::min<std::int32_t>(precision, detail::FormatLimit);
                ++p;
            }
            else
                field.precision = static_cast<std::int32_t>(ParseCount(p));
        }
        p = ParseSize(p, field);
        // A format that ends inside a field stops here, and the unfinished field is not shown.
        if (!*p)
            break;
        const C conversion = *p++;
        // Units outside ASCII become '?', which no case matches, so they cannot be mistaken for a
        // conversion letter after the cast to char.
        field.conversion = (conversion > 0 && conversion < 0x80) ? static_cast<char>(conversion) : '?';
        switch (field.conversion)
        {
        case 'd':
        case 'i':
        {
            const std::int64_t value = args.Signed(field.size);
            // Negated as unsigned, which is defined for the smallest 64-bit value as well.
            PutInteger(out, field, value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value),
                       value < 0, true);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            PutInteger(out, field, args.Unsigned(field.size), false, false);
            break;
        case 'p':
            // Replaces any given precision, so a pointer shows all its digits, zeros included: 16
            // where pointers have 8 bytes. PutInteger adds no 0x for it.
            field.precision = 2 * sizeof(void*);
            PutInteger(out, field, reinterpret_cast<std::uintptr_t>(args.Pointer()), false, false);
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (field.size == Size::LongDouble)
                PutFloating(out, field, args.LongDouble(), true);
            else
                PutFloating(out, field, args.Double(), false);
            break;
        case 'c':
        case 'C':
        {
            const auto unit = static_cast<unsigned int>(args.Unsigned(Size::None));
            const bool wide = ArgumentIsWide<C>(field);
            std::basic_string<C> text;
            // A unit of the output's own width is stored directly, so a zero becomes one zero
            // unit. A zero of the other width passes through terminated text and yields nothing
            // but padding.
            if (wide == std::is_same_v<C, wchar_t>)
                text.push_back(static_cast<C>(unit));
            else if (wide)
            {
                const wchar_t one[2] = {static_cast<wchar_t>(unit), 0};
                text = TextForOutput<C>(one, true);
            }
            else
            {
                const char one[2] = {static_cast<char>(unit), 0};
                text = TextForOutput<C>(one, false);
            }
            PutPadded(out, field, text.data(), text.size());
            break;
        }
        case 's':
        case 'S':
        {
            const void* text = args.Pointer();
            // The precision limits reading for text of the output's width, which may then lack a
            // terminator. It counts output units, so converted text is cut afterwards.
            const std::basic_string<C> converted =
                TextForOutput<C>(text, ArgumentIsWide<C>(field),
                                 field.precision < 0 ? std::basic_string<C>::npos : std::size_t(field.precision));
            const std::size_t n = field.precision < 0 ? converted.size()
                                                     : std::min<std::size_t>(converted.size(), field.precision);
            PutPadded(out, field, converted.data(), n);
            break;
        }
        // The argument is still consumed, so the conversions after it stay matched with their own
        // arguments.
        case 'n':
            (void)args.Pointer(); // never written through: a format must not write memory
            break;
        case '%':
            out.Put('%');
            break;
        // The letter takes no argument of its own: "%y" prints "%y", and the next field gets the
        // next argument.
        default:
            // Unknown conversions are shown as written.
            for (const C* q = specStart; q < p; ++q)
                out.Put(*q);
        }
    }
    return out.Text();
}
} // namespace

template <class C>
std::basic_string<C> detail::FormatText(const C* format, va_list arguments, std::uint32_t maxUnits)
{
    VaArguments args(arguments);
    return FormatWith(format, args, maxUnits);
}

template <class C>
std::basic_string<C> detail::FormatText(const C* format, const FormatValue* values, std::size_t count,
                                        std::uint32_t maxUnits)
{
    TypedArguments args(values, count);
    return FormatWith(format, args, maxUnits);
}

// The template bodies are visible only here, so these four instantiations provide the definitions
// other sources link to.
template std::basic_string<wchar_t> detail::FormatText(const wchar_t*, va_list, std::uint32_t);
template std::basic_string<char> detail::FormatText(const char*, va_list, std::uint32_t);
template std::basic_string<wchar_t> detail::FormatText(const wchar_t*, const FormatValue*, std::size_t, std::uint32_t);
template std::basic_string<char> detail::FormatText(const char*, const FormatValue*, std::size_t, std::uint32_t);

// ---- bytes as text

namespace
{
constexpr char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The inverse of Base64Alphabet. The padding character "=" answers -1 like any foreign character.
int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    return c == '+' ? 62 : c == '/' ? 63 : -1;
}

// The buffer grows to at least size bytes (new bytes zero), or is created.
void PrepareTarget(RCPtr<LIBuffer>& buffer, std::uint32_t size)
{
    if (!buffer)
    {
        buffer = LByteBuffer::New(size, 0, true);
        return;
    }
    // Done before any write, so other holders of the same buffer keep their bytes.
    buffer.Unshare();
    const std::uint32_t old = buffer->GetLength();
    if (old < size)
    {
        buffer->SetLength(size);
        std::memset(buffer->GetBufferData() + old, 0, size - old);
    }
}
} // namespace

// Null bytes, a length of 0 and an unknown encoding all give an empty string.
StringA EncodeBytes(std::int32_t encoding, const void* bytes, std::uint32_t length)
{
    const auto* in = static_cast<const unsigned char*>(bytes);
    if (!in || length == 0 || (encoding != ByteEncoding_Hex && encoding != ByteEncoding_Base64))
        return StringA();
    std::string text;
    if (encoding == ByteEncoding_Hex)
    {
        static constexpr char digits[] = "0123456789ABCDEF";
        text.reserve(std::size_t(length) * 2);
        for (std::uint32_t i = 0; i < length; ++i)
        {
            text.push_back(digits[in[i] >> 4]);
            text.push_back(digits[in[i] & 0xF]);
        }
    }
    else
    {
        text.reserve((std::size_t(length) + 2) / 3 * 4);
        for (std::uint32_t i = 0; i < length; i += 3)
        {
            const std::uint32_t left = length - i;
            // Three bytes form 24 bits, with missing ones counted as 0, and are read as four
            // groups of six. The two bytes 4D 61 give 0x4D6100 and so 19, 22 and 4, or "TWE", and
            // "=" stands for the absent third byte.
            const std::uint32_t group = (std::uint32_t(in[i]) << 16) | (left > 1 ? std::uint32_t(in[i + 1]) << 8 : 0) |
                                        (left > 2 ? in[i + 2] : 0);
            text.push_back(Base64Alphabet[group >> 18]);
            text.push_back(Base64Alphabet[(group >> 12) & 0x3F]);
            text.push_back(left > 1 ? Base64Alphabet[(group >> 6) & 0x3F] : '=');
            text.push_back(left > 2 ? Base64Alphabet[group & 0x3F] : '=');
        }
    }
    return StringA(text.data(), static_cast<std::uint32_t>(text.size()));
}

// Writes from offset on and leaves earlier bytes alone; a gap between the old end and offset is
// zero. Wrong arguments and lengths are refused before the buffer is touched, but a bad hex digit
// is found later, when the buffer may already be created, grown and partly written.
VXRESULT DecodeBytes(std::int32_t encoding, const char* text, std::uint32_t length, RCPtr<LIBuffer>& buffer,
                     std::uint32_t offset)
{
    if (encoding != ByteEncoding_Hex && encoding != ByteEncoding_Base64)
        return E_INVALIDARG;
    // Null text decodes as empty text, which still creates the buffer or extends it to offset.
    if (!text)
        length = 0;
    const bool hex = encoding == ByteEncoding_Hex;
    if (hex ? length % 2 != 0 : length % 4 != 0)
        return E_FAIL;
    // Summed in 64 bits so that a large offset cannot wrap. For Base64 this is an upper bound,
    // since padding shortens the result.
    const std::uint64_t target = std::uint64_t(offset) + (hex ? length / 2 : std::uint64_t(length) * 3 / 4);
    if (target > 0xFFFFFFFFu)
        return E_FAIL;
    const auto size = static_cast<std::uint32_t>(target);
    PrepareTarget(buffer, size);
    unsigned char* out = reinterpret_cast<unsigned char*>(buffer->GetBufferData());
    if (hex)
    {
        for (std::uint32_t i = 0; i < length; i += 2)
        {
            const int high = HexValue(text[i]), low = HexValue(text[i + 1]);
            if (high < 0 || low < 0)
                return E_FAIL;
            out[offset + i / 2] = static_cast<unsigned char>(high * 16 + low);
        }
        // Hex knows its exact size beforehand, so bytes of a longer buffer behind the decoded ones
        // stay.
        return S_OK;
    }
    std::uint32_t written = 0;
    int quad[4] = {};
    int k = 0;
    // Packs four 6-bit values into three bytes and writes the first count of them, never past the
    // prepared size. For 19, 22 and 4 with count 2 it writes 4D and 61.
    auto flush = [&](int count) {
        const unsigned char bytes[3] = {static_cast<unsigned char>(quad[0] << 2 | quad[1] >> 4),
                                        static_cast<unsigned char>((quad[1] & 0xF) << 4 | quad[2] >> 2),
                                        static_cast<unsigned char>((quad[2] & 3) << 6 | quad[3])};
        for (int i = 0; i < count; ++i, ++written)
        {
            if (offset + written >= size)
                return false;
            out[offset + written] = bytes[i];
        }
        return true;
    };
    for (std::uint32_t i = 0; i < length; ++i)
    {
        const int value = Base64Value(text[i]);
        if (value < 0) // "=" or a stray character ends the text
            break;
        quad[k++] = value;
        if (k == 4)
        {
            if (!flush(3))
                return E_FAIL;
            k = 0;
        }
    }
    // A last group of k characters carries k - 1 whole bytes, with the missing values taken as 0.
    // One character alone holds only six bits and writes nothing.
    if (k > 0)
    {
        std::fill(quad + k, quad + 4, 0);
        if (!flush(k - 1))
            return E_FAIL;
    }
    // Cuts the buffer to the bytes really decoded: "TWE=" reserved three behind offset and wrote
    // two. A buffer that was longer before also ends here.
    buffer->SetLength(offset + written);
    return S_OK;
}

// ---- rounding

namespace
{

// NaN is the only value unequal to itself; it becomes INT32_MIN and never reaches RoundToInteger.
std::int32_t RoundOrMinimum(double value)
{
    return value != value ? INT32_MIN : RoundToInteger(value);
}

} // namespace

// Each element is rounded on its own and keeps its position, so one NaN does not affect the other
// three.
std::array<std::int32_t, 4> RoundToIntRect(const std::array<double, 4>& rect)
{
    return {RoundOrMinimum(rect[0]), RoundOrMinimum(rect[1]), RoundOrMinimum(rect[2]), RoundOrMinimum(rect[3])};
}

std::array<std::int32_t, 2> RoundToIntPair(const std::array<double, 2>& pair)
{
    return {RoundOrMinimum(pair[0]), RoundOrMinimum(pair[1])};
}

} // namespace VX
