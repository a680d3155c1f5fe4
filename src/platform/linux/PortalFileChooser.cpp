// The desktop's file-chooser portal over the session bus: OpenFile or SaveFile answers a
// request object, whose Response signal carries the choice.

#include "platform/linux/FileChooserBackends.h"
#include "platform/linux/OnDemandLibrary.h"

#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace VX::Platform::Detail
{

namespace
{
constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kChooserInterface[] = "org.freedesktop.portal.FileChooser";
constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";
constexpr char kBusService[] = "org.freedesktop.DBus";
constexpr char kBusPath[] = "/org/freedesktop/DBus";
constexpr char kBusInterface[] = "org.freedesktop.DBus";

// The increment is atomic, so runs started on different threads get different tokens; the process
// id beside it in the token keeps processes apart.
std::atomic<unsigned> g_nextToken{1};

// One list serves twice: it declares the members of the table below and looks up the same names in
// the library. A call missing here has no member in m_sd, and a listed function that libsystemd
// lacks makes the whole portal unavailable.
#define VX_SD_BUS_FUNCTIONS(X)                                                                                         \
    X(sd_bus_call_async)                                                                                               \
    X(sd_bus_call_method_async)                                                                                        \
    X(sd_bus_flush)                                                                                                    \
    X(sd_bus_flush_close_unref)                                                                                        \
    X(sd_bus_get_fd)                                                                                                   \
    X(sd_bus_get_timeout)                                                                                              \
    X(sd_bus_get_unique_name)                                                                                          \
    X(sd_bus_match_signal)                                                                                             \
    X(sd_bus_message_append)                                                                                           \
    X(sd_bus_message_append_array)                                                                                     \
    X(sd_bus_message_close_container)                                                                                  \
    X(sd_bus_message_enter_container)                                                                                  \
    X(sd_bus_message_exit_container)                                                                                   \
    X(sd_bus_message_get_error)                                                                                        \
    X(sd_bus_message_get_path)                                                                                         \
    X(sd_bus_message_get_sender)                                                                                       \
    X(sd_bus_message_is_method_error)                                                                                  \
    X(sd_bus_message_new_method_call)                                                                                  \
    X(sd_bus_message_open_container)                                                                                   \
    X(sd_bus_message_read)                                                                                             \
    X(sd_bus_message_read_strv)                                                                                        \
    X(sd_bus_message_skip)                                                                                             \
    X(sd_bus_message_unref)                                                                                            \
    X(sd_bus_open_user)                                                                                                \
    X(sd_bus_process)                                                                                                  \
    X(sd_bus_slot_unref)

// The bus functions of libsystemd, opened at the first file dialog.
struct SdBusApi
{
    VX_SD_BUS_FUNCTIONS(VX_FUNCTION_TABLE_MEMBER)
};

// Null when libsystemd or one of the functions is missing: the portal is then unavailable.
const SdBusApi* SdBus()
{
    return FunctionTableOnce<SdBusApi>(VX_SYSTEMD_LIBRARY, [](SdBusApi& table, void* library) {
        return true VX_SD_BUS_FUNCTIONS(VX_FUNCTION_TABLE_FIND);
    });
}

// Errors that mean nobody serves the file chooser here, so the next chooser may try.
bool MeansUnavailable(const char* name)
{
    if (!name)
        return false;
    for (const char* missing :
         {"org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
          "org.freedesktop.DBus.Error.UnknownMethod", "org.freedesktop.DBus.Error.UnknownInterface",
          "org.freedesktop.DBus.Error.UnknownObject"})
        if (std::strcmp(name, missing) == 0)
            return true;
    // The bus reports a service it could not start with a family of names, so just the 33
    // characters of the prefix are compared: "org.freedesktop.DBus.Error.Spawn.ChildExited"
    // matches.
    return std::strncmp(name, "org.freedesktop.DBus.Error.Spawn.", 33) == 0;
}

// The portal takes the parent as text with the id in hex and no 0x: window 27262979 becomes
// "x11:1a00003". 0 means no parent and gives an empty string. The longest text is 4 characters, 16
// digits and the terminator, which fits the 32 bytes.
std::string ParentWindowText(std::uint64_t parent)
{
    if (parent == 0)
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "x11:%llx", static_cast<unsigned long long>(parent));
    return text;
}

// One dialog, run as a chain of asynchronous bus calls that the caller's event loop drives. Start
// asks the bus who owns the portal's name; OnOwner has the service started if nobody does, then
// Ask sends the request, OnReply settles its path and OnResponse takes the choice. The callbacks
// run inside sd_bus_process, so nothing advances unless Process is called when the descriptor is
// ready or the timeout has passed. The bus holds this object's address as callback data, so it
// must stay in place until the destructor has released the slots.
class PortalRun final : public IFileChooserRun
{
public:
    PortalRun() { m_result.chooser = "portal"; }

    // Slots go first: releasing one cancels its callback, which could otherwise be handed an
    // object that is gone. Closing the bus comes last and writes out what is still queued.
    // Unreferencing a null slot does nothing, so a run that stopped early needs no further checks.
    ~PortalRun() override
    {
        if (!m_sd)
            return;
        m_sd->sd_bus_slot_unref(m_callSlot);
        m_sd->sd_bus_slot_unref(m_responseSlot);
        m_sd->sd_bus_slot_unref(m_movedResponseSlot);
        if (m_bus)
            m_sd->sd_bus_flush_close_unref(m_bus);
    }

    // Goes as far as the first question to the bus and does not wait for its answer. A failure is
    // not returned but recorded by Finish, so the caller has to look at IsDone afterwards.
    void Start(const FileChooserRequest& request)
    {
        m_request = request;
        m_sd = SdBus();
        if (!m_sd)
            return Finish(FileChooserStatus::Unavailable, VX_SYSTEMD_LIBRARY " cannot be loaded");
        int r = m_sd->sd_bus_open_user(&m_bus);
        if (r < 0)
            return Finish(FileChooserStatus::Unavailable, std::string("no session bus: ") + std::strerror(-r));
        // The bus assigns this name when it accepts the connection, so the call waits for that.
        const char* unique = nullptr;
        r = m_sd->sd_bus_get_unique_name(m_bus, &unique);
        if (r < 0 || !unique || unique[0] != ':')
            return Finish(FileChooserStatus::Unavailable, std::string("the session bus did not answer: ") + std::strerror(-r));

        // The portal builds the request path from the caller's unique name, without the colon and
        // with dots as underscores, and the token. For ":1.57", process 4242 and the first run it
        // is "/org/freedesktop/portal/desktop/request/1_57/vx4242_1". Any other spelling would
        // make OnResponse miss the answer.
        std::string sender(unique + 1);
        for (char& c : sender)
            if (c == '.')
                c = '_';
        m_token = "vx" + std::to_string(::getpid()) + "_" + std::to_string(g_nextToken++);
        m_handle = std::string(kPortalPath) + "/request/" + sender + "/" + m_token;

        // Any program of the user may send a Response for our request path, so answers are taken
        // only from the connection that owns the portal's name; a portal that is not running yet
        // is started by the bus first.
        r = AskOwner();
        if (r >= 0)
            r = m_sd->sd_bus_flush(m_bus);
        if (r < 0)
            return Finish(FileChooserStatus::Failed, std::string("the portal could not be asked: ") + std::strerror(-r));
    }

    std::vector<int> GetDescriptors() const override
    {
        if (m_done || !m_bus)
            return {};
        const int fd = m_sd->sd_bus_get_fd(m_bus);
        return fd >= 0 ? std::vector<int>{fd} : std::vector<int>();
    }

    // How long the event loop may sleep before Process is due: -1 for no limit, 0 for at once.
    // sd-bus needs the wake-up to expire calls that got no reply. Its due time is an absolute
    // CLOCK_MONOTONIC value in microseconds, hence the same clock here.
    int GetTimeoutMs() const override
    {
        std::uint64_t due = 0;
        if (m_done || !m_bus || m_sd->sd_bus_get_timeout(m_bus, &due) < 0 || due == UINT64_MAX)
            return -1;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const std::uint64_t nowUs = std::uint64_t(now.tv_sec) * 1000000u + std::uint64_t(now.tv_nsec) / 1000u;
        if (due <= nowUs)
            return 0;
        // Rounded up: 1500 microseconds left give (1500 + 999) / 1000 = 2 ms. Rounded down, the
        // last fraction of a millisecond would give 0 and make the loop spin. The cap keeps the
        // value within int; a longer wait is simply asked for again.
        return static_cast<int>(std::min<std::uint64_t>((due - nowUs + 999) / 1000, 60000));
    }

    void Process() override
    {
        // One sd_bus_process call handles at most one message, and a positive result means there
        // may be more, so it repeats until 0. A callback may finish the run in between, which ends
        // the loop. A Start that got no bus has already set m_done, so m_bus is not used then.
        while (!m_done)
        {
            const int r = m_sd->sd_bus_process(m_bus, nullptr);
            if (r < 0)
                return Finish(FileChooserStatus::Failed, std::string("the session bus failed: ") + std::strerror(-r));
            if (r == 0)
                return;
        }
    }

    bool IsDone() const override { return m_done; }
    const FileChooserResult& GetResult() const override { return m_result; }

    // Before Ask has sent the request there is no dialog to close: the flag set by Finish makes
    // OnOwner and OnStarted return without going further. Afterwards the request at m_handle is
    // closed, which may be the path OnReply took over.
    void Cancel() override
    {
        if (m_done)
            return;
        // Closing the request takes the dialog down; no answer is awaited.
        if (m_asked)
        {
            m_sd->sd_bus_call_method_async(m_bus, nullptr, m_portal.c_str(), m_handle.c_str(), kRequestInterface,
                                           "Close", nullptr, nullptr, "");
            // Written out now, because Process no longer touches the bus after Finish.
            m_sd->sd_bus_flush(m_bus);
        }
        Finish(FileChooserStatus::Cancelled, {});
    }

private:
    // Writes one entry of the options dictionary, the key and a variant of the given type, into
    // the open a{sv} array. r carries the first error past the remaining steps, so none of them
    // runs on a broken message. The values pass through C varargs and must fit the type string: an
    // int for "b", a const char* for "s".
    int AppendOption(sd_bus_message* m, const char* key, const char* type, auto&&... values)
    {
        int r = m_sd->sd_bus_message_open_container(m, 'e', "sv");
        if (r >= 0)
            r = m_sd->sd_bus_message_append(m, "s", key);
        if (r >= 0)
            r = m_sd->sd_bus_message_open_container(m, 'v', type);
        if (r >= 0)
            r = m_sd->sd_bus_message_append(m, type, values...);
        if (r >= 0)
            r = m_sd->sd_bus_message_close_container(m);
        if (r >= 0)
            r = m_sd->sd_bus_message_close_container(m);
        return r;
    }

    // Writes the filters as a list of names, each with its own list of patterns: a filter "Images"
    // with two patterns becomes one struct holding the name and an array of two (us) pairs. The
    // containers must be closed in the reverse order of opening.
    int AppendFilters(sd_bus_message* m, const std::vector<FileFilter>& filters)
    {
        int r = m_sd->sd_bus_message_open_container(m, 'e', "sv");
        if (r >= 0)
            r = m_sd->sd_bus_message_append(m, "s", "filters");
        if (r >= 0)
            r = m_sd->sd_bus_message_open_container(m, 'v', "a(sa(us))");
        if (r >= 0)
            r = m_sd->sd_bus_message_open_container(m, 'a', "(sa(us))");
        for (const FileFilter& filter : filters)
        {
            if (r >= 0)
                r = m_sd->sd_bus_message_open_container(m, 'r', "sa(us)");
            if (r >= 0)
                r = m_sd->sd_bus_message_append(m, "s", filter.name.c_str());
            if (r >= 0)
                r = m_sd->sd_bus_message_open_container(m, 'a', "(us)");
            // The text from ChooserPattern need only live until the call returns, as the append
            // copies it into the message.
            for (const std::string& pattern : filter.patterns)
                if (r >= 0)
                    r = m_sd->sd_bus_message_append(m, "(us)", 0u, ChooserPattern(pattern).c_str());
            if (r >= 0)
                r = m_sd->sd_bus_message_close_container(m);
            if (r >= 0)
                r = m_sd->sd_bus_message_close_container(m);
        }
        // Closes what was opened before the loop, innermost first: the array, the variant and the
        // dict entry.
        for (int i = 0; i < 3 && r >= 0; ++i)
            r = m_sd->sd_bus_message_close_container(m);
        return r;
    }

    // OpenFile and SaveFile both take the parent, the title and an options dictionary, so one
    // function fills in either call. Options that do not apply are left out: "multiple" goes with
    // opening, "current_name" with saving, and empty filters, folder or name add no entry.
    int AppendArguments(sd_bus_message* m, const FileChooserRequest& request, const std::string& token)
    {
        const std::string parent = ParentWindowText(request.parent);
        int r = m_sd->sd_bus_message_append(m, "ss", parent.c_str(), request.title.c_str());
        if (r >= 0)
            r = m_sd->sd_bus_message_open_container(m, 'a', "{sv}");
        if (r >= 0)
            r = AppendOption(m, "handle_token", "s", token.c_str());
        if (r >= 0)
            r = AppendOption(m, "modal", "b", 1);
        if (r >= 0 && request.mode == FileChooserMode::Open)
            r = AppendOption(m, "multiple", "b", request.multiple ? 1 : 0);
        if (r >= 0 && !request.filters.empty())
            r = AppendFilters(m, request.filters);
        if (r >= 0 && !request.folder.empty())
        {
            // A byte string with its terminator, as the portal takes paths.
            r = m_sd->sd_bus_message_open_container(m, 'e', "sv");
            if (r >= 0)
                r = m_sd->sd_bus_message_append(m, "s", "current_folder");
            if (r >= 0)
                r = m_sd->sd_bus_message_open_container(m, 'v', "ay");
            if (r >= 0)
                r = m_sd->sd_bus_message_append_array(m, 'y', request.folder.c_str(), request.folder.size() + 1);
            if (r >= 0)
                r = m_sd->sd_bus_message_close_container(m);
            if (r >= 0)
                r = m_sd->sd_bus_message_close_container(m);
        }
        if (r >= 0 && request.mode == FileChooserMode::Save && !request.name.empty())
            r = AppendOption(m, "current_name", "s", request.name.c_str());
        if (r >= 0)
            r = m_sd->sd_bus_message_close_container(m);
        return r;
    }

    // Finishes the run when reply is an error; true when it is not.
    bool TakeError(sd_bus_message* reply, const char* what)
    {
        if (!m_sd->sd_bus_message_is_method_error(reply, nullptr))
            return true;
        const sd_bus_error* error = m_sd->sd_bus_message_get_error(reply);
        const char* name = error ? error->name : nullptr;
        std::string detail = std::string(what) + (name ? name : "unknown error");
        if (error && error->message)
            detail += std::string(" (") + error->message + ")";
        Finish(MeansUnavailable(name) ? FileChooserStatus::Unavailable : FileChooserStatus::Failed, detail);
        return false;
    }

    // Called from Start and again from OnStarted. The second time m_callSlot still holds the
    // answered call, and overwriting it without the release would leak the slot.
    int AskOwner()
    {
        m_sd->sd_bus_slot_unref(m_callSlot);
        m_callSlot = nullptr;
        return m_sd->sd_bus_call_method_async(m_bus, &m_callSlot, kBusService, kBusPath, kBusInterface,
                                              "GetNameOwner", &PortalRun::OnOwner, this, "s", kPortalService);
    }

    static int OnOwner(sd_bus_message* reply, void* data, sd_bus_error*)
    {
        auto& self = *static_cast<PortalRun*>(data);
        const SdBusApi& sd = *self.m_sd;
        if (self.m_done)
            return 0;
        // A missing owner is forgiven once. With m_startAsked set, the same error goes on to
        // TakeError and ends the run as Unavailable; otherwise a service that starts and vanishes
        // could keep the two calls alternating.
        if (!self.m_startAsked &&
            sd.sd_bus_message_is_method_error(reply, "org.freedesktop.DBus.Error.NameHasNoOwner"))
        {
            self.m_startAsked = true;
            sd.sd_bus_slot_unref(self.m_callSlot);
            self.m_callSlot = nullptr;
            const int r = sd.sd_bus_call_method_async(self.m_bus, &self.m_callSlot, kBusService, kBusPath,
                                                      kBusInterface, "StartServiceByName", &PortalRun::OnStarted,
                                                      &self, "su", kPortalService, 0u);
            if (r < 0)
                self.Finish(FileChooserStatus::Failed, std::string("the portal could not be started: ") + std::strerror(-r));
            return 0;
        }
        if (!self.TakeError(reply, "the portal is not there: "))
            return 0;
        const char* owner = nullptr;
        if (sd.sd_bus_message_read(reply, "s", &owner) < 0 || !owner || owner[0] != ':')
            return self.Finish(FileChooserStatus::Failed, "the bus named no owner of the portal"), 0;
        // The text belongs to the reply, so it is copied. The slot is emptied next because Ask
        // stores its own call there.
        self.m_portal = owner;
        sd.sd_bus_slot_unref(self.m_callSlot);
        self.m_callSlot = nullptr;
        self.Ask();
        return 0;
    }

    static int OnStarted(sd_bus_message* reply, void* data, sd_bus_error*)
    {
        auto& self = *static_cast<PortalRun*>(data);
        if (self.m_done || !self.TakeError(reply, "the portal cannot be started: "))
            return 0;
        // The reply to the start does not name the new owner, so the bus is asked again, and
        // OnOwner then goes on to Ask.
        if (const int r = self.AskOwner(); r < 0)
            self.Finish(FileChooserStatus::Failed, std::string("the portal could not be asked: ") + std::strerror(-r));
        return 0;
    }

    void Ask()
    {
        // The request's object path is known before the call, so its answer cannot be missed.
        int r = m_sd->sd_bus_match_signal(m_bus, &m_responseSlot, m_portal.c_str(), m_handle.c_str(),
                                          kRequestInterface, "Response", &PortalRun::OnResponse, this);
        if (r < 0)
            return Finish(FileChooserStatus::Failed, std::string("the portal's answer cannot be awaited: ") + std::strerror(-r));

        // Asked by its unique name, so the connection that answers is the one whose Response counts.
        sd_bus_message* call = nullptr;
        const bool save = m_request.mode == FileChooserMode::Save;
        r = m_sd->sd_bus_message_new_method_call(m_bus, &call, m_portal.c_str(), kPortalPath, kChooserInterface,
                                                 save ? "SaveFile" : "OpenFile");
        if (r >= 0)
            r = AppendArguments(call, m_request, m_token);
        // The timeout of 0 selects the default of sd-bus. It covers the reply that names the
        // request, not the user's choice, which comes by signal, so the dialog may stay open for
        // longer.
        if (r >= 0)
            r = m_sd->sd_bus_call_async(m_bus, &m_callSlot, call, &PortalRun::OnReply, this, 0);
        // Done on success and failure alike: a queued call holds its own reference, and a null
        // message is accepted.
        m_sd->sd_bus_message_unref(call);
        if (r >= 0)
            r = m_sd->sd_bus_flush(m_bus);
        if (r < 0)
            return Finish(FileChooserStatus::Failed, std::string("the portal could not be asked: ") + std::strerror(-r));
        m_asked = true;
    }

    static int OnReply(sd_bus_message* reply, void* data, sd_bus_error*)
    {
        auto& self = *static_cast<PortalRun*>(data);
        const SdBusApi& sd = *self.m_sd;
        if (self.m_done || !self.TakeError(reply, "the portal refused: "))
            return 0;
        const char* handle = nullptr;
        if (sd.sd_bus_message_read(reply, "o", &handle) < 0 || !handle)
        {
            self.Finish(FileChooserStatus::Failed, "the portal answered no request");
            return 0;
        }
        // Portals from before request tokens pick their own path.
        if (self.m_handle != handle)
        {
            // From here on OnResponse rejects signals for the predicted path, and Cancel closes
            // the new one. The first match stays registered, so the second needs a slot of its
            // own.
            self.m_handle = handle;
            sd.sd_bus_match_signal(self.m_bus, &self.m_movedResponseSlot, self.m_portal.c_str(), handle,
                                   kRequestInterface, "Response", &PortalRun::OnResponse, &self);
        }
        return 0;
    }

    // Reads the body, a number and an a{sv} dictionary, and turns it into the result. The entries
    // may come in any order, so they are gathered in local variables and judged after the loop.
    static int OnResponse(sd_bus_message* message, void* data, sd_bus_error*)
    {
        auto& self = *static_cast<PortalRun*>(data);
        const SdBusApi& sd = *self.m_sd;
        const char* sender = sd.sd_bus_message_get_sender(message);
        if (self.m_done || self.m_handle != sd.sd_bus_message_get_path(message) || !sender || self.m_portal != sender)
            return 0;
        std::uint32_t response = 2;
        std::vector<std::string> uris;
        std::string filterName;
        bool hasFilter = false;
        int r = sd.sd_bus_message_read(message, "u", &response);
        if (r >= 0)
            r = sd.sd_bus_message_enter_container(message, 'a', "{sv}");
        // r is above 0 while there are entries, 0 at the end of the array and negative on an
        // error, which becomes Failed below when the response is 0.
        while (r >= 0)
        {
            r = sd.sd_bus_message_enter_container(message, 'e', "sv");
            if (r <= 0)
                break;
            const char* key = nullptr;
            r = sd.sd_bus_message_read(message, "s", &key);
            if (r < 0)
                break;
            if (std::strcmp(key, "uris") == 0 && sd.sd_bus_message_enter_container(message, 'v', "as") > 0)
            {
                char** list = nullptr;
                if (sd.sd_bus_message_read_strv(message, &list) >= 0 && list)
                {
                    // sd_bus_message_read_strv hands over the array and its strings, so both are
                    // freed here after copying.
                    for (char** item = list; *item; ++item)
                    {
                        uris.emplace_back(*item);
                        free(*item);
                    }
                    free(list);
                }
                r = sd.sd_bus_message_exit_container(message);
            }
            else if (std::strcmp(key, "current_filter") == 0 &&
                     sd.sd_bus_message_enter_container(message, 'v', "(sa(us))") > 0)
            {
                const char* name = nullptr;
                if (sd.sd_bus_message_enter_container(message, 'r', "sa(us)") > 0)
                {
                    if (sd.sd_bus_message_read(message, "s", &name) > 0 && name)
                    {
                        filterName = name;
                        hasFilter = true;
                    }
                    // The patterns are not needed, but sd-bus does not leave a container with
                    // unread members, so they are skipped before the exit.
                    sd.sd_bus_message_skip(message, "a(us)");
                    sd.sd_bus_message_exit_container(message);
                }
                r = sd.sd_bus_message_exit_container(message);
            }
            else
                r = sd.sd_bus_message_skip(message, "v");
            if (r >= 0)
                r = sd.sd_bus_message_exit_container(message);
        }

        // 2 is "ended some other way": the desktop's own chooser answers it when the user closes
        // the dialog or presses Escape, so it is a cancel too.
        if (response == 1 || response == 2)
            return self.Finish(FileChooserStatus::Cancelled, response == 2 ? "the dialog was closed" : ""), 0;
        if (response != 0 || r < 0)
            return self.Finish(FileChooserStatus::Failed, "the portal ended the dialog (response " +
                                                              std::to_string(response) + ")"),
                   0;
        // One entry that is not a local file fails the whole choice: Finish clears the paths
        // gathered so far, so a choice of several files is not delivered in part.
        for (const std::string& uri : uris)
        {
            std::string path = FileUriToPath(uri);
            if (path.empty())
                return self.Finish(FileChooserStatus::Failed, "the portal chose something that is not a local file: " + uri), 0;
            self.m_result.paths.push_back(std::move(path));
        }
        if (self.m_result.paths.empty())
            return self.Finish(FileChooserStatus::Failed, "the portal chose nothing"), 0;
        // The filter comes back by name, as AppendFilters sent it. Of two filters with the same
        // name the earlier index is reported; without a match m_result.filter keeps its initial
        // value.
        if (hasFilter)
            for (std::size_t i = 0; i < self.m_request.filters.size(); ++i)
                if (self.m_request.filters[i].name == filterName)
                {
                    self.m_result.filter = static_cast<int>(i);
                    break;
                }
        self.Finish(FileChooserStatus::Chosen, {});
        return 0;
    }

    // Ends the run: the flag stops Process, and paths survive only together with Chosen. The
    // callbacks check m_done first, so a late message cannot replace the recorded result. The bus
    // stays open until the destructor.
    void Finish(FileChooserStatus status, std::string detail)
    {
        m_done = true;
        m_result.status = status;
        m_result.detail = std::move(detail);
        if (status != FileChooserStatus::Chosen)
            m_result.paths.clear();
    }

    const SdBusApi* m_sd = nullptr; // set once the run starts
    sd_bus* m_bus = nullptr;
    sd_bus_slot* m_callSlot = nullptr;
    sd_bus_slot* m_responseSlot = nullptr;
    sd_bus_slot* m_movedResponseSlot = nullptr;
    // A copy, since Ask writes the arguments after Start has returned, when the caller's request
    // may be gone.
    FileChooserRequest m_request;
    std::string m_token;
    std::string m_handle;
    std::string m_portal; // the unique name of the portal's connection
    bool m_startAsked = false;
    bool m_asked = false;
    bool m_done = false;
    FileChooserResult m_result;
};
} // namespace

// Hands back a run even when the start failed, so the caller checks IsDone before waiting. The
// object stays at one heap address, which the callbacks rely on.
std::unique_ptr<IFileChooserRun> StartPortalChooser(const FileChooserRequest& request)
{
    auto run = std::make_unique<PortalRun>();
    run->Start(request);
    return run;
}

} // namespace VX::Platform::Detail
