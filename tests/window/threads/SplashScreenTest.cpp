// The splash screen's thread, its messages and its picture, on an in-process splash display.

#include "SplashPicture.h"

#include "framework/render/Bitmap.h"
#include "framework/window/SplashScreen.h"
#include "platform/testing/CapturingDebugOutput.h"
#include "platform/testing/FakeSplashDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

using namespace VX;
using Platform::Testing::CapturingDebugOutput;
using Platform::Testing::FakeSplashDisplay;

namespace
{
using namespace SplashTest;

// The bar's fill in a picture: how many pixels of its inner row have the colour; -1 without a
// bar. Bar: x from 250 / 25 = 10, width 230, inner 228; y from 100 - 20 = 80, 16 high.
int FilledPixels(const FakeSplashDisplay::Picture& picture, std::uint32_t color = 0xFF06B025)
{
    // Column 10 is the bar's left frame in row 88, the middle of its 16 rows. The test picture is
    // black or red there, so this grey appears only once a bar is drawn.
    if (picture.At(10, 88) != 0xFFBCBCBC)
        return -1;
    int filled = 0;
    // The columns run from 11 to 238, the 228 inside the frame; column 239 is the frame's right
    // edge.
    for (int x = 11; x < 239; ++x)
        filled += picture.At(x, 88) == color ? 1 : 0;
    return filled;
}

// The fill of a position.
int Filled(int position)
{
    // Integer division drops the fraction: position 3 gives 6 of 6.84 pixels and position 96 gives
    // 218 of 218.88. The exact comparisons in the tests rely on this rounding.
    return 228 * position / 100;
}

// Pictures hold ARGB words while SetBarColor takes 0x00BBGGRR, so the bar colour 0x00FF0000 is
// found in a picture as this value.
constexpr std::uint32_t kBlue = 0xFF0000FF;

// Changes the timing for all splash screens and puts the former one back at the end. Declare it
// before the SplashScreen, so that the splash is destroyed, and its thread ended, before the
// timing changes again.
struct ShortTiming
{
    // SetTiming hands back the timing it replaces. The start wait comes first in Timing, the
    // reverse of the order of these parameters.
    explicit ShortTiming(int stepMs, int startWaitMs = 5000) : previous(SplashScreen::SetTiming({startWaitMs, stepMs})) {}
    ~ShortTiming() { SplashScreen::SetTiming(previous); }
    SplashScreen::Timing previous;
};

// Collects debug output while it lives. The destructor sets null, not an earlier output, so two of
// these must not overlap.
struct CapturedDebug
{
    CapturedDebug() { Platform::SetDebugOutput(output); }
    ~CapturedDebug() { Platform::SetDebugOutput(nullptr); }
    bool Saw(const std::string& text) const
    {
        // A piece has to match in full, its line break included; part of a message isn't found.
        for (const std::string& piece : output->DebuggerPieces())
            if (piece == text)
                return true;
        return false;
    }
    // The initialiser runs before the constructor's body, so SetDebugOutput already gets a
    // finished object although this member is declared last.
    std::shared_ptr<CapturingDebugOutput> output = std::make_shared<CapturingDebugOutput>();
};
} // namespace

TEST(SplashScreen, shows_the_picture_centred_in_the_work_area_from_a_thread_of_its_own)
{
    FakeSplashDisplay display;
    // An origin other than zero shows whether the offset is added: x is 100 + 375 = 475 and y is
    // 50 + 300 = 350.
    display.SetWorkArea({100, 50, 1000, 700});
    SplashScreen splash;
    splash.SetImage(Picture());
    ASSERT_TRUE(splash.Start());
    EXPECT_TRUE(splash.IsStarted());
    EXPECT_EQ(display.GetWindowRect(), (Platform::Rect{100 + (1000 - kWidth) / 2, 50 + (700 - kHeight) / 2, kWidth, kHeight}));
    EXPECT_EQ(display.GetClassName(), "SplashWnd");
    EXPECT_NE(display.GetWindowThread(), std::this_thread::get_id());
    EXPECT_NE(splash.GetWindowHandle(), 0u);

    // Without a compositor the picture stands opaque over black.
    ASSERT_FALSE(display.GetPictures().empty());
    // Read without waiting, so the test counts on Start returning only after the first picture is
    // up.
    const auto first = display.GetPictures().front();
    EXPECT_EQ(first.At(0, 0), 0xFF000000u);
    // Red 0xFF at alpha 0x80 over black leaves 0x80 of red, and the result is opaque.
    EXPECT_EQ(first.At(10, 0), 0xFF800000u);
    EXPECT_EQ(first.At(200, 0), 0xFF3366CCu);
    EXPECT_EQ(FilledPixels(first), -1);

    splash.Stop();
    EXPECT_FALSE(splash.IsStarted());
    EXPECT_FALSE(display.IsWindowUp());
    EXPECT_EQ(splash.GetWindowHandle(), 0u);
}

TEST(SplashScreen, with_a_compositor_the_picture_keeps_its_alpha)
{
    FakeSplashDisplay display(true);
    SplashScreen splash;
    splash.SetImage(Picture());
    ASSERT_TRUE(splash.Start());
    const auto first = display.GetPictures().front();
    EXPECT_EQ(first.At(0, 0), 0x00000000u);
    EXPECT_EQ(first.At(10, 0), 0x80800000u); // premultiplied
    EXPECT_EQ(first.At(200, 0), 0xFF3366CCu);
}

TEST(SplashScreen, set_progress_makes_the_bar_and_moves_it)
{
    FakeSplashDisplay display;
    SplashScreen splash;
    splash.SetImage(Picture());
    ASSERT_TRUE(splash.Start());
    // Position 50 fills 228 * 50 / 100 = 114 pixels. Pictures come from the splash's thread, so
    // each change is waited for before the next is sent.
    splash.SetProgress(50);
    ASSERT_TRUE(display.WaitForPicture([](const auto& p) { return FilledPixels(p) == 114; }));
    // A position above 100 counts as 100: the bar is full at 228 pixels and doesn't run past its
    // frame.
    splash.SetProgress(250);
    ASSERT_TRUE(display.WaitForPicture([](const auto& p) { return FilledPixels(p) == 228; }));
    // 0x00BBGGRR: red.
    splash.SetBarColor(0x000000FF);
    ASSERT_TRUE(display.WaitForPicture([](const auto& p) { return FilledPixels(p, 0xFFFF0000) == 228; }));
    splash.SetBarColor(SplashScreen::kDefaultBarColor);
    ASSERT_TRUE(display.WaitForPicture([](const auto& p) { return FilledPixels(p) == 228; }));
}

TEST(SplashScreen, an_animation_from_0_to_100_over_8_seconds_takes_32_steps_of_3)
{
    ShortTiming timing(1);
    FakeSplashDisplay display;
    SplashScreen splash;
    splash.SetImage(Picture());
    ASSERT_TRUE(splash.Start());
    // Four steps a second for 8 seconds make 32 steps, and 100 / 32 is 3 in whole numbers. The
    // last step therefore ends at 96, not at 100.
    splash.AnimateProgress(0, 100, 8);
    ASSERT_TRUE(display.WaitForPicture([](const auto& p) { return FilledPixels(p) == Filled(96); }));
    // A colour change after the last step shows the bar where the animation left it.
    splash.SetBarColor(0x00FF0000);
    ASSERT_TRUE(display.WaitForPicture([](const auto& p) { return FilledPixels(p, kBlue) > 0; }));
    // With the thread ended, no picture can be added while the list is read below.
    splash.Stop();

    std::vector<int> filled;
    for (const auto& picture : display.GetPictures())
    {
        // The first blue picture marks the end of the animation; what comes before it is the
        // animation alone.
        if (FilledPixels(picture, kBlue) > 0)
            break;
        if (FilledPixels(picture) >= 0)
            filled.push_back(FilledPixels(picture));
    }
    std::vector<int> expected;
    // One entry for the start position and one for each of the 32 steps: 0, 6, 13, 20 and so on to
    // 218. A picture left out or shown twice fails the comparison.
    for (int i = 0; i <= 32; ++i)
        expected.push_back(Filled(3 * i));
    EXPECT_EQ(filled, expected);
    EXPECT_EQ(FilledPixels(display.GetPictures().back(), kBlue), Filled(96));
}

TEST(SplashScreen, a_set_position_ends_the_animation_under_way)
{
    ShortTiming timing(20);
    FakeSplashDisplay display;
    SplashScreen splash;
    splash.SetImage(Picture());
    ASSERT_TRUE(splash.Start());
    // At four steps a second this makes 240 steps, which at 20 ms each last about 4.8 seconds, so
    // the animation is still running when SetProgress follows.
    splash.AnimateProgress(0, 100, 60);
    splash.SetProgress(100);
    ASSERT_TRUE(display.WaitForPicture([](const auto& p) { return FilledPixels(p) == 228; }));
    splash.SetBarColor(0x00FF0000);
    ASSERT_TRUE(display.WaitForPicture([](const auto& p) { return FilledPixels(p, kBlue) == 228; }));
    splash.Stop();
    EXPECT_EQ(FilledPixels(display.GetPictures().back(), kBlue), 228);
}

TEST(SplashScreen, an_absurdly_long_animation_keeps_the_bar_where_it_starts)
{
    // Four steps a second would overflow: 2^30 + 1 seconds came out as 4 steps of 25.
    for (const std::int32_t seconds : {(1 << 30) + 1, std::numeric_limits<std::int32_t>::max()})
    {
        SCOPED_TRACE(seconds);
        ShortTiming timing(1);
        FakeSplashDisplay display;
        SplashScreen splash;
        splash.SetImage(Picture());
        ASSERT_TRUE(splash.Start());
        // In 32 bits, 4 * (2^30 + 1) is 2^32 + 4 and wraps to 4, and four times the largest value
        // wraps to -4. Counted in full, the 90 positions spread over so many steps give a step of
        // 0, and the bar stays at 10.
        splash.AnimateProgress(10, 100, seconds);
        ASSERT_TRUE(display.WaitForPicture([](const auto& p) { return FilledPixels(p) == Filled(10); }));
        // Each step shows the bar again, so the animation still runs after eight more pictures.
        ASSERT_TRUE(display.WaitForPictureCount(display.GetPictures().size() + 8));
        splash.Stop();
        for (const auto& picture : display.GetPictures())
        {
            if (FilledPixels(picture) >= 0)
            {
                EXPECT_EQ(FilledPixels(picture), Filled(10));
            }
        }
    }
}

TEST(SplashScreen, start_returns_at_once_when_the_thread_gives_up_and_says_why)
{
    // The start wait is a full minute so that a Start that merely ran out of time would break the
    // 30 second limit below.
    ShortTiming timing(250, 60000);
    struct Case
    {
        bool image;
        bool failOpen;
        bool failCreate;
        const char* reason;
    };
    // In order: no image, a display that doesn't open, and a window that can't be created. A null
    // reason means that only the general message is checked.
    const Case cases[] = {
        {false, false, false, nullptr},
        {true, true, false, "Unable to register class SplashWnd\n"},
        {true, false, true, "Unable to create SplashWnd\n"},
    };
    for (const Case& c : cases)
    {
        CapturedDebug debug;
        FakeSplashDisplay display;
        display.FailOpen(c.failOpen);
        display.FailCreate(c.failCreate);
        SplashScreen splash;
        if (c.image)
            splash.SetImage(Picture());
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(splash.Start());
        // Far below the minute Start would wait for a thread that never answers.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
        EXPECT_TRUE(debug.Saw("Error starting SplashThread\n"));
        if (c.reason)
        {
            EXPECT_TRUE(debug.Saw(c.reason)) << c.reason;
        }
        // Without an image the thread gives up before it opens a display; a failed attempt to open
        // still counts as one.
        EXPECT_EQ(display.GetOpenCount(), c.image ? 1 : 0);
        // Messages to a thread that has gone change nothing; Stop still joins it.
        splash.SetProgress(10);
        splash.Stop();
        EXPECT_FALSE(splash.IsStarted());
    }
}

TEST(SplashScreen, a_second_start_or_image_changes_nothing_and_the_screen_can_start_again_after_stop)
{
    FakeSplashDisplay display;
    SplashScreen splash;
    splash.SetImage(Picture());
    splash.SetImage(LBitmap::CreateFilledBitmap({10, 10}, Color::FromARGB(0xFFFFFFFF)));
    ASSERT_TRUE(splash.Start());
    EXPECT_FALSE(splash.Start());
    EXPECT_EQ(display.GetOpenCount(), 1);
    // Had the second image been taken, the window would be 10 wide.
    EXPECT_EQ(display.GetWindowRect().width, kWidth);
    splash.Stop();
    splash.Stop();
    // The image outlives Stop: it isn't set again, yet the second run starts and opens a display
    // anew.
    ASSERT_TRUE(splash.Start());
    EXPECT_EQ(display.GetOpenCount(), 2);
}

TEST(SplashScreen, destroying_a_running_splash_stops_its_thread)
{
    // Declared outside the block so that it outlives the splash and can still be asked about the
    // window.
    FakeSplashDisplay display;
    {
        SplashScreen splash;
        splash.SetImage(Picture());
        ASSERT_TRUE(splash.Start());
        splash.AnimateProgress(0, 100, 8);
    }
    EXPECT_FALSE(display.IsWindowUp());
}
