/*
 * Drives the GDI+ style renderer through real frames and compares the resulting pixels, counters
 * and measurements with values worked out by hand. A test in the fixture builds a recording
 * window, gets a context for it from MakeContext, and passes its drawing to Frame as a callback;
 * Frame sets the dirty region, starts, draws and finishes. The finish copies dirty rectangles to
 * the window, where CountPixels and GetPixel read them back. Cached pictures and paths belong to
 * the renderer, so their counts run on from frame to frame within a test, and purging depends on
 * the fixture's manual clock. Order therefore matters: later expectations in a test build on the
 * surfaces, builds and clock steps before them.
 */
#include "framework/render/ApplicationServices.h"
#include "framework/render/Bitmap.h"
#include "framework/render/Font.h"
#include "framework/render/gdiplus/GDIRenderer.h"
#include "platform/TextFonts.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/RecordingWindowSurface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>

using namespace VX;
using Platform::PixelRect;
using Platform::Testing::RecordingWindowSurface;

namespace
{

// The expected heights, ascents and line distances are computed from this font's design numbers,
// so pinning another font means computing them again.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Colours are 0xAARRGGBB. With alpha 0xFF the premultiplied form equals the straight one, so these
// values can be compared directly with what GetPixel returns.
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// Takes the pixels row by row, pixel (x, y) at index y * width + x. The vector must hold at least
// width * height entries, because its size is not checked.
ConstRCPtr<LBitmap> MakeBitmap(int width, int height, const std::vector<std::uint32_t>& pixels)
{
    const auto bitmap = LBitmap::CreateFilledBitmap({width, height}, Color());
    // The lock object is a local and its reference is dropped on return, so the writing is over
    // before a caller draws the bitmap.
    const RCPtr<LBitmapData> data(new LBitmapData(bitmap, LBitmapData::LockMode_Write));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            *data->GetPixelAddress(x, y) = pixels[static_cast<std::size_t>(y * width + x)];
    return bitmap;
}

// Four quadrants: red, green / blue, white.
ConstRCPtr<LBitmap> Quadrants(int side)
{
    // Callers pass an even side so that the four quadrants are equal: side 4 gives 2 x 2 each.
    // Side 3 would split at 3 / 2 = 1 and leave red one pixel and white four.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(side * side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            pixels[static_cast<std::size_t>(y * side + x)] =
                y < side / 2 ? (x < side / 2 ? kRed : kGreen) : (x < side / 2 ? kBlue : kWhite);
    return MakeBitmap(side, side, pixels);
}

// Holds what the tests share: the pinned font, the clock and the renderer. GoogleTest makes a new
// fixture object for each test, so caches and counters do not pass from one test to another.
class GDIRendererTest : public ::testing::Test
{
protected:
    // Runs after the members are constructed, so the renderer already exists when the font is
    // pinned. Text must therefore not be measured in a member initializer.
    void SetUp() override { Platform::PinFontFile(kDejaVu); }
    void TearDown() override { Platform::PinFontFile(""); }

    // Reaches the build and cache counters. The cast is unchecked and holds because the member
    // comes from LGDIRenderer::CreateRenderer; initializing it with another kind of renderer would
    // make this undefined behaviour.
    LGDIRenderer& Gdi() { return static_cast<LGDIRenderer&>(*renderer); }

    // The context's view covers the whole window at the origin. Frames present through the window
    // passed by address here, so the tests declare the window before the context, which makes it
    // outlive the context.
    ConstRCPtr<LRenderContextInfo> MakeContext(RecordingWindowSurface& window)
    {
        ConstRCPtr<LRenderContextInfo> context;
        // EXPECT_EQ and not ASSERT_EQ, since the ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_EQ(renderer->InitRenderContextInfo(Rect(0, 0, window.GetWidth(), window.GetHeight()), &window, 0,
                                                  context),
                  S_OK);
        return context;
    }

    // Marks the rectangles dirty, draws, and presents.
    template <class Draw>
    void Frame(const ConstRCPtr<LRenderContextInfo>& context, std::vector<Rect> dirty, Draw draw)
    {
        // The region keeps the previous frame's rectangles until it is cleared. They would
        // otherwise be presented again and spoil the checks on which rectangles were copied.
        context->GetDirtyRegion().Clear();
        // AddRect takes edges, not a size: Rect(30, 10, 60, 60) is added as 30, 10, 90, 70. An
        // empty list gives a frame with nothing dirty, which the purge tests use just to reach
        // RenderFinish.
        for (const Rect& r : dirty)
            context->GetDirtyRegion().AddRect(r.x, r.y, r.x + r.width, r.y + r.height);
        // The region has to be complete before this call, because a region covering the whole view
        // makes the frame start from transparent surfaces while a smaller one keeps the old
        // pixels.
        renderer->RenderStart(context);
        draw();
        renderer->RenderFinish(context);
    }

    // Declared before the renderer, so it is constructed first and destroyed last; the renderer is
    // never without it. Time moves only when a test calls Advance.
    Platform::Testing::ManualClock clock{1000};
    ConstRCPtr<LRenderer> renderer = LGDIRenderer::CreateRenderer(Rect(), nullptr);
};

// Compares the stored, premultiplied values exactly, and each match adds true as 1. The area is
// not clipped here, so callers keep it within the surface; an area of width or height 0 counts 0.
int CountPixels(const Platform::PixelSurface& s, std::uint32_t colour, const PixelRect& area)
{
    int count = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x)
            count += s.GetPixel(x, y) == colour;
    return count;
}

} // namespace

// All steps share one window, so the number of presents is a running total: 1, 2, 3 and 4 after
// the first four frames, still 4 after the refused finish, 5 after the right one, and still 5
// after the offscreen frame.
TEST_F(GDIRendererTest, presenting_copies_only_the_dirty_rectangles)
{
    RecordingWindowSurface window(120, 80);
    const auto context = MakeContext(window);
    Frame(context, {Rect(0, 0, 120, 80)}, [&] { renderer->FillRect(Rect(0, 0, 120, 80), Color::FromARGB(kBlue), true); });
    ASSERT_EQ(window.GetPresents().size(), 1u);
    EXPECT_EQ(window.GetPresents()[0], (std::vector<PixelRect>{{0, 0, 120, 80}}));
    EXPECT_EQ(CountPixels(window.GetPixels(), kBlue, {0, 0, 120, 80}), 120 * 80);

    // One rectangle changes: everything is painted red, yet only that rectangle reaches the window.
    Frame(context, {Rect(30, 10, 60, 60)}, [&] { renderer->FillRect(Rect(0, 0, 120, 80), Color::FromARGB(kRed), true); });
    ASSERT_EQ(window.GetPresents().size(), 2u);
    EXPECT_EQ(window.GetPresents()[1], (std::vector<PixelRect>{{30, 10, 60, 60}}));
    // The same count over the whole window and over the dirty rectangle proves that no red fell
    // outside it: 9600 pixels were painted, 3600 arrived.
    EXPECT_EQ(CountPixels(window.GetPixels(), kRed, {0, 0, 120, 80}), 60 * 60);
    EXPECT_EQ(CountPixels(window.GetPixels(), kRed, {30, 10, 60, 60}), 60 * 60);

    // Two dirty rectangles keep the surfaces: the earlier frames' pixels are still there.
    Frame(context, {Rect(0, 0, 10, 10), Rect(100, 60, 20, 20)}, [] {});
    EXPECT_EQ(window.GetPresents()[2].size(), 2u);
    // This corner was painted red in the second frame but not copied then. The empty frame now
    // makes it dirty, and the 100 red pixels show that the renderer's own surface had kept them.
    EXPECT_EQ(CountPixels(window.GetPixels(), kRed, {0, 0, 10, 10}), 100);

    // A dirty region of the whole view starts from transparent surfaces.
    Frame(context, {Rect(0, 0, 120, 80)}, [] {});
    // Nothing is drawn, yet the blue and red are gone: the cleared surface itself was copied over
    // the window.
    EXPECT_EQ(CountPixels(window.GetPixels(), 0, {0, 0, 120, 80}), 120 * 80);

    // A finish of the wrong context presents nothing and leaves the frame open and drawable.
    ConstRCPtr<LRenderContextInfo> other;
    // This context has no window and was never started, which makes it the wrong one to finish the
    // open frame with.
    renderer->InitRenderContextInfo(Rect(0, 0, 10, 10), nullptr, 0, other);
    renderer->RenderStart(context);
    EXPECT_THROW(renderer->RenderFinish(other), std::runtime_error);
    // Drawn after the failed finish, so the green pixels below can only appear if the frame stayed
    // open.
    renderer->FillRect(Rect(0, 0, 5, 5), Color::FromARGB(kGreen), true);
    EXPECT_EQ(window.GetPresents().size(), 4u);
    // What is copied is decided by the region at the finish. The start still saw the whole view
    // dirty and cleared it; now only 5 x 5 pixels go out, the 25 counted below.
    context->GetDirtyRegion().Clear();
    context->GetDirtyRegion().AddRect(0, 0, 5, 5);
    renderer->RenderFinish(context);
    EXPECT_EQ(CountPixels(window.GetPixels(), kGreen, {0, 0, 120, 80}), 25);

    // An offscreen context presents nothing.
    ConstRCPtr<LRenderContextInfo> offscreen;
    // The argument 1 asks for an offscreen context. A window is passed all the same, so the
    // unchanged present count shows that the flag decides, not a lack of a window.
    renderer->InitRenderContextInfo(Rect(0, 0, 10, 10), &window, 1, offscreen);
    Frame(offscreen, {Rect(0, 0, 10, 10)}, [] {});
    EXPECT_EQ(window.GetPresents().size(), 5u);
}

TEST_F(GDIRendererTest, fill_without_blend_replaces_pixels_inside_origin_clip_and_surface)
{
    RecordingWindowSurface window(40, 40);
    const auto context = MakeContext(window);
    Frame(context, {Rect(0, 0, 40, 40)}, [&] {
        renderer->FillRect(Rect(0, 0, 40, 40), Color::FromARGB(kRed), true);
        // The origin moves to (10, 10) while the clip is 10 x 10 there, smaller than the 20 x 20
        // area. The fill from -5 to 995 is 5 to 1005 in the window and is cut to 10..20 both ways,
        // 100 pixels.
        CAutoClip clip(renderer, RectT<double>(10, 10, 20, 20), RectT<double>(10, 10, 10, 10), nullptr, true);
        renderer->FillRect(Rect(-5, -5, 1000, 1000), Color::FromARGB(0x800000FF), false);
    });
    const auto& pixels = window.GetPixels();
    // Alpha 0x80 scales blue 0xFF down to 0x80, giving 0x80000080. Blending over the red would
    // have left an opaque pixel instead.
    EXPECT_EQ(CountPixels(pixels, 0x80000080, {0, 0, 40, 40}), 100); // premultiplied, not blended
    EXPECT_EQ(CountPixels(pixels, 0x80000080, {10, 10, 10, 10}), 100);
    EXPECT_EQ(CountPixels(pixels, kRed, {0, 0, 40, 40}), 1600 - 100);
}

// Nested clips, the ones pushed inside their parent between ones pushed in window coordinates:
// each pop gives back the origin and clip of before, and what is drawn next lands there.
TEST_F(GDIRendererTest, nested_clips_each_pop_gives_back_the_origin_and_clip_of_before)
{
    RecordingWindowSurface window(60, 60);
    const auto context = MakeContext(window);
    // Holds copies, because the renderer's state changes with each push and pop and a reference to
    // it would follow those changes.
    struct Saved
    {
        PointT<double> origin;
        RectT<double> clip;
    };
    const auto save = [&] { return Saved{renderer->GetRenderState().origin, renderer->GetRenderState().clip}; };
    const auto expectRestored = [&](const Saved& before) {
        const RenderState& now = renderer->GetRenderState();
        EXPECT_EQ(now.origin.x, before.origin.x);
        EXPECT_EQ(now.origin.y, before.origin.y);
        EXPECT_EQ(now.clip.x, before.clip.x);
        EXPECT_EQ(now.clip.y, before.clip.y);
        EXPECT_EQ(now.clip.width, before.clip.width);
        EXPECT_EQ(now.clip.height, before.clip.height);
    };
    // Fills without blending, so a later fill replaces what it covers and the pixel counts at the
    // end are exact.
    const auto fill = [&](const Rect& r, std::uint32_t colour) { renderer->FillRect(r, Color::FromARGB(colour), false); };
    Frame(context, {Rect(0, 0, 60, 60)}, [&] {
        const Saved initial = save();
        {
            // With true as the last argument, the area and the clip are both relative to the
            // parent. The parent here is the window's own origin, so this one covers 10..50.
            CAutoClip outer(renderer, RectT<double>(10, 10, 40, 40), RectT<double>(10, 10, 40, 40), nullptr, true);
            const Saved inOuter = save();
            {
                // With false the area is in window coordinates and the clip is relative to that
                // area: the origin becomes (20, 20), not (30, 30), and the clip covers 20..40.
                CAutoClip middle(renderer, RectT<double>(20, 20, 20, 20), RectT<double>(0, 0, 20, 20), nullptr, false);
                const Saved inMiddle = save();
                {
                    // Relative to the middle clip again: 20 + 5 = 25, so the oversized red fill is
                    // cut to 25..35 both ways.
                    CAutoClip inner(renderer, RectT<double>(5, 5, 10, 10), RectT<double>(5, 5, 10, 10), nullptr, true);
                    fill(Rect(-1000, -1000, 3000, 3000), kRed);
                }
                // The inner scope has ended and its destructor has popped the clip. The green fill
                // at local (0, 0) must land at window (20, 20), so the restored state is checked
                // by its effect as well as by its values.
                expectRestored(inMiddle);
                fill(Rect(0, 0, 5, 5), kGreen);
            }
            expectRestored(inOuter);
            // Local (35, 35) with origin (10, 10) is (45, 45), and the outer clip ends at 50,
            // which leaves 5 x 5 blue pixels.
            fill(Rect(35, 35, 100, 100), kBlue);
        }
        expectRestored(initial);
        fill(Rect(55, 0, 100, 100), kWhite);
    });
    const auto& pixels = window.GetPixels();
    EXPECT_EQ(CountPixels(pixels, kRed, {25, 25, 10, 10}), 100);
    EXPECT_EQ(CountPixels(pixels, kGreen, {20, 20, 5, 5}), 25);
    EXPECT_EQ(CountPixels(pixels, kBlue, {45, 45, 5, 5}), 25);
    EXPECT_EQ(CountPixels(pixels, kWhite, {55, 0, 5, 60}), 300);
    // The remaining 3150 pixels must be untouched, so a fill that escaped its clip fails here even
    // if the coloured areas above are right.
    EXPECT_EQ(CountPixels(pixels, 0, {0, 0, 60, 60}), 3600 - 100 - 25 - 25 - 300);
}

// Pictures are found by the bitmap's address. A bitmap let go and a new one made at its
// address (as the allocator likes to) must never show the old picture.
TEST_F(GDIRendererTest, a_new_bitmap_at_a_released_ones_address_shows_its_own_pixels)
{
    RecordingWindowSurface window(20, 10);
    const auto context = MakeContext(window);
    const auto solid = [](std::uint32_t colour) { return MakeBitmap(2, 2, std::vector<std::uint32_t>(4, colour)); };
    const auto drawn = [&](const ConstRCPtr<LBitmap>& bitmap) {
        // The whole view is dirty, so the frame starts transparent and the pixel read at (3, 3)
        // cannot be left over from an earlier picture.
        Frame(context, {Rect(0, 0, 20, 10)}, [&] { renderer->DrawBitmap(bitmap, Rect(0, 0, 8, 8), ResizeType::Stretch); });
        return window.GetPixels().GetPixel(3, 3);
    };
    ConstRCPtr<LBitmap> bitmap = solid(kRed);
    EXPECT_EQ(drawn(bitmap), kRed);
    // While its picture is cached, the bitmap is kept, so the next one lands elsewhere.
    bitmap = nullptr;
    bitmap = solid(kGreen);
    EXPECT_EQ(drawn(bitmap), kGreen);
    // Purged, the picture lets its bitmap go; one made now may take the address.
    clock.Advance(300001);
    Frame(context, {}, [] {});
    // Two purges are needed: the first spares pictures drawn since the purge before it, and only
    // the second finds them unused.
    clock.Advance(300001);
    Frame(context, {}, [] {});
    EXPECT_EQ(Gdi().GetCachedBitmapCount(), 0);
    // Letting go first matters. Assigning the new bitmap directly would build it while the old one
    // still held its address, and the address could not be reused.
    bitmap = nullptr;
    bitmap = solid(kBlue);
    EXPECT_EQ(drawn(bitmap), kBlue);
}

TEST_F(GDIRendererTest, bitmaps_are_cached_per_size_and_resize_type_and_purged_by_the_clock)
{
    RecordingWindowSurface window(60, 30);
    const auto context = MakeContext(window);
    const auto a = Quadrants(2);
    const auto b = Quadrants(4);
    Frame(context, {Rect(0, 0, 60, 30)}, [&] {
        renderer->DrawBitmap(a, Rect(0, 0, 4, 4), ResizeType::Stretch);
        renderer->DrawBitmap(a, Rect(10, 0, 8, 8), ResizeType::Stretch);
        renderer->DrawBitmap(a, Rect(20, 0, 4, 4), ResizeType::Stretch);
        renderer->DrawBitmap(a, Rect(30, 0, 4, 4), ResizeType::Tile);
        renderer->DrawBitmap(b, Rect(40, 0, 4, 4), ResizeType::Stretch);
    });
    // Five draws, four builds: the third draw repeats the first's bitmap, size and type at another
    // position, and position does not count. Another size, another type or another bitmap does.
    EXPECT_EQ(Gdi().GetBitmapBuildCount(), 4u);
    const auto& pixels = window.GetPixels();
    // Stretched: each quadrant 2 x 2. Tiled: the 2 x 2 picture repeated.
    EXPECT_EQ(pixels.GetPixel(1, 1), kRed);
    EXPECT_EQ(pixels.GetPixel(2, 1), kGreen);
    // Tiles start at the target's corner, x = 30: x 31 is column 1 of the 2 x 2 bitmap, and (33,
    // 3) below is its pixel (1, 1).
    EXPECT_EQ(pixels.GetPixel(31, 0), kGreen);
    EXPECT_EQ(pixels.GetPixel(33, 3), kWhite);
    EXPECT_EQ(pixels.GetPixel(32, 2), kRed);
    EXPECT_EQ(pixels.GetPixel(43, 3), kWhite); // at its own size: drawn as it is

    // A type that is not one is refused, except at the bitmap's own size.
    renderer->RenderStart(context);
    EXPECT_THROW(renderer->DrawBitmap(a, Rect(0, 0, 5, 5), static_cast<ResizeType>(7)), std::invalid_argument);
    // At the bitmap's own size there is nothing to resize, so the type does not matter. This draw
    // adds a fifth cached picture, and the refused draw before it adds none.
    EXPECT_NO_THROW(renderer->DrawBitmap(a, Rect(0, 0, 2, 2), static_cast<ResizeType>(7)));
    renderer->RenderFinish(context);

    // Purging: only after more than 300000 ms, and only what was not drawn since the last one.
    const std::uint64_t built = Gdi().GetBitmapBuildCount();
    // Exactly 300000 ms is not enough. The following step of 1 ms passes the limit, and the purge
    // then happens in that frame's finish.
    clock.Advance(300000);
    Frame(context, {}, [] {});
    clock.Advance(1);
    Frame(context, {}, [&] { renderer->DrawBitmap(b, Rect(40, 0, 4, 4), ResizeType::Stretch); });
    EXPECT_EQ(Gdi().GetCachedBitmapCount(), 5); // nothing was drawn before construction
    // Drawn after the purge, so this picture alone counts as used at the next one. The b drawn
    // just before the purge does not.
    Frame(context, {}, [&] { renderer->DrawBitmap(a, Rect(0, 0, 4, 4), ResizeType::Stretch); });
    clock.Advance(300001);
    Frame(context, {}, [] {});
    EXPECT_EQ(Gdi().GetCachedBitmapCount(), 1); // the one drawn since the last purge
    Frame(context, {}, [&] {
        renderer->DrawBitmap(b, Rect(40, 0, 4, 4), ResizeType::Stretch);
        renderer->DrawBitmap(a, Rect(0, 0, 4, 4), ResizeType::Stretch);
    });
    // Only b had been dropped and is built again; a at 4 x 4 was still cached.
    EXPECT_EQ(Gdi().GetBitmapBuildCount(), built + 1);
    clock.Advance(300001);
    Frame(context, {}, [] {});
    EXPECT_EQ(Gdi().GetCachedBitmapCount(), 2); // a and b, drawn since
    clock.Advance(300001);
    Frame(context, {}, [&] { renderer->DrawBitmap(a, Rect(0, 0, 4, 4), ResizeType::Stretch); });
    // The draw comes before the purge in the same frame, so a is spared, while b has not been
    // drawn since the previous purge and goes.
    EXPECT_EQ(Gdi().GetCachedBitmapCount(), 1);
    // a was drawn in the frame that ended with that purge, not since it: it goes at the next.
    clock.Advance(300001);
    Frame(context, {}, [] {});
    EXPECT_EQ(Gdi().GetCachedBitmapCount(), 0);

    // Outside a frame drawing a bitmap is an error.
    try
    {
        renderer->DrawBitmap(a, Rect(0, 0, 4, 4), ResizeType::Stretch);
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        // The whole text is compared, so any change to the thrown message fails here.
        EXPECT_STREQ(e.what(), "Runtime Error : VX::LGDIRenderer::DrawBitmap : Renderer\\Gdi\\GDIRenderer : Line 568");
    }
}

TEST_F(GDIRendererTest, polylines_stay_built_only_when_kept)
{
    RecordingWindowSurface window(30, 30);
    const auto context = MakeContext(window);
    PolylineT<float> line({{0, 0}, {10, 0}, {10, 10}});
    // Captures the line by reference, so the point added later is seen by the next call. Two draws
    // in one frame tell building each time from building once.
    auto drawTwice = [&](bool keep) {
        Frame(context, {Rect(0, 0, 30, 30)}, [&] {
            renderer->DrawPolyline(line, Color::FromARGB(kRed), {2, 3}, {1, 1}, keep);
            renderer->DrawPolyline(line, Color::FromARGB(kRed), {2, 3}, {1, 1}, keep);
        });
    };
    drawTwice(false);
    EXPECT_EQ(Gdi().GetPathBuildCount(), 2u);
    // Drawing clears the changed mark even when the path is not kept.
    EXPECT_FALSE(line.IsChanged());
    drawTwice(true);
    // The first kept draw builds, 2 + 1 = 3, and the second reuses it. Adding a point makes the
    // next pair build once more, 4, and the new path replaces the old one, so one stays cached.
    EXPECT_EQ(Gdi().GetPathBuildCount(), 3u);
    line.AddPoint({0, 10});
    drawTwice(true);
    EXPECT_EQ(Gdi().GetPathBuildCount(), 4u);
    EXPECT_EQ(Gdi().GetCachedPathCount(), 1);
    // Offset applies, pen stays one pixel.
    const auto& pixels = window.GetPixels();
    EXPECT_EQ(pixels.GetPixel(2, 3), kRed);
    EXPECT_EQ(pixels.GetPixel(12, 13), kRed);
    // One row below the first segment, which lies on y = 3; a thicker pen would have coloured it.
    EXPECT_EQ(pixels.GetPixel(7, 4), 0u);
}

TEST_F(GDIRendererTest, font_metrics_and_measuring_follow_the_design_grid)
{
    const auto font = LFont::Get(L"Arial", 9, 0);
    // The starting values differ from the expected ones, so an output left unwritten is noticed.
    // Further down, size 0 has to overwrite the values left from here.
    std::int32_t height = -1, ascent = 0, descent = 0;
    EXPECT_EQ(renderer->GetFontMetrics(font, height, ascent, descent), S_OK);
    // DejaVu Sans: em 2048, cell 1901 + 483, line 2384.
    EXPECT_EQ(height, 14);
    // Size 9 is 12 pixels at 96 dpi: 1901 / 2048 * 12 = 11.14 goes up to 12, and the sign marks it
    // as above the baseline. The descent is 483 / 2048 * 12 = 2.83, so 3.
    EXPECT_EQ(ascent, -12);
    EXPECT_EQ(descent, 3);

    RectT<float> r(1, 2, 3, 4);
    renderer->MeasureText(r, L"", font);
    EXPECT_EQ(r, RectT<float>(0, 0, 0, 0));
    renderer->MeasureText(r, L"Hello", font);
    const auto face = Platform::TextFont::Open("Arial", 0, 12);
    const double right = 2.0 + face->MeasureAdvance("Hello");
    // Adding 0.9999 before the cast rounds up: a right edge of 32.2 becomes 33, and the width 36.
    EXPECT_EQ(r, RectT<float>(0, -12, static_cast<float>(static_cast<int>(right + 0.9999) + 3), 14));

    // Lines break at line feeds: the widest line counts, and each line is drawn one line lower.
    RectT<float> one, two;
    renderer->MeasureText(one, L"Hello", font);
    renderer->MeasureText(two, L"Hi\nHello\nH", font);
    // The whole rectangles are equal, height included, so measuring three lines still reports the
    // height of one.
    EXPECT_EQ(one, two);
    RecordingWindowSurface window(20, 60);
    const auto context = MakeContext(window);
    Frame(context, {Rect(0, 0, 20, 60)}, [&] { renderer->DrawText(L"|\n|", font, Point(0, 0), Color::FromARGB(kRed)); });
    std::vector<int> runStarts; // rows where a run of inked rows begins
    bool inked = false;
    for (int y = 0; y < 60; ++y)
    {
        bool row = false;
        for (int x = 0; x < 20; ++x)
            row = row || window.GetPixels().GetPixel(x, y) != 0;
        // A run starts where an inked row follows an empty one, so each bar adds a single entry
        // however many rows it covers.
        if (row && !inked)
            runStarts.push_back(y);
        inked = row;
    }
    ASSERT_EQ(runStarts.size(), 2u);
    EXPECT_NEAR(runStarts[1] - runStarts[0], 14, 1); // 2384 / 2048 of 12 pixels

    // Size 0: no division by zero, nothing to measure.
    const auto nothing = LFont::Get(L"Arial", 0, 0);
    EXPECT_EQ(renderer->GetFontMetrics(nothing, height, ascent, descent), S_OK);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(ascent, 0);
    EXPECT_EQ(descent, 0);
}

// Texts drawn one after another each draw their own characters, up to a terminator, whether
// they are ASCII or not.
TEST_F(GDIRendererTest, each_text_draws_its_own_characters_up_to_a_terminator)
{
    const auto font = LFont::Get(L"Arial", 9, 0);
    // Gives each text a strip 20 pixels high and returns the pixels row by row. Pictures of single
    // texts joined end to end therefore equal the picture of those texts drawn in one frame.
    const auto picture = [&](std::vector<VX::String> texts) {
        RecordingWindowSurface window(60, 20 * static_cast<int>(texts.size()));
        const auto context = MakeContext(window);
        Frame(context, {Rect(0, 0, 60, 20 * static_cast<int>(texts.size()))}, [&] {
            for (std::size_t i = 0; i < texts.size(); ++i)
                renderer->DrawText(texts[i], font, Point(0, 20 * static_cast<int>(i)), Color::FromARGB(kRed));
        });
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < 20 * static_cast<int>(texts.size()); ++y)
            for (int x = 0; x < 60; ++x)
                pixels.push_back(window.GetPixels().GetPixel(x, y));
        return pixels;
    };
    const auto blank = picture({L""});
    const auto ab = picture({L"ab"});
    const auto accented = picture({L"\u00e9t\u00e9"});
    // Without these inequalities a renderer that drew nothing at all would pass the equalities
    // below.
    EXPECT_NE(ab, blank);
    EXPECT_NE(accented, blank);
    EXPECT_NE(accented, picture({L"et"}));
    // The explicit length 5 keeps the terminator and the letters after it in the string; the
    // drawing has to stop at the terminator.
    EXPECT_EQ(picture({VX::String(L"ab\0zz", 5)}), ab);
    // A longer text, then a shorter one, then after one that is not ASCII.
    auto expected = picture({L"abcdefgh"});
    expected.insert(expected.end(), ab.begin(), ab.end());
    expected.insert(expected.end(), accented.begin(), accented.end());
    expected.insert(expected.end(), ab.begin(), ab.end());
    EXPECT_EQ(picture({L"abcdefgh", L"ab", L"\u00e9t\u00e9", L"ab"}), expected);
}

// A plain TEST, so the fixture's SetUp does not run and kDejaVu is not pinned for it.
TEST(GDIRendererFonts, an_unknown_face_measures_as_sans_serif)
{
    const auto renderer = LGDIRenderer::CreateRenderer(Rect(), nullptr);
    std::int32_t m1[3] = {}, m2[3] = {};
    renderer->GetFontMetrics(LFont::Get(L"No Such Face At All", 20.25f, 1), m1[0], m1[1], m1[2]);
    renderer->GetFontMetrics(LFont::Get(L"sans-serif", 20.25f, 1), m2[0], m2[1], m2[2]);
    EXPECT_EQ(std::vector<int>(m1, m1 + 3), std::vector<int>(m2, m2 + 3));
    // Guards against both faces measuring zero, which would satisfy the comparison above: 20.25
    // points are 27 pixels at 96 dpi.
    EXPECT_GT(m1[0], 20);
    RectT<float> r1, r2;
    renderer->MeasureText(r1, L"Program 1", LFont::Get(L"No Such Face At All", 20.25f, 1));
    renderer->MeasureText(r2, L"Program 1", LFont::Get(L"sans-serif", 20.25f, 1));
    EXPECT_EQ(r1, r2);
}

TEST_F(GDIRendererTest, drawing_outside_a_frame_and_huge_rectangles_do_no_harm)
{
    // Outside a frame these two calls are expected to return quietly, unlike DrawBitmap, which
    // throws.
    renderer->FillRect(Rect(0, 0, 10, 10), Color::FromARGB(kRed), true);
    renderer->DrawText(L"x", LFont::Get(L"Arial", 9, 0), Point(0, 0), Color::FromARGB(kRed));
    RecordingWindowSurface window(20, 20);
    const auto context = MakeContext(window);
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    Frame(context, {Rect(0, 0, 20, 20)}, [&] {
        renderer->FillRect(Rect(kMin, kMin, kMax, kMax), Color::FromARGB(kRed), true); // ends at -1
        // The right edge is 2147483637, just inside the range, so the fill covers the whole
        // window.
        renderer->FillRect(Rect(-10, -10, kMax, kMax), Color::FromARGB(kGreen), true);
        // The edges lie at about -1.07 and +1.07 billion, far from the window, so this outline
        // adds no blue. The line drawn next covers row 5, which accounts for the 20 blue pixels
        // and the 19 green rows.
        renderer->DrawRect(Rect(kMin / 2, kMin / 2, kMax, kMax), Color::FromARGB(kBlue), 5);
        renderer->DrawLine({-1e30f, 5}, {1e30f, 5}, Color::FromARGB(kBlue), 1);
    });
    EXPECT_EQ(CountPixels(window.GetPixels(), kGreen, {0, 0, 20, 20}), 20 * 19);
    EXPECT_EQ(CountPixels(window.GetPixels(), kBlue, {0, 0, 20, 20}), 20);
}

TEST_F(GDIRendererTest, offscreen_contexts_are_drawn_into_frames_and_presented_by_swapping)
{
    RecordingWindowSurface window(20, 20);
    const auto context = MakeContext(window);
    ConstRCPtr<LRenderContextInfo> offscreen;
    renderer->InitRenderContextInfo(Rect(0, 0, 8, 8), nullptr, 1, offscreen);
    Frame(offscreen, {Rect(0, 0, 8, 8)}, [&] { renderer->FillRect(Rect(0, 0, 4, 4), Color::FromARGB(kRed), true); });
    // The window's context is no offscreen one, so both PresentSurface and, later, DrawSurface
    // refuse it with an error code instead of throwing.
    EXPECT_EQ(renderer->PresentSurface(context, Point()), E_INVALIDARG);
    EXPECT_EQ(renderer->PresentSurface(offscreen, Point(2, 2)), S_OK); // the picture moves by (2, 2)
    Frame(context, {Rect(0, 0, 20, 20)}, [&] {
        EXPECT_EQ(renderer->DrawSurface(context, Point(), Rect(0, 0, 4, 4)), E_INVALIDARG);
        // The red square moved to (2, 2) when presented, and drawing the surface at (10, 10) puts
        // it at (12, 12).
        EXPECT_EQ(renderer->DrawSurface(offscreen, Point(10, 10), Rect(0, 0, 8, 8)), S_OK);
    });
    EXPECT_EQ(CountPixels(window.GetPixels(), kRed, {12, 12, 4, 4}), 16);
    EXPECT_EQ(CountPixels(window.GetPixels(), kRed, {0, 0, 20, 20}), 16);

    // Only the offscreen context holds a second picture of its view.
    EXPECT_EQ(dynamic_cast<LGDIRenderContextInfo&>(*offscreen).GetBackSurface()->GetSize(), Point(8, 8));
    EXPECT_EQ(dynamic_cast<LGDIRenderContextInfo&>(*context).GetBackSurface()->GetSize(), Point(1, 1));
}

// A picture kept for a bitmap is drawn again only while the bitmap's pixels are those it was
// made from: after a change in place the bitmap is drawn as a fresh copy of it is.
TEST_F(GDIRendererTest, a_bitmap_changed_in_place_is_drawn_with_its_new_pixels)
{
    RecordingWindowSurface window(40, 20);
    const auto context = MakeContext(window);
    const auto blue = RCPtr<LColorizer>::New(L"blue", LColorizer::ColorType_Solid, Color(0, 0, 1, 1), Color(), 0.0f,
                                             0.0f, 0.0f, 0.0f);
    const auto tint = [&](const ConstRCPtr<LBitmap>& bitmap) { LBitmap::ApplyColorizer(bitmap, blue, 1.0f); };
    // One way of changing a bitmap after it was drawn. Each case owns a separate bitmap, since the
    // change alters it for good.
    struct Case
    {
        const char* what;
        ConstRCPtr<LBitmap> bitmap;
        Rect target;
        ResizeType type;
        std::function<void(const ConstRCPtr<LBitmap>&)> change;
    };
    // The cases vary size, type and way of writing. In the last, only a sub-bitmap is tinted, yet
    // the picture made from the whole atlas has to be renewed.
    const Case cases[] = {
        {"opaque, at its own size", Quadrants(2), Rect(0, 0, 2, 2), ResizeType::Stretch, tint},
        {"translucent, at its own size", MakeBitmap(2, 2, std::vector<std::uint32_t>(4, 0x80FF0000u)),
         Rect(0, 0, 2, 2), ResizeType::Stretch, tint},
        {"stretched", Quadrants(2), Rect(0, 0, 8, 8), ResizeType::Stretch, tint},
        {"tiled", Quadrants(2), Rect(0, 0, 7, 7), ResizeType::Tile, tint},
        {"written through a lock", Quadrants(2), Rect(0, 0, 8, 8), ResizeType::Stretch,
         [](const ConstRCPtr<LBitmap>& bitmap) {
             // The lock ends with the lambda, before the bitmap is drawn again.
             const RCPtr<LBitmapData> data(new LBitmapData(bitmap, LBitmapData::LockMode_Write));
             *data->GetPixelAddress(1, 1) = 0xFF123456u;
         }},
        {"an atlas, one region of it tinted", Quadrants(4), Rect(0, 0, 4, 4), ResizeType::Stretch,
         [&](const ConstRCPtr<LBitmap>& atlas) { tint(atlas->CreateSubBitmap(2, 0, 2, 2)); }},
    };
    const auto pixelsIn = [&](const Rect& area) {
        std::vector<std::uint32_t> out;
        for (int y = area.y; y < area.Bottom(); ++y)
            for (int x = area.x; x < area.Right(); ++x)
                out.push_back(window.GetPixels().GetPixel(x, y));
        return out;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The copy's target lies 20 pixels to the right. Targets are at most 8 wide in a window of
        // 40, so the two never overlap.
        const Rect beside(c.target.x + 20, c.target.y, c.target.width, c.target.height);
        Frame(context, {Rect(0, 0, 40, 20)}, [&] { renderer->DrawBitmap(c.bitmap, c.target, c.type); });
        const std::vector<std::uint32_t> before = pixelsIn(c.target);
        c.change(c.bitmap);
        Frame(context, {Rect(0, 0, 40, 20)}, [&] {
            renderer->DrawBitmap(c.bitmap, c.target, c.type);
            renderer->DrawBitmap(c.bitmap->Clone(), beside, c.type);
        });
        // Checked first so that the comparison with the clone means something: a change that
        // showed no effect would make both pictures equal as well.
        EXPECT_NE(pixelsIn(c.target), before);
        EXPECT_EQ(pixelsIn(c.target), pixelsIn(beside));
    }
}

// A picture at its own size is cached as the bitmap's premultiplied copy, without being drawn
// onto a surface of its own: it must blend exactly like the same pixels drawn as tiles.
TEST_F(GDIRendererTest, a_translucent_picture_at_its_own_size_blends_like_its_tiles)
{
    RecordingWindowSurface window(20, 10);
    const auto context = MakeContext(window);
    // Straight colours with alpha 0, 0x80, 0x40 and 0xFF. The first is white but fully
    // transparent, so its colour must not show once it is premultiplied.
    const auto bitmap = MakeBitmap(2, 2, {0x00FFFFFFu, 0x80FFFFFFu, 0x4000FF00u, 0xFF0000FFu});
    Frame(context, {Rect(0, 0, 20, 10)}, [&] {
        renderer->FillRect(Rect(0, 0, 20, 10), Color::FromARGB(kRed), true);
        renderer->DrawBitmap(bitmap, Rect(0, 0, 2, 2), ResizeType::Center);
        renderer->DrawBitmap(bitmap, Rect(10, 0, 4, 4), ResizeType::Tile);
    });
    const auto& pixels = window.GetPixels();
    EXPECT_EQ(pixels.GetPixel(0, 0), kRed) << "a transparent pixel leaves what is under it";
    EXPECT_EQ(pixels.GetPixel(1, 1), 0xFF0000FFu);
    // Half white over red is neither red nor white, which shows that blending took place before
    // the two ways of drawing are compared.
    EXPECT_NE(pixels.GetPixel(1, 0), kRed);
    EXPECT_NE(pixels.GetPixel(1, 0), kWhite);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
        {
            // Compares with the first tile, then with the one diagonally below it at (12, 2).
            EXPECT_EQ(pixels.GetPixel(x, y), pixels.GetPixel(10 + x, y)) << x << "," << y;
            EXPECT_EQ(pixels.GetPixel(x, y), pixels.GetPixel(12 + x, 2 + y)) << x << "," << y;
        }
}

TEST_F(GDIRendererTest, an_atlas_region_draws_only_its_own_pixels)
{
    RecordingWindowSurface window(20, 20);
    const auto context = MakeContext(window);
    const auto atlas = Quadrants(4);
    // The region is exactly the green quadrant, with red, blue and white as its neighbours in the
    // atlas.
    const auto green = atlas->CreateSubBitmap(2, 0, 2, 2);
    Frame(context, {Rect(0, 0, 20, 20)}, [&] {
        renderer->DrawBitmap(green, Rect(0, 0, 2, 2), ResizeType::Stretch);
        // Scaling up must not mix in pixels from beyond the region's edge. A single blended pixel
        // would lower the green count below 36 for this target.
        renderer->DrawBitmap(green, Rect(4, 0, 6, 6), ResizeType::Stretch);
        // 5 is not a multiple of 2, so the last column and row show cut tiles.
        renderer->DrawBitmap(green, Rect(12, 0, 5, 5), ResizeType::Tile);
    });
    EXPECT_EQ(CountPixels(window.GetPixels(), kGreen, {0, 0, 20, 20}), 4 + 36 + 25);
    EXPECT_EQ(CountPixels(window.GetPixels(), 0, {0, 0, 20, 20}), 400 - 4 - 36 - 25);
}

TEST_F(GDIRendererTest, type_1_is_this_renderer_and_it_measures_before_any_window)
{
    const auto created = LRenderer::Create(RendererTypeGdiPlus, Rect(), nullptr);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->GetRendererType(), 1);
    EXPECT_NE(dynamic_cast<LGDIRenderer*>(created.Get()), nullptr);
    // The stand-in measuring renderer agrees with this one.
    RectT<float> standIn, own;
    const auto font = LFont::Get(L"Arial", 8.25f, 0);
    AppServices::GetStandInRenderer()->MeasureText(standIn, L"Volume", font);
    renderer->MeasureText(own, L"Volume", font);
    EXPECT_EQ(standIn, own);
    // Keeps two empty measurements from counting as agreement.
    EXPECT_GT(own.width, 0);
}

TEST_F(GDIRendererTest, targets_larger_than_a_view_are_drawn_without_a_cached_copy)
{
    RecordingWindowSurface window(20, 20);
    const auto context = MakeContext(window);
    const auto bitmap = Quadrants(2);
    Frame(context, {Rect(0, 0, 20, 20)}, [&] {
        // Much taller than the 20-pixel view. Only the visible part can be checked: (0, 18) is an
        // even column and row, red, and (9, 19) an odd pair, white.
        renderer->DrawBitmap(bitmap, Rect(0, 0, 10, 10000), ResizeType::Tile);
        // The target starts at -4990 and is 10002 wide; centring leaves (10002 - 2) / 2 = 5000 on
        // each side, so the picture starts at -4990 + 5000 = 10.
        renderer->DrawBitmap(bitmap, Rect(10 - 5000, 10 - 5000, 10002, 10002), ResizeType::Center);
    });
    EXPECT_EQ(Gdi().GetCachedBitmapCount(), 0);
    const auto& pixels = window.GetPixels();
    EXPECT_EQ(pixels.GetPixel(0, 18), kRed);
    EXPECT_EQ(pixels.GetPixel(9, 19), kWhite);
    // Centred: the 2 x 2 picture sits at (10, 10) and nothing else of it is drawn.
    EXPECT_EQ(pixels.GetPixel(10, 10), kRed);
    EXPECT_EQ(pixels.GetPixel(11, 11), kWhite);
    EXPECT_EQ(CountPixels(pixels, 0, {10, 0, 10, 20}), 200 - 4);
}
