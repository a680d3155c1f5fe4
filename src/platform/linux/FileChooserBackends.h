#pragma once
// The file choosers behind StartFileChooser, and what they share.

#include "platform/FileChooser.h"

#include <memory>
#include <string>
#include <vector>

namespace VX::Platform::Detail
{

std::unique_ptr<IFileChooserRun> StartPortalChooser(const FileChooserRequest& request);
std::unique_ptr<IFileChooserRun> StartZenityChooser(const FileChooserRequest& request);
std::unique_ptr<IFileChooserRun> StartKdialogChooser(const FileChooserRequest& request);
// xdg-open of the target; Chosen when it answered success or is still busy after waitMs.
std::unique_ptr<IFileChooserRun> StartDesktopOpen(const std::string& target, int waitMs);

// A run that is over before it began.
std::unique_ptr<IFileChooserRun> FinishedRun(FileChooserResult result);

// The helper programs' arguments, without the program's own name.
std::vector<std::string> ZenityArguments(const FileChooserRequest& request);
std::vector<std::string> KdialogArguments(const FileChooserRequest& request);

// A pattern as the choosers take it: "*.*" becomes "*".
std::string ChooserPattern(const std::string& pattern);

} // namespace VX::Platform::Detail
