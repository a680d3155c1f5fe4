// The gallery of the standard controls on a real X server (Xvfb in the test run): every exhibit's
// controls built from one skin through the factory, shown in an operating-system window drawn
// by the "GDI+" renderer, driven by XTest, and written to VX_SCREENSHOT_DIR as gallery.png.
// Skipped when no server can be reached.

#include "GallerySupport.h"

#include "platform/Canvas.h"

// Xlib last: its macros clash with names above.
#include "X11WindowSupport.h"

#include <algorithm>
#include <cstdlib>

namespace
{

using namespace VX;

// Lays all registered exhibits out in one window, runs their steps and saves a picture of the
// result. LayOut gives each exhibit a cell and yields the window's height; the test then gathers
// looks, controls and strings into one skin, loads it and shows the window. GalleryWindow is both
// the test fixture and the Session handed to the exhibits, so their steps act on this window. The
// main picture is read before the focused steps run, and what those steps keep is pasted over it
// afterwards.
constexpr int kWidth = 1220;
constexpr int kMargin = 12;
constexpr int kCaption = 20;
constexpr std::uint32_t kBack = 0xFFF3F4F6u;

// Points into Exhibits(), so no exhibit may be registered while cells are in use: the vector could
// move its elements.
struct Cell
{
    const Gallery::Exhibit* exhibit;
    int x, y;
};

// Cells left to right in exhibit order, a caption over each, wrapping at the gallery's width.
std::vector<Cell> LayOut(int& height)
{
    std::vector<const Gallery::Exhibit*> exhibits;
    for (const Gallery::Exhibit& exhibit : Gallery::Exhibits())
        exhibits.push_back(&exhibit);
    // std::sort is not stable, so exhibits that share an order value come out in no fixed
    // sequence.
    std::sort(exhibits.begin(), exhibits.end(), [](auto* a, auto* b) { return a->order < b->order; });
    std::vector<Cell> cells;
    int x = kMargin, y = kMargin, rowHeight = 0;
    for (const Gallery::Exhibit* exhibit : exhibits)
    {
        if (exhibit->width <= 0)
        {
            // An exhibit without a width takes no room but stays in the list, so that its looks,
            // top-level controls and steps are still used.
            cells.push_back({exhibit, 0, 0});
            continue;
        }
        // The right limit is 1220 - 12 = 1208. At x 760 an exhibit 420 wide ends at 1180 and
        // stays; at x 1192 one 252 wide would end at 1444 and wraps. The first test keeps an
        // exhibit too wide for any row from leaving an empty row above it.
        if (x > kMargin && x + exhibit->width > kWidth - kMargin)
        {
            x = kMargin;
            y += rowHeight + kMargin;
            rowHeight = 0;
        }
        cells.push_back({exhibit, x, y});
        x += exhibit->width + kMargin;
        rowHeight = std::max(rowHeight, kCaption + exhibit->height);
    }
    // The margin below the last row is included: a single row with content 146 high gives 12 + 166
    // + 12 = 190.
    height = y + rowHeight + kMargin;
    return cells;
}

class GalleryWindow : public X11WindowTest::X11ControlWindow, public Gallery::Session
{
protected:
    // ---- Gallery::Session
    RCPtr<LControl> Find(const std::string& path) override { return FindPath(path); }
    void MovePointer(int x, int y) override { MovePointerTo(x, y); }
    void PressButton(bool down) override { PressPointer(down); }
    bool RunUntil(const std::function<bool()>& done) override { return RunLoopUntil(done); }
    // Moves only the clock value; what waits on it is handled when the loop next runs.
    void AdvanceClock(std::uint32_t ms) override { services.now += ms; }
    Point CentreOf(const std::string& path) override { return CentreOfPath(path); }
    void PressKeys(const std::string& chord) override
    {
        std::vector<::KeyCode> codes;
        // For "Ctrl+Shift+Left" the ends found are 4, 10 and 15, and from then becomes 16, past
        // the size, which stops the loop. With no "+" left, find gives npos and min turns it into
        // the end of the chord.
        for (std::size_t from = 0; from <= chord.size();)
        {
            const std::size_t to = std::min(chord.find('+', from), chord.size());
            std::string name = chord.substr(from, to - from);
            if (name == "Ctrl" || name == "Shift")
                name = name == "Ctrl" ? "Control_L" : "Shift_L";
            const ::KeySym sym = XStringToKeysym(name.c_str());
            // All names are resolved before any key is sent, so an unknown one leaves no key held
            // down.
            ASSERT_NE(sym, static_cast<::KeySym>(NoSymbol)) << name;
            codes.push_back(XKeysymToKeycode(injector, sym));
            from = to + 1;
        }
        for (const ::KeyCode code : codes)
            XTestFakeKeyEvent(injector, code, True, CurrentTime);
        // Released in reverse, so the modifiers are still down when the last key goes up.
        for (auto code = codes.rbegin(); code != codes.rend(); ++code)
            XTestFakeKeyEvent(injector, *code, False, CurrentTime);
        Deliver();
    }
    void Keep(const RectT<double>& rect) override
    {
        Settle();
        const RectT<std::int32_t> at = rect.RoundToInt();
        // Clipped to the window, since a control may reach past its edge; PasteKept relies on this
        // to stay inside the picture.
        const int left = std::max(at.x, 0), top = std::max(at.y, 0);
        const int right = std::min(at.Right(), kWidth), bottom = std::min(at.Bottom(), m_height);
        ASSERT_TRUE(right > left && bottom > top) << "nothing of it in the window";
        m_kept.push_back({left, top, right - left, bottom - top, ReadWindow(left, top, right - left, bottom - top)});
    }

    // Kept pixels over the picture, in the order they were kept.
    void PasteKept(std::vector<std::uint32_t>& picture) const
    {
        for (const Kept& kept : m_kept)
        {
            ASSERT_EQ(kept.pixels.size(), std::size_t(kept.width) * std::size_t(kept.height));
            // Both buffers are stored row by row, but the picture's rows are kWidth long: row 2 of
            // a piece kept at x 30, y 10 starts at 12 * 1220 + 30 = 14670.
            for (int row = 0; row < kept.height; ++row)
                std::copy_n(kept.pixels.begin() + std::ptrdiff_t(row) * kept.width, kept.width,
                            picture.begin() + std::ptrdiff_t(kept.y + row) * kWidth + kept.x);
        }
    }

    struct Kept
    {
        int x, y, width, height;
        std::vector<std::uint32_t> pixels;
    };
    std::vector<Kept> m_kept;
    // Set by the test before any step runs; while it is 0, Keep would clip everything away and
    // fail.
    int m_height = 0;
};

TEST_F(GalleryWindow, every_control_in_its_states_driven_by_the_pointer_and_saved_as_a_picture)
{
    int height = 0;
    const std::vector<Cell> cells = LayOut(height);
    m_height = height;
    ControlsTest::SkinBuilder skin;
    skin.LookList("GalleryBack", {{kBack}})
        .LookList("GalleryCell", {{kBack}})
        .LookList("GalleryCaption", {{kBack, 0, 0xFF3A4048u, 0.0f}});
    std::string controls = "<SubControl Class=\"Framework.Panel\" Name=\"gallery\" XSizeAbs=\"" + std::to_string(kWidth) +
                           "\" YSizeAbs=\"" + std::to_string(height) + "\"><Skin Name=\"gallery\" LookList=\"GalleryBack\"/>";
    std::string strings = "<Root>";
    std::string topLevel;
    for (const Cell& cell : cells)
    {
        const Gallery::Exhibit& exhibit = *cell.exhibit;
        if (exhibit.looks)
            exhibit.looks(skin);
        strings += exhibit.strings;
        topLevel += exhibit.topLevel;
        if (exhibit.width <= 0)
            continue;
        controls += Gallery::LabelXml(exhibit.name + "Caption", cell.x, cell.y, exhibit.width, kCaption - 2, "GalleryCaption");
        strings += Gallery::Texts("Framework.Panel", exhibit.name + "Caption", {{"LABEL", exhibit.caption}});
        controls += "<SubControl Class=\"Framework.Panel\" Name=\"" + exhibit.name + "\" XPositionAbs=\"" +
                    std::to_string(cell.x) + "\" YPositionAbs=\"" + std::to_string(cell.y + kCaption) +
                    "\" XSizeAbs=\"" + std::to_string(exhibit.width) + "\" YSizeAbs=\"" + std::to_string(exhibit.height) +
                    "\"><Skin Name=\"" + exhibit.name + "\" LookList=\"GalleryCell\"/>" + exhibit.controls + "</SubControl>";
    }
    // The top-level controls follow the closed gallery panel, as its siblings rather than its
    // children.
    skin.Controls(controls + "</SubControl>" + topLevel);
    Load(skin.Document(), strings + "</Root>");

    ShowWindow("gallery", "Standard controls", {20, 20, kWidth, height});
    // A fatal assertion inside a helper only leaves that helper, so the test has to stop itself
    // here.
    if (HasFatalFailure())
        return;
    const auto painted = [&] {
        // This pixel lies in the bottom left margin, where LayOut puts no cell, so it takes the
        // back colour once the gallery panel is drawn. An empty read counts as not painted yet.
        const std::vector<std::uint32_t> corner = ReadWindow(2, height - 2, 1, 1);
        return !corner.empty() && corner[0] == kBack;
    };
    ASSERT_TRUE(RunUntil(painted)) << "never painted";

    // A fatal failure ends only the step it happens in; the later exhibits still run, and the
    // trace names the one that failed.
    for (const Cell& cell : cells)
        if (cell.exhibit->drive)
        {
            SCOPED_TRACE(cell.exhibit->name);
            cell.exhibit->drive(*this);
        }
    for (const Cell& cell : cells)
        if (cell.exhibit->hold)
        {
            SCOPED_TRACE(cell.exhibit->name);
            cell.exhibit->hold(*this);
        }
    for (const Cell& cell : cells)
        if (cell.exhibit->finish)
        {
            SCOPED_TRACE(cell.exhibit->name);
            cell.exhibit->finish(*this);
        }
    // Everything drawn that the drives changed.
    Settle();

    std::vector<std::uint32_t> pixels = ReadWindow(0, 0, kWidth, height);
    // PasteKept and the writing of the file both index by this size, so a short read must stop the
    // test here.
    ASSERT_EQ(pixels.size(), std::size_t(kWidth) * std::size_t(height));
    for (const Cell& cell : cells)
        if (cell.exhibit->focused)
        {
            SCOPED_TRACE(cell.exhibit->name);
            cell.exhibit->focused(*this);
        }
    PasteKept(pixels);
    if (const char* folder = std::getenv("VX_SCREENSHOT_DIR"))
        EXPECT_TRUE(Platform::PixelSurface::FromStraight(pixels.data(), kWidth, height, kWidth * 4)
                        ->WritePng(std::string(folder) + "/gallery.png"));
}

} // namespace
