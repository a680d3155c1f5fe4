/*
 * Routes message boxes and the questions of dialogs to the installed host. That host is a single
 * atomic pointer; Get answers a built-in default while it is null, and the free ShowMessageBox
 * asks Get at each call, so a newly installed host counts at once.
 */
#include "framework/window/DialogHost.h"
#include "framework/core/StringConversion.h"

#include "framework/core/DebugStream.h"
#include "platform/WindowSystem.h"

#include <atomic>

namespace VX
{

namespace
{
std::atomic<IDialogHost*> g_host{nullptr};

} // namespace

Platform::WindowSystem* LDefaultDialogHost::GetWindowSystem()
{
    Platform::WindowSystem* system = Platform::WindowSystem::GetCurrent();
    // On another thread the answer is null even if a window system exists; ShowMessageBox then
    // writes the text to the debug output and returns 0.
    return system && system->IsUiThread() ? system : nullptr;
}

Platform::Window* LDefaultDialogHost::GetOwnerWindow()
{
    Platform::WindowSystem* system = GetWindowSystem();
    return system ? system->GetFocusWindow() : nullptr;
}

std::int32_t LDefaultDialogHost::ShowMessageBox(const String& text, const String& caption, std::uint32_t flags)
{
    Platform::WindowSystem* system = GetWindowSystem();
    if (!system)
    {
        WriteDebugLine("Message box without a window system: " + ToUtf8(caption) + ": " + ToUtf8(text));
        return 0;
    }
    return system->ShowMessageBox(GetOwnerWindow(), ToUtf8(text), ToUtf8(caption), flags);
}

namespace DialogHost
{

IDialogHost* Install(IDialogHost* host)
{
    return g_host.exchange(host);
}

IDialogHost& Get()
{
    static LDefaultDialogHost fallback;
    IDialogHost* host = g_host.load();
    return host ? *host : fallback;
}

} // namespace DialogHost

std::int32_t ShowMessageBox(const String& text, const String& caption, std::uint32_t flags)
{
    return DialogHost::Get().ShowMessageBox(text, caption, flags);
}

} // namespace VX
