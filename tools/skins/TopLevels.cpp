#include "TopLevels.h"

#include "layout/ControllerLayout.h"

#include <string>
#include <vector>

namespace Skins
{

namespace
{

// The About box and what sits in it, in "Skin1" pixels.
constexpr int kAboutWidth = 500;
constexpr int kAboutHeight = 200;
constexpr Layout::Rect kProductLogo{105, 18, 290, 56};
constexpr Layout::Rect kCompanyLogo{128, 134, 244, 52};
constexpr int kProductLineTop = 80;
constexpr int kTextHeight = 16;

// Rows of the menus, their check box and the menus' scroll bars.
constexpr int kMenuEntryHeight = 24;
constexpr int kMenuEntryWidth = 16;
constexpr int kMenuRowHeight = 22;
constexpr int kHotKeyGap = 15;
constexpr int kCheckLeft = 3;
constexpr int kBarThickness = Layout::kArrowCell;
// A popup takes the height of its rows once it has them; until then it is taller than any of the
// program's menus, so that the first measure does not bring up scroll bars that would stay.
constexpr int kPopupWidth = 70;
constexpr int kPopupHeight = 400;

std::string Fill(const std::string& name)
{
    return "Fill." + name;
}

void Logos(SkinDocument& document, const Density& d)
{
    const struct
    {
        const char* look;
        const char* picture;
        Layout::Rect at;
    } logos[] = {{"CompanyLogo", "Company Logo", kCompanyLogo}, {"ProductLogo", "Product Logo", kProductLogo}};
    for (const auto& logo : logos)
    {
        const std::string name = d.Name(logo.look);
        document.ImagePart(name, d.Image(logo.picture), 0, 0, d(logo.at.w), d(logo.at.h), Resize::Center);
        document.AddLook(name).Client(name);
        document.LookList(name, {name});
    }
    // the dialog: the window's dark face with a thin accent line under the title bar
    Look about = document.AddLook(d.Name("AboutBackground"));
    about.Client(Fill("Background")).NonClient(Fill("Accent"), Dock{.left = 0, .top = 0, .right = 0, .height = d(2)});
    document.LookList(d.Name("AboutBackground"), {d.Name("AboutBackground")});
    document.AddLook(d.Name("AboutText.Version"))
        .Client(Fill("Clear"))
        .Text(Fill("Text"), TextArea{0, 0, 0, 0, 0.5});
    document.AddLook(d.Name("AboutText.Notice"))
        .Client(Fill("Clear"))
        .Text(Fill("TextDim"), TextArea{0, 0, 0, 0, 0.5});
    document.LookList(d.Name("AboutVersion"), std::vector<std::string>(7, d.Name("AboutText.Version")));
    document.LookList(d.Name("AboutNotice"), std::vector<std::string>(7, d.Name("AboutText.Notice")));
}

// The menus' scroll bars: flat, in the popup's colours, arrows at both ends.
void ScrollBars(SkinDocument& document, const Density& d)
{
    const int arrows[] = {Layout::kArrowUp, Layout::kArrowDown, Layout::kArrowLeft, Layout::kArrowRight};
    const char* names[] = {"Up", "Down", "Left", "Right"};
    for (int i = 0; i < 4; ++i)
    {
        const std::string part = d.Name(std::string("MenuScroll.Arrow") + names[i]);
        const int cell = d(Layout::kArrowCell);
        document.ImagePart(part, d.Image("Arrows"), arrows[i] * cell, 0, cell, cell, Resize::Center);
        for (const char* state : {"Normal", "Hover", "Pressed"})
        {
            const std::string look = d.Name(std::string("MenuScroll.") + names[i] + state);
            const std::string fill = state == std::string("Normal")  ? "Popup"
                                     : state == std::string("Hover") ? "RowHover"
                                                                     : "Accent";
            document.AddLook(look).Client(Fill(fill)).NonClient(part, Dock{});
        }
        const auto look = [&](const char* state) { return d.Name(std::string("MenuScroll.") + names[i] + state); };
        std::vector<std::string> list = {look("Normal"), look("Hover"), look("Pressed"), look("Normal"),
                                         look("Hover"),  look("Pressed"), look("Normal")};
        list.resize(14, look("Normal"));
        document.LookList(d.Name(std::string("MenuScroll.") + names[i]), list);
    }
    const std::string bar = d.Name("MenuScroll.Bar"), channel = d.Name("MenuScroll.Channel"),
                      clicked = d.Name("MenuScroll.ChannelClicked");
    document.AddLook(bar).Client(Fill("Popup"));
    document.LookList(bar, {bar});
    document.AddLook(channel).Client(Fill("Popup"));
    document.AddLook(clicked).Client(Fill("RowHover"));
    document.LookList(channel, {channel, clicked});
    const std::string thumb = d.Name("MenuScroll.Thumb"), thumbHover = d.Name("MenuScroll.ThumbHover"),
                      thumbPressed = d.Name("MenuScroll.ThumbPressed");
    document.AddLook(thumb).Client(Fill("Separator"), d(2), d(2), -d(2), -d(2));
    document.AddLook(thumbHover).Client(Fill("TextDim"), d(2), d(2), -d(2), -d(2));
    document.AddLook(thumbPressed).Client(Fill("Accent"), d(2), d(2), -d(2), -d(2));
    std::vector<std::string> thumbs = {thumb, thumbHover, thumbPressed, thumb, thumbHover, thumbPressed, thumb};
    thumbs.resize(14, thumb);
    document.LookList(thumb, thumbs);
}

// A bar along the popup's right or bottom edge, its buttons at the ends and the channel between;
// as thick as the corner, which the view shrinks to nothing while no bar is needed.
void ScrollBar(Control& popup, const Density& d, bool vertical)
{
    const std::string along = vertical ? "Y" : "X", across = vertical ? "X" : "Y";
    Control& bar = popup.Child("Framework.ScrollBar", vertical ? "vBar" : "hBar");
    bar.Attr("XIsDocked", "True").Attr("YIsDocked", "True").Looks(d.Name("MenuScroll.Bar"));
    bar.Attr(across + "PositionToControl", "Parent")
        .Attr(across + "PositionRel", "1")
        .Attr(across + "PlacementAnchor", "1")
        .Attr(across + "SizeToControl", "corner")
        .Attr(across + "SizeRel", "0")
        .Attr(across + "SizeAbs", "0")
        .Attr(along + "SizeToControl", "Parent")
        .Attr(along + "SizeRel", "1")
        .Length(along + "SizeAbs", -kBarThickness);
    const auto fillAcross = [&](Control& control) -> Control& {
        return control.Attr(across + "SizeToControl", "Parent").Attr(across + "SizeRel", "1").Attr(across + "SizeAbs", "0");
    };
    fillAcross(bar.Child("Framework.Button", "dec"))
        .Length(along + "SizeAbs", kBarThickness)
        .Looks(d.Name(vertical ? "MenuScroll.Up" : "MenuScroll.Left"));
    fillAcross(bar.Child("Framework.Button", "inc"))
        .Attr(along + "PositionToControl", "Parent")
        .Attr(along + "PositionRel", "1")
        .Attr(along + "PlacementAnchor", "1")
        .Length(along + "SizeAbs", kBarThickness)
        .Looks(d.Name(vertical ? "MenuScroll.Down" : "MenuScroll.Right"));
    Control& channel = fillAcross(bar.Child("Framework.ScrollChannel", "channel"));
    channel.Length(along + "PositionAbs", kBarThickness)
        .Attr(along + "SizeToControl", "Parent")
        .Attr(along + "SizeRel", "1")
        .Length(along + "SizeAbs", -kBarThickness)
        .Looks(d.Name("MenuScroll.Channel"));
    fillAcross(channel.Child("Framework.Button", "thumb"))
        .Length(along + "SizeAbs", kBarThickness)
        .Looks(d.Name("MenuScroll.Thumb"));
}

// The children every popup menu holds: its bars and their corner, and the row template with
// its hot-key text at the right and its check mark at the left.
void PopupChildren(Control& popup, const Density& d)
{
    popup.Child("Framework.Label", "corner")
        .Attr("XIsDocked", "True")
        .Attr("YIsDocked", "True")
        .Attr("XPositionToControl", "Parent")
        .Attr("XPositionRel", "1")
        .Attr("XPlacementAnchor", "1")
        .Attr("YPositionToControl", "Parent")
        .Attr("YPositionRel", "1")
        .Attr("YPlacementAnchor", "1")
        .Size(kBarThickness, kBarThickness)
        .Looks(d.Name("MenuScroll.Bar"));
    ScrollBar(popup, d, false);
    ScrollBar(popup, d, true);
    Control& row = popup.Child("Framework.MenuItem", "templateItem");
    row.Attr("XSizeToControl", "Client")
        .Attr("XSizeRel", "1")
        .Attr("XSizeAbs", "0")
        .Length("YSizeAbs", kMenuRowHeight)
        .Looks(d.Name("MenuRow"))
        .Param("NOT_FOCUSABLE", "true");
    row.Child("Framework.Label", "hotKeyLabel")
        .Attr("XPositionRel", "1")
        .Length("XPositionAbs", -kHotKeyGap)
        .Attr("XPlacementAnchor", "1")
        .Attr("YPositionRel", "0.5")
        .Attr("YPlacementAnchor", "0.5")
        .Size(0, kTextHeight)
        .Attr("TextOverflowXType", "Expand")
        .Looks(d.Name("MenuHotKey"));
    row.Child("Framework.Button", "checkBox")
        .Length("XPositionAbs", kCheckLeft)
        .Attr("YPositionRel", "0.5")
        .Attr("YPlacementAnchor", "0.5")
        .Size(Layout::kCheckCell, Layout::kCheckCell)
        .Looks(d.Name("MenuCheck"))
        .Param("AUTO_VALUE_SET", "true");
}

} // namespace

void DefineTopLevelLooks(SkinDocument& document, const Density& d)
{
    Logos(document, d);
    ScrollBars(document, d);
    // A popup's frame is drawn over its rows' outer pixels: a client part inset by the frame
    // would leave the rows one frame short of room and bring up the scroll bars.
    const std::string popup = d.Name("MenuPopup");
    document.AddLook(popup)
        .Client(Fill("Popup"))
        .NonClient(Fill("Edge"), Dock{.left = 0, .top = 0, .right = 0, .height = d(1)})
        .NonClient(Fill("Edge"), Dock{.left = 0, .right = 0, .bottom = 0, .height = d(1)})
        .NonClient(Fill("Edge"), Dock{.left = 0, .top = 0, .bottom = 0, .width = d(1)})
        .NonClient(Fill("Edge"), Dock{.top = 0, .right = 0, .bottom = 0, .width = d(1)});
    document.LookList(popup, {popup});
    // the hot key of a menu row, dim and right-aligned beside the item's own text
    document.AddLook(d.Name("MenuHotKey")).Client(Fill("Clear")).Text(Fill("TextDim"), TextArea{0, 0, 0, 0, 1.0});
    document.LookList(d.Name("MenuHotKey"), std::vector<std::string>(7, d.Name("MenuHotKey")));
}

void AddMainMenu(Control& mainControl, const Density& d)
{
    Control& bar = mainControl.Child("Framework.MainMenu", "mainMenu");
    bar.Attr("XSizeToControl", "Client")
        .Attr("XSizeRel", "1")
        .Attr("XSizeAbs", "0")
        .Length("YSizeAbs", Layout::kMenuBarHeight)
        .Looks(d.Name("MenuBar"));
    // Each entry is as wide as its label; the first takes the template's place at the left.
    Control& entry = bar.Child("Framework.ComboMenu", "templateMenu");
    entry.Attr("YPositionRel", "0.5")
        .Attr("YPlacementAnchor", "0.5")
        .Size(kMenuEntryWidth, kMenuEntryHeight)
        .Attr("TextOverflowXType", "Expand")
        .Looks(d.Name("MainMenuItem"));
    Control& popup = entry.Child("Framework.PopupMenu", "popupMenu");
    popup.Attr("IsVisible", "False")
        .Attr("ClipToParent", "False")
        .Attr("Z_Order", "50")
        .Attr("YPositionToControl", "Parent")
        .Attr("YPositionRel", "1")
        .Size(kPopupWidth, kPopupHeight)
        .Looks(d.Name("MenuPopup"));
    PopupChildren(popup, d);
}

void AddTopLevels(SkinDocument& document, const Density& d)
{
    Control& about = document.TopLevel(d, "PresetEditor.DialogAbout", "dialogAbout");
    about.SkinFont().Attr("XPositionToControl", "Active Window")
        .Attr("XPositionRel", "0.5")
        .Attr("XPlacementAnchor", "0.5")
        .Attr("YPositionToControl", "Active Window")
        .Attr("YPositionRel", "0.5")
        .Attr("YPlacementAnchor", "0.5")
        .Size(kAboutWidth, kAboutHeight)
        .Looks(d.Name("AboutBackground"));
    about.Child("Framework.Label", "productLogo")
        .Position(kProductLogo.x, kProductLogo.y)
        .Size(kProductLogo.w, kProductLogo.h)
        .Looks(d.Name("ProductLogo"));
    about.Child("Framework.Label", "companyLogo")
        .Position(kCompanyLogo.x, kCompanyLogo.y)
        .Size(kCompanyLogo.w, kCompanyLogo.h)
        .Looks(d.Name("CompanyLogo"));
    // the version and the legal notice, centred and as wide as their texts
    about.Child("Framework.Label", "labelProduct")
        .Attr("XPositionRel", "0.5")
        .Attr("XPlacementAnchor", "0.5")
        .Length("YPositionAbs", kProductLineTop)
        .Size(0, kTextHeight)
        .Attr("TextOverflowXType", "Expand")
        .Looks(d.Name("AboutVersion"));
    about.Child("Framework.Label", "labelCopyright")
        .Attr("XPositionRel", "0.5")
        .Attr("XPlacementAnchor", "0.5")
        .Attr("YPositionToControl", "labelProduct")
        .Attr("YPositionRel", "1")
        .Length("YPositionAbs", 4)
        .Size(0, kTextHeight)
        .Attr("TextOverflowXType", "Expand")
        .Looks(d.Name("AboutNotice"));
    // lies exactly over the company logo, so that a click on the logo is a click on it
    about.Child("Framework.Button", "buttonSupport")
        .Position(kCompanyLogo.x, kCompanyLogo.y)
        .Size(kCompanyLogo.w, kCompanyLogo.h)
        .Looks("NearlyClear");

    document.TopLevel(d, "Framework.ToolTip", "toolTip")
        .SkinFont()
        .Attr("ClipToParent", "False")
        .Attr("Z_Order", "100")
        .Size(20, 20)
        .Attr("TextOverflowXType", "Expand")
        .Attr("TextOverflowYType", "Expand")
        .Looks(d.Name("ToolTip"));

    Control& context = document.TopLevel(d, "Framework.PopupMenu", "contextMenu");
    context.SkinFont().Attr("ClipToParent", "False").Attr("Z_Order", "50").Size(kPopupWidth, kPopupHeight).Looks(d.Name("MenuPopup"));
    PopupChildren(context, d);
}

} // namespace Skins
