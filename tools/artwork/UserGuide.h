#pragma once
// The user guide, a PDF with the picture of the controller.

#include <string>

namespace Artwork
{

bool WriteUserGuide(const std::string& path);

} // namespace Artwork
