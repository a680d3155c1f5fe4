// The user guide as the build places it: beside the editor in the build tree and in an installed
// tree, where Help > Open User Guide looks, and every page readable when rendered by poppler.
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using VX::Platform::Testing::TempFolder;

// The name contains spaces, so a path built from it must go through Quoted before it is put into a
// shell command.
const char* const kGuideName = "Kestrel II Program Editor - User Guide - v1.1.pdf";

fs::path BuiltGuide()
{
    // Only the folder of the editor's path is used, so the guide is looked for wherever the build
    // put the program.
    return fs::path(VX_EDITOR_PROGRAM).parent_path() / kGuideName;
}

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    // Inside single quotes the shell takes every character literally except the quote itself, so a
    // quote closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The command's standard output; its status in *status.
std::string Shell(const std::string& command, int* status)
{
    std::string output;
    // The pipe carries standard output only; a caller that wants error messages in the log adds
    // 2>&1 to its command.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
    {
        *status = -1;
        return output;
    }
    char buffer[4096];
    // Reads until fread returns 0, then pclose waits for the command. Its result is a wait status,
    // so callers compare it with 0 and do not read it as an exit code.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    *status = pclose(pipe);
    return output;
}

bool HavePoppler()
{
    int status = 0;
    Shell("command -v pdftoppm pdftotext > /dev/null 2>&1", &status);
    return status == 0;
}

struct Grey
{
    // Empty pixels stand for a file that could not be read.
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
};

// A binary PGM as pdftoppm -gray writes it (maximum value 255).
Grey ReadPgm(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maximum = 0;
    Grey grey;
    in >> magic >> grey.width >> grey.height >> maximum;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more, as >>
    // would, could swallow pixels whose values happen to be whitespace codes.
    in.get();
    // A missing file or a cut header leaves the defaults in place, so it is refused here as well.
    if (magic != "P5" || maximum != 255 || grey.width <= 0 || grey.height <= 0)
        return {};
    grey.pixels.resize(std::size_t(grey.width) * grey.height);
    // A short read sets the stream's fail state, so a truncated image comes back empty instead of
    // half filled.
    in.read(reinterpret_cast<char*>(grey.pixels.data()), std::streamsize(grey.pixels.size()));
    return in ? grey : Grey{};
}

TEST(UserGuide, lies_beside_the_editor_in_the_build_tree)
{
    const fs::path guide = BuiltGuide();
    ASSERT_TRUE(fs::is_regular_file(guide)) << guide;
    std::ifstream in(guide, std::ios::binary);
    char head[5] = {};
    in.read(head, 5);
    EXPECT_EQ(std::string(head, 5), "%PDF-");
}

TEST(UserGuide, is_installed_beside_the_editor)
{
    TempFolder prefix;
    int status = 0;
    const std::string log = Shell(Quoted(VX_CMAKE_COMMAND) + " --install " + Quoted(VX_BUILD_DIR) + " --prefix " +
                                      Quoted(prefix.Path()) + " 2>&1",
                                  &status);
    ASSERT_EQ(status, 0) << log;
    const fs::path bin = fs::path(prefix.Path()) / "bin";
    const fs::path editor = bin / fs::path(VX_EDITOR_PROGRAM).filename();
    ASSERT_TRUE(fs::is_regular_file(editor)) << log;
    ASSERT_TRUE(fs::is_regular_file(bin / kGuideName)) << log;
    EXPECT_EQ(fs::file_size(bin / kGuideName), fs::file_size(BuiltGuide()));
}

TEST(UserGuide, every_page_renders_with_its_topics)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils is not installed (scripts/setup installs it)";
    TempFolder pages;
    int status = 0;
    const std::string log =
        Shell("pdftoppm -r 36 -gray " + Quoted(BuiltGuide().string()) + " " + Quoted(pages.Path() + "/page") + " 2>&1",
              &status);
    ASSERT_EQ(status, 0) << log;
    const std::vector<std::string> names = pages.Names();
    ASSERT_GE(names.size(), 3u) << "a few pages";
    for (const std::string& name : names)
    {
        const Grey page = ReadPgm(fs::path(pages.Path()) / name);
        ASSERT_FALSE(page.pixels.empty()) << name;
        // A4 at 36 dpi, upright
        EXPECT_NEAR(page.width, 298, 2) << name;
        EXPECT_NEAR(page.height, 421, 2) << name;
        // Values run from 0 for black to 255 for white, so a light tint of 160 or more does not
        // count as ink.
        const auto ink = std::count_if(page.pixels.begin(), page.pixels.end(), [](unsigned char v) { return v < 160; });
        // At 298 by 421 pixels a page has 125458 of them, so the bounds below ask for more than
        // about 2509 dark pixels and fewer than about 75275.
        const double share = double(ink) / double(page.pixels.size());
        // text fills a real share of the page, and the page is not one dark block
        EXPECT_GT(share, 0.02) << name << " is nearly blank";
        EXPECT_LT(share, 0.6) << name;
    }

    // The lone dash sends the text to standard output, where Shell collects it. Topics are
    // searched in the whole guide, not page by page.
    const std::string text = Shell("pdftotext -layout " + Quoted(BuiltGuide().string()) + " - 2>/dev/null", &status);
    ASSERT_EQ(status, 0);
    for (const char* topic : {"The editor at a glance", "Connecting the controller", "Getting and sending programs",
                              "RAM and the program slots", "Editing the pads", "Editing the knobs", "Program files",
                              "SEND TO RAM", "Help > Open User Guide"})
        EXPECT_NE(text.find(topic), std::string::npos) << topic;
}

} // namespace
