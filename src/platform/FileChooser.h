#pragma once
// The desktop's file chooser: the file-chooser portal over D-Bus, else zenity, else kdialog,
// each tried only when the one before is not there. Helper programs are started without a
// shell. A run is driven by whoever waits on it: its descriptors become readable, then Process.
// One thread at a time (the UI thread when a window system waits on it).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VX::Platform
{

class WindowSystem;

// A named set of glob patterns; "*" (or "*.*") matches every file.
struct FileFilter
{
    std::string name;
    std::vector<std::string> patterns;
    friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

enum class FileChooserMode
{
    Open,
    Save
};

// Texts and paths are UTF-8.
struct FileChooserRequest
{
    FileChooserMode mode = FileChooserMode::Open;
    bool multiple = false;          // open only
    std::string title;
    std::vector<FileFilter> filters;
    std::string folder;             // where the chooser starts; empty for its own choice
    std::string name;               // save: the name offered
    std::uint64_t parent = 0;       // the owner's X window, 0 for none
};

enum class FileChooserStatus
{
    Chosen,
    Cancelled,
    Failed,      // the chooser ran and failed
    Unavailable  // no chooser could be started
};

struct FileChooserResult
{
    FileChooserStatus status = FileChooserStatus::Unavailable;
    std::vector<std::string> paths; // absolute, in the chooser's order
    int filter = -1;                // the request's filter in effect at the choice, -1 when unknown
    std::string chooser;            // "portal", "zenity" or "kdialog"; empty when none ran
    std::string detail;             // why it failed or was unavailable
};

class IFileChooserRun
{
public:
    virtual ~IFileChooserRun() = default;
    // Descriptors to watch for reading; they may change after Process.
    virtual std::vector<int> GetDescriptors() const = 0;
    // Milliseconds until Process is due even without input; -1 for never.
    virtual int GetTimeoutMs() const = 0;
    virtual void Process() = 0;
    virtual bool IsDone() const = 0;
    virtual const FileChooserResult& GetResult() const = 0;
    // Closes the chooser; the run is then done, as cancelled unless it had finished.
    virtual void Cancel() = 0;
};

enum class FileChooserKind
{
    Portal,
    Zenity,
    Kdialog
};

// One chooser alone; a run already done (Unavailable) when it cannot start.
std::unique_ptr<IFileChooserRun> StartFileChooser(FileChooserKind kind, const FileChooserRequest& request);
// The portal, then zenity, then kdialog, each next one started when the one before is
// unavailable.
std::unique_ptr<IFileChooserRun> StartFileChooser(const FileChooserRequest& request);

// Runs the chooser to its end. With a window system on its UI thread, its loop keeps running
// (painting, tasks, timers) while input is held back; a quit cancels the chooser and stays
// pending. Without one the call simply blocks.
FileChooserResult RunFileChooser(const FileChooserRequest& request, WindowSystem* system);
// The same over a run already started.
FileChooserResult WaitForFileChooser(IFileChooserRun& run, WindowSystem* system);

// "file:///a%20b" -> "/a b" (as a one-line URI list); empty for anything that is not a local
// file URI.
std::string FileUriToPath(const std::string& uri);
std::string PathToFileUri(const std::string& path);

// Opens a document or address with the desktop's handler (xdg-open, without a shell). Waits
// for the handler's answer up to waitMs while the loop keeps running; a handler still busy then
// counts as success. False when xdg-open is missing or reports a failure.
bool OpenWithDesktop(const std::string& target, WindowSystem* system, int waitMs = 5000);
// The same without waiting, on the UI thread of system: false when xdg-open is missing or could
// not be started; the loop follows the handler, and failed is posted to the UI thread when it
// reports a failure (the child is reaped either way). Elsewhere it waits as OpenWithDesktop does.
bool StartOpenWithDesktop(const std::string& target, WindowSystem* system, std::function<void()> failed,
                          int waitMs = 5000);

} // namespace VX::Platform
