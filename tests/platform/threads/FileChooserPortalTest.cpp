// The file-chooser portal over a private session bus, served by a test portal on its own
// thread; the chooser under test waits on the test's thread.

#include "platform/FileChooser.h"
#include "platform/WindowSystem.h"
#include "platform/testing/FakeDisplay.h"
#include "platform/testing/FakeFileChoosers.h"

#include <gtest/gtest.h>

#include <future>

using namespace VX::Platform;
using namespace VX::Platform::Testing;

namespace
{
// Each test gets a bus and a portal of its own, so recorded requests and prepared answers do not
// carry over from one test to the next. A test prepares the portal with Answer, runs the chooser,
// then checks both the decoded result and the request as the portal saw it.
class PortalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A machine where no private bus can be started skips the tests instead of failing them.
        // Skipping in SetUp also keeps the test body from running, so the bodies may use portal
        // without checking it.
        if (!bus.IsRunning())
            GTEST_SKIP() << bus.GetError();
        portal = std::make_unique<TestFileChooserPortal>(bus.GetAddress());
        ASSERT_TRUE(portal->IsServing());
    }

    static FileChooserRequest Request(FileChooserMode mode)
    {
        FileChooserRequest request;
        request.mode = mode;
        request.title = "Select Program File";
        // The pattern "*.*" is there on purpose: the portal must get it as "*", since as a glob
        // "*.*" would miss names without a dot.
        request.filters = {{"Kestrel II Program Editor (*.kestrel2)", {"*.kestrel2"}}, {"All Files (*.*)", {"*.*"}}};
        request.folder = "/home/user/my programs";
        request.parent = 0x1a00003;
        return request;
    }

    // The null waiter means that no window system's loop takes part in the wait.
    FileChooserResult Run(const FileChooserRequest& request)
    {
        auto run = StartFileChooser(FileChooserKind::Portal, request);
        return WaitForFileChooser(*run, nullptr);
    }

    // Declared before the portal, so it is destroyed after it: the portal goes while its bus still
    // runs.
    PrivateSessionBus bus;
    std::unique_ptr<TestFileChooserPortal> portal;
};
} // namespace

TEST_F(PortalTest, open_sends_owner_title_filters_and_folder_and_decodes_the_chosen_uri)
{
    // The answer is the response code, the URIs, the name of the filter in effect, whether the
    // dialog stays up unanswered, and the D-Bus error to fail with. It has to be set before Run,
    // which returns only with the result.
    portal->Answer({0, {"file:///home/user/my%20programs/Bass%20Pads.kestrel2"}, "", false, ""});
    const FileChooserResult result = Run(Request(FileChooserMode::Open));
    ASSERT_EQ(result.status, FileChooserStatus::Chosen) << result.detail;
    EXPECT_EQ(result.chooser, "portal");
    // The scheme is taken off and each %20 becomes a space again.
    EXPECT_EQ(result.paths, std::vector<std::string>{"/home/user/my programs/Bass Pads.kestrel2"});

    const auto requests = portal->GetRequests();
    ASSERT_EQ(requests.size(), 1u);
    const PortalRequest& r = requests[0];
    EXPECT_EQ(r.method, "OpenFile");
    // The window id 0x1a00003 is passed on in hexadecimal, without the 0x.
    EXPECT_EQ(r.parent, "x11:1a00003");
    EXPECT_EQ(r.title, "Select Program File");
    EXPECT_TRUE(r.modal);
    EXPECT_FALSE(r.multiple);
    EXPECT_FALSE(r.token.empty());
    EXPECT_EQ(r.folder, "/home/user/my programs");
    const std::vector<FileFilter> filters{{"Kestrel II Program Editor (*.kestrel2)", {"*.kestrel2"}},
                                          {"All Files (*.*)", {"*"}}};
    EXPECT_EQ(r.filters, filters);
}

TEST_F(PortalTest, a_multiple_open_answers_every_path_in_order)
{
    portal->Answer({0, {"file:///a/1", "file:///a/2", "file:///a/3"}, "", false, ""});
    FileChooserRequest request = Request(FileChooserMode::Open);
    request.multiple = true;
    const FileChooserResult result = Run(request);
    ASSERT_EQ(result.status, FileChooserStatus::Chosen) << result.detail;
    // The order of the URIs is kept, so a caller may rely on the first path being the first one
    // answered.
    EXPECT_EQ(result.paths, (std::vector<std::string>{"/a/1", "/a/2", "/a/3"}));
    EXPECT_TRUE(portal->GetRequests().at(0).multiple);
}

TEST_F(PortalTest, save_offers_the_name_without_an_owner_and_reports_the_filter_in_effect)
{
    portal->Answer({0, {"file:///home/user/Lead"}, "All Files (*.*)", false, ""});
    FileChooserRequest request = Request(FileChooserMode::Save);
    request.name = "Untitled";
    request.parent = 0;
    const FileChooserResult result = Run(request);
    ASSERT_EQ(result.status, FileChooserStatus::Chosen) << result.detail;
    // The portal names the filter by its label; the result gives its index in the request's
    // filters. "All Files (*.*)" is the second of the two, hence 1.
    EXPECT_EQ(result.filter, 1);
    const auto requests = portal->GetRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "SaveFile");
    EXPECT_EQ(requests[0].name, "Untitled");
    // A parent of 0 becomes an empty string, not "x11:0".
    EXPECT_EQ(requests[0].parent, "");
}

TEST_F(PortalTest, responses_tell_cancel_failure_and_unusable_answers_apart)
{
    struct Case
    {
        PortalAnswer answer;
        FileChooserStatus expected;
    };
    // Code 0 counts as chosen only with a usable file URI: with no URI at all, or with an https
    // one, it is a failure. Codes 1 and 2 are a cancel, and 3 is a failure. An unknown method
    // means that there is no such portal to ask and gives Unavailable, while a denied access comes
    // from a portal that is there and gives Failed.
    const Case cases[] = {
        {{1, {}, "", false, ""}, FileChooserStatus::Cancelled},
        {{2, {}, "", false, ""}, FileChooserStatus::Cancelled},
        {{3, {}, "", false, ""}, FileChooserStatus::Failed},
        {{0, {}, "", false, ""}, FileChooserStatus::Failed},
        {{0, {"https://example.org/x"}, "", false, ""}, FileChooserStatus::Failed},
        {{0, {}, "", false, "org.freedesktop.DBus.Error.UnknownMethod"}, FileChooserStatus::Unavailable},
        {{0, {}, "", false, "org.freedesktop.DBus.Error.AccessDenied"}, FileChooserStatus::Failed},
    };
    for (const Case& c : cases)
    {
        portal->Answer(c.answer);
        const FileChooserResult result = Run(Request(FileChooserMode::Open));
        EXPECT_EQ(result.status, c.expected) << result.detail;
        EXPECT_TRUE(result.paths.empty());
    }
}

TEST_F(PortalTest, a_bus_without_the_portal_makes_the_chain_go_on_to_zenity)
{
    // Only the portal goes; the bus keeps running, so the chooser still connects and finds nobody
    // serving the call.
    portal.reset();
    // Alone, and inside a loop that must move its watch from the bus to zenity's descriptors.
    FakeDisplay display;
    display.AllowRealWaits(5000);
    auto system = display.CreateSystem();
    // The cast gives both elements the same type, without which the list's type could not be
    // deduced from nullptr and a pointer.
    for (WindowSystem* waiter : {static_cast<WindowSystem*>(nullptr), system.get()})
    {
        // Made anew for each waiter, so the single call expected below is counted per pass.
        FakeHelperPrograms helpers;
        helpers.Add("zenity", "/from/zenity\n", 0);
        const FileChooserResult result = RunFileChooser(Request(FileChooserMode::Open), waiter);
        EXPECT_EQ(result.status, FileChooserStatus::Chosen) << result.detail;
        EXPECT_EQ(result.chooser, "zenity");
        EXPECT_EQ(helpers.GetCalls("zenity").size(), 1u);
    }
}

TEST_F(PortalTest, the_portal_answers_first_when_it_is_there)
{
    // Zenity is there and would answer, so the empty call list shows that the chain stopped at the
    // portal.
    FakeHelperPrograms helpers;
    helpers.Add("zenity", "/from/zenity\n", 0);
    portal->Answer({0, {"file:///from/portal"}, "", false, ""});
    const FileChooserResult result = RunFileChooser(Request(FileChooserMode::Open), nullptr);
    EXPECT_EQ(result.paths, std::vector<std::string>{"/from/portal"});
    EXPECT_TRUE(helpers.GetCalls("zenity").empty());
}

TEST_F(PortalTest, a_quit_while_the_portal_dialog_is_up_closes_the_request)
{
    FakeDisplay display;
    display.AllowRealWaits(5000);
    auto system = display.CreateSystem();
    WindowSystem* target = system.get();
    // The fourth field keeps the dialog up, so only the quit can end the wait.
    portal->Answer({0, {}, "", true, ""});
    // The request triggers the quit, so it cannot come before the dialog is up. It is posted
    // because the portal is served on another thread, while Quit belongs on the one that runs the
    // loop.
    portal->OnRequest([target] { target->Post([target] { target->Quit(0); }); });

    // Started and waited for in two steps, so that run is still alive at the checks below: the
    // close comes from the ended wait, not from the destruction of run.
    auto run = StartFileChooser(FileChooserKind::Portal, Request(FileChooserMode::Open));
    const FileChooserResult result = WaitForFileChooser(*run, system.get());
    EXPECT_EQ(result.status, FileChooserStatus::Cancelled);
    // The wait ends on the quit but does not use it up, so an outer loop still sees it.
    EXPECT_TRUE(system->IsQuitPending());
    // The close travels over the bus to the portal's thread, so it is awaited before the handles
    // are read.
    ASSERT_TRUE(portal->WaitForClose(1));
    EXPECT_EQ(portal->GetClosedHandles().at(0), portal->GetRequests().at(0).handle);
}

TEST_F(PortalTest, a_response_from_any_other_connection_than_the_portal_is_ignored)
{
    // Sent to every listener, or to the chooser alone (which no match rule at the bus filters).
    for (const bool directed : {false, true})
    {
        SCOPED_TRACE(directed ? "sent to the chooser" : "sent to every listener");
        portal->Answer({0, {"file:///from/portal"}, "", false, ""});
        const std::string address = bus.GetAddress();
        // Carries the outcome of the forged send back to the test's thread. It is made anew in
        // each pass, since a promise can be fulfilled only once.
        std::promise<bool> forged;
        portal->OnRequest([&] {
            // Requests pile up over the two passes; the last one belongs to this pass.
            const PortalRequest request = portal->GetRequests().back();
            // The forged response has the right handle, so only its sender gives it away. An empty
            // destination sends it to every listener.
            forged.set_value(SendForeignPortalResponse(address, directed ? request.sender : "", request.handle,
                                                       {0, {"file:///from/impostor"}, "", false, ""}));
        });
        const FileChooserResult result = Run(Request(FileChooserMode::Open));
        auto sent = forged.get_future();
        // Bounded, so a callback that never ran fails the test instead of blocking it in get.
        ASSERT_EQ(sent.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_TRUE(sent.get());
        EXPECT_EQ(result.status, FileChooserStatus::Chosen) << result.detail;
        EXPECT_EQ(result.paths, std::vector<std::string>{"/from/portal"});
    }
}
