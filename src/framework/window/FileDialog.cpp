/*
 * Shows open and save dialogs through the desktop's file chooser and hands documents to the
 * desktop's handler. Both dialogs build a request from the filter text and the remembered folder
 * and pass it to Run, which adds the owner window and records how the chooser ended; then they
 * check and complete the chosen paths. Paths stay UTF-8 during this work and become String for the
 * members that callers read. Only a successful dialog moves the remembered folder.
 */
#include "framework/window/FileDialog.h"
#include "framework/core/StringConversion.h"

#include "framework/core/DebugStream.h"
#include "framework/window/DialogHost.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

#include <algorithm>
#include <cstdint>

namespace VX
{

namespace
{
const String& UntitledName()
{
    static const String untitled(L"Untitled");
    return untitled;
}


// Converts into a local first, so that out keeps its old value when the conversion fails.
bool FromUtf8(const std::string& text, String& out)
{
    String converted;
    if (VX_FAILED(converted.AssignFromUtf8(text.c_str(), static_cast<std::int32_t>(text.size()))))
        return false;
    out = converted;
    return true;
}

std::string NamePart(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool HasExtension(const std::string& name)
{
    const std::size_t dot = name.find_last_of('.');
    // A dot at either end does not count: ".profile" and "notes." have no extension,
    // "archive.tar.gz" has one.
    return dot != std::string::npos && dot > 0 && dot + 1 < name.size();
}

// The extension of a filter's first pattern when it names one ("*.ext"), else empty.
std::string FilterExtension(const Platform::FileFilter& filter)
{
    if (filter.patterns.empty())
        return {};
    String pattern;
    if (!FromUtf8(filter.patterns.front(), pattern))
        return {};
    // "*.*" gives an empty text here, because a wildcard is left once the leading star and dot are
    // gone; ShowSave then falls back to the default extension.
    const String extension = LFileDialog::NormalizeExtension(pattern);
    return ToUtf8(extension);
}

struct NameLength
{
    std::int32_t bytes = 0;
    std::int32_t characters = 0;
    std::int32_t fitting = 0; // the leading characters within the file system's byte cap
};

// Counts characters by their first byte: in UTF-8 the following bytes of a character have 10 as
// their top bits and are skipped. For 200 letters of two bytes the result is 400 bytes, 200
// characters and 127 fitting, since the 128th letter would end at byte 256, past the cap of 255.
NameLength MeasureName(const std::string& name)
{
    NameLength length;
    length.bytes = static_cast<std::int32_t>(std::min<std::size_t>(name.size(), INT32_MAX));
    for (std::size_t i = 0; i < name.size(); ++i)
    {
        if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80)
            continue;
        ++length.characters;
        std::size_t end = i + 1;
        while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
            ++end;
        if (end <= static_cast<std::size_t>(LFileDialog::kMaxNameBytes))
            ++length.fitting;
    }
    return length;
}

bool Exists(const std::string& path)
{
    return Platform::GetPathKind(path) != Platform::PathKind::Missing;
}
} // namespace

ConstRCPtr<LFileDialog> LFileDialog::Create(const String& directory)
{
    return ConstRCPtr<LFileDialog>(new LFileDialog(directory));
}

LFileDialog::LFileDialog(const String& directory) : m_directory(directory) {}

// Splits at the bars first and then takes the parts in pairs. "Images|*.png; *.jpg|All|*.*|" gives
// five parts, of which the empty last one is dropped, and so two filters, the first with the
// patterns "*.png" and "*.jpg".
std::vector<Platform::FileFilter> LFileDialog::ParseFilter(const String& filter)
{
    std::vector<Platform::FileFilter> filters;
    if (filter.IsEmpty())
        return filters;
    const std::string text = ToUtf8(filter);
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t bar = text.find('|', start);
        parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    // A trailing bar ends the list; it does not begin another description.
    if (parts.size() > 1 && parts.back().empty())
        parts.pop_back();
    for (std::size_t i = 0; i < parts.size(); i += 2)
    {
        Platform::FileFilter entry;
        entry.name = parts[i];
        if (i + 1 < parts.size())
        {
            const std::string& patterns = parts[i + 1];
            std::size_t from = 0;
            for (;;)
            {
                const std::size_t semicolon = patterns.find(';', from);
                std::string pattern =
                    patterns.substr(from, semicolon == std::string::npos ? std::string::npos : semicolon - from);
                const std::size_t first = pattern.find_first_not_of(' ');
                const std::size_t last = pattern.find_last_not_of(' ');
                // An empty or blank pattern is left out, so "*.a;;*.b" gives two patterns.
                if (first != std::string::npos)
                    entry.patterns.push_back(pattern.substr(first, last - first + 1));
                if (semicolon == std::string::npos)
                    break;
                from = semicolon + 1;
            }
        }
        filters.push_back(std::move(entry));
    }
    return filters;
}

String LFileDialog::NormalizeExtension(const String& extension)
{
    String text = extension.Trim();
    if (text.GetLength() > 0 && text.GetText()[0] == L'*')
        text = text.MidToEnd(1);
    if (text.GetLength() > 0 && text.GetText()[0] == L'.')
        text = text.MidToEnd(1);
    // One leading star and one dot are already gone. Whatever is still a wildcard, dot, separator
    // or blank means that this is no single plain extension, so "*.tar.gz" gives an empty text
    // too.
    for (const wchar_t* c = text.GetText(); *c; ++c)
        if (*c == L'*' || *c == L'?' || *c == L'.' || *c == L'/' || *c == L'\\' || *c == L' ')
            return String();
    return text;
}

String LFileDialog::FolderOf(const String& path)
{
    // Looks for the last separator from the end: "/a/b.txt" is cut at 2 and gives "/a", while
    // "/b.txt" is cut at 0 and gives "/".
    std::int32_t cut = -1;
    for (std::int32_t i = static_cast<std::int32_t>(path.GetLength()) - 1; i >= 0; --i)
        if (path.GetText()[i] == L'/' || path.GetText()[i] == L'\\')
        {
            cut = i;
            break;
        }
    if (cut < 0)
        return path;
    // The root keeps its slash: "" would start the next dialog anywhere.
    return cut == 0 ? path.Left(1) : path.Left(cut);
}

VXRESULT LFileDialog::Run(const Platform::FileChooserRequest& request, Platform::FileChooserResult& result)
{
    IDialogHost& host = DialogHost::Get();
    // A copy, because ShowSave sends its own request again when the user declines to replace a
    // file.
    Platform::FileChooserRequest withOwner = request;
    if (Platform::Window* owner = host.GetOwnerWindow())
        withOwner.parent = owner->GetNativeHandle();
    result = Platform::RunFileChooser(withOwner, host.GetWindowSystem());
    // Kept for GetLastStatus: the answer E_FAIL alone does not tell a cancelled dialog from a
    // failed or unavailable chooser.
    m_lastStatus = result.status;
    switch (result.status)
    {
    case Platform::FileChooserStatus::Chosen:
        return S_OK;
    case Platform::FileChooserStatus::Cancelled:
        return E_FAIL;
    case Platform::FileChooserStatus::Failed:
        WriteDebugLine("File dialog: the " + result.chooser + " chooser failed: " + result.detail);
        return E_FAIL;
    case Platform::FileChooserStatus::Unavailable:
        WriteDebugLine("File dialog: no file chooser: " + result.detail);
        ShowMessageBox(String(L"No file chooser could be shown. Install the desktop's file chooser portal "
                              L"(xdg-desktop-portal), zenity or kdialog, then try again."),
                       String(L"File Dialog Error"), Platform::MB_ICONERROR);
        return E_FAIL;
    }
    return E_FAIL;
}

VXRESULT LFileDialog::ShowOpen(const String& filter, const String& defaultExtension, const String& title,
                               bool multiSelect)
{
    // Emptied before the chooser runs, so a cancelled or failed open leaves no name and no
    // selection from an earlier one. The folder stays.
    m_fileName.Empty();
    m_fileTitle.Empty();
    m_selection.RemoveAll();

    Platform::FileChooserRequest request;
    request.mode = Platform::FileChooserMode::Open;
    request.multiple = multiSelect;
    request.title = ToUtf8(title);
    request.filters = ParseFilter(filter);
    request.folder = ToUtf8(m_directory);

    Platform::FileChooserResult result;
    if (VX_FAILED(Run(request, result)))
        return E_FAIL;

    // A name typed without its extension means the file with the default one, when only that
    // exists; none of the choosers offers this itself.
    const std::string defaultExt = ToUtf8(NormalizeExtension(defaultExtension));
    if (!defaultExt.empty())
        for (std::string& path : result.paths)
            if (!HasExtension(NamePart(path)) && !Exists(path) && Exists(path + "." + defaultExt))
                path += "." + defaultExt;

    // Gathered in a local list: one path that cannot be converted fails the whole choice, and the
    // members are still empty then.
    StringArray chosen;
    for (const std::string& path : result.paths)
    {
        String text;
        if (!FromUtf8(path, text))
        {
            WriteDebugLine("File dialog: a chosen name is not UTF-8 text");
            m_lastStatus = Platform::FileChooserStatus::Failed;
            return E_FAIL;
        }
        chosen.Add(text);
    }
    m_fileName = chosen.GetAtConst(0);
    FromUtf8(NamePart(result.paths.front()), m_fileTitle);
    // After a single open the selection stays empty and the path is found only in GetFileName.
    if (multiSelect)
        m_selection = chosen;
    m_directory = FolderOf(m_fileName);
    return S_OK;
}

VXRESULT LFileDialog::ShowSave(const String& filter, const String& defaultExtension, const String& title,
                               std::int32_t maxNameLength)
{
    // Only 0 is refused. A negative maximum switches the character limit off and leaves the byte
    // cap in force.
    if (maxNameLength == 0)
        return E_INVALIDARG;

    m_fileName = UntitledName();
    m_fileTitle = UntitledName();

    Platform::FileChooserRequest request;
    request.mode = Platform::FileChooserMode::Save;
    request.title = ToUtf8(title);
    request.filters = ParseFilter(filter);
    request.folder = ToUtf8(m_directory);
    request.name = ToUtf8(UntitledName());
    const std::string defaultExt = ToUtf8(NormalizeExtension(defaultExtension));

    std::string path;
    // Runs again only after a No to replacing an existing file; the other outcomes leave the loop
    // or the method.
    for (;;)
    {
        Platform::FileChooserResult result;
        if (VX_FAILED(Run(request, result)))
            return E_FAIL;
        path = result.paths.front();
        if (HasExtension(NamePart(path)))
            break;
        std::string extension;
        // An index outside the list means that no filter is known, and the default extension
        // applies.
        if (result.filter >= 0 && static_cast<std::size_t>(result.filter) < request.filters.size())
            extension = FilterExtension(request.filters[static_cast<std::size_t>(result.filter)]);
        if (extension.empty())
            extension = defaultExt;
        if (extension.empty())
            break;
        path += "." + extension;
        // The chooser asked about the name without the extension; ask about the real one.
        if (!Exists(path))
            break;
        String name;
        FromUtf8(NamePart(path), name);
        // MB_DEFBUTTON2 makes No the preselected button, so a hasty Enter does not replace the
        // file.
        const std::int32_t answer = ShowMessageBox(
            name + String(L" already exists.\nDo you want to replace it?"),
            title.IsEmpty() ? String(L"Confirm Save As") : title,
            Platform::MB_YESNO | Platform::MB_ICONWARNING | Platform::MB_DEFBUTTON2);
        if (answer == Platform::IDYES)
            break;
        // Neither Yes nor No, such as the 0 of a host that could show no box, counts as cancelled.
        // Going round again would open the chooser over and over without a question being
        // answered.
        if (answer != Platform::IDNO)
        {
            m_lastStatus = Platform::FileChooserStatus::Cancelled;
            return E_FAIL;
        }
        // The chooser comes back with the completed name: "/docs/a.txt" gives the folder "/docs"
        // and the name "a.txt", and "/a.txt" gives the folder "/".
        const std::size_t slash = path.find_last_of('/');
        request.folder = slash == std::string::npos ? request.folder : path.substr(0, slash == 0 ? 1 : slash);
        request.name = NamePart(path);
    }

    String chosen;
    if (!FromUtf8(path, chosen))
    {
        WriteDebugLine("File dialog: the chosen name is not UTF-8 text");
        m_lastStatus = Platform::FileChooserStatus::Failed;
        return E_FAIL;
    }
    // Set before the length check: a name refused there can still be read through GetFileName,
    // while m_directory keeps the earlier folder.
    m_fileName = chosen;
    const std::string name = NamePart(path);
    FromUtf8(name, m_fileTitle);
    // The box speaks of characters, so the caller's maximum counts characters; the file system's
    // cap counts bytes, and a name it refuses is told how many of its own characters would fit.
    const NameLength length = MeasureName(name);
    // With a maximum of 255, a name of 200 two-byte letters passes the character test but fails
    // the byte test at 400; the box then names min(255, 127) = 127.
    if ((maxNameLength > 0 && length.characters > maxNameLength) || length.bytes > kMaxNameBytes)
    {
        const std::int32_t limit = maxNameLength > 0 ? std::min(maxNameLength, length.fitting) : length.fitting;
        ShowMessageBox(String::Format(L"The file length is larger than the maximum limit of %d characters ", limit),
                       String(L"File Save Error"), Platform::MB_ICONERROR);
        return E_FAIL;
    }
    m_directory = FolderOf(m_fileName);
    return S_OK;
}

VXRESULT OpenDocument(const String& path, std::function<void()> failedLater)
{
    if (path.IsEmpty())
        return E_FAIL;
    const std::string target = ToUtf8(path);
    Platform::WindowSystem* system = DialogHost::Get().GetWindowSystem();
    // Built now and copied into the callback, which may run after this function has returned. When
    // the start itself fails, E_FAIL tells the caller and failedLater is not called from here.
    const std::string line = "OpenDocument: no handler opened " + target;
    const auto failed = [line, failedLater = std::move(failedLater)] {
        WriteDebugLine(line);
        if (failedLater)
            failedLater();
    };
    if (Platform::StartOpenWithDesktop(target, system, failed))
        return S_OK;
    WriteDebugLine(line);
    return E_FAIL;
}

} // namespace VX
