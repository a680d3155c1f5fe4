#include "framework/render/ApplicationServices.h"
#include "framework/render/Renderer.h"
#include "framework/render/testing/RecordingRenderer.h"
#include "platform/testing/ManualClock.h"

#include <gtest/gtest.h>

namespace
{

using VX::ConstRCPtr;
using VX::LMeasurementRenderer;
using VX::Testing::LRecordingRenderer;

// Its renderer type 2 differs from the default 1, so a test can tell which object answered. The
// renderer starts out null, as in an application that has no window yet.
class FixedServices : public VX::LDefaultApplicationServices
{
public:
    ConstRCPtr<LMeasurementRenderer> GetRenderer() override { return renderer; }
    std::int32_t GetRendererType() override { return 2; }
    void GetSystemFont(VX::String& faceName, float& size, std::int32_t& style) override
    {
        faceName = L"DejaVu Sans";
        size = 8.25f;
        style = 1;
    }
    ConstRCPtr<LMeasurementRenderer> renderer;
};

TEST(ApplicationServices, the_renderer_is_never_null)
{
    // Before any window: the stand-in, which measures without a frame.
    ConstRCPtr<LMeasurementRenderer> standIn = VX::AppServices::GetRenderer();
    ASSERT_TRUE(standIn);
    EXPECT_EQ(standIn.Get(), VX::AppServices::GetStandInRenderer().Get());
    // Starts as 1, 1, 1, 1, so an empty rectangle afterwards proves that MeasureText wrote it.
    VX::RectT<float> measured(1, 1, 1, 1);
    standIn->MeasureText(measured, VX::String(L""), nullptr);
    EXPECT_EQ(measured, VX::RectT<float>()) << "nothing to measure";

    // Declared outside the block, because the scope refers to this object and must end before it
    // does.
    FixedServices services;
    {
        VX::AppServices::ScopedServices scope(services);
        EXPECT_EQ(VX::AppServices::GetRenderer().Get(), standIn.Get()) << "an application without a window yet";
        // Set while the scope is already in force: the next request sees it, so the earlier
        // fallback was not remembered.
        services.renderer = LRecordingRenderer::Create();
        EXPECT_EQ(VX::AppServices::GetRenderer().Get(), services.renderer.Get());
        EXPECT_EQ(VX::AppServices::GetRendererType(), 2);
        VX::String face;
        float size = 0;
        std::int32_t style = 0;
        VX::AppServices::GetSystemFont(face, size, style);
        EXPECT_TRUE(face.Equals(L"DejaVu Sans"));
        EXPECT_EQ(size, 8.25f);
        EXPECT_EQ(style, 1);
    }
    EXPECT_NE(&VX::AppServices::Get(), &services) << "the scope took its services away";
    EXPECT_EQ(VX::AppServices::GetRendererType(), 1) << "the defaults are back";

    // Tests may stand in a renderer of their own.
    auto recording = LRecordingRenderer::Create();
    VX::AppServices::SetStandInRenderer(recording);
    EXPECT_EQ(VX::AppServices::GetRenderer().Get(), recording.Get());
    VX::AppServices::SetStandInRenderer(nullptr);
    EXPECT_EQ(VX::AppServices::GetRenderer().Get(), standIn.Get());
}

TEST(ApplicationServices, time_follows_the_platform_clock)
{
    VX::Platform::Testing::ManualClock clock(5000);
    const std::int32_t start = VX::AppServices::GetTimeMs();
    const double seconds = VX::AppServices::GetSecondsSinceStart();
    // 300001 ms is 300.001 s; the last millisecond would be lost if either reading worked in
    // coarser steps.
    clock.Advance(300001);
    EXPECT_EQ(VX::AppServices::GetTimeMs() - start, 300001);
    // Both readings are thousandths of the distance to the real start, which is no round number:
    // their difference is exact only to the rounding of each.
    EXPECT_NEAR(VX::AppServices::GetSecondsSinceStart() - seconds, 300.001, 1e-9);
}

} // namespace
