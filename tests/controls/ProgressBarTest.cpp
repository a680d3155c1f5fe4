// The progress bar: the overlay and the percentage following the value, the time-remaining
// text from the framework string table, and the estimate from the average rate on a clock the
// test moves.

#include "SkinnedControlFixture.h"

#include "framework/controls/ProgressBar.h"

#include <climits>
#include <cmath>

namespace
{

using namespace SkinnedTest;
using VX::LControl;
using VX::LProgressBar;
using VX::RCPtr;

// The overlay is 200 wide at full value, so its expected width is the value times 200. The second
// bar has no parts at all and serves the last test.
const std::string Skin = SkinDocument(R"(<Skin Name="Bars">
<SubControl Class="Test.Control" Name="root" XSizeAbs="400" YSizeAbs="300">
 <SubControl Class="Framework.ProgressBar" Name="bar" XSizeAbs="200" YSizeAbs="40">
  <SubControl Class="Test.Control" Name="activeOverlay" XSizeAbs="200" YSizeAbs="20"/>
  <SubControl Class="Framework.Label" Name="percentCompleteLabel" XSizeAbs="40" YSizeAbs="20"/>
  <SubControl Class="Framework.Label" Name="timeRemainingLabel" YPositionAbs="20" XSizeAbs="200" YSizeAbs="20"/>
 </SubControl>
 <SubControl Class="Framework.ProgressBar" Name="bare" YPositionAbs="100" XSizeAbs="200" YSizeAbs="20"/>
</SubControl></Skin>)");

// All texts are stored under the same English locale, even the German ones, so a test changes the
// words without changing the language looked up.
#define VX_TEXT(id, text) "<String ID=\"" id "\"><Locale LCID=\"0x0009\">" text "</Locale></String>"
#define VX_TIME_TEXTS(hour, hours, minute, minutes, second, seconds, remaining)                                      \
    "<Root><StringTable ID=\"Framework\">" VX_TEXT("HOURS_SINGULAR", hour) VX_TEXT("HOURS_PLURAL", hours)            \
    VX_TEXT("MINUTES_SINGULAR", minute) VX_TEXT("MINUTES_PLURAL", minutes) VX_TEXT("SECONDS_SINGULAR", second)       \
    VX_TEXT("SECONDS_PLURAL", seconds) VX_TEXT("REMAINING", remaining) "</StringTable></Root>"

const char* const English = VX_TIME_TEXTS("Hour", "Hours", "Minute", "Minutes", "Second", "Seconds", "Remaining");

class ProgressBarTest : public SkinnedFixture
{
protected:
    // Called by each test instead of SetUp, because the framework strings must be chosen before
    // the skin is loaded.
    void OpenWith(const char* frameworkStrings)
    {
        LoadWith(Skin, "<Root/>", frameworkStrings);
        Open("root");
        bar = Find<LProgressBar>("bar");
        ASSERT_TRUE(bar);
    }
    void TearDown() override
    {
        bar = nullptr;
        SkinnedFixture::TearDown();
    }

    // A hidden label gives its own marker, so old text left in it cannot pass for a shown time.
    std::string TimeText() const
    {
        const RCPtr<LControl>& label = bar->GetTimeRemainingLabel();
        return label->IsEffectivelyVisible(false) ? Utf8(label->GetText()) : "(hidden)";
    }
    std::string Overlay() const
    {
        const RCPtr<LControl>& overlay = bar->GetActiveOverlay();
        return overlay->IsEffectivelyVisible(false) ? std::to_string(static_cast<int>(overlay->GetSize().x))
                                                     : "hidden";
    }
    // The value at a moment of the application clock, seconds after the test's start.
    void At(double seconds, double value)
    {
        // Seconds count from start, not from the previous call, and are rounded to whole
        // milliseconds. The clock has to move before the value is set, because the estimate is
        // made from the time at that moment.
        services.now = start + static_cast<std::uint32_t>(std::lround(seconds * 1000.0));
        bar->SetNormalizedValue(value);
    }

    RCPtr<LProgressBar> bar;
    // Taken when the fixture is built; a test that begins a second run sets it again.
    std::uint32_t start = services.now;
};

TEST_F(ProgressBarTest, the_overlay_and_the_percentage_follow_the_value_over_its_range_of_100)
{
    OpenWith(English);
    EXPECT_EQ(Overlay(), "hidden");
    EXPECT_EQ(Utf8(bar->GetPercentCompleteLabel()->GetText()), "0");
    EXPECT_EQ(TimeText(), "(hidden)");
    EXPECT_EQ(bar->ValueFromPosition(1.0), 100.0);
    struct Case
    {
        double value;
        const char* overlay;
        const char* label;
    } const cases[] = {
        {0.5, "100", "50"}, {0.002, "hidden", "0"}, {0.0625, "13", "6"}, {1.0, "200", "100"}, {0.0, "hidden", "0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        bar->SetNormalizedValue(c.value);
        EXPECT_EQ(Overlay(), c.overlay);
        EXPECT_EQ(Utf8(bar->GetPercentCompleteLabel()->GetText()), c.label);
    }
    EXPECT_TRUE(bar->IsNotFocusable());
}

TEST_F(ProgressBarTest, the_time_remaining_reads_hours_minutes_and_seconds_in_the_tables_words)
{
    OpenWith(English);
    struct Case
    {
        std::int32_t seconds;
        // Units before the first non-zero one are left out, but those after it stay even at 0, and
        // 0 takes the plural. 3725 is 3600 for one hour, 120 for two minutes and 5 seconds. The
        // largest int leaves 847 seconds after 596523 hours, which is 14 minutes and 7 seconds,
        // and a negative time counts as 0.
        const char* text;
    } const cases[] = {
        {0, "0 Seconds Remaining"},
        {1, "1 Second Remaining"},
        {59, "59 Seconds Remaining"},
        {60, "1 Minute 0 Seconds Remaining"},
        {61, "1 Minute 1 Second Remaining"},
        {125, "2 Minutes 5 Seconds Remaining"},
        {3600, "1 Hour 0 Minutes 0 Seconds Remaining"},
        {3661, "1 Hour 1 Minute 1 Second Remaining"},
        {3725, "1 Hour 2 Minutes 5 Seconds Remaining"},
        {7322, "2 Hours 2 Minutes 2 Seconds Remaining"},
        {INT_MAX, "596523 Hours 14 Minutes 7 Seconds Remaining"},
        {-5, "0 Seconds Remaining"},
    };
    for (const Case& c : cases)
    {
        bar->SetTimeRemaining(c.seconds);
        EXPECT_EQ(TimeText(), c.text) << c.seconds;
    }
}

TEST_F(ProgressBarTest, the_words_come_from_the_framework_table_and_english_stands_in_for_missing_ones)
{
    OpenWith(VX_TIME_TEXTS("Stunde", "Stunden", "Minute", "Minuten", "Sekunde", "Sekunden", "verbleibend"));
    // The first time has one of each unit and the second two of each, so together they use all six
    // unit words.
    bar->SetTimeRemaining(3661);
    EXPECT_EQ(TimeText(), "1 Stunde 1 Minute 1 Sekunde verbleibend");
    bar->SetTimeRemaining(7322);
    EXPECT_EQ(TimeText(), "2 Stunden 2 Minuten 2 Sekunden verbleibend");
}

TEST_F(ProgressBarTest, english_words_stand_in_when_the_framework_table_lacks_them)
{
    // The strings hold no framework table at all, so each word has to come from the control's own
    // English.
    OpenWith("<Root/>");
    bar->SetTimeRemaining(61);
    EXPECT_EQ(TimeText(), "1 Minute 1 Second Remaining");
}

TEST_F(ProgressBarTest, the_estimate_follows_the_average_rate_and_stops_at_completion)
{
    OpenWith(English);
    // Switched on while the value is 0, so the rate is measured from this moment and from nothing
    // done.
    bar->SetEstimating(true);
    At(0.0, 0.1);
    EXPECT_EQ(TimeText(), "(hidden)") << "no time has passed: no rate yet";
    At(0.5, 0.2);
    EXPECT_EQ(TimeText(), "2 Seconds Remaining") << "0.4 per second since the start: 0.8 left";
    // 0.3 in 1.6 seconds is 0.1875 a second, so 0.7 takes 3.73 seconds, rounded to 4.
    At(1.6, 0.3);
    EXPECT_EQ(TimeText(), "4 Seconds Remaining") << "0.7 left at 0.3 in 1.6 s; the checkpoint moves to 0.3";
    // A value that falls back leaves the last text standing; the label is neither cleared nor
    // hidden.
    At(1.7, 0.25);
    EXPECT_EQ(TimeText(), "4 Seconds Remaining") << "below the checkpoint: no estimate";
    // 0.65 at 0.35 in 1.8 seconds takes 3.34 seconds, rounded to 3.
    At(1.8, 0.35);
    EXPECT_EQ(TimeText(), "3 Seconds Remaining") << "past it again, within the second: 0.65 left at 0.35 in 1.8 s";
    At(20.0, 0.5);
    EXPECT_EQ(TimeText(), "20 Seconds Remaining") << "the average since the start, not the last step";
    At(21.0, 1.0);
    EXPECT_EQ(TimeText(), "0 Seconds Remaining");
    EXPECT_FALSE(bar->IsEstimating()) << "complete";
    // Reaching 1.0 ended the estimate, and a lower value afterwards does not start it again; that
    // takes another SetEstimating(true).
    At(22.0, 0.5);
    At(23.0, 0.6);
    EXPECT_EQ(TimeText(), "0 Seconds Remaining") << "nothing estimated once complete";
}

TEST_F(ProgressBarTest, extreme_rates_give_whole_numbers_of_seconds)
{
    OpenWith(English);
    bar->SetEstimating(true);
    // At so low a rate the time left is far beyond what an int can hold, so it has to be limited
    // before it is turned into whole seconds.
    At(4000000.0, 1e-12);
    EXPECT_EQ(TimeText(), "596523 Hours 14 Minutes 7 Seconds Remaining") << "too slow to count: the largest time";
    // The value goes back to 0 and estimating is switched off and on, so the second run is
    // measured from the new start and not from the long first one.
    bar->SetNormalizedValue(0.0);
    bar->SetEstimating(false);
    start = services.now;
    bar->SetEstimating(true);
    At(0.001, 1.0);
    EXPECT_EQ(TimeText(), "0 Seconds Remaining") << "done in a millisecond";
}

TEST_F(ProgressBarTest, a_bar_without_its_parts_says_so_and_keeps_working)
{
    OpenWith(English);
    const RCPtr<LProgressBar> bare = Find<LProgressBar>("bare");
    bare->SetEstimating(true);
    // A second passes so that the estimate has a rate to work with, and the missing label is
    // really put to the test.
    services.now += 1000;
    bare->SetNormalizedValue(0.5);
    bare->SetTimeRemaining(10);
    EXPECT_EQ(bare->GetNormalizedValue(), 0.5);
    // The missing parts are named together in one message, in this order, so the text is matched
    // as a whole.
    EXPECT_NE(DebugText().find("\"bare\" has no \"activeOverlay\", \"timeRemainingLabel\", \"percentCompleteLabel\""),
              std::string::npos)
        << DebugText();
}

} // namespace
