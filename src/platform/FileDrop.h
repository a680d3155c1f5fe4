#pragma once
// Files dragged onto a window from another program (a file manager): the drag's paths when it
// enters, each position over the window, the leaving and the drop. UI thread only.

#include "platform/Window.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace VX::Platform
{

class WindowSystem;

class IFileDropTarget
{
public:
    // A drag carrying local files entered the window: their full paths, UTF-8 as the file
    // system has them. Drags without any local file never reach the target.
    virtual void OnDragEnter(const std::vector<std::string>& paths) = 0;
    // The pointer is over this client point: answers whether a drop there would be taken.
    virtual bool OnDragOver(Point client) = 0;
    virtual void OnDragLeave() = 0;
    // Answers whether the files were taken.
    virtual bool OnDrop(Point client) = 0;

protected:
    ~IFileDropTarget() = default;
};

// Drops reach the target while the registration lives.
class FileDropRegistration
{
public:
    virtual ~FileDropRegistration() = default;
};

// The local paths of a text/uri-list: "file:" URIs only (with no host, "localhost" or
// hostName), percent-decoded, whole whatever their length; comments, other schemes, relative
// and broken entries are skipped.
std::vector<std::string> ParseUriList(std::string_view list, std::string_view hostName = {});

// Drops on a top-level window of the X11 window system (the XDND protocol, version 5). Null
// when no display can be opened.
std::unique_ptr<FileDropRegistration> RegisterFileDrop(Window& window, IFileDropTarget& target, int waitMs = 1000);
// The same for an X window given by its id, with the conversion from screen to client points.
std::unique_ptr<FileDropRegistration> RegisterX11FileDrop(WindowSystem& system, std::uint64_t xWindow,
                                                          std::function<Point(Point)> screenToClient,
                                                          IFileDropTarget& target, int waitMs = 1000);

} // namespace VX::Platform
