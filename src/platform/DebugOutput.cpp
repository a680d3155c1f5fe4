/*
 * Keeps the process-wide debug output, creating the system's on first use under the same lock that
 * guards replacement, so threads racing for the first use get one object.
 */
#include "platform/DebugOutput.h"

#include <mutex>

namespace VX::Platform
{

namespace
{
struct InstalledOutput
{
    std::mutex lock;
    std::shared_ptr<IDebugOutput> output;
};

// Never destroyed: debug streams flush their last text at exit.
InstalledOutput& Installed()
{
    static auto* installed = new InstalledOutput;
    return *installed;
}
} // namespace

std::shared_ptr<IDebugOutput> GetDebugOutput()
{
    InstalledOutput& installed = Installed();
    std::lock_guard guard(installed.lock);
    if (!installed.output)
        installed.output = CreateSystemDebugOutput();
    return installed.output;
}

void SetDebugOutput(std::shared_ptr<IDebugOutput> output)
{
    InstalledOutput& installed = Installed();
    std::lock_guard guard(installed.lock);
    // Null empties the slot, and the next GetDebugOutput then creates the system's output again.
    installed.output = std::move(output);
}

} // namespace VX::Platform
