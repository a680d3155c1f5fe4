#pragma once
// Shared by the operating-system window tests: an application that keeps the root-window list
// and records what reaches it, and a registrar that hands the tests the drop target a window
// registers.

#include "../controlbase/RootWindowSupport.h"

#include "framework/controlbase/WindowOSServices.h"
#include "framework/window/OSWindow.h"
#include "platform/FileDrop.h"
#include "platform/WindowSystem.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace OSWindowTest
{

// Runs the loop until done answers true, for at most three seconds. Idle passes go to idle
// (the pass's count in its period; answers whether it wants another), when there is one.
inline bool RunUntil(VX::Platform::WindowSystem& system, const std::function<bool()>& done,
                     const std::function<bool(int)>& idle = nullptr)
{
    int ticks = 0;
    const VX::Platform::TimerId timer = system.StartTimer(10, [&] {
        if (done() || ++ticks > 300)
            system.Quit(0);
    });
    system.SetIdleHandler([&](int count) {
        const bool more = idle && idle(count);
        if (done())
            system.Quit(0);
        return more;
    });
    system.Run();
    system.StopTimer(timer);
    system.SetIdleHandler(nullptr);
    return done();
}

class FakeApplication : public VX::IRootWindowApplication, public VX::IOSWindowApplication
{
public:
    // ---- the root window's side
    bool IsKeyDown(std::uint32_t) override { return false; }
    std::int32_t GetMouseButtons() override { return 0; }
    VX::Point GetCursorPos() override { return VX::Point(); }
    std::uint32_t GetRootWindowCount() override { return static_cast<std::uint32_t>(windows.size()); }
    VX::RCPtr<VX::LRootWindow> GetRootWindowAt(std::uint32_t index) override
    {
        return index < windows.size() ? windows[index] : nullptr;
    }
    VX::RCPtr<VX::LRootWindow> GetActiveRootWindow() override { return nullptr; }
    std::int32_t GetCursor(const VX::String&) override { return 0; }

    // ---- the operating-system window's side
    void AddRootWindow(const VX::RCPtr<VX::LRootWindow>& window) override { windows.push_back(window); }
    void RemoveRootWindow(const VX::RCPtr<VX::LRootWindow>& window) override
    {
        windows.erase(std::remove_if(windows.begin(), windows.end(),
                                     [&](const auto& w) { return w.Get() == window.Get(); }),
                      windows.end());
    }
    bool ProcessIdle(bool first) override
    {
        idleCalls.push_back(first);
        bool more = false;
        for (const auto& window : std::vector<VX::RCPtr<VX::LRootWindow>>(windows))
            more = window->ProcessQueues(first) || more;
        return more || wantsMoreIdle;
    }
    void ProcessForwardedCommandLine(const VX::String& commandLine) override
    {
        commandLines.push_back(ControlTest::Utf8(commandLine));
    }

    std::vector<VX::RCPtr<VX::LRootWindow>> windows;
    std::vector<bool> idleCalls;
    std::vector<std::string> commandLines;
    bool wantsMoreIdle = false;
};

// The drop registrations windows make, with the target each was given; a registration that
// goes marks itself gone.
struct DropRegistrations
{
    struct Entry
    {
        VX::Platform::IFileDropTarget* target = nullptr;
        bool alive = true;
    };
    std::vector<std::shared_ptr<Entry>> entries;

    VX::OSWindow::FileDropRegistrar Registrar()
    {
        return [this](VX::Platform::Window&, VX::Platform::IFileDropTarget& target) {
            struct Registration : VX::Platform::FileDropRegistration
            {
                std::shared_ptr<Entry> entry;
                ~Registration() override { entry->alive = false; }
            };
            auto registration = std::make_unique<Registration>();
            registration->entry = std::make_shared<Entry>();
            registration->entry->target = &target;
            entries.push_back(registration->entry);
            return std::unique_ptr<VX::Platform::FileDropRegistration>(std::move(registration));
        };
    }
};

} // namespace OSWindowTest
