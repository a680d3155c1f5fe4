#pragma once
// A reparenting window manager (openbox) on the X server DISPLAY names, for as long as the object
// lives: started before the editor maps its window, ended after. Tests that must hold with a
// window manager as well as without one run their scenario inside it.

#include <string>

#include <sys/types.h>

namespace EndToEnd
{

class ScopedOpenbox
{
public:
    ScopedOpenbox();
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
