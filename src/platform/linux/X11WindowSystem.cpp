#include "platform/WindowSystem.h"

#include "platform/DebugOutput.h"

namespace VX::Platform::Detail
{

std::unique_ptr<WindowSystem> OpenX11WindowSystem(WindowStatus& status)
{
    GetDebugOutput()->WriteToDebugger("WindowSystem: no X11 backend in this build\n");
    status = WindowStatus::DisplayUnavailable;
    return nullptr;
}

} // namespace VX::Platform::Detail
