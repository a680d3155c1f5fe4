#pragma once
// What reaches an operating-system window from other programs: files dragged onto it, handed to
// its root window, and the command line a second instance forwards. UI thread only.

#include "framework/controlbase/LRootWindow.h"
#include "framework/core/String.h"
#include "platform/FileDrop.h"
#include "platform/SingleInstance.h"

#include <functional>
#include <optional>

namespace VX
{

// Hands a drag to the root window the getter answers (none: nothing is taken): the paths as the
// root window's drag files when the drag enters, each position to its drop target, the leaving
// as the end of the drag, the drop as taken when the control under it took the files.
class LRootWindowDropTarget final : public Platform::IFileDropTarget
{
public:
    explicit LRootWindowDropTarget(std::function<RCPtr<LRootWindow>()> rootWindow)
        : m_rootWindow(std::move(rootWindow))
    {
    }

    void OnDragEnter(const std::vector<std::string>& paths) override;
    bool OnDragOver(Platform::Point client) override;
    void OnDragLeave() override;
    bool OnDrop(Platform::Point client) override;

private:
    std::function<RCPtr<LRootWindow>()> m_rootWindow;
};

// The wide text of a forwarded command line: none for data of another identifier; the UTF-8
// bytes up to the first NUL, broken sequences replaced.
std::optional<String> ForwardedCommandLine(const Platform::CopyData& data);

} // namespace VX
