/*
 * Converts between the bytes of a program file and a list of parameter values, in memory only.
 * Read checks the header, then walks the records by the length each one carries and gives up at
 * the first problem. Write produces the same framing from a complete set of values. Both
 * directions judge a value with IsProgramValue, so Write does not produce a value that Read would
 * refuse.
 */
#include "editor/ProgramFile.h"

#include "device/ProgramLayout.h"
#include "framework/core/detail/VariantBytes.h"

#include <algorithm>

namespace VX::ProgramFile
{

using detail::LoadLE32;
using detail::StoreLE32;

namespace
{
// Starts from a fresh Contents, so values collected before the problem are dropped with the
// half-read one.
Contents Refuse(std::int32_t result, std::string reason)
{
    Contents refused;
    refused.result = result;
    refused.reason = std::move(reason);
    return refused;
}

std::string At(std::size_t offset)
{
    return "the record at offset " + std::to_string(offset);
}
} // namespace

bool IsProgramValue(std::int32_t parameter, const Variant& value)
{
    // Find gives null for a number outside the program, which makes the value unacceptable
    // whatever it holds.
    const ProgramParamInfo* info = ProgramLayout::Find(parameter);
    if (!info || value.GetType() != VariantTag::Bytes)
        return false;
    std::uint32_t size = 0;
    const std::uint8_t* bytes = value.GetData(size);
    // A longer value would shift every later value of the program block, and a byte above
    // 0x7F is a status byte inside SysEx.
    return bytes && size == info->length && std::all_of(bytes, bytes + size, [](std::uint8_t b) { return b <= 0x7F; });
}

Contents Read(const std::uint8_t* data, std::size_t size)
{
    if (size > MaxFileSize)
        return Refuse(Damaged, "larger than " + std::to_string(MaxFileSize) + " bytes");
    // The three header words are loaded right after this, so all 12 bytes have to be there.
    if (!data || size < HeaderSize)
        return Refuse(Damaged, "shorter than its " + std::to_string(HeaderSize) + "-byte header");

    const std::uint32_t version = LoadLE32(data);
    const std::uint32_t deviceA = LoadLE32(data + 4);
    const std::uint32_t deviceB = LoadLE32(data + 8);
    // The device is asked before the version: a file of another device is that, whatever its version.
    if (deviceA != 0 || deviceB != 0)
        return Refuse(WrongDevice, "device identifiers (" + std::to_string(deviceA) + ", " + std::to_string(deviceB) +
                                       ") are not (0, 0)");
    if (version > Version)
        return Refuse(NewerVersion,
                      "version " + std::to_string(version) + " is newer than " + std::to_string(Version));
    if (version < Version)
        return Refuse(OlderVersion,
                      "version " + std::to_string(version) + " is older than " + std::to_string(Version));

    Contents contents;
    std::size_t records = 0;
    // Each step is at least MinRecordSize and at most the bytes left, so the walk moves forward
    // and can end only exactly at size. A 32-byte file with one 20-byte record goes from 12 to 32
    // and stops; with two bytes more, left is 2 and the file is refused.
    for (std::size_t at = HeaderSize; at < size;)
    {
        const std::size_t left = size - at;
        if (left < 4)
            return Refuse(Damaged, "the record length at offset " + std::to_string(at) + " is cut short");
        const std::uint32_t length = LoadLE32(data + at);
        // Once a length of 16 or more is known to fit, the words at offsets 4 and 8 can be read
        // without further checks.
        if (length < MinRecordSize)
            return Refuse(Damaged, At(at) + " is " + std::to_string(length) + " bytes long, less than " +
                                       std::to_string(MinRecordSize));
        if (length > left)
            return Refuse(Damaged, At(at) + " is " + std::to_string(length) + " bytes long, past the " +
                                       std::to_string(left) + " bytes left");
        const std::uint32_t reserved = LoadLE32(data + at + 4);
        if (reserved != 0)
            return Refuse(Damaged, At(at) + " has the reserved word " + std::to_string(reserved));
        // Numbers outside the program (negative ones address module-level parameters) are
        // skipped, but their value must still be a readable record.
        const auto parameter = static_cast<std::int32_t>(LoadLE32(data + at + 8));
        Variant value;
        // The stored length counts the frame, so the value has length - 12 bytes, at least 4.
        if (Variant::ReadRecord(value, data + at + FrameSize, length - FrameSize) != S_OK)
            return Refuse(Damaged, "the value of " + At(at) + " cannot be read");
        if (ProgramLayout::Find(parameter))
        {
            // One bad value of a known parameter refuses the whole file, so a program is not
            // loaded in part.
            if (!IsProgramValue(parameter, value))
                return Refuse(Damaged, "the value of parameter " + std::to_string(parameter) + " at offset " +
                                           std::to_string(at) + " is not a byte buffer of " +
                                           std::to_string(ProgramLayout::Find(parameter)->length) +
                                           " bytes, each at most 0x7F");
            contents.values.push_back(ParamValue{ParamDescriptor(parameter), std::move(value)});
        }
        // Skipped records count as well: a file with only unknown parameters loads with no values,
        // while a bare header is refused.
        ++records;
        at += length;
    }
    if (records == 0)
        return Refuse(Damaged, "it holds no record");
    contents.result = Loaded;
    return contents;
}

// The descriptors in the input are not looked at; the position alone gives the parameter number.
std::vector<std::uint8_t> Write(std::span<const ParamValue> values)
{
    if (values.size() != static_cast<std::size_t>(ProgramLayout::ParamCount))
        return {};
    // The first pass checks every value and adds up the exact size, so the buffer is allocated
    // once and the second pass fills it.
    std::size_t total = HeaderSize;
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        if (!IsProgramValue(static_cast<std::int32_t>(i), values[i].value))
            return {};
        std::uint32_t n = 0;
        (void)values[i].value.GetData(n);
        total += FrameSize + detail::kRecordHeaderSize + n;
    }

    std::vector<std::uint8_t> file(total);
    StoreLE32(file.data(), Version);
    StoreLE32(file.data() + 4, 0);
    StoreLE32(file.data() + 8, 0);
    std::size_t at = HeaderSize;
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        std::uint8_t* record = file.data() + at;
        // What remains of the buffer after this record's frame, given to WriteRecord as its limit.
        const auto room = static_cast<std::uint32_t>(total - at - FrameSize);
        const VXRESULT written = Variant::WriteRecord(values[i].value, record + FrameSize, room);
        if (written < 0)
            return {};
        // WriteRecord returns the bytes it wrote, or a negative value on failure. The frame is
        // added because Read steps by this number: an 8-byte value record gives a length of 20.
        const std::uint32_t length = FrameSize + static_cast<std::uint32_t>(written);
        StoreLE32(record, length);
        StoreLE32(record + 4, 0);
        StoreLE32(record + 8, static_cast<std::uint32_t>(i));
        at += length;
    }
    return file;
}

} // namespace VX::ProgramFile
