#pragma once
// Shared by the tests that show skinned controls in an operating-system window on a real X
// server (Xvfb in the test run) and drive them by XTest: the factory with the standard controls,
// the window with its root control, the pointer, the loop and the pixels the server shows.
// Skipped when no server can be reached.

#include "../controlbase/ControlTestSupport.h"
#include "../window/OSWindowSupport.h"

#include "framework/controlbase/ControlBaseClasses.h"
#include "framework/controls/StandardControlClasses.h"
#include "framework/render/ApplicationServices.h"
#include "platform/testing/DisplayLock.h"

// Xlib last: its macros clash with names above.
#include "../window/X11PixelsSupport.h"

#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace X11WindowTest
{

// The application clock stands still unless the test moves it; text in DejaVu Sans.
class StillServices : public VX::LDefaultApplicationServices
{
public:
    std::int32_t GetTimeMs() override { return static_cast<std::int32_t>(now); }
    double GetSecondsSinceStart() override { return now / 1000.0; }
    void GetSystemFont(VX::String& face, float& size, std::int32_t& style) override
    {
        face = VX::String(L"DejaVu Sans");
        size = fontSize;
        style = 0;
    }

    std::uint32_t now = 100000;
    float fontSize = 9.0f;
};

class X11ControlWindow : public ControlTest::FactoryFixture
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no X server";
        // Before the first connection: the lock may choose the server.
        lock = std::make_unique<VX::Platform::Testing::DisplayLock>();
        if (!(injector = XOpenDisplay(nullptr)))
            GTEST_SKIP() << "no X server";
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(injector, &event, &error, &major, &minor)) << "the server lacks XTest";
        VX::Platform::WindowStatus status = VX::Platform::WindowStatus::Ok;
        system = VX::Platform::WindowSystem::Open(status);
        ASSERT_NE(system, nullptr) << VX::Platform::WindowStatusText(status);
        FactoryFixture::SetUp();
        factoryReady = true;
        ASSERT_EQ(VX::RegisterStandardControls(*m_factory), S_OK);
        ASSERT_EQ(VX::RegisterControlBaseClasses(*m_factory), S_OK);
    }
    void TearDown() override
    {
        if (injector)
        {
            XTestFakeButtonEvent(injector, 1, False, CurrentTime);
            XCloseDisplay(injector);
        }
        VX::OSWindow::DestroyAllWindows();
        tree = nullptr;
        system.reset();
        if (factoryReady)
            FactoryFixture::TearDown();
    }

    // The skin's top-level control as the root of a window at rect (screen coordinates), drawn by
    // the "GDI+" renderer and shown.
    void ShowWindow(const std::string& top, const char* title, const VX::Platform::Rect& rect)
    {
        VX::Platform::WindowOptions options;
        options.title = title;
        options.className = "VXFrameworkWindow";
        options.rect = rect;
        window = VX::OSWindow::Create(*system, options);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->CreateRenderer(VX::RendererTypeGdiPlus), S_OK);
        m_factory->CreateTopLevelControl(ControlTest::W(top), tree);
        ASSERT_TRUE(tree);
        ASSERT_EQ(window->GetRootWindow()->SetRootControl(tree), S_OK);
        window->Show(static_cast<std::int32_t>(VX::Platform::ShowCommand::ShowNormal));
    }

    // A control by its path below the window's root ("buttons/hover").
    VX::RCPtr<VX::LControl> FindPath(const std::string& path) const
    {
        VX::RCPtr<VX::LControl> control = tree;
        std::size_t from = 0;
        while (control && from <= path.size())
        {
            const std::size_t to = std::min(path.find('/', from), path.size());
            control = control->FindChildControl(ControlTest::W(path.substr(from, to - from)));
            from = to + 1;
        }
        return control;
    }
    // The centre of a control in the window's client coordinates.
    VX::Point CentreOfPath(const std::string& path) const
    {
        const VX::RectT<double> at = FindPath(path)->GetRootRect();
        return VX::Point(static_cast<std::int32_t>(at.x + at.width / 2), static_cast<std::int32_t>(at.y + at.height / 2));
    }

    // The pointer by XTest, in the window's client coordinates.
    void MovePointerTo(int x, int y)
    {
        const VX::Platform::Point screen = window->GetPlatformWindow()->ClientToScreen({x, y});
        XTestFakeMotionEvent(injector, DefaultScreen(injector), screen.x, screen.y, CurrentTime);
        Deliver();
    }
    void PressPointer(bool down)
    {
        XTestFakeButtonEvent(injector, 1, down ? True : False, CurrentTime);
        Deliver();
    }
    // What the server did with a fake event reaches the window's handlers.
    void Deliver()
    {
        XSync(injector, False);
        system->GetPointerPosition();
        system->RunPending();
    }

    // Runs the window's loop until done answers true (three seconds at most).
    bool RunLoopUntil(const std::function<bool()>& done)
    {
        return OSWindowTest::RunUntil(*system, done, [this](int count) { return application.ProcessIdle(count == 0); });
    }
    // Everything the test changed drawn and on the server.
    void Settle()
    {
        window->GetRootWindow()->RepaintNow();
        int passes = 0;
        RunLoopUntil([&] { return ++passes > 20; });
    }
    std::vector<std::uint32_t> ReadWindow(int left, int top, int width, int height)
    {
        system->GetPointerPosition(); // a round trip: what was presented is on the server
        const auto xid = static_cast<::Window>(window->GetPlatformWindow()->GetNativeHandle());
        return OSWindowTest::ReadX11Pixels(injector, xid, left, top, width, height);
    }

    Display* injector = nullptr;
    std::unique_ptr<VX::Platform::Testing::DisplayLock> lock;
    std::unique_ptr<VX::Platform::WindowSystem> system;
    StillServices services;
    VX::AppServices::ScopedServices scope{services};
    OSWindowTest::FakeApplication application;
    VX::RootWindowApplication::Scoped rootApplication{application};
    VX::OSWindowApplication::Scoped windowApplication{application};
    VX::OSWindow* window = nullptr;
    VX::RCPtr<VX::LControl> tree;
    bool factoryReady = false;
};

} // namespace X11WindowTest
