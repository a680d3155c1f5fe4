// Menus as drawn: hot-key texts sharing one right edge, a checked item and a separator in real
// pixels, and pop-ups and submenus kept inside a window too small for them.

#include "MenuTestSupport.h"

#include "../render/PixelCheckSupport.h"

#include <regex>

namespace
{

using namespace MenuTest;

using MenuDrawing = MenuBar;

// The right edge, in the drawing control's own pixels, of every drawn text that is one of these.
std::vector<double> RightEdges(const VX::Testing::LRecordingRenderer& renderer, const std::vector<std::string>& texts,
                               float charWidth)
{
    static const std::regex drawn("^\"([^\"]*)\" font=.* \\((-?\\d+),(-?\\d+)\\) #");
    std::vector<double> edges;
    for (const VX::Testing::RecordedCall* call : renderer.GetCallsNamed("DrawText"))
    {
        std::smatch m;
        if (!std::regex_search(call->arguments, m, drawn) ||
            std::find(texts.begin(), texts.end(), m[1].str()) == texts.end())
            continue;
        edges.push_back(std::stod(m[2].str()) + charWidth * static_cast<double>(m[1].str().size()));
    }
    return edges;
}

TEST_F(MenuDrawing, hot_key_texts_of_different_lengths_end_at_one_right_edge)
{
    VX::Testing::LRecordingRenderer::Metrics metrics;
    metrics.charWidth = 3.0f; // the longest key text fits its label
    services.renderer->SetMetrics(metrics);
    application->AddHotKey(VX::KeyCode::Parse(W("Ctrl+Shift+VKEY_Q")), W("NID_MENU_FILE_EXIT_REQ"));
    const RCPtr<LPopupMenu> popup = file->GetPopupMenu();
    ASSERT_EQ(popup->FillHotKeyTexts(), S_OK);
    ASSERT_EQ(Utf8(popup->GetMenuDescriptor()->GetItem(6)->HotKeyText), Display("Ctrl+Shift+VKEY_Q"));
    // Showing refreshes item states only; the rows take the new key text from a rebuild.
    ASSERT_EQ(popup->RebuildItems(), S_OK);
    const std::vector<std::string> keys = {Display("Ctrl+VKEY_O"), Display("Ctrl+VKEY_S"),
                                           Display("Ctrl+Shift+VKEY_Q")};
    ASSERT_NE(keys[0].size(), keys[2].size()) << "lengths must differ, or left alignment would pass";

    Click(Centre(*file));
    ASSERT_TRUE(file->IsDropDownOpen());
    services.renderer->ClearCalls();
    VX::LRectRegion everything;
    everything.AddRect(0, 0, 400, 300);
    window->Paint(everything);

    const std::vector<double> edges = RightEdges(*services.renderer, keys, metrics.charWidth);
    ASSERT_EQ(edges.size(), 3u) << "one per row with a key";
    // Every row's label is the same box, so one right edge in it is one column in the menu.
    const double labelWidth = popup->GetRow(3)->FindChildControl(W("hotKeyLabel"))->GetSize().x;
    EXPECT_EQ(edges, std::vector<double>(3, labelWidth));
}

// The menu drawn by the "GDI+" renderer: plain, checked, a separator between. Set VX_MENU_PNG
// to a path to keep the picture.
TEST_F(MenuDrawing, cairo_draws_a_checked_item_and_a_separator)
{
    const RCPtr<VX::LMenuDescriptor> menu = VX::LMenuDescriptor::Create();
    ASSERT_EQ(menu->InsertItem(0, W("Plain"), W("NID_PLAIN"), true, false), S_OK);
    ASSERT_EQ(menu->InsertSeparator(1), S_OK);
    ASSERT_EQ(menu->InsertItem(2, W("Checked"), W("NID_CHECKED"), true, true), S_OK);
    osWindow.pointer = VX::Point(20, 40);
    ASSERT_EQ(field->ShowContextMenu(VX::ConstRCPtr<VX::LRefCountedObject>(menu.Get())), S_OK);
    const RCPtr<LPopupMenu> popup = Find<LPopupMenu>("field/contextMenu");
    ASSERT_TRUE(popup);
    ASSERT_TRUE(popup->GetMenuDescriptor()->GetItem(2)->Checked);
    // Nothing under the pointer, so no row is hovered.
    Move(399, 299);
    const auto boxAt = [&](std::uint32_t item) {
        const VX::RectT<double> box = popup->GetRow(item)->FindChildControl(W("checkBox"))->GetRootRect();
        return VX::Point(static_cast<int>(box.x + box.width / 2), static_cast<int>(box.y + box.height / 2));
    };
    const VX::RectT<double> placed = popup->GetRootRect();
    const VX::Point plain = boxAt(0);
    const VX::Point checked = boxAt(2);
    const int gapY = static_cast<int>(placed.y + popup->GetItemRect(1).y + popup->GetSeparatorHeight() / 2);
    const VX::ConstRCPtr<VX::LRenderContextInfo> context = PaintWithCairo(400, 300);
    ASSERT_TRUE(context);
    PixelCheck::Expect(PixelCheck::Drawn(context, "VX_MENU_PNG"), {
        {plain.x, plain.y, 0xFFF4F4F4u, "the plain item's empty box"},
        {checked.x, checked.y, 0xFF183060u, "the checked item's filled box"},
        {plain.x + 50, gapY, 0xFFD8D8D8u, "the separator, greyed as a row that cannot be chosen"},
        {plain.x, gapY, 0xFFD8D8D8u, "no box on the separator"},
        {plain.x + 50, plain.y, 0xFFFFFFFFu, "the plain row"},
    });
}

TEST_F(MenuDrawing, pop_ups_and_submenus_in_a_small_window_move_up_flip_left_and_never_go_negative)
{
    const RCPtr<VX::LMenuDescriptor> menu = file->GetPopupMenu()->GetMenuDescriptor();
    const auto resize = [&](std::int32_t w, std::int32_t h) {
        osWindow.client = VX::Rect(0, 0, w, h);
        window->HandleResize(VX::Point(w, h));
        root->UpdateLayout();
    };
    // Sizes from a show where everything fits.
    osWindow.pointer = VX::Point(5, 5);
    ASSERT_EQ(field->ShowContextMenu(VX::ConstRCPtr<VX::LRefCountedObject>(menu.Get())), S_OK);
    RCPtr<LPopupMenu> popup = Find<LPopupMenu>("field/contextMenu");
    ASSERT_TRUE(popup);
    ASSERT_EQ(popup->OpenSubmenu(1), S_OK);
    const VX::PointT<double> menuSize = popup->GetSize();
    const VX::PointT<double> subSize = popup->GetOpenSubmenu()->GetSize();
    popup->Dismiss();
    popup = nullptr;
    Idle();

    struct Case
    {
        double w, h;
        const char* what;
    };
    // The window as wide as the menu and its submenu side by side; first as high as the menu,
    // then lower than it, then smaller than both, where they must stop at the top-left corner.
    const double wide = menuSize.x + subSize.x + 10;
    const Case cases[] = {
        {wide, menuSize.y + 10, "the menu moves up"},
        {wide, subSize.y + 10, "the submenu moves up"},
        {menuSize.x - 10, subSize.y - 10, "too small for either"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        resize(static_cast<std::int32_t>(c.w), static_cast<std::int32_t>(c.h));
        osWindow.pointer = VX::Point(static_cast<std::int32_t>(c.w) - 2, static_cast<std::int32_t>(c.h) - 2);
        ASSERT_EQ(field->ShowContextMenu(VX::ConstRCPtr<VX::LRefCountedObject>(menu.Get())), S_OK);
        popup = Find<LPopupMenu>("field/contextMenu");
        ASSERT_TRUE(popup);
        const VX::RectT<double> placed = popup->GetRootRect();
        EXPECT_GE(placed.x, 0.0);
        EXPECT_GE(placed.y, 0.0);
        EXPECT_EQ(placed.y, std::max(c.h - menuSize.y, 0.0)) << "moved up from the pointer";
        EXPECT_EQ(placed.x, std::max(c.w - menuSize.x, 0.0));

        ASSERT_EQ(popup->OpenSubmenu(1), S_OK);
        const RCPtr<LPopupMenu> submenu = popup->GetOpenSubmenu();
        ASSERT_TRUE(submenu);
        const VX::RectT<double> sub = submenu->GetRootRect();
        const VX::RectT<double> row = popup->GetRow(1)->GetRootRect();
        EXPECT_GE(sub.x, 0.0);
        EXPECT_GE(sub.y, 0.0);
        EXPECT_EQ(sub.y, std::max(std::min(row.y, c.h - sub.height), 0.0));
        if (c.h == subSize.y + 10)
        {
            EXPECT_LT(sub.y, row.y) << "moved up from its item";
        }
        if (c.w == wide)
        {
            EXPECT_EQ(sub.x + sub.width, placed.x) << "flipped to the left";
        }
        popup->Dismiss();
        popup = nullptr;
        Idle();
        EXPECT_FALSE(Find("field/contextMenu"));
    }
}

} // namespace
