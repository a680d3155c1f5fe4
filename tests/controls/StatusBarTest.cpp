// The status bar on the UI thread: posted texts wait for the next idle pass and only the latest
// shows, a text set directly wins over one posted before it and repaints at once, and the bar
// keeps its idle request for as long as it lives.

#include "StatusBarSupport.h"

namespace
{

using namespace StatusBarTest;

class StatusBar : public StatusBarFixture
{
};

TEST_F(StatusBar, of_three_texts_posted_before_an_idle_pass_only_the_third_shows)
{
    EXPECT_EQ(Shown(), "Ready");
    EXPECT_EQ(Utf8(bar->GetDefaultText()), "Ready");
    for (const char* text : {"first", "second", "third"})
        EXPECT_EQ(bar->PostStatusText(W(text)), S_OK);
    EXPECT_EQ(Shown(), "Ready") << "nothing before the idle pass";
    Idle();
    EXPECT_EQ(Shown(), "third");
    EXPECT_EQ(label->texts, 1) << "the two older texts never reached the label";
    Idle();
    EXPECT_EQ(label->texts, 1);
}

TEST_F(StatusBar, a_text_set_right_after_a_post_wins_and_is_painted_at_once)
{
    EXPECT_EQ(bar->PostStatusText(W("posted")), S_OK);
    osWindow.TakeLog();
    EXPECT_EQ(bar->SetText(W("set")), S_OK);
    EXPECT_EQ(Shown(), "set");
    const std::vector<std::string> log = osWindow.TakeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "update"), log.end()) << "the window repaints without waiting";
    Idle();
    EXPECT_EQ(Shown(), "set") << "the posted text was delivered first, not after";
    EXPECT_EQ(label->texts, 2);
}

TEST_F(StatusBar, the_bar_holds_one_idle_request_for_its_whole_life_and_never_takes_the_focus)
{
    EXPECT_EQ(bar->GetIdleRequests(), 1);
    for (int pass = 0; pass < 3; ++pass)
        Idle();
    bar->PostStatusText(W("later"));
    Idle();
    EXPECT_EQ(Shown(), "later");
    EXPECT_EQ(bar->GetIdleRequests(), 1);
    EXPECT_TRUE(bar->IsNotFocusable());
    EXPECT_EQ(bar->GetInitialHeight(), 20.0);
}

TEST_F(StatusBar, a_bar_without_its_label_says_so_and_takes_texts_without_showing_them)
{
    const VX::RCPtr<VX::LStatusBar> unlabelled = Find<VX::LStatusBar>("unlabelled");
    EXPECT_EQ(unlabelled->PostStatusText(W("lost")), S_OK);
    EXPECT_EQ(unlabelled->SetText(W("also lost")), S_OK);
    Idle();
    EXPECT_EQ(unlabelled->GetCount(), 0u) << "worked off all the same";
    EXPECT_NE(DebugText().find("\"unlabelled\" has no label"), std::string::npos) << DebugText();
}

} // namespace
