/*
 * Prepares the data a later process hands to the first one and turns it into bytes for the socket
 * and back. The arguments are joined into one quoted line, wrapped with an identifier, and encoded
 * as a header and body. On the other side a decoder collects the frame from pieces of any size,
 * and ForwardedText cuts the text at its NUL.
 */
#include "platform/SingleInstance.h"

#include <algorithm>
#include <cstring>

namespace VX::Platform
{

std::string_view ForwardedText(std::string_view bytes)
{
    const std::size_t nul = bytes.find('\0');
    return nul == std::string_view::npos ? bytes : bytes.substr(0, nul);
}

std::string JoinCommandLine(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments)
    {
        // Empty only before the first argument, since even an empty argument adds a pair of
        // quotes.
        if (!line.empty())
            line += ' ';
        if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos)
        {
            line += argument;
            continue;
        }
        line += '"';
        // Backslashes are held back until the next character shows whether they must be doubled:
        // a"b becomes "a\"b", but a lone backslash before a letter stays single.
        std::size_t backslashes = 0;
        for (const char c : argument)
        {
            if (c == '\\')
            {
                ++backslashes;
                continue;
            }
            // Backslashes count as escapes only before a quote.
            line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        line.append(2 * backslashes, '\\');
        line += '"';
    }
    return line;
}

CopyData MakeForwardedCommandLine(std::string_view utf8)
{
    CopyData data{kForwardedCommandLineId, {}};
    if (!utf8.empty())
    {
        data.bytes.assign(utf8);
        data.bytes += '\0';
    }
    return data;
}

namespace InstanceFrame
{

namespace
{
// Shifts give the lowest byte first on any machine: 0x465 goes out as 65 04 00 00.
void PutWord(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t GetWord(const unsigned char* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}
} // namespace

std::optional<std::string> Encode(const CopyData& data)
{
    if (data.bytes.size() > kMaxCopyDataBytes)
        return std::nullopt;
    std::string frame;
    frame.reserve(kHeaderBytes + data.bytes.size());
    PutWord(frame, data.identifier);
    PutWord(frame, static_cast<std::uint32_t>(data.bytes.size()));
    frame += data.bytes;
    return frame;
}

// One decoder reads one frame; once complete or invalid, it takes nothing more. With a body of 3
// bytes, a first call with 13 bytes uses 8 + 3 and answers 11, leaving 2 to the caller.
std::size_t Decoder::Feed(const char* bytes, std::size_t count)
{
    std::size_t used = 0;
    if (m_status != Status::NeedMore)
        return 0;
    if (m_headerRead < kHeaderBytes)
    {
        const std::size_t take = std::min(count, kHeaderBytes - m_headerRead);
        std::memcpy(m_header + m_headerRead, bytes, take);
        m_headerRead += take;
        used += take;
        if (m_headerRead < kHeaderBytes)
            return used;
        m_data.identifier = GetWord(m_header);
        m_count = GetWord(m_header + 4);
        // Checked before the reserve, so an announced size over the limit never leads to an
        // allocation.
        if (m_count > kMaxCopyDataBytes)
        {
            m_status = Status::Invalid;
            return used;
        }
        m_data.bytes.reserve(m_count);
    }
    const std::size_t take = std::min<std::size_t>(count - used, m_count - m_data.bytes.size());
    m_data.bytes.append(bytes + used, take);
    used += take;
    // Reached in the same call as the end of the header, so a frame with a count of 0 completes
    // without further bytes.
    if (m_data.bytes.size() == m_count)
        m_status = Status::Complete;
    return used;
}

} // namespace InstanceFrame

} // namespace VX::Platform
