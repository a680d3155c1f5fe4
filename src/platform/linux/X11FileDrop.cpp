// Files dropped by XDND (version 5). The window announces itself as a drop target and names a
// helper window of the selection connection as its proxy, so every message of a drag arrives on
// that connection and the window system's own connection is never involved.
#include "platform/DebugOutput.h"
#include "platform/FileDrop.h"

#include "platform/linux/X11SelectionConnection.h"

#include <X11/Xatom.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace VX::Platform
{

namespace
{

using Detail::ConvertStatus;
using Detail::SelectionData;
using Detail::X11SelectionConnection;

// Announced in XdndAware on both windows, as the highest version of the protocol the target
// speaks.
constexpr long kVersion = 5;
// The most a list of dragged files may take.
constexpr std::size_t kMaxListBytes = 16 * 1024 * 1024;
// The most types an offer may list.
constexpr std::size_t kMaxTypes = 1024;

// Empty when the name cannot be had. The constructor asks once, and ParseUriList gets the result
// with each list of files.
std::string HostName()
{
    // The buffer starts as zeros and gethostname is offered one byte less, so the name ends in a
    // zero even if it is cut short.
    char name[256] = {};
    if (gethostname(name, sizeof(name) - 1) != 0)
        return {};
    return name;
}

// Follows one drag at a time, known by its source window. Enter notes the source and whether it
// offers a URI list, the first Position fetches the paths, later ones ask the receiver, and Drop
// or a leave message ends the drag through Reset. The receiver hears of a drag only once there are
// paths to show it.
class X11FileDrop final : public FileDropRegistration
{
public:
    X11FileDrop(std::unique_ptr<X11SelectionConnection> connection, ::Window target,
                std::function<Point(Point)> screenToClient, IFileDropTarget& receiver, int waitMs)
        : m_connection(std::move(connection)), m_target(target), m_screenToClient(std::move(screenToClient)),
          m_receiver(receiver), m_waitMs(waitMs), m_hostName(HostName())
    {
        m_display = m_connection->GetDisplay();
        m_proxy = m_connection->GetWindow();
        m_connection->Intern({{"XdndAware", &m_aware},
                              {"XdndProxy", &m_proxyAtom},
                              {"XdndEnter", &m_enter},
                              {"XdndPosition", &m_position},
                              {"XdndStatus", &m_status},
                              {"XdndLeave", &m_leave},
                              {"XdndDrop", &m_drop},
                              {"XdndFinished", &m_finished},
                              {"XdndSelection", &m_selection},
                              {"XdndTypeList", &m_typeList},
                              {"XdndActionCopy", &m_copy},
                              {"text/uri-list", &m_uriList}});

        // Xlib takes the items of a format 32 property as longs, even where a long has 64 bits, so
        // these must not be 32-bit integers.
        const long version = kVersion;
        const long proxy = static_cast<long>(m_proxy);
        // The proxy carries both properties too, its XdndProxy naming itself. A source checks this
        // to tell a live proxy from a stale window number left on the target.
        for (::Window window : {m_target, m_proxy})
        {
            XChangeProperty(m_display, window, m_aware, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&version), 1);
            XChangeProperty(m_display, window, m_proxyAtom, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&proxy), 1);
        }
        m_connection->SetHandler([this](XEvent& event) { Handle(event); });
        // A drag source may look for the window's awareness as soon as this returns.
        m_connection->Sync();
    }

    ~X11FileDrop() override
    {
        // The handler captures this, so it goes before any member does.
        m_connection->SetHandler(nullptr);
        XDeleteProperty(m_display, m_target, m_aware);
        XDeleteProperty(m_display, m_target, m_proxyAtom);
        XFlush(m_display);
    }

private:
    // Only an enter message may name a new source. The others count only when they come from the
    // window of the current drag, and none do while m_source is 0.
    void Handle(XEvent& event)
    {
        if (event.type != ClientMessage || event.xclient.format != 32)
            return;
        const XClientMessageEvent& message = event.xclient;
        const ::Window source = static_cast<::Window>(message.data.l[0]);
        if (message.message_type == m_enter)
            Enter(message);
        else if (source != m_source || !m_source)
            return;
        else if (message.message_type == m_position)
            Position(message);
        else if (message.message_type == m_leave)
        {
            // A leave is passed on only if the receiver was told of an enter, which keeps the two
            // calls paired.
            if (m_entered)
                m_receiver.OnDragLeave();
            Reset();
        }
        else if (message.message_type == m_drop)
            Drop(message);
    }

    void Reset()
    {
        m_source = 0;
        m_offersUris = false;
        m_fetched = false;
        m_entered = false;
        m_paths.clear();
    }

    // An enter while another drag is still open closes that one for the receiver first, as its
    // source may have vanished without a leave message.
    void Enter(const XClientMessageEvent& message)
    {
        if (m_entered)
            m_receiver.OnDragLeave();
        Reset();
        // The top byte of the second item holds the source's version. Below 3 the method returns
        // with m_source still 0, so Handle ignores the rest of that drag.
        const long version = (message.data.l[1] >> 24) & 0xFF;
        if (version < 3)
            return;
        m_source = static_cast<::Window>(message.data.l[0]);
        std::vector<Atom> types;
        // Bit 0 says that the source has more than three types and lists them in a property on its
        // window; otherwise they are in the message itself.
        if (message.data.l[1] & 1)
        {
            SelectionData list;
            // The limit is in bytes, four for each type. The loop reads the list as packed 32-bit
            // values, so 12 bytes give three atoms.
            if (m_connection->ReadProperty(m_source, m_typeList, false, kMaxTypes * 4, list) && list.format == 32)
                for (std::size_t i = 0; i + 4 <= list.bytes.size(); i += 4)
                {
                    std::uint32_t atom;
                    std::memcpy(&atom, list.bytes.data() + i, 4);
                    types.push_back(atom);
                }
        }
        else
            for (int i = 2; i < 5; ++i)
                types.push_back(static_cast<Atom>(message.data.l[i]));
        m_offersUris = std::find(types.begin(), types.end(), m_uriList) != types.end();
    }

    void Position(const XClientMessageEvent& message)
    {
        // The root position is packed as x in the high 16 bits and y in the low ones. Going
        // through int16_t keeps negative places: 0xFFF60014 gives x = -10 and y = 20.
        const Point screen{static_cast<std::int16_t>((message.data.l[2] >> 16) & 0xFFFF),
                           static_cast<std::int16_t>(message.data.l[2] & 0xFFFF)};
        m_point = m_screenToClient(screen);
        // Must come before the test of m_entered, which Fetch sets.
        Fetch(static_cast<Time>(message.data.l[3]));
        const bool accepted = m_entered && m_receiver.OnDragOver(m_point);
        // Bit 0 accepts the drop and bit 1 asks for further positions, so the answer is 3 or 2.
        // The two zeros leave the rectangle empty, and a refusal names no action.
        SendToSource(m_status, accepted ? 1 | 2 : 2, 0, 0, accepted ? static_cast<long>(m_copy) : 0);
    }

    // The paths are wanted as the drag enters; sources hand them over before the drop too.
    void Fetch(Time time)
    {
        if (!m_offersUris || m_fetched)
            return;
        // Set before the conversion, so a source that fails or is slow is asked once per drag and
        // not again at every move.
        m_fetched = true;
        SelectionData data;
        const ConvertStatus status = m_connection->Convert(m_selection, m_uriList, time, m_waitMs, kMaxListBytes, data);
        if (status == ConvertStatus::Ok && data.format == 8)
            m_paths = ParseUriList(data.bytes, m_hostName);
        else
            GetDebugOutput()->WriteToDebugger("File drop: the drag source did not hand its files over\n");
        // With no paths m_entered stays false, so positions are answered with a refusal and the
        // drop with a failure.
        if (!m_paths.empty())
        {
            m_entered = true;
            m_receiver.OnDragEnter(m_paths);
        }
    }

    void Drop(const XClientMessageEvent& message)
    {
        // A drop with no position before it.
        if (!m_fetched)
        {
            // A drop message carries its time in the third item, where a position has it in the
            // fourth.
            Fetch(static_cast<Time>(message.data.l[2]));
            if (m_entered)
                m_receiver.OnDragOver(m_point);
        }
        const bool taken = m_entered && m_receiver.OnDrop(m_point);
        // Sent whether or not the files were taken, since the source waits for it to end the drag.
        // Reset must follow, because the reply is addressed to m_source.
        SendToSource(m_finished, taken ? 1 : 0, taken ? static_cast<long>(m_copy) : 0, 0, 0);
        Reset();
    }

    void SendToSource(Atom type, long l1, long l2, long l3, long l4)
    {
        XClientMessageEvent reply{};
        reply.type = ClientMessage;
        reply.display = m_display;
        reply.window = m_source;
        reply.message_type = type;
        reply.format = 32;
        // Replies name the target and not the proxy, as the target is the window the source
        // believes it is dragging over.
        reply.data.l[0] = static_cast<long>(m_target);
        reply.data.l[1] = l1;
        reply.data.l[2] = l2;
        reply.data.l[3] = l3;
        reply.data.l[4] = l4;
        // With an empty event mask and no propagation, the server hands the event to the client
        // that created the source window.
        XSendEvent(m_display, m_source, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(m_display);
    }

    std::unique_ptr<X11SelectionConnection> m_connection;
    ::Window m_target;
    std::function<Point(Point)> m_screenToClient;
    // Held by reference, so the receiver must outlive the registration.
    IFileDropTarget& m_receiver;
    int m_waitMs;
    std::string m_hostName;
    Display* m_display = nullptr;
    ::Window m_proxy = 0;
    Atom m_aware = None, m_proxyAtom = None, m_enter = None, m_position = None, m_status = None, m_leave = None,
         m_drop = None, m_finished = None, m_selection = None, m_typeList = None, m_copy = None, m_uriList = None;

    ::Window m_source = 0;
    // Whether the current drag lists text/uri-list among its types.
    bool m_offersUris = false;
    bool m_fetched = false;
    // True from OnDragEnter until Reset; guards OnDragOver, OnDragLeave and OnDrop.
    bool m_entered = false;
    Point m_point;
    std::vector<std::string> m_paths;
};

} // namespace

// Null when the selection connection cannot be opened or the window is 0. The caller owns the
// registration, and destroying it withdraws the target's announcement.
std::unique_ptr<FileDropRegistration> RegisterX11FileDrop(WindowSystem& system, std::uint64_t xWindow,
                                                          std::function<Point(Point)> screenToClient,
                                                          IFileDropTarget& target, int waitMs)
{
    auto connection = Detail::X11SelectionConnection::Open(system);
    if (!connection || !xWindow)
        return nullptr;
    return std::make_unique<X11FileDrop>(std::move(connection), static_cast<::Window>(xWindow),
                                         std::move(screenToClient), target, waitMs);
}

} // namespace VX::Platform
