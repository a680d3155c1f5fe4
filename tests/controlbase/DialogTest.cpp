// Dialogs run modally on the in-process window system: each standard button ends the loop with
// its code, listeners can keep the dialog open, a focused control that refuses to let go keeps
// it open on OK, Return is OK and Escape the close box, the close box closes with Cancel, and
// code can close a dialog without buttons.

#include "ViewsTestSupport.h"

#include "framework/controlbase/LDialog.h"
#include "platform/WindowSystem.h"
#include "platform/testing/FakeDisplay.h"

#include <memory>

namespace
{

using namespace ViewsTest;
using VX::LControl;
using VX::LDialog;
using VX::RCPtr;

class CountingDialog : public LDialog
{
public:
    using LDialog::LDialog;
    // Counts calls instead of setting a flag, so a second close of the same dialog would show up
    // as 2 where the tests expect 1.
    void OnClosed() override { ++closed; }
    int closed = 0;
};

// Holds the focus while told to.
class StubbornControl : public ControlTest::RecordingControl
{
public:
    using RecordingControl::RecordingControl;
    // Asks the switch on every call, so a test can make the control let go again in the middle of
    // a modal loop without touching the control itself.
    bool CanLoseFocus() override { return !Stubborn(); }
    // One switch for all instances, because the factory creates the control from the skin. It
    // outlives a test, so the fixture resets it both before and after each one.
    static bool& Stubborn()
    {
        static bool stubborn = false;
        return stubborn;
    }
};

// The button names matter: they are what GetButtonResult maps to codes, and buttonHelp is there as
// a name that has none. The second dialog, "bare", has no children at all, so it can only be
// closed by key, close box or code.
const char* const Skin = R"(<R><Application Name="Product"><Skins><Skin Name="Only">
<SubControl Class="Test.Dialog" Name="dialog" XSizeAbs="300" YSizeAbs="100">
 <SubControl Class="Test.Stubborn" Name="field" TabStop="1" XSizeAbs="100" YSizeAbs="20"/>
 <SubControl Class="Test.Control" Name="buttonOK" TabStop="2" YPositionAbs="30" XSizeAbs="30" YSizeAbs="20"/>
 <SubControl Class="Test.Control" Name="buttonClose" YPositionAbs="30" XPositionAbs="30" XSizeAbs="30" YSizeAbs="20"/>
 <SubControl Class="Test.Control" Name="buttonCancel" YPositionAbs="30" XPositionAbs="60" XSizeAbs="30" YSizeAbs="20"/>
 <SubControl Class="Test.Control" Name="buttonAbort" YPositionAbs="30" XPositionAbs="90" XSizeAbs="30" YSizeAbs="20"/>
 <SubControl Class="Test.Control" Name="buttonRetry" YPositionAbs="30" XPositionAbs="120" XSizeAbs="30" YSizeAbs="20"/>
 <SubControl Class="Test.Control" Name="buttonIgnore" YPositionAbs="30" XPositionAbs="150" XSizeAbs="30" YSizeAbs="20"/>
 <SubControl Class="Test.Control" Name="buttonYes" YPositionAbs="30" XPositionAbs="180" XSizeAbs="30" YSizeAbs="20"/>
 <SubControl Class="Test.Control" Name="buttonNo" YPositionAbs="30" XPositionAbs="210" XSizeAbs="30" YSizeAbs="20"/>
 <SubControl Class="Test.Control" Name="buttonHelp" YPositionAbs="30" XPositionAbs="240" XSizeAbs="30" YSizeAbs="20"/>
</SubControl>
<SubControl Class="Test.Dialog" Name="bare" XSizeAbs="100" YSizeAbs="100"/>
</Skin></Skins></Application></R>)";

// Opens the control in a window of the in-process window system and runs its modal loop; the
// window's idle passes are the root window's queues, its close box the root window's close
// request. What the user does comes from steps run once the loop waits.
class InProcessRunner : public VX::IModalRunner, public VX::Platform::IWindowEvents
{
public:
    // Returns the code that ended the loop, or -1 if the window could not be created; in that case
    // the steps stay queued and ranModal stays false.
    std::int32_t RunModal(const VX::ConstRCPtr<LControl>& control) override
    {
        VX::Platform::WindowOptions options;
        options.kind = VX::Platform::WindowKind::Dialog;
        options.rect = VX::Platform::Rect{100, 100, 300, 100};
        if (system->CreateWindow(options, *this, osWindow) != VX::Platform::WindowStatus::Ok)
            return -1;
        // Both pointers are set before the root window is created with these services, because
        // EndModal goes through them.
        services.system = system.get();
        services.window = osWindow.get();
        root = VX::LRootWindow::Create(renderer, &services);
        root->SetRootControl(control);
        // All steps are scripted on the display before the loop starts, since system->RunModal
        // does not return until the dialog has ended. Each lambda holds its own copy of the step.
        for (auto& step : steps)
        {
            display.Then();
            // Posted as a task, as input arrives: the loop goes idle again afterwards.
            display.Call([this, step] { system->Post([this, step] { step(*osWindow); }); });
        }
        // The scripted lambdas own copies, so the list can be emptied here; otherwise a second
        // DoModal in the same test would replay the first one's steps.
        steps.clear();
        const int result = system->RunModal(*osWindow);
        ranModal = true;
        // The dialog is detached first, because it outlives this call and the tests still query
        // it. Then the root lets go, and only then does the window it was drawn in go away.
        root->SetRootControl(nullptr);
        root->ReleaseInternalReferences();
        root = nullptr;
        osWindow.reset();
        return result;
    }

    // Only the first pass of an idle round (count 0) hands true to ProcessQueues. Without a root,
    // before or after the loop, there is nothing to do and the answer is false.
    bool OnKickIdle(int count) override { return root && root->ProcessQueues(count == 0); }
    void OnCloseRequest() override
    {
        if (root)
            root->RequestClose();
    }

    struct Services : RootWindowTest::FakeWindow
    {
        // The way out of the loop: the result passed here is what system->RunModal returns, and so
        // what RunModal hands back to DoModal.
        VXRESULT EndModal(std::int32_t result) override
        {
            return system->EndModal(*window, result) ? S_OK : E_FAIL;
        }
        VX::Platform::WindowSystem* system = nullptr;
        VX::Platform::Window* window = nullptr;
    };

    // The order of these members matters: they are destroyed in reverse, so the root goes before
    // the window, the window before the system, and the system before the display that made it.
    VX::Platform::Testing::FakeDisplay display;
    std::unique_ptr<VX::Platform::WindowSystem> system = display.CreateSystem();
    std::unique_ptr<VX::Platform::Window> osWindow;
    Services services;
    VX::RCPtr<VX::Testing::LRecordingRenderer> renderer = VX::Testing::LRecordingRenderer::Create();
    VX::RCPtr<VX::LRootWindow> root;
    std::vector<std::function<void(VX::Platform::Window&)>> steps;
    bool ranModal = false;
};

class Dialogs : public ViewsFixture
{
protected:
    void SetUp() override
    {
        ViewsFixture::SetUp();
        // The registered names are the Class attributes used in Skin, so a change to one needs the
        // same change in the other.
        m_factory->RegisterControlCreateFunction(L"Test.Dialog", &VX::CreateControlOf<CountingDialog>);
        m_factory->RegisterControlCreateFunction(L"Test.Stubborn", &VX::CreateControlOf<StubbornControl>);
        StubbornControl::Stubborn() = false;
        Load(Skin);
    }
    void TearDown() override
    {
        StubbornControl::Stubborn() = false;
        ViewsFixture::TearDown();
    }

    // Returns null if the factory produced nothing or a control of another type, so callers that
    // go on to use the dialog depend on the skin having that name. Both notifications are heard
    // from the start, which lets a test check their order with ear->Take().
    RCPtr<CountingDialog> MakeDialog(const char* name = "dialog")
    {
        VX::RCPtr<LControl> control;
        m_factory->CreateTopLevelControl(W(name), control);
        const RCPtr<CountingDialog> dialog(dynamic_cast<CountingDialog*>(control.Get()));
        if (dialog)
        {
            ear->Listen(*dialog, L"NID_DIALOG_CLOSING");
            ear->Listen(*dialog, L"NID_DIALOG_CLOSED");
        }
        return dialog;
    }
    // A left click on the dialog's child, as its input handling announces it.
    static void Click(LControl& dialog, const char* name)
    {
        const RCPtr<LControl> button = dialog.FindChildControl(W(name));
        // A failure here returns from Click only; the step that called it carries on.
        ASSERT_TRUE(button) << name;
        button->LeftClick(VX::LMouseButtonParam::Create(VX::LMouseButtonParam::Left, VX::Point(2, 2), 0, 0, 0, 0));
    }

    InProcessRunner runner;
    // Declared after runner, so it is destroyed first and the runner is never left installed once
    // it is gone.
    VX::ModalRunner::Scoped installed{runner};
};

TEST_F(Dialogs, each_standard_button_ends_the_modal_loop_with_its_code)
{
    // OK and Close share code 1, while the window's close box gives 2, the code of Cancel.
    const std::pair<const char*, std::int32_t> buttons[] = {
        {"buttonOK", 1},    {"buttonClose", 1}, {"buttonCancel", 2}, {"buttonAbort", 3},
        {"buttonRetry", 4}, {"buttonIgnore", 5}, {"buttonYes", 6},   {"buttonNo", 7},
    };
    for (const auto& [name, code] : buttons)
    {
        const RCPtr<CountingDialog> dialog = MakeDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(LDialog::GetButtonResult(W(name)), code);
        // The step has its own copy of the name pointer and refers to the rest. That holds because
        // DoModal runs it before this pass of the loop ends.
        runner.steps.push_back([&, name = name](VX::Platform::Window&) {
            Click(*dialog, "buttonHelp"); // not a standard button: nothing happens
            Click(*dialog, name);
        });
        EXPECT_EQ(dialog->DoModal(), code) << name;
        EXPECT_EQ(dialog->GetResult(), code) << name;
        EXPECT_EQ(dialog->closed, 1) << name;
        EXPECT_EQ(ear->Take(), "dialog:NID_DIALOG_CLOSING dialog:NID_DIALOG_CLOSED") << name;
        // Stops listening before the dialog is destroyed; the next pass registers on a new dialog.
        ear->UnregisterAll();
        dialog->Destroy();
    }
    EXPECT_TRUE(runner.ranModal);
}

TEST_F(Dialogs, a_listener_that_cancels_the_close_keeps_the_loop_running)
{
    const RCPtr<CountingDialog> dialog = MakeDialog();
    int refusals = 1;
    ear->onHeard = [&](VX::LNotificationDistributor*, VX::LNotification* notification) {
        // Only a notification that carries cancel arguments can be refused. With refusals at 1,
        // the first closing is cancelled and the count drops to 0, so the second goes through.
        if (const auto args = notification->GetPayloadAs<VX::LCancelArgs>(); args && refusals > 0)
        {
            args->Cancel = true;
            --refusals;
        }
    };
    runner.steps.push_back([&](VX::Platform::Window&) {
        Click(*dialog, "buttonYes");
        EXPECT_EQ(dialog->GetResult(), 6) << "kept although the close was refused";
        EXPECT_EQ(dialog->closed, 0);
    });
    // This step only gets its turn if the loop survived the refused close. Had Yes ended it,
    // DoModal would have returned 6, not 7.
    runner.steps.push_back([&](VX::Platform::Window&) { Click(*dialog, "buttonNo"); });
    EXPECT_EQ(dialog->DoModal(), 7);
    EXPECT_EQ(ear->Take(), "dialog:NID_DIALOG_CLOSING dialog:NID_DIALOG_CLOSING dialog:NID_DIALOG_CLOSED");
    EXPECT_EQ(dialog->closed, 1);
    dialog->Destroy();
}

TEST_F(Dialogs, ok_waits_for_a_focused_control_that_refuses_to_let_go)
{
    const RCPtr<CountingDialog> dialog = MakeDialog();
    runner.steps.push_back([&](VX::Platform::Window&) {
        dialog->FindChildControl(W("field"))->SetFocus(true);
        // Set after the field has the focus, so that the first OK finds a focused control that
        // will not give it up. Take empties the record, so the check after the loop sees the
        // second click alone.
        StubbornControl::Stubborn() = true;
        Click(*dialog, "buttonOK");
        EXPECT_EQ(ear->Take(), "") << "not even asked";
        StubbornControl::Stubborn() = false;
        Click(*dialog, "buttonOK");
    });
    EXPECT_EQ(dialog->DoModal(), 1);
    EXPECT_EQ(ear->Take(), "dialog:NID_DIALOG_CLOSING dialog:NID_DIALOG_CLOSED");
    dialog->Destroy();
}

TEST_F(Dialogs, return_acts_as_ok_and_escape_as_the_close_box)
{
    // Goes through runner.root, which exists only while RunModal is running, so this may be called
    // only from within a step.
    const auto press = [&](std::uint32_t virtualKey) {
        runner.root->DispatchKey(VX::LKeyParam::Create(VX::KeyCode::FromVirtualKey(virtualKey, true, 0, 0), 1));
    };
    const RCPtr<CountingDialog> dialog = MakeDialog();
    runner.steps.push_back([&](VX::Platform::Window&) {
        dialog->FindChildControl(W("field"))->SetFocus(true);
        press(0x41); // not one of the dialog's keys
        StubbornControl::Stubborn() = true;
        press(0x0D);
        EXPECT_EQ(ear->Take(), "") << "OK waits for the focused control, by key as by click";
        StubbornControl::Stubborn() = false;
        press(0x0D);
    });
    EXPECT_EQ(dialog->DoModal(), 1);
    EXPECT_EQ(ear->Take(), "dialog:NID_DIALOG_CLOSING dialog:NID_DIALOG_CLOSED");
    // Return moves the focus from the field to the OK button, which is the move the stubborn field
    // had held up.
    EXPECT_TRUE(dialog->FindChildControl(W("buttonOK"))->HasFocus());
    dialog->Destroy();

    const RCPtr<CountingDialog> again = MakeDialog();
    runner.steps.push_back([&](VX::Platform::Window&) {
        again->FindChildControl(W("field"))->SetFocus(true);
        press(0x1B);
    });
    EXPECT_EQ(again->DoModal(), 2);
    again->Destroy();

    // Without an OK or Close button Return does nothing; Escape still closes, as the close box does.
    const RCPtr<CountingDialog> bare = MakeDialog("bare");
    runner.steps.push_back([&](VX::Platform::Window&) {
        // There is no child to focus, so the dialog itself takes the focus to receive the keys.
        bare->SetFocus(true);
        press(0x0D);
        EXPECT_EQ(bare->closed, 0);
        press(0x1B);
    });
    EXPECT_EQ(bare->DoModal(), 2);
    EXPECT_EQ(bare->closed, 1);
    bare->Destroy();
}

TEST_F(Dialogs, the_close_box_cancels_and_a_dialog_without_buttons_closes_from_code)
{
    const RCPtr<CountingDialog> dialog = MakeDialog();
    // The display's close reaches OnCloseRequest, which passes it to the root window as a close
    // request, and the dialog answers with 2.
    runner.steps.push_back([&](VX::Platform::Window& window) { runner.display.Close(window.GetId()); });
    EXPECT_EQ(dialog->DoModal(), 2);
    dialog->Destroy();

    const RCPtr<CountingDialog> bare = MakeDialog("bare");
    // The code given to Close comes back from DoModal unchanged, with no button involved.
    runner.steps.push_back([&](VX::Platform::Window&) { bare->Close(5); });
    EXPECT_EQ(bare->DoModal(), 5);
    EXPECT_EQ(bare->closed, 1);
    bare->Destroy();

    VX::ModalRunner::Install(nullptr);
    const RCPtr<CountingDialog> orphan = MakeDialog("bare");
    EXPECT_EQ(orphan->DoModal(), -1) << "no application to run it";
    orphan->Destroy();
    // Restores what the fixture installed, so that its scoped installation ends from the state it
    // set up.
    VX::ModalRunner::Install(&runner);
}

} // namespace
