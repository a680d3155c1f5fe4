// The program's own skins for the menu bar, the About box, the tip and the context menu, built by
// the factory from the embedded documents in both skins and shown on a real X server (Xvfb in
// the test run). Pictures go to VX_SCREENSHOT_DIR when it is set. Skipped when no server can be
// reached.
#include "editor/Application.h"
#include "framework/controlbase/LPanel.h"
#include "framework/controls/ComboMenu.h"
#include "framework/controls/MainMenu.h"
#include "framework/controls/PopupMenu.h"
#include "framework/controls/ToolTip.h"
#include "platform/Canvas.h"
#include "platform/DebugOutput.h"
#include "platform/testing/CapturingDebugOutput.h"

// Xlib last: its macros clash with names above.
#include "../controls/X11WindowSupport.h"

#include <cmath>
#include <cstdlib>

namespace
{

using namespace VX;
using ControlTest::W;
using ControlTest::Utf8;

// One skin as a test parameter: the index goes to the factory, the scale multiplies the pixel
// sizes the tests expect, and the name ends both the test names and the picture files.
struct SkinCase
{
    std::int32_t index;
    int scale;
    const char* name;
};

// The scale has to match the skin's density. The bar, expected at 24 * scale, must measure 48
// pixels in skin 0 and 24 in skin 1.
constexpr SkinCase kSkins[] = {{0, 2, "highdpi"}, {1, 1, "skin1"}};

class TopLevelSkins : public X11WindowTest::X11ControlWindow, public ::testing::WithParamInterface<SkinCase>
{
protected:
    void SetUp() override
    {
        X11ControlWindow::SetUp();
        // A skip or a fatal failure in the base only returns from the base's SetUp, so it is
        // looked up here before the factory is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        Platform::InstallResourceTable(Platform::GetCompiledResources());
        // Capturing starts before the skins load, so that Save can look through what was reported
        // from loading onwards.
        Platform::SetDebugOutput(output);
        // The editor's own classes are not under test: plain panels stand in for them.
        std::size_t count = 0;
        const LFrameworkApp::ControlClass* classes = LApplication::GetEditorControlClasses(count);
        // Registered before the documents are loaded and before any window is built, so that a
        // skin naming one of these classes gets an LPanel under that name.
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(m_factory->RegisterControlCreateFunction(classes[i].name, &CreateControlOf<LPanel>), S_OK);
        ASSERT_EQ(m_factory->LoadStringTablesAndSkins(W("::"), 0x0409), S_OK);
        m_factory->SetCurrentSkinIndex(GetParam().index);
        scale = GetParam().scale;
    }
    void TearDown() override
    {
        // The window goes first, while the resource table and the output are still installed.
        // GoogleTest also runs this after a skipped or failed SetUp, so the shared platform state
        // is reset either way.
        X11ControlWindow::TearDown();
        Platform::SetDebugOutput(nullptr);
        Platform::InstallResourceTable({});
    }

    // Root coordinates let controls with different parents be compared directly. The path must
    // name an existing control.
    RectT<double> At(const std::string& path) { return FindPath(path)->GetRootRect(); }

    void Save(const std::string& name, int width, int height)
    {
        Settle();
        // every picture found; the controller's own classes are not registered here
        for (const std::string& line : output->DebuggerPieces())
            EXPECT_EQ(line.find("Bitmap"), std::string::npos) << line;
        const std::vector<std::uint32_t> pixels = ReadWindow(0, 0, width, height);
        // The surface below is built from a bare pointer and trusts width and height, so the count
        // is checked first. A failure here leaves Save only, not the test that called it.
        ASSERT_EQ(pixels.size(), std::size_t(width) * std::size_t(height));
        // Without the variable the bitmap and pixel count checks still run; only the writing is
        // left out.
        if (const char* folder = std::getenv("VX_SCREENSHOT_DIR"))
        {
            // The row length is given in bytes: four for each 32-bit pixel.
            EXPECT_TRUE(Platform::PixelSurface::FromStraight(pixels.data(), width, height, width * 4)
                            ->WritePng(std::string(folder) + "/" + name + "-" + GetParam().name + ".png"));
        }
    }

    int scale = 1;
    // Ownership is shared with the platform, and the fixture's own reference lets Save read the
    // captured pieces.
    std::shared_ptr<Platform::Testing::CapturingDebugOutput> output =
        std::make_shared<Platform::Testing::CapturingDebugOutput>();
};

TEST_P(TopLevelSkins, menu_bar_reads_its_table_and_opens_its_menus_inside_the_window)
{
    const int width = 600 * scale, height = 280 * scale;
    ShowWindow("mainControl", "Menu", {20, 20, width, height});
    // An assertion that fails inside ShowWindow returns from that helper only, so the test has to
    // stop itself.
    if (HasFatalFailure())
        return;
    const RCPtr<LMainMenu> bar(dynamic_cast<LMainMenu*>(FindPath("mainMenu").Get()));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->GetSize().x, width);
    EXPECT_EQ(bar->GetSize().y, 24 * scale);
    ASSERT_EQ(bar->GetMenuCount(), 2);
    const RCPtr<LComboMenu> file = bar->GetMenu(0), help = bar->GetMenu(1);
    EXPECT_EQ(file->GetText().ToNarrow().GetText(), std::string("File"));
    EXPECT_EQ(help->GetText().ToNarrow().GetText(), std::string("Help"));
    // each entry as wide as its label and its margins, the second right after the first
    const RectT<double> fileAt = file->GetRootRect(), helpAt = help->GetRootRect();
    EXPECT_EQ(fileAt.x, 0.0);
    EXPECT_EQ(helpAt.x, fileAt.x + fileAt.width);
    EXPECT_GT(fileAt.width, 16.0 * scale + 10.0 * scale);
    EXPECT_GE(fileAt.y, 0.0);
    // The bar is 24 units high and an entry may reach down to 23, which at scale 2 leaves the last
    // 2 of 48 pixels uncovered.
    EXPECT_LE(fileAt.y + fileAt.height, 23.0 * scale) << "the bar's bottom line stays in sight";

    // a click on the entry opens its menu
    const Point centre = CentreOfPath("mainMenu/File");
    // PressPointer takes no position, so the pointer has to be on the entry beforehand.
    MovePointerTo(centre.x, centre.y);
    // the pointer finds the entry, not the bar beneath it
    Point local;
    EXPECT_EQ(window->GetRootWindow()->FindControlAt(centre, local, false).Get(), file.Get());
    PressPointer(true);
    PressPointer(false);
    ASSERT_TRUE(RunLoopUntil([&] { return file->IsDropDownOpen(); }));
    const RCPtr<LPopupMenu> popup = file->GetPopupMenu();
    ASSERT_TRUE(popup);
    // Waited for separately from the open state, because the rectangles below are read from the
    // popup once it is visible.
    ASSERT_TRUE(RunLoopUntil([&] { return popup->IsEffectivelyVisible(true); }));
    EXPECT_EQ(popup->GetItemCount(), 7u);
    const RectT<double> popupAt = popup->GetRootRect();
    EXPECT_EQ(popupAt.y, fileAt.y + fileAt.height) << "directly below its entry";
    // the widest item, "Open Program" with its hot key, fits with room to spare
    EXPECT_GE(popupAt.width, popup->GetWidestItemWidth());
    EXPECT_GE(popup->GetRowHeight(), 20 * scale);
    // A window 280 units high leaves 256 below the 24 of the bar, and seven rows at the least
    // height of 20 take 140.
    EXPECT_FALSE(popup->IsBarShown(true)) << "seven rows need no scrolling";
    EXPECT_FALSE(popup->IsBarShown(false));
    // and a row, not the list behind it, under a point of the row
    const Point firstRow(static_cast<std::int32_t>(popupAt.x + popupAt.width / 2),
                         static_cast<std::int32_t>(popupAt.y + popup->GetRowHeight() / 2));
    const RCPtr<LControl> row = window->GetRootWindow()->FindControlAt(firstRow, local, false);
    EXPECT_TRUE(dynamic_cast<LMenuListBoxItem*>(row.Get())) << (row ? row->GetName().ToNarrow().GetText() : "none");
    popup->SelectRange(0, -1, true);
    // Opened by a direct call, so the result does not depend on how the pointer hovers over the
    // row.
    ASSERT_EQ(popup->OpenSubmenu(0), S_OK);
    const RCPtr<LPopupMenu> sendTo = popup->GetOpenSubmenu();
    ASSERT_TRUE(sendTo);
    sendTo->SelectRange(2, -1, true);
    ASSERT_TRUE(RunLoopUntil([&] { return sendTo->IsEffectivelyVisible(true); }));
    EXPECT_EQ(sendTo->GetItemCount(), 5u);
    const RectT<double> sendAt = sendTo->GetRootRect();
    // A small overlap is allowed: at scale 2 the submenu may start up to 8 pixels left of its
    // parent's right edge.
    EXPECT_GE(sendAt.x, popupAt.x + popupAt.width - 4 * scale) << "beside its parent row";
    EXPECT_LE(sendAt.x + sendAt.width, width);
    Save("menu", width, height);
}

TEST_P(TopLevelSkins, about_box_centres_its_texts_lays_the_support_button_over_the_company_logo_and_focuses_ok)
{
    const int width = 500 * scale, height = 200 * scale;
    ShowWindow("dialogAbout", "About", {40, 40, width, height});
    if (HasFatalFailure())
        return;
    // Asserted rather than expected, since the centring and margin checks below are worked out
    // from the window's width and height.
    ASSERT_EQ(tree->GetSize().x, width);
    ASSERT_EQ(tree->GetSize().y, height);
    // what the dialog writes there when it starts
    ASSERT_TRUE(FindPath("labelProduct") && FindPath("labelCopyright"));
    FindPath("labelProduct")->SetText(W("1.1.0"));
    FindPath("labelCopyright")->SetText(W("Copyright (C) 2026 Brightwave. All rights reserved."));
    ASSERT_TRUE(FindPath("buttonSupport"));
    EXPECT_EQ(At("buttonSupport"), At("companyLogo"));

    // Read only after the texts are set, because the labels' widths and positions follow their
    // text.
    const RectT<double> logo = At("productLogo"), product = At("labelProduct"), notice = At("labelCopyright"),
                        company = At("companyLogo");
    for (const RectT<double>& text : {product, notice})
    {
        // One pixel of tolerance covers rounding. In a 500 pixel window a label 101 wide placed at
        // 199 has its middle at 249.5, not 250.
        EXPECT_LE(std::abs(text.x + text.width / 2 - width / 2.0), 1.0) << "centred";
        EXPECT_GT(text.width, 0.0);
        EXPECT_GE(text.x, 0.0);
        EXPECT_LE(text.x + text.width, width);
    }
    EXPECT_GT(notice.width, product.width) << "each label as wide as its text";
    EXPECT_GE(product.y, logo.y + logo.height) << "below the product logo";
    EXPECT_GE(notice.y, product.y + product.height) << "below the version";
    EXPECT_LE(notice.y + notice.height, company.y);
    EXPECT_LE(company.y + company.height, height);

    // OK in the corner beside the company logo; the first focus, so Return closes the box
    // instead of clicking the support button
    const RCPtr<LControl> ok = FindPath("buttonOK");
    ASSERT_TRUE(ok);
    const RectT<double> okAt = At("buttonOK");
    EXPECT_GE(okAt.x, company.x + company.width + 16.0 * scale) << "clear of the company logo";
    EXPECT_GE(okAt.y, notice.y + notice.height);
    EXPECT_EQ(okAt.y + okAt.height, company.y + company.height) << "level with the logo's bottom";
    // Compares two distances instead of a fixed number, so the skin may change its margin as long
    // as both sides agree.
    EXPECT_EQ(width - (okAt.x + okAt.width), height - (okAt.y + okAt.height)) << "the same margin right and below";
    EXPECT_EQ(Utf8(ok->GetText()), "OK");
    EXPECT_TRUE(FindPath("buttonSupport")->IsNotFocusable());
    // The focus is given to the whole dialog, which has to pass it on. The support button cannot
    // take it, so it must land on OK.
    tree->SetFocus(true);
    EXPECT_TRUE(ok->HasFocus());
    Save("about", width, height);
}

TEST_P(TopLevelSkins, tip_and_context_menu_come_from_the_skin_and_fit_their_content)
{
    const int width = 600 * scale, height = 280 * scale;
    ShowWindow("mainControl", "Tips", {20, 20, width, height});
    if (HasFatalFailure())
        return;
    const RCPtr<LControl> owner = FindPath("mainMenu");
    ASSERT_TRUE(owner);

    const RCPtr<LControlDescriptor> descriptor = m_factory->FindControlDescriptor(W("toolTip"));
    ASSERT_TRUE(descriptor);
    RCPtr<LControl> tip;
    m_factory->CreateControlFromDescriptor(*descriptor, owner.Get(), tip);
    ASSERT_TRUE(tip);
    tip->SetText(W("The note the pad plays"));
    // The cast to a reference throws when the skin's tip is of another class, which GoogleTest
    // reports as a failure.
    ASSERT_EQ(dynamic_cast<LToolTip&>(*tip).Show(), S_OK);
    // The fixture's clock is moved by hand after Show, so the wait for the tip does not have to
    // pass in real time.
    services.now += 501;
    ASSERT_TRUE(RunLoopUntil([&] { return tip->IsEffectivelyVisible(true); }));
    EXPECT_GT(tip->GetSize().x, 20.0 * scale) << "grows with its text";
    EXPECT_GE(tip->GetSize().y, 12.0 * scale);

    const RCPtr<LMenuDescriptor> menu = LMenuDescriptor::Create();
    menu->InsertItem(0, W("Cut"), W("NID_EDIT_CUT_REQ"), true, false);
    menu->InsertItem(1, W("Copy"), W("NID_EDIT_COPY_REQ"), true, false);
    menu->InsertSeparator(2);
    menu->InsertItem(3, W("Paste"), W("NID_EDIT_PASTE_REQ"), false, false);
    const RCPtr<LControl> target = FindPath("mainMenu/File");
    ASSERT_TRUE(target);
    ASSERT_EQ(target->ShowContextMenu(ConstRCPtr<LRefCountedObject>(menu.Get())), S_OK);
    // The open menu is looked up by name as a child of the control it was asked from.
    const RCPtr<LPopupMenu> context(dynamic_cast<LPopupMenu*>(target->FindChildControl(W("contextMenu")).Get()));
    ASSERT_TRUE(context);
    // Set before the loop runs again, so that the menu is still there for the size checks and the
    // picture.
    context->SetSelfDismissing(false);
    ASSERT_TRUE(RunLoopUntil([&] { return context->IsEffectivelyVisible(true); }));
    // The separator counts as an item: three commands and one separator make four.
    EXPECT_EQ(context->GetItemCount(), 4u);
    EXPECT_GE(context->GetSize().x, context->GetWidestItemWidth());
    Save("tip-and-context-menu", width, height);
}

// The names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothSkins, TopLevelSkins, ::testing::ValuesIn(kSkins),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
