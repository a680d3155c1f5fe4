#pragma once
// A reparenting window manager (openbox) on an X server, for as long as the object lives:
// started before the editor maps its window, ended after. Tests that must hold with a window
// manager as well as without one run their scenario inside it. Started before the test's own
// first connection closes, it also keeps the server from resetting (and forgetting its
// resources, such as Xft.dpi) between the test's connections.

#include "EndToEndDriver.h"

#include <optional>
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

// Each test of Fixture (an editor test at a density) with openbox managing that density's X
// server: it takes the screen before the test's own first connection, and goes after the editor.
template <class Fixture>
class UnderOpenbox : public Fixture
{
protected:
    void SetUp() override
    {
        if (const char* display = DisplayOfDensity(this->GetParam()))
        {
            m_manager.emplace(display);
            ASSERT_TRUE(m_manager->Running()) << m_manager->Failure();
        }
        Fixture::SetUp();
    }
    void TearDown() override
    {
        Fixture::TearDown();
        m_manager.reset();
    }

private:
    std::optional<ScopedOpenbox> m_manager;
};

} // namespace EndToEnd
