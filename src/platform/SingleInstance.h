#pragma once
// One running instance per user. The first process holds a lock file and, once its main window
// exists, listens on a Unix socket beside it; a later process finds the lock taken, connects and
// hands over its command line instead of starting. Both files live in the user's runtime folder
// ($XDG_RUNTIME_DIR, else a private folder under /tmp that this user owns alone).
//
// On the socket, each message is one frame: the identifier (32 bits, little-endian), the byte
// count (32 bits, little-endian, at most kMaxCopyDataBytes), the bytes. The receiver answers a
// frame with one byte before it acts on it, and drops it when the answer cannot be given: the
// sender shuts its reading side when it gives up, so a frame it reports as not taken is never
// acted on. Only processes of the same user are heard.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace VX::Platform
{

class Window;
class WindowSystem;

// The identifier of a forwarded command line.
inline constexpr std::uint32_t kForwardedCommandLineId = 0x465;
// The most bytes one frame may carry; a longer frame is refused whole.
inline constexpr std::uint32_t kMaxCopyDataBytes = 64 * 1024;

// What one process hands a window of another.
struct CopyData
{
    std::uint32_t identifier = 0;
    std::string bytes;
    friend bool operator==(const CopyData&, const CopyData&) = default;
};

// The text of forwarded bytes: everything before the first NUL (all of them without one).
std::string_view ForwardedText(std::string_view bytes);

// The command line as one text, the way the receiver expects it: the arguments separated by
// blanks, those holding a blank, a tab or a quote (or nothing) in double quotes, with quotes
// and the backslashes before them escaped by backslashes.
std::string JoinCommandLine(const std::vector<std::string>& arguments);

// The bytes of a forwarded command line: the UTF-8 text and one NUL; nothing for an empty text.
CopyData MakeForwardedCommandLine(std::string_view utf8);

namespace InstanceFrame
{
inline constexpr std::size_t kHeaderBytes = 8;

// Null when the data is longer than kMaxCopyDataBytes.
std::optional<std::string> Encode(const CopyData& data);

// Reads one frame from bytes arriving in pieces.
class Decoder
{
public:
    enum class Status
    {
        NeedMore,
        Complete,
        Invalid // the count is over the limit; nothing more is read
    };

    // Takes bytes up to the end of the frame and answers how many it used.
    std::size_t Feed(const char* bytes, std::size_t count);
    Status GetStatus() const { return m_status; }
    // The frame, once complete.
    const CopyData& GetData() const { return m_data; }

private:
    Status m_status = Status::NeedMore;
    unsigned char m_header[kHeaderBytes] = {};
    std::size_t m_headerRead = 0;
    std::uint32_t m_count = 0;
    CopyData m_data;
};
} // namespace InstanceFrame

enum class ForwardResult
{
    Delivered,  // the first instance took the data
    NoListener, // the lock is held but nobody listens yet (or any more): start normally
    Failed      // a listener exists but did not take the data in time
};

class SingleInstance
{
public:
    // The folder both files live in: $XDG_RUNTIME_DIR when it is a folder of this user, else
    // /tmp/vx-runtime-<uid>, made with mode 0700 when missing and refused when it is not a real
    // folder of this user closed to everyone else. Empty when there is none.
    static std::string GetRuntimeFolder();

    // Takes (or finds taken) the lock "<folder>/<name>.lock"; the socket is
    // "<folder>/<name>.socket". An empty folder means GetRuntimeFolder(). Null when the lock
    // file cannot be opened: the caller then runs as a normal instance.
    static std::unique_ptr<SingleInstance> Acquire(std::string_view name, std::string_view folder = {});

    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // This process holds the lock (for as long as the object lives).
    bool IsFirst() const { return m_first; }
    const std::string& GetLockPath() const { return m_lockPath; }
    const std::string& GetSocketPath() const { return m_socketPath; }

    // --- a later instance
    // Hands the data to the first instance and waits up to timeoutMs for it to be taken.
    ForwardResult Forward(const CopyData& data, int timeoutMs = 5000);

    // --- the first instance
    // Listens on the loop of system: each frame from this user raises main (restored when
    // minimised, the focused window it owns raised over it) and, when it carries bytes, is
    // handed to deliver. False when this process is not the first or the socket cannot be made.
    // Once main is destroyed, frames go unanswered (the sender reports Failed) and deliver is
    // not called again.
    bool Listen(WindowSystem& system, Window& main, std::function<void(const CopyData&)> deliver);
    void StopListening();
    bool IsListening() const;

    // Connections refused because their peer is another user, since Listen.
    int GetRefusedCount() const;

    struct Listener;

private:
    SingleInstance(std::string lockPath, std::string socketPath, int lockFd, bool first);

    std::string m_lockPath;
    std::string m_socketPath;
    int m_lockFd = -1;
    bool m_first = false;
    std::unique_ptr<Listener> m_listener;
};

} // namespace VX::Platform
