/*
 * Passes on what other programs send to a window: drag events go to the root window, and a
 * forwarded command line becomes wide text. The getter is asked afresh at each event, so no root
 * window is held between the events of a drag.
 */
#include "framework/window/WindowTransfers.h"

namespace VX
{

void LRootWindowDropTarget::OnDragEnter(const std::vector<std::string>& paths)
{
    const RCPtr<LRootWindow> root = m_rootWindow ? m_rootWindow() : nullptr;
    if (!root)
        return;
    const auto files = RCPtr<LRootWindow::FileList>::New();
    for (const std::string& path : paths)
    {
        String wide;
        (void)wide.AssignFromUtf8(path.data(), static_cast<std::int32_t>(path.size()));
        // Paths that come out empty are left out; if none remain, the root window gets no drag
        // files.
        if (wide.GetLength() > 0)
            files->Add(wide);
    }
    if (files->GetCount() > 0)
        root->SetDragFiles(files);
}

bool LRootWindowDropTarget::OnDragOver(Platform::Point client)
{
    const RCPtr<LRootWindow> root = m_rootWindow ? m_rootWindow() : nullptr;
    return root && root->UpdateDropTarget(Point(client.x, client.y));
}

void LRootWindowDropTarget::OnDragLeave()
{
    if (const RCPtr<LRootWindow> root = m_rootWindow ? m_rootWindow() : nullptr)
        root->ClearDrag();
}

bool LRootWindowDropTarget::OnDrop(Platform::Point)
{
    const RCPtr<LRootWindow> root = m_rootWindow ? m_rootWindow() : nullptr;
    return root && root->DropFiles() == 0;
}

std::optional<String> ForwardedCommandLine(const Platform::CopyData& data)
{
    // Checked before the bytes are touched, so other programs' data is not read as text.
    if (data.identifier != Platform::kForwardedCommandLineId)
        return std::nullopt;
    const std::string_view text = Platform::ForwardedText(data.bytes);
    String wide;
    (void)wide.AssignFromUtf8(text.data(), static_cast<std::int32_t>(text.size()));
    return wide;
}

} // namespace VX
