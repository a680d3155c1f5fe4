#include "TopLevels.h"

#include "ScrollBars.h"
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
// the OK button in the corner beside the company logo, its bottom level with the logo's
constexpr Layout::Rect kOkButton{kAboutWidth - 14 - 64, kCompanyLogo.y + kCompanyLogo.h - 22, 64, 22};
constexpr int kProductLineTop = 80;
constexpr int kTextHeight = 16;

// Rows of the menus, their check box and the menus' scroll bars.
constexpr int kMenuEntryHeight = Layout::kMenuBarHeight - 1;
constexpr int kMenuEntryWidth = 16;
constexpr int kMenuRowHeight = 22;
constexpr int kHotKeyGap = 15;
constexpr int kCheckLeft = 3;
constexpr int kBarThickness = Layout::kArrowCell;
// A popup's size until it has measured its rows.
constexpr int kPopupWidth = 70;
constexpr int kPopupHeight = 71;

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

// The children every popup menu holds: its bars and their corner, and the row template with
// its hot-key text at the right and its check mark at the left.
void PopupChildren(Control& popup, const Density& d)
{
    const auto look = [&](const char* name) { return d.Name(std::string("MenuScroll.") + name); };
    const BarLooks looks{look("Bar"), look("Bar"),  look("Channel"), look("Thumb"),
                         look("Up"),  look("Down"), look("Left"),    look("Right")};
    AddScrollBars(popup, "Framework.Label", looks, kBarThickness, BarLength::ShortOfCorner);
    Control& row = popup.Child("Framework.MenuItem", "templateItem");
    row.Attr("XSizeToControl", "Client")
        .Attr("XSizeRel", "1")
        .Attr("XSizeAbs", "0")
        .Length("YSizeAbs", kMenuRowHeight)
        .Looks(d.Name("MenuItem"))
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
    // Entries and rows: the pointer finds a control only where its look is not fully clear, so
    // even their resting looks are painted in the colour beneath them.
    struct State
    {
        const char* name;
        const char* fill;
        const char* text;
    };
    const State entryStates[] = {{"Normal", "MenuBar", "Text"},
                                 {"Hover", "RowHover", "Text"},
                                 {"Pressed", "Accent", "TextOnAccent"},
                                 {"Disabled", "MenuBar", "TextDim"}};
    std::vector<std::string> entries;
    for (const State& state : entryStates)
    {
        entries.push_back(d.Name(std::string("MenuEntry.") + state.name));
        document.AddLook(entries.back()).Client(Fill(state.fill)).Text(Fill(state.text), TextArea{d(8), 0, d(8), 0});
    }
    document.LookList(d.Name("MenuEntry"), entries);
    // the bar's client area stops above its bottom line, so that the entries leave it showing
    const std::string strip = d.Name("MenuStrip");
    document.AddLook(strip)
        .Client(Fill("MenuBar"), 0, 0, 0, -d(1))
        .NonClient(Fill("Edge"), Dock{.left = 0, .right = 0, .bottom = 0, .height = d(1)});
    document.LookList(strip, {strip});
    const State rowStates[] = {{"Normal", "Popup", "Text"},
                               {"Hover", "RowHover", "Text"},
                               {"Pressed", "Accent", "TextOnAccent"},
                               {"Disabled", "Popup", "TextDim"}};
    const std::string arrow = d.Name("Arrow.Right");
    for (const State& state : rowStates)
    {
        const TextArea area{d(24), 0, d(20), 0, 0.0};
        document.AddLook(d.Name(std::string("MenuItem.") + state.name))
            .Client(Fill(state.fill))
            .Text(Fill(state.text), area);
        document.AddLook(d.Name(std::string("MenuItem.Submenu") + state.name))
            .Client(Fill(state.fill))
            .NonClient(arrow, Dock{.right = -d(4)})
            .Text(Fill(state.text), area);
    }
    document.AddLook(d.Name("MenuItem.Separator"))
        .Client(Fill("Popup"))
        .NonClient(Fill("Separator"), Dock{.left = d(6), .right = -d(6), .height = d(1)});
    const auto row = [&d](const char* name) { return d.Name(std::string("MenuItem.") + name); };
    document.LookList(d.Name("MenuItem"),
                      {row("Normal"), row("Hover"), row("Pressed"), row("SubmenuNormal"), row("SubmenuHover"),
                       row("SubmenuPressed"), row("Disabled"), row("Hover"), row("Hover"), row("Pressed"),
                       row("SubmenuHover"), row("SubmenuHover"), row("SubmenuPressed"), row("Separator")});
    // the hot key of a menu row, dim and right-aligned beside the item's own text
    document.AddLook(d.Name("MenuHotKey")).Client(Fill("Clear")).Text(Fill("TextDim"), TextArea{0, 0, 0, 0, 1.0});
    document.LookList(d.Name("MenuHotKey"), std::vector<std::string>(7, d.Name("MenuHotKey")));
}

void AddMainMenu(Control& mainControl, const Density& d)
{
    Control& bar = mainControl.Child("Framework.MainMenu", "mainMenu");
    bar.SkinFont()
        .Attr("XSizeToControl", "Client")
        .Attr("XSizeRel", "1")
        .Attr("XSizeAbs", "0")
        .Length("YSizeAbs", Layout::kMenuBarHeight)
        .Looks(d.Name("MenuStrip"));
    // Each entry is as wide as its label and as high as the bar's client area, so centred in it
    // without a half pixel to round; the first takes the template's place at the left.
    Control& entry = bar.Child("Framework.ComboMenu", "templateMenu");
    entry.Size(kMenuEntryWidth, kMenuEntryHeight)
        .Attr("TextOverflowXType", "Expand")
        .Looks(d.Name("MenuEntry"));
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
    about.SkinFont()
        .Attr("XPositionToControl", "Active Window")
        .Attr("XPositionRel", "0.5")
        .Attr("XPlacementAnchor", "0.5")
        .Attr("YPositionToControl", "Active Window")
        .Attr("YPositionRel", "0.5")
        .Attr("YPlacementAnchor", "0.5")
        .Size(kAboutWidth, kAboutHeight)
        // a fixed frame: its layout is drawn for this size alone
        .MinSize(kAboutWidth, kAboutHeight)
        .MaxSize(kAboutWidth, kAboutHeight)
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
    // lies exactly over the company logo, so that a click on the logo is a click on it; never
    // focused, so Return reaches the OK button and not the support site
    about.Child("Framework.Button", "buttonSupport")
        .Position(kCompanyLogo.x, kCompanyLogo.y)
        .Size(kCompanyLogo.w, kCompanyLogo.h)
        .Looks("NearlyClear")
        .Param("NOT_FOCUSABLE", "true");
    about.Child("Framework.Button", "buttonOK")
        .Position(kOkButton.x, kOkButton.y)
        .Size(kOkButton.w, kOkButton.h)
        .Looks(d.Name("Button"));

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
