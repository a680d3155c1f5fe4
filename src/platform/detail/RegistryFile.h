#pragma once
// The text form of one registry root as the file store keeps it:
//
//   VXREG 1
//   key "Software/Brightwave"
//   string "Name" "text with \" \\ \n \t \r and \x00 escapes"
//   record "WP" 0d0000000100000003000000ff
//   end
//
// A key line names a key by its full path and makes it (and the keys above it); the value lines
// after it belong to it. Blank lines and lines starting with "#" are ignored. The closing "end"
// line tells a complete file from a cut one.

#include "platform/detail/RegistryTree.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace VX::Platform::detail
{

// Larger files are refused as damaged, so a hostile file cannot make us allocate without bound.
inline constexpr std::size_t MaxRegistryFileSize = 16u << 20;

// False with a message naming the line when the text is not a complete, well-formed store; tree
// is then unspecified.
bool ParseRegistryFile(std::string_view text, RegistryTree& tree, std::string& error);
std::string FormatRegistryFile(const RegistryTree& tree);

} // namespace VX::Platform::detail
