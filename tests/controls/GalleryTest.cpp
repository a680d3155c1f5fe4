// The gallery of the standard controls on a real X server (Xvfb in the test run): every exhibit's
// controls built from one skin through the factory, shown in an operating-system window drawn
// by the "GDI+" renderer, driven by XTest, and written to VX_SCREENSHOT_DIR as gallery.png.
// Skipped when no server can be reached.

#include "GallerySupport.h"

#include "../window/OSWindowSupport.h"
#include "../window/X11PixelsSupport.h"

#include "framework/controlbase/ControlBaseClasses.h"
#include "framework/controls/StandardControlClasses.h"
#include "framework/render/ApplicationServices.h"
#include "platform/Canvas.h"
#include "platform/testing/DisplayLock.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdlib>

namespace
{

using namespace VX;

constexpr int kWidth = 1220;
constexpr int kMargin = 12;
constexpr int kCaption = 20;
constexpr std::uint32_t kBack = 0xFFF3F4F6u;

// The application clock stands still unless a exhibit moves it; text in DejaVu Sans.
class GalleryServices : public LDefaultApplicationServices
{
public:
    std::int32_t GetTimeMs() override { return static_cast<std::int32_t>(now); }
    double GetSecondsSinceStart() override { return now / 1000.0; }
    void GetSystemFont(String& face, float& size, std::int32_t& style) override
    {
        face = String(L"DejaVu Sans");
        size = 9.0f;
        style = 0;
    }

    std::uint32_t now = 100000;
};

struct Cell
{
    const Gallery::Exhibit* exhibit;
    int x, y;
};

// Cells left to right in exhibit order, a caption over each, wrapping at the gallery's width.
std::vector<Cell> LayOut(int& height)
{
    std::vector<const Gallery::Exhibit*> exhibits;
    for (const Gallery::Exhibit& exhibit : Gallery::Exhibits())
        exhibits.push_back(&exhibit);
    std::sort(exhibits.begin(), exhibits.end(), [](auto* a, auto* b) { return a->order < b->order; });
    std::vector<Cell> cells;
    int x = kMargin, y = kMargin, rowHeight = 0;
    for (const Gallery::Exhibit* exhibit : exhibits)
    {
        if (exhibit->width <= 0)
        {
            cells.push_back({exhibit, 0, 0});
            continue;
        }
        if (x > kMargin && x + exhibit->width > kWidth - kMargin)
        {
            x = kMargin;
            y += rowHeight + kMargin;
            rowHeight = 0;
        }
        cells.push_back({exhibit, x, y});
        x += exhibit->width + kMargin;
        rowHeight = std::max(rowHeight, kCaption + exhibit->height);
    }
    height = y + rowHeight + kMargin;
    return cells;
}

class GalleryWindow : public ControlTest::FactoryFixture, public Gallery::Session
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display || !(injector = XOpenDisplay(nullptr)))
            GTEST_SKIP() << "no X server";
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(injector, &event, &error, &major, &minor)) << "the server lacks XTest";
        lock = std::make_unique<Platform::Testing::DisplayLock>();
        Platform::WindowStatus status = Platform::WindowStatus::Ok;
        system = Platform::WindowSystem::Open(status);
        ASSERT_NE(system, nullptr) << Platform::WindowStatusText(status);
        FactoryFixture::SetUp();
        ASSERT_EQ(RegisterStandardControls(*m_factory), S_OK);
        ASSERT_EQ(RegisterControlBaseClasses(*m_factory), S_OK);
    }
    void TearDown() override
    {
        if (injector)
        {
            XTestFakeButtonEvent(injector, 1, False, CurrentTime);
            XCloseDisplay(injector);
        }
        OSWindow::DestroyAllWindows();
        tree = nullptr;
        system.reset();
        if (m_skin)
            FactoryFixture::TearDown();
    }

    // ---- Gallery::Session
    RCPtr<LControl> Find(const std::string& path) override
    {
        RCPtr<LControl> control = tree;
        std::size_t from = 0;
        while (control && from <= path.size())
        {
            const std::size_t to = std::min(path.find('/', from), path.size());
            control = control->FindChildControl(ControlTest::W(path.substr(from, to - from)));
            from = to + 1;
        }
        return control;
    }
    void MovePointer(int x, int y) override
    {
        const Platform::Point screen = window->GetPlatformWindow()->ClientToScreen({x, y});
        XTestFakeMotionEvent(injector, DefaultScreen(injector), screen.x, screen.y, CurrentTime);
        Deliver();
    }
    void PressButton(bool down) override
    {
        XTestFakeButtonEvent(injector, 1, down ? True : False, CurrentTime);
        Deliver();
    }
    bool RunUntil(const std::function<bool()>& done) override
    {
        return OSWindowTest::RunUntil(*system, done, [this](int count) { return application.ProcessIdle(count == 0); });
    }
    void AdvanceClock(std::uint32_t ms) override { services.now += ms; }
    Point CentreOf(const std::string& path) override
    {
        const RectT<double> at = Find(path)->GetRootRect();
        return Point(static_cast<std::int32_t>(at.x + at.width / 2), static_cast<std::int32_t>(at.y + at.height / 2));
    }

    // What the server did with a fake event reaches the window's handlers.
    void Deliver()
    {
        XSync(injector, False);
        system->GetPointerPosition();
        system->RunPending();
    }

    std::vector<std::uint32_t> ReadWindow(int left, int top, int width, int height)
    {
        system->GetPointerPosition();
        const auto xid = static_cast<::Window>(window->GetPlatformWindow()->GetNativeHandle());
        return OSWindowTest::ReadX11Pixels(injector, xid, left, top, width, height);
    }

    Display* injector = nullptr;
    std::unique_ptr<Platform::Testing::DisplayLock> lock;
    std::unique_ptr<Platform::WindowSystem> system;
    GalleryServices services;
    AppServices::ScopedServices scope{services};
    OSWindowTest::FakeApplication application;
    RootWindowApplication::Scoped rootApplication{application};
    OSWindowApplication::Scoped windowApplication{application};
    OSWindow* window = nullptr;
    RCPtr<LControl> tree;
};

TEST_F(GalleryWindow, every_control_in_its_states_driven_by_the_pointer_and_saved_as_a_picture)
{
    int height = 0;
    const std::vector<Cell> cells = LayOut(height);
    ControlsTest::SkinBuilder skin;
    skin.LookList("GalleryBack", {{kBack}})
        .LookList("GalleryCell", {{kBack}})
        .LookList("GalleryCaption", {{kBack, 0, 0xFF3A4048u, 0.0f}});
    std::string controls = "<SubControl Class=\"Framework.Panel\" Name=\"gallery\" XSizeAbs=\"" + std::to_string(kWidth) +
                           "\" YSizeAbs=\"" + std::to_string(height) + "\"><Skin Name=\"gallery\" LookList=\"GalleryBack\"/>";
    std::string strings = "<Root>";
    std::string topLevel;
    for (const Cell& cell : cells)
    {
        const Gallery::Exhibit& exhibit = *cell.exhibit;
        if (exhibit.looks)
            exhibit.looks(skin);
        strings += exhibit.strings;
        topLevel += exhibit.topLevel;
        if (exhibit.width <= 0)
            continue;
        controls += Gallery::LabelXml(exhibit.name + "Caption", cell.x, cell.y, exhibit.width, kCaption - 2, "GalleryCaption");
        strings += Gallery::Texts("Framework.Panel", exhibit.name + "Caption", {{"LABEL", exhibit.caption}});
        controls += "<SubControl Class=\"Framework.Panel\" Name=\"" + exhibit.name + "\" XPositionAbs=\"" +
                    std::to_string(cell.x) + "\" YPositionAbs=\"" + std::to_string(cell.y + kCaption) +
                    "\" XSizeAbs=\"" + std::to_string(exhibit.width) + "\" YSizeAbs=\"" + std::to_string(exhibit.height) +
                    "\"><Skin Name=\"" + exhibit.name + "\" LookList=\"GalleryCell\"/>" + exhibit.controls + "</SubControl>";
    }
    skin.Controls(controls + "</SubControl>" + topLevel);
    Load(skin.Document(), strings + "</Root>");

    Platform::WindowOptions options;
    options.title = "Standard controls";
    options.className = "VXFrameworkWindow";
    options.rect = {20, 20, kWidth, height};
    window = OSWindow::Create(*system, options);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->CreateRenderer(RendererTypeGdiPlus), S_OK);
    m_factory->CreateTopLevelControl(ControlTest::W("gallery"), tree);
    ASSERT_TRUE(tree);
    ASSERT_EQ(window->GetRootWindow()->SetRootControl(tree), S_OK);
    window->Show(static_cast<std::int32_t>(Platform::ShowCommand::ShowNormal));
    const auto painted = [&] {
        const std::vector<std::uint32_t> corner = ReadWindow(2, height - 2, 1, 1);
        return !corner.empty() && corner[0] == kBack;
    };
    ASSERT_TRUE(RunUntil(painted)) << "never painted";

    for (const Cell& cell : cells)
        if (cell.exhibit->drive)
        {
            SCOPED_TRACE(cell.exhibit->name);
            cell.exhibit->drive(*this);
        }
    for (const Cell& cell : cells)
        if (cell.exhibit->hold)
        {
            SCOPED_TRACE(cell.exhibit->name);
            cell.exhibit->hold(*this);
        }
    for (const Cell& cell : cells)
        if (cell.exhibit->finish)
        {
            SCOPED_TRACE(cell.exhibit->name);
            cell.exhibit->finish(*this);
        }
    // Everything drawn that the drives changed.
    window->GetRootWindow()->RepaintNow();
    int passes = 0;
    RunUntil([&] { return ++passes > 20; });

    const std::vector<std::uint32_t> pixels = ReadWindow(0, 0, kWidth, height);
    ASSERT_EQ(pixels.size(), std::size_t(kWidth) * std::size_t(height));
    if (const char* folder = std::getenv("VX_SCREENSHOT_DIR"))
        EXPECT_TRUE(Platform::PixelSurface::FromStraight(pixels.data(), kWidth, height, kWidth * 4)
                        ->WritePng(std::string(folder) + "/gallery.png"));
}

} // namespace
