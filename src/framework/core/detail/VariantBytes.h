#pragma once
// Little-endian loads and stores, and the walk over a row of packed value records. Records are
// an exchange format: their byte order is fixed whatever the host's.

#include <bit>
#include <cstdint>
#include <cstring>

namespace VX::detail
{

inline std::uint64_t LoadLE(const std::uint8_t* p, std::uint32_t width)
{
    std::uint64_t v = 0;
    for (std::uint32_t i = width; i-- > 0;)
        v = (v << 8) | p[i];
    return v;
}

// Record headers are read on every step of a walk: one load, not four.
template <class T>
T LoadLEWord(const std::uint8_t* p)
{
    if constexpr (std::endian::native == std::endian::big)
        return static_cast<T>(LoadLE(p, sizeof(T)));
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline std::uint32_t LoadLE32(const std::uint8_t* p)
{
    return LoadLEWord<std::uint32_t>(p);
}

inline std::uint64_t LoadLE64(const std::uint8_t* p)
{
    return LoadLEWord<std::uint64_t>(p);
}

inline void StoreLE(std::uint8_t* p, std::uint64_t v, std::uint32_t width)
{
    for (std::uint32_t i = 0; i < width; ++i, v >>= 8)
        p[i] = static_cast<std::uint8_t>(v);
}

inline void StoreLE32(std::uint8_t* p, std::uint32_t v)
{
    StoreLE(p, v, 4);
}

inline constexpr std::uint32_t kRecordHeaderSize = 12;

// The tag of a record's header: version 1 carries it as is, version 0 as an old code. False for
// anything else.
inline bool DecodeRecordTag(const std::uint8_t* record, std::int32_t& tag)
{
    // Tags by old code: empty, bool, int32, int64, float, double, the two references, bytes,
    // string, array.
    static constexpr std::int32_t version0Tags[] = {0, 1, 6, 10, 8, 9, 12, 13, 14, 15, 16};
    const std::uint32_t version = LoadLE32(record + 4);
    const std::uint32_t code = LoadLE32(record + 8);
    if (version == 1 && code <= 16)
        tag = static_cast<std::int32_t>(code);
    else if (version == 0 && code < sizeof version0Tags / sizeof version0Tags[0])
        tag = version0Tags[code];
    else
        return false;
    return true;
}

// Whether a record is of size bytes with a version 1 header of tag: one compare for the header,
// where the lean paths of readers check the shape they expect.
inline bool IsVersion1Record(const std::uint8_t* record, std::uint32_t size, std::int32_t tag)
{
    return LoadLE32(record) == size &&
           LoadLE64(record + 4) == (static_cast<std::uint64_t>(static_cast<std::uint32_t>(tag)) << 32 | 1);
}

// Steps over the records of an array payload. A size field below the header or past the end of
// the payload ends the walk, so a malformed payload can neither loop nor overrun.
class PackedRecordCursor
{
public:
    PackedRecordCursor(const std::uint8_t* data, std::uint32_t size, std::uint32_t offset = 0)
        : m_data(data), m_size(size), m_offset(offset)
    {
    }

    bool AtRecord() const
    {
        if (!m_data || m_size <= 4 || m_offset >= m_size - 4)
            return false;
        const std::uint32_t recordSize = LoadLE32(m_data + m_offset);
        return recordSize >= kRecordHeaderSize && recordSize <= m_size - m_offset;
    }
    const std::uint8_t* Record() const { return m_data + m_offset; }
    std::uint32_t Remaining() const { return m_size - m_offset; }
    std::uint32_t Offset() const { return m_offset; }
    void Next() { m_offset += LoadLE32(m_data + m_offset); }

private:
    const std::uint8_t* m_data;
    std::uint32_t m_size;
    std::uint32_t m_offset = 0;
};

} // namespace VX::detail
