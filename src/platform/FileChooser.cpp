/*
 * Drives choosers and the desktop opener as runs: wait for a run's descriptors or timeout, call
 * Process, repeat until IsDone. ChainRun makes several choosers look like one run.
 * WaitForFileChooser steps a run through the window system's loop, where RunWatch keeps watches
 * and timer current, or through a poll loop of its own. StartOpenWithDesktop returns at once and
 * leaves the run to callbacks that also keep it alive.
 */
#include "platform/FileChooser.h"

#include "platform/FileDrop.h"
#include "platform/WindowSystem.h"
#include "platform/linux/FileChooserBackends.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>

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
            // Repeated prefixes go too: "././a" becomes "a", and "./" becomes empty, which below
            // means the current folder itself.
            while (folder.starts_with("./"))
                folder.erase(0, 2);
            // With "/home/u" as current folder, "docs" gives "/home/u/docs". A current folder of
            // "/" adds nothing, so the result is "/docs" and not "//docs". When getcwd fails, the
            // folder stays relative.
            copy.folder = folder == "." || folder.empty() ? base : (base == "/" ? "" : base) + "/" + folder;
        }
    }
    return copy;
}

// Tries each chooser of the order in turn while they answer "unavailable".
class ChainRun final : public IFileChooserRun
{
public:
    // Next always leaves a run in m_current, be it only a finished one, which is why the methods
    // below use it without a null check.
    explicit ChainRun(FileChooserRequest request) : m_request(std::move(request)) { Next(); }

    std::vector<int> GetDescriptors() const override { return m_current->GetDescriptors(); }
    int GetTimeoutMs() const override { return m_current->GetTimeoutMs(); }
    bool IsDone() const override { return m_current->IsDone(); }
    const FileChooserResult& GetResult() const override { return m_current->GetResult(); }

    void Process() override
    {
        m_current->Process();
        // A chooser may turn out to be unavailable only after it started. The next one then takes
        // its place, so descriptors and timeout can change completely within one Process.
        if (m_current->IsDone() && m_current->GetResult().status == FileChooserStatus::Unavailable)
            Next();
    }

    void Cancel() override { m_current->Cancel(); }

private:
    void Next()
    {
        while (m_next < kOrder.size())
        {
            // The reason is saved before the run that holds it is replaced; on the first pass
            // there is no run yet.
            if (m_current)
                m_reasons += (m_reasons.empty() ? "" : "; ") + m_current->GetResult().detail;
            m_current = StartFileChooser(kOrder[m_next++], m_request);
            // Only Unavailable moves the chain on. A chooser that failed or was cancelled ends it,
            // so the user is not asked a second time.
            if (!m_current->IsDone() || m_current->GetResult().status != FileChooserStatus::Unavailable)
                return;
        }
        // The loop saves a reason only when it starts a successor, so the last chooser's is added
        // here, giving for example "a; b; c". The result keeps its default status, Unavailable.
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

// Keeps the loop's descriptor watches and timer in step with what a run waits for. The step
// given is copied into them; the watch itself holds only their ids, so a step may own the
// watch's owner without a cycle.
class RunWatch
{
public:
    explicit RunWatch(WindowSystem& system) : m_system(system) {}

    void Update(const IFileChooserRun& run, const std::function<void()>& step)
    {
        // A finished run counts as having no descriptors and no timeout, so this call drops
        // whatever was still registered for it.
        const std::vector<int> fds = run.IsDone() ? std::vector<int>() : run.GetDescriptors();
        if (fds != m_watched)
        {
            for (WatchId id : m_watches)
                m_system.UnwatchDescriptor(id);
            m_watches.clear();
            // Each watch gets its own copy of step, so whatever step captures must stay valid
            // until the watch is removed.
            for (int fd : fds)
                m_watches.push_back(m_system.WatchDescriptor(fd, step));
            m_watched = fds;
        }
        const int ms = run.IsDone() ? -1 : run.GetTimeoutMs();
        // An unchanged timeout leaves the running timer alone, so input arriving in between does
        // not push it back. Zero means due now and is armed afresh each time.
        if (ms != m_timerMs || ms == 0)
        {
            if (m_timer)
                m_system.StopTimer(m_timer);
            // Zero is raised to 1 ms, a negative timeout leaves no timer, and id 0 stands for
            // none. m_timerMs keeps the unraised value for the next comparison.
            m_timer = ms >= 0 ? m_system.StartTimer(static_cast<std::uint32_t>(std::max(ms, 1)), step) : 0;
            m_timerMs = ms;
        }
    }

    // Not left to a destructor: a system that is going away drops its watches itself.
    void Clear()
    {
        for (WatchId id : m_watches)
            m_system.UnwatchDescriptor(id);
        m_watches.clear();
        m_watched.clear();
        if (m_timer)
            m_system.StopTimer(m_timer);
        m_timer = 0;
        m_timerMs = -1;
    }

private:
    WindowSystem& m_system;
    std::vector<int> m_watched;
    std::vector<WatchId> m_watches;
    TimerId m_timer = 0;
    int m_timerMs = -1;
};

// A desktop open followed by the loop. Owned by the steps the system keeps, so it goes with
// them, also when the system goes first; a handler still running is then left to run.
struct DesktopOpenFollow
{
    DesktopOpenFollow(std::unique_ptr<IFileChooserRun> opener, WindowSystem& system, std::function<void()> onFailure)
        : run(std::move(opener)), watch(system), system(system), failed(std::move(onFailure))
    {
    }
    ~DesktopOpenFollow()
    {
        if (!run->IsDone())
            run->Cancel();
    }

    static void Step(const std::shared_ptr<DesktopOpenFollow>& follow)
    {
        follow->run->Process();
        if (!follow->run->IsDone())
        {
            // The callback holds a share of follow, so the registered watches and timer keep the
            // object alive between steps.
            follow->watch.Update(*follow->run, [follow] { Step(follow); });
            return;
        }
        follow->watch.Clear();
        // Every status but Chosen counts as failure. The handler is posted, not called, so it runs
        // from the loop and outside this step.
        if (follow->run->GetResult().status != FileChooserStatus::Chosen && follow->failed)
            follow->system.Post(std::move(follow->failed));
    }

    std::unique_ptr<IFileChooserRun> run;
    RunWatch watch;
    WindowSystem& system;
    std::function<void()> failed;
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
    // Reached only by a value outside the enumeration; the default result makes the run finished
    // and Unavailable.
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
        RunWatch watch(*system);
        // Captures by reference, itself included, so that each step can register itself again when
        // the run's descriptors or timeout change.
        std::function<void()> step = [&] {
            run.Process();
            watch.Update(run, step);
        };
        watch.Update(run, step);
        const bool finished = system->RunUntil([&] { return run.IsDone(); });
        // The registered callbacks refer to locals of this function, so they must be gone before
        // it returns, whether or not the run finished.
        watch.Clear();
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
        // With no descriptor and no timeout, poll would block forever. The run gets one Process to
        // finish, and is cancelled if it does not.
        if (fds.empty() && timeout < 0)
        {
            run.Process();
            if (!run.IsDone())
                run.Cancel();
            break;
        }
        // A poll interrupted by a signal goes on to Process just like a timeout; any other error
        // cancels the run, so the loop cannot spin on it.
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
    // The list parser would take a line break as the start of another entry, so such input is
    // refused first.
    if (uri.find_first_of("\r\n") != std::string::npos)
        return {};
    std::vector<std::string> paths = ParseUriList(uri);
    return paths.size() == 1 ? paths.front() : std::string();
}

std::string PathToFileUri(const std::string& path)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // Works on bytes, unsigned so that both digit indexes stay within 0 to 15. A space, 0x20,
    // becomes "%20", and each byte of a multi-byte UTF-8 character gets its own escape.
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

bool StartOpenWithDesktop(const std::string& target, WindowSystem* system, std::function<void()> failed, int waitMs)
{
    // On this path failed is never called; the return value alone reports the outcome, after
    // waiting.
    if (!system || !system->IsUiThread())
        return OpenWithDesktop(target, nullptr, waitMs);
    if (target.empty())
        return false;
    auto run = Detail::StartDesktopOpen(target, waitMs);
    if (run->IsDone())
        return run->GetResult().status == FileChooserStatus::Chosen;
    // Looked at first from the loop, never from here: the caller is not kept waiting.
    auto follow = std::make_shared<DesktopOpenFollow>(std::move(run), *system, std::move(failed));
    // After the return this posted task holds the only share of follow; its first step hands
    // shares to the watches.
    system->Post([follow] { DesktopOpenFollow::Step(follow); });
    return true;
}

} // namespace VX::Platform
