#pragma once
// A clipboard in memory, shared by the program and the "other programs" a test plays: they
// copy text, empty the clipboard or take it without ever answering. Taking it from the program
// runs the program's ownership-lost handler at once. Failures on request.

#include "platform/Clipboard.h"

namespace VX::Platform::Testing
{

class MemoryClipboard final : public IClipboard
{
public:
    bool SetText(std::string_view utf8) override;
    bool SetPrivateMarker() override;
    std::uint32_t GetSequenceNumber() override { return m_sequence; }
    bool HasPrivateMarker() override;
    bool HasText() override;
    std::optional<std::string> GetText() override;
    void SetOwnershipLostHandler(std::function<void()> handler) override { m_lost = std::move(handler); }

    // --- other programs
    void OtherCopiesText(std::string utf8);
    // Takes the clipboard offering text it never hands over.
    void OtherTakesWithoutAnswering();
    void OtherEmpties();

    // --- state and failures
    enum class Owner
    {
        None,
        Program,
        Other
    };
    Owner GetOwner() const { return m_owner; }
    // The text on the clipboard as stored (none for a marker, an empty clipboard or a silent owner).
    const std::optional<std::string>& GetStoredText() const { return m_text; }
    // The next count SetText or SetPrivateMarker calls fail and change nothing.
    void FailNextWrites(int count) { m_failWrites = count; }
    int GetReadCount() const { return m_reads; }

private:
    void Take(Owner owner, std::optional<std::string> text, bool answers);

    Owner m_owner = Owner::None;
    std::optional<std::string> m_text;
    bool m_answers = true;
    std::uint32_t m_sequence = 1;
    int m_failWrites = 0;
    int m_reads = 0;
    std::function<void()> m_lost;
};

} // namespace VX::Platform::Testing
