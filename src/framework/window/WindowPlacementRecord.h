#pragma once
// The main window's placement as the program keeps it between runs: the 44-byte "WP" record
// (length, flags, show command, minimised and maximised positions, normal frame rectangle as
// left, top, right, bottom; 32-bit little-endian each) in the profile section named after the
// window class, in the user's registry store. Beside it, "WPFrame" keeps the frame the window
// manager drew when the record was written (left, right, top, bottom), so that the client area
// comes back at its size under another frame; a record without it (written by earlier versions)
// is still put back, as the frame rectangle it is. Beside the frame, "WPShift" keeps the rule the
// manager that drew it was seen to follow (where it put the client area's corner less where it
// was asked for, as it mapped the window and after: x, y and x, y), so that the next start under it
// asks right the first time. "WPSize" keeps the client area's size the user or the program chose
// (width, height), where the record holds less because the work area cut the window: the next
// start fits that afresh to the work area it finds.

#include "framework/core/Result.h"
#include "platform/RegistryStore.h"
#include "platform/Window.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace VX::WindowPlacementRecord
{

inline constexpr std::size_t kSize = 44;
inline constexpr const char* kValueName = "WP";
inline constexpr std::size_t kFrameSize = 16;
inline constexpr const char* kFrameValueName = "WPFrame";
inline constexpr std::size_t kShiftSize = 16;
// With a fifth word, 1 where the manager puts a frame hanging off the work area by its borders on
// the area as it maps the window.
inline constexpr std::size_t kShiftWithAreaSize = 20;
inline constexpr const char* kShiftValueName = "WPShift";
inline constexpr std::size_t kSizeSize = 8;
inline constexpr const char* kSizeValueName = "WPSize";
// Where the program's profile sections live (below the current user's root).
inline constexpr const char* kProfileKey = "Software/Brightwave/Kestrel II Program Editor";

std::string Encode(const Platform::WindowPlacement& placement);

// Null for anything a window should not be put back to: a length other than 44 (in the bytes
// or in the record's own length field), an empty or inverted rectangle, a width or height
// beyond 32767, or a show command that does not show the window (1 to 9 are taken; 0 would
// leave the program with no window on screen).
std::optional<Platform::WindowPlacement> Decode(std::string_view bytes);
// The frame beside a placement: null unless 16 bytes of sides from 0 that leave the frame
// rectangle a client area.
std::string EncodeFrame(const Platform::FrameExtents& frame);
std::optional<Platform::FrameExtents> DecodeFrame(std::string_view bytes, const Platform::Rect& normal);
// The manager's rule beside them: null unless 16 bytes of offsets no larger than the frame's sides,
// or 20 with a last word of 0 or 1.
std::string EncodeShift(const Platform::ManagerShift& shift);
std::optional<Platform::ManagerShift> DecodeShift(std::string_view bytes, const Platform::FrameExtents& frame);
// The size chosen beside them: null unless 8 bytes of a width and a height of 1 to 32767.
std::string EncodeSize(const Platform::Point& size);
std::optional<Platform::Point> DecodeSize(std::string_view bytes);

// The store is the installed registry store when null. E_FAIL when the store refuses. A
// placement without its frame, rule or size removes one stored before.
VXRESULT Save(std::string_view section, const Platform::WindowPlacement& placement,
              const std::shared_ptr<Platform::IRegistryStore>& store = nullptr);
// Null when nothing usable is stored.
std::optional<Platform::WindowPlacement> Load(std::string_view section,
                                              const std::shared_ptr<Platform::IRegistryStore>& store = nullptr);

} // namespace VX::WindowPlacementRecord
