#pragma once
// A reparenting window manager (openbox) on an X server, for as long as the object lives:
// started before the editor maps its window, ended after. Tests that must hold with a window
// manager as well as without one run their scenario inside it. Started before the test's own
// first connection closes, it also keeps the server from resetting (and forgetting its
// resources, such as Xft.dpi) between the test's connections.

#include <string>

#include <sys/types.h>

namespace EndToEnd
{

class ScopedOpenbox
{
public:
    explicit ScopedOpenbox(const std::string& display);
    ~ScopedOpenbox();
    ScopedOpenbox(const ScopedOpenbox&) = delete;
    ScopedOpenbox& operator=(const ScopedOpenbox&) = delete;

    // It manages the screen; otherwise Failure() says why not.
    bool Running() const { return m_failure.empty(); }
    const std::string& Failure() const { return m_failure; }

private:
    pid_t m_pid = -1;
    std::string m_failure;
};

} // namespace EndToEnd
