#pragma once
// The skin document of the control tree benchmarks: a root filling the active window, 20 panels
// on a 5 x 4 grid of fractions of its client area, 24 leaves stacked one below the other in each.
// Every panel and leaf has the look list "LL", which the resources must define.

#include <string>

namespace VXBench
{

// resources: the document's colourisers, parts, looks and look lists. rootHasLook: whether the
// root has the look list too. leafWidth(leaf): the leaf's horizontal placement attributes.
template <class LeafWidth>
std::string PanelGridSkin(const std::string& resources, bool rootHasLook, LeafWidth leafWidth)
{
    std::string text = "<R><Application Name='Product'>" + resources +
                       "<Skins><Skin Name='S'><SubControl Class='Bench.Control' Name='root' "
                       "XSizeToControl='Active Window' XSizeRel='1' XSizeAbs='0' YSizeToControl='Active Window' "
                       "YSizeRel='1' YSizeAbs='0'>";
    if (rootHasLook)
        text += "<Skin Name='s' LookList='LL'/>";
    for (int panel = 0; panel < 20; ++panel)
    {
        const int column = panel % 5;
        const int row = panel / 5;
        text += "<SubControl Class='Bench.Control' Name='panel" + std::to_string(panel) + "' XPositionRel='" +
                std::to_string(column * 0.2) + "' YPositionRel='" + std::to_string(row * 0.25) +
                "' XSizeToControl='Client' XSizeRel='" + std::to_string((column + 1) * 0.2) +
                "' XSizeAbs='-4' YSizeToControl='Client' YSizeRel='" + std::to_string((row + 1) * 0.25) +
                "' YSizeAbs='-4'><Skin Name='s' LookList='LL'/>";
        for (int leaf = 0; leaf < 24; ++leaf)
        {
            text += "<SubControl Class='Bench.Control' Name='leaf" + std::to_string(leaf) + "'";
            if (leaf > 0)
                text += " YPositionToControl='leaf" + std::to_string(leaf - 1) + "' YPositionRel='1' YPositionAbs='1'";
            text += leafWidth(leaf);
            text += " YSizeAbs='5'><Skin Name='s' LookList='LL'/></SubControl>";
        }
        text += "</SubControl>";
    }
    return text + "</SubControl></Skin></Skins></Application></R>";
}

} // namespace VXBench
