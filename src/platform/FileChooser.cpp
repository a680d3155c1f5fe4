#include "platform/FileChooser.h"

#include "platform/FileDrop.h"
#include "platform/WindowSystem.h"
#include "platform/linux/FileChooserBackends.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace VX::Platform
{

namespace
{
const std::vector<FileChooserKind> kOrder{FileChooserKind::Portal, FileChooserKind::Zenity, FileChooserKind::Kdialog};

// The choosers are separate programs: a relative folder would be read from their own place.
FileChooserRequest WithAbsoluteFolder(const FileChooserRequest& request)
{
    FileChooserRequest copy = request;
    if (!copy.folder.empty() && copy.folder.front() != '/')
    {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd))
        {
            std::string base(cwd);
            std::string folder = copy.folder;
            while (folder.starts_with("./"))
                folder.erase(0, 2);
            copy.folder = folder == "." || folder.empty() ? base : (base == "/" ? "" : base) + "/" + folder;
        }
    }
    return copy;
}

// Tries each chooser of the order in turn while they answer "unavailable".
class ChainRun final : public IFileChooserRun
{
public:
    explicit ChainRun(FileChooserRequest request) : m_request(std::move(request)) { Next(); }

    std::vector<int> GetDescriptors() const override { return m_current->GetDescriptors(); }
    int GetTimeoutMs() const override { return m_current->GetTimeoutMs(); }
    bool IsDone() const override { return m_current->IsDone(); }
    const FileChooserResult& GetResult() const override { return m_current->GetResult(); }

    void Process() override
    {
        m_current->Process();
        if (m_current->IsDone() && m_current->GetResult().status == FileChooserStatus::Unavailable)
            Next();
    }

    void Cancel() override { m_current->Cancel(); }

private:
    void Next()
    {
        while (m_next < kOrder.size())
        {
            if (m_current)
                m_reasons += (m_reasons.empty() ? "" : "; ") + m_current->GetResult().detail;
            m_current = StartFileChooser(kOrder[m_next++], m_request);
            if (!m_current->IsDone() || m_current->GetResult().status != FileChooserStatus::Unavailable)
                return;
        }
        m_reasons += (m_reasons.empty() ? "" : "; ") + m_current->GetResult().detail;
        FileChooserResult none;
        none.detail = m_reasons;
        m_current = Detail::FinishedRun(std::move(none));
    }

    FileChooserRequest m_request;
    std::size_t m_next = 0;
    std::unique_ptr<IFileChooserRun> m_current;
    std::string m_reasons;
};

} // namespace

std::unique_ptr<IFileChooserRun> StartFileChooser(FileChooserKind kind, const FileChooserRequest& request)
{
    const FileChooserRequest absolute = WithAbsoluteFolder(request);
    switch (kind)
    {
    case FileChooserKind::Portal: return Detail::StartPortalChooser(absolute);
    case FileChooserKind::Zenity: return Detail::StartZenityChooser(absolute);
    case FileChooserKind::Kdialog: return Detail::StartKdialogChooser(absolute);
    }
    return Detail::FinishedRun({});
}

std::unique_ptr<IFileChooserRun> StartFileChooser(const FileChooserRequest& request)
{
    return std::make_unique<ChainRun>(request);
}

FileChooserResult WaitForFileChooser(IFileChooserRun& run, WindowSystem* system)
{
    if (system && system->IsUiThread())
    {
        std::vector<int> watched;
        std::vector<WatchId> watches;
        TimerId timer = 0;
        int timerMs = -1;
        std::function<void()> step;
        auto rewatch = [&] {
            std::vector<int> fds = run.IsDone() ? std::vector<int>() : run.GetDescriptors();
            if (fds != watched)
            {
                for (WatchId id : watches)
                    system->UnwatchDescriptor(id);
                watches.clear();
                for (int fd : fds)
                    watches.push_back(system->WatchDescriptor(fd, [&] { step(); }));
                watched = fds;
            }
            const int ms = run.IsDone() ? -1 : run.GetTimeoutMs();
            if (ms != timerMs || ms == 0)
            {
                if (timer)
                    system->StopTimer(timer);
                timer = ms >= 0 ? system->StartTimer(static_cast<std::uint32_t>(std::max(ms, 1)), [&] { step(); }) : 0;
                timerMs = ms;
            }
        };
        step = [&] {
            run.Process();
            rewatch();
        };
        rewatch();
        const bool finished = system->RunUntil([&] { return run.IsDone(); });
        for (WatchId id : watches)
            system->UnwatchDescriptor(id);
        if (timer)
            system->StopTimer(timer);
        if (!finished)
            run.Cancel();
        return run.GetResult();
    }

    while (!run.IsDone())
    {
        std::vector<pollfd> fds;
        for (int fd : run.GetDescriptors())
            fds.push_back({fd, POLLIN, 0});
        const int timeout = run.GetTimeoutMs();
        if (fds.empty() && timeout < 0)
        {
            run.Process();
            if (!run.IsDone())
                run.Cancel();
            break;
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
        {
            run.Cancel();
            break;
        }
        run.Process();
    }
    return run.GetResult();
}

FileChooserResult RunFileChooser(const FileChooserRequest& request, WindowSystem* system)
{
    auto run = StartFileChooser(request);
    return WaitForFileChooser(*run, system);
}

std::string FileUriToPath(const std::string& uri)
{
    if (uri.find_first_of("\r\n") != std::string::npos)
        return {};
    std::vector<std::string> paths = ParseUriList(uri);
    return paths.size() == 1 ? paths.front() : std::string();
}

std::string PathToFileUri(const std::string& path)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain)
            uri += static_cast<char>(c);
        else
        {
            uri += '%';
            uri += digits[c >> 4];
            uri += digits[c & 15];
        }
    }
    return uri;
}

bool OpenWithDesktop(const std::string& target, WindowSystem* system, int waitMs)
{
    if (target.empty())
        return false;
    auto run = Detail::StartDesktopOpen(target, waitMs);
    return WaitForFileChooser(*run, system).status == FileChooserStatus::Chosen;
}

} // namespace VX::Platform
