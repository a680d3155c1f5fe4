#pragma once
// Joins the pieces of SysEx messages that arrive on one input. One thread at a time.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VX::detail
{

class SysExAssembler
{
public:
    // A message that never ends is dropped once it passes this many bytes.
    static constexpr std::size_t kMaxMessage = 64 * 1024;

    enum class Outcome
    {
        Pending,  // more pieces to come
        Complete, // Message() holds a whole message
        Dropped   // the bytes went nowhere
    };

    // complete marks the piece that ends its message. A piece that is complete on its own and
    // continues nothing is taken only when it begins with F0.
    Outcome Add(const std::uint8_t* bytes, std::size_t count, bool complete)
    {
        if (count == 0)
            return Outcome::Dropped;
        if (m_overflowed)
        {
            m_overflowed = !complete; // skip to the end of the message that overflowed
            return Outcome::Dropped;
        }
        if (!m_pending && complete && bytes[0] != 0xF0)
            return Outcome::Dropped;
        if (!m_pending)
            m_message.clear();
        if (m_message.size() + count > kMaxMessage)
        {
            Reset();
            m_overflowed = !complete;
            return Outcome::Dropped;
        }
        m_message.insert(m_message.end(), bytes, bytes + count);
        m_pending = !complete;
        return complete ? Outcome::Complete : Outcome::Pending;
    }

    // Valid after Add answered Complete, until the next Add.
    const std::vector<std::uint8_t>& Message() const { return m_message; }

    void Reset()
    {
        m_message.clear();
        m_pending = false;
        m_overflowed = false;
    }

private:
    std::vector<std::uint8_t> m_message;
    bool m_pending = false;
    bool m_overflowed = false;
};

} // namespace VX::detail
