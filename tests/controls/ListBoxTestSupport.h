/*
 * Joins skin fragments into whole skins and gives list tests a fixture to run them in. A test puts
 * the look, bar and template macros into one skin text, OpenList loads it with the strings, opens
 * its root and finds the list, and the pointer helpers then send input to the window. Texts and
 * RowTexts read items and rows back as comma-joined text for comparison. Input has to come before
 * PaintWithCairo, which takes the root out of the test window for good.
 */
#pragma once
// Shared by the list tests: a skin with lists whose rows are 20 pixels high and declare the
// fourteen row looks, the window they open in, pointer input, and an application side that
// records where the pointer was moved to.

#include "../controlbase/ViewsTestSupport.h"

#include "framework/controlbase/WindowOSServices.h"
#include "framework/controls/ListBox.h"
#include "platform/testing/PngEncoder.h"

#include <string>
#include <vector>

namespace ListTest
{

using namespace ViewsTest;

// Row looks: plain, hovered, selected, selected and hovered, disabled; the list a grey field.
// "ClearRows" are the same with a plain row that paints nothing but its text.
#define VX_ROW_TEXT(ink)                                                                                             \
    "<TextProperties TextLeftRel=\"0\" TextLeftAbs=\"4\" TextRightRel=\"1\" TextRightAbs=\"0\" TextHAlign=\"0\""       \
    " TextTopRel=\"0\" TextTopAbs=\"0\" TextBottomRel=\"1\" TextBottomAbs=\"0\" TextVAlign=\"1\""                      \
    " TextForegroundPart=\"" ink "\"/>"
// fill and ink are names of parts, not colours. The part called fill covers the whole client area,
// with zero offsets, and ink is the part that colours the text.
#define VX_ROW_LOOK(name, fill, ink)                                                                                 \
    "<Look Name=\"" name "\"><ClientPart Name=\"" fill "\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\""           \
    " OffsetBottom=\"0\"/>" VX_ROW_TEXT(ink) "</Look>"
// The part and its colorizer share one name, so each VX_PART needs a VX_COLOR of the same name.
// The 4 x 4 size does not matter for a plain colour, since the part is stretched.
#define VX_PART(name)                                                                                         \
    "<Part Name=\"" name "\" Width=\"4\" Height=\"4\" ResizeType=\"Stretch\" ColorizerName=\"" name "\"/>"
// An 8 x 8 icon from the strip "icons.png" at x.
#define VX_ICON(name, x)                                                                                             \
    "<Part Name=\"" name "\" Width=\"8\" Height=\"8\" ResizeType=\"Stretch\" ImageFile=\"::icons.png\" ImageLocX=\"" x   \
    "\" ImageLocY=\"0\"/>"
#define VX_FILL_LOOK(name)                                                                                           \
    "<Look Name=\"" name "\"><ClientPart Name=\"" name "\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\""           \
    " OffsetBottom=\"0\"/></Look>"
#define VX_COLOR(name, color) "<Colorizer Name=\"" name "\" ColorType=\"SolidFill\" Color=\"" color "\"/>"
#define VX_LOOK_AT(name, index) "<Look Name=\"" name "\" Index=\"" index "\"/>"
// The sections refer to each other by name: colorizers colour parts, looks are made of parts, and
// look lists number the looks. In "Rows" several numbers share one look, so pixels cannot tell
// them apart: 1, 2, 4 and 5 paint as RowHover, and 8, 9, 11 and 12 as RowSelectedHover. A test
// that needs the exact state has to ask for the look index. "Box" shows the selected half, 7 to
// 13, as BoxOn.
#define VX_LIST_LOOKS                                                                                                \
    "<Colorizers>" VX_COLOR("Ink", "0xFF000000") VX_COLOR("Paper", "0xFFFFFFFF") VX_COLOR("RowFill", "0xFFFFFFFF")    \
    VX_COLOR("HoverFill", "0xFFC8DCF8") VX_COLOR("SelectFill", "0xFF2050B0") VX_COLOR("SelectHoverFill", "0xFF3868D0") \
    VX_COLOR("GreyFill", "0xFFD8D8D8") VX_COLOR("GreyInk", "0xFF909090") VX_COLOR("ListFill", "0xFFB0B0B0")          \
    VX_COLOR("BoxOff", "0xFFF4F4F4") VX_COLOR("BoxOn", "0xFF183060") VX_COLOR("Clear", "0x00000000")                 \
    "</Colorizers><Parts>" VX_PART("Clear") VX_PART("Ink") VX_PART("Paper") VX_PART("RowFill") VX_PART("HoverFill")                    \
    VX_PART("SelectFill") VX_PART("SelectHoverFill") VX_PART("GreyFill") VX_PART("GreyInk") VX_PART("ListFill")      \
    VX_PART("BoxOff") VX_PART("BoxOn") VX_ICON("Icon0", "0") VX_ICON("Icon1", "8") VX_ICON("Icon2", "16")          \
    "</Parts><Looks>" VX_ROW_LOOK("Row", "RowFill", "Ink") VX_ROW_LOOK("RowHover", "HoverFill", "Ink")              \
    VX_ROW_LOOK("RowSelected", "SelectFill", "Paper") VX_ROW_LOOK("RowSelectedHover", "SelectHoverFill", "Paper")    \
    VX_ROW_LOOK("RowDisabled", "GreyFill", "GreyInk") VX_ROW_LOOK("RowClear", "Clear", "Ink")                       \
    "<Look Name=\"List\"><ClientPart Name=\"ListFill\" OffsetLeft=\"0\" OffsetTop=\"0\" OffsetRight=\"0\""                \
    " OffsetBottom=\"0\"/></Look><Look Name=\"Back\"><ClientPart Name=\"Paper\" OffsetLeft=\"0\" OffsetTop=\"0\""          \
    " OffsetRight=\"0\" OffsetBottom=\"0\"/></Look>"                                                                \
    VX_FILL_LOOK("BoxOff") VX_FILL_LOOK("BoxOn")                                                                      \
    "<Look Name=\"HotKey\"><TextProperties TextLeftRel=\"0\" TextLeftAbs=\"0\" TextRightRel=\"1\" TextRightAbs=\"0\""    \
    " TextHAlign=\"1\" TextTopRel=\"0\" TextTopAbs=\"0\" TextBottomRel=\"1\" TextBottomAbs=\"0\" TextVAlign=\"1\""      \
    " TextForegroundPart=\"Ink\"/></Look>"                                                                         \
    "<Look Name=\"IconStrip\"><NonClientPart Name=\"Icon0\" OffsetLeft=\"0\"/><NonClientPart Name=\"Icon1\""         \
    " OffsetLeft=\"8\"/><NonClientPart Name=\"Icon2\" OffsetLeft=\"16\"/></Look></Looks>"                                                                            \
    "<LookLists><LookList Name=\"Rows\" NumLooks=\"14\">" VX_LOOK_AT("Row", "0") VX_LOOK_AT("RowHover", "1")          \
    VX_LOOK_AT("RowHover", "2") VX_LOOK_AT("Row", "3") VX_LOOK_AT("RowHover", "4") VX_LOOK_AT("RowHover", "5")        \
    VX_LOOK_AT("RowDisabled", "6") VX_LOOK_AT("RowSelected", "7") VX_LOOK_AT("RowSelectedHover", "8")                \
    VX_LOOK_AT("RowSelectedHover", "9") VX_LOOK_AT("RowSelected", "10") VX_LOOK_AT("RowSelectedHover", "11")         \
    VX_LOOK_AT("RowSelectedHover", "12") VX_LOOK_AT("RowDisabled", "13") "</LookList>"                               \
    "<LookList Name=\"ClearRows\" NumLooks=\"14\">" VX_LOOK_AT("RowClear", "0") VX_LOOK_AT("RowHover", "1")        \
    VX_LOOK_AT("RowHover", "2") VX_LOOK_AT("RowClear", "3") VX_LOOK_AT("RowHover", "4") VX_LOOK_AT("RowHover", "5")  \
    VX_LOOK_AT("RowDisabled", "6") VX_LOOK_AT("RowSelected", "7") VX_LOOK_AT("RowSelectedHover", "8")                \
    VX_LOOK_AT("RowSelectedHover", "9") VX_LOOK_AT("RowSelected", "10") VX_LOOK_AT("RowSelectedHover", "11")         \
    VX_LOOK_AT("RowSelectedHover", "12") VX_LOOK_AT("RowDisabled", "13") "</LookList>"                               \
    "<LookList Name=\"List\" NumLooks=\"3\">" VX_LOOK_AT("List", "0") VX_LOOK_AT("List", "1") VX_LOOK_AT("List", "2")  \
    "</LookList><LookList Name=\"Back\" NumLooks=\"1\">" VX_LOOK_AT("Back", "0") "</LookList>"                  \
    "<LookList Name=\"HotKey\" NumLooks=\"1\">" VX_LOOK_AT("HotKey", "0") "</LookList>"                            \
    "<LookList Name=\"Box\" NumLooks=\"14\">" VX_LOOK_AT("BoxOff", "0") VX_LOOK_AT("BoxOff", "1")                     \
    VX_LOOK_AT("BoxOff", "2") VX_LOOK_AT("BoxOff", "3") VX_LOOK_AT("BoxOff", "4") VX_LOOK_AT("BoxOff", "5")          \
    VX_LOOK_AT("BoxOff", "6") VX_LOOK_AT("BoxOn", "7") VX_LOOK_AT("BoxOn", "8") VX_LOOK_AT("BoxOn", "9")             \
    VX_LOOK_AT("BoxOn", "10") VX_LOOK_AT("BoxOn", "11") VX_LOOK_AT("BoxOn", "12") VX_LOOK_AT("BoxOn", "13")          \
    "</LookList><LookList Name=\"Icons\" NumLooks=\"4\">" VX_LOOK_AT("List", "0") VX_LOOK_AT("List", "1")             \
    VX_LOOK_AT("List", "2") VX_LOOK_AT("IconStrip", "3") "</LookList></LookLists>"

// A vertical bar 16 wide at the right edge of its list.
#define VX_LIST_BAR                                                                                                  \
    "<SubControl Class=\"Framework.ScrollBar\" Name=\"vBar\" XIsDocked=\"True\" YIsDocked=\"True\""                   \
    " XPositionToControl=\"Parent\" XPositionRel=\"1\" XPlacementAnchor=\"1\" XSizeAbs=\"16\""                         \
    " YPositionToControl=\"Parent\" YSizeToControl=\"Parent\" YSizeRel=\"1\" YSizeAbs=\"0\"/>"

// A row template as wide as the client area beside the bar and 20 high.
#define VX_LIST_TEMPLATE_OF(className, looks)                                                                        \
    "<SubControl Class=\"" className "\" Name=\"templateItem\" XSizeToControl=\"Client\" XSizeRel=\"1\""              \
    " XSizeAbs=\"-16\" YSizeAbs=\"20\"><Skin Name=\"row\" LookList=\"" looks "\"/></SubControl>"
// The usual template, with opaque rows. In a list 116 wide it gives rows of 116 - 16 = 100, and it
// leaves the 16 free whether or not the list has a bar.
#define VX_LIST_TEMPLATE(className) VX_LIST_TEMPLATE_OF(className, "Rows")

// The picture behind "::icons.png": three 8 x 8 icons side by side, red, green, blue.
inline std::vector<std::uint8_t> IconStrip()
{
    // Rows of 24 pixels one after another, so pixel x 8 of row 1 is entry 1 * 24 + 8 = 32, the
    // first green one of that row.
    std::vector<std::uint32_t> pixels(24 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x)
            pixels[static_cast<std::size_t>(y * 24 + x)] = x < 8 ? 0xFFE02020u : x < 16 ? 0xFF20A040u : 0xFF2040E0u;
    return VX::Platform::Testing::EncodePng(24, 8, pixels);
}

// Records the pointer moves a control asks for; refuses them when told to.
class PointerApplication : public RootWindowTest::FakeApplication
{
public:
    // The move is recorded before the answer is chosen, so refused moves appear in the record too.
    // Nothing here moves the test's pointer: a test that expects the pointer at the new place has
    // to send its next input there.
    VXRESULT SetCursorPos(std::int32_t x, std::int32_t y) override
    {
        moves.push_back(VX::Point(x, y));
        return refuse ? E_FAIL : S_OK;
    }

    std::vector<VX::Point> moves;
    bool refuse = false;
};

class ListFixture : public ViewsFixture
{
protected:
    void TearDown() override
    {
        // The reference is given up before the base tears down, so that the fixture does not keep
        // the list alive beyond the window and the services it was used with.
        list = nullptr;
        ViewsFixture::TearDown();
    }

    // The skin's "root" in the window, and its "list".
    void OpenList(const std::string& skin, const std::string& strings)
    {
        // The order is fixed: the skin must be loaded before its root can be opened, and the list
        // is looked up in the opened tree.
        Load(skin, strings);
        Open("root");
        list = Find<VX::LListBox>("list");
        ASSERT_TRUE(list);
    }

    void Press(std::int32_t x, std::int32_t y, std::int32_t button = 1) { pointer.Press(x, y, button); }
    void Move(std::int32_t x, std::int32_t y) { pointer.Move(x, y); }
    void Release(std::int32_t x, std::int32_t y, std::int32_t button = 1) { pointer.Release(x, y, button); }
    void DoubleClick(std::int32_t x, std::int32_t y)
    {
        // Sends the double click straight to the window and not through pointer.Press, so the held
        // button has to be noted by hand first. No single press and release go before it, and the
        // release after it takes the usual way.
        osWindow.buttons |= 1;
        window->HandleMouseButton(2, 1, 0, VX::Point(x, y), 0);
        pointer.Release(x, y);
    }
    // The centre of a control in window coordinates.
    static VX::Point Centre(const VX::LControl& control)
    {
        // The rectangle is in fractions of pixels and the result is cut to whole ones. Row 0 of a
        // list at 10, 10 with rows of 100 x 20 gives 10 + 50 = 60 and 10 + 10 = 20.
        const VX::RectT<double> r = control.GetRootRect();
        return VX::Point(static_cast<std::int32_t>(r.x + r.width / 2), static_cast<std::int32_t>(r.y + r.height / 2));
    }
    // The pointer moved onto p, pressed and released there.
    void Click(const VX::Point& p)
    {
        Move(p.x, p.y);
        Press(p.x, p.y);
        Release(p.x, p.y);
    }
    void ClickCentre(const VX::LControl& control) { Click(Centre(control)); }
    // The centre of the row that shows the item, in window coordinates.
    static VX::Point RowCentre(VX::LListBox& list, std::uint32_t row) { return Centre(*list.GetRow(row)); }
    static std::string Texts(VX::LListBox& list)
    {
        // Goes by item index, so hidden items are included. An empty item leaves nothing between
        // its commas, as in "first,,,fourth", and a list without items gives the same "" as one
        // with a single empty item.
        std::string texts;
        for (std::uint32_t i = 0; i < list.GetItemCount(); ++i)
            texts += (i ? "," : "") + Utf8(list.GetItemText(i));
        return texts;
    }
    // What the rows show, "-" for a disabled row.
    static std::string RowTexts(VX::LListBox& list)
    {
        // Covers each row the list has, also one cut off at the bottom. An enabled row without
        // text adds an empty entry, which keeps it apart from the "-" of a disabled one.
        std::string texts;
        for (std::uint32_t r = 0; r < list.GetRowCount(); ++r)
        {
            const VX::RCPtr<VX::LListBoxItem>& row = list.GetRow(r);
            texts += (r ? "," : "") + (row->IsEnabled(false) ? Utf8(row->GetText()) : std::string("-"));
        }
        return texts;
    }
    // The root painted whole by the "GDI+" renderer into an offscreen frame of w x h; the test
    // window lets the root go for it, and the root stays out of both windows afterwards.
    VX::ConstRCPtr<VX::LRenderContextInfo> PaintWithCairo(std::int32_t w, std::int32_t h)
    {
        const VX::ConstRCPtr<VX::LRenderer> renderer = VX::LRenderer::Create(VX::RendererTypeGdiPlus, {}, nullptr);
        RootWindowTest::FakeWindow cairoWindow;
        // The client area has the size of the frame. The fake window is declared before the
        // painter that is given its address, so it is destroyed after it.
        cairoWindow.client = VX::Rect(0, 0, w, h);
        const VX::RCPtr<VX::LRootWindow> painter = VX::LRootWindow::Create(renderer, &cairoWindow);
        // The root leaves the test window first, as the painter is about to take it.
        window->SetRootControl(nullptr);
        VX::ConstRCPtr<VX::LRenderContextInfo> context;
        // If the painter refuses the root, the second call is not made and the context goes back
        // empty, so a caller has to check it before reading pixels.
        if (painter->SetRootControl(root) != S_OK ||
            renderer->InitRenderContextInfo({0, 0, w, h}, nullptr, 1, context) != S_OK)
        {
            ADD_FAILURE() << "no offscreen frame";
            return context;
        }
        root->SetVisible(true); // the first window hid it when it let go
        VX::LRectRegion everything;
        everything.AddRect(0, 0, w, h);
        renderer->RenderStart(context);
        painter->Paint(everything);
        renderer->RenderFinish(context);
        // The root is taken out again before the painter goes, so the control tree outlives it.
        // The context that is returned still holds the picture.
        painter->SetRootControl(nullptr);
        painter->ReleaseInternalReferences();
        return context;
    }
    static VX::RCPtr<VX::LKeyParam> Key(std::uint32_t word)
    {
        VX::KeyCode key;
        // The word goes in as it is, so the literal in the test carries the key, the modifiers and
        // whether it is a press or a release.
        key.Code = word;
        return VX::LKeyParam::Create(key, 1);
    }

    // Declared before the object that installs it: members are destroyed in reverse order, so the
    // application is still there when installed is undone. Both exist before SetUp runs, so the
    // windows opened by a test find it in place.
    PointerApplication application;
    VX::RootWindowApplication::Scoped installed{application};
    VX::RCPtr<VX::LListBox> list;
};

} // namespace ListTest
