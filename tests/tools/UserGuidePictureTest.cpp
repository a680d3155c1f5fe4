// The user guide's picture of the main window is the window itself: the editor as it opens
// (the start the guide's writer takes it from) draws, pixel for pixel, what the built guide
// embeds; a guide drawn by hand, left from an older build or changed on its way into the PDF
// fails.
#include "guide/EditorAtStart.h"
#include "platform/Canvas.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace VX;
using Platform::Testing::TempFolder;

TEST(UserGuidePicture, is_the_main_window_the_editor_draws_at_start_pixel_for_pixel)
{
    if (std::system("command -v pdfimages > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "poppler-utils is not installed (scripts/setup installs it)";
    const GuideTool::EditorAtStart window = GuideTool::DrawEditorAtStart();
    ASSERT_TRUE(window.error.empty()) << window.error;

    TempFolder images;
    const fs::path guide = fs::path(VX_EDITOR_PROGRAM).parent_path() / "Kestrel II Program Editor - User Guide - v1.1.pdf";
    const std::string command = "pdfimages -png \"" + guide.string() + "\" \"" + images.Path() + "/image\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    // the guide shows the whole window at least once; any image of its size must be it
    int whole = 0;
    for (const std::string& name : images.Names())
    {
        const auto image = Platform::PixelSurface::ReadPng(images.Path() + "/" + name);
        ASSERT_TRUE(image) << name;
        if (image->GetWidth() != window.width || image->GetHeight() != window.height)
            continue;
        ++whole;
        int differing = 0;
        std::string first;
        for (int y = 0; y < window.height; ++y)
            for (int x = 0; x < window.width; ++x)
            {
                // the window is opaque, so premultiplied and straight agree
                const std::uint32_t drawn = window.pixels[std::size_t(y) * window.width + x];
                const std::uint32_t shown = image->GetStraightPixel(x, y);
                if (drawn != shown && differing++ == 0)
                {
                    char text[64];
                    std::snprintf(text, sizeof text, "(%d, %d): %08X in the guide, %08X drawn", x, y, shown, drawn);
                    first = text;
                }
            }
        EXPECT_EQ(differing, 0) << name << ", first at " << first;
    }
    EXPECT_GE(whole, 1) << "no picture of " << window.width << " x " << window.height << " in the guide";
}

} // namespace
