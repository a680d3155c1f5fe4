// The CLIPBOARD selection: owned and served while the program holds text (TARGETS, MULTIPLE,
// UTF8_STRING, STRING, TEXT, TIMESTAMP; large text incrementally), read from other owners with
// a bounded wait, watched through XFixes so that every change of owner counts, and handed to the
// clipboard manager at the end so that the text outlives the program.
#include "platform/Clipboard.h"
#include "platform/DebugOutput.h"

#include "platform/linux/X11SelectionConnection.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <cstring>
#include <deque>

namespace VX::Platform
{

namespace
{

using Detail::ConvertStatus;
using Detail::SelectionData;
using Detail::X11SelectionConnection;

// The most text a paste takes.
constexpr std::size_t kMaxPasteBytes = 64 * 1024 * 1024;
// Unfinished incremental transfers kept; beyond this the oldest is given up.
constexpr std::size_t kMaxTransfers = 16;
// The longest list of conversions a MULTIPLE request may ask for, in bytes.
constexpr std::size_t kMaxMultipleBytes = 64 * 1024;

std::string Latin1ToUtf8(const std::string& latin1)
{
    std::string utf8;
    utf8.reserve(latin1.size());
    for (const unsigned char c : latin1)
    {
        if (c < 0x80)
            utf8 += static_cast<char>(c);
        else
        {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// Characters outside Latin-1 (and broken sequences) become "?".
std::string Utf8ToLatin1(const std::string& utf8)
{
    std::string latin1;
    latin1.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();)
    {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80)
        {
            latin1 += static_cast<char>(c);
            ++i;
            continue;
        }
        std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        std::size_t end = i + 1;
        while (end < utf8.size() && end < i + length && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            ++end;
        if (length == 2 && end == i + 2)
        {
            const unsigned value = (c & 0x1F) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
            latin1 += value >= 0x80 && value <= 0xFF ? static_cast<char>(value) : '?';
        }
        else
            latin1 += '?';
        i = end;
    }
    return latin1;
}

class X11Clipboard final : public IClipboard
{
public:
    X11Clipboard(std::unique_ptr<X11SelectionConnection> connection, int waitMs)
        : m_connection(std::move(connection)), m_waitMs(waitMs)
    {
        m_display = m_connection->GetDisplay();
        m_window = m_connection->GetWindow();
        m_connection->Intern({{"CLIPBOARD", &m_clipboard},
                              {"UTF8_STRING", &m_utf8},
                              {"TEXT", &m_text},
                              {"TARGETS", &m_targets},
                              {"MULTIPLE", &m_multiple},
                              {"TIMESTAMP", &m_timestamp},
                              {"INCR", &m_incr}});
        int error = 0;
        m_hasFixes = XFixesQueryExtension(m_display, &m_fixesEvent, &error);
        if (m_hasFixes)
            XFixesSelectSelectionInput(m_display, m_window, m_clipboard,
                                       XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                           XFixesSelectionClientCloseNotifyMask);
        // Pieces stay at a quarter of the largest request the server takes (counted in words).
        const long maxRequest = XExtendedMaxRequestSize(m_display) ? XExtendedMaxRequestSize(m_display)
                                                                   : XMaxRequestSize(m_display);
        m_chunk = std::clamp<std::size_t>(static_cast<std::size_t>(maxRequest), 4096, 256 * 1024);
        m_connection->SetHandler([this](XEvent& event) { Handle(event); });
        // Another client's change right after this returns must count: the server takes the
        // watch before that change, not whenever it comes to this connection's requests.
        m_connection->Sync();
    }

    ~X11Clipboard() override
    {
        // The manager taking the clipboard over is no loss to report to an owner that is going.
        m_lost = nullptr;
        m_connection->Pump();
        if (m_owned && !m_private && XGetSelectionOwner(m_display, m_clipboard) == m_window)
            HandOver();
        if (m_owned && XGetSelectionOwner(m_display, m_clipboard) == m_window)
            XSetSelectionOwner(m_display, m_clipboard, None, m_ownTime);
        m_connection->SetHandler(nullptr);
    }

    bool SetText(std::string_view utf8) override { return Own(std::string(utf8), false); }
    bool SetPrivateMarker() override { return Own({}, true); }

    std::uint32_t GetSequenceNumber() override
    {
        m_connection->Pump();
        // Without XFixes no change can be seen: every look counts as a change.
        if (!m_hasFixes && !m_owned)
            ++m_sequence;
        return m_sequence;
    }

    bool HasPrivateMarker() override
    {
        m_connection->Pump();
        return m_owned && m_private;
    }

    bool HasText() override
    {
        m_connection->Pump();
        if (m_owned)
            return !m_private;
        return XGetSelectionOwner(m_display, m_clipboard) != None;
    }

    std::optional<std::string> GetText() override
    {
        m_connection->Pump();
        if (m_owned)
            return m_private ? std::nullopt : std::optional<std::string>(m_ownText);
        SelectionData data;
        ConvertStatus status = m_connection->Convert(m_clipboard, m_utf8, CurrentTime, m_waitMs, kMaxPasteBytes, data);
        std::optional<std::string> text;
        if (status == ConvertStatus::Ok && data.format == 8)
            text = data.type == XA_STRING ? Latin1ToUtf8(data.bytes) : data.bytes;
        else if (status == ConvertStatus::Refused)
        {
            status = m_connection->Convert(m_clipboard, XA_STRING, CurrentTime, m_waitMs, kMaxPasteBytes, data);
            if (status == ConvertStatus::Ok && data.format == 8)
                text = Latin1ToUtf8(data.bytes);
        }
        if (status == ConvertStatus::TimedOut)
            GetDebugOutput()->WriteToDebugger("Clipboard: the owner did not hand its text over in time\n");
        // Whatever arrived while waiting.
        m_connection->Pump();
        return text;
    }

    void SetOwnershipLostHandler(std::function<void()> handler) override { m_lost = std::move(handler); }

private:
    struct Transfer
    {
        ::Window requestor = 0;
        Atom property = None;
        Atom type = None;
        std::string bytes;
        std::size_t sent = 0;
    };

    bool Own(std::string text, bool isPrivate)
    {
        m_connection->Pump();
        const Time time = m_connection->GetServerTime(m_waitMs);
        if (!time)
            return false;
        XSetSelectionOwner(m_display, m_clipboard, m_window, time);
        if (XGetSelectionOwner(m_display, m_clipboard) != m_window)
            return false;
        m_owned = true;
        m_private = isPrivate;
        m_ownText = std::move(text);
        m_ownTime = time;
        ++m_sequence;
        return true;
    }

    // The freedesktop clipboard-manager hand-over: the manager, when one runs, fetches the text
    // while the program still serves it, and answers once it keeps a copy.
    void HandOver()
    {
        const Atom manager = m_connection->Intern("CLIPBOARD_MANAGER");
        if (XGetSelectionOwner(m_display, manager) == None)
            return;
        const Time time = m_connection->GetServerTime(m_waitMs);
        if (!time)
            return;
        const Atom property = m_connection->Intern("VX_SAVE_TARGETS");
        const long targets[] = {static_cast<long>(m_utf8), static_cast<long>(XA_STRING)};
        XChangeProperty(m_display, m_window, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(targets), 2);
        XConvertSelection(m_display, manager, m_connection->Intern("SAVE_TARGETS"), property, m_window, time);
        XEvent event;
        const ::Window window = m_window;
        const bool answered = m_connection->HandleUntil(
            [&](const XEvent& e) {
                return e.type == SelectionNotify && e.xselection.requestor == window && e.xselection.selection == manager;
            },
            event, m_waitMs);
        if (!answered)
            GetDebugOutput()->WriteToDebugger("Clipboard: the clipboard manager did not take the text in time\n");
        else if (event.xselection.property == None)
            GetDebugOutput()->WriteToDebugger("Clipboard: the clipboard manager did not take the text\n");
        XDeleteProperty(m_display, m_window, property);
    }

    void Handle(XEvent& event)
    {
        if (event.type == SelectionRequest)
            Serve(event.xselectionrequest);
        else if (event.type == SelectionClear && event.xselectionclear.selection == m_clipboard)
        {
            if (m_owned && event.xselectionclear.time >= m_ownTime)
                Lose();
        }
        else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete)
            Continue(event.xproperty.window, event.xproperty.atom);
        else if (m_hasFixes && event.type == m_fixesEvent + XFixesSelectionNotify)
        {
            const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
            if (notify.selection != m_clipboard)
                return;
            // The program's own taking was counted when it happened.
            if (notify.owner == m_window && notify.selection_timestamp == m_ownTime)
                return;
            ++m_sequence;
            // A notice can wait in the queue while the program takes the clipboard: an earlier
            // owner's change, older than the program's own taking, ends nothing of it. Times
            // are in milliseconds, so an equal one may still be older: the server settles it.
            if (m_owned && notify.owner != m_window && notify.selection_timestamp >= m_ownTime &&
                XGetSelectionOwner(m_display, m_clipboard) != m_window)
                Lose();
        }
    }

    void Lose()
    {
        m_owned = false;
        m_private = false;
        m_ownText.clear();
        ++m_sequence;
        if (m_lost)
        {
            auto handler = m_lost;
            handler();
        }
    }

    void Serve(const XSelectionRequestEvent& request)
    {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = m_display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        // Old clients name no property: the target serves as one.
        const Atom property = request.property != None ? request.property : request.target;
        reply.property = None;
        const bool current = m_owned && request.selection == m_clipboard && request.owner == m_window &&
                             (request.time == CurrentTime || request.time >= m_ownTime);
        if (current)
        {
            // MULTIPLE names its list of conversions by the property: it cannot do without one.
            if (request.target == m_multiple)
            {
                if (request.property != None && ConvertMultiple(request.requestor, request.property))
                    reply.property = request.property;
            }
            else if (ConvertTo(request.requestor, request.target, property))
                reply.property = property;
        }
        XSendEvent(m_display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(m_display);
    }

    // Writes target into the requestor's property; false when it is not offered.
    bool ConvertTo(::Window requestor, Atom target, Atom property)
    {
        if (target == m_targets)
        {
            std::vector<long> targets{static_cast<long>(m_targets), static_cast<long>(m_multiple),
                                      static_cast<long>(m_timestamp)};
            if (!m_private)
                for (Atom atom : {m_utf8, Atom(XA_STRING), m_text})
                    targets.push_back(static_cast<long>(atom));
            XChangeProperty(m_display, requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(targets.data()), static_cast<int>(targets.size()));
            return true;
        }
        if (target == m_timestamp)
        {
            const long time = static_cast<long>(m_ownTime);
            XChangeProperty(m_display, requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&time), 1);
            return true;
        }
        if (!m_private && (target == m_utf8 || target == m_text || target == XA_STRING))
        {
            const bool latin1 = target == XA_STRING;
            Send(requestor, property, latin1 ? Atom(XA_STRING) : m_utf8, latin1 ? Utf8ToLatin1(m_ownText) : m_ownText);
            return true;
        }
        return false;
    }

    // The property holds (target, property) pairs, each converted on its own; a pair that could
    // not be converted gets None for its property, and the list is written back.
    bool ConvertMultiple(::Window requestor, Atom property)
    {
        SelectionData list;
        if (!m_connection->ReadProperty(requestor, property, false, kMaxMultipleBytes, list) || list.format != 32)
            return false;
        std::vector<long> pairs(list.bytes.size() / 4 / 2 * 2);
        for (std::size_t i = 0; i < pairs.size(); ++i)
        {
            std::uint32_t item = 0;
            std::memcpy(&item, list.bytes.data() + i * 4, 4);
            pairs[i] = static_cast<long>(item);
        }
        for (std::size_t i = 0; i < pairs.size(); i += 2)
        {
            const Atom target = static_cast<Atom>(pairs[i]);
            const Atom into = static_cast<Atom>(pairs[i + 1]);
            if (into == None || into == property || target == m_multiple || !ConvertTo(requestor, target, into))
                pairs[i + 1] = None;
        }
        XChangeProperty(m_display, requestor, property, list.type, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(pairs.data()), static_cast<int>(pairs.size()));
        return true;
    }

    void Send(::Window requestor, Atom property, Atom type, std::string bytes)
    {
        if (bytes.size() <= m_chunk)
        {
            XChangeProperty(m_display, requestor, property, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
            return;
        }
        // Incremental: the requestor deletes the property for each next piece.
        XSelectInput(m_display, requestor, PropertyChangeMask);
        const long size = static_cast<long>(bytes.size());
        XChangeProperty(m_display, requestor, property, m_incr, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        if (m_transfers.size() >= kMaxTransfers)
            m_transfers.pop_front();
        m_transfers.push_back({requestor, property, type, std::move(bytes), 0});
    }

    void Continue(::Window requestor, Atom property)
    {
        auto it = std::find_if(m_transfers.begin(), m_transfers.end(),
                               [&](const Transfer& t) { return t.requestor == requestor && t.property == property; });
        if (it == m_transfers.end())
            return;
        const std::size_t count = std::min(m_chunk, it->bytes.size() - it->sent);
        XChangeProperty(m_display, requestor, property, it->type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(it->bytes.data() + it->sent), static_cast<int>(count));
        it->sent += count;
        // The empty piece that ends the transfer has been written.
        if (count == 0)
        {
            m_transfers.erase(it);
            if (std::none_of(m_transfers.begin(), m_transfers.end(),
                             [&](const Transfer& t) { return t.requestor == requestor; }))
                XSelectInput(m_display, requestor, NoEventMask);
        }
        XFlush(m_display);
    }

    std::unique_ptr<X11SelectionConnection> m_connection;
    int m_waitMs;
    Display* m_display = nullptr;
    ::Window m_window = 0;
    Atom m_clipboard = None;
    Atom m_utf8 = None;
    Atom m_text = None;
    Atom m_targets = None;
    Atom m_multiple = None;
    Atom m_timestamp = None;
    Atom m_incr = None;
    bool m_hasFixes = false;
    int m_fixesEvent = 0;
    std::size_t m_chunk = 4096;

    bool m_owned = false;
    bool m_private = false;
    std::string m_ownText;
    Time m_ownTime = 0;
    std::uint32_t m_sequence = 1;
    std::deque<Transfer> m_transfers;
    std::function<void()> m_lost;
};

} // namespace

std::shared_ptr<IClipboard> CreateX11Clipboard(WindowSystem& system, int waitMs)
{
    auto connection = Detail::X11SelectionConnection::Open(system);
    if (!connection)
        return nullptr;
    return std::make_shared<X11Clipboard>(std::move(connection), waitMs);
}

} // namespace VX::Platform
