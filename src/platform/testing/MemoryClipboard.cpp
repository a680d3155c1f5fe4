/*
 * Holds one clipboard state in memory. Writes by the program and by the simulated others go
 * through Take, which replaces owner, text and answering flag together, advances the sequence
 * number and reports ownership the program lost.
 */
#include "platform/testing/MemoryClipboard.h"

namespace VX::Platform::Testing
{

void MemoryClipboard::Take(Owner owner, std::optional<std::string> text, bool answers)
{
    const bool lost = m_owner == Owner::Program && owner != Owner::Program;
    m_owner = owner;
    m_text = std::move(text);
    m_answers = answers;
    ++m_sequence;
    if (lost && m_lost)
    {
        // The new state is already in place when the handler runs, and the copy lets it install
        // another handler meanwhile.
        auto handler = m_lost;
        handler();
    }
}

bool MemoryClipboard::SetText(std::string_view utf8)
{
    if (m_failWrites > 0)
    {
        --m_failWrites;
        return false;
    }
    Take(Owner::Program, std::string(utf8), true);
    return true;
}

bool MemoryClipboard::SetPrivateMarker()
{
    if (m_failWrites > 0)
    {
        --m_failWrites;
        return false;
    }
    Take(Owner::Program, std::nullopt, true);
    return true;
}

bool MemoryClipboard::HasPrivateMarker()
{
    return m_owner == Owner::Program && !m_text;
}

bool MemoryClipboard::HasText()
{
    // A silent owner offers text, so HasText is true while GetText returns none.
    return m_text.has_value() || (m_owner == Owner::Other && !m_answers);
}

std::optional<std::string> MemoryClipboard::GetText()
{
    ++m_reads;
    return m_answers ? m_text : std::nullopt;
}

void MemoryClipboard::OtherCopiesText(std::string utf8)
{
    Take(Owner::Other, std::move(utf8), true);
}

void MemoryClipboard::OtherTakesWithoutAnswering()
{
    Take(Owner::Other, std::nullopt, false);
}

void MemoryClipboard::OtherEmpties()
{
    Take(Owner::None, std::nullopt, true);
}

} // namespace VX::Platform::Testing
