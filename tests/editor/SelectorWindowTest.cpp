// The note selector and the open palette in an operating-system window on a real X server
// (Xvfb in the test run), at 96 and at 192 dots per inch (every length and the font doubled):
// the palette opened and a colour picked by XTest clicks, the note stepped by its button, the
// picked colour read back from the screen. The pictures go to VX_SCREENSHOT_DIR as
// selectors-96.png and selectors-192.png. Skipped when no server can be reached.

#include "../window/OSWindowSupport.h"
#include "SelectorTestSupport.h"

#include "editor/WholeValue.h"
#include "framework/render/ApplicationServices.h"
#include "platform/Canvas.h"
#include "platform/testing/DisplayLock.h"

// Xlib last: its macros clash with names above.
#include "../window/X11PixelsSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>

namespace
{

using namespace SelectorTest;

class WindowServices : public VX::LDefaultApplicationServices
{
public:
    std::int32_t GetTimeMs() override { return 100000; }
    double GetSecondsSinceStart() override { return 100.0; }
    void GetSystemFont(VX::String& face, float& size, std::int32_t& style) override
    {
        face = VX::String(L"DejaVu Sans");
        size = 9.0f * static_cast<float>(SkinScale());
        style = 0;
    }
};

class SelectorWindow : public ControlTest::FactoryFixture, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display || !(injector = XOpenDisplay(nullptr)))
            GTEST_SKIP() << "no X server";
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(injector, &event, &error, &major, &minor)) << "the server lacks XTest";
        lock = std::make_unique<VX::Platform::Testing::DisplayLock>();
        VX::Platform::WindowStatus status = VX::Platform::WindowStatus::Ok;
        system = VX::Platform::WindowSystem::Open(status);
        ASSERT_NE(system, nullptr) << VX::Platform::WindowStatusText(status);
        FactoryFixture::SetUp();
        ASSERT_EQ(VX::RegisterStandardControls(*m_factory), S_OK);
        ASSERT_EQ(VX::RegisterControlBaseClasses(*m_factory), S_OK);
        ASSERT_TRUE(VX::RegisterSelectorControlClasses());
        std::size_t count = 0;
        const VX::LFrameworkApp::ControlClass* classes = VX::LApplication::GetEditorControlClasses(count);
        for (std::size_t i = 0; i < count; ++i)
            m_factory->RegisterControlCreateFunction(VX::String(classes[i].name), classes[i].create);
        SkinScale() = GetParam();
    }
    void TearDown() override
    {
        SkinScale() = 1;
        if (injector)
        {
            XTestFakeButtonEvent(injector, 1, False, CurrentTime);
            XCloseDisplay(injector);
        }
        VX::OSWindow::DestroyAllWindows();
        tree = nullptr;
        system.reset();
        if (m_skin)
            FactoryFixture::TearDown();
    }

    RCPtr<VX::LControl> Find(const std::string& path) const
    {
        RCPtr<VX::LControl> control = tree;
        std::size_t from = 0;
        while (control && from <= path.size())
        {
            const std::size_t to = std::min(path.find('/', from), path.size());
            control = control->FindChildControl(W(path.substr(from, to - from)));
            from = to + 1;
        }
        return control;
    }
    void ClickAt(const std::string& path)
    {
        const VX::RectT<double> at = Find(path)->GetRootRect();
        const VX::Platform::Point screen = window->GetPlatformWindow()->ClientToScreen(
            {static_cast<int>(at.x + at.width / 2), static_cast<int>(at.y + at.height / 2)});
        XTestFakeMotionEvent(injector, DefaultScreen(injector), screen.x, screen.y, CurrentTime);
        Deliver();
        XTestFakeButtonEvent(injector, 1, True, CurrentTime);
        Deliver();
        XTestFakeButtonEvent(injector, 1, False, CurrentTime);
        Deliver();
    }
    void Deliver()
    {
        XSync(injector, False);
        system->GetPointerPosition();
        system->RunPending();
    }
    bool RunUntil(const std::function<bool()>& done)
    {
        return OSWindowTest::RunUntil(*system, done, [this](int count) { return application.ProcessIdle(count == 0); });
    }
    std::vector<std::uint32_t> ReadWindow(int width, int height, int left = 0, int top = 0)
    {
        system->GetPointerPosition();
        const auto xid = static_cast<::Window>(window->GetPlatformWindow()->GetNativeHandle());
        return OSWindowTest::ReadX11Pixels(injector, xid, left, top, width, height);
    }

    Display* injector = nullptr;
    std::unique_ptr<VX::Platform::Testing::DisplayLock> lock;
    std::unique_ptr<VX::Platform::WindowSystem> system;
    WindowServices services;
    VX::AppServices::ScopedServices scope{services};
    OSWindowTest::FakeApplication application;
    VX::RootWindowApplication::Scoped rootApplication{application};
    VX::OSWindowApplication::Scoped windowApplication{application};
    VX::OSWindow* window = nullptr;
    RCPtr<VX::LControl> tree;
};

TEST_P(SelectorWindow, the_open_palette_beside_a_note_selector_takes_clicks_and_shows_the_colours)
{
    const int scale = GetParam();
    const int width = 400 * scale;
    const int height = 300 * scale;
    Load(SelectorSkin(), SelectorStrings());
    VX::Platform::WindowOptions options;
    options.title = "Selectors";
    options.className = "VXFrameworkWindow";
    options.rect = {40, 40, width, height};
    window = VX::OSWindow::Create(*system, options);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->CreateRenderer(VX::RendererTypeGdiPlus), S_OK);
    m_factory->CreateTopLevelControl(W("root"), tree);
    ASSERT_TRUE(tree);
    ASSERT_EQ(window->GetRootWindow()->SetRootControl(tree), S_OK);
    window->Show(static_cast<std::int32_t>(VX::Platform::ShowCommand::ShowNormal));
    ASSERT_TRUE(RunUntil([&] {
        const std::vector<std::uint32_t> corner = ReadWindow(1, 1, width - 2, height - 2);
        return !corner.empty() && corner[0] == 0xFFFFFFFFu;
    })) << "never painted";

    const RCPtr<VX::LColorSelectorComboView> selector(
        dynamic_cast<VX::LColorSelectorComboView*>(Find("colors").Get()));
    const RCPtr<VX::LMidiNoteSelector> note(dynamic_cast<VX::LMidiNoteSelector*>(Find("note").Get()));
    ASSERT_TRUE(selector && note);
    note->SetNormalizedValue(note->PositionFromValue(59));
    ClickAt("note/numericUpDown/buttonUp");
    EXPECT_EQ(VX::WholeValueOf(*note), 60);
    EXPECT_EQ(Utf8(Find("note/noteNameLabel")->GetText()) + Utf8(Find("note/octaveNameLabel")->GetText()), "C4");

    ClickAt("colors");
    ASSERT_TRUE(selector->IsDropDownOpen());
    ClickAt("colors/view/color7");
    EXPECT_EQ(selector->ValueFromPosition(selector->GetNormalizedValue()), 0x0B64B4);
    EXPECT_EQ(Utf8(Find("colors/view/colorTextBox")->GetText()), "0B64B4");

    window->GetRootWindow()->RepaintNow();
    int passes = 0;
    RunUntil([&] { return ++passes > 20; });
    const std::vector<std::uint32_t> pixels = ReadWindow(width, height);
    ASSERT_EQ(pixels.size(), std::size_t(width) * std::size_t(height));
    for (int i = 0; i < 16; ++i)
    {
        const VX::RectT<double> at = Find("colors/view/color" + std::to_string(i + 1))->GetRootRect();
        const std::uint32_t pixel = pixels[std::size_t(at.y + at.height / 2) * std::size_t(width) +
                                           std::size_t(at.x + at.width / 2)];
        // The button's glass lightens the colour a little, never by more than 0x10 a channel.
        for (int shift : {16, 8, 0})
        {
            const int drawn = static_cast<int>((pixel >> shift) & 0xFF);
            const int colour = static_cast<int>((VX::LColorPaletteView::Palette[i] >> shift) & 0xFF);
            EXPECT_GE(drawn, colour) << "color" << i + 1;
            EXPECT_LE(drawn - colour, 16) << "color" << i + 1;
        }
    }
    if (const char* folder = std::getenv("VX_SCREENSHOT_DIR"))
        EXPECT_TRUE(VX::Platform::PixelSurface::FromStraight(pixels.data(), width, height, width * 4)
                        ->WritePng(std::string(folder) + "/selectors-" + std::to_string(96 * scale) + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Densities, SelectorWindow, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(96 * info.param); });

} // namespace
