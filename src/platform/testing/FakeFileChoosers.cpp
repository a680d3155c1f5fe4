#include "platform/testing/FakeFileChoosers.h"

#include "platform/linux/HelperProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace VX::Platform::Testing
{

// --- helper programs

namespace
{
// Inside single quotes the shell takes every character literally except the quote itself, so each
// one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. Empty
// text still gives '', one word.
std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
} // namespace

FakeHelperPrograms::FakeHelperPrograms()
{
    // A script that inherits this PATH finds no system tools through it, which is why the scripts
    // call /bin/cat, /bin/mkdir and the rest by full path.
    m_path = std::make_unique<ScopedEnvironment>("PATH", m_folder.Path());
    const char* display = std::getenv("DISPLAY");
    m_display = std::make_unique<ScopedEnvironment>("DISPLAY", display && *display ? display : ":0");
}

// Members go in reverse order of declaration, so both environment overrides end before the folder
// that PATH points to.
FakeHelperPrograms::~FakeHelperPrograms() = default;

// May be called several times for one name: the script text stays the same and only the answer
// files differ. Call 1 writes name.out.1 and name.status.1, which the second run picks up; the
// other runs use name.out and name.status. A run with neither has nothing to print, so add the
// general answer unless each expected call has its own.
void FakeHelperPrograms::Add(const std::string& name, const std::string& output, int status, int call)
{
    const std::string suffix = call >= 0 ? "." + std::to_string(call) : std::string();
    m_folder.WriteFile(name + ".out" + suffix, output);
    m_folder.WriteFile(name + ".status" + suffix, std::to_string(status));
    const std::string dir = ShellQuote(m_folder.Path());
    // k keeps the count from before the increment, so the first run is call 0. A log record is
    // each argument followed by a NUL, then the byte 035 to end the call. Logging comes before the
    // gate, so WaitForCalls can already see a call that is still held there.
    const std::string script =
        "#!/bin/sh\n"
        "d=" + dir + "\n"
        "n=" + ShellQuote(name) + "\n"
        // Copies run side by side take their turn number and write their call under a lock:
        // two that read the count at once would both answer as the same call.
        // A copy stopped while it holds the lock gives it back; one whose test has ended (its
        // folder gone) stops waiting for it.
        "until /bin/mkdir \"$d/$n.lock\" 2>/dev/null; do [ -d \"$d\" ] || exit 1; /bin/sleep 0.01; done\n"
        "trap '/bin/rmdir \"$d/$n.lock\"; exit 143' TERM INT\n"
        "k=0\n"
        "[ -f \"$d/$n.count\" ] && k=$(/bin/cat \"$d/$n.count\")\n"
        "echo $((k + 1)) > \"$d/$n.count\"\n"
        "{ for a in \"$@\"; do printf '%s\\0' \"$a\"; done; printf '\\035'; } >> \"$d/$n.log\"\n"
        "trap - TERM INT; /bin/rmdir \"$d/$n.lock\"\n"
        "[ -p \"$d/$n.gate\" ] && read x < \"$d/$n.gate\"\n"
        "out=\"$d/$n.out\"; st=\"$d/$n.status\"\n"
        "[ -f \"$out.$k\" ] && out=\"$out.$k\" && st=\"$st.$k\"\n"
        "/bin/cat \"$out\"\n"
        "exit $(/bin/cat \"$st\")\n";
    const std::string path = m_folder.WriteFile(name, script);
    ::chmod(path.c_str(), 0755);
}

// The gate is a FIFO: the script tests for it with -p and its read blocks until a writer sends a
// line. Add it before the program starts, or the script may already be past the test. It stays in
// place, so each later call waits for an OpenGate too.
void FakeHelperPrograms::AddGate(const std::string& name)
{
    const std::string path = m_folder.Path() + "/" + name + ".gate";
    ::mkfifo(path.c_str(), 0600);
}

void FakeHelperPrograms::OpenGate(const std::string& name)
{
    // Blocks until the program opened its end: it is running by now.
    const std::string path = m_folder.Path() + "/" + name + ".gate";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    // Without a gate of that name the open fails at once, as O_CREAT is not given, and nothing is
    // released.
    if (fd >= 0)
    {
        // The newline is what completes the shell's read; the text before it is not used.
        [[maybe_unused]] auto written = ::write(fd, "go\n", 3);
        ::close(fd);
    }
}

// Finds children by comparing the parent field of each /proc stat line with our own pid. Entries
// without a readable stat file, such as /proc/meminfo or a process that vanished after being
// listed, are skipped. If /proc cannot be opened the result is empty.
std::vector<std::string> ChildProcesses()
{
    std::vector<std::string> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error))
    {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // The name may hold spaces and brackets: the fields go on after its last ')'.
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        // For "812 (a) b) S 500 1" the rest is " S 500 1", giving state S and parent 500.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        char state = 0;
        long parent = 0;
        if (rest >> state >> parent && parent == static_cast<long>(::getpid()))
            children.push_back(line);
    }
    return children;
}

// Polls the log, because the scripts are separate processes that cannot signal a condition
// variable here. The log is checked before the deadline, so a timeout of 0 still makes one check
// and a count of 0 succeeds at once.
bool FakeHelperPrograms::WaitForCalls(const std::string& name, std::size_t count, int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (GetCalls(name).size() < count)
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Splits the log the scripts write: "--title", NUL, "Open", NUL, 035 becomes one call with two
// arguments, and a lone 035 a call with none. Whatever follows the last 035 is dropped, so a
// record caught half written is not counted. The byte 035 is reserved and must not occur in an
// argument.
std::vector<std::vector<std::string>> FakeHelperPrograms::GetCalls(const std::string& name) const
{
    std::vector<std::vector<std::string>> calls;
    const std::string log = TempFolder::ReadFile(m_folder.Path() + "/" + name + ".log");
    std::vector<std::string> current;
    std::string arg;
    for (char c : log)
    {
        if (c == '\0')
        {
            current.push_back(arg);
            arg.clear();
        }
        else if (c == '\035')
        {
            calls.push_back(current);
            current.clear();
        }
        else
            arg += c;
    }
    return calls;
}

// --- the private bus

PrivateSessionBus::PrivateSessionBus()
{
    // With unix:dir the daemon picks the socket's name itself, so the address is known only once
    // it is printed. The policy lets any connection own any name, which the portal needs to claim
    // its own.
    const std::string config = m_folder.WriteFile(
        "bus.conf",
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>session</type>\n"
        "  <listen>unix:dir=" + m_folder.Path() + "</listen>\n"
        "  <policy context=\"default\">\n"
        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n"
        "    <allow own=\"*\"/>\n"
        "  </policy>\n"
        "</busconfig>\n");
    // An empty result is not yet an error: the usual path is tried, and Start reports it if that
    // fails too.
    std::string program = Detail::FindProgram("dbus-daemon");
    if (program.empty())
        program = "/usr/bin/dbus-daemon";
    m_daemon = std::make_unique<Detail::HelperProcess>();
    // With --nofork the started process is the daemon itself, not a parent that exits at once, so
    // m_daemon keeps hold of the right one. --print-address=1 sends the address to its standard
    // output, which is read below.
    if (const int error = m_daemon->Start(program, {"dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"}, true);
        error != 0)
    {
        m_error = std::string("dbus-daemon could not be started: ") + std::strerror(error);
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for a whole line, since the address may arrive in pieces. The loop also ends when the
    // daemon exits or ten seconds have passed; the newline check after it tells these cases apart.
    while (m_daemon->GetOutput().find('\n') == std::string::npos && !m_daemon->HasEnded())
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Also keeps a negative number from poll, which would take it as no time limit.
        if (left.count() <= 0)
            break;
        std::vector<pollfd> fds;
        for (int fd : m_daemon->GetDescriptors())
            fds.push_back({fd, POLLIN, 0});
        ::poll(fds.data(), fds.size(), static_cast<int>(left.count()));
        m_daemon->Process();
    }
    const std::string& output = m_daemon->GetOutput();
    const std::size_t newline = output.find('\n');
    if (newline == std::string::npos)
    {
        m_error = "dbus-daemon printed no address";
        return;
    }
    // A non-empty address is what IsRunning reports, and the environment is changed only now, so a
    // failed start leaves the session bus setting as it was.
    m_address = output.substr(0, newline);
    m_environment = std::make_unique<ScopedEnvironment>("DBUS_SESSION_BUS_ADDRESS", m_address);
}

PrivateSessionBus::~PrivateSessionBus()
{
    // The variable stops naming this bus before the daemon behind it goes away.
    m_environment.reset();
    m_daemon.reset(); // terminates the daemon
}

// --- the portal

namespace
{
// Builds and sends the Response signal, a code followed by a dictionary of results. Each step runs
// only while r is not negative, so the first error skips the rest and is returned, and the message
// is released on every path. A null destination leaves the signal a broadcast.
int SendResponse(sd_bus* bus, const char* destination, const std::string& handle, const PortalAnswer& answer)
{
    sd_bus_message* signal = nullptr;
    int r = sd_bus_message_new_signal(bus, &signal, handle.c_str(), "org.freedesktop.portal.Request", "Response");
    if (r >= 0 && destination)
        r = sd_bus_message_set_destination(signal, destination);
    if (r >= 0)
        r = sd_bus_message_append(signal, "u", answer.response);
    if (r >= 0)
        r = sd_bus_message_open_container(signal, 'a', "{sv}");
    // Without URIs the key is left out altogether rather than sent with an empty list.
    if (r >= 0 && !answer.uris.empty())
    {
        std::vector<char*> list;
        // The array only borrows the strings of answer.uris and must end with a null pointer;
        // sd-bus reads them without changing them, so the cast does no harm.
        for (const std::string& uri : answer.uris)
            list.push_back(const_cast<char*>(uri.c_str()));
        list.push_back(nullptr);
        // A dictionary entry holds a key and a variant, so two containers are opened here and
        // closed again below, the variant first.
        r = sd_bus_message_open_container(signal, 'e', "sv");
        if (r >= 0)
            r = sd_bus_message_append(signal, "s", "uris");
        if (r >= 0)
            r = sd_bus_message_open_container(signal, 'v', "as");
        if (r >= 0)
            r = sd_bus_message_append_strv(signal, list.data());
        if (r >= 0)
            r = sd_bus_message_close_container(signal);
        if (r >= 0)
            r = sd_bus_message_close_container(signal);
    }
    if (r >= 0 && !answer.filter.empty())
    {
        r = sd_bus_message_open_container(signal, 'e', "sv");
        if (r >= 0)
            r = sd_bus_message_append(signal, "s", "current_filter");
        if (r >= 0)
            r = sd_bus_message_open_container(signal, 'v', "(sa(us))");
        // After the name come the number of patterns, 1, and that one pattern: a filter "Images"
        // goes out as ("Images", [(0, "*")]). A test chooses only the name.
        if (r >= 0)
            r = sd_bus_message_append(signal, "(sa(us))", answer.filter.c_str(), 1, 0u, "*");
        if (r >= 0)
            r = sd_bus_message_close_container(signal);
        if (r >= 0)
            r = sd_bus_message_close_container(signal);
    }
    if (r >= 0)
        r = sd_bus_message_close_container(signal);
    if (r >= 0)
        r = sd_bus_send(bus, signal, nullptr);
    sd_bus_message_unref(signal);
    return r;
}
} // namespace

// The mutex guards answers, requests, closed and onRequest. The bus has no lock: the constructor
// uses it before the thread starts, then the thread alone, then the destructor after joining. Keep
// to that, as an sd-bus connection must not be used from two threads at once.
struct TestFileChooserPortal::Impl
{
    sd_bus* bus = nullptr;
    sd_bus_slot* chooserSlot = nullptr;
    sd_bus_slot* requestSlot = nullptr;
    int stopFd = -1;
    std::thread thread;

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::deque<PortalAnswer> answers;
    std::vector<PortalRequest> requests;
    std::vector<std::string> closed;
    std::function<void()> onRequest;

    // sd-bus takes plain function pointers, so these are static and get the Impl back from the
    // user data registered with the table.
    static int OnOpen(sd_bus_message* m, void* data, sd_bus_error* error) { return static_cast<Impl*>(data)->Serve(m, "OpenFile", error); }
    static int OnSave(sd_bus_message* m, void* data, sd_bus_error* error) { return static_cast<Impl*>(data)->Serve(m, "SaveFile", error); }
    // Only records the path and replies; no Response is sent for a closed request. The path is not
    // compared with the handles given out, so closing an unknown one is recorded too.
    static int OnClose(sd_bus_message* m, void* data, sd_bus_error*)
    {
        auto& self = *static_cast<Impl*>(data);
        {
            std::lock_guard guard(self.lock);
            self.closed.emplace_back(sd_bus_message_get_path(m));
        }
        self.changed.notify_all();
        return sd_bus_reply_method_return(m, "");
    }

    // Reads the options in whatever order they come. Entering the next entry gives 0 at the end of
    // the array, which ends the loop with success; a negative value is an error, such as a known
    // key with another type, and makes Serve refuse the call.
    static int ReadOptions(sd_bus_message* m, PortalRequest& request)
    {
        int r = sd_bus_message_enter_container(m, 'a', "{sv}");
        while (r >= 0)
        {
            r = sd_bus_message_enter_container(m, 'e', "sv");
            if (r <= 0)
                break;
            const char* key = nullptr;
            if ((r = sd_bus_message_read(m, "s", &key)) < 0)
                return r;
            const std::string name = key;
            if (name == "handle_token" || name == "current_name")
            {
                // The pointer leads into the message, so the text is copied into the request.
                const char* text = nullptr;
                r = sd_bus_message_read(m, "v", "s", &text);
                (name == "handle_token" ? request.token : request.name) = text ? text : "";
            }
            else if (name == "modal" || name == "multiple")
            {
                // sd-bus stores a boolean as an int; a C++ bool here would be written past its
                // end.
                int flag = 0;
                r = sd_bus_message_read(m, "v", "b", &flag);
                (name == "modal" ? request.modal : request.multiple) = flag != 0;
            }
            else if (name == "current_folder")
            {
                const void* bytes = nullptr;
                std::size_t size = 0;
                r = sd_bus_message_enter_container(m, 'v', "ay");
                if (r > 0)
                    r = sd_bus_message_read_array(m, 'y', &bytes, &size);
                if (r >= 0)
                {
                    request.folder.assign(static_cast<const char*>(bytes), size);
                    // The folder travels as bytes, not as a string, and usually with its
                    // terminator: the five bytes of "/tmp" and NUL become "/tmp". One NUL at most
                    // is removed.
                    if (!request.folder.empty() && request.folder.back() == '\0')
                        request.folder.pop_back();
                    r = sd_bus_message_exit_container(m);
                }
            }
            else if (name == "filters")
            {
                r = sd_bus_message_enter_container(m, 'v', "a(sa(us))");
                if (r > 0)
                    r = sd_bus_message_enter_container(m, 'a', "(sa(us))");
                // Each struct is a filter name and an array of (number, pattern) pairs. Both loops
                // end when sd-bus returns 0 for no more elements. The number is read only to get
                // past it, so patterns of every kind land in one list.
                while (r >= 0 && (r = sd_bus_message_enter_container(m, 'r', "sa(us)")) > 0)
                {
                    FileFilter filter;
                    const char* filterName = nullptr;
                    sd_bus_message_read(m, "s", &filterName);
                    filter.name = filterName ? filterName : "";
                    r = sd_bus_message_enter_container(m, 'a', "(us)");
                    std::uint32_t kind = 0;
                    const char* pattern = nullptr;
                    while (r >= 0 && (r = sd_bus_message_read(m, "(us)", &kind, &pattern)) > 0)
                        filter.patterns.emplace_back(pattern);
                    // The first exit leaves the pattern array, the second the struct; the two
                    // after the loop leave the filter array and the variant.
                    sd_bus_message_exit_container(m);
                    r = sd_bus_message_exit_container(m);
                    request.filters.push_back(std::move(filter));
                }
                if (r >= 0)
                    r = sd_bus_message_exit_container(m);
                if (r >= 0)
                    r = sd_bus_message_exit_container(m);
            }
            else
                r = sd_bus_message_skip(m, "v");
            if (r < 0)
                return r;
            r = sd_bus_message_exit_container(m);
        }
        return r;
    }

    // Handles both methods: reads the call, takes the next scripted answer, records the request,
    // replies with the handle, runs the callback and then sends the Response. This order lets the
    // callback act while the caller already has a handle but no result.
    int Serve(sd_bus_message* m, const char* method, sd_bus_error*)
    {
        PortalRequest request;
        request.method = method;
        const char* parent = nullptr;
        const char* title = nullptr;
        int r = sd_bus_message_read(m, "ss", &parent, &title);
        if (r < 0)
            return r;
        request.parent = parent;
        request.title = title;
        if ((r = ReadOptions(m, request)) < 0)
            return r;
        request.sender = sd_bus_message_get_sender(m);
        // Sender ":1.42" loses its colon and becomes "1_42", as neither ':' nor '.' may stand in
        // an object path; with token "t1" the handle ends in "/request/1_42/t1". The caller can
        // work this out before the reply and listen in time. It must send a token, as a path may
        // not end in '/'.
        std::string sender(request.sender.substr(1));
        for (char& c : sender)
            if (c == '.')
                c = '_';
        request.handle = "/org/freedesktop/portal/desktop/request/" + sender + "/" + request.token;

        PortalAnswer answer;
        answer.response = 1;
        std::function<void()> callback;
        {
            // Taking the answer and recording the request under one lock keeps them in step: the
            // nth request gets the nth answer queued.
            std::lock_guard guard(lock);
            if (!answers.empty())
            {
                answer = answers.front();
                answers.pop_front();
            }
            requests.push_back(request);
            // Copied so that it can run after the lock is released; it may then call Answer or
            // GetRequests, which take the same mutex.
            callback = onRequest;
        }
        changed.notify_all();

        // A scripted error is still recorded and still runs the callback, but no Response follows
        // it.
        if (!answer.error.empty())
            r = sd_bus_reply_method_errorf(m, answer.error.c_str(), "refused by the test portal");
        else
            r = sd_bus_reply_method_return(m, "o", request.handle.c_str());
        if (callback)
            callback();
        if (r >= 0 && answer.error.empty() && !answer.hold)
            r = SendResponse(bus, nullptr, request.handle, answer);
        return r;
    }

    void Serve()
    {
        for (;;)
        {
            int r;
            // Runs until nothing is left, because messages sd-bus has already read into its own
            // queue no longer make the descriptor readable and poll would sleep on them.
            while ((r = sd_bus_process(bus, nullptr)) > 0)
            {
            }
            if (r < 0)
                return;
            // The stop descriptor ends the wait at once on shutdown. The one-second limit lets
            // sd_bus_process run again even if neither descriptor becomes ready.
            pollfd fds[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}, {stopFd, POLLIN, 0}};
            ::poll(fds, 2, 1000);
            if (fds[1].revents & POLLIN)
                return;
        }
    }
};

namespace
{
// sd-bus keeps referring to this table, so it needs static lifetime. It also checks calls against
// the signatures, so Serve is reached only with two strings and a dictionary.
const sd_bus_vtable kChooserTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("OpenFile", "ssa{sv}", "o", &TestFileChooserPortal::Impl::OnOpen, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SaveFile", "ssa{sv}", "o", &TestFileChooserPortal::Impl::OnSave, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};
const sd_bus_vtable kRequestTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Close", "", "", &TestFileChooserPortal::Impl::OnClose, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};
} // namespace

// Any failing step returns with m_serving still false and no thread started; the destructor copes
// with whatever was set up by then.
TestFileChooserPortal::TestFileChooserPortal(const std::string& address) : m_impl(std::make_unique<Impl>())
{
    Impl& impl = *m_impl;
    if (address.empty() || sd_bus_new(&impl.bus) < 0)
        return;
    // As a bus client the connection introduces itself to the daemon on start; without that the
    // daemon would not route messages for it.
    if (sd_bus_set_address(impl.bus, address.c_str()) < 0 || sd_bus_set_bus_client(impl.bus, 1) < 0 ||
        sd_bus_start(impl.bus) < 0)
        return;
    // The objects are registered before the name is claimed, so a caller that finds the name finds
    // them too. Requests use a fallback table, which covers every path below the prefix, since
    // handles are only made up when calls arrive. With flags 0 the claim fails if another
    // connection owns the name.
    if (sd_bus_add_object_vtable(impl.bus, &impl.chooserSlot, "/org/freedesktop/portal/desktop",
                                 "org.freedesktop.portal.FileChooser", kChooserTable, &impl) < 0 ||
        sd_bus_add_fallback_vtable(impl.bus, &impl.requestSlot, "/org/freedesktop/portal/desktop/request",
                                   "org.freedesktop.portal.Request", kRequestTable, nullptr, &impl) < 0 ||
        sd_bus_request_name(impl.bus, "org.freedesktop.portal.Desktop", 0) < 0)
        return;
    impl.stopFd = ::eventfd(0, EFD_CLOEXEC);
    // Last, because the bus belongs to the thread from here on. The reference stays valid: Impl is
    // on the heap and the destructor joins before freeing it.
    impl.thread = std::thread([&impl] { impl.Serve(); });
    m_serving = true;
}

TestFileChooserPortal::~TestFileChooserPortal()
{
    Impl& impl = *m_impl;
    if (impl.thread.joinable())
    {
        // An eventfd accepts only writes of a full 8-byte integer. The value makes it readable,
        // which ends the thread's poll.
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(impl.stopFd, &one, sizeof one);
        impl.thread.join();
    }
    if (impl.stopFd >= 0)
        ::close(impl.stopFd);
    // Reached only with the thread joined or never started, so the bus can be used from here
    // again. Slots never registered are null, which unref accepts.
    sd_bus_slot_unref(impl.chooserSlot);
    sd_bus_slot_unref(impl.requestSlot);
    if (impl.bus)
        sd_bus_flush_close_unref(impl.bus);
}

// An answer is taken when a request is served, so queue it before the chooser opens. One added
// from the OnRequest callback goes to the next request, not the current one.
void TestFileChooserPortal::Answer(PortalAnswer answer)
{
    std::lock_guard guard(m_impl->lock);
    m_impl->answers.push_back(std::move(answer));
}

// Replaces the earlier callback; an empty one turns it off. A request being served may already
// have copied the old one and still run it after this returns.
void TestFileChooserPortal::OnRequest(std::function<void()> callback)
{
    std::lock_guard guard(m_impl->lock);
    m_impl->onRequest = std::move(callback);
}

// Returns a copy, as the portal's thread may add to the list at any time.
std::vector<PortalRequest> TestFileChooserPortal::GetRequests() const
{
    std::lock_guard guard(m_impl->lock);
    return m_impl->requests;
}

std::vector<std::string> TestFileChooserPortal::GetClosedHandles() const
{
    std::lock_guard guard(m_impl->lock);
    return m_impl->closed;
}

// Counts all closes since the portal was made, not just new ones. The condition is tested before
// sleeping, so a close that came before this call is not missed.
bool TestFileChooserPortal::WaitForClose(std::size_t count, int timeoutMs) const
{
    std::unique_lock guard(m_impl->lock);
    return m_impl->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                    [&] { return m_impl->closed.size() >= count; });
}

// Connects anew, so the receiver sees a sender name other than the portal's. The first failing
// step skips the others, and the connection is closed either way.
bool SendForeignPortalResponse(const std::string& address, const std::string& destination,
                               const std::string& handle, const PortalAnswer& answer)
{
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0)
        return false;
    int r = sd_bus_set_address(bus, address.c_str());
    if (r >= 0)
        r = sd_bus_set_bus_client(bus, 1);
    if (r >= 0)
        r = sd_bus_start(bus);
    if (r >= 0)
        r = SendResponse(bus, destination.empty() ? nullptr : destination.c_str(), handle, answer);
    // The bus handles one connection's messages in order: once it answers, the signal is passed on.
    if (r >= 0)
        r = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
                               nullptr, nullptr, "");
    sd_bus_flush_close_unref(bus);
    return r >= 0;
}

} // namespace VX::Platform::Testing
