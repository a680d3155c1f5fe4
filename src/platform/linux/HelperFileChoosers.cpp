// zenity and kdialog as file choosers, and xdg-open; all run as helper processes.

#include "platform/linux/FileChooserBackends.h"
#include "platform/linux/HelperProcess.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace VX::Platform::Detail
{

namespace
{
// A run that is over from the start. It lets a failure that happens before a process exists reach
// the caller through the same interface as a real run, with nothing to wait for.
class DoneRun final : public IFileChooserRun
{
public:
    explicit DoneRun(FileChooserResult result) : m_result(std::move(result)) {}
    std::vector<int> GetDescriptors() const override { return {}; }
    int GetTimeoutMs() const override { return -1; }
    void Process() override {}
    bool IsDone() const override { return true; }
    const FileChooserResult& GetResult() const override { return m_result; }
    void Cancel() override {}

private:
    FileChooserResult m_result;
};

// zenity puts this between the paths of a multiple choice: a byte no sane file name holds.
constexpr char kZenitySeparator[] = "\x1e";

// Builds the path a dialog starts at. Folder "/tmp" and name "a.txt" give "/tmp/a.txt" when saving
// and "/tmp/" otherwise; the final slash marks it as a folder to open rather than a file to
// select. With no folder, saving yields the bare name and opening yields an empty string.
std::string StartPath(const FileChooserRequest& request)
{
    std::string path = request.folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    if (request.mode == FileChooserMode::Save)
        path += request.name;
    return path;
}

// Keeps empty pieces, so "a\n\nb" split at "\n" gives "a", "" and "b", and an empty text gives one
// empty piece. Callers have to skip those themselves.
std::vector<std::string> Split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    // An empty separator means the text is a single answer. Searching for it would match at start
    // without moving on, and the loop would not end.
    if (separator.empty())
        return {text};
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + separator.size();
    }
}

// The answer of a helper that prints the chosen paths.
class HelperChooserRun final : public IFileChooserRun
{
public:
    // An empty separator means the helper's whole output is one path.
    HelperChooserRun(std::string name, std::string separator)
        : m_separator(std::move(separator))
    {
        m_result.chooser = std::move(name);
    }

    // A failed start is also stored as a finished Unavailable result, so the run can be handed out
    // whatever this returns.
    bool Start(const std::string& path, const std::vector<std::string>& argv)
    {
        const int error = m_process.Start(path, argv, true);
        if (error == 0)
            return true;
        m_done = true;
        m_result.status = FileChooserStatus::Unavailable;
        m_result.detail = m_result.chooser + " could not be started: " + std::strerror(error);
        return false;
    }

    // Once done, the caller gets no descriptors and no timeout, so it stops waiting on a process
    // whose answer is already settled.
    std::vector<int> GetDescriptors() const override { return m_done ? std::vector<int>() : m_process.GetDescriptors(); }
    int GetTimeoutMs() const override { return m_done ? -1 : m_process.GetTimeoutMs(); }
    bool IsDone() const override { return m_done; }
    const FileChooserResult& GetResult() const override { return m_result; }

    // May be called again after the end: m_done keeps Finish from running twice and adding the
    // paths a second time.
    void Process() override
    {
        if (m_done)
            return;
        m_process.Process();
        if (m_process.HasEnded())
            Finish();
    }

    // Ends the dialog itself, unlike the xdg-open run, which lets its process go. A result that is
    // already settled stays as it is.
    void Cancel() override
    {
        if (m_done)
            return;
        m_process.Terminate();
        m_done = true;
        m_result.status = FileChooserStatus::Cancelled;
    }

private:
    void Finish()
    {
        m_done = true;
        const int status = m_process.GetExitStatus();
        // Both zenity and kdialog exit with 1 when the user dismisses the dialog, so this is an
        // answer and not a failure.
        if (status == 1)
        {
            m_result.status = FileChooserStatus::Cancelled;
            return;
        }
        if (status != 0)
        {
            m_result.status = FileChooserStatus::Failed;
            m_result.detail = m_result.chooser + " ended with status " + std::to_string(status);
            return;
        }
        std::string output = m_process.GetOutput();
        // Removes just the one newline the helper prints after its answer, since a file name may
        // itself end in a newline. For kdialog, "/tmp/a\n/tmp/b\n" becomes "/tmp/a\n/tmp/b" and
        // then splits into two paths.
        if (!output.empty() && output.back() == '\n')
            output.pop_back();
        for (std::string& path : Split(output, m_separator))
        {
            if (path.empty())
                continue;
            if (path.front() != '/')
            {
                m_result.status = FileChooserStatus::Failed;
                m_result.detail = m_result.chooser + " answered a path that is not absolute";
                // Paths accepted before the bad one are dropped, so a failed result carries no
                // partial choice.
                m_result.paths.clear();
                return;
            }
            m_result.paths.push_back(std::move(path));
        }
        if (m_result.paths.empty())
        {
            m_result.status = FileChooserStatus::Failed;
            m_result.detail = m_result.chooser + " answered no path";
            return;
        }
        m_result.status = FileChooserStatus::Chosen;
    }

    HelperProcess m_process;
    std::string m_separator;
    bool m_done = false;
    FileChooserResult m_result;
};

// Returns a run in every case: an already finished one when the display or the program is missing,
// otherwise one that has tried to start the helper.
std::unique_ptr<IFileChooserRun> StartHelper(const char* program, std::vector<std::string> arguments,
                                             std::string separator)
{
    FileChooserResult unavailable;
    unavailable.status = FileChooserStatus::Unavailable;
    unavailable.chooser = program;
    if (!HasDesktopDisplay())
    {
        unavailable.detail = std::string(program) + " needs a display and none is set";
        return FinishedRun(std::move(unavailable));
    }
    const std::string path = FindProgram(program);
    if (path.empty())
    {
        unavailable.detail = std::string(program) + " is not installed";
        return FinishedRun(std::move(unavailable));
    }
    // By convention the first argument is the program's own name.
    arguments.insert(arguments.begin(), program);
    auto run = std::make_unique<HelperChooserRun>(program, std::move(separator));
    // The return value is not needed, because a failed start is recorded in the run's result.
    run->Start(path, arguments);
    return run;
}

// xdg-open: success when it answers 0, or when it is still busy (it runs some handlers in the
// foreground) after the wait.
class DesktopOpenRun final : public IFileChooserRun
{
public:
    // Starts the process at once, so the run may already be done when the constructor returns. The
    // deadline is set first and therefore includes the time taken to start.
    DesktopOpenRun(const std::string& path, const std::string& target, int waitMs)
        : m_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs))
    {
        m_result.chooser = "xdg-open";
        if (const int error = m_process.Start(path, {"xdg-open", target}, false); error != 0)
        {
            m_done = true;
            m_result.status = FileChooserStatus::Unavailable;
            m_result.detail = std::string("xdg-open could not be started: ") + std::strerror(error);
        }
    }

    std::vector<int> GetDescriptors() const override { return m_done ? std::vector<int>() : m_process.GetDescriptors(); }
    // Gives the shorter of the process's own timeout and the time left. With 4200 ms left, a
    // process timeout of 100 gives 100, and one of -1 gives 4200. Time left is held at 0 or above,
    // because a negative result would mean waiting without limit just when the deadline has
    // passed.
    int GetTimeoutMs() const override
    {
        if (m_done)
            return -1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now());
        const int leftMs = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
        const int poll = m_process.GetTimeoutMs();
        return poll >= 0 ? std::min(poll, leftMs) : leftMs;
    }
    bool IsDone() const override { return m_done; }
    const FileChooserResult& GetResult() const override { return m_result; }

    void Process() override
    {
        if (m_done)
            return;
        m_process.Process();
        // The exit is looked at before the deadline, so a process that ended in time for this call
        // is judged by its real status even if the wait has also run out.
        if (m_process.HasEnded())
        {
            m_done = true;
            const int status = m_process.GetExitStatus();
            m_result.status = status == 0 ? FileChooserStatus::Chosen : FileChooserStatus::Failed;
            if (status != 0)
                m_result.detail = "xdg-open ended with status " + std::to_string(status);
        }
        else if (std::chrono::steady_clock::now() >= m_deadline)
        {
            // xdg-open may be running the opened program in the foreground, so it is let go rather
            // than terminated.
            m_process.Detach();
            m_done = true;
            m_result.status = FileChooserStatus::Chosen;
            m_result.detail = "xdg-open still running";
        }
    }

    void Cancel() override
    {
        if (m_done)
            return;
        // Cancelling gives up the wait only; whatever is being opened is not terminated.
        m_process.Detach();
        m_done = true;
        m_result.status = FileChooserStatus::Cancelled;
    }

private:
    HelperProcess m_process;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_done = false;
    FileChooserResult m_result;
};
} // namespace

std::unique_ptr<IFileChooserRun> FinishedRun(FileChooserResult result)
{
    return std::make_unique<DoneRun>(std::move(result));
}

// As a shell-style pattern "*.*" demands a dot and would hide a file such as "Makefile", so it
// becomes "*". Other patterns, such as "*.png", pass through unchanged.
std::string ChooserPattern(const std::string& pattern)
{
    return pattern == "*.*" ? std::string("*") : pattern;
}

// Builds the options without the program name, which StartHelper puts in front.
std::vector<std::string> ZenityArguments(const FileChooserRequest& request)
{
    std::vector<std::string> args{"--file-selection"};
    if (!request.title.empty())
        args.push_back("--title=" + request.title);
    if (request.parent != 0)
    {
        args.push_back("--modal");
        args.push_back("--attach=" + std::to_string(request.parent));
    }
    // Saving takes precedence: multiple is ignored in that mode.
    if (request.mode == FileChooserMode::Save)
    {
        args.push_back("--save");
        args.push_back("--confirm-overwrite");
    }
    else if (request.multiple)
    {
        args.push_back("--multiple");
        // Has to be the separator StartZenityChooser gives to the run. zenity's default, "|", may
        // occur in a file name.
        args.push_back(std::string("--separator=") + kZenitySeparator);
    }
    if (const std::string start = StartPath(request); !start.empty())
        args.push_back("--filename=" + start);
    for (const FileFilter& filter : request.filters)
    {
        // A filter "Images" with "*.png" and "*.jpg" becomes "--file-filter=Images | *.png *.jpg".
        std::string text = "--file-filter=" + filter.name + " |";
        for (const std::string& pattern : filter.patterns)
            text += " " + ChooserPattern(pattern);
        args.push_back(text);
    }
    return args;
}

// The start path and the filter are positional and follow the mode option in that order, so both
// are added even when the request leaves them empty.
std::vector<std::string> KdialogArguments(const FileChooserRequest& request)
{
    std::vector<std::string> args;
    if (!request.title.empty())
        args.insert(args.end(), {"--title", request.title});
    if (request.parent != 0)
        args.insert(args.end(), {"--attach", std::to_string(request.parent)});
    args.push_back(request.mode == FileChooserMode::Save ? "--getsavefilename" : "--getopenfilename");
    std::string start = StartPath(request);
    // "." holds the start path's place; without it kdialog would take the filter for the path.
    args.push_back(start.empty() ? std::string(".") : start);
    std::string filters;
    for (const FileFilter& filter : request.filters)
    {
        // Filters are separated by newlines, patterns first: "*.png *.jpg|Images", a newline, then
        // "*|All".
        if (!filters.empty())
            filters += '\n';
        std::string patterns;
        for (const std::string& pattern : filter.patterns)
            patterns += (patterns.empty() ? "" : " ") + ChooserPattern(pattern);
        filters += patterns + "|" + filter.name;
    }
    args.push_back(filters);
    // --separate-output prints one path per line, which matches the "\n" separator
    // StartKdialogChooser passes.
    if (request.mode == FileChooserMode::Open && request.multiple)
        args.insert(args.end(), {"--multiple", "--separate-output"});
    return args;
}

// For a single choice the separator is empty, so the output is taken as one path whatever bytes it
// holds.
std::unique_ptr<IFileChooserRun> StartZenityChooser(const FileChooserRequest& request)
{
    return StartHelper("zenity", ZenityArguments(request), request.multiple ? kZenitySeparator : "");
}

// The newline separates paths only for a multiple choice; a single path containing a newline stays
// whole.
std::unique_ptr<IFileChooserRun> StartKdialogChooser(const FileChooserRequest& request)
{
    return StartHelper("kdialog", KdialogArguments(request), request.multiple ? "\n" : "");
}

// waitMs limits how long xdg-open may stay busy before the run counts it as a success.
std::unique_ptr<IFileChooserRun> StartDesktopOpen(const std::string& target, int waitMs)
{
    const std::string path = FindProgram("xdg-open");
    if (path.empty())
    {
        FileChooserResult unavailable;
        unavailable.chooser = "xdg-open";
        unavailable.detail = "xdg-open is not installed";
        return FinishedRun(std::move(unavailable));
    }
    return std::make_unique<DesktopOpenRun>(path, target, waitMs);
}

} // namespace VX::Platform::Detail
