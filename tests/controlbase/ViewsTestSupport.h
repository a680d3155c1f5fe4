#pragma once
// Shared by the tests of removal, context menus, tool tips, scroll views, panels, labels and
// dialogs: a factory with the standard controls and the control base's own classes registered,
// one skin that declares them, a window with a fake operating-system side, and a clock the test
// moves.

#include "ControlTestSupport.h"
#include "RootWindowSupport.h"

#include "framework/controlbase/ControlBaseClasses.h"
#include "framework/controlbase/LRootWindow.h"
#include "framework/controls/StandardControlClasses.h"
#include "framework/core/NotificationDistributor.h"
#include "framework/render/ApplicationServices.h"
#include "framework/render/testing/RecordingRenderer.h"

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace ViewsTest
{

using ControlTest::Utf8;
using ControlTest::W;

// Time stands still until the test moves it, one millisecond counter for both clocks; text is 8
// pixels a character.
class ViewServices : public VX::LDefaultApplicationServices
{
public:
    std::int32_t GetTimeMs() override { return static_cast<std::int32_t>(now); }
    double GetSecondsSinceStart() override
    {
        return secondsFromPlatform ? LDefaultApplicationServices::GetSecondsSinceStart() : now / 1000.0;
    }
    VX::ConstRCPtr<VX::LMeasurementRenderer> GetRenderer() override { return renderer; }
    void GetSystemFont(VX::String& face, float& size, std::int32_t& style) override
    {
        face = W("Views Test Face");
        size = 9.0f;
        style = 0;
    }

    std::uint32_t now = 100000;
    // Seconds as the program reads them, from the platform's clock (a test's manual clock).
    bool secondsFromPlatform = false;
    VX::RCPtr<VX::Testing::LRecordingRenderer> renderer = VX::Testing::LRecordingRenderer::Create();
};

// Hears the notifications it is told to on any distributor: "sender:NAME".
class Ear : public VX::LNotificationClient
{
public:
    static VX::RCPtr<Ear> Create() { return VX::RCPtr<Ear>(new Ear); }

    void Listen(VX::LNotificationDistributor& sender, const wchar_t* name)
    {
        RegisterNotification(VX::ConstRCPtr<VX::LNotificationDistributor>(&sender), name);
    }
    VXRESULT OnNotification(const VX::RCPtr<VX::LNotificationDistributor>& sender,
                            const VX::RCPtr<VX::LNotification>& notification) override
    {
        auto* control = dynamic_cast<VX::LControl*>(sender.Get());
        heard.push_back((control ? Utf8(control->GetName()) : std::string(sender ? "window" : "-")) + ":" +
                        Utf8(VX::String(notification->GetIdentifier())));
        if (onHeard)
            onHeard(sender.Get(), notification.Get());
        return S_OK;
    }
    std::string Take()
    {
        std::string text;
        for (const std::string& entry : heard)
            text += (text.empty() ? "" : " ") + entry;
        heard.clear();
        return text;
    }

    std::vector<std::string> heard;
    std::function<void(VX::LNotificationDistributor*, VX::LNotification*)> onHeard;

private:
    Ear() = default;
};

// A factory with "Framework.*" classes of the control base and the standard controls, the
// test classes, and a 400 x 300 window whose pointer the test sets.
class ViewsFixture : public ControlTest::FactoryFixture
{
protected:
    void SetUp() override
    {
        FactoryFixture::SetUp();
        ASSERT_EQ(VX::RegisterStandardControls(*m_factory), S_OK);
        ASSERT_EQ(VX::RegisterControlBaseClasses(*m_factory), S_OK);
        osWindow.client = VX::Rect(0, 0, 400, 300);
        osWindow.pointer = VX::Point(0, 0);
    }
    void TearDown() override
    {
        ear->onHeard = nullptr;
        ear->UnregisterAll();
        if (window)
        {
            window->SetRootControl(nullptr);
            window->ReleaseInternalReferences();
        }
        root = nullptr;
        window = nullptr;
        FactoryFixture::TearDown();
    }

    // The named top-level control of the skin in the window, laid out.
    void Open(const char* name)
    {
        root = Create(name);
        ASSERT_TRUE(root);
        window->SetRootControl(root);
        root->UpdateLayout();
    }

    // "a/b/c" below the root.
    template <class C = VX::LControl>
    VX::RCPtr<C> Find(const std::string& path) const
    {
        VX::RCPtr<VX::LControl> control = root;
        std::istringstream parts(path);
        std::string name;
        while (control && std::getline(parts, name, '/'))
            control = control->FindChildControl(W(name));
        return VX::RCPtr<C>(dynamic_cast<C*>(control.Get()));
    }

    // One idle pass of the window: its queue, then "NID_IDLE".
    void Idle() { window->ProcessQueues(true); }

    ViewServices services;
    VX::AppServices::ScopedServices scope{services};
    RootWindowTest::FakeWindow osWindow;
    VX::RCPtr<VX::LRootWindow> window = VX::LRootWindow::Create(services.renderer, &osWindow);
    RootWindowTest::PointerDriver pointer{osWindow, window};
    VX::RCPtr<ControlTest::RecordingControl> root;
    VX::RCPtr<Ear> ear = Ear::Create();
};

} // namespace ViewsTest
