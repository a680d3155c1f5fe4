#pragma once
// An X server of the test's own (Xvfb) with the screen and density it needs, for as long as the
// object lives: a test on it shares no display, pointer or focus with another test and may run
// beside them. It takes the first display number free, or the first free one of the range
// VX_OWN_DISPLAYS names ("60-79") on a machine whose numbers are shared out. A connection held
// for its life keeps it from resetting, and forgetting its resources (Xft.dpi), between the
// test's connections.

#include <string>

#include <sys/types.h>

struct _XDisplay;

namespace VX::Platform::Testing
{

class OwnXServer
{
public:
    // screen: "1400x800".
    OwnXServer(const std::string& screen, int dpi);
    ~OwnXServer();
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    // Xvfb can be started on this machine at all.
    bool Installed() const { return m_installed; }
    // It runs; otherwise Failure() says why not.
    bool Running() const { return !m_name.empty(); }
    const std::string& Failure() const { return m_failure; }
    // ":N".
    const std::string& Name() const { return m_name; }
    // The connection held for its life; null unless it runs.
    _XDisplay* Display() const { return m_display; }

private:
    // Starts Xvfb on that display number (or the first free one for a negative number); false
    // where it ended without taking one (the number is taken).
    bool Start(int number, const std::string& screen, int dpi);
    void Stop();

    pid_t m_pid = -1;
    _XDisplay* m_display = nullptr;
    bool m_installed = true;
    std::string m_name;
    std::string m_failure;
};

} // namespace VX::Platform::Testing
