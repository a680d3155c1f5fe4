/*
 * Pins down the byte layout of a program block: its default contents, the place of each parameter
 * in it and the encoding of colours. The expected values are written out or computed here
 * independently of the layout table, so a shifted entry in that table shows up as a mismatch.
 */
#include "device/ProgramLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using VX::ParamOwnerKind;
namespace Layout = VX::ProgramLayout;

// The expected text follows block order: 4 leading bytes, 8 pads of 16 and 8 knobs of 4, which
// makes 164 bytes or 328 hex digits.
TEST(ProgramLayout, default_block_is_the_controller_factory_program)
{
    std::string expected = "00020100";
    const char* pads[] = {"24240000", "25250100", "26260200", "27270300",
                          "28280400", "29290500", "2A2A0600", "2B2B0700"};
    // Each pad is 4 single bytes followed by two colours of 6 bytes, the off colour first.
    for (const char* pad : pads)
        expected += std::string(pad) + "017F00000000" + "00000000017F";
    const char* knobs[] = {"2400007F", "2500007F", "2600007F", "2700007F",
                           "2800007F", "2900007F", "2A00007F", "2B00007F"};
    for (const char* knob : knobs)
        expected += knob;

    std::string actual;
    // Room for two digits and the terminating zero.
    char hex[3];
    for (std::uint8_t b : Layout::DefaultBlock())
    {
        std::snprintf(hex, sizeof hex, "%02X", b);
        actual += hex;
    }
    EXPECT_EQ(actual.size(), 2u * Layout::BlockSize);
    EXPECT_EQ(actual, expected);
}

// Identifiers run from 0 to 83: one global, three for the pads together, 8 pads of 6 and 8 knobs
// of 4. They are consecutive, but block places are not, because a colour is one parameter of 6
// bytes.
TEST(ProgramLayout, every_identifier_has_its_owner_length_and_block_place)
{
    // Within a pad, the six parameters sit at these block bytes from the pad's start.
    const int padBlock[] = {0, 1, 2, 3, 4, 10};
    const char* padNames[] = {"note", "cc", "program", "midiChannel", "offColor", "onColor"};
    const char* knobNames[] = {"cc", "midiChannel", "min", "max"};
    for (int id = 0; id < Layout::ParamCount; ++id)
    {
        const VX::ProgramParamInfo* info = Layout::Find(id);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->offset, id);
        if (id == 0)
        {
            EXPECT_EQ(info->owner, ParamOwnerKind::GlobalSettings);
            EXPECT_EQ(info->blockOffset, 0);
        }
        else if (id < 4)
        {
            EXPECT_EQ(info->owner, ParamOwnerKind::Pads);
            EXPECT_EQ(info->blockOffset, id);
        }
        else if (id < 52)
        {
            // Identifier 15 gives pad 1 and k 5, the on colour, at block byte 4 + 16 + 10 = 30.
            const int pad = (id - 4) / 6, k = (id - 4) % 6;
            EXPECT_EQ(info->owner, ParamOwnerKind::Pad) << id;
            EXPECT_EQ(info->ownerIndex, pad) << id;
            EXPECT_STREQ(info->skinName, padNames[k]) << id;
            EXPECT_EQ(info->length, k >= 4 ? 6 : 1) << id;
            EXPECT_EQ(info->blockOffset, 4 + 16 * pad + padBlock[k]) << id;
        }
        else
        {
            // Identifier 58 gives knob 1 and k 2, the minimum, at block byte 132 + 4 + 2 = 138.
            const int knob = (id - 52) / 4, k = (id - 52) % 4;
            EXPECT_EQ(info->owner, ParamOwnerKind::Knob) << id;
            EXPECT_EQ(info->ownerIndex, knob) << id;
            EXPECT_STREQ(info->skinName, knobNames[k]) << id;
            EXPECT_EQ(info->length, 1) << id;
            EXPECT_EQ(info->blockOffset, 132 + 4 * knob + k) << id;
        }
    }
    EXPECT_EQ(Layout::Find(-1), nullptr);
    EXPECT_EQ(Layout::Find(84), nullptr);
    // The last parameter sits at byte 163 with length 1, so the table ends exactly where the block
    // does.
    const VX::ProgramParamInfo& last = *Layout::Find(83);
    EXPECT_EQ(last.blockOffset + last.length, static_cast<int>(Layout::BlockSize));
}

// The first byte of a pair holds the top bit and the second the low seven: A5 is 165 = 128 + 37,
// stored as 01 25. Decoding sets alpha to FF.
TEST(ProgramLayout, colours_split_each_component_into_two_seven_bit_bytes)
{
    struct Case
    {
        std::uint32_t argb;
        std::array<std::uint8_t, 6> bytes;
        std::uint32_t readBack;
    } cases[] = {
        {0xFFFFFFFFu, {0x01, 0x7F, 0x01, 0x7F, 0x01, 0x7F}, 0xFFFFFFFFu},
        {0xFF000000u, {0, 0, 0, 0, 0, 0}, 0xFF000000u},
        {0xFFFFA500u, {0x01, 0x7F, 0x01, 0x25, 0x00, 0x00}, 0xFFFFA500u},
        {0x00123456u, {0x00, 0x12, 0x00, 0x34, 0x00, 0x56}, 0xFF123456u}, // alpha is not stored
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Layout::EncodeColor(c.argb), c.bytes) << std::hex << c.argb;
        EXPECT_EQ(Layout::DecodeColor(c.bytes.data()), c.readBack) << std::hex << c.argb;
    }
    // The pairs give 3 * 128 + 127 = 511, 2 * 128 = 256 and 1, which wrap to FF, 00 and 01.
    const std::uint8_t outOfRange[6] = {0x03, 0x7F, 0x02, 0x00, 0x00, 0x01};
    EXPECT_EQ(Layout::DecodeColor(outOfRange), 0xFFFF0001u) << "read back modulo 256";
}

} // namespace
