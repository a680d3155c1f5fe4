/*
 * Lets four threads copy one string at the same moment and edit their copies, then checks that the
 * source text and its buffer's reference count are unchanged.
 */
#include "framework/core/String.h"

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Threads copy one shared text and change their copies; the shared buffer is never written.
TEST(StringThreads, copies_on_many_threads_share_and_then_leave_one_buffer)
{
    const VX::String shared(L"shared text");
    constexpr int threadCount = 4;
    // Holds each thread until all four have arrived, so that the copying overlaps.
    std::latch start(threadCount);
    std::vector<std::wstring> results(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < 500; ++i)
            {
                VX::String copy(shared);
                copy.AppendChar(static_cast<wchar_t>(L'0' + t));
                VX::String other = copy;
                other.Lock()[0] = L'S';
                other.Unlock();
                // Each thread writes its own element, so the vector needs no lock.
                results[t] = std::wstring(other.GetText());
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(std::wstring(shared.GetText()), L"shared text");
    EXPECT_EQ(shared.GetTextBuffer()->GetRefCount(), 1);
    // Thread 2, for example, appends '2' and replaces the first letter, which gives "Shared
    // text2".
    for (int t = 0; t < threadCount; ++t)
        EXPECT_EQ(results[t], L"Shared text" + std::wstring(1, static_cast<wchar_t>(L'0' + t)));
}

} // namespace
