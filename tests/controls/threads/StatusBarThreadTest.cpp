// Texts posted to the status bar from another thread than the UI thread's: they reach the
// label only at the UI thread's idle passes, and the latest posted wins.

#include "../StatusBarSupport.h"

#include <thread>

namespace
{

using namespace StatusBarTest;

class StatusBarThreads : public StatusBarFixture
{
};

TEST_F(StatusBarThreads, of_three_posts_one_from_another_thread_only_the_third_shows)
{
    EXPECT_EQ(bar->PostStatusText(W("first")), S_OK);
    EXPECT_EQ(bar->PostStatusText(W("second")), S_OK);
    VXRESULT posted = E_FAIL;
    std::thread worker([&] { posted = bar->PostStatusText(W("third")); });
    worker.join();
    EXPECT_EQ(posted, S_OK);
    Idle();
    EXPECT_EQ(Shown(), "third");
    EXPECT_EQ(label->texts, 1);
}

TEST_F(StatusBarThreads, a_worker_posting_while_idle_passes_run_leaves_its_last_text_showing)
{
    constexpr int kTexts = 2000;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 1; i <= kTexts; ++i)
            bar->PostStatusText(W(("text " + std::to_string(i)).c_str()));
        done = true;
    });
    int passes = 0;
    while (!done)
    {
        Idle();
        ++passes;
    }
    worker.join();
    Idle();
    ++passes;
    EXPECT_EQ(Shown(), "text " + std::to_string(kTexts));
    EXPECT_LE(label->texts, passes) << "at most one text per idle pass";
    EXPECT_EQ(bar->GetCount(), 0u);
}

} // namespace
