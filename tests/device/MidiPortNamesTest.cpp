/*
 * Checks the MIDI helpers that work without a port: numbering, matching and splitting port names,
 * joining pieces of system exclusive messages, and message lengths by status byte. The name and
 * length tests run tables of inputs and expected results through one function each. The assembler
 * tests instead feed one object a sequence of pieces, because its answer to a piece depends on
 * those before it.
 */
#include "device/MidiComm.h"
#include "device/MidiPortNames.h"
#include "device/detail/SysExAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using VX::MidiNameList;
using VX::String;

MidiNameList List(std::initializer_list<const wchar_t*> names)
{
    MidiNameList list;
    for (const wchar_t* name : names)
        list.Add(String(name));
    return list;
}

// Copies into standard strings, which the test framework can compare and print element by element.
std::vector<std::wstring> Texts(const MidiNameList& list)
{
    std::vector<std::wstring> texts;
    for (std::uint32_t i = 0; i < list.GetCount(); ++i)
        texts.emplace_back(list.GetAtConst(i).GetText());
    return texts;
}

// Copies of a name move up to its first position and take (1), (2) and so on, so A, B, A becomes A
// (1), A (2), B. Unique names keep their text. The comparison is case-sensitive here, unlike in
// matching, so "Kestrel II" and "kestrel ii" count as two names.
TEST(MidiPortNames, repeated_names_are_all_numbered_where_the_first_stood)
{
    const struct
    {
        MidiNameList raw;
        std::vector<std::wstring> numbered;
    } cases[] = {
        {List({}), {}},
        {List({L"A", L"B", L"A"}), {L"A (1)", L"A (2)", L"B"}},
        {List({L"A", L"A", L"B", L"A", L"B"}), {L"A (1)", L"A (2)", L"A (3)", L"B (1)", L"B (2)"}},
        {List({L"Kestrel II", L"kestrel ii"}), {L"Kestrel II", L"kestrel ii"}},
    };
    for (const auto& c : cases)
    {
        // Numbering changes the list in place, so it works on a copy of the table's entry.
        MidiNameList names = c.raw;
        VX::NumberDuplicateNames(names);
        EXPECT_EQ(Texts(names), c.numbered);
    }
}

// An entry equal to the request, ignoring case, wins alone: count 1 and its own position, even
// when an earlier entry contains the name. Without one, the count covers the entries containing
// the name and the position is the first of them, so two partial matches from the start give 2 and
// 0. No match gives 0 and -1.
TEST(MidiPortNames, match_counts_containing_entries_unless_one_equals_the_name)
{
    const struct
    {
        const wchar_t* requested;
        MidiNameList names;
        std::int32_t count;
        std::int32_t position;
    } cases[] = {
        {L"Kestrel II", List({L"Kestrel II"}), 1, 0},
        {L"kestrel ii", List({L"Synth", L"KESTREL II"}), 1, 1},
        {L"Kestrel II", List({L"Kestrel II (1)", L"Kestrel II (2)"}), 2, 0},
        {L"Kestrel II (2)", List({L"Kestrel II (1)", L"Kestrel II (2)"}), 1, 1},
        {L"Kestrel II", List({L"Synth", L"USB Kestrel II"}), 1, 1},
        {L"Kestrel II", List({L"Kestrel II Editor Port", L"Kestrel II"}), 1, 1},
        {L"Kestrel II", List({L"Kestrel II Editor Port", L"USB Kestrel II"}), 2, 0},
        {L"Kestrel II", List({L"Synth", L"Kestrel"}), 0, -1},
        {L"Kestrel II", List({}), 0, -1},
    };
    for (const auto& c : cases)
    {
        // No case expects -7, so an output the function leaves unwritten shows up as a failure.
        std::int32_t count = -7, position = -7;
        VX::MatchPortName(String(c.requested), c.names, count, position);
        EXPECT_EQ(count, c.count) << std::wstring(c.requested);
        EXPECT_EQ(position, c.position) << std::wstring(c.requested);
    }
}

// A space and a bracketed number of one or two digits are cut off, and the index is the number
// less one: "(12)" gives 11. Three digits, or a bracket with no space before it, leave the name
// whole with index 0. A bracketed letter is still cut but gives -1, which sets it apart from a
// name without a suffix.
TEST(MidiPortNames, suffix_gives_base_and_zero_based_index)
{
    const struct
    {
        const wchar_t* name;
        const wchar_t* base;
        std::int32_t index;
    } cases[] = {
        {L"Kestrel II (2)", L"Kestrel II", 1},  {L"Kestrel II (12)", L"Kestrel II", 11},
        {L"Kestrel II", L"Kestrel II", 0},      {L"Kestrel II (123)", L"Kestrel II (123)", 0},
        {L"Synth (x)", L"Synth", -1},           {L" (1)", L"", 0},
        {L"(1)", L"(1)", 0},                    {L"", L"", 0},
    };
    for (const auto& c : cases)
    {
        String base(L"unset");
        std::int32_t index = -7;
        VX::SplitNameSuffix(String(c.name), base, index);
        EXPECT_EQ(std::wstring(base.GetText()), std::wstring(c.base)) << std::wstring(c.name);
        EXPECT_EQ(index, c.index) << std::wstring(c.name);
    }
}

// The comparison ignores case and looks at the end only, so text before the base is accepted and
// text after it is not. A device name shorter than the base does not qualify. The repeated name
// guards against testing just the first occurrence, which is not at the end.
TEST(MidiPortNames, a_device_qualifies_when_its_name_ends_with_the_base)
{
    const struct
    {
        const wchar_t* device;
        const wchar_t* base;
        bool qualifies;
    } cases[] = {
        {L"Kestrel II", L"Kestrel II", true},
        {L"USB Kestrel II", L"kestrel ii", true},
        {L"Kestrel II MIDI 1", L"Kestrel II", false},
        {L"Kestrel II Kestrel II", L"Kestrel II", true}, // the base also occurs earlier
        {L"II", L"Kestrel II", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VX::DeviceNameQualifies(String(c.device), String(c.base)), c.qualifies) << std::wstring(c.device);
}

using VX::detail::SysExAssembler;
using Bytes = std::vector<std::uint8_t>;

// Builds a message with start byte F0, end byte F7 and filler between; length must be at least 2
// for both markers to fit.
Bytes SysEx(std::size_t length)
{
    Bytes message(length, 0x42);
    message.front() = 0xF0;
    message.back() = 0xF7;
    return message;
}

TEST(SysExAssembler, joins_pieces_until_the_one_that_ends_the_message)
{
    SysExAssembler assembler;
    const Bytes message = SysEx(300);
    EXPECT_EQ(assembler.Add(message.data(), 256, false), SysExAssembler::Outcome::Pending);
    EXPECT_EQ(assembler.Add(message.data() + 256, 44, true), SysExAssembler::Outcome::Complete);
    EXPECT_EQ(assembler.Message(), message);

    // Reuses the same assembler: the result must hold these 256 bytes alone, not the 300 of the
    // finished message before them.
    const Bytes whole = SysEx(256);
    EXPECT_EQ(assembler.Add(whole.data(), whole.size(), true), SysExAssembler::Outcome::Complete);
    EXPECT_EQ(assembler.Message(), whole);
}

TEST(SysExAssembler, drops_what_starts_nothing_and_empty_pieces)
{
    SysExAssembler assembler;
    const Bytes stray{0x42, 0x43, 0xF7};
    EXPECT_EQ(assembler.Add(stray.data(), stray.size(), true), SysExAssembler::Outcome::Dropped);
    EXPECT_EQ(assembler.Add(stray.data(), 0, true), SysExAssembler::Outcome::Dropped);

    // A piece that does not end its message starts one, whatever its first byte.
    EXPECT_EQ(assembler.Add(stray.data(), 2, false), SysExAssembler::Outcome::Pending);
    // A single byte that could not start a message completes the pending one. The result equals
    // the three stray bytes exactly, so the pieces dropped above left nothing behind.
    EXPECT_EQ(assembler.Add(stray.data() + 2, 1, true), SysExAssembler::Outcome::Complete);
    EXPECT_EQ(assembler.Message(), stray);
}

// Going past the cap puts the assembler into a discarding state that lasts until a piece flagged
// as the end arrives. That last piece is dropped as well, and only then can a new message start.
TEST(SysExAssembler, a_message_past_the_cap_is_dropped_to_its_end_and_the_next_one_arrives)
{
    SysExAssembler assembler;
    Bytes piece(256, 0x10);
    piece.front() = 0xF0;
    std::size_t sent = 0;
    SysExAssembler::Outcome outcome = SysExAssembler::Outcome::Pending;
    while (outcome == SysExAssembler::Outcome::Pending)
    {
        outcome = assembler.Add(piece.data(), piece.size(), false);
        sent += piece.size();
        // Bounds the loop: if the assembler still accepts data one piece past the cap, the test
        // stops here instead of running on.
        ASSERT_LE(sent, SysExAssembler::kMaxMessage + piece.size());
    }
    EXPECT_EQ(outcome, SysExAssembler::Outcome::Dropped);
    EXPECT_GT(sent, SysExAssembler::kMaxMessage);
    // The rest of the runaway message, including its end, goes nowhere.
    EXPECT_EQ(assembler.Add(piece.data(), piece.size(), false), SysExAssembler::Outcome::Dropped);
    // The end flag closes the discarded message; without it the next one would be swallowed too.
    const Bytes tail{0x10, 0xF7};
    EXPECT_EQ(assembler.Add(tail.data(), tail.size(), true), SysExAssembler::Outcome::Dropped);

    const Bytes next = SysEx(173);
    EXPECT_EQ(assembler.Add(next.data(), next.size(), true), SysExAssembler::Outcome::Complete);
    EXPECT_EQ(assembler.Message(), next);
}

// The two lengths agree for channel messages, such as 2 for C5 and 3 for 9F, but differ for system
// ones: F2 is sent as three bytes and captured as one. F0 and F7 give 0 for a short send, yet one
// byte when captured.
TEST(MidiMessageLength, by_status_byte)
{
    const struct
    {
        std::uint8_t status;
        std::int32_t sent;     // the result of a short send
        std::int32_t captured; // bytes taken from a captured short message
    } cases[] = {
        {0x80, 3, 3}, {0x9F, 3, 3}, {0xB0, 3, 3}, {0xC5, 2, 2}, {0xD0, 2, 2}, {0xE0, 3, 3},
        {0xF0, 0, 1}, {0xF1, 2, 1}, {0xF2, 3, 1}, {0xF3, 2, 1}, {0xF5, 2, 1}, {0xF6, 1, 1},
        {0xF7, 0, 1}, {0xF8, 1, 1}, {0xFF, 1, 1}, {0x00, 1, 1}, {0x7F, 1, 1},
    };
    for (const auto& c : cases)
    {
        // The cast makes a failure print the status as a number; an unsigned byte would print as a
        // character.
        EXPECT_EQ(VX::MidiMessageLength(c.status), c.sent) << int(c.status);
        EXPECT_EQ(VX::MidiCapturedLength(c.status), c.captured) << int(c.status);
    }
}

} // namespace
