/*
 * Checks that asking for a font by face, size and style hands out one shared object per
 * combination, and that its line metrics are fetched from the application's renderer when first
 * needed. Fonts enter a process-wide list with rising ids, so expectations are relative to an id
 * and a count read at the start. The comparison test builds fonts by constructor instead, past
 * that list. The metrics test installs its own renderer and must take it out again at the end.
 */
#include "framework/render/ApplicationServices.h"
#include "framework/render/Font.h"
#include "framework/render/testing/RecordingRenderer.h"

#include <gtest/gtest.h>

namespace
{

using VX::ConstRCPtr;
using VX::LFont;
using VX::String;
using VX::Testing::LRecordingRenderer;

// Each test uses face names of its own: the font list lives as long as the process.
TEST(Font, asking_again_answers_the_same_font_whatever_the_case_of_the_face)
{
    const ConstRCPtr<LFont> first = LFont::Get(String(L"Interned Face"), 9.0f, 0);
    const std::int32_t firstId = LFont::GetUniqueID(first);
    EXPECT_GT(firstId, 0);
    const std::uint32_t count = LFont::GetFontList().GetCount();

    const ConstRCPtr<LFont> lower = LFont::Get(String(L"interned face"), 9.0f, 0);
    EXPECT_EQ(lower.Get(), first.Get());
    EXPECT_TRUE(lower->GetFaceName().Equals(L"Interned Face"));
    EXPECT_EQ(LFont::GetFontList().GetCount(), count) << "no new font, no new id";

    const ConstRCPtr<LFont> larger = LFont::Get(String(L"Interned Face"), 9.75f, 0);
    const ConstRCPtr<LFont> bold = LFont::Get(String(L"Interned Face"), 9.0f, LFont::Bold);
    EXPECT_NE(larger.Get(), first.Get());
    EXPECT_NE(bold.Get(), first.Get());
    // Ids follow creation order, so larger has to be asked for before bold. The lower-case request
    // above used up no id.
    EXPECT_EQ(LFont::GetUniqueID(larger), firstId + 1);
    EXPECT_EQ(LFont::GetUniqueID(bold), firstId + 2);
    // Indexes start at 0: with count fonts listed before it, the 9.75 font sits at index count.
    EXPECT_EQ(LFont::FindIndex(String(L"INTERNED FACE"), 9.75f, 0), static_cast<std::int32_t>(count));
    EXPECT_EQ(LFont::FindIndex(String(L"Interned Face"), 9.5f, 0), -1);
}

// Gives the tests a public constructor past Get, which would answer the listed font for a face
// differing only in case and leave nothing to compare.
class CaseVariant : public LFont
{
public:
    CaseVariant(const String& face, float size, std::int32_t style) : LFont(face, size, style) {}
};

TEST(Font, fonts_differ_by_face_text_with_case_size_and_style)
{
    const ConstRCPtr<LFont> font = LFont::Get(String(L"Differing Face"), 9.0f, 0);
    const ConstRCPtr<LFont> upper(new CaseVariant(String(L"DIFFERING FACE"), 9.0f, 0));
    const ConstRCPtr<LFont> same(new CaseVariant(String(L"Differing Face"), 9.0f, 0));
    const ConstRCPtr<LFont> italic(new CaseVariant(String(L"Differing Face"), 9.0f, LFont::Italic));
    EXPECT_TRUE(*font != *upper);
    EXPECT_FALSE(*font != *same);
    EXPECT_FALSE(*font != *font);
    EXPECT_TRUE(*font != *italic);
    EXPECT_TRUE(*font != *LFont::Get(String(L"Differing Face"), 9.01f, 0));
}

TEST(Font, metrics_are_measured_once_through_the_application_renderer)
{
    auto renderer = LRecordingRenderer::Create();
    renderer->SetMetrics({15, -11, 4, 7.0f});
    VX::AppServices::SetStandInRenderer(renderer);

    const ConstRCPtr<LFont> font = LFont::Get(String(L"Measured Face"), 12.0f, 0);
    EXPECT_FALSE(font->IsMeasured());
    EXPECT_EQ(font->GetAscent(), -11);
    EXPECT_EQ(renderer->GetFontMetricsCount(), 1);
    EXPECT_EQ(font->GetHeight(), 15);
    EXPECT_EQ(font->GetDescent(), 4);
    EXPECT_EQ(renderer->GetFontMetricsCount(), 1) << "stored, not measured again";

    // A renderer that cannot measure leaves the font unmeasured, and it is asked again.
    renderer->SetMeasuresFonts(false);
    const ConstRCPtr<LFont> unmeasured = LFont::Get(String(L"Unmeasured Face"), 12.0f, 0);
    EXPECT_EQ(unmeasured->GetHeight(), -1);
    EXPECT_EQ(unmeasured->GetHeight(), -1);
    // One successful measurement plus two failed ones: a failure is not stored as a result, so
    // each GetHeight call tries again.
    EXPECT_EQ(renderer->GetFontMetricsCount(), 3);

    // A renderer that measures nothing at all (the Direct3D stub) leaves it so too.
    VX::AppServices::SetStandInRenderer(VX::LRenderer::Create(VX::RendererTypeDirect3D, {}, nullptr));
    EXPECT_EQ(LFont::Get(String(L"Unmeasured Face"), 13.0f, 0)->GetHeight(), -1);
    VX::AppServices::SetStandInRenderer(nullptr);
}

} // namespace
