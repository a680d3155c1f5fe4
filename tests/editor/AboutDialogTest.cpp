// The About box: on its own, the version and legal notice replacing its labels' skin texts and
// its missing support button; in the running editor, the support site opened from the company
// logo only, a box naming the address when the desktop cannot open it, the hand over the logo,
// and the dialog's size, place and return to the main window.
#include "EditorWindowSupport.h"
#include "PanelTestSupport.h"

#include "editor/AboutDialog.h"
#include "framework/application/ApplicationBase.h"
#include "framework/controlbase/LLabel.h"
#include "platform/testing/FakeFileChoosers.h"

#include <filesystem>
#include <stdexcept>

namespace
{

using namespace PanelTest;

// Returns the skin text of one child control, placed and sized in absolute units inside its
// parent. The arguments go into the XML as they are, so a name or look list must not hold quotes
// or angle brackets.
std::string Piece(const char* cls, const char* name, int x, int y, int w, int h, const std::string& look)
{
    return std::string("<SubControl Class=\"") + cls + "\" Name=\"" + name + "\" XPositionAbs=\"" + std::to_string(x) +
           "\" YPositionAbs=\"" + std::to_string(y) + "\" XSizeAbs=\"" + std::to_string(w) + "\" YSizeAbs=\"" +
           std::to_string(h) + "\"><Skin Name=\"s\" LookList=\"" + look + "\"/></SubControl>";
}

// 300 x 120, centred on the active window; the support button lies exactly over the company logo.
std::string AboutBox(const char* productLabelClass, bool withButton, const std::string& look,
                     const std::string& name = "dialogAbout")
{
    // A relative position of 0.5 together with an anchor of 0.5 puts the middle of the box on the
    // middle of the active window. The support button repeats the rectangle 10, 10, 80, 40 of
    // companyLogo, so a click at (50, 30) lands on it, while (220, 30) falls inside productLogo,
    // which spans 150 to 290 across and 10 to 50 down.
    return "<SubControl Class=\"PresetEditor.DialogAbout\" Name=\"" + name + "\" XPositionToControl=\"Active Window\""
           " XPositionRel=\"0.5\" XPlacementAnchor=\"0.5\" YPositionToControl=\"Active Window\" YPositionRel=\"0.5\""
           " YPlacementAnchor=\"0.5\" XSizeAbs=\"300\" YSizeAbs=\"120\"><Skin Name=\"s\" LookList=\"" +
           look + "\"/>" + Piece("Framework.Label", "companyLogo", 10, 10, 80, 40, look) +
           Piece("Framework.Label", "productLogo", 150, 10, 140, 40, look) +
           Piece(productLabelClass, "labelProduct", 150, 60, 140, 20, look) +
           Piece("Framework.Label", "labelCopyright", 10, 90, 280, 20, look) +
           (withButton ? Piece("Framework.Button", "buttonSupport", 10, 10, 80, 40, look) : "") + "</SubControl>";
}

// A version label that cannot take a text.
class RefusingLabel : public VX::LLabel
{
public:
    using LLabel::LLabel;
    // Fails without passing the text on, so the label keeps what it showed before and the dialog
    // gets an error to react to.
    VXRESULT SetText(const VX::String&) override { return E_FAIL; }
};

// Creates the dialog outside the editor from a small skin of its own. The program values are
// swapped for recognisable ones during set-up and put back afterwards, so each text a label shows
// can be traced to either the program or the skin.
class AboutDialog : public TextBoxFixture
{
protected:
    void SetUp() override
    {
        TextBoxFixture::SetUp();
        // The tests read back the third value through labelProduct and the fourth through
        // labelCopyright.
        VX::Version::SetProgramValues({W("Maker"), W("Product"), W("2.3.4"), W("Notice of the program")});
        // The two names are those AboutBox writes as Class attributes; they must be known to the
        // factory before Make creates a dialog.
        m_factory->RegisterControlCreateFunction(L"PresetEditor.DialogAbout", &VX::CreateControlOf<VX::LAboutDlg>);
        m_factory->RegisterControlCreateFunction(L"Test.RefusingLabel", &VX::CreateControlOf<RefusingLabel>);
    }
    void TearDown() override
    {
        // The program values outlive the fixture, so the application's own are restored here;
        // otherwise later tests in the same process would see "2.3.4".
        VX::Version::SetProgramValues(VX::LApplication::GetVersionValues());
        TextBoxFixture::TearDown();
    }

    static std::string SkinTexts()
    {
        // A table's ID joins the dialog's class and the child's name with a bar. It does not
        // contain the dialog's own name, so the same two texts serve the three variants. They
        // differ from the program values on purpose: a label's text then tells which source won.
        return "<Root><StringTable ID=\"PresetEditor.DialogAbout|labelProduct\"><String ID=\"LABEL\">"
               "<Locale LCID=\"0x0409\">version from the skin</Locale></String></StringTable>"
               "<StringTable ID=\"PresetEditor.DialogAbout|labelCopyright\"><String ID=\"LABEL\">"
               "<Locale LCID=\"0x0409\">notice from the skin</Locale></String></StringTable></Root>";
    }
    // One skin holds the three variants.
    RCPtr<VX::LAboutDlg> Make(const char* name)
    {
        // Loads on the first call and reuses the skin afterwards. GoogleTest makes a new fixture
        // object for each test, so the flag starts false again in the next one.
        if (!m_loaded)
            Load(SkinBuilder()
                     .LookList("Back", {{0xFFFFFFFF}})
                     .Controls(AboutBox("Framework.Label", true, "Back", "plain") +
                               AboutBox("Test.RefusingLabel", true, "Back", "refusing") +
                               AboutBox("Framework.Label", false, "Back", "buttonless"))
                     .Document(),
                 SkinTexts());
        m_loaded = true;
        RCPtr<VX::LControl> control;
        m_factory->CreateTopLevelControl(W(name), control);
        // The result is null when no control was made or when it is of another class, so a caller
        // checks it before use. An exception thrown while the dialog is being made passes through
        // to the caller.
        return RCPtr<VX::LAboutDlg>(dynamic_cast<VX::LAboutDlg*>(control.Get()));
    }
    static std::string TextOf(const VX::LControl& dialog, const char* child)
    {
        // The child must exist, because the result of the lookup is dereferenced directly.
        return Utf8(dialog.FindChildControl(W(child))->GetText());
    }

    bool m_loaded = false;
};

TEST_F(AboutDialog, the_product_version_and_the_notice_replace_the_skin_texts_only_when_the_version_label_takes_its_text)
{
    const struct
    {
        const char* dialogName;
        const char* product;
        const char* copyright;
    } cases[] = {
        {"plain", "2.3.4", "Notice of the program"},
        {"refusing", "version from the skin", "notice from the skin"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dialogName);
        const RCPtr<VX::LAboutDlg> dialog = Make(c.dialogName);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(TextOf(*dialog, "labelProduct"), c.product);
        EXPECT_EQ(TextOf(*dialog, "labelCopyright"), c.copyright);
        // Done while the pointer still holds the dialog; the pointer itself lets go at the end of
        // the turn.
        dialog->ReleaseInternalReferences();
    }
}

TEST_F(AboutDialog, without_its_support_button_the_dialog_is_not_made)
{
    try
    {
        (void)Make("buttonless");
        // Reached only if the dialog was made after all. Without it the test would pass when
        // nothing is thrown.
        ADD_FAILURE() << "no exception";
    }
    catch (const std::runtime_error& error)
    {
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means that the message begins with this text. The text stops after "Line ", which leaves
        // the number free to change when the source is edited.
        EXPECT_EQ(std::string(error.what()).rfind("Runtime Error : Null Pointer : LSupportPanel couldn't find "
                                                  "buttonSupport : LAboutDlg::Initialize : editor/AboutDialog.cpp : Line ",
                                                  0),
                  0u)
            << error.what();
    }
}

} // namespace

namespace EditorWindowTest
{
namespace
{

using namespace VX;

// The About box as the editor builds it, kept where the test can reach it while it is open.
class WatchedAbout : public LAboutDlg
{
public:
    using LAboutDlg::LAboutDlg;
    // The base class runs first, so the dialog is counted and kept only if its initialisation did
    // not throw. Its result is handed on unchanged.
    VXRESULT Initialize() override
    {
        const VXRESULT result = LAboutDlg::Initialize();
        ++Count();
        // This reference keeps the dialog object alive after its window has closed. The tests
        // therefore clear Last() just before they call Exit.
        Last() = RCPtr<LAboutDlg>(this);
        return result;
    }
    // The editor creates the dialog itself, so this static pointer is the tests' way to reach it.
    // It is shared by all instances and holds the one initialised last.
    static RCPtr<LAboutDlg>& Last()
    {
        static RCPtr<LAboutDlg> last;
        return last;
    }
    // Counts initialisations across instances. It survives from test to test, so SetUp sets it
    // back to 0, and a 1 after a run means that the menu command made exactly one dialog.
    static int& Count()
    {
        static int count = 0;
        return count;
    }
};

// Runs the whole editor with its plain About box exchanged for the one from AboutBox and its
// dialog class for WatchedAbout. The input is scripted on the fake display in steps, each queued
// by the step before it, and a fake opener program records the addresses it is given.
class AboutInEditor : public EditorWindow
{
protected:
    void SetUp() override
    {
        EditorWindow::SetUp();
        std::string skin = SkinDocument();
        // Must match the text in the shared test skin character for character. If that skin is
        // edited, the search below fails with its own message instead of leaving the small box
        // without logos in place.
        const std::string plain = "<SubControl Class=\"PresetEditor.DialogAbout\" Name=\"dialogAbout\" XPositionAbs=\"0\""
                                  " YPositionAbs=\"0\" XSizeAbs=\"200\" YSizeAbs=\"100\"><Skin Name=\"s\""
                                  " LookList=\"Fill\"/></SubControl>";
        const std::size_t at = skin.find(plain);
        ASSERT_NE(at, std::string::npos) << "the editor's test skin changed";
        skin.replace(at, plain.size(), AboutBox("Framework.Label", true, "Fill"));
        // The argument of emplace is evaluated before emplace destroys the old value. Without this
        // reset the new resource would be registered while the old one of the same name still
        // stands, and the old one would be released after it.
        m_skin.reset();
        m_skin.emplace(Platform::RegisterResource(Platform::kDocumentResourceType, "APP_SKINS", skin));
        // From here on the editor creates WatchedAbout wherever the skin names this class.
        ASSERT_TRUE(LApplication::SetEditorControlClass(L"PresetEditor.DialogAbout", &CreateControlOf<WatchedAbout>));
        WatchedAbout::Count() = 0;
        // Takes the place of the desktop's opener and reports success, so a click leaves a
        // recorded call instead of starting a browser.
        m_helpers.Add("xdg-open", "", 0);
    }

    // Goes from the control to its root window, on to that window's services and to the platform
    // window behind them. It returns 0 when one of these is absent, which the callers take as no
    // window.
    static Platform::WindowId WindowOf(const LControl& control)
    {
        const RCPtr<LRootWindow> root = control.GetRootWindowRef();
        auto* window = root && root->GetServices()
                           ? static_cast<Platform::Window*>(root->GetServices()->GetWindowHandle())
                           : nullptr;
        return window ? window->GetId() : 0;
    }

    // Runs the editor with the About box opened from the menu, opened once it shows; the support
    // address as the string table holds it goes to url. The program ends with the box open.
    int RunWithAbout(std::string& url, std::function<void()>& opened)
    {
        // Both parameters are captured by reference, so they have to live until Run returns. The
        // callback opened runs once the menu command has been handled, and its chain of steps must
        // end in Exit for the run to finish.
        return Run({[&](LApplication& application) {
                       url = ToUtf8(GetAppString(String(L"URL_SUPPORT")));
                       QueueMenuCommand(application, L"NID_MENU_HELP_ABOUT_REQ");
                       m_display.Then();
                       m_display.Call(opened);
                   }},
                   false);
    }

    // A plain click on the open box's company logo, the support address; next runs after it.
    void ClickCompanyLogo(std::function<void()> next)
    {
        const Platform::Point companyLogo{50, 30};
        // A failed assertion returns from this helper alone, and next is then never queued.
        ASSERT_TRUE(WatchedAbout::Last());
        const Platform::WindowId dialogId = WindowOf(*WatchedAbout::Last());
        m_display.Move(dialogId, companyLogo);
        m_display.Button(dialogId, Platform::ButtonAction::Press, 1, companyLogo);
        m_display.Button(dialogId, Platform::ButtonAction::Release, 1, companyLogo);
        // Parts next from the click, so that it runs after the press and the release have been
        // handled.
        m_display.Then();
        m_display.Call(std::move(next));
    }

    // Points the session bus at a socket that is not there, so no address can be handed to a real
    // desktop service during the test.
    Platform::Testing::ScopedEnvironment m_noBus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vx-test-bus"};
    Platform::Testing::FakeHelperPrograms m_helpers;
};

TEST_F(AboutInEditor, the_dialog_has_its_skin_s_size_centred_on_the_main_window_and_closing_returns_there)
{
    const Platform::Point companyLogo{50, 30};
    const Platform::Point productLogo{220, 30};
    std::string cursor, product;
    Platform::Rect mainRect{}, dialogRect{};
    // These start as the opposite of what is expected, as does the 99 below. A step that never ran
    // therefore fails its check instead of passing unnoticed.
    bool mainEnabledWhileOpen = true, mainEnabledAfter = false, dialogGone = false;
    int focusBefore = 0, focusAfter = 0;
    std::size_t callsAfterProductLogo = 99;
    Platform::WindowId mainId = 0, dialogId = 0;
    // Each step queues the next behind the input it scripts.
    std::function<void()> opened, productClicked, closed;
    // Looks at both windows while the dialog is open, then clicks the product logo and moves on to
    // the company logo without clicking. The next step can thus check two things at once: that no
    // opener was called and which cursor is shown.
    opened = [&] {
        const RCPtr<LAboutDlg> dialog = WatchedAbout::Last();
        ASSERT_TRUE(dialog);
        dialogId = WindowOf(*dialog);
        ASSERT_NE(dialogId, 0u);
        product = ToUtf8(dialog->FindChildControl(String(L"labelProduct"))->GetText());
        mainRect = m_display.FindWindow(mainId)->clientRect;
        dialogRect = m_display.FindWindow(dialogId)->clientRect;
        mainEnabledWhileOpen = m_display.FindWindow(mainId)->enabled;
        m_display.Focus(dialogId, true);
        m_display.Move(dialogId, productLogo);
        m_display.Button(dialogId, Platform::ButtonAction::Press, 1, productLogo);
        m_display.Button(dialogId, Platform::ButtonAction::Release, 1, productLogo);
        m_display.Move(dialogId, companyLogo);
        m_display.Then();
        m_display.Call(productClicked);
    };
    productClicked = [&] {
        callsAfterProductLogo = m_helpers.GetCalls("xdg-open").size();
        cursor = m_display.GetCursorName(m_display.FindWindow(dialogId)->cursor);
        // Taken just before closing, so that a later rise in the count can only come from the
        // return to the main window.
        focusBefore = m_display.FindWindow(mainId)->focusRequests;
        m_display.Close(dialogId);
        m_display.Then();
        m_display.Call(closed);
    };
    closed = [&] {
        const Platform::Testing::FakeWindow* dialogWindow = m_display.FindWindow(dialogId);
        // Looked up while Last() still holds the dialog object, so the window has gone through
        // closing and not because the object was destroyed.
        dialogGone = !dialogWindow;
        mainEnabledAfter = m_display.FindWindow(mainId)->enabled;
        focusAfter = m_display.FindWindow(mainId)->focusRequests;
        WatchedAbout::Last() = nullptr;
        Exit();
    };
    EXPECT_EQ(Run({[&](LApplication& application) {
                      mainId = MainWindowId(application);
                      QueueMenuCommand(application, L"NID_MENU_HELP_ABOUT_REQ");
                      m_display.Then(); // in the dialog's own loop
                      m_display.Call(opened);
                  }},
                  false),
              0);
    EXPECT_EQ(WatchedAbout::Count(), 1);
    // The running editor's own version, neither a text from the skin nor the value the other
    // fixture sets.
    EXPECT_EQ(product, "1.1.0");
    EXPECT_EQ(std::make_pair(dialogRect.width, dialogRect.height), std::make_pair(300, 120)) << "the skin's size";
    // The tolerance allows for whole pixels: in a window 801 wide, a box of 300 would start at
    // 250.5 and has to move by half a pixel.
    EXPECT_NEAR(dialogRect.x + dialogRect.width / 2.0, mainRect.x + mainRect.width / 2.0, 1.0) << "centred";
    EXPECT_NEAR(dialogRect.y + dialogRect.height / 2.0, mainRect.y + mainRect.height / 2.0, 1.0) << "centred";
    EXPECT_FALSE(mainEnabledWhileOpen) << "modal";
    EXPECT_EQ(callsAfterProductLogo, 0u) << "the product logo opens nothing";
    EXPECT_EQ(cursor, "UI_CURSOR_HAND") << "over the company logo";
    EXPECT_TRUE(dialogGone);
    EXPECT_TRUE(mainEnabledAfter);
    EXPECT_GT(focusAfter, focusBefore) << "the main window has the focus back";
    // Checked again after the run: resting on the company logo and closing the dialog opened
    // nothing either.
    EXPECT_TRUE(m_helpers.GetCalls("xdg-open").empty());
}

TEST_F(AboutInEditor, a_click_on_the_company_logo_opens_the_support_address_once)
{
    std::string url;
    std::function<void()> opened;
    opened = [&] {
        // The program ends with the dialog open; the helper program is not waited for.
        ClickCompanyLogo([&] {
            WatchedAbout::Last() = nullptr;
            Exit();
        });
    };
    EXPECT_EQ(RunWithAbout(url, opened), 0);
    ASSERT_FALSE(url.empty()) << "the string table has the support address";
    // The program may have ended before the helper wrote its record, so the call is waited for
    // before the list is compared.
    EXPECT_TRUE(m_helpers.WaitForCalls("xdg-open", 1));
    // One call with the address as its single argument.
    EXPECT_EQ(m_helpers.GetCalls("xdg-open"), (std::vector<std::vector<std::string>>{{url}}));
}

// An opener that answers success shows nothing; one that reports a failure later, and none at
// all, each show a box that names the address, so it can still be typed into a browser.
TEST_F(AboutInEditor, an_address_the_desktop_cannot_open_is_named_in_a_box)
{
    // The first click is answered with success and the second with a failure, replacing the plain
    // success from SetUp.
    m_helpers.Add("xdg-open", "", 0, 0);
    m_helpers.Add("xdg-open", "", 4, 1);
    // One answer for each of the two boxes expected: the opener that fails and the opener that is
    // absent.
    m_display.AnswerMessageBoxes({1, 1});
    std::string url;
    std::size_t boxesAfterSuccess = 99;
    bool successSettled = false, failureShown = false;
    std::size_t boxesWithoutOpener = 0;
    // Until the opener has been called that often, reaped, and the boxes shown; a box that
    // never comes leaves the loop with nothing to wake it, which fails the run.
    const auto awaitOpener = [&](std::size_t calls, std::size_t boxes) {
        // Runs the editor's loop from inside a scripted step. When no box is expected the box
        // count holds from the start, so it is the empty list of child processes that shows the
        // opener has ended and been dealt with.
        return GetEditorApplication()->GetWindowSystem()->RunUntil([&] {
            return m_helpers.GetCalls("xdg-open").size() == calls && m_display.GetMessageBoxes().size() == boxes &&
                   Platform::Testing::ChildProcesses().empty();
        });
    };
    std::function<void()> opened, succeeded, failed, missing;
    opened = [&] { ClickCompanyLogo(succeeded); };
    succeeded = [&] {
        successSettled = awaitOpener(1, 0);
        boxesAfterSuccess = m_display.GetMessageBoxes().size();
        ClickCompanyLogo(failed);
    };
    failed = [&] {
        failureShown = awaitOpener(2, 1);
        // With the program file gone, the third click finds no opener to start.
        std::filesystem::remove(m_helpers.GetFolder() + "/xdg-open");
        ClickCompanyLogo(missing);
    };
    missing = [&] {
        // Nothing is awaited here: the box has to be up by the step after the click. The count
        // includes the box of the earlier failure, hence 2.
        boxesWithoutOpener = m_display.GetMessageBoxes().size();
        WatchedAbout::Last() = nullptr;
        Exit();
    };
    EXPECT_EQ(RunWithAbout(url, opened), 0);
    ASSERT_FALSE(url.empty());
    EXPECT_TRUE(successSettled) << ::testing::PrintToString(Platform::Testing::ChildProcesses());
    EXPECT_EQ(boxesAfterSuccess, 0u) << "an opened address shows nothing";
    EXPECT_TRUE(failureShown) << "no box for the opener's failure, or an opener left unreaped";
    EXPECT_EQ(boxesWithoutOpener, 2u) << "no opener at all is told at once";
    // Both failures must give the same caption and text, so the expected list is this box twice.
    const std::string box = "[Open Support Site Failed | The support site failed to open.\n" + url + " | 0]";
    EXPECT_EQ(BoxesText(), box + box);
    // Two calls for three clicks, since the last one had no program to run.
    EXPECT_EQ(m_helpers.GetCalls("xdg-open"), (std::vector<std::vector<std::string>>{{url}, {url}}));
}

} // namespace
} // namespace EditorWindowTest
