/*
 * Draws with the OpenGL renderer into a small off-screen surface and checks both the resulting
 * pixels and the renderer's counters of compiled lists, uploaded textures and glyph uploads. The
 * fixture builds one renderer and context info per test, and its Frame helper brackets the drawing
 * with RenderStart and RenderFinish, since drawing outside a frame leaves the surface as it was.
 * Tests that need no whole renderer check the scissor arithmetic, a texture and a display list on
 * a context they make current themselves. The error tests install static error strings and a box
 * handler, and clear both again before they end.
 */
#include "GLTestSupport.h"

#include "framework/render/Bitmap.h"
#include "framework/render/gdiplus/GDIRenderer.h"
#include "framework/render/opengl/GLRenderer.h"
#include "framework/skin/SkinDocuments.h"
#include "platform/testing/RecordingWindowSurface.h"

#include <gtest/gtest.h>

#include <GL/osmesa.h>

#include <limits>
#include <stdexcept>

namespace
{

using namespace VX;
using Testing::GLTestServices;

Color C(std::uint32_t argb)
{
    return Color::FromARGB(argb);
}

// Drops the alpha, for checks that care only about the visible colour: 0xFF102030 becomes
// 0x102030.
std::uint32_t Rgb(std::uint32_t argb)
{
    return argb & 0xFFFFFF;
}

// One 64 x 48 surface with a renderer on it, made anew for each test, so counters and caches start
// fresh and the counts in the tests are absolute.
class GLRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        renderer = LGLRenderer::CreateRenderer(Rect(0, 0, 64, 48), &surface);
        // A borrowed pointer to the same object, for the counters that LRenderer does not offer;
        // it is valid only while renderer holds the object.
        gl = static_cast<LGLRenderer*>(renderer.Get());
        services.renderer = renderer;
        // A fatal failure here makes GoogleTest skip the test body, so no test draws with a
        // context info that was not set up.
        ASSERT_EQ(renderer->InitRenderContextInfo(Rect(0, 0, 64, 48), &surface, 0, context), 0);
    }
    // The services let go of the renderer first, then the context info goes, then the renderer,
    // all while the surface and the services still exist.
    void TearDown() override
    {
        services.renderer = nullptr;
        context = nullptr;
        renderer = nullptr;
    }

    // Runs draw as one complete frame. The assertion returns from this helper only: if the start
    // fails, draw is not called, but the test itself carries on and its pixel checks then fail
    // too.
    void Frame(const std::function<void()>& draw)
    {
        ASSERT_EQ(renderer->RenderStart(context), 0);
        draw();
        renderer->RenderFinish(context);
    }

    // Members are built in this order and destroyed in reverse: the fonts are pinned and the
    // services installed before a renderer is made, and the surface outlives the renderer that
    // draws on it.
    Testing::PinnedFontFolder fonts;
    GLTestServices services;
    AppServices::ScopedServices scoped{services};
    Platform::HeadlessGLSurface surface{64, 48};
    ConstRCPtr<LRenderer> renderer;
    LGLRenderer* gl = nullptr;
    ConstRCPtr<LRenderContextInfo> context;
};

TEST_F(GLRendererTest, the_context_is_current_only_inside_the_outermost_frame)
{
    EXPECT_EQ(renderer->GetRendererType(), 0);
    std::int32_t w = 0, h = 0;
    context->GetMaxViewportSize(w, h);
    EXPECT_GT(w, 0) << "read while the context was current";
    EXPECT_EQ(OSMesaGetCurrentContext(), nullptr);

    // Counted from here, because setting up the renderer may have released the context already;
    // the frame must add exactly one release.
    const int releases = surface.GetReleaseCount();
    Frame([&] {
        EXPECT_NE(OSMesaGetCurrentContext(), nullptr);
        renderer->FillRect(Rect(0, 0, 64, 48), C(0xFF102030), false);
    });
    EXPECT_EQ(OSMesaGetCurrentContext(), nullptr);
    EXPECT_EQ(surface.GetReleaseCount(), releases + 1);
    EXPECT_EQ(surface.GetPixel(10, 10), 0xFF102030u);

    // Outside a frame nothing is drawn.
    renderer->FillRect(Rect(0, 0, 64, 48), C(0xFFFFFFFF), false);
    EXPECT_EQ(surface.GetPixel(10, 10), 0xFF102030u);
}

TEST_F(GLRendererTest, fills_without_blending_replace_pixels_inside_rectangle_and_clip)
{
    Frame([&] {
        renderer->FillRect(Rect(0, 0, 64, 48), C(0xFFFF0000), false);
        // The clip covers columns and rows 10 to 29, so the checks below take its first and last
        // pixel and the neighbours at 9 and 30. The object ends with the lambda, before
        // RenderFinish.
        CAutoClip clip(renderer, RectT<double>(10, 10, 20, 20), RectT<double>(10, 10, 20, 20), nullptr, true);
        // Origin is now (10, 10): the rectangle reaches past the clip on every side.
        renderer->FillRect(Rect(-5, -5, 100, 100), C(0x800000FF), false);
    });
    EXPECT_EQ(surface.GetPixel(10, 10), 0x800000FFu) << "the colour as it is, alpha included";
    EXPECT_EQ(surface.GetPixel(29, 29), 0x800000FFu);
    EXPECT_EQ(surface.GetPixel(9, 15), 0xFFFF0000u);
    EXPECT_EQ(surface.GetPixel(30, 15), 0xFFFF0000u);
    EXPECT_EQ(surface.GetPixel(15, 30), 0xFFFF0000u);

    // The default, unbounded clip draws.
    Frame([&] { renderer->FillRect(Rect(60, 40, 10, 10), C(0xFF00FF00), true); });
    // The rectangle runs to (69, 49), past the 64 x 48 view; the part inside is still drawn.
    EXPECT_EQ(Rgb(surface.GetPixel(62, 45)), 0x00FF00u);
}

TEST(GLScissor, clips_are_cut_to_the_view_and_flipped)
{
    struct Case
    {
        // The clip is given from the top left corner, the expected box as x, y, width and height
        // with y counted from the bottom, as glScissor takes it.
        RectT<double> clip;
        std::int32_t box[4];
    };
    // In a view of height 48 the first clip ends at 5 + 8 = 13, so its box starts at 48 - 13 = 35.
    // In the rounding case 48 - 0.5 - 10 = 37.5 becomes 38, and the width 10.2 becomes 10 by
    // itself. Clips that show nothing give one pixel at x = 64, the first column past the view.
    // The unbounded clip is far beyond 32-bit range, so it has to be cut to the view before it
    // becomes integers.
    const Case cases[] = {
        {{10, 5, 20, 8}, {10, 35, 20, 8}},
        {{-6, 0, 20, 48}, {0, 0, 14, 48}},                 // cut at x = 0, width shortened
        {{10, 10, 0, 20}, {64, 0, 1, 1}},                  // zero width: just outside the view
        {{70, 10, 20, 20}, {64, 0, 1, 1}},                 // wholly right of the view
        {{-5e15, -5e15, 1e16, 1e16}, {0, 0, 64, 48}},      // the unbounded clip
        {{0.4, 0.5, 10.2, 10}, {0, 38, 10, 10}},           // halves round away from zero
        {{std::numeric_limits<double>::quiet_NaN(), 0, 20, 20}, {64, 0, 1, 1}}, // not a place: nothing
    };
    for (const Case& c : cases)
    {
        std::int32_t box[4];
        LGLRenderer::ComputeScissor(c.clip, 64, 48, box);
        // Vectors compare element by element and print their contents on failure; the bare arrays
        // would be compared as pointers.
        EXPECT_EQ(std::vector<std::int32_t>(box, box + 4), std::vector<std::int32_t>(c.box, c.box + 4))
            << c.clip.x << "," << c.clip.y << " " << c.clip.width << "x" << c.clip.height;
    }
}

TEST_F(GLRendererTest, polylines_are_compiled_once_and_again_after_a_change)
{
    PolylineT<float> line({{2, 2}, {40, 2}, {40, 30}});
    PolylineT<float> other({{2, 40}, {60, 40}});
    Frame([&] {
        renderer->DrawPolyline(line, C(0xFFFFFFFF), {0, 0}, {1, 1}, true);
        renderer->DrawPolyline(line, C(0xFFFFFFFF), {0, 0}, {1, 1}, true);
    });
    // Two draws of the same line in one frame share one compiled list: the second finds the entry
    // the first one made.
    EXPECT_EQ(gl->GetListCompileCount(), 1);
    EXPECT_EQ(gl->GetCachedListCount(LGLRenderer::PolylineCache), 1);
    EXPECT_NE(Rgb(surface.GetPixel(20, 2)), 0u);

    // The cache cannot see that points were edited; the changed mark is what makes the next draw
    // compile again, here with the same points.
    line.SetChanged(true);
    Frame([&] { renderer->DrawPolyline(line, C(0xFFFFFFFF), {0, 0}, {1, 1}, true); });
    EXPECT_EQ(gl->GetListCompileCount(), 2);

    // Drawn uncached, its entry goes.
    Frame([&] { renderer->DrawPolyline(line, C(0xFFFFFFFF), {0, 0}, {1, 1}, false); });
    EXPECT_EQ(gl->GetCachedListCount(LGLRenderer::PolylineCache), 0);

    // A fill and an outline of one polygon: a change drops both entries.
    PolylineT<float> triangle({{4, 4}, {30, 4}, {4, 30}});
    // Each kind of drawing keeps its own cache, so one triangle has a fill entry and an outline
    // entry at once.
    Frame([&] {
        renderer->FillPolygon(triangle, C(0xFF00FF00), {0, 0}, {1, 1}, true);
        renderer->DrawPolygon(triangle, C(0xFFFF0000), {0, 0}, {1, 1}, true);
        renderer->DrawLineSegments(other, C(0xFFFF0000), {0, 0}, {1, 1}, true);
    });
    EXPECT_EQ(gl->GetCachedListCount(LGLRenderer::FillPolygonCache), 1);
    EXPECT_EQ(gl->GetCachedListCount(LGLRenderer::PolygonOutlineCache), 1);
    EXPECT_EQ(gl->GetCachedListCount(LGLRenderer::LineSegmentCache), 1);
    // The mark belongs to the polygon, not to one cache. Drawing only the fill must also drop the
    // outline, or a later DrawPolygon would call a list made from the old points; the fill gets a
    // new entry at once.
    triangle.SetChanged(true);
    Frame([&] { renderer->FillPolygon(triangle, C(0xFF00FF00), {0, 0}, {1, 1}, true); });
    EXPECT_EQ(gl->GetCachedListCount(LGLRenderer::PolygonOutlineCache), 0);
    EXPECT_EQ(gl->GetCachedListCount(LGLRenderer::FillPolygonCache), 1);
}

TEST_F(GLRendererTest, a_polygon_outline_is_closed_and_crossing_edges_still_fill)
{
    PolylineT<float> open({{4, 4}, {40, 4}, {4, 40}});
    PolylineT<float> star({{10, 0}, {16, 20}, {0, 7}, {20, 7}, {4, 20}});
    Frame([&] {
        renderer->FillRect(Rect(0, 0, 64, 48), C(0xFF000000), false);
        // The half pixel offset puts the lines through pixel centres, so the pixels checked below
        // lie right on them.
        renderer->DrawPolygon(open, C(0xFFFFFFFF), {0.5f, 0.5f}, {1, 1}, false);
        renderer->FillPolygon(star, C(0xFFFFFFFF), {40, 20}, {1, 1}, false);
    });
    // (22, 22) is on x + y = 44, between (40, 4) and (4, 40). (4, 22) is on x = 4, the edge from
    // the last point back to the first, which the point list does not spell out.
    EXPECT_GT(Rgb(surface.GetPixel(22, 22)) & 0xFF, 0x40u) << "the closing edge from (4, 40) back to (4, 4)";
    EXPECT_GT(Rgb(surface.GetPixel(4, 22)) & 0xFF, 0x40u);
    surface.CopyPixels()->WritePng(::testing::TempDir() + "gl_polygons.png");
    // With the offset (40, 20) this is (3, 7) in the star, inside the arm that ends at (0, 7); the
    // centre checked next is (10, 12).
    EXPECT_EQ(Rgb(surface.GetPixel(43, 27)), 0xFFFFFFu) << "a point of the star";
    EXPECT_EQ(Rgb(surface.GetPixel(50, 32)), 0x000000u) << "the centre is wound twice: odd rule leaves it";
}

TEST_F(GLRendererTest, bitmaps_are_uploaded_once_and_tiles_are_cut_at_the_target)
{
    // Green with one red pixel at the top left, so every red pixel on the surface marks where a
    // copy starts. The write lock is a temporary and is gone before the first draw.
    const ConstRCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap({10, 10}, C(0xFF00FF00));
    *RCPtr<LBitmapData>::New(bitmap, LBitmapData::LockMode_Write)->GetPixelAddress(0, 0) = 0xFFFF0000u;
    Frame([&] {
        renderer->FillRect(Rect(0, 0, 64, 48), C(0xFF000000), false);
        renderer->DrawBitmap(bitmap, Rect(2, 2, 25, 10), ResizeType::Tile);
        renderer->DrawBitmap(bitmap, Rect(2, 20, 10, 10), ResizeType::Center);
    });
    // Both draws, tiled and centred, use the one texture made for this bitmap.
    EXPECT_EQ(gl->GetTextureUploadCount(), 1);
    EXPECT_EQ(gl->GetCachedTextureCount(), 1);
    EXPECT_EQ(Rgb(surface.GetPixel(2, 2)), 0xFF0000u);
    EXPECT_EQ(Rgb(surface.GetPixel(12, 2)), 0xFF0000u) << "the second tile";
    // Tiles start at 2, 12 and 22, and the target ends at 2 + 25 = 27, so the third tile shows
    // only its first 5 columns, 22 to 26.
    EXPECT_EQ(Rgb(surface.GetPixel(22, 2)), 0xFF0000u) << "the third tile starts inside";
    EXPECT_EQ(Rgb(surface.GetPixel(26, 5)), 0x00FF00u);
    EXPECT_EQ(Rgb(surface.GetPixel(27, 5)), 0x000000u) << "and is cut at the target's right edge";
    EXPECT_EQ(Rgb(surface.GetPixel(2, 20)), 0xFF0000u) << "the target's size: stretched whatever was asked";

    // A one-pixel tile over a target far larger than the view: only the copies on screen are
    // drawn, each in its place counted from the target's corner.
    const ConstRCPtr<LBitmap> dot = LBitmap::CreateFilledBitmap({2, 1}, C(0xFF0000FF));
    *RCPtr<LBitmapData>::New(dot, LBitmapData::LockMode_Write)->GetPixelAddress(1, 0) = 0xFFFFFF00u;
    // The target holds a billion copies across and two billion down, so stepping through them all
    // would not finish in useful time; the first copy on screen has to be computed.
    Frame([&] {
        renderer->FillRect(Rect(0, 0, 64, 48), C(0xFF000000), false);
        CAutoClip clip(renderer, RectT<double>(0, 0, 64, 48), RectT<double>(0, 30, 64, 18), nullptr, true);
        renderer->DrawBitmap(dot, Rect(-1000000001, -1000000000, 2000000000, 2000000000), ResizeType::Tile);
    });
    // Screen column 0 is column 1000000001 of the target, which is odd and so yellow; column 1 is
    // even and blue, and column 63 is 1000000064, blue again.
    EXPECT_EQ(Rgb(surface.GetPixel(0, 40)), 0xFFFF00u) << "odd columns of the target: the tile's second pixel";
    EXPECT_EQ(Rgb(surface.GetPixel(1, 40)), 0x0000FFu);
    EXPECT_EQ(Rgb(surface.GetPixel(63, 47)), 0x0000FFu);
    EXPECT_EQ(Rgb(surface.GetPixel(5, 29)), 0x000000u) << "outside the clip";

    // These calls are made outside a frame: a missing bitmap and an unknown resize type are
    // reported even where nothing would be drawn.
    EXPECT_THROW(renderer->DrawBitmap(ConstRCPtr<LBitmap>(), Rect(0, 0, 1, 1), ResizeType::Tile),
                 FailedResultException);
    EXPECT_THROW(renderer->DrawBitmap(bitmap, Rect(0, 0, 3, 3), static_cast<ResizeType>(7)), std::logic_error);
}

// A texture stays while the bitmap's pixels are those it was made of: reading them leaves it, a
// change in place (a tint of a region of the image, a write through a lock) uploads it again.
TEST_F(GLRendererTest, a_bitmap_changed_in_place_is_uploaded_again)
{
    const ConstRCPtr<LBitmap> atlas = LBitmap::CreateFilledBitmap({4, 2}, C(0xFFFF0000));
    // The right half is a view into the atlas, not a picture of its own: a write through either
    // one must show when this part is drawn.
    const ConstRCPtr<LBitmap> right = atlas->CreateSubBitmap(2, 0, 2, 2);
    // Draws the part over 8 x 8 pixels and reads one near the middle, so each call is one more
    // chance for an upload.
    const auto drawn = [&] {
        Frame([&] {
            renderer->FillRect(Rect(0, 0, 64, 48), C(0xFF000000), false);
            renderer->DrawBitmap(right, Rect(0, 0, 8, 8), ResizeType::Stretch);
        });
        return Rgb(surface.GetPixel(4, 4));
    };
    EXPECT_EQ(drawn(), 0xFF0000u);
    // Asking for the data without a write lock must not count as a change, or each read would cost
    // an upload.
    EXPECT_FALSE(atlas->GetData().IsNull());
    EXPECT_EQ(drawn(), 0xFF0000u);
    EXPECT_EQ(gl->GetTextureUploadCount(), 1) << "read, not changed";

    // Tints through the sub bitmap, which changes only columns 2 and 3 of the atlas.
    LBitmap::ApplyColorizer(
        right, RCPtr<LColorizer>::New(L"blue", LColorizer::ColorType_Solid, C(0xFF0000FF), Color(), 0.f, 0.f, 0.f, 0.f),
        1.0f);
    EXPECT_EQ(drawn(), 0x0000FFu);
    EXPECT_EQ(gl->GetTextureUploadCount(), 2);

    {
        // This time the write goes through the atlas while the part is what gets drawn. The block
        // ends the lock before the next draw.
        const RCPtr<LBitmapData> data(new LBitmapData(atlas, LBitmapData::LockMode_Write));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                *data->GetPixelAddress(x, y) = 0xFF00FF00u;
    }
    EXPECT_EQ(drawn(), 0x00FF00u);
    EXPECT_EQ(gl->GetTextureUploadCount(), 3);
}

// Stretched bitmaps as skin parts use them: a one-colour picture, a part cut from the middle of
// an atlas, and a two-pixel part whose neighbours are white. Each target is magnified many times.
struct StretchScene
{
    static constexpr std::uint32_t kSolid = 0xFF2040E0;
    // The atlas becomes three 3 x 3 blocks, red, green and blue, and the strip becomes white, red,
    // blue, white. The parts are cut from the middle, so linear sampling that reaches past a
    // part's edge picks up a colour that can be told apart.
    ConstRCPtr<LBitmap> solid = LBitmap::CreateFilledBitmap({3, 3}, C(kSolid));
    ConstRCPtr<LBitmap> atlas = LBitmap::CreateFilledBitmap({9, 3}, C(0xFFFF0000));
    ConstRCPtr<LBitmap> strip = LBitmap::CreateFilledBitmap({4, 1}, C(0xFFFFFFFF));
    ConstRCPtr<LBitmap> green, redBlue;
    const Rect solidTarget{2, 2, 28, 20}, greenTarget{34, 2, 28, 20}, redBlueTarget{2, 26, 60, 20};

    StretchScene()
    {
        {
            const RCPtr<LBitmapData> pixels(new LBitmapData(atlas, LBitmapData::LockMode_Write));
            for (int y = 0; y < 3; ++y)
                for (int x = 3; x < 9; ++x)
                    *pixels->GetPixelAddress(x, y) = x < 6 ? 0xFF00FF00u : 0xFF0000FFu;
        }
        // This lock lasts to the end of the constructor, so it is released before Draw can be
        // called.
        const RCPtr<LBitmapData> pixels(new LBitmapData(strip, LBitmapData::LockMode_Write));
        *pixels->GetPixelAddress(1, 0) = 0xFFFF0000u;
        *pixels->GetPixelAddress(2, 0) = 0xFF0000FFu;
        green = atlas->CreateSubBitmap(3, 0, 3, 3);
        redBlue = strip->CreateSubBitmap(1, 0, 2, 1);
    }
    void Draw(const ConstRCPtr<LRenderer>& renderer) const
    {
        renderer->FillRect(Rect(0, 0, 64, 48), C(0xFF000000), false);
        renderer->DrawBitmap(solid, solidTarget, ResizeType::Stretch);
        renderer->DrawBitmap(green, greenTarget, ResizeType::Stretch);
        renderer->DrawBitmap(redBlue, redBlueTarget, ResizeType::Stretch);
    }
    // Right and bottom are exclusive: a target at x = 2 with width 28 holds columns 2 to 29.
    static bool Inside(const Rect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.Right() && y < r.Bottom(); }
    // The outermost ring of pixels in the target, where sampling beyond the image would show
    // first.
    static bool OnEdge(const Rect& r, int x, int y)
    {
        return Inside(r, x, y) && (x == r.x || y == r.y || x == r.Right() - 1 || y == r.Bottom() - 1);
    }
};

TEST_F(GLRendererTest, stretched_bitmaps_keep_their_colours_to_the_edges_as_the_cairo_renderer_does)
{
    const StretchScene scene;
    Frame([&] { scene.Draw(renderer); });

    Platform::Testing::RecordingWindowSurface window(64, 48);
    // The Cairo renderer is made without a window here; it gets its surface through
    // InitRenderContextInfo.
    const ConstRCPtr<LRenderer> cairo = LGDIRenderer::CreateRenderer(Rect(), nullptr);
    ConstRCPtr<LRenderContextInfo> cairoContext;
    ASSERT_EQ(cairo->InitRenderContextInfo(Rect(0, 0, 64, 48), &window, 0, cairoContext), 0);
    // The whole view is marked dirty, so that the Cairo frame covers the same area as the GL frame
    // it is compared with.
    cairoContext->GetDirtyRegion().AddRect(0, 0, 64, 48);
    cairo->RenderStart(cairoContext);
    scene.Draw(cairo);
    cairo->RenderFinish(cairoContext);
    const auto& expected = window.GetPixels();

    int solidDifferences = 0, greenDifferences = 0, edgeDifferences = 0, whiteBled = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const std::uint32_t drawn = Rgb(surface.GetPixel(x, y));
            if (StretchScene::Inside(scene.solidTarget, x, y))
                solidDifferences += drawn != Rgb(StretchScene::kSolid);
            if (StretchScene::Inside(scene.greenTarget, x, y))
                greenDifferences += drawn != 0x00FF00u;
            // Neither red nor blue nor a blend of the two has any green, 0x800080 for example, so
            // a green part can only come from the white neighbours.
            if (StretchScene::Inside(scene.redBlueTarget, x, y))
                whiteBled += (drawn & 0x00FF00u) != 0;
            // Between its two columns the part is blended here and not there: only its outer
            // columns are compared.
            const bool outerColumn = StretchScene::Inside(scene.redBlueTarget, x, y) &&
                                     (x == scene.redBlueTarget.x || x == scene.redBlueTarget.Right() - 1);
            // The two one-colour targets are compared around their whole edge, the red and blue
            // one only in columns 2 and 61.
            if (StretchScene::OnEdge(scene.solidTarget, x, y) || StretchScene::OnEdge(scene.greenTarget, x, y) ||
                outerColumn)
                edgeDifferences += drawn != Rgb(expected.GetPixel(x, y));
        }
    EXPECT_EQ(solidDifferences, 0) << "of 560; the corner is " << std::hex << surface.GetPixel(2, 2);
    EXPECT_EQ(greenDifferences, 0) << "of 560: the red and blue neighbours stay out";
    EXPECT_EQ(whiteBled, 0) << "of 1200: the white pixels beside the part stay out";
    EXPECT_EQ(edgeDifferences, 0) << "edge pixels that differ from the Cairo picture";
    EXPECT_EQ(Rgb(surface.GetPixel(2, 35)), 0xFF0000u);
    EXPECT_EQ(Rgb(surface.GetPixel(61, 35)), 0x0000FFu);
    EXPECT_EQ(Rgb(surface.GetPixel(1, 10)), 0u) << "nothing outside the target";
}

TEST_F(GLRendererTest, entries_not_used_between_two_purges_go_at_the_end_of_a_frame)
{
    PolylineT<float> kept({{1, 1}, {9, 9}});
    PolylineT<float> dropped({{1, 9}, {9, 1}});
    const ConstRCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap({4, 4}, C(0xFF808080));
    Frame([&] {
        renderer->DrawPolyline(kept, C(0xFFFFFFFF), {0, 0}, {1, 1}, true);
        renderer->DrawPolyline(dropped, C(0xFFFFFFFF), {0, 0}, {1, 1}, true);
        renderer->DrawBitmap(bitmap, Rect(0, 0, 4, 4), ResizeType::Stretch);
    });
    // Exactly 300000 ms is not yet enough for a purge; the single millisecond added below makes it
    // due.
    services.now += 300000;
    Frame([&] { renderer->DrawPolyline(kept, C(0xFFFFFFFF), {0, 0}, {1, 1}, true); });
    EXPECT_EQ(gl->GetCachedListCount(LGLRenderer::PolylineCache), 2) << "5 minutes have not passed";

    services.now += 1;
    Frame([&] { renderer->DrawPolyline(kept, C(0xFFFFFFFF), {0, 0}, {1, 1}, true); });
    // The purge ran at the end of this frame. It drops what was not used since the previous purge,
    // and "dropped" was used in the first frame, so it survives this one.
    EXPECT_EQ(gl->GetLastPurgeTime(), services.now);
    EXPECT_EQ(gl->GetCachedListCount(LGLRenderer::PolylineCache), 2) << "all were used since the start";

    // This use comes after the purge, so it is what keeps the line alive through the next one;
    // "dropped" and the bitmap get no such use.
    Frame([&] { renderer->DrawPolyline(kept, C(0xFFFFFFFF), {0, 0}, {1, 1}, true); });
    services.now += 300001;
    // An empty frame is enough, as the purge belongs to the end of the frame and not to a draw
    // call.
    Frame([&] {});
    EXPECT_EQ(gl->GetCachedListCount(LGLRenderer::PolylineCache), 1);
    EXPECT_EQ(gl->GetCachedTextureCount(), 0);
    const int compiles = gl->GetListCompileCount();
    Frame([&] { renderer->DrawPolyline(kept, C(0xFFFFFFFF), {0, 0}, {1, 1}, true); });
    EXPECT_EQ(gl->GetListCompileCount(), compiles) << "the kept list is called, not compiled";
}

TEST_F(GLRendererTest, text_is_drawn_from_the_atlas_and_measured_through_freetype)
{
    const ConstRCPtr<LFont> font = LFont::Get(String(L"DejaVu Sans"), 15.0f, 0);
    RectT<float> measured;
    renderer->MeasureText(measured, String(L"Hi"), font);
    EXPECT_GT(measured.width, 10.0f);
    EXPECT_EQ(measured.y, static_cast<float>(font->GetAscent()));
    Frame([&] {
        renderer->FillRect(Rect(0, 0, 64, 48), C(0xFFFFFFFF), false);
        renderer->DrawText(String(L"Hi"), font, Point(4, 4), C(0xFF000000));
        renderer->DrawText(String(L"Hi"), font, Point(4, 24), C(0xFF000000));
    });
    // Counts the dark pixels in 20 rows, which keeps the texts at 4 and 24 apart. Comparing the
    // colour as one number works because black on white blends to greys: 0x3F3F3F counts, 0x404040
    // does not.
    auto dark = [&](int top) {
        int count = 0;
        for (int y = top; y < top + 20; ++y)
            for (int x = 0; x < 64; ++x)
                count += Rgb(surface.GetPixel(x, y)) < 0x404040u;
        return count;
    };
    EXPECT_GT(dark(4), 20);
    EXPECT_EQ(dark(4), dark(24)) << "the same text from the same atlas";
    // "H" starts left in its box: its stem is dark, the pixel left of the text is not.
    EXPECT_EQ(Rgb(surface.GetPixel(3, 12)), 0xFFFFFFu);
    const auto cached = static_cast<const LGLGlyphRenderer*>(gl->GetFontRenderer()->GetTextProcessor().Get())
                            ->FindCachedFont(font);
    ASSERT_TRUE(cached);
    // "H" and "i" are one entry each, however often the text was measured or drawn.
    EXPECT_EQ(cached->GetGlyphCount(), 2);
    // Measuring placed both glyphs without uploading; the first drawing walk uploaded at its start.
    EXPECT_EQ(cached->GetUploadCount(), 1);
    Frame([&] { renderer->DrawText(String(L"Hi"), font, Point(4, 4), C(0xFF000000)); });
    EXPECT_EQ(cached->GetUploadCount(), 1) << "no new glyph, no upload";
    // Only "x" is new here, and it comes twice; "H" is already in the atlas.
    Frame([&] { renderer->DrawText(String(L"xHx"), font, Point(4, 4), C(0xFF000000)); });
    EXPECT_EQ(cached->GetUploadCount(), 2) << "one upload after the new glyph, none for its repeat";
    EXPECT_EQ(cached->GetGlyphCount(), 3);
}

TEST(GLTexture, sizes_are_powers_of_two_and_coordinates_scale_to_the_image)
{
    EXPECT_EQ(LGLTexture::TextureSizeFor(100), 128);
    EXPECT_EQ(LGLTexture::TextureSizeFor(60), 64);
    EXPECT_EQ(LGLTexture::TextureSizeFor(64), 64);
    EXPECT_EQ(LGLTexture::TextureSizeFor(1), 1);
    // The next power of two would be 32768; sizes stop at 16384.
    EXPECT_EQ(LGLTexture::TextureSizeFor(20000), 16384);

    Platform::HeadlessGLSurface surface(8, 8);
    auto context = surface.CreateGLContext(nullptr);
    ASSERT_TRUE(context);
    // There is no renderer to do it, so the test makes the context current itself before it
    // creates any GL object.
    ASSERT_TRUE(context->MakeCurrent());
    ASSERT_TRUE(detail::UseGLContext(*context));
    {
        // The inner block destroys the texture and the list while the context is still current;
        // ReleaseCurrent comes after it.
        const ConstRCPtr<LBitmap> bitmap = LBitmap::CreateFilledBitmap({100, 60}, C(0xFF336699));
        RCPtr<LGLTexture> texture = LGLTexture::Create();
        ASSERT_EQ(texture->SetBitmap(bitmap), 0);
        EXPECT_EQ(texture->GetTextureWidth(), 128);
        EXPECT_EQ(texture->GetTextureHeight(), 64);
        // The image fills only part of the 128 x 64 texture: its right edge is at 100 / 128 =
        // 0.78125 and its lower edge at 60 / 64 = 0.9375.
        EXPECT_FLOAT_EQ(texture->U(100), 100.0f / 128.0f);
        EXPECT_FLOAT_EQ(texture->V(60), 60.0f / 64.0f);

        // One list, so index 0 is the only one. Calling it before BeginList and EndList fails, and
        // asking for two is refused as a bad argument even once the first is made.
        RCPtr<LGLDisplayList> list = LGLDisplayList::Create(1);
        EXPECT_FALSE(LGLDisplayList::Create(0));
        EXPECT_EQ(list->CallLists(0, 1), E_FAIL) << "no list made yet";
        ASSERT_EQ(list->BeginList(0), 0);
        EXPECT_EQ(list->EndList(), 0);
        EXPECT_EQ(list->CallLists(0, 2), E_INVALIDARG);
        EXPECT_EQ(list->CallLists(0, 1), 0);
    }
    context->ReleaseCurrent();
}

TEST(GLRendererErrors, a_window_without_gl_shows_the_string_table_box_and_throws)
{
    RCPtr<LStringTable> table(new LStringTable);
    table->SetString(String(L"GL_ERROR_CAPTION"), String(L"Caption"));
    table->SetString(String(L"GL_ERROR_MESSAGE_CREATE_CONTEXT"), String(L"No context."));
    table->SetString(String(L"GL_ERROR_UPDATE_DRIVER"), String(L" Update."));
    LGLRenderer::SetErrorStrings(table);
    String text, caption;
    std::uint32_t flags = 0;
    // The handler takes the place of the message box and writes to this test's locals by
    // reference, so it has to be removed before they go out of scope.
    LGLRenderer::SetErrorBoxHandler([&](const String& t, const String& c, std::uint32_t f) {
        text = t;
        caption = c;
        flags = f;
    });
    // Caught by hand rather than with EXPECT_THROW, because the text of the exception is checked
    // as well.
    try
    {
        LGLRenderer::CreateRenderer(Rect(), nullptr);
        ADD_FAILURE() << "made a renderer without GL";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Runtime Error : VX::LGLRenderer::LGLRenderer : Renderer/OpenGL/GLRenderer : Line 173");
    }
    // The box text is the message followed directly by the driver hint; the space between them
    // comes from the string table.
    EXPECT_EQ(text, String(L"No context. Update."));
    EXPECT_EQ(caption, String(L"Caption"));
    EXPECT_EQ(flags, 0x30u);
    LGLRenderer::SetErrorBoxHandler(nullptr);
    LGLRenderer::SetErrorStrings(nullptr);
}

// A drawable whose GL lacks one function.
class GLWithoutScissor : public Platform::IWindowSurface, public Platform::IGLDrawable
{
public:
    int GetWidth() const override { return 8; }
    int GetHeight() const override { return 8; }
    double GetDensity() const override { return 96; }
    void Present(const Platform::PixelView&, const std::vector<Platform::PixelRect>&) override {}
    // Hands out a wrapper around a real headless context. Making current, releasing and looking up
    // functions go through to it; presenting does nothing and extensions are all denied.
    std::unique_ptr<Platform::IGLContext> CreateGLContext(std::string* error) override
    {
        struct Context : Platform::IGLContext
        {
            std::unique_ptr<Platform::IGLContext> real;
            bool MakeCurrent() override { return real->MakeCurrent(); }
            void ReleaseCurrent() override { real->ReleaseCurrent(); }
            void Present() override {}
            bool PresentRect(int, int, int, int) override { return false; }
            bool IsDoubleBuffered() const override { return false; }
            bool SwapsByCopy() const override { return false; }
            bool HasExtension(std::string_view) const override { return false; }
            void* GetProcAddress(const char* name) const override
            {
                // Compares the characters of the name, not the pointer. Only this one lookup
                // fails, so everything before it works as on a complete GL.
                return std::string(name) == "glScissor" ? nullptr : real->GetProcAddress(name);
            }
        };
        auto context = std::make_unique<Context>();
        context->real = m_surface.CreateGLContext(error);
        return context;
    }

private:
    // Makes the real contexts, and lives as long as the window that hands them out.
    Platform::HeadlessGLSurface m_surface{8, 8};
};

TEST(GLRendererErrors, a_gl_without_a_needed_function_names_it_in_a_box)
{
    RCPtr<LStringTable> table(new LStringTable);
    // The table leaves out the caption and the context message on purpose: the second box then
    // shows the bare id.
    table->SetString(String(L"GL_ERROR_MESSAGE_GET_PROC_ADDRESS"), String(L"(%d) Missing %s."));
    table->SetString(String(L"GL_ERROR_UPDATE_DRIVER"), String(L" Update."));
    LGLRenderer::SetErrorStrings(table);
    std::vector<std::string> boxes;
    LGLRenderer::SetErrorBoxHandler(
        [&](const String& t, const String&, std::uint32_t) { boxes.push_back(t.ToNarrow().GetText()); });
    Testing::PinnedFontFolder fonts;
    GLWithoutScissor window;
    EXPECT_THROW(LGLRenderer::CreateRenderer(Rect(), &window), std::runtime_error);
    // One failure gives two boxes, first the missing function and then the context that could not
    // be made from it. The assertion guards the indexing below.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "(0) Missing glScissor. Update.") << "the error number, then the text";
    EXPECT_EQ(boxes[1], "GL_ERROR_MESSAGE_CREATE_CONTEXT Update.") << "an id without a text stands for itself";
    LGLRenderer::SetErrorBoxHandler(nullptr);
    LGLRenderer::SetErrorStrings(nullptr);
}

TEST(GLRendererErrors, the_framework_string_document_carries_every_gl_error_text)
{
    RCPtr<LSkinDocuments> documents(new LSkinDocuments(String(L"Kestrel II")));
    // The application's own file does not exist, and the load still returns 0 with the framework's
    // strings in place.
    ASSERT_EQ(documents->LoadStringTables(String(L"/nonexistent/App.xml"),
                                          String(VX_RESOURCES_DIR "/xml/Framework_Strings.xml"), 0x0409),
              0);
    const RCPtr<LStringTable> table = documents->GetFrameworkStringTable();
    ASSERT_TRUE(table);
    // An id without a text is shown as it is, so an entry missing here would put a bare identifier
    // in front of the user.
    for (const wchar_t* id : {L"GL_ERROR_CAPTION", L"GL_ERROR_UPDATE_DRIVER", L"GL_ERROR_MESSAGE_CHOOSE_PIXEL_FORMAT",
                              L"GL_ERROR_MESSAGE_SET_PIXEL_FORMAT", L"GL_ERROR_MESSAGE_CREATE_CONTEXT",
                              L"GL_ERROR_MESSAGE_GET_PROC_ADDRESS"})
    {
        String text;
        EXPECT_TRUE(table->GetString(String(id), text)) << String(id).ToNarrow().GetText();
        EXPECT_FALSE(text.IsEmpty());
    }
}

TEST(GLRendererFactory, type_0_is_the_opengl_renderer_once_registered)
{
    Testing::PinnedFontFolder fonts;
    // The factory can make this type only after the registration, so this has to come before
    // Create.
    RegisterOpenGLRenderer();
    Platform::HeadlessGLSurface surface(16, 16);
    const ConstRCPtr<LRenderer> renderer = LRenderer::Create(RendererTypeOpenGL, Rect(0, 0, 16, 16), &surface);
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->GetRendererType(), RendererTypeOpenGL);
    // The type number is only what the object reports; the cast checks that it really is the
    // OpenGL class.
    EXPECT_TRUE(dynamic_cast<LGLRenderer*>(renderer.Get()));
}

} // namespace
