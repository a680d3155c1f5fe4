#pragma once
// The first instance of a test's own: a window on the in-process display, the lock taken in a
// folder of its own, and what its listener hears; a later process is a fork of the test.

#include "platform/SingleInstance.h"
#include "platform/WindowSystem.h"
#include "platform/testing/FakeDisplay.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace VX::Platform::Testing
{

class SingleInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_system = m_display.CreateSystem();
        ASSERT_TRUE(m_system);
        m_display.AllowRealWaits(5000);
        WindowOptions options;
        options.title = "main";
        ASSERT_EQ(m_system->CreateWindow(options, m_events, m_main), WindowStatus::Ok);
        m_main->Show(ShowCommand::Show);
        m_system->RunPending();
        m_first = SingleInstance::Acquire("EditorTestPrevent", m_folder.Path());
        ASSERT_TRUE(m_first && m_first->IsFirst());
    }

    bool Listen()
    {
        return m_first->Listen(*m_system, *m_main, [this](const CopyData& data) {
            m_received.push_back(data);
            m_system->Quit();
        });
    }

    // Runs body in a child process and answers its exit code.
    template <class Body>
    static pid_t Spawn(Body body)
    {
        const pid_t child = fork();
        if (child == 0)
            _exit(body());
        return child;
    }

    static int ExitCode(pid_t child)
    {
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    // What a later process does at start-up: find the lock taken and forward.
    int SecondInstance(const std::vector<std::string>& arguments)
    {
        auto second = SingleInstance::Acquire("EditorTestPrevent", m_folder.Path());
        if (!second || second->IsFirst())
            return 10;
        const ForwardResult result = second->Forward(MakeForwardedCommandLine(JoinCommandLine(arguments)), 5000);
        return result == ForwardResult::Delivered ? 0 : 20 + static_cast<int>(result);
    }

    struct Events : IWindowEvents
    {
    };

    TempFolder m_folder;
    FakeDisplay m_display;
    std::unique_ptr<WindowSystem> m_system;
    Events m_events;
    std::unique_ptr<Window> m_main;
    std::unique_ptr<SingleInstance> m_first;
    std::vector<CopyData> m_received;
};

} // namespace VX::Platform::Testing
