#pragma once
// What the dialogs ask of the application: the loop that keeps running while a dialog is up,
// the window that owns it, and message boxes. The application installs its own host; until
// then the default answers from the current window system. UI thread.

#include "framework/core/String.h"

#include <cstdint>

namespace VX
{

namespace Platform
{
class Window;
class WindowSystem;
} // namespace Platform

class IDialogHost
{
public:
    virtual ~IDialogHost() = default;

    // The window system whose loop runs while a dialog is up; null when there is none on this
    // thread (the dialog then blocks).
    virtual Platform::WindowSystem* GetWindowSystem() = 0;
    // The window of the active root window, or null.
    virtual Platform::Window* GetOwnerWindow() = 0;
    // The box's answer; 0 when none could be shown.
    virtual std::int32_t ShowMessageBox(const String& text, const String& caption, std::uint32_t flags) = 0;
};

// The current window system when called on its UI thread, its active window as owner, and its
// message box; without one, boxes only go to the debug output.
class LDefaultDialogHost : public IDialogHost
{
public:
    Platform::WindowSystem* GetWindowSystem() override;
    Platform::Window* GetOwnerWindow() override;
    std::int32_t ShowMessageBox(const String& text, const String& caption, std::uint32_t flags) override;
};

namespace DialogHost
{

// Installs a host (null restores the default) and answers the one installed before. The host
// must outlive its installation.
IDialogHost* Install(IDialogHost* host);
IDialogHost& Get();

class ScopedHost
{
public:
    explicit ScopedHost(IDialogHost& host) : m_previous(Install(&host)) {}
    ~ScopedHost() { Install(m_previous); }
    ScopedHost(const ScopedHost&) = delete;
    ScopedHost& operator=(const ScopedHost&) = delete;

private:
    IDialogHost* m_previous;
};

} // namespace DialogHost

// A message box through the installed host: the message, then the caption, then the box's
// flags (buttons, icon, default button).
std::int32_t ShowMessageBox(const String& text, const String& caption, std::uint32_t flags);

} // namespace VX
