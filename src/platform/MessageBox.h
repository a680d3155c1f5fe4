#pragma once
// The message box's flags and answers (the values callers pass and compare), and the box's
// behaviour apart from its drawing: which buttons it has, which one Enter and Escape choose.

#include <cstdint>
#include <string>
#include <vector>

namespace VX::Platform
{

// Buttons (low four bits).
inline constexpr std::uint32_t MB_OK = 0x0;
inline constexpr std::uint32_t MB_OKCANCEL = 0x1;
inline constexpr std::uint32_t MB_ABORTRETRYIGNORE = 0x2;
inline constexpr std::uint32_t MB_YESNOCANCEL = 0x3;
inline constexpr std::uint32_t MB_YESNO = 0x4;
inline constexpr std::uint32_t MB_RETRYCANCEL = 0x5;
inline constexpr std::uint32_t MB_CANCELTRYCONTINUE = 0x6;
// Icons (bits 4-7).
inline constexpr std::uint32_t MB_ICONERROR = 0x10;
inline constexpr std::uint32_t MB_ICONQUESTION = 0x20;
inline constexpr std::uint32_t MB_ICONWARNING = 0x30;
inline constexpr std::uint32_t MB_ICONINFORMATION = 0x40;
// Default button (bits 8-11).
inline constexpr std::uint32_t MB_DEFBUTTON1 = 0x0;
inline constexpr std::uint32_t MB_DEFBUTTON2 = 0x100;
inline constexpr std::uint32_t MB_DEFBUTTON3 = 0x200;

// Answers; 0 means the box could not be shown.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

enum class MessageBoxIcon
{
    None,
    Error,
    Question,
    Warning,
    Information
};

struct MessageBoxButton
{
    int answer;
    const char* label;
};

class MessageBoxModel
{
public:
    // Unknown button sets read as MB_OK; a default button beyond the last is the first.
    explicit MessageBoxModel(std::uint32_t flags);

    const std::vector<MessageBoxButton>& GetButtons() const { return m_buttons; }
    MessageBoxIcon GetIcon() const { return m_icon; }
    // The button Enter chooses; Tab and the arrow keys move it.
    int GetFocusIndex() const { return m_focus; }
    // What Escape and the close box answer: Cancel when there is one, OK for a lone OK, else 0
    // (the box then stays open).
    int GetEscapeAnswer() const;

    // Virtual keys: Enter, Space, Escape, Tab, Left, Right. Answers whether the key was used.
    bool HandleKey(std::uint32_t virtualKey, bool shift);
    void Choose(int index);
    void Close();
    // 0 while the box is open.
    int GetAnswer() const { return m_answer; }

private:
    std::vector<MessageBoxButton> m_buttons;
    MessageBoxIcon m_icon = MessageBoxIcon::None;
    int m_focus = 0;
    int m_answer = 0;
};

} // namespace VX::Platform
