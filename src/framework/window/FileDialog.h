#pragma once
// Open and save dialogs over the desktop's file chooser, remembering the folder of the last
// choice for the next one; and opening documents with the desktop's handler. UI thread.

#include "framework/core/RefCountedObject.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/core/StringArray.h"
#include "platform/FileChooser.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace VX
{

class LFileDialog : public virtual LRefCountedObject
{
public:
    // The longest file name (without its folder) a save accepts, in bytes of UTF-8.
    static constexpr std::int32_t kMaxNameBytes = 255;

    static ConstRCPtr<LFileDialog> Create(const String& directory);

    // 0 when chosen; E_FAIL when cancelled, when the chooser failed or when there is none (then
    // a box says so). The filter is "description|pattern|description|pattern..." with patterns
    // split at ';'. A chosen name without extension that does not exist, while it does with the
    // default extension, means that file.
    VXRESULT ShowOpen(const String& filter, const String& defaultExtension, const String& title, bool multiSelect);
    // 0 when chosen; E_FAIL as for opening and for a name of more characters than the maximum
    // or more bytes than the file system takes (after the "File Save Error" box); E_INVALIDARG
    // for a maximum of 0. A name without an extension gets the chosen filter's, else the default
    // extension ("*.ext", ".ext" or "ext").
    VXRESULT ShowSave(const String& filter, const String& defaultExtension, const String& title,
                      std::int32_t maxNameLength = kMaxNameBytes);

    // The path chosen last (the first of a multiple choice).
    String GetFileName() const { return m_fileName; }
    String GetDirectory() const { return m_directory; }
    // Every path of the last open.
    const StringArray& GetSelection() const { return m_selection; }
    // How the last dialog ended: chosen, cancelled, failed or no chooser.
    Platform::FileChooserStatus GetLastStatus() const { return m_lastStatus; }

    // The filter text as the choosers take it. A description without its pattern has none.
    static std::vector<Platform::FileFilter> ParseFilter(const String& filter);
    // "*.kestrel2", ".kestrel2" and "kestrel2" all give "kestrel2"; wildcards give "".
    static String NormalizeExtension(const String& extension);
    // The folder part of a path ("/" and "\" both split); the whole path when it has none.
    static String FolderOf(const String& path);

protected:
    explicit LFileDialog(const String& directory);

private:
    VXRESULT Run(const Platform::FileChooserRequest& request, Platform::FileChooserResult& result);

    String m_fileName;
    String m_fileTitle;
    String m_directory;
    StringArray m_selection;
    Platform::FileChooserStatus m_lastStatus = Platform::FileChooserStatus::Cancelled;
};

// Opens a file or address with the desktop's handler: 0, or E_FAIL when none could be started.
// On the UI thread it does not wait for the handler's answer: a failure it reports afterwards
// runs failedLater there. Elsewhere it waits, and such a failure answers E_FAIL.
VXRESULT OpenDocument(const String& path, std::function<void()> failedLater = {});

} // namespace VX
