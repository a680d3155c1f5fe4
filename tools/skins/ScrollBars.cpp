/*
 * Fills a scroll view with its corner piece and two bars, each bar made of two end buttons and a
 * channel that holds a thumb. One routine writes both bars by swapping the axis letter in front of
 * the attribute names. The bars refer to the corner by its name "corner", and every look goes
 * through Control::Looks, so the look lists have to be defined in the document before.
 */
#include "ScrollBars.h"

namespace Skins
{

namespace
{

void AddCorner(Control& view, const std::string& className, const std::string& looks, int thickness)
{
    view.Child(className, "corner")
        .Attr("XIsDocked", "True")
        .Attr("YIsDocked", "True")
        .Attr("XPositionToControl", "Parent")
        .Attr("XPositionRel", "1")
        .Attr("XPlacementAnchor", "1")
        .Attr("YPositionToControl", "Parent")
        .Attr("YPositionRel", "1")
        .Attr("YPlacementAnchor", "1")
        .Size(thickness, thickness)
        .Looks(looks);
}

void AddBar(Control& view, const BarLooks& looks, int t, BarLength length, bool vertical)
{
    // For the vertical bar along + "SizeAbs" gives "YSizeAbs" and across + "SizeAbs" gives
    // "XSizeAbs"; for the horizontal bar it is the other way round.
    const std::string along = vertical ? "Y" : "X", across = vertical ? "X" : "Y";
    Control& bar = view.Child("Framework.ScrollBar", vertical ? "vBar" : "hBar");
    bar.Looks(looks.bar)
        .Attr("XIsDocked", "True")
        .Attr("YIsDocked", "True")
        .Attr(across + "PositionToControl", "Parent")
        .Attr(across + "PositionRel", "1")
        .Attr(across + "PlacementAnchor", "1")
        .Attr(across + "SizeToControl", "corner")
        .Attr(across + "SizeRel", "0")
        .Attr(across + "SizeAbs", "0")
        .Attr(along + "PositionToControl", "Parent");
    // With ToCorner the corner decides the length. Otherwise it is the view's size less t,
    // whatever the corner does: a view 200 long with t at 16 gets a bar of 184, before density
    // scaling.
    if (length == BarLength::ToCorner)
        bar.Attr(along + "SizeToControl", "corner").Attr(along + "SizeRel", "0").Attr(along + "SizeAbs", "0");
    else
        bar.Attr(along + "SizeToControl", "Parent").Attr(along + "SizeRel", "1").Length(along + "SizeAbs", -t);
    bar.Child("Framework.Button", "dec").Position(0, 0).Size(t, t).Looks(vertical ? looks.up : looks.left);
    Control& channel = bar.Child("Framework.ScrollChannel", "channel");
    channel.Looks(looks.channel)
        .Attr(across + "SizeToControl", "Parent")
        .Attr(across + "SizeRel", "1")
        .Attr(across + "SizeAbs", "0")
        .Length(along + "PositionAbs", t)
        .Attr(along + "SizeToControl", "Parent")
        .Attr(along + "SizeRel", "1")
        .Length(along + "SizeAbs", -t);
    channel.Child("Framework.Button", "thumb")
        .Attr(across + "SizeToControl", "Parent")
        .Attr(across + "SizeRel", "1")
        .Attr(across + "SizeAbs", "0")
        .Length(along + "SizeAbs", t)
        .Looks(looks.thumb);
    // Relative position 1 with anchor 1 keeps this button against the bar's far end at whatever
    // length the bar has.
    bar.Child("Framework.Button", "inc")
        .Attr(along + "PositionToControl", "Parent")
        .Attr(along + "PositionRel", "1")
        .Attr(along + "PlacementAnchor", "1")
        .Size(t, t)
        .Looks(vertical ? looks.down : looks.right);
}

} // namespace

void AddScrollBars(Control& view, const std::string& cornerClass, const BarLooks& looks, int thickness,
                   BarLength length)
{
    AddCorner(view, cornerClass, looks.corner, thickness);
    AddBar(view, looks, thickness, length, true);
    AddBar(view, looks, thickness, length, false);
}

} // namespace Skins
