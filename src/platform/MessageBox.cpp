/*
 * Turns a flags word into a row of buttons, an icon and a starting focus, then reduces input to
 * one answer. HandleKey moves the focus or passes on to Choose and Close, the two places that set
 * m_answer. That answer leaves 0 at most once: the first choice stands, and later keys are
 * reported as unused.
 */
#include "platform/MessageBox.h"

#include "platform/VirtualKeys.h"

namespace VX::Platform
{

MessageBoxModel::MessageBoxModel(std::uint32_t flags)
{
    switch (flags & 0xF)
    {
    case MB_OKCANCEL: m_buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}; break;
    case MB_ABORTRETRYIGNORE: m_buttons = {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}}; break;
    case MB_YESNOCANCEL: m_buttons = {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}}; break;
    case MB_YESNO: m_buttons = {{IDYES, "Yes"}, {IDNO, "No"}}; break;
    case MB_RETRYCANCEL: m_buttons = {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}}; break;
    case MB_CANCELTRYCONTINUE: m_buttons = {{IDCANCEL, "Cancel"}, {IDTRYAGAIN, "Try Again"}, {IDCONTINUE, "Continue"}}; break;
    default: m_buttons = {{IDOK, "OK"}}; break;
    }
    switch (flags & 0xF0)
    {
    case MB_ICONERROR: m_icon = MessageBoxIcon::Error; break;
    case MB_ICONQUESTION: m_icon = MessageBoxIcon::Question; break;
    case MB_ICONWARNING: m_icon = MessageBoxIcon::Warning; break;
    case MB_ICONINFORMATION: m_icon = MessageBoxIcon::Information; break;
    default: break;
    }
    // A zero-based index: 0x104 (Yes/No with the second button) gives 1, so No has the focus;
    // 0x204 gives 2, past both buttons, and falls back to 0.
    const int defaultIndex = static_cast<int>((flags >> 8) & 0xF);
    m_focus = defaultIndex < static_cast<int>(m_buttons.size()) ? defaultIndex : 0;
}

int MessageBoxModel::GetEscapeAnswer() const
{
    for (const auto& button : m_buttons)
        if (button.answer == IDCANCEL)
            return IDCANCEL;
    if (m_buttons.size() == 1 && m_buttons[0].answer == IDOK)
        return IDOK;
    return 0;
}

bool MessageBoxModel::HandleKey(std::uint32_t virtualKey, bool shift)
{
    if (m_answer != 0)
        return false;
    // Never 0, as each button set has at least one entry, so the remainders below are defined.
    const int count = static_cast<int>(m_buttons.size());
    switch (virtualKey)
    {
    case VirtualKey::Return:
    case VirtualKey::Space: Choose(m_focus); return true;
    // Used even when Close finds no answer to give, as in a Yes/No box.
    case VirtualKey::Escape: Close(); return true;
    // Adding count - 1 steps back without going negative: of three buttons, focus 0 moves to (0 +
    // 2) % 3 = 2.
    case VirtualKey::Tab: m_focus = (m_focus + (shift ? count - 1 : 1)) % count; return true;
    case VirtualKey::Left:
    case VirtualKey::Up: m_focus = (m_focus + count - 1) % count; return true;
    case VirtualKey::Right:
    case VirtualKey::Down: m_focus = (m_focus + 1) % count; return true;
    default: return false;
    }
}

void MessageBoxModel::Choose(int index)
{
    if (m_answer == 0 && index >= 0 && index < static_cast<int>(m_buttons.size()))
        m_answer = m_buttons[static_cast<std::size_t>(index)].answer;
}

void MessageBoxModel::Close()
{
    if (m_answer == 0)
        m_answer = GetEscapeAnswer();
}

} // namespace VX::Platform
