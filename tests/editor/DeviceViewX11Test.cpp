// The program bank in the running editor on a real X server (Xvfb in the test run): a program
// sent to slot 3 by an XTest click and brought back by another, the success boxes answered by
// keys typed into them. Skipped when no server can be reached.
#include "EditorWindowSupport.h"

#include "platform/testing/DisplayLock.h"

// Xlib last: its macros clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>

namespace EditorWindowTest
{
namespace
{

using namespace VX;

// Runs the base fixture's simulated device, test skin and options, but sets aside its in-process
// display so that the editor opens real windows. The injector is the test's own connection to the
// server: input is sent and window state is read through it, apart from the objects of the editor.
class EditorOnX11 : public EditorWindow
{
protected:
    void SetUp() override
    {
        // An unset and an empty DISPLAY both skip. SetUp then ends before the base fixture is
        // prepared, which TearDown has to allow for.
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name)
            GTEST_SKIP() << "no X server";
        // Before the first connection: the lock may choose the server.
        lock.emplace();
        // A null name makes Xlib read DISPLAY, so the lock above has to be taken first for both to
        // mean the same server.
        if (!(injector = XOpenDisplay(nullptr)))
            GTEST_SKIP() << "no X server";
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(injector, &event, &error, &major, &minor)) << "the server lacks XTest";
        EditorWindow::SetUp();
        // This has to follow the base SetUp, which installs the factory of the in-process display.
        // The call takes that factory out and hands it back, to be kept for TearDown.
        m_previousFactory = Platform::WindowSystem::InstallFactory(nullptr);
    }
    void TearDown() override
    {
        // A null injector means that SetUp skipped before the base SetUp ran, so there is nothing
        // of the base to undo.
        if (!injector)
            return;
        // The button state lives in the server, not in this connection. A release sent here keeps
        // a test that stopped halfway from leaving button 1 down for whoever uses the server next.
        XTestFakeButtonEvent(injector, 1, False, CurrentTime);
        XCloseDisplay(injector);
        // The in-process display's factory goes back first, so the base TearDown finds the state
        // that its own SetUp left.
        Platform::WindowSystem::InstallFactory(std::move(m_previousFactory));
        EditorWindow::TearDown();
    }

    // The step runs on the editor's UI thread every few milliseconds, in whatever loop is
    // running (the wait for the controller, a box), until the program ends.
    int RunPolling(std::function<void(LApplication&)> step)
    {
        // The timer starts inside the callback that creates the application, because the window
        // system is first at hand there. The step is captured by value, since the timer keeps its
        // own copy.
        return RunFrameworkApplication(
            m_options, [step](const auto& factory, const auto& strings, const String& commandLine, auto* system) {
                system->StartTimer(10, [step] {
                    // Ticks that come before the application or its main window exists are
                    // dropped, so a step may use the main window without checking it.
                    if (const RCPtr<LApplication> running = GetEditorApplication(); running && running->GetMainWindow())
                        step(*running);
                });
                return RCPtr<LApplicationBaseCore>(LApplication::New(factory, strings, commandLine, system).Get());
            });
    }

    ::Window Xid(LApplication& application)
    {
        return static_cast<::Window>(application.GetMainWindow()->GetPlatformWindow()->GetNativeHandle());
    }
    bool Viewable(::Window xid)
    {
        // The call returns zero when it fails, which counts as not viewable. IsViewable also needs
        // every ancestor to be mapped, so it says more than that the window itself was mapped.
        XWindowAttributes attributes{};
        return XGetWindowAttributes(injector, xid, &attributes) && attributes.map_state == IsViewable;
    }
    void Click(LApplication& application, const char* button)
    {
        const RCPtr<LControl> control = Find(application, {"viewDevice", "programBankPanel", button});
        ASSERT_TRUE(control) << button;
        // The middle of the control is taken in root coordinates, cut to whole pixels and turned
        // into screen coordinates. A control at x 10 with width 40 is hit at client x 30.
        const RectT<double> at = control->GetRootRect();
        const Platform::Point screen = application.GetMainWindow()->GetPlatformWindow()->ClientToScreen(
            {static_cast<int>(at.x + at.width / 2), static_cast<int>(at.y + at.height / 2)});
        // An XTest button event carries no position and lands wherever the pointer is, so the
        // motion has to come before the press.
        XTestFakeMotionEvent(injector, DefaultScreen(injector), screen.x, screen.y, CurrentTime);
        XTestFakeButtonEvent(injector, 1, True, CurrentTime);
        XTestFakeButtonEvent(injector, 1, False, CurrentTime);
        // Xlib buffers requests. Without the flush the click could stay in this process until some
        // later call empties the buffer.
        XFlush(injector);
    }
    // The title of the focused message box, once one has the focus; empty before.
    std::string FocusedBoxTitle()
    {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(injector, &focus, &revert);
        // None and PointerRoot are special values and not windows, so asking for their properties
        // would raise an X error.
        if (focus == None || focus == PointerRoot)
            return {};
        XClassHint hint{};
        if (!XGetClassHint(injector, focus, &hint))
            return {};
        const bool isBox = std::string(hint.res_class) == "VXMessageBox";
        // Xlib allocated both strings, so they are freed whether or not the window is a box. The
        // class was compared before that.
        XFree(hint.res_name);
        XFree(hint.res_class);
        char* title = nullptr;
        // The title is fetched only for a box. A box without a name gives the same empty answer as
        // no box, and the caller tries again on a later tick.
        if (!isBox || !XFetchName(injector, focus, &title) || !title)
            return {};
        std::string text = title;
        XFree(title);
        return text;
    }
    void PressReturn()
    {
        // Key codes depend on the server's keyboard mapping, so the code for Return is looked up
        // and not written down.
        const ::KeyCode code = XKeysymToKeycode(injector, XK_Return);
        XTestFakeKeyEvent(injector, code, True, CurrentTime);
        XTestFakeKeyEvent(injector, code, False, CurrentTime);
        XFlush(injector);
    }

    Display* injector = nullptr;
    // Held until the fixture object is destroyed, which is after TearDown has closed the injector.
    std::optional<Platform::Testing::DisplayLock> lock;
    Platform::WindowSystem::Factory m_previousFactory;
};

// The timer drives a small state machine: each tick looks at the current stage and returns at once
// if what it waits for has not happened. It cannot be a straight sequence, because the message box
// runs its own loop while the test has to type into it.
TEST_F(EditorOnX11, clicks_on_the_program_bank_send_a_program_to_slot_3_and_get_it_back)
{
    enum class Stage { Start, Sending, SendBox, Getting, GetBox, Done };
    Stage stage = Stage::Start;
    Block sent{}, edited{}, afterGet{}, slot3{};
    std::string sendCaption, getCaption, sendExpected, getExpected;
    // At 10 ms a tick, 2000 ticks give the whole exchange roughly 20 seconds before the run is
    // ended.
    int ticks = 0;
    const Block before3 = m_kestrel->GetProgram(3);

    const int status = RunPolling([&](LApplication& application) {
        Platform::WindowSystem& system = *application.GetWindowSystem();
        // a click that missed would leave the program running
        if (++ticks == 2000 && stage != Stage::Done)
            Exit();
        switch (stage)
        {
        case Stage::Start:
            // A click sent before the window is on the screen would miss it.
            if (!Viewable(Xid(application)))
                return;
            sendExpected = ToUtf8(GetAppString(String(L"LABEL_SEND_PRESET_SUCEESS_MSGBOX_CAPTION")));
            getExpected = ToUtf8(GetAppString(String(L"LABEL_GET_PRESET_SUCEESS_MSGBOX_CAPTION")));
            SetModelBlock(Pattern(30));
            // Read back from the model and not taken from Pattern(30), so the later comparisons
            // use what the model really holds.
            sent = ModelBlock();
            Click(application, "sendProgram3");
            stage = Stage::Sending;
            return;
        case Stage::Sending:
        case Stage::Getting:
            if (!system.IsMessageBoxOpen())
                return;
            // The title stays empty until the box has the focus, so Return is not typed into
            // another window.
            if (std::string title = FocusedBoxTitle(); !title.empty())
            {
                (stage == Stage::Sending ? sendCaption : getCaption) = title;
                PressReturn();
                // The stage changes with the key press, so Return is typed once and the next ticks
                // only wait for the box to close.
                stage = stage == Stage::Sending ? Stage::SendBox : Stage::GetBox;
            }
            return;
        case Stage::SendBox:
            if (system.IsMessageBoxOpen())
                return;
            slot3 = m_kestrel->GetProgram(3);
            // The model gets other contents before the get. Otherwise finding the sent block there
            // would not show that it came back from the slot.
            SetModelBlock(Pattern(90));
            edited = ModelBlock();
            Click(application, "getProgram3");
            stage = Stage::Getting;
            return;
        case Stage::GetBox:
            if (system.IsMessageBoxOpen())
                return;
            afterGet = ModelBlock();
            stage = Stage::Done;
            Exit();
            return;
        case Stage::Done:
            return;
        }
    });

    EXPECT_EQ(status, 0);
    // The tick limit also ends the run through Exit(), so the status alone does not show that
    // every stage was reached.
    ASSERT_EQ(stage, Stage::Done);
    // If the slot had held this block from the start, the next check would prove nothing.
    EXPECT_NE(sent, before3);
    EXPECT_EQ(slot3, sent);
    EXPECT_NE(edited, sent);
    EXPECT_EQ(afterGet, sent);
    // Two missing captions would compare equal, so the expected one must not be empty.
    EXPECT_FALSE(sendExpected.empty());
    EXPECT_EQ(sendCaption, sendExpected);
    EXPECT_EQ(getCaption, getExpected);
}

} // namespace
} // namespace EditorWindowTest
