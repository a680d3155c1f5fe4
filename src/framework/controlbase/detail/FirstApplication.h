#pragma once
// The control whose descriptor is being applied for the first time. It is placed from nothing
// right after its font is set, so setting the font does not lay it out first. UI thread only.

namespace VX
{
class LControl;
}

namespace VX::detail
{

inline const LControl* g_firstApplication = nullptr;

} // namespace VX::detail
