// The platform's own headers come before Xlib's, whose macros (None, Window) they would trip on.
#include "platform/DebugOutput.h"
#include "platform/WindowSystem.h"
#include "platform/linux/X11Detail.h"

#include "platform/linux/X11SelectionConnection.h"

#include <X11/Xatom.h>

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace VX::Platform::Detail
{

namespace
{

// An incremental transfer may take this many single waits in all.
constexpr int kTransferWaits = 5;

// Errors on these connections are expected (a requestor's window that went away) and ignored;
// errors on any other connection go to the handler that was there before.
std::mutex g_errorLock;
std::set<Display*> g_quietDisplays;
XErrorHandler g_previousHandler = nullptr;
bool g_handlerInstalled = false;

int OnXError(Display* display, XErrorEvent* error)
{
    {
        std::lock_guard lock(g_errorLock);
        if (g_quietDisplays.contains(display))
            return 0;
    }
    return g_previousHandler ? g_previousHandler(display, error) : 0;
}

void AddQuietDisplay(Display* display)
{
    std::lock_guard lock(g_errorLock);
    if (!g_handlerInstalled)
    {
        g_previousHandler = XSetErrorHandler(OnXError);
        g_handlerInstalled = true;
    }
    g_quietDisplays.insert(display);
}

void RemoveQuietDisplay(Display* display)
{
    std::lock_guard lock(g_errorLock);
    g_quietDisplays.erase(display);
}

struct Predicate
{
    const std::function<bool(const XEvent&)>* match;
};

Bool MatchEvent(Display*, XEvent* event, XPointer argument)
{
    const auto* predicate = reinterpret_cast<const Predicate*>(argument);
    return (*predicate->match)(*event) ? True : False;
}

// Blocks until the connection has something to read or the deadline passes; false once it has.
bool WaitReadable(Display* display, std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0)
        return false;
    pollfd ready{ConnectionNumber(display), POLLIN, 0};
    poll(&ready, 1, static_cast<int>(left));
    return true;
}

} // namespace

std::unique_ptr<X11SelectionConnection> X11SelectionConnection::Open(WindowSystem& system)
{
    Display* display = OpenX11Display();
    if (!display)
    {
        GetDebugOutput()->WriteToDebugger("X11 selections: no display\n");
        return nullptr;
    }
    AddQuietDisplay(display);
    auto connection = std::unique_ptr<X11SelectionConnection>(new X11SelectionConnection);
    connection->m_system = &system;
    connection->m_display = display;
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    attributes.override_redirect = True;
    connection->m_window = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, CopyFromParent,
                                         InputOnly, CopyFromParent, CWEventMask | CWOverrideRedirect, &attributes);
    connection->Intern({{"VX_SELECTION_TRANSFER", &connection->m_transferProperty}, {"INCR", &connection->m_incr}});
    XFlush(display);
    X11SelectionConnection* self = connection.get();
    connection->m_watch = system.WatchDescriptor(ConnectionNumber(display), [self] { self->Pump(); });
    return connection;
}

X11SelectionConnection::~X11SelectionConnection()
{
    if (m_system)
        m_system->UnwatchDescriptor(m_watch);
    if (m_display)
    {
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
        RemoveQuietDisplay(m_display);
    }
}

Atom X11SelectionConnection::Intern(const char* name)
{
    return XInternAtom(m_display, name, False);
}

void X11SelectionConnection::Intern(std::initializer_list<std::pair<const char*, Atom*>> atoms)
{
    std::vector<char*> names;
    for (const auto& [name, place] : atoms)
        names.push_back(const_cast<char*>(name));
    std::vector<Atom> values(names.size(), None);
    XInternAtoms(m_display, names.data(), static_cast<int>(names.size()), False, values.data());
    std::size_t i = 0;
    for (const auto& [name, place] : atoms)
        *place = values[i++];
}

void X11SelectionConnection::Pump()
{
    while (XPending(m_display) > 0)
    {
        XEvent event;
        XNextEvent(m_display, &event);
        if (m_handler)
            m_handler(event);
    }
}

void X11SelectionConnection::Sync()
{
    XSync(m_display, False);
    Pump();
}

bool X11SelectionConnection::WaitFor(const std::function<bool(const XEvent&)>& match, XEvent& event, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    Predicate predicate{&match};
    for (;;)
    {
        if (XCheckIfEvent(m_display, &event, MatchEvent, reinterpret_cast<XPointer>(&predicate)))
            return true;
        if (!WaitReadable(m_display, deadline))
            return false;
    }
}

bool X11SelectionConnection::HandleUntil(const std::function<bool(const XEvent&)>& match, XEvent& event,
                                         int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;)
    {
        while (XPending(m_display) > 0)
        {
            XNextEvent(m_display, &event);
            if (match(event))
                return true;
            if (m_handler)
                m_handler(event);
        }
        if (!WaitReadable(m_display, deadline))
            return false;
    }
}

Time X11SelectionConnection::GetServerTime(int timeoutMs)
{
    // Appending nothing to a property still reports a change, with the server's time.
    const Atom property = m_transferProperty;
    XChangeProperty(m_display, m_window, property, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    const ::Window window = m_window;
    if (!WaitFor(
            [&](const XEvent& e) {
                return e.type == PropertyNotify && e.xproperty.window == window && e.xproperty.atom == property;
            },
            event, timeoutMs))
        return 0;
    return event.xproperty.time;
}

bool X11SelectionConnection::ReadProperty(::Window window, Atom property, bool remove, std::size_t maxBytes,
                                          SelectionData& data)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* items = nullptr;
    // The length is in 32-bit units; one more than the limit shows whether there is more.
    const long units = static_cast<long>(std::min<std::size_t>(maxBytes / 4 + 1, 0x7FFFFFFF / 4));
    if (XGetWindowProperty(m_display, window, property, 0, units, remove ? True : False, AnyPropertyType, &type,
                           &format, &count, &after, &items) != Success)
        return false;
    bool ok = type != None && after == 0;
    data = {};
    data.type = type;
    data.format = format;
    if (ok && items)
    {
        if (format == 8)
            data.bytes.assign(reinterpret_cast<const char*>(items), count);
        else if (format == 16)
            for (unsigned long i = 0; i < count; ++i)
            {
                const auto value = static_cast<std::uint16_t>(reinterpret_cast<const short*>(items)[i]);
                data.bytes.append(reinterpret_cast<const char*>(&value), 2);
            }
        else
            for (unsigned long i = 0; i < count; ++i)
            {
                // Xlib hands 32-bit items over as longs.
                const auto value = static_cast<std::uint32_t>(reinterpret_cast<const unsigned long*>(items)[i]);
                data.bytes.append(reinterpret_cast<const char*>(&value), 4);
            }
        ok = data.bytes.size() <= maxBytes;
    }
    if (items)
        XFree(items);
    // Only a property that is there but cannot be taken is deleted here. One that was not there
    // may have come meanwhile: in an incremental transfer the owner writes the next piece as
    // soon as the last is gone, and deleting it unread would lose it and ask for the one after.
    if (!ok && remove && type != None)
        XDeleteProperty(m_display, window, property);
    return ok;
}

ConvertStatus X11SelectionConnection::Convert(Atom selection, Atom target, Time time, int timeoutMs,
                                              std::size_t maxBytes, SelectionData& data)
{
    const Atom property = m_transferProperty;
    const ::Window window = m_window;
    XDeleteProperty(m_display, window, property);
    XConvertSelection(m_display, selection, target, property, window, time);
    XEvent event;
    if (!WaitFor(
            [&](const XEvent& e) {
                return e.type == SelectionNotify && e.xselection.requestor == window && e.xselection.selection == selection;
            },
            event, timeoutMs))
        return ConvertStatus::TimedOut;
    if (event.xselection.property == None)
        return ConvertStatus::Refused;
    if (!ReadProperty(window, property, true, maxBytes, data))
        return ConvertStatus::TooLarge;
    if (data.type != m_incr)
        return ConvertStatus::Ok;

    // Incremental: each deletion asks for the next piece; an empty piece ends the transfer. The
    // whole transfer gets a few waits' time, so an owner trickling tiny pieces cannot hold us.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0)) * kTransferWaits;
    std::string whole;
    Atom type = None;
    for (;;)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 ||
            !WaitFor(
                [&](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.window == window && e.xproperty.atom == property &&
                           e.xproperty.state == PropertyNewValue;
                },
                event, static_cast<int>(std::min<long long>(timeoutMs, left))))
        {
            XDeleteProperty(m_display, window, property);
            return ConvertStatus::TimedOut;
        }
        SelectionData piece;
        if (!ReadProperty(window, property, true, maxBytes - whole.size(), piece))
        {
            // A change reported before the transfer began (the INCR announcement itself).
            if (piece.type == None)
                continue;
            return ConvertStatus::TooLarge;
        }
        if (piece.bytes.empty())
            break;
        type = piece.type;
        data.format = piece.format;
        whole += piece.bytes;
    }
    data.type = type;
    data.bytes = std::move(whole);
    return ConvertStatus::Ok;
}

} // namespace VX::Platform::Detail
