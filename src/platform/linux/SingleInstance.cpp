// The lock file and the socket of the single-instance channel.
#include "platform/SingleInstance.h"

#include "platform/DebugOutput.h"
#include "platform/WindowSystem.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace VX::Platform
{

namespace
{

// Connections that have not finished their frame; beyond this the oldest is dropped, so a peer
// that connects and never writes cannot pile up descriptors.
constexpr std::size_t kMaxConnections = 8;
// How long the socket is left alone when no descriptor is free for a connection.
constexpr std::uint32_t kAcceptRetryMs = 100;

void Log(const std::string& text)
{
    GetDebugOutput()->WriteToDebugger("SingleInstance: " + text + "\n");
}

std::string ErrorText(int error)
{
    return std::strerror(error);
}

// A folder of this user that nobody else may enter.
bool IsPrivateFolder(const std::string& path, bool followLinks)
{
    struct stat st{};
    // Without followLinks a symbolic link is seen as itself and fails the folder test below,
    // wherever it points.
    if ((followLinks ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0)
        return false;
    // The mask covers the bits of group and others: 0700 & 077 is 0 and passes, 0750 & 077 is 050
    // and fails.
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// False when the path and its terminator do not fit sun_path, which holds 108 bytes on Linux, so
// 107 characters are the limit. A path cut short would name a different socket.
bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Takes the user id from the kernel, not from anything the peer sends. Accept checks senders with
// it and Forward the listener; a failed query counts as another user.
bool PeerIsThisUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof(credentials))
        return false;
    return credentials.uid == geteuid();
}

void SetTimeout(int fd, int option, int timeoutMs)
{
    timeval value{};
    value.tv_sec = timeoutMs / 1000;
    value.tv_usec = (timeoutMs % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, option, &value, sizeof(value));
}

} // namespace

// The receiving side, driven by descriptor watches of the window system. Accept takes connections,
// Read feeds their bytes to a decoder each, answers a complete frame with one byte and hands the
// data to deliver. The watches capture this object's address and a descriptor number rather than a
// reference into the deque, where erasing one element can invalidate references to the others.
struct SingleInstance::Listener
{
    struct Connection
    {
        int fd = -1;
        WatchId watch = 0;
        InstanceFrame::Decoder decoder;
    };

    WindowSystem* system = nullptr;
    // Looked up at each frame: the main window may go before the listening stops.
    WindowId mainId = 0;
    std::function<void(const CopyData&)> deliver;
    int fd = -1;
    WatchId watch = 0;
    TimerId retry = 0;
    std::deque<Connection> connections;
    int refused = 0;

    void Watch()
    {
        watch = system->WatchDescriptor(fd, [this] { Accept(); });
    }

    void Accept()
    {
        for (;;)
        {
            const int connection = accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (connection < 0)
            {
                const int error = errno;
                if (error == EINTR)
                    continue;
                if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM)
                    PauseAccepting(error);
                else if (error != EAGAIN && error != EWOULDBLOCK)
                    Log("accept failed: " + ErrorText(error));
                return;
            }
            if (!PeerIsThisUser(connection))
            {
                ++refused;
                Log("a connection from another user was refused");
                close(connection);
                continue;
            }
            // New connections go to the back, so the front is the oldest: the ninth pushes out the
            // first.
            if (connections.size() >= kMaxConnections)
                Drop(connections.front().fd);
            Connection& added = connections.emplace_back();
            added.fd = connection;
            added.watch = system->WatchDescriptor(connection, [this, connection] { Read(connection); });
        }
    }

    // The waiting connection keeps the socket readable: looking again at once would spin the
    // loop until a descriptor frees up, so the socket is left alone for a while.
    void PauseAccepting(int error)
    {
        Log("accept failed: " + ErrorText(error) + "; trying again shortly");
        system->UnwatchDescriptor(watch);
        watch = 0;
        // The timer is stopped in its first call, so it fires once. Its id is kept so that Close
        // can end a pause still running.
        retry = system->StartTimer(kAcceptRetryMs, [this] {
            system->StopTimer(retry);
            retry = 0;
            Watch();
        });
    }

    void Drop(int connection)
    {
        for (auto it = connections.begin(); it != connections.end(); ++it)
            if (it->fd == connection)
            {
                // Unwatched before it is closed: the kernel may give the number to a new
                // descriptor at once, and the old watch would then apply to that one.
                system->UnwatchDescriptor(it->watch);
                close(it->fd);
                connections.erase(it);
                return;
            }
    }

    void Read(int connection)
    {
        auto it = std::find_if(connections.begin(), connections.end(), [&](const Connection& c) { return c.fd == connection; });
        if (it == connections.end())
            return;
        char buffer[4096];
        // One call takes up to 4096 bytes. The decoder keeps what has come so far, so a longer
        // frame is put together over several calls.
        const ssize_t count = recv(connection, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (count <= 0)
        {
            Drop(connection);
            return;
        }
        it->decoder.Feed(buffer, static_cast<std::size_t>(count));
        switch (it->decoder.GetStatus())
        {
        case InstanceFrame::Decoder::Status::NeedMore:
            return;
        case InstanceFrame::Decoder::Status::Invalid:
            Log("a frame over the size limit was refused");
            Drop(connection);
            return;
        case InstanceFrame::Decoder::Status::Complete:
            break;
        }
        Window* main = system->FindWindow(mainId);
        if (!main)
        {
            // Nobody left to take it: the sender hears no answer and reports the failure.
            Log("a frame arrived after the main window was gone");
            Drop(connection);
            return;
        }
        // Taken out now, since Drop erases the connection together with its decoder.
        const CopyData data = it->decoder.GetData();
        // Answered before anything is done: a sender that gave up has shut its reading side or
        // gone, the answer fails, and the line it was told was not taken is dropped.
        const char taken = 1;
        if (send(connection, &taken, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1)
        {
            Log("a frame whose sender had given up was dropped");
            Drop(connection);
            return;
        }
        Drop(connection);
        // The handler may stop the listening; nothing of this object is used after it.
        BringUp(*main);
        if (!data.bytes.empty() && deliver)
        {
            // A copy, because a handler that calls StopListening destroys this listener, and
            // deliver with it, while it runs.
            auto handler = deliver;
            handler(data);
        }
    }

    void BringUp(Window& main)
    {
        if (main.IsMinimized())
            main.Show(ShowCommand::Restore);
        main.BringToTop();
        // A focused window owned by the main one is raised last, so that the main window does not
        // end up covering it.
        Window* focus = system->GetFocusWindow();
        if (focus && focus != &main && focus->GetOwner() == &main)
            focus->BringToTop();
    }

    void Close()
    {
        while (!connections.empty())
            Drop(connections.front().fd);
        if (retry)
            system->StopTimer(retry);
        retry = 0;
        if (fd >= 0)
        {
            system->UnwatchDescriptor(watch);
            close(fd);
            fd = -1;
        }
    }
};

// Prefers XDG_RUNTIME_DIR if it is an absolute path and falls back to a folder in /tmp named after
// the user id, such as /tmp/vx-runtime-1000. Either must be private to this user; an empty result
// makes Acquire return null.
std::string SingleInstance::GetRuntimeFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
    {
        std::string folder = runtime;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        if (IsPrivateFolder(folder, true))
            return folder;
        Log("XDG_RUNTIME_DIR is not a private folder of this user: " + folder);
    }
    const std::string fallback = "/tmp/vx-runtime-" + std::to_string(geteuid());
    if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST)
    {
        Log("cannot make " + fallback + ": " + ErrorText(errno));
        return {};
    }
    // Any user may create names in /tmp and EEXIST was accepted above, so an entry that was
    // already there has to pass the test too, without following links.
    if (!IsPrivateFolder(fallback, false))
    {
        Log(fallback + " is not a private folder of this user");
        return {};
    }
    return fallback;
}

// A file lock decides which process is first. A later one gets an instance too, but without the
// lock; null means a bad name, no folder or a file error, not that another instance runs.
std::unique_ptr<SingleInstance> SingleInstance::Acquire(std::string_view name, std::string_view folder)
{
    if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..")
        return nullptr;
    const std::string base = folder.empty() ? GetRuntimeFolder() : std::string(folder);
    if (base.empty())
        return nullptr;
    std::string lockPath = base + "/" + std::string(name) + ".lock";
    std::string socketPath = base + "/" + std::string(name) + ".socket";
    // The lock belongs to the open file, and O_CLOEXEC keeps a program started from here from
    // holding it on. The kernel releases it when the process ends, even by a crash, so a lock file
    // left behind does not block the next start.
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
    {
        Log("cannot open " + lockPath + ": " + ErrorText(errno));
        return nullptr;
    }
    int locked;
    do
        locked = flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    // EWOULDBLOCK means that another instance holds the lock, which is an answer and not an error.
    if (locked != 0 && errno != EWOULDBLOCK)
    {
        Log("cannot lock " + lockPath + ": " + ErrorText(errno));
        close(fd);
        return nullptr;
    }
    const bool first = locked == 0;
    auto instance = std::unique_ptr<SingleInstance>(new SingleInstance(std::move(lockPath), std::move(socketPath),
                                                                       first ? fd : -1, first));
    if (!first)
        close(fd);
    return instance;
}

SingleInstance::SingleInstance(std::string lockPath, std::string socketPath, int lockFd, bool first)
    : m_lockPath(std::move(lockPath)), m_socketPath(std::move(socketPath)), m_lockFd(lockFd), m_first(first)
{
}

SingleInstance::~SingleInstance()
{
    // The socket file goes before the lock. In the other order a new first instance could already
    // have bound its socket, and the unlink would remove that one.
    StopListening();
    if (m_lockFd >= 0)
        close(m_lockFd);
}

// Blocks the caller while it connects, sends the frame and waits for the one-byte answer.
// Delivered means that the listener took the frame, not that its handler has finished.
ForwardResult SingleInstance::Forward(const CopyData& data, int timeoutMs)
{
    const std::optional<std::string> frame = InstanceFrame::Encode(data);
    sockaddr_un address;
    if (m_first || !frame || !MakeAddress(m_socketPath, address))
        return ForwardResult::Failed;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return ForwardResult::Failed;
    // A socket timeout of 0 would mean waiting without end.
    timeoutMs = std::max(timeoutMs, 1);
    // Bounds the wait for room in a full backlog and for a full socket buffer.
    SetTimeout(fd, SO_SNDTIMEO, timeoutMs);
    ForwardResult result = ForwardResult::Failed;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    {
        // Either there is no socket file, or one was left with nobody listening behind it.
        if (errno == ENOENT || errno == ECONNREFUSED)
            result = ForwardResult::NoListener;
        else
            Log("cannot connect to " + m_socketPath + ": " + ErrorText(errno));
        close(fd);
        return result;
    }
    if (!PeerIsThisUser(fd))
    {
        Log("the listener of " + m_socketPath + " belongs to another user");
        close(fd);
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t sent = 0;
    while (sent < frame->size())
    {
        // A send that times out fails with EAGAIN and leaves sent short of the size, so the wait
        // below is skipped and the result stays Failed.
        const ssize_t count = send(fd, frame->data() + sent, frame->size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        sent += static_cast<std::size_t>(count);
    }
    // Passes once for a frame sent in full and repeats only after a signal, with the time then
    // left. That time is held at 0 or more, as poll takes a negative timeout as endless.
    while (sent == frame->size())
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (polled < 0 && errno == EINTR)
            continue;
        break;
    }
    // Giving up is final: with reading shut, the listener's answer fails and it drops the frame.
    // An answer that came before is still read, so the two sides always agree.
    (void)shutdown(fd, SHUT_RD);
    char taken = 0;
    if (sent == frame->size() && recv(fd, &taken, 1, MSG_DONTWAIT) == 1 && taken == 1)
        result = ForwardResult::Delivered;
    close(fd);
    return result;
}

// False when this instance is not the first, already listens, or cannot set up its socket. The
// window is kept by id but the system by address, so the system must outlive the listening.
bool SingleInstance::Listen(WindowSystem& system, Window& main, std::function<void(const CopyData&)> deliver)
{
    sockaddr_un address;
    if (!m_first || m_listener || !MakeAddress(m_socketPath, address))
        return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Whatever is there was left by an instance that ended: this process holds the lock.
    unlink(m_socketPath.c_str());
    // The mode is set before listen, so nobody can connect while the file may still have wider
    // rights.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        chmod(m_socketPath.c_str(), 0600) != 0 || listen(fd, 16) != 0)
    {
        Log("cannot listen on " + m_socketPath + ": " + ErrorText(errno));
        close(fd);
        unlink(m_socketPath.c_str());
        return false;
    }
    m_listener = std::make_unique<Listener>();
    Listener& listener = *m_listener;
    listener.system = &system;
    listener.mainId = main.GetId();
    listener.deliver = std::move(deliver);
    listener.fd = fd;
    listener.Watch();
    return true;
}

void SingleInstance::StopListening()
{
    // Without a listener the socket file is left alone, as it may belong to the first instance.
    if (!m_listener)
        return;
    m_listener->Close();
    m_listener.reset();
    unlink(m_socketPath.c_str());
}

bool SingleInstance::IsListening() const
{
    return m_listener != nullptr;
}

// The count lives in the listener, so it is 0 again after StopListening.
int SingleInstance::GetRefusedCount() const
{
    return m_listener ? m_listener->refused : 0;
}

} // namespace VX::Platform
