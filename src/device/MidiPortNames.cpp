/*
 * Numbers repeated MIDI port names and resolves names against such lists. Numbering gives repeats
 * a suffix such as " (2)", and splitting takes it off again, yielding the base name and a
 * zero-based index. Two further tests ignore case: one looks for a name inside list entries, the
 * other at the end of a device name. No state is kept between calls.
 */
#include "device/MidiPortNames.h"

namespace VX
{

// Rebuilds the list grouped by first appearance, so positions can shift: A, B, A becomes A (1), A
// (2), B.
void NumberDuplicateNames(MidiNameList& names)
{
    MidiNameList raw = names;
    names.RemoveAll();
    while (raw.GetCount() > 0)
    {
        const String name = raw.GetAt(0);
        raw.RemoveItems(0, 1);
        std::int32_t occurrences = 1;
        for (std::uint32_t i = 0; i < raw.GetCount();)
        {
            if (raw.GetAt(i) == name)
            {
                // The next entry moves into i, so i must not advance here.
                raw.RemoveItems(i, 1);
                ++occurrences;
            }
            else
                ++i;
        }
        if (occurrences == 1)
            names.Add(name);
        else
            for (std::int32_t n = 1; n <= occurrences; ++n)
                names.Add(name + String::Format(L" (%d)", n));
    }
}

// Without a match, count is 0 and position -1; with several partial matches, position is the
// first.
void MatchPortName(const String& name, const MidiNameList& names, std::int32_t& count, std::int32_t& position)
{
    const String wanted = name.ToLower();
    count = 0;
    position = -1;
    for (std::uint32_t i = 0; i < names.GetCount(); ++i)
    {
        const String entry = names.GetAtConst(i).ToLower();
        if (entry.Find(wanted) < 0)
            continue;
        // A whole-name match overrides the partial ones counted so far.
        if (entry == wanted)
        {
            count = 1;
            position = static_cast<std::int32_t>(i);
            return;
        }
        if (count++ == 0)
            position = static_cast<std::int32_t>(i);
    }
}

namespace
{
// Leading blanks, an optional sign, then digits up to the first other character.
std::int32_t LeadingNumber(const wchar_t* text, std::int32_t length)
{
    std::int32_t at = 0;
    while (at < length && (text[at] == L' ' || text[at] == L'\t'))
        ++at;
    bool negative = false;
    if (at < length && (text[at] == L'-' || text[at] == L'+'))
        negative = text[at++] == L'-';
    std::int32_t value = 0;
    for (; at < length && text[at] >= L'0' && text[at] <= L'9'; ++at)
        value = value * 10 + (text[at] - L'0');
    return negative ? -value : value;
}
} // namespace

void SplitNameSuffix(const String& name, String& base, std::int32_t& index)
{
    const auto length = static_cast<std::int32_t>(name.GetLength());
    const wchar_t* text = name.GetText();
    for (const std::int32_t digits : {1, 2})
    {
        // "Port (2)" has length 8 and suffix 4, giving base "Port" and index 1.
        const std::int32_t suffix = digits + 3; // " (", the digits, ")"
        if (length >= suffix && text[length - suffix + 1] == L'(' && text[length - 1] == L')')
        {
            index = LeadingNumber(text + length - digits - 1, digits) - 1;
            base = name.Left(length - suffix);
            return;
        }
    }
    // Index 0 is also what a name ending in " (1)" gets.
    base = name;
    index = 0;
}

bool DeviceNameQualifies(const String& deviceName, const String& base)
{
    const std::uint32_t length = deviceName.GetLength();
    const std::uint32_t baseLength = base.GetLength();
    // The length test comes first because the unsigned difference would wrap for a longer base.
    return baseLength <= length &&
           deviceName.Mid(static_cast<std::int32_t>(length - baseLength)).ToLower() == base.ToLower();
}

} // namespace VX
