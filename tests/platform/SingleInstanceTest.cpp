// The single-instance channel: the frame format, the lock, and a second process handing its
// command line to the first one's loop.
#include "SingleInstanceSupport.h"

#include "platform/SingleInstance.h"
#include "platform/DebugOutput.h"
#include "platform/testing/CapturingDebugOutput.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace
{

using namespace VX::Platform;
using Decoder = InstanceFrame::Decoder;
using Testing::SingleInstanceTest;
using Testing::TempFolder;

// Builds a frame by hand so that Encode is checked against independent bytes: two 32-bit words,
// lowest byte first, then the body. 0x465 becomes 65 04 00 00. The count is a parameter of its own
// and need not match the body, which lets tests announce more or less than they send.
std::string Frame(std::uint32_t identifier, std::uint32_t count, std::string_view bytes)
{
    std::string frame;
    for (std::uint32_t word : {identifier, count})
        for (int i = 0; i < 4; ++i)
            frame += static_cast<char>((word >> (8 * i)) & 0xFF);
    frame += bytes;
    return frame;
}

TEST(InstanceFrameTest, DecodesFramesWhateverPiecesTheyArriveIn)
{
    std::string text = "\"/usr/bin/editor\" -open \xC3\xA9t\xC3\xA9.k2p";
    text += '\0';
    const std::string frame = *InstanceFrame::Encode({kForwardedCommandLineId, text});
    EXPECT_EQ(frame, Frame(0x465, static_cast<std::uint32_t>(text.size()), text));
    // Pieces of 1 and 3 bytes break up the header words, and with 3 the third piece holds the last
    // two header bytes and the first body byte. Pieces of 8 split exactly between header and body,
    // and the last size delivers everything at once.
    for (std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(8), frame.size()})
    {
        Decoder decoder;
        for (std::size_t at = 0; at < frame.size(); at += piece)
        {
            // Checked before each piece, so a decoder that reports completion too early fails
            // here.
            ASSERT_EQ(decoder.GetStatus(), Decoder::Status::NeedMore) << piece;
            EXPECT_EQ(decoder.Feed(frame.data() + at, std::min(piece, frame.size() - at)),
                      std::min(piece, frame.size() - at));
        }
        ASSERT_EQ(decoder.GetStatus(), Decoder::Status::Complete) << piece;
        EXPECT_EQ(decoder.GetData(), (CopyData{0x465, text}));
    }
}

TEST(InstanceFrameTest, LimitsAndEdges)
{
    // The field used is the number of bytes Feed takes from the input, and bytes is the body
    // length held afterwards. For Frame(1, 2, "abcd") that is 8 + 2 = 10 taken and 2 held, with
    // "cd" left to the caller. A count over the limit is refused once the 8 header bytes are in,
    // before any of the body is taken.
    struct Case
    {
        const char* name;
        std::string input;
        Decoder::Status status;
        std::size_t used;
        std::size_t bytes;
    };
    const std::string cap(kMaxCopyDataBytes, 'x');
    const Case cases[] = {
        {"empty frame", Frame(7, 0, ""), Decoder::Status::Complete, 8, 0},
        {"bytes after the frame stay unread", Frame(1, 2, "abcd"), Decoder::Status::Complete, 10, 2},
        {"half a header", Frame(1, 2, "").substr(0, 5), Decoder::Status::NeedMore, 5, 0},
        {"short body", Frame(1, 9, "abc"), Decoder::Status::NeedMore, 11, 3},
        {"exactly the limit", Frame(1, kMaxCopyDataBytes, cap), Decoder::Status::Complete, 8 + cap.size(), cap.size()},
        {"one over the limit", Frame(1, kMaxCopyDataBytes + 1, "ab"), Decoder::Status::Invalid, 8, 0},
        {"a huge count", Frame(1, 0xFFFFFFFFu, "ab"), Decoder::Status::Invalid, 8, 0},
    };
    for (const Case& c : cases)
    {
        Decoder decoder;
        EXPECT_EQ(decoder.Feed(c.input.data(), c.input.size()), c.used) << c.name;
        EXPECT_EQ(decoder.GetStatus(), c.status) << c.name;
        EXPECT_EQ(decoder.GetData().bytes.size(), c.bytes) << c.name;
        // Has to come last because it may change the decoder: one more byte is taken only while
        // the frame is unfinished, and a complete or invalid decoder takes nothing.
        EXPECT_EQ(decoder.Feed("z", 1), c.status == Decoder::Status::NeedMore ? 1u : 0u) << c.name;
    }
    // Encode keeps the same limit as the decoder, so a sender cannot produce a frame that the
    // receiver would refuse for its size.
    EXPECT_FALSE(InstanceFrame::Encode({1, std::string(kMaxCopyDataBytes + 1, 'x')}));
}

TEST(InstanceFrameTest, ForwardedTextStopsAtTheFirstNul)
{
    // The lengths are given because a view made from the literal alone would end at the first zero
    // and never show the decoder's text what follows it.
    EXPECT_EQ(ForwardedText(std::string_view("ab\0cd\0", 6)), "ab");
    EXPECT_EQ(ForwardedText("no terminator"), "no terminator");
    EXPECT_EQ(ForwardedText(std::string_view("\0x", 2)), "");
    EXPECT_EQ(MakeForwardedCommandLine("a b"), (CopyData{0x465, std::string("a b\0", 4)}));
    // An empty line gets no terminator either, so its body is truly empty. That is how a forward
    // without a command line differs from one that carries text.
    EXPECT_EQ(MakeForwardedCommandLine(""), (CopyData{0x465, ""}));
}

TEST(InstanceFrameTest, JoinsArgumentsSoTheyCanBeSplitAgain)
{
    const struct
    {
        std::vector<std::string> arguments;
        const char* line;
    } cases[] = {
        {{"/usr/bin/editor"}, "/usr/bin/editor"},
        {{"editor", "a b.k2p", ""}, "editor \"a b.k2p\" \"\""},
        {{"say \"hi\""}, R"("say \"hi\"")"},
        {{R"(c:\dir\)", R"(a\b)"}, R"(c:\dir\ a\b)"},
        {{R"(with space\)"}, R"("with space\\")"},
        {{R"(q\"x)"}, R"("q\\\"x")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinCommandLine(c.arguments), c.line);
}

TEST_F(SingleInstanceTest, TheLockBelongsToOneProcessAtATime)
{
    EXPECT_EQ(m_first->GetLockPath(), m_folder.Path() + "/EditorTestPrevent.lock");
    // A failed EXPECT inside a forked child would not reach this process, so the child reports
    // through its exit code: 1 for no object, 2 for wrongly being first, 0 for finding the lock
    // taken.
    const pid_t child = Spawn([&] {
        auto second = SingleInstance::Acquire("EditorTestPrevent", m_folder.Path());
        return !second ? 1 : second->IsFirst() ? 2 : 0;
    });
    EXPECT_EQ(ExitCode(child), 0);

    m_first.reset();
    const pid_t after = Spawn([&] {
        auto next = SingleInstance::Acquire("EditorTestPrevent", m_folder.Path());
        return next && next->IsFirst() ? 0 : 1;
    });
    EXPECT_EQ(ExitCode(after), 0);
    // The name becomes part of the lock file's name, so a slash would point into another folder
    // and an empty name would leave only the extension. Both give a null result.
    EXPECT_FALSE(SingleInstance::Acquire("a/b", m_folder.Path()));
    EXPECT_FALSE(SingleInstance::Acquire("", m_folder.Path()));
}

TEST_F(SingleInstanceTest, ASecondProcessForwardsItsCommandLineAndExitsZero)
{
    m_main->Show(ShowCommand::Minimize);
    ASSERT_TRUE(m_main->IsMinimized());
    // Taken before the forward because showing the window in SetUp may already have raised it.
    // Only the increase counts.
    const int raisesBefore = m_display.FindWindow(m_main->GetId())->raises;
    ASSERT_TRUE(Listen());
    const std::string path = "/home/user/Programs and Banks/" + std::string(300, 'p') + " \xE2\x82\xAC\xC3\xA9.k2p";
    // The child starts after Listen has succeeded, so it cannot connect too early. Run then
    // returns once the listener has stored the data and called Quit.
    const pid_t child = Spawn([&] { return SecondInstance({"/usr/bin/kestrel2-editor", "-open", path}); });
    m_system->Run();
    EXPECT_EQ(ExitCode(child), 0);

    ASSERT_EQ(m_received.size(), 1u);
    EXPECT_EQ(m_received[0].identifier, kForwardedCommandLineId);
    EXPECT_EQ(ForwardedText(m_received[0].bytes), "/usr/bin/kestrel2-editor -open \"" + path + "\"");
    // ForwardedText cuts at the first zero, so the check above would pass without a terminator.
    // This one makes sure it was sent.
    EXPECT_EQ(m_received[0].bytes.back(), '\0');
    EXPECT_FALSE(m_main->IsMinimized());
    EXPECT_GT(m_display.FindWindow(m_main->GetId())->raises, raisesBefore);
}

TEST_F(SingleInstanceTest, WithoutAListenerTheSecondStartsNormally)
{
    // The first instance is still starting: it holds the lock but has no window to listen for.
    const pid_t child = Spawn([&] { return SecondInstance({"editor"}); });
    // SecondInstance answers 20 plus the forward's result, which keeps a failed forward apart from
    // 10, its answer when the lock was not found taken.
    EXPECT_EQ(ExitCode(child), 20 + static_cast<int>(ForwardResult::NoListener));

    // A socket file left by an instance that ended.
    ASSERT_TRUE(Listen());
    // Frees the socket path. Without this the bind below would fail because the address is in use.
    m_first->StopListening();
    // Binding creates the socket file and closing the descriptor does not remove it. What remains
    // is a path that nobody answers on, as after a crash.
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, m_first->GetSocketPath().c_str());
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(stale);
    const pid_t again = Spawn([&] { return SecondInstance({"editor"}); });
    EXPECT_EQ(ExitCode(again), 20 + static_cast<int>(ForwardResult::NoListener));
    // Listening again replaces it.
    ASSERT_TRUE(Listen());
    const pid_t third = Spawn([&] { return SecondInstance({"editor", "x"}); });
    m_system->Run();
    EXPECT_EQ(ExitCode(third), 0);
    EXPECT_EQ(m_received.size(), 1u);
}

TEST_F(SingleInstanceTest, OversizedAndSilentPeersAreDroppedAndTheNextOneHeard)
{
    ASSERT_TRUE(Listen());
    const pid_t child = Spawn([&] {
        // Sends raw bytes and hands back the open descriptor, so the connection stays up after the
        // call. The socket path comes from the child's own copy of m_first, made by the fork.
        auto raw = [&](const std::string& bytes) {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, m_first->GetSocketPath().c_str());
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
                return -1;
            (void)send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            return fd;
        };
        // A frame over the limit, a peer that never finishes, then one that does: only the
        // last is delivered, and the silent one does not hold it up.
        std::vector<int> open;
        open.push_back(raw(Frame(0x465, kMaxCopyDataBytes + 1, std::string(100, 'x'))));
        // Each of these twelve peers announces 50 bytes and sends 7, so their frames never
        // complete.
        for (int i = 0; i < 12; ++i)
            open.push_back(raw(Frame(0x465, 50, "partial")));
        // Runs while the peers above are still connected. Closing them first would end their
        // connections and no longer show that a silent peer leaves room for others.
        const int code = SecondInstance({"editor", "last"});
        for (int fd : open)
            close(fd);
        return code;
    });
    m_system->Run();
    EXPECT_EQ(ExitCode(child), 0);
    ASSERT_EQ(m_received.size(), 1u);
    EXPECT_EQ(ForwardedText(m_received[0].bytes), "editor last");
}

TEST_F(SingleInstanceTest, AnEmptyCommandLineOnlyBringsTheWindowUp)
{
    const int raisesBefore = m_display.FindWindow(m_main->GetId())->raises;
    ASSERT_TRUE(Listen());
    const pid_t child = Spawn([&] {
        auto second = SingleInstance::Acquire("EditorTestPrevent", m_folder.Path());
        return second->Forward(MakeForwardedCommandLine(""), 5000) == ForwardResult::Delivered ? 0 : 1;
    });
    // The fixture's listener is not called for an empty line, so its Quit never comes. The idle
    // handler ends the loop instead, as soon as the window has been raised.
    m_system->SetIdleHandler([&](int) {
        if (m_display.FindWindow(m_main->GetId())->raises > raisesBefore)
            m_system->Quit();
        return false;
    });
    m_system->Run();
    EXPECT_EQ(ExitCode(child), 0);
    EXPECT_TRUE(m_received.empty());
    EXPECT_GT(m_display.FindWindow(m_main->GetId())->raises, raisesBefore);
}

// A message box runs its own loop; a forward arriving meanwhile is answered there rather than
// left to time out in the second process.
TEST_F(SingleInstanceTest, AForwardArrivingWhileAMessageBoxIsOpenIsServed)
{
    // Run is not called in this test, so the box's own loop is the only one that can accept the
    // connection and read the frame.
    ASSERT_TRUE(Listen());
    const pid_t child = Spawn([&] { return SecondInstance({"editor", "during the box"}); });
    // The handler's quit closes the box with its Escape answer.
    EXPECT_EQ(m_system->ShowMessageBox(m_main.get(), "Busy", "Editor", MB_OK), IDOK);
    EXPECT_EQ(ExitCode(child), 0);
    ASSERT_EQ(m_received.size(), 1u);
    EXPECT_EQ(ForwardedText(m_received[0].bytes), "editor \"during the box\"");
}

// The program may close its main window before it stops listening; a forward arriving then
// is neither answered nor delivered to a window that is gone.
TEST_F(SingleInstanceTest, AForwardAfterTheMainWindowWentIsNotTaken)
{
    ASSERT_TRUE(Listen());
    // Listening goes on although the window it was started with is destroyed, so the first
    // instance has to notice this before it answers.
    m_main.reset();
    const pid_t child = Spawn([&] { return SecondInstance({"editor", "late"}); });
    // Stays -1 until the child has been collected, and -2 means that it ended by a signal. Neither
    // can be mistaken for an exit code.
    int exitCode = -1;
    // Nothing is delivered, so no listener will end the loop. The timer looks for the child every
    // 10 ms with WNOHANG, because a blocking wait would halt the loop that has to deal with the
    // connection.
    const TimerId timer = m_system->StartTimer(10, [&] {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
        {
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            m_system->Quit();
        }
    });
    m_system->Run();
    // The callback refers to locals of this test, so the timer is stopped before they go out of
    // scope.
    m_system->StopTimer(timer);
    EXPECT_EQ(exitCode, 20 + static_cast<int>(ForwardResult::Failed));
    EXPECT_TRUE(m_received.empty());
}

// The first instance is stopped while a later one forwards; the later one gives up and says
// the line was not taken, so the first must not act on it once it runs again.
TEST_F(SingleInstanceTest, AForwardTheSenderGaveUpOnIsDroppedWhenTheFirstRunsAgain)
{
    auto capture = std::make_shared<VX::Platform::Testing::CapturingDebugOutput>();
    auto previous = GetDebugOutput();
    SetDebugOutput(capture);
    ASSERT_TRUE(Listen());
    const int raisesBefore = m_display.FindWindow(m_main->GetId())->raises;
    // The loop does not run until the sender is done: the first instance is as good as stopped.
    const pid_t child = Spawn([&] {
        auto second = SingleInstance::Acquire("EditorTestPrevent", m_folder.Path());
        // Waits only 50 ms. The result is Failed and not NoListener, since the socket is there to
        // connect to but nobody reads from it in time.
        const ForwardResult result = second->Forward(MakeForwardedCommandLine("editor \"given up\""), 50);
        return result == ForwardResult::Failed ? 0 : 1;
    });
    // Waiting for the child before Run is the point of the test: the frame is already waiting, and
    // its sender gone, when the loop first looks at it.
    ASSERT_EQ(ExitCode(child), 0);

    const auto dropped = [&] {
        // Compares the whole piece, newline included, so a change to the message's wording must be
        // made here too.
        for (const std::string& piece : capture->DebuggerPieces())
            if (piece == "SingleInstance: a frame whose sender had given up was dropped\n")
                return true;
        return false;
    };
    const TimerId check = m_system->StartTimer(5, [&] {
        if (dropped())
            m_system->Quit();
    });
    // Ends the loop after five seconds if the message never appears, so the test fails at the
    // check below and does not hang.
    const TimerId bound = m_system->StartTimer(5000, [&] { m_system->Quit(); });
    m_system->Run();
    m_system->StopTimer(check);
    m_system->StopTimer(bound);
    SetDebugOutput(previous);

    EXPECT_TRUE(dropped());
    EXPECT_TRUE(m_received.empty());
    // Raising happens apart from delivery, as the empty command line shows, so an empty m_received
    // would not prove that the window was left alone.
    EXPECT_EQ(m_display.FindWindow(m_main->GetId())->raises, raisesBefore) << "nor is the window brought up";

    // The next forward is heard as usual.
    const pid_t next = Spawn([&] { return SecondInstance({"editor", "next"}); });
    m_system->Run();
    EXPECT_EQ(ExitCode(next), 0);
    ASSERT_EQ(m_received.size(), 1u);
    EXPECT_EQ(ForwardedText(m_received[0].bytes), "editor next");
}

TEST_F(SingleInstanceTest, AnotherUserIsNotHeard)
{
    // Only root may switch to another user with setuid, so for anybody else the child could not
    // play its part.
    if (geteuid() != 0)
        GTEST_SKIP() << "changing the user needs root";
    ASSERT_TRUE(Listen());
    // Open the way so that only the peer check stands between the other user and the window.
    ASSERT_EQ(chmod(m_folder.Path().c_str(), 0777), 0);
    ASSERT_EQ(chmod(m_first->GetSocketPath().c_str(), 0666), 0);
    // The other user must get as far as finding the lock taken. If the lock file could not be
    // opened, the child would end with 2 and never try to connect.
    ASSERT_EQ(chmod(m_first->GetLockPath().c_str(), 0666), 0);
    const pid_t child = Spawn([&] {
        // The group is changed first because after setuid the process is no longer root and may
        // not change its group.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            return 1;
        auto second = SingleInstance::Acquire("EditorTestPrevent", m_folder.Path());
        if (!second || second->IsFirst())
            return 2;
        return static_cast<int>(second->Forward(MakeForwardedCommandLine("intruder"), 300));
    });
    // A refused peer delivers nothing, so the listener never quits the loop. The count of refused
    // peers is the only sign that the attempt was dealt with.
    m_system->SetIdleHandler([&](int) {
        if (m_first->GetRefusedCount() > 0)
            m_system->Quit();
        return false;
    });
    m_system->Run();
    EXPECT_EQ(ExitCode(child), static_cast<int>(ForwardResult::Failed));
    EXPECT_EQ(m_first->GetRefusedCount(), 1);
    EXPECT_TRUE(m_received.empty());
}

TEST(RuntimeFolderTest, OnlyAPrivateFolderOfThisUserIsUsed)
{
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied at once, since the pointer from getenv may no longer be valid after setenv changes
    // the variable.
    const std::string previous = saved ? saved : "";
    TempFolder folder;
    ASSERT_EQ(chmod(folder.Path().c_str(), 0700), 0);
    // The slash at the end is added on purpose: the folder must come back without it, so that
    // paths built from it have a single separator.
    setenv("XDG_RUNTIME_DIR", (folder.Path() + "/").c_str(), 1);
    EXPECT_EQ(SingleInstance::GetRuntimeFolder(), folder.Path());

    const std::string fallback = "/tmp/vx-runtime-" + std::to_string(geteuid());
    // Mode 0755 lets other users list and enter the folder. That is enough to turn it down
    // although it belongs to this user.
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    EXPECT_EQ(SingleInstance::GetRuntimeFolder(), fallback);
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(SingleInstance::GetRuntimeFolder(), fallback);
    struct stat st{};
    // Uses lstat, which does not follow links, so a symbolic link to a folder would fail the
    // directory check. The mask 077 then requires that group and others have no rights at all.
    ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
    // If the variable was not set at the start, the unsetenv above has already put things back.
    // Setting it to an empty text would not be the same.
    if (saved)
        setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
}

} // namespace
