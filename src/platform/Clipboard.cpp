/*
 * Holds the process-wide clipboard behind a mutex; callers share ownership, so a clipboard swapped
 * out lives on while one of them still uses it.
 */
#include "platform/Clipboard.h"

#include <mutex>

namespace VX::Platform
{

namespace
{
std::mutex g_lock;
std::shared_ptr<IClipboard> g_clipboard;
} // namespace

std::shared_ptr<IClipboard> GetClipboard()
{
    std::lock_guard lock(g_lock);
    return g_clipboard;
}

std::shared_ptr<IClipboard> SetClipboard(std::shared_ptr<IClipboard> clipboard)
{
    std::lock_guard lock(g_lock);
    std::swap(g_clipboard, clipboard);
    return clipboard;
}

} // namespace VX::Platform
