#pragma once
// A connection of its own to the X server for the selection services (clipboard, file drops):
// an unmapped helper window, events handled when the loop finds the connection readable, and
// bounded waits for the answers of other clients that leave every other event queued.

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace VX::Platform
{
class WindowSystem;
}

namespace VX::Platform::Detail
{

struct SelectionData
{
    Atom type = None;
    int format = 8;
    std::string bytes; // 32-bit items as 32-bit words in native order
};

enum class ConvertStatus
{
    Ok,
    Refused,  // the owner answered with no data (or there is no owner)
    TimedOut, // the owner did not answer in time
    TooLarge
};

class X11SelectionConnection
{
public:
    // Null when no display can be opened.
    static std::unique_ptr<X11SelectionConnection> Open(WindowSystem& system);
    ~X11SelectionConnection();
    X11SelectionConnection(const X11SelectionConnection&) = delete;
    X11SelectionConnection& operator=(const X11SelectionConnection&) = delete;

    Display* GetDisplay() const { return m_display; }
    ::Window GetWindow() const { return m_window; }
    Atom Intern(const char* name);
    // Each name's atom into its place, in one round trip to the server.
    void Intern(std::initializer_list<std::pair<const char*, Atom*>> atoms);

    // Receives every event of the connection outside the waits.
    void SetHandler(std::function<void(XEvent&)> handler) { m_handler = std::move(handler); }
    // Handles every event that has arrived.
    void Pump();
    // Waits until the server has taken every request so far, then handles what came meanwhile
    // (the wait reads it off the connection, so the loop would not hear of it).
    void Sync();

    // Waits until an event that match accepts arrives, up to timeoutMs; other events stay
    // queued for Pump.
    bool WaitFor(const std::function<bool(const XEvent&)>& match, XEvent& event, int timeoutMs);
    // The same, but every other event goes to the handler meanwhile, so the program keeps
    // answering the client it waits for.
    bool HandleUntil(const std::function<bool(const XEvent&)>& match, XEvent& event, int timeoutMs);

    // The server's time now; 0 when it did not answer in time.
    Time GetServerTime(int timeoutMs);

    // Asks the owner of selection for target into a property of the helper window and reads the
    // answer, following an incremental transfer; each step waits at most timeoutMs, a whole
    // incremental transfer a few times that, and more than maxBytes is refused.
    ConvertStatus Convert(Atom selection, Atom target, Time time, int timeoutMs, std::size_t maxBytes,
                          SelectionData& data);

    // Reads (and with remove, deletes) a property of any window; false when it is missing,
    // unreadable or larger than maxBytes.
    bool ReadProperty(::Window window, Atom property, bool remove, std::size_t maxBytes, SelectionData& data);

private:
    X11SelectionConnection() = default;

    WindowSystem* m_system = nullptr;
    Display* m_display = nullptr;
    ::Window m_window = 0;
    std::uint64_t m_watch = 0;
    Atom m_transferProperty = None;
    Atom m_incr = None;
    std::function<void(XEvent&)> m_handler;
};

} // namespace VX::Platform::Detail
