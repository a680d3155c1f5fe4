/*
 * Draws through Canvas and then reads the PixelSurface beneath it back, pixel by pixel. A test
 * creates a small surface, wraps it in a canvas, sets the origin and the clip, draws in marker
 * colours and measures the outcome as a rectangle, a count or a number of differing pixels. Where
 * drawing can take a shorter route, the same picture is also drawn the general way and the two
 * surfaces must be equal. Origin and clip are state of the canvas that lasts from call to call, so
 * the order of the calls within a test is part of what it checks.
 */
#include "platform/Canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace VX::Platform;

namespace
{

// Alpha is the top byte, then red, green and blue. These three are opaque, so their straight and
// premultiplied forms are the same and they can be compared with GetPixel directly.
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kGreen = 0xFF00FF00;

// The rectangle of pixels equal to colour, or an empty one; fails when they do not form one.
PixelRect CoveredRect(const PixelSurface& s, std::uint32_t colour)
{
    // The bounds start inside out, the minima past the far edge and the maxima at -1, so the first
    // matching pixel sets all four.
    int x0 = s.GetWidth(), y0 = s.GetHeight(), x1 = -1, y1 = -1, count = 0;
    for (int y = 0; y < s.GetHeight(); ++y)
        for (int x = 0; x < s.GetWidth(); ++x)
            if (s.GetPixel(x, y) == colour)
            {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                ++count;
            }
    // Without this return a 20 by 20 surface with no match would give {20, 20, -20, -20}, as -1 -
    // 20 + 1 = -20.
    if (count == 0)
        return {};
    // The bounds are inclusive, hence the + 1: columns 2 to 6 make a width of 6 - 2 + 1 = 5.
    const PixelRect r{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    // The box around the matches is filled without gaps just when it holds as many matches as its
    // area. A failure here does not stop the test, so the caller still gets the rectangle to
    // compare.
    EXPECT_EQ(count, r.width * r.height) << "the pixels do not form a rectangle";
    return r;
}

// The whole value must match, alpha included, so a pixel that was blended or partly covered is not
// counted. Translucent colours must be given premultiplied, and 0 counts the pixels still
// transparent.
int CountPixels(const PixelSurface& s, std::uint32_t colour)
{
    int count = 0;
    for (int y = 0; y < s.GetHeight(); ++y)
        for (int x = 0; x < s.GetWidth(); ++x)
            count += s.GetPixel(x, y) == colour;
    return count;
}

// Pixels that differ between two surfaces of one size.
int DifferingPixels(const PixelSurface& a, const PixelSurface& b)
{
    // The loops run over the size of a, so b must not be smaller.
    int count = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            count += a.GetPixel(x, y) != b.GetPixel(x, y);
    return count;
}

// Every pixel is transparent or fully opaque: nothing was anti-aliased.
bool OnlyWholePixels(const PixelSurface& s)
{
    // This tells something where the drawing lands on transparent ground. Over an opaque ground a
    // partly covered pixel stays at alpha 255 and would pass.
    for (int y = 0; y < s.GetHeight(); ++y)
        for (int x = 0; x < s.GetWidth(); ++x)
        {
            const std::uint32_t a = s.GetPixel(x, y) >> 24;
            if (a != 0 && a != 255)
                return false;
        }
    return true;
}

} // namespace

TEST(Canvas, fill_covers_the_rectangle_and_blends_over_what_is_there)
{
    auto surface = PixelSurface::Create(20, 20);
    Canvas canvas(*surface);
    canvas.FillRect(2, 3, 5, 4, kRed);
    EXPECT_EQ(CoveredRect(*surface, kRed), (PixelRect{2, 3, 5, 4}));
    // Alpha 0x80 is 128 of 255, so red keeps 255 * 127 / 255 = 127 and blue comes to 128. The
    // tolerance of 1 leaves room for rounding.
    canvas.FillRect(2, 3, 1, 1, 0x800000FF); // half blue over red
    const std::uint32_t p = surface->GetPixel(2, 3);
    // Blending over an opaque pixel keeps it opaque: 128 + 255 * 127 / 255 = 255.
    EXPECT_EQ(p >> 24, 255u);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 127, 1);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 128, 1);
    // Fractional edges do not anti-alias.
    canvas.FillRect(10.3, 10.6, 4.4, 2.2, kGreen);
    // The green lies on transparent ground, where a softened edge would show as an alpha between 0
    // and 255.
    EXPECT_TRUE(OnlyWholePixels(*surface));
}

TEST(Canvas, replace_sets_pixels_inside_the_clip_without_blending)
{
    auto surface = PixelSurface::Create(20, 20);
    Canvas canvas(*surface);
    canvas.FillRect(0, 0, 20, 20, kRed);
    canvas.Translate(5, 5);
    canvas.SetClip(0, 0, 4, 4); // device 5..9
    // With the origin at 5, 5 this reaches from device 0 to 100 and would cover the whole surface,
    // so the 4 by 4 result is the work of the clip.
    canvas.ReplaceRect(-5, -5, 100, 100, 0x80000080);
    // Blue 0x80 times alpha 0x80 is 128 * 128 / 255, about 64 or 0x40. Had the red below been
    // blended in, it would show in the red byte.
    EXPECT_EQ(CoveredRect(*surface, 0x80000040), (PixelRect{5, 5, 4, 4})); // premultiplied
    EXPECT_EQ(CountPixels(*surface, kRed), 400 - 16);
}

// Fills on whole pixels go straight into the pixels; whatever the colour and whatever lies
// under it, they must come out as the library fills the same rectangle as a path.
TEST(Canvas, fills_on_whole_pixels_give_the_pixels_of_a_filled_path)
{
    // Straight colours whose alphas include 0x01 and 0xFE, next to the two ends, where a different
    // rounding or a shortcut for opaque colours would show.
    const std::uint32_t colours[] = {0xFF123456, 0x80FF8001, 0x01FFFFFF, 0xFE7F3F1F, 0x7F000000, 0x40C0C0C0};
    // A transparent, an opaque and a translucent ground, the last already premultiplied or not as
    // ReplaceRect takes it: as a straight colour.
    const std::uint32_t grounds[] = {0x00000000, 0xFF2040A0, 0x80A0FF20};
    CanvasPath path;
    // The same rectangle as FillRect(2, 3, 6, 5) below: 2 + 6 = 8 and 3 + 5 = 8.
    const CanvasPath::Point corners[] = {{2, 3}, {8, 3}, {8, 8}, {2, 8}};
    path.AddPolygon(corners, 4);
    for (const bool clipped : {false, true})
        for (const std::uint32_t ground : grounds)
            for (const std::uint32_t colour : colours)
            {
                // Four surfaces per combination: the direct fill, the direct replacement, the path
                // over the ground, and the path on a transparent surface, which shows the colour
                // as it is by itself.
                auto filled = PixelSurface::Create(12, 12), replaced = PixelSurface::Create(12, 12);
                auto expected = PixelSurface::Create(12, 12), alone = PixelSurface::Create(12, 12);
                Canvas fill(*filled), replace(*replaced), library(*expected), libraryAlone(*alone);
                for (Canvas* canvas : {&fill, &replace, &library, &libraryAlone})
                {
                    // ReplaceRect lays a translucent ground down unchanged by blending. It must
                    // come before the origin and clip are set, or part of the surface would be
                    // left without ground.
                    if (canvas != &libraryAlone)
                        canvas->ReplaceRect(0, 0, 12, 12, ground);
                    canvas->Translate(1, -1);
                    // With the origin at 1, -1 the clip begins at device 4, 3 while the rectangle
                    // covers columns 3 to 8 and rows 2 to 6. It cuts off the first column and the
                    // first row and leaves 5 by 4 pixels.
                    if (clipped)
                        canvas->SetClip(3, 4, 20, 20);
                }
                fill.FillRect(2, 3, 6, 5, colour);
                replace.ReplaceRect(2, 3, 6, 5, colour);
                library.FillPath(path, colour);
                libraryAlone.FillPath(path, colour);
                // Replacing leaves the colour as it is alone where it lands, the ground elsewhere.
                const std::uint32_t under = expected->GetPixel(0, 0);
                // The corner pixel read above lies outside the rectangle, which starts at device
                // 3, 2, so it holds the plain ground as the surface stores it.
                int differing = 0;
                for (int y = 0; y < 12; ++y)
                    for (int x = 0; x < 12; ++x)
                    {
                        differing += filled->GetPixel(x, y) != expected->GetPixel(x, y);
                        // A pixel counts as inside if either path drawing left a mark on it. The
                        // test takes the covered area from the library and not from numbers of its
                        // own, so it holds with and without the clip.
                        const bool inside = alone->GetPixel(x, y) != 0 || expected->GetPixel(x, y) != under;
                        differing += replaced->GetPixel(x, y) != (inside ? alone->GetPixel(x, y) : under);
                    }
                EXPECT_EQ(differing, 0) << std::hex << colour << " over " << ground << (clipped ? ", clipped" : "");
            }
}

TEST(Canvas, clip_stays_where_it_was_set_when_the_origin_moves)
{
    auto surface = PixelSurface::Create(40, 40);
    Canvas canvas(*surface);
    canvas.Translate(10, 10);
    canvas.SetClip(0, 0, 20, 20); // device 10..30
    canvas.Translate(5, 5);
    // The fill runs from device -85 to 915 in both directions, so the edges found below can come
    // from the clip alone.
    canvas.FillRect(-100, -100, 1000, 1000, kRed);
    // The left edge stays at 10. A clip that followed the origin would have moved to 15.
    EXPECT_EQ(CoveredRect(*surface, kRed), (PixelRect{10, 10, 20, 20}));
    canvas.ResetTransform();
    // A width of 0 must mean that nothing passes and must not be taken for having no clip.
    canvas.SetClip(0, 0, 0, 5); // empty: nothing passes
    canvas.FillRect(0, 0, 40, 40, kBlue);
    EXPECT_EQ(CountPixels(*surface, kBlue), 0);
    canvas.ResetClip();
    // Pixel 0, 0 lay outside both earlier clips, so blue here shows that the reset took effect.
    canvas.FillRect(0, 0, 1, 1, kBlue);
    EXPECT_EQ(surface->GetPixel(0, 0), kBlue);
}

// The clip reaches the library only when something is drawn, so each operation must bring it:
// a clip set after a drawn one, or taken away, holds for whatever is drawn next.
TEST(Canvas, every_operation_draws_under_the_clip_set_last)
{
    const std::uint32_t pixel[] = {kBlue};
    const auto image = PixelSurface::FromStraight(pixel, 1, 1, 4);
    CanvasPath polygon;
    const CanvasPath::Point corners[] = {{-5, -5}, {50, -5}, {50, 50}, {-5, 50}};
    polygon.AddPolygon(corners, 4);
    CanvasPath segments;
    // The segment runs along the middle row, 20. A pen 60 wide reaches 30 to each side, from -10
    // to 50, and so covers all 40 rows.
    const CanvasPath::Point ends[] = {{-5, 20}, {50, 20}};
    segments.AddSegments(ends, 2);
    // Every draw function must paint the whole 40 by 40 surface blue when there is no clip. Both
    // checks in the loop rest on this, so a new case has to keep to it.
    struct Case
    {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so the image and the paths
        // come in as arguments and an operation ignores what it has no use for.
        void (*draw)(Canvas&, const PixelSurface&, const CanvasPath&, const CanvasPath&);
    };
    // The frame has sides at 10 and 30, and its pen of 60 paints from -20 to 60, which closes the
    // middle as well. The image cases stretch or repeat a single blue pixel.
    const Case cases[] = {
        {"fill", [](Canvas& c, const PixelSurface&, const CanvasPath&, const CanvasPath&) { c.FillRect(0, 0, 40, 40, kBlue); }},
        {"replace", [](Canvas& c, const PixelSurface&, const CanvasPath&, const CanvasPath&) { c.ReplaceRect(0, 0, 40, 40, kBlue); }},
        {"frame", [](Canvas& c, const PixelSurface&, const CanvasPath&, const CanvasPath&) { c.StrokeRect(10, 10, 20, 20, kBlue, 60); }},
        {"line", [](Canvas& c, const PixelSurface&, const CanvasPath&, const CanvasPath&) { c.StrokeLine(-5, 20, 50, 20, kBlue, 60); }},
        {"stroked path", [](Canvas& c, const PixelSurface&, const CanvasPath&, const CanvasPath& s) { c.StrokePath(s, kBlue, 60); }},
        {"filled path", [](Canvas& c, const PixelSurface&, const CanvasPath& p, const CanvasPath&) { c.FillPath(p, kBlue); }},
        {"image", [](Canvas& c, const PixelSurface& i, const CanvasPath&, const CanvasPath&) { c.DrawImage(i, {0, 0, 1, 1}, 0, 0, 40, 40); }},
        {"tiles", [](Canvas& c, const PixelSurface& i, const CanvasPath&, const CanvasPath&) { c.FillTiled(i, {0, 0, 1, 1}, 0, 0, 40, 40); }},
    };
    for (const Case& test : cases)
    {
        auto surface = PixelSurface::Create(40, 40);
        Canvas canvas(*surface);
        // This clip is used by the red fill, so it is the one already in force in the library when
        // the next clips are set.
        canvas.SetClip(0, 0, 40, 40);
        canvas.FillRect(0, 0, 40, 40, kRed);
        // Nothing is drawn under this clip. The next must replace it: the two have no pixel in
        // common, so cutting one with the other would leave nothing to draw.
        canvas.SetClip(30, 30, 40, 40);
        canvas.SetClip(5, 6, 7, 8);
        test.draw(canvas, *image, polygon, segments);
        EXPECT_EQ(CoveredRect(*surface, kBlue), (PixelRect{5, 6, 7, 8})) << test.name;
        canvas.ResetClip();
        test.draw(canvas, *image, polygon, segments);
        // No red may remain. A leftover of the 7 by 8 clip would keep red all around it.
        EXPECT_EQ(CountPixels(*surface, kRed), 0) << test.name;
    }
}

// A clip on whole pixels that misses what is drawn, beside it, above or below, lets nothing
// through, not even the gap between the two.
TEST(Canvas, a_clip_beside_the_drawing_lets_nothing_through)
{
    std::vector<std::uint32_t> pixels(10 * 10, kBlue);
    const auto image = PixelSurface::FromStraight(pixels.data(), 10, 10, 10 * 4);
    // Clips to the right, below and diagonally below. The drawing ends at 10 and the clip starts
    // at 20, so a shared width worked out as end minus start is 10 - 20 = -10. In the diagonal
    // case width and height are both negative and their product is positive, so each must be
    // tested by itself.
    const PixelRect clips[] = {{20, 0, 10, 10}, {0, 20, 10, 10}, {20, 20, 10, 10}};
    for (const PixelRect& clip : clips)
    {
        auto surface = PixelSurface::Create(40, 40);
        Canvas canvas(*surface);
        canvas.SetClip(clip.x, clip.y, clip.width, clip.height);
        // Three drawings on whole pixels, all with the same square, so a single count of blue
        // covers them.
        canvas.FillRect(0, 0, 10, 10, kBlue);
        canvas.ReplaceRect(0, 0, 10, 10, kBlue);
        canvas.DrawImageAt(*image, {0, 0, 10, 10}, 0, 0);
        EXPECT_EQ(CountPixels(*surface, kBlue), 0) << "clip at " << clip.x << ", " << clip.y;
    }
}

// A clip set anew cuts as it would on a fresh canvas, whatever was drawn under the one before:
// one between pixels after one on whole pixels, and the other way round.
TEST(Canvas, a_clip_set_anew_cuts_as_on_a_fresh_canvas)
{
    std::vector<std::uint32_t> pixels(12 * 12, kBlue);
    const auto image = PixelSurface::FromStraight(pixels.data(), 12, 12, 12 * 4);
    struct Clip
    {
        // Doubles, since a clip may lie between pixels.
        double x, y, width, height;
    };
    const Clip whole{2, 3, 6, 5}, between{2.75, 3.25, 6, 5};
    // Both orders are needed, as either kind of clip could leave something behind that the other
    // does not undo.
    const std::pair<Clip, Clip> changes[] = {{whole, between}, {between, whole}};
    using Draw = void (*)(Canvas&, const PixelSurface&);
    // Both drawings cover the full 12 by 12 surface, so the shape that remains is that of the
    // clip.
    const Draw draws[] = {
        [](Canvas& c, const PixelSurface&) { c.FillRect(0, 0, 12, 12, kBlue); },
        [](Canvas& c, const PixelSurface& i) { c.DrawImageAt(i, {0, 0, 12, 12}, 0, 0); },
    };
    for (const Draw draw : draws)
        for (const auto& [before, after] : changes)
        {
            auto used = PixelSurface::Create(12, 12), fresh = PixelSurface::Create(12, 12);
            Canvas drawnBefore(*used), drawnFresh(*fresh);
            drawnBefore.SetClip(before.x, before.y, before.width, before.height);
            // Drawing under the first clip is what brings it to the library. Setting the second
            // right after the first would not test the change.
            draw(drawnBefore, *image);
            // Takes away the first drawing, also outside the clip. Otherwise column 2, which the
            // clip from 2 covers and the one from 2.75 covers in part at most, could differ
            // because of old pixels.
            drawnBefore.Clear();
            drawnBefore.SetClip(after.x, after.y, after.width, after.height);
            draw(drawnBefore, *image);
            drawnFresh.SetClip(after.x, after.y, after.width, after.height);
            draw(drawnFresh, *image);
            EXPECT_EQ(DifferingPixels(*used, *fresh), 0) << "clip at " << after.x << ", " << after.y;
            // Guards against two empty surfaces agreeing. Even the clip between pixels holds whole
            // ones, columns 3 to 7, which must be pure blue.
            EXPECT_GT(CountPixels(*fresh, kBlue), 0);
        }
}

TEST(Canvas, pens_are_centred_on_the_named_pixels_and_not_scaled)
{
    auto surface = PixelSurface::Create(30, 30);
    Canvas canvas(*surface);
    canvas.Translate(2, 2);
    canvas.StrokeRect(0, 0, 10, 10, kRed, 1); // pixels 2..12 on each side
    // Columns and rows 2 to 12 make an outline with sides of 11 pixels: 4 * 11 less the 4 corners
    // counted twice is 40.
    EXPECT_EQ(CountPixels(*surface, kRed), 4 * 10);
    for (int i = 2; i <= 12; ++i)
    {
        EXPECT_EQ(surface->GetPixel(i, 2), kRed);
        EXPECT_EQ(surface->GetPixel(i, 12), kRed);
        EXPECT_EQ(surface->GetPixel(2, i), kRed);
        EXPECT_EQ(surface->GetPixel(12, i), kRed);
    }
    EXPECT_EQ(surface->GetPixel(7, 7), 0u);

    // The end point is left out: from 0 to 10 the line covers 10 pixels, device columns 2 to 11,
    // while the frame above includes its far sides at 12.
    canvas.StrokeLine(0, 20, 10, 20, kBlue, 1);
    EXPECT_EQ(CoveredRect(*surface, kBlue), (PixelRect{2, 22, 10, 1}));

    // A path drawn at scale 3 keeps a one-pixel pen.
    auto clean = PixelSurface::Create(30, 30);
    Canvas scaled(*clean);
    CanvasPath path;
    const CanvasPath::Point points[] = {{0, 0}, {5, 0}};
    path.AddLines(points, 2);
    // The last two arguments scale the points but not the pen: 5 * 3 = 15 pixels long and still 1
    // high. A scaled pen would give a height of 3.
    scaled.StrokePath(path, kGreen, 1, 3, 3);
    EXPECT_EQ(CoveredRect(*clean, kGreen), (PixelRect{0, 0, 15, 1}));
    EXPECT_TRUE(OnlyWholePixels(*surface));
}

TEST(Canvas, paths_fill_even_odd_and_segments_pair_their_points)
{
    auto surface = PixelSurface::Create(20, 20);
    Canvas canvas(*surface);
    CanvasPath path;
    const CanvasPath::Point outer[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const CanvasPath::Point inner[] = {{3, 3}, {7, 3}, {7, 7}, {3, 7}};
    path.AddPolygon(outer, 4);
    path.AddPolygon(inner, 4); // same winding: only even-odd leaves a hole
    canvas.FillPath(path, kRed);
    // The inner square measures 7 - 3 = 4 on a side, so 16 of the 100 pixels are left out. Its
    // pixels lie inside both polygons, an even number, and stay empty.
    EXPECT_EQ(CountPixels(*surface, kRed), 100 - 16);
    EXPECT_EQ(surface->GetPixel(5, 5), 0u);

    auto lines = PixelSurface::Create(20, 20);
    Canvas segmentCanvas(*lines);
    CanvasPath segments;
    const CanvasPath::Point points[] = {{0, 0}, {4, 0}, {0, 5}, {4, 5}, {9, 9}};
    segments.AddSegments(points, 5); // the odd last point is dropped
    segmentCanvas.StrokePath(segments, kBlue, 1);
    // Each segment covers columns 0 to 3, its end point left out. A line between the segments, or
    // one to the fifth point, would add to these 8 pixels.
    EXPECT_EQ(CountPixels(*lines, kBlue), 8);
    EXPECT_EQ(lines->GetPixel(0, 3), 0u); // no join between the two segments
}

TEST(Canvas, images_scale_nearest_and_tile_from_the_destination_corner)
{
    const std::uint32_t pixels[] = {kRed, kGreen, kBlue, 0x80FFFFFF};
    // The last argument is the length of a row in bytes: 2 pixels of 4 bytes.
    auto image = PixelSurface::FromStraight(pixels, 2, 2, 8);
    // White at alpha 0x80 is stored as 255 * 128 / 255 = 128 in each channel, and reading it
    // straight gives 255 back.
    EXPECT_EQ(image->GetPixel(1, 1), 0x80808080u); // premultiplied
    EXPECT_EQ(image->GetStraightPixel(1, 1), 0x80FFFFFFu);

    auto surface = PixelSurface::Create(20, 20);
    Canvas canvas(*surface);
    canvas.Translate(1, 1);
    // Stretching 2 by 2 to 4 by 6 turns each source pixel into a block of 2 by 3. Smoothing
    // between source pixels would mix the colours and break the exact rectangles below.
    canvas.DrawImage(*image, {0, 0, 2, 2}, 0, 0, 4, 6);
    EXPECT_EQ(CoveredRect(*surface, kRed), (PixelRect{1, 1, 2, 3}));
    EXPECT_EQ(CoveredRect(*surface, kGreen), (PixelRect{3, 1, 2, 3}));
    EXPECT_EQ(CoveredRect(*surface, kBlue), (PixelRect{1, 4, 2, 3}));
    EXPECT_EQ(surface->GetPixel(5, 1), 0u);

    // One source pixel, unscaled.
    canvas.DrawImageAt(*image, {1, 0, 1, 1}, 10, 0);
    // Destination 10, 0 plus the origin 1, 1. The next column must stay empty, or more than the
    // one chosen source pixel was drawn.
    EXPECT_EQ(surface->GetPixel(11, 1), kGreen);
    EXPECT_EQ(surface->GetPixel(12, 1), 0u);

    auto tiles = PixelSurface::Create(10, 10);
    Canvas tileCanvas(*tiles);
    tileCanvas.FillTiled(*image, {0, 0, 2, 1}, 1, 2, 5, 3); // a red-green row repeated
    // The pattern counts from the destination's corner: column 1 is red and column 2 green. The
    // width of 5 cuts the third tile, so column 5 is red again. Counted from the surface's corner,
    // column 1 would be green.
    for (int y = 2; y < 5; ++y)
        for (int x = 1; x < 6; ++x)
            EXPECT_EQ(tiles->GetPixel(x, y), (x - 1) % 2 == 0 ? kRed : kGreen) << x << "," << y;
    EXPECT_EQ(CountPixels(*tiles, 0), 100 - 15);
}

// Unscaled pictures take a shorter path when they land on whole pixels; wherever they land, and
// whatever cuts them, they must come out as the general mapping draws them.
TEST(Canvas, unscaled_images_draw_as_the_general_mapping_does)
{
    std::uint32_t pixels[6 * 5];
    // Every third pixel is translucent and no two have the same colour, so a picture shifted by
    // one pixel shows. The largest product, 29 * 0x081020, stays below 0x01000000 and leaves the
    // alpha alone.
    for (int i = 0; i < 6 * 5; ++i)
        pixels[i] = (i % 3 == 0 ? 0x80000000u : 0xFF000000u) | static_cast<std::uint32_t>(i * 0x081020);
    auto image = PixelSurface::FromStraight(pixels, 6, 5, 6 * 4);
    struct Case
    {
        const char* name;
        double originX, originY;
        bool clipped;
        double clipX, clipY, clipWidth, clipHeight;
        PixelRect source;
        double x, y;
        // Whether the case is expected to change the ground at all. The clip numbers mean
        // something only where clipped is true.
        bool draws = true;
    };
    // The image is 6 by 5. A source of {4, 3, 4, 4} has 2 by 2 pixels in it, and one starting at
    // column 7 has none. Placed at 17, 18 on the 20 by 20 surface, 3 by 2 pixels remain visible.
    const Case cases[] = {
        {"whole image inside", 0, 0, false, 0, 0, 0, 0, {0, 0, 6, 5}, 3, 4},
        {"part of the image, moved origin", 2, 1, false, 0, 0, 0, 0, {2, 1, 3, 3}, 5, 6},
        {"off the top-left edge", 0, 0, false, 0, 0, 0, 0, {0, 0, 6, 5}, -3, -2},
        {"off the bottom-right edge", 0, 0, false, 0, 0, 0, 0, {1, 1, 5, 4}, 17, 18},
        {"under a clip on whole pixels", 0, 0, true, 4, 5, 3, 2, {0, 0, 6, 5}, 3, 4},
        {"under a clip between pixels", 0, 0, true, 4.5, 5.25, 3, 2, {0, 0, 6, 5}, 3, 4},
        {"between pixels", 0.5, 0, false, 0, 0, 0, 0, {0, 0, 6, 5}, 3, 4},
        {"source partly outside the image", 0, 0, false, 0, 0, 0, 0, {4, 3, 4, 4}, 2, 2},
        {"source wholly outside the image", 0, 0, false, 0, 0, 0, 0, {7, 0, 2, 2}, 2, 2, false},
    };
    for (const Case& c : cases)
    {
        auto expected = PixelSurface::Create(20, 20);
        auto drawn = PixelSurface::Create(20, 20);
        auto ground = PixelSurface::Create(20, 20);
        Canvas general(*expected), unscaled(*drawn), untouched(*ground);
        for (Canvas* canvas : {&general, &unscaled, &untouched})
        {
            // All three surfaces get the same ground before origin and clip are set. The third is
            // drawn on no further and serves as the ground to compare with.
            canvas->FillRect(0, 0, 20, 20, kBlue);
            canvas->ReplaceRect(0, 0, 10, 20, 0x60208040); // half the pictures land on translucent pixels
            canvas->Translate(c.originX, c.originY);
            if (c.clipped)
                canvas->SetClip(c.clipX, c.clipY, c.clipWidth, c.clipHeight);
        }
        // The destination has the size of the source, so this is the same picture at scale 1,
        // drawn by the general call.
        general.DrawImage(*image, c.source, c.x, c.y, c.source.width, c.source.height);
        unscaled.DrawImageAt(*image, c.source, c.x, c.y);
        EXPECT_EQ(DifferingPixels(*drawn, *expected), 0) << c.name;
        // Agreement alone would also hold if neither call drew anything, so the result is compared
        // with the bare ground too.
        EXPECT_EQ(DifferingPixels(*drawn, *ground) > 0, c.draws) << c.name;
    }
}

TEST(Canvas, straight_pixels_draw_alike_whether_shared_or_premultiplied)
{
    // Rows 7 pixels apart with a spare column: the surface must keep the stride.
    constexpr int w = 6, h = 4, stride = 7 * 4;
    std::uint32_t opaque[7 * h], translucent[7 * h];
    // The loop fills the spare column as well, with colours of its own, so a surface that took
    // rows to be 6 pixels apart would show wrong ones.
    for (int i = 0; i < 7 * h; ++i)
    {
        // For i = 26 and 27 the product reaches bit 24, but the bits are joined by OR and an alpha
        // of 0xFF stays as it is.
        opaque[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x0A1408);
        // Index 9 is 7 + 2, row 1 and column 2, a visible pixel. A single translucent pixel is
        // enough to need premultiplying.
        translucent[i] = (i == 9 ? 0x40000000u : 0xFF000000u) | static_cast<std::uint32_t>(i * 0x0A1408);
    }
    for (std::uint32_t* pixels : {opaque, translucent})
    {
        const auto shared = PixelSurface::OverStraight(pixels, w, h, stride);
        const auto copied = PixelSurface::FromStraight(pixels, w, h, stride);
        ASSERT_EQ(shared->GetWidth(), w);
        ASSERT_EQ(shared->GetHeight(), h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(shared->GetPixel(x, y), copied->GetPixel(x, y)) << x << "," << y;
        auto drawnShared = PixelSurface::Create(10, 10), drawnCopied = PixelSurface::Create(10, 10);
        // Twice the width makes this a scaled drawing, so the stride is also tried where pixels
        // are picked by scale. From column 1 it would reach 12, past the surface's edge at 10.
        Canvas(*drawnShared).DrawImage(*shared, {0, 0, w, h}, 1, 2, 2 * w, h);
        Canvas(*drawnCopied).DrawImage(*copied, {0, 0, w, h}, 1, 2, 2 * w, h);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                EXPECT_EQ(drawnShared->GetPixel(x, y), drawnCopied->GetPixel(x, y)) << x << "," << y;
    }
    // Opaque pixels are not copied: a later change to them shows.
    const auto shared = PixelSurface::OverStraight(opaque, w, h, stride);
    // Rows are 7 pixels apart, so this is column 2 of row 1. The surface reads the caller's array
    // here, which therefore must live as long as the surface.
    opaque[7 + 2] = kGreen;
    EXPECT_EQ(shared->GetPixel(2, 1), kGreen);
    // Translucent ones are: the premultiplied copy keeps what it was given.
    const auto copied = PixelSurface::OverStraight(translucent, w, h, stride);
    const std::uint32_t before = copied->GetPixel(2, 1);
    translucent[7 + 2] = kGreen;
    EXPECT_EQ(copied->GetPixel(2, 1), before);
    EXPECT_EQ(copied->GetPixel(2, 1) >> 24, 0x40u) << "the one translucent pixel";
}

TEST(Canvas, clear_and_copy_ignore_transform_and_clip)
{
    auto surface = PixelSurface::Create(10, 10);
    auto other = PixelSurface::Create(8, 8);
    Canvas canvas(*surface);
    canvas.FillRect(0, 0, 10, 10, kRed);
    // Source and target positions are the same. The second rectangle is cut to the 8 by 8 target,
    // leaving columns and rows 6 and 7, and the third lies wholly outside, so 4 + 4 pixels arrive.
    surface->CopyRectsTo(*other, {{1, 1, 2, 2}, {6, 6, 10, 10}, {-3, -3, 1, 1}});
    EXPECT_EQ(CountPixels(*other, kRed), 4 + 4);
    EXPECT_EQ(other->GetPixel(7, 7), kRed);
    canvas.Translate(3, 3);
    // Leaves one device pixel, 3, 3, open to drawing. Clear must still reach all 100.
    canvas.SetClip(0, 0, 1, 1);
    canvas.Clear();
    EXPECT_EQ(CountPixels(*surface, 0), 100);
}

TEST(Canvas, huge_and_invalid_coordinates_draw_only_what_they_mean)
{
    // Far beyond the range of int, so a conversion before cutting to the surface would go wrong,
    // yet small enough for a double to hold whole numbers exactly.
    constexpr double kHuge = 1e15;
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    auto surface = PixelSurface::Create(16, 16);
    Canvas canvas(*surface);
    canvas.FillRect(-kHuge, -kHuge, 2 * kHuge, 2 * kHuge, kRed);
    EXPECT_EQ(CountPixels(*surface, kRed), 256);
    canvas.StrokeRect(-kHuge, -kHuge, 2 * kHuge, 2 * kHuge, kBlue, 3); // its edges lie far outside
    EXPECT_EQ(CountPixels(*surface, kBlue), 0);
    canvas.StrokeLine(-kHuge, 4, kHuge, 4, kBlue, 1);
    EXPECT_EQ(CoveredRect(*surface, kBlue), (PixelRect{0, 4, 16, 1}));
    // None of these three may leave a mark. The test has no check right after them: any green
    // outside the 4 by 4 corner would fail the rectangle below.
    canvas.FillRect(kNaN, 0, 5, 5, kGreen);
    canvas.FillRect(0, 0, kNaN, 5, kGreen);
    canvas.StrokeLine(kNaN, 0, 5, 5, kGreen, 1);
    canvas.Translate(kHuge, kHuge);
    // The large numbers cancel, 1e15 - 1e15 = 0, so they must be added as doubles before anything
    // is limited to the surface.
    canvas.FillRect(-kHuge, -kHuge, 4, 4, kGreen); // exactly back at the corner
    EXPECT_EQ(CoveredRect(*surface, kGreen), (PixelRect{0, 0, 4, 4}));
    canvas.ResetTransform();
    // A scaled image whose destination is huge shows the image's pixels in its visible rows.
    canvas.Clear();
    const std::uint32_t pixels[] = {kRed, kGreen};
    auto image = PixelSurface::FromStraight(pixels, 2, 1, 8);
    // The two source pixels meet at -1e15 + 8 + 1e15 = 8, in the middle of the surface. The check
    // asks for the 4 rows to be full, not where the colours change.
    canvas.DrawImage(*image, {0, 0, 2, 1}, -kHuge + 8, 8, 2 * kHuge, 4);
    EXPECT_EQ(CountPixels(*surface, kRed) + CountPixels(*surface, kGreen), 16 * 4);
    EXPECT_EQ(CountPixels(*surface, 0), 16 * 12);
}
