/*
 * Checks that debug output stays intact when several threads write lines, flush streams, or keep
 * writing while the streams are torn down. Each test installs a capturing output for the whole
 * process, lets its threads write, and examines the captured data once they are joined. The
 * output, the UDP sender and the streams are shared state, so each test resets what it touched
 * before it ends.
 */
#include "framework/core/DebugStream.h"
#include "platform/testing/CapturingDebugOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{

using VX::Platform::Testing::CapturingDebugOutput;

TEST(DebugStreamThreads, lines_written_from_several_threads_arrive_whole)
{
    auto output = std::make_shared<CapturingDebugOutput>();
    VX::Platform::SetDebugOutput(output);
    constexpr int Threads = 4;
    constexpr int Lines = 200;
    {
        // The inner scope ends by joining the jthreads, so nothing is still writing when the
        // pieces are read.
        std::vector<std::jthread> writers;
        for (int t = 0; t < Threads; ++t)
            writers.emplace_back([t] {
                for (int i = 0; i < Lines; ++i)
                    VX::WriteDebugLine("thread " + std::to_string(t) + " line " + std::to_string(i));
            });
    }
    std::vector<std::string> pieces = output->DebuggerPieces();
    std::vector<std::string> expected;
    for (int t = 0; t < Threads; ++t)
        for (int i = 0; i < Lines; ++i)
            expected.push_back("thread " + std::to_string(t) + " line " + std::to_string(i) + "\n");
    // Threads interleave in no fixed order, so both lists are sorted before the 800 lines are
    // compared; a torn, lost or doubled line makes them differ.
    std::sort(pieces.begin(), pieces.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pieces, expected);
    VX::Platform::SetDebugOutput(nullptr);
}

TEST(DebugStreamThreads, the_two_streams_share_one_udp_set_up_when_flushed_on_different_threads)
{
    auto output = std::make_shared<CapturingDebugOutput>();
    VX::Platform::SetDebugOutput(output);
    VX::DebugUdpSender::Reset();
    SetDebugStreamTarget("", 9000);
    {
        std::jthread narrowWriter([] {
            VX::basic_dostream<char> narrow;
            for (int i = 0; i < 100; ++i)
                narrow << "n" << std::flush;
        });
        std::jthread wideWriter([] {
            VX::basic_dostream<wchar_t> wide;
            for (int i = 0; i < 100; ++i)
                wide << L"w" << std::flush;
        });
    }
    const auto datagrams = output->Datagrams();
    EXPECT_EQ(output->SocketsOpened(), 1);
    // The 200 flushed letters plus three others, of which the launch text must come first
    // whichever thread flushes first.
    ASSERT_EQ(datagrams.size(), 203u);
    EXPECT_EQ(datagrams[0].bytes, "*** APPLICATION Launched on ");
    EXPECT_EQ(std::count_if(datagrams.begin(), datagrams.end(), [](const auto& d) { return d.bytes == "n"; }), 100);
    SetDebugStreamTarget("", -1);
    VX::DebugUdpSender::Reset();
    VX::Platform::SetDebugOutput(nullptr);
}

// A thread left running at exit may still write lines while the streams are destroyed.
TEST(DebugStreamThreads, the_streams_may_be_destroyed_while_another_thread_writes_lines)
{
    auto output = std::make_shared<CapturingDebugOutput>();
    VX::Platform::SetDebugOutput(output);
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::jthread writer([&] {
        while (!stop)
        {
            VX::WriteDebugLine("late");
            ++written;
        }
    });
    const auto waitForLines = [&](int count) {
        // With 37 lines written so far, waitForLines(10) yields until the count reaches 47, which
        // shows the writer is still getting through its calls.
        const int target = written + count;
        while (written < target)
            std::this_thread::yield();
    };
    waitForLines(10);
    VX::DestroyDebugStreams();
    waitForLines(10); // these go nowhere
    stop = true;
    writer.join();
    // The streams are rebuilt only after the writer is joined, so later tests in this process find
    // them again.
    VX::InitDebugStreams();
    VX::Platform::SetDebugOutput(nullptr);
    EXPECT_GE(output->DebuggerPieces().size(), 10u);
}

} // namespace
