// The clipboard and file drops against a real X server, with other X clients on the other side:
// xclip pasting what the program copied and owning what the program pastes, a silent owner, and
// a drag source written here that speaks XDND from another process.
#include "platform/Clipboard.h"
#include "platform/FileDrop.h"
#include "platform/WindowSystem.h"
#include "platform/testing/DisplayLock.h"
#include "platform/testing/FakeDisplay.h"
#include "platform/testing/OwnXServer.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

extern char** environ;

namespace
{

using namespace VX::Platform;
using Testing::FakeDisplay;

// The run's server ($DISPLAY), else an Xvfb of this test program's own.
bool EnsureXServer()
{
    static const bool available = [] {
        if (Display* display = XOpenDisplay(nullptr))
        {
            XCloseDisplay(display);
            return true;
        }
        static Testing::OwnXServer server("640x480", 96);
        if (!server.Running())
            return false;
        setenv("DISPLAY", server.Name().c_str(), 1);
        return true;
    }();
    return available;
}

// A server busy with other test processes refuses a connection now and then.
Display* OpenDisplay()
{
    Display* display = XOpenDisplay(nullptr);
    for (int attempt = 0; !display && attempt < 20; ++attempt)
    {
        poll(nullptr, 0, 10);
        display = XOpenDisplay(nullptr);
    }
    return display;
}

// Answers a selection request; a property of None refuses it.
void Answer(Display* display, const XSelectionRequestEvent& request, Atom property)
{
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.property = property;
    reply.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XSync(display, False);
}

bool HaveXclip()
{
    return access("/usr/bin/xclip", X_OK) == 0;
}

// A program started without a shell, its standard input, output and errors on pipes.
struct Child
{
    pid_t pid = -1;
    int in = -1;
    int out = -1;
    int err = -1;
    std::string errors;

    static Child Start(const std::vector<std::string>& arguments)
    {
        int input[2];
        int output[2];
        int error[2];
        Child child;
        if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0 || pipe2(error, O_CLOEXEC) != 0)
            return child;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_adddup2(&actions, error[1], 2);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            child.pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        close(error[1]);
        child.in = input[1];
        child.out = output[0];
        child.err = error[0];
        return child;
    }

    // False when the child stopped reading first.
    bool WriteAll(const std::string& text)
    {
        for (std::size_t written = 0; written < text.size();)
        {
            const ssize_t count = write(in, text.data() + written, text.size() - written);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return false;
            written += static_cast<std::size_t>(count);
        }
        close(in);
        in = -1;
        return true;
    }

    // The exit status; what the child wrote to its errors is kept in errors.
    int Wait()
    {
        if (in >= 0)
            close(in);
        if (out >= 0)
            close(out);
        in = out = -1;
        int status = 0;
        const bool ended = pid > 0 && waitpid(pid, &status, 0) == pid;
        if (err >= 0)
        {
            char buffer[4096];
            ssize_t count;
            while ((count = read(err, buffer, sizeof(buffer))) > 0)
                errors.append(buffer, static_cast<std::size_t>(count));
            close(err);
            err = -1;
        }
        if (!ended)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A server busy with other test processes refuses a connection now and then; xclip then ends
    // at once and can be started again.
    bool ServerRefused() const { return errors.find("Can't open display") != std::string::npos; }
};

constexpr int kStartsOfXclip = 20;

class X11SelectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lock below may choose the server: before the first connection.
        Testing::DisplayLock::ClaimDisplays();
        if (!EnsureXServer())
            GTEST_SKIP() << "no X server could be started";
        // An xclip the server refused has gone before it read what the test writes to it.
        signal(SIGPIPE, SIG_IGN);
        // The clipboard is one per server: test processes side by side must not take it from
        // each other.
        m_lock = std::make_unique<Testing::DisplayLock>();
        m_system = m_display.CreateSystem();
        ASSERT_TRUE(m_system);
        // A loaded machine can keep the server's answer waiting for seconds; a passing run
        // waits no longer for the larger bound.
        m_display.AllowRealWaits(20000);
    }

    // Runs the loop (serving the program's clipboard) while the child writes its output.
    std::string RunUntilOutputEnds(Child& child)
    {
        std::string output;
        WatchId watch = 0;
        watch = m_system->WatchDescriptor(child.out, [&] {
            char buffer[65536];
            const ssize_t count = read(child.out, buffer, sizeof(buffer));
            if (count > 0)
                output.append(buffer, static_cast<std::size_t>(count));
            else
            {
                m_system->UnwatchDescriptor(watch);
                m_system->Quit();
            }
        });
        m_system->Run();
        return output;
    }

    struct Paste
    {
        std::string output;
        int status;
    };

    // xclip printing the clipboard as target while the loop serves the program's side.
    Paste PasteWithXclip(const char* target)
    {
        for (int start = 1;; ++start)
        {
            Child paste = Child::Start({"/usr/bin/xclip", "-selection", "clipboard", "-o", "-t", target});
            std::string output = RunUntilOutputEnds(paste);
            const int status = paste.Wait();
            if (status == 0 || !paste.ServerRefused() || start == kStartsOfXclip)
                return {std::move(output), status};
        }
    }

    // Runs the loop until done answers true.
    void RunUntil(const std::function<bool()>& done)
    {
        m_system->SetIdleHandler([&](int) {
            if (done())
                m_system->Quit();
            return false;
        });
        // Something must wake the loop for the first idle period.
        m_system->Post([] {});
        m_system->Run();
        m_system->SetIdleHandler(nullptr);
    }

    std::unique_ptr<Testing::DisplayLock> m_lock;
    FakeDisplay m_display;
    std::unique_ptr<WindowSystem> m_system;
};

std::string LongText()
{
    std::string text;
    for (int i = 0; text.size() < 1024 * 1024; ++i)
        text += "line " + std::to_string(i) + " \xC3\xA9\xE2\x82\xAC\n";
    return text;
}

TEST_F(X11SelectionTest, AnotherClientPastesWhatTheProgramCopied)
{
    if (!HaveXclip())
        GTEST_SKIP() << "xclip is not installed (scripts/setup installs it)";
    auto clipboard = CreateX11Clipboard(*m_system);
    ASSERT_TRUE(clipboard);
    const struct
    {
        std::string copied;
        const char* target;
        std::string pasted;
    } cases[] = {
        {"Pad 1 \xC3\xA9\xE2\x82\xAC", "UTF8_STRING", "Pad 1 \xC3\xA9\xE2\x82\xAC"},
        {"Pad 1 \xC3\xA9\xE2\x82\xAC", "STRING", "Pad 1 \xE9?"},
        {LongText(), "UTF8_STRING", LongText()},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(clipboard->SetText(c.copied));
        const Paste paste = PasteWithXclip(c.target);
        EXPECT_EQ(paste.status, 0) << c.target;
        EXPECT_EQ(paste.output.size(), c.pasted.size()) << c.target;
        EXPECT_TRUE(paste.output == c.pasted) << c.target;
    }

    const Paste targets = PasteWithXclip("TARGETS");
    EXPECT_EQ(targets.status, 0);
    for (const char* target : {"TARGETS", "UTF8_STRING", "STRING"})
        EXPECT_NE(targets.output.find(target), std::string::npos) << targets.output;

    // A program object offers no text.
    ASSERT_TRUE(clipboard->SetPrivateMarker());
    EXPECT_TRUE(clipboard->HasPrivateMarker());
    const Paste none = PasteWithXclip("UTF8_STRING");
    EXPECT_EQ(none.output, "");
    EXPECT_NE(none.status, 0);
}

TEST_F(X11SelectionTest, TheProgramPastesWhatAnotherClientOwnsAndHearsOfItsLoss)
{
    if (!HaveXclip())
        GTEST_SKIP() << "xclip is not installed (scripts/setup installs it)";
    // xclip hands a megabyte over in many steps, each a wait on another process: on a machine
    // loaded by a parallel sanitizer run one of them can take longer than a program's second.
    auto clipboard = CreateX11Clipboard(*m_system, 10000);
    ASSERT_TRUE(clipboard);
    int losses = 0;
    clipboard->SetOwnershipLostHandler([&] { ++losses; });
    ASSERT_TRUE(clipboard->SetText("mine"));
    EXPECT_EQ(clipboard->GetText(), "mine");

    for (const std::string& text : {std::string("from xclip \xC3\xA9\xE2\x82\xAC"), LongText()})
    {
        const std::uint32_t before = clipboard->GetSequenceNumber();
        const int lossesBefore = losses;
        // -quiet keeps xclip in the foreground; it ends once another client owns the clipboard.
        Child owner;
        for (int start = 1;; ++start)
        {
            owner = Child::Start({"/usr/bin/xclip", "-selection", "clipboard", "-i", "-quiet"});
            if (owner.WriteAll(text))
                break;
            ASSERT_NE(owner.Wait(), 0);
            ASSERT_TRUE(owner.ServerRefused() && start < kStartsOfXclip) << owner.errors;
        }
        // The news of the program's own last change may still be on its way: the loss is what
        // says xclip owns the clipboard now.
        RunUntil([&] { return losses > lossesBefore; });
        EXPECT_NE(clipboard->GetSequenceNumber(), before);
        EXPECT_TRUE(clipboard->HasText());
        EXPECT_FALSE(clipboard->HasPrivateMarker());
        const std::optional<std::string> pasted = clipboard->GetText();
        ASSERT_TRUE(pasted);
        EXPECT_EQ(pasted->size(), text.size());
        EXPECT_TRUE(*pasted == text);
        // Taking the clipboard back ends xclip.
        ASSERT_TRUE(clipboard->SetText("mine again"));
        EXPECT_EQ(owner.Wait(), 0);
    }
    EXPECT_EQ(losses, 2);
}

// Another client of the server, with a window of its own to own the clipboard with; window is 0
// when no connection could be opened.
struct OtherClient
{
    OtherClient() : display(OpenDisplay())
    {
        if (!display)
            return;
        int fixesError = 0;
        fixes = XFixesQueryExtension(display, &fixesEvent, &fixesError);
        clipboard = XInternAtom(display, "CLIPBOARD", False);
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    }
    ~OtherClient()
    {
        if (display)
            XCloseDisplay(display);
    }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    Display* display;
    bool fixes = false;
    int fixesEvent = 0;
    Atom clipboard = None;
    ::Window window = 0;
};

// The server's time now, read from the change of a property of window.
Time ServerTime(Display* display, ::Window window)
{
    XSelectInput(display, window, PropertyChangeMask);
    const Atom property = XInternAtom(display, "VX_TEST_TIME", False);
    XChangeProperty(display, window, property, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(display, window, PropertyChangeMask, &event);
    return event.xproperty.time;
}

// Another client's change right after the clipboard is made counts, though the server may come
// to that client's request before any other of the program's.
TEST_F(X11SelectionTest, AChangeRightAfterTheClipboardIsMadeCounts)
{
    const OtherClient other;
    ASSERT_TRUE(other.window);
    // Without XFixes every look counts as a change, and the test would prove nothing.
    ASSERT_TRUE(other.fixes);
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        auto clipboard = CreateX11Clipboard(*m_system);
        ASSERT_TRUE(clipboard);
        const std::uint32_t before = clipboard->GetSequenceNumber();
        XSetSelectionOwner(other.display, other.clipboard, other.window, CurrentTime);
        XSync(other.display, False);
        RunUntil([&] { return clipboard->GetSequenceNumber() != before; });
        XSetSelectionOwner(other.display, other.clipboard, None, CurrentTime);
        XSync(other.display, False);
    }
}

// The notice that the owner's client has gone stands in the program's queue while it takes the
// clipboard: it arrives after the program owns it, speaking of the earlier owner, whose time may
// even be the same millisecond as the program's. The program keeps the clipboard and xclip
// pastes its text.
TEST_F(X11SelectionTest, ANoticeOfAnEarlierOwnerGoingLeavesTheProgramOwningTheClipboard)
{
    if (!HaveXclip())
        GTEST_SKIP() << "xclip is not installed (scripts/setup installs it)";
    const OtherClient previous;
    ASSERT_TRUE(previous.window);
    ASSERT_TRUE(previous.fixes);

    const struct
    {
        const char* what;
        bool notOlder;
    } cases[] = {{"an earlier time", false}, {"a time no earlier than the taking", true}};
    for (const auto& c : cases)
    {
        auto clipboard = CreateX11Clipboard(*m_system);
        ASSERT_TRUE(clipboard);
        int losses = 0;
        clipboard->SetOwnershipLostHandler([&] { ++losses; });
        const std::uint32_t beforePrevious = clipboard->GetSequenceNumber();
        const Time previousTime = ServerTime(previous.display, previous.window);
        XSetSelectionOwner(previous.display, previous.clipboard, previous.window, previousTime);
        XSync(previous.display, False);
        // Only the notice sent below may come late.
        RunUntil([&] { return clipboard->GetSequenceNumber() != beforePrevious; });

        ASSERT_TRUE(clipboard->SetText("copied as the owner went")) << c.what;
        const ::Window ours = XGetSelectionOwner(previous.display, previous.clipboard);
        ASSERT_NE(ours, previous.window) << c.what;
        const Time taken = ServerTime(previous.display, previous.window);
        // The program took the clipboard at its own time of the server, no later than taken.
        const std::uint32_t before = clipboard->GetSequenceNumber();

        XFixesSelectionNotifyEvent notice{};
        notice.type = previous.fixesEvent + XFixesSelectionNotify;
        notice.display = previous.display;
        notice.window = ours;
        notice.subtype = XFixesSelectionClientCloseNotify;
        notice.owner = None;
        notice.selection = previous.clipboard;
        notice.timestamp = taken;
        notice.selection_timestamp = c.notOlder ? taken : previousTime;
        ASSERT_NE(XSendEvent(previous.display, ours, False, NoEventMask, reinterpret_cast<XEvent*>(&notice)), 0);
        XSync(previous.display, False);
        RunUntil([&] { return clipboard->GetSequenceNumber() != before; });

        EXPECT_EQ(losses, 0) << c.what;
        EXPECT_EQ(clipboard->GetText(), "copied as the owner went") << c.what;
        const Paste paste = PasteWithXclip("UTF8_STRING");
        EXPECT_EQ(paste.output, "copied as the owner went") << c.what;
        EXPECT_EQ(paste.status, 0) << c.what;
    }
}

TEST_F(X11SelectionTest, AnOwnerThatNeverAnswersGivesNothingAfterTheWait)
{
    auto clipboard = CreateX11Clipboard(*m_system, 200);
    ASSERT_TRUE(clipboard);
    ASSERT_TRUE(clipboard->SetText("mine"));
    int losses = 0;
    clipboard->SetOwnershipLostHandler([&] { ++losses; });

    // Takes the clipboard and never reads another event.
    const OtherClient silent;
    ASSERT_TRUE(silent.window);
    XSetSelectionOwner(silent.display, silent.clipboard, silent.window, CurrentTime);
    XSync(silent.display, False);
    RunUntil([&] { return losses == 1; });
    EXPECT_TRUE(clipboard->HasText());
    EXPECT_FALSE(clipboard->GetText());
    // The program is not stuck: it can take the clipboard again.
    EXPECT_TRUE(clipboard->SetText("after"));
    EXPECT_EQ(clipboard->GetText(), "after");
}

// An owner that answers with an incremental transfer and sends one byte a little before each
// wait would run out: the paste gives up after a few waits in all, not after every piece.
TEST_F(X11SelectionTest, AnOwnerTricklingTinyPiecesCannotHoldThePaste)
{
    auto clipboard = CreateX11Clipboard(*m_system, 200);
    ASSERT_TRUE(clipboard);
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    const pid_t owner = fork();
    ASSERT_GE(owner, 0);
    if (owner == 0)
    {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            _exit(1);
        const ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False), window, CurrentTime);
        XSync(display, False);
        const Atom incr = XInternAtom(display, "INCR", False);
        const char byte = 1;
        if (write(ready[1], &byte, 1) != 1)
            _exit(1);
        ::Window requestor = 0;
        Atom property = None;
        Atom type = None;
        for (int pieces = 0; pieces < 200;)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest)
            {
                const XSelectionRequestEvent& request = event.xselectionrequest;
                requestor = request.requestor;
                property = request.property;
                type = request.target;
                XSelectInput(display, requestor, PropertyChangeMask);
                const long size = 100000;
                XChangeProperty(display, requestor, property, incr, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&size), 1);
                Answer(display, request, property);
            }
            else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete &&
                     event.xproperty.window == requestor && event.xproperty.atom == property)
            {
                usleep(120000);
                XChangeProperty(display, requestor, property, type, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>("x"), 1);
                XFlush(display);
                ++pieces;
            }
        }
        _exit(0);
    }
    close(ready[1]);
    pollfd owned{ready[0], POLLIN, 0};
    char byte = 0;
    const bool started = poll(&owned, 1, 5000) == 1 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);

    const auto start = std::chrono::steady_clock::now();
    const std::optional<std::string> text = started ? clipboard->GetText() : std::nullopt;
    const auto took = std::chrono::steady_clock::now() - start;
    kill(owner, SIGKILL);
    waitpid(owner, nullptr, 0);
    ASSERT_TRUE(started);
    EXPECT_FALSE(text);
    // Five waits of 200 ms; following every piece would take 200 x 120 ms. The bound lies halfway,
    // far above what a slow machine adds to the five waits.
    EXPECT_LT(took, std::chrono::seconds(12));
}

// The next event of display, or false once deadline has passed.
bool NextEvent(Display* display, XEvent& event, std::chrono::steady_clock::time_point deadline)
{
    while (XPending(display) == 0)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd ready{ConnectionNumber(display), POLLIN, 0};
        poll(&ready, 1, static_cast<int>(left));
    }
    XNextEvent(display, &event);
    return true;
}

// A property's 8-bit bytes, or its 32-bit items; none when it is missing.
std::optional<std::string> ReadBytes(Display* display, ::Window window, Atom property)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 65536, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) != Success || type == None)
        return std::nullopt;
    std::string bytes = format == 8 ? std::string(reinterpret_cast<char*>(data), count) : std::string();
    XFree(data);
    return bytes;
}

std::vector<long> ReadItems(Display* display, ::Window window, Atom property)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::vector<long> items;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success && format == 32)
        items.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    if (data)
        XFree(data);
    return items;
}

// A clipboard manager on a connection of its own, on a thread: owns CLIPBOARD_MANAGER, waits
// for the SAVE_TARGETS conversion, fetches the text (by one conversion, or by MULTIPLE with a
// target nobody offers among them), takes the clipboard over and answers. Gives up after 10 s.
struct ClipboardManagerStandIn
{
    explicit ClipboardManagerStandIn(bool multiple) : multiple(multiple)
    {
        display = OpenDisplay();
        if (!display)
            return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(display, Intern("CLIPBOARD_MANAGER"), window, CurrentTime);
        XSync(display, False);
        thread = std::thread([this] { Run(); });
    }
    ~ClipboardManagerStandIn()
    {
        if (thread.joinable())
            thread.join();
        if (display)
            XCloseDisplay(display);
    }

    Atom Intern(const char* name) { return XInternAtom(display, name, False); }

    // Converts CLIPBOARD into property of the manager's window; false when refused or too late.
    bool Fetch(Atom target, Atom property, Time time, std::chrono::steady_clock::time_point deadline)
    {
        XConvertSelection(display, Intern("CLIPBOARD"), target, property, window, time);
        XEvent event;
        while (NextEvent(display, event, deadline))
            if (event.type == SelectionNotify && event.xselection.selection == Intern("CLIPBOARD"))
                return event.xselection.property == property;
        return false;
    }

    void Run()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        XEvent event;
        do
            if (!NextEvent(display, event, deadline))
                return;
        while (event.type != SelectionRequest || event.xselectionrequest.selection != Intern("CLIPBOARD_MANAGER") ||
               event.xselectionrequest.target != Intern("SAVE_TARGETS"));
        const XSelectionRequestEvent request = event.xselectionrequest;
        saveTargets = ReadItems(display, request.requestor, request.property);

        const Atom utf8 = Intern("UTF8_STRING");
        const Atom keptUtf8 = Intern("KEPT_UTF8");
        const Atom keptLatin1 = Intern("KEPT_LATIN1");
        if (multiple)
        {
            const Atom list = Intern("KEPT_LIST");
            const long pairs[] = {static_cast<long>(utf8), static_cast<long>(keptUtf8),
                                  static_cast<long>(XA_STRING), static_cast<long>(keptLatin1),
                                  static_cast<long>(Intern("image/png")), static_cast<long>(Intern("KEPT_PNG"))};
            XChangeProperty(display, window, list, Intern("ATOM_PAIR"), 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(pairs), 6);
            if (Fetch(Intern("MULTIPLE"), list, request.time, deadline))
            {
                pairsAfter = ReadItems(display, window, list);
                latin1 = ReadBytes(display, window, keptLatin1);
                utf8Text = ReadBytes(display, window, keptUtf8);
            }
        }
        else if (Fetch(utf8, keptUtf8, request.time, deadline))
            utf8Text = ReadBytes(display, window, keptUtf8);

        XSetSelectionOwner(display, Intern("CLIPBOARD"), window, CurrentTime);
        Answer(display, request, request.property);
    }

    const bool multiple;
    Display* display = nullptr;
    ::Window window = 0;
    std::thread thread;
    // What it got; read after the thread ends.
    std::vector<long> saveTargets;
    std::optional<std::string> utf8Text;
    std::optional<std::string> latin1;
    std::vector<long> pairsAfter;
};

TEST_F(X11SelectionTest, TextCopiedLastGoesToTheClipboardManagerAtTheEnd)
{
    const std::string text = "Pad 1 \xC3\xA9\xE2\x82\xAC";
    for (const bool multiple : {false, true})
    {
        SCOPED_TRACE(multiple ? "fetched by MULTIPLE" : "fetched by one conversion");
        ClipboardManagerStandIn manager(multiple);
        ASSERT_TRUE(manager.display);
        // Room for a stand-in slowed down by a loaded machine.
        auto clipboard = CreateX11Clipboard(*m_system, 10000);
        ASSERT_TRUE(clipboard);
        int losses = 0;
        clipboard->SetOwnershipLostHandler([&] { ++losses; });
        ASSERT_TRUE(clipboard->SetText(text));
        clipboard.reset();
        manager.thread.join();

        EXPECT_EQ(manager.saveTargets, (std::vector<long>{static_cast<long>(manager.Intern("UTF8_STRING")),
                                                          static_cast<long>(XA_STRING)}));
        EXPECT_EQ(manager.utf8Text, text);
        if (multiple)
        {
            EXPECT_EQ(manager.latin1, "Pad 1 \xE9?");
            ASSERT_EQ(manager.pairsAfter.size(), 6u);
            EXPECT_EQ(manager.pairsAfter[1], static_cast<long>(manager.Intern("KEPT_UTF8")));
            EXPECT_EQ(manager.pairsAfter[3], static_cast<long>(manager.Intern("KEPT_LATIN1")));
            EXPECT_EQ(manager.pairsAfter[5], static_cast<long>(None)) << "image/png is not offered";
        }
        EXPECT_EQ(XGetSelectionOwner(manager.display, manager.Intern("CLIPBOARD")), manager.window);
        EXPECT_EQ(losses, 0) << "the owner is gone by then";
    }
}

// Percent-encodes everything but unreserved characters and "/".
std::string FileUri(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const unsigned char c : path)
    {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            uri += static_cast<char>(c);
        else
        {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

// A drag source in another process: finds the target's proxy, offers text/uri-list, moves,
// drops, serves the list and answers 0 when the target reported the drop taken.
int DragSource(::Window target, const std::string& list, int x, int y)
{
    Display* display = OpenDisplay();
    if (!display)
        return 10;
    auto atom = [&](const char* name) { return XInternAtom(display, name, False); };
    const ::Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, atom("XdndSelection"), source, CurrentTime);

    // Messages go to the proxy when the target names one.
    ::Window receiver = target;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, target, atom("XdndAware"), 0, 1, False, XA_ATOM, &type, &format, &count, &after,
                           &data) != Success || count != 1 || reinterpret_cast<long*>(data)[0] < 5)
        return 11;
    XFree(data);
    if (XGetWindowProperty(display, target, atom("XdndProxy"), 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success && count == 1)
    {
        receiver = static_cast<::Window>(reinterpret_cast<long*>(data)[0]);
        XFree(data);
    }
    auto send = [&](const char* name, long l1, long l2, long l3, long l4) {
        XClientMessageEvent message{};
        message.type = ClientMessage;
        message.window = target;
        message.message_type = atom(name);
        message.format = 32;
        message.data.l[0] = static_cast<long>(source);
        message.data.l[1] = l1;
        message.data.l[2] = l2;
        message.data.l[3] = l3;
        message.data.l[4] = l4;
        XSendEvent(display, receiver, False, NoEventMask, reinterpret_cast<XEvent*>(&message));
        XFlush(display);
    };
    // Serves the list until the message of that name arrives; its first data words.
    auto serveUntil = [&](const char* name, long& l1, long& l4) {
        for (;;)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest)
            {
                const XSelectionRequestEvent& request = event.xselectionrequest;
                Atom property = None;
                if (request.target == atom("text/uri-list"))
                {
                    XChangeProperty(display, request.requestor, request.property, request.target, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
                    property = request.property;
                }
                Answer(display, request, property);
            }
            else if (event.type == ClientMessage && event.xclient.message_type == atom(name))
            {
                l1 = event.xclient.data.l[1];
                l4 = event.xclient.data.l[4];
                return static_cast<::Window>(event.xclient.data.l[0]) == target;
            }
        }
    };
    send("XdndEnter", 5L << 24, static_cast<long>(atom("text/uri-list")), static_cast<long>(atom("text/plain")), 0);
    send("XdndPosition", 0, (long(x) << 16) | y, CurrentTime, static_cast<long>(atom("XdndActionCopy")));
    long accepted = 0, action = 0;
    if (!serveUntil("XdndStatus", accepted, action))
        return 12;
    if (!(accepted & 1) || action != static_cast<long>(atom("XdndActionCopy")))
        return 13;
    send("XdndDrop", 0, CurrentTime, 0, 0);
    long taken = 0, unused = 0;
    if (!serveUntil("XdndFinished", taken, unused))
        return 14;
    XCloseDisplay(display);
    return (taken & 1) ? 0 : 15;
}

struct DropRecorder : IFileDropTarget
{
    void OnDragEnter(const std::vector<std::string>& dragged) override
    {
        trace.push_back("enter");
        paths = dragged;
    }
    bool OnDragOver(Point client) override
    {
        trace.push_back("over " + std::to_string(client.x) + "," + std::to_string(client.y));
        return true;
    }
    void OnDragLeave() override { trace.push_back("leave"); }
    bool OnDrop(Point client) override
    {
        trace.push_back("drop " + std::to_string(client.x) + "," + std::to_string(client.y));
        return true;
    }
    std::vector<std::string> trace;
    std::vector<std::string> paths;
};

TEST_F(X11SelectionTest, ADragSourceDropsALongPathWithSpacesAndNonAsciiCharacters)
{
    Display* display = OpenDisplay();
    ASSERT_TRUE(display);
    const ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 100, 50, 200, 100, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    DropRecorder recorder;
    auto registration = RegisterX11FileDrop(
        *m_system, window, [](Point screen) { return Point{screen.x - 100, screen.y - 50}; }, recorder);
    ASSERT_TRUE(registration);
    XSync(display, False);

    std::string longPath = "/home/user/Kestrel Programs/";
    while (longPath.size() < 400)
        longPath += "Sub Folder \xC3\x9C\x62\x65rsicht \xE2\x82\xAC/";
    longPath += "Pads & Knobs #1 \xE6\x97\xA5\xE6\x9C\xAC.k2p";
    const std::string second = "/tmp/plain.k2p";
    const std::string list = "# dragged\r\n" + FileUri(longPath) + "\r\nhttp://example.com/x.k2p\r\nfile:" + second + "\r\n";

    const pid_t child = fork();
    if (child == 0)
        _exit(DragSource(window, list, 130, 90));
    RunUntil([&] { return !recorder.trace.empty() && recorder.trace.back().starts_with("drop"); });
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(recorder.trace, (std::vector<std::string>{"enter", "over 30,40", "drop 30,40"}));
    ASSERT_EQ(recorder.paths.size(), 2u);
    EXPECT_GT(recorder.paths[0].size(), 260u);
    EXPECT_EQ(recorder.paths[0], longPath);
    EXPECT_EQ(recorder.paths[1], second);

    registration.reset();
    XCloseDisplay(display);
}

TEST_F(X11SelectionTest, DropsAndTheClipboardWorkOnTheX11WindowSystemsOwnLoop)
{
    WindowStatus status;
    std::unique_ptr<WindowSystem> system = WindowSystem::Open(status);
    ASSERT_TRUE(system) << WindowStatusText(status);
    struct : IWindowEvents
    {
    } events;
    WindowOptions options;
    options.title = "drop target";
    options.rect = {60, 40, 300, 200};
    std::unique_ptr<VX::Platform::Window> window;
    ASSERT_EQ(system->CreateWindow(options, events, window), WindowStatus::Ok);
    window->Show(ShowCommand::Show);
    system->RunPending();

    DropRecorder recorder;
    auto registration = RegisterFileDrop(*window, recorder);
    ASSERT_TRUE(registration);
    auto clipboard = CreateX11Clipboard(*system);
    ASSERT_TRUE(clipboard && clipboard->SetText("copied \xE2\x82\xAC"));
    const Point screen = window->ClientToScreen({25, 35});
    const ::Window target = static_cast<::Window>(window->GetNativeHandle());
    const std::string list = FileUri("/tmp/\xC3\xA9 dropped.k2p") + "\r\n";
    const pid_t child = fork();
    if (child == 0)
    {
        // The other client pastes first, then drags.
        Display* display = OpenDisplay();
        if (!display)
            _exit(20);
        const ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        const Atom property = XInternAtom(display, "PASTED", False);
        XConvertSelection(display, XInternAtom(display, "CLIPBOARD", False), XInternAtom(display, "UTF8_STRING", False),
                          property, window, CurrentTime);
        XEvent event;
        do
            XNextEvent(display, &event);
        while (event.type != SelectionNotify);
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, window, property, 0, 1024, True, AnyPropertyType, &type, &format, &count, &after,
                           &data);
        const bool pasted = data && std::string(reinterpret_cast<char*>(data), count) == "copied \xE2\x82\xAC";
        XCloseDisplay(display);
        if (!pasted)
            _exit(21);
        _exit(DragSource(target, list, screen.x, screen.y));
    }
    system->SetIdleHandler([&](int) {
        if (!recorder.trace.empty() && recorder.trace.back().starts_with("drop"))
            system->Quit();
        return false;
    });
    system->Run();
    int exit = 0;
    ASSERT_EQ(waitpid(child, &exit, 0), child);
    EXPECT_TRUE(WIFEXITED(exit) && WEXITSTATUS(exit) == 0) << WEXITSTATUS(exit);
    EXPECT_EQ(recorder.trace, (std::vector<std::string>{"enter", "over 25,35", "drop 25,35"}));
    EXPECT_EQ(recorder.paths, (std::vector<std::string>{"/tmp/\xC3\xA9 dropped.k2p"}));
}

TEST(UriListTest, OnlyLocalFilesWholeAndDecoded)
{
    const std::string longName(1000, 'n');
    const struct
    {
        const char* name;
        std::string list;
        std::vector<std::string> paths;
    } cases[] = {
        {"plain", "file:///a/b.k2p\r\n", {"/a/b.k2p"}},
        {"decoded", "file:///a%20b/%C3%A9%e2%82%ac.k2p", {"/a b/\xC3\xA9\xE2\x82\xAC.k2p"}},
        {"hosts", "file://localhost/x\nfile://elsewhere/y\nfile://box/z\n", {"/x", "/z"}},
        {"short form and case", "FILE:/c\n", {"/c"}},
        {"comments, blanks, schemes", "# c\n\n  \nhttp://h/x\nsmb://h/x\n  file:///d  \n", {"/d"}},
        {"broken escapes and NUL", "file:///a%2\nfile:///a%zz\nfile:///a%00b\nfile:///ok%2F\n", {"/ok/"}},
        {"raw NUL", std::string("file:///c\x01\0p\nfile:///e\n", 23), {"/e"}},
        {"relative and empty", "file:relative\nfile://\nfile:\n", {}},
        {"query and fragment", "file:///q%3Fx?y#z\n", {"/q?x"}},
        {"long", "file:///" + longName, {"/" + longName}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseUriList(c.list, "box"), c.paths) << c.name;
}

} // namespace
