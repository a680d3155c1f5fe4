/*
 * Turns a URI list into local paths and ties a window to the X11 drop registration. ParseUriList
 * cuts the list into trimmed lines, and LocalPath checks and decodes each one. An empty string
 * from LocalPath means "skip", so one bad entry does not spoil the others.
 */
#include "platform/FileDrop.h"

#include "platform/AsciiText.h"
#include "platform/WindowSystem.h"

#include <cctype>

namespace VX::Platform
{

namespace
{

// Only text is lowered, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// The decoded path of one URI, or empty when it is no local file.
std::string LocalPath(std::string_view uri, std::string_view hostName)
{
    if (!StartsWithNoCase(uri, "file:"))
        return {};
    std::string_view rest = uri.substr(5);
    if (rest.starts_with("//"))
    {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            return {};
        const std::string_view host = rest.substr(0, slash);
        // Without a hostName, the only named host accepted is "localhost".
        if (!host.empty() && host != "localhost" && (hostName.empty() || host != hostName))
            return {};
        rest.remove_prefix(slash);
    }
    if (!rest.starts_with('/'))
        return {};
    // A query or fragment is no part of a file's name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    // Decoding comes after the cut, so an escaped "%3F" stays in the name as "?".
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i)
    {
        if (rest[i] != '%')
        {
            path += rest[i];
            continue;
        }
        // Both digits must lie inside the text: "%20" gives 2 * 16 + 0 = 32, a space, while a
        // trailing "%2" voids the whole entry.
        const int high = i + 2 < rest.size() ? HexDigitValue(rest[i + 1]) : -1;
        const int low = i + 2 < rest.size() ? HexDigitValue(rest[i + 2]) : -1;
        if (high < 0 || low < 0)
            return {};
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // A NUL, raw or escaped, would cut the name short wherever it is used.
    return path.find('\0') == std::string::npos ? path : std::string();
}

} // namespace

std::vector<std::string> ParseUriList(std::string_view list, std::string_view hostName)
{
    std::vector<std::string> paths;
    while (!list.empty())
    {
        const std::size_t end = list.find('\n');
        std::string_view line = list.substr(0, end);
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
        // Lines may end in CR LF; the CR left by the split would otherwise become part of the
        // path.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.empty() || line.front() == '#')
            continue;
        if (std::string path = LocalPath(line, hostName); !path.empty())
            paths.push_back(std::move(path));
    }
    return paths;
}

std::unique_ptr<FileDropRegistration> RegisterFileDrop(Window& window, IFileDropTarget& target, int waitMs)
{
    // The conversion keeps this pointer, so the window must outlive the registration.
    Window* subject = &window;
    return RegisterX11FileDrop(
        window.GetSystem(), window.GetNativeHandle(), [subject](Point screen) { return subject->ScreenToClient(screen); },
        target, waitMs);
}

} // namespace VX::Platform
