#pragma once
// The real editor as it opens, with no X server: its embedded skins, strings and pictures on the
// in-process display at 96 dpi ("Skin1"), the default program, a simulated controller plugged in
// and nothing of the machine's settings. The guide's writer draws its pictures from it, and the
// guide's test holds the guide against it.

#include "framework/controlbase/LControl.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace GuideTool
{

struct EditorAtStart
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels; // premultiplied ARGB in native order, as presented
    // Why there is no window: it presented nothing, a message box opened, the editor failed.
    std::string error;
};

// Starts the editor, takes its main window's pixels once the loop is idle, has look (when given)
// read the main window's control tree there on the UI thread, and ends the editor.
EditorAtStart DrawEditorAtStart(const std::function<void(const VX::RCPtr<VX::LControl>& main)>& look = {});

// A control below root by its path of names ("viewDevice/padBank1/pad1"); null when missing.
VX::RCPtr<VX::LControl> FindControl(const VX::RCPtr<VX::LControl>& root, const std::string& path);

} // namespace GuideTool
