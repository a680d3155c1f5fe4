#pragma once
// The scroll bars of a scroll view, shared by the device view, the drop lists and the menus.

#include "SkinDocument.h"

#include <string>

namespace Skins
{

// Look-list names of a scroll view's corner, its bars and their parts.
struct BarLooks
{
    std::string corner;
    std::string bar;
    std::string channel;
    std::string thumb;
    std::string up, down, left, right;
};

// How long a bar is: up to the corner, which is empty while the other bar is hidden, or always
// one thickness short of the view's far edge.
enum class BarLength
{
    ToCorner,
    ShortOfCorner,
};

// The corner docked at the view's bottom-right, then "vBar" and "hBar" along its right and
// bottom edges, as thick as the corner, which the view folds away while no bar shows.
void AddScrollBars(Control& view, const std::string& cornerClass, const BarLooks& looks, int thickness,
                   BarLength length);

} // namespace Skins
