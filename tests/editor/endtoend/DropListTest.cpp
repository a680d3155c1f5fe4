// The closed lists of the product skin from the outside, at both densities, without a window
// manager and under openbox: each kind opens lined up with its box, the row under the pointer
// lights up, a plain click on a row (press and release, no move between) chooses it for the
// engine, and a press on the box dragged through its list closes the list when released beside
// both, keeps it open when released on the box and chooses the row it is released on.
#include "EndToEndDriver.h"
#include "ScopedWindowManager.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <map>
#include <optional>

namespace EndToEnd
{
namespace
{

struct ListCase
{
    const char* what;
    std::string box;
    int param; // its offset in the program block
    int row;   // the row to click, or row 0 when the program holds that one's value
};

const ListCase kLists[] = {
    {"knob 1's channel", "viewDevice/knobBank1/knob1/midiChannel/comboBox", KnobParam(0, 1), 4},
    {"pad 1's channel", "viewDevice/padBank1/pad1/midiChannel/comboBox", PadParam(0, 3), 4},
    {"the global channel", "viewDevice/globalSettings/midiChannel/comboBox", kGlobalChannel, 4},
    {"the pressure message", "viewDevice/padBank1/pressureType/comboBox", 1, 2},
    {"full level", "viewDevice/padBank1/velocityType/comboBox", 2, 1},
    {"the pad type", "viewDevice/padBank1/latchType/comboBox", 3, 1},
};

std::string RowPath(const ListCase& list, int row)
{
    return list.box + "/listBox/ItemControl" + std::to_string(row + 1);
}

int Byte(const Block& block, int offset)
{
    const std::vector<std::uint8_t> bytes = ParamBytes(block, offset);
    return bytes.size() == 1 ? bytes[0] : -1;
}

// The colour a row is filled with: the commonest along a line above its text.
std::uint32_t RowFill(Driver& driver, const Rect& row)
{
    std::map<std::uint32_t, int> counts;
    for (std::uint32_t pixel : driver.ReadScreen({row.x, row.y + 2 * driver.Scale(), row.width, 1}))
        ++counts[pixel];
    std::uint32_t commonest = 0;
    int most = 0;
    for (const auto& [pixel, count] : counts)
        if (count > most)
            commonest = pixel, most = count;
    return commonest;
}

class DropLists : public EditorEndToEnd
{
protected:
    // What one list did, for the failure messages.
    struct Seen
    {
        std::optional<Rect> box, list, row;
        std::uint32_t rowBefore = 0, rowLit = 0, chosenBefore = 0, chosenAfterMove = 0;
        std::string rowText, boxText;
        int clicked = -1, valueBefore = -1, valueAfter = -1;
        bool closed = false;
    };

    void TryEveryList(const std::string& picture)
    {
        std::vector<Seen> seen(std::size(kLists));
        const int status = RunEditor([&](Driver& driver) {
            for (std::size_t i = 0; i < std::size(kLists); ++i)
                TryList(driver, kLists[i], seen[i], i == 0 ? picture : "");
        });
        EXPECT_EQ(status, 0);
        for (std::size_t i = 0; i < std::size(kLists); ++i)
        {
            const ListCase& list = kLists[i];
            const Seen& s = seen[i];
            SCOPED_TRACE(list.what);
            ASSERT_TRUE(s.box && s.list && s.row) << "the box, its open list or the row was not found";
            EXPECT_EQ(s.list->x, s.box->x) << "the list opens beside its box";
            EXPECT_EQ(s.list->width, s.box->width);
            EXPECT_TRUE(s.list->y == s.box->y + s.box->height || s.list->y + s.list->height == s.box->y)
                << "the list neither hangs from the box nor stands on it";
            EXPECT_NE(s.rowBefore, s.chosenBefore) << "the row to click already showed the chosen look";
            EXPECT_EQ(s.rowLit, s.chosenBefore) << "the row under the pointer did not light up";
            EXPECT_EQ(s.chosenAfterMove, s.rowBefore) << "the row chosen before stayed lit";
            EXPECT_TRUE(s.closed) << "the list stayed open";
            EXPECT_NE(s.valueBefore, s.clicked);
            EXPECT_EQ(s.valueAfter, s.clicked) << "the engine did not get the clicked row";
            EXPECT_FALSE(s.rowText.empty());
            EXPECT_EQ(s.boxText, s.rowText);
        }
    }

    void TryList(Driver& driver, const ListCase& list, Seen& s, const std::string& picture)
    {
        s.valueBefore = Byte(driver.EngineBlock(), list.param);
        s.clicked = s.valueBefore == list.row ? 0 : list.row;
        if (!driver.Click(list.box))
            return;
        const std::string rowPath = RowPath(list, s.clicked), chosenPath = RowPath(list, s.valueBefore);
        std::optional<Rect> chosen;
        Driver::WaitUntil(
            [&] {
                s.list = driver.FindControl(list.box + "/listBox");
                s.row = driver.FindControl(rowPath);
                chosen = driver.FindControl(chosenPath);
                return s.list && s.row && chosen;
            },
            2000);
        s.box = driver.FindControl(list.box);
        if (!s.list || !s.row || !chosen)
        {
            driver.Key(XK_Escape);
            return;
        }
        // Lit rows are told apart from the others by their fill, whatever its colour.
        driver.ReadSettledScreen(*s.list);
        s.rowBefore = RowFill(driver, *s.row);
        s.chosenBefore = RowFill(driver, *chosen);
        s.rowText = driver.ControlText(rowPath);

        const Point target{s.row->x + s.row->width / 3, s.row->y + s.row->height / 2};
        driver.MoveTo({target.x, target.y - 2});
        driver.Settle();
        driver.MoveTo(target);
        driver.ReadSettledScreen(*s.list);
        s.rowLit = RowFill(driver, *s.row);
        s.chosenAfterMove = RowFill(driver, *chosen);
        if (!picture.empty())
            EXPECT_TRUE(driver.WritePng(ScreenshotFolder() + "/" + picture,
                                        {s.box->x, s.box->y, s.box->width, s.box->height + s.list->height}));

        // The plain click: pressed and released where the pointer rests.
        driver.ClickAt(target);
        s.closed = Driver::WaitUntil([&] { return !driver.HasControl(list.box + "/listBox"); }, 2000);
        s.valueAfter = Byte(driver.EngineBlock(), list.param);
        s.boxText = driver.ControlText(list.box);
        if (!s.closed)
            driver.Key(XK_Escape);
    }

    // A press on the closed box, dragged through the list onto a row and then to where it ends,
    // released there.
    enum class End
    {
        Away,  // left of the box, so beside both the box and the list
        OnBox, // back on the box
        OnRow, // on the row
    };
    struct Drag
    {
        explicit Drag(End where) : end(where) {}
        End end;
        int valueBefore = -1, valueAfter = -1, row = -1;
        bool reached = false, open = false;
        std::string textBefore, textAfter;
    };

    static void DragAndRelease(Driver& driver, const ListCase& list, Drag& d)
    {
        d.valueBefore = Byte(driver.EngineBlock(), list.param);
        d.row = d.valueBefore == list.row ? 0 : list.row;
        d.textBefore = driver.ControlText(list.box);
        const std::optional<Rect> box = driver.FindControl(list.box);
        if (!box)
            return;
        const Point onBox{box->x + box->width / 2, box->y + box->height / 2};
        driver.MoveTo({onBox.x + 1, onBox.y + 1});
        driver.Settle();
        driver.MoveTo(onBox);
        driver.Settle();
        driver.PressButton();
        std::optional<Rect> row;
        Driver::WaitUntil([&] { return (row = driver.FindControl(RowPath(list, d.row))).has_value(); }, 2000);
        if (row)
        {
            const Point onRow{row->x + row->width / 3, row->y + row->height / 2};
            driver.MoveTo({onRow.x, onRow.y - 2});
            driver.Settle();
            driver.MoveTo(onRow);
            driver.Settle();
            const Point away{box->x - 8 * driver.Scale(), onRow.y};
            const Rect window = driver.MainWindowRect();
            d.reached = away.x > window.x;
            driver.MoveTo(d.end == End::Away ? away : d.end == End::OnBox ? Point{onBox.x + 3, onBox.y} : onRow);
            driver.Settle();
        }
        driver.ReleaseButton();
        d.open = driver.HasControl(list.box + "/listBox");
        d.valueAfter = Byte(driver.EngineBlock(), list.param);
        d.textAfter = driver.ControlText(list.box);
        if (d.open)
            driver.Key(XK_Escape);
        Driver::WaitUntil([&] { return !driver.HasControl(list.box + "/listBox"); }, 2000);
    }

    void DragOffAndBack()
    {
        const ListCase& list = kLists[1];
        Drag drags[] = {Drag(End::Away), Drag(End::OnBox), Drag(End::OnRow)};
        const int status = RunEditor([&](Driver& driver) {
            for (Drag& d : drags)
                DragAndRelease(driver, list, d);
        });
        EXPECT_EQ(status, 0);
        for (const Drag& d : drags)
        {
            SCOPED_TRACE(d.end == End::Away    ? "released beside the box"
                         : d.end == End::OnBox ? "released on the box"
                                               : "released on a row");
            ASSERT_TRUE(d.reached) << "the list or the point beside the box was not reached";
            EXPECT_NE(d.valueBefore, d.row);
            if (d.end == End::OnRow)
            {
                EXPECT_FALSE(d.open) << "the list stayed open";
                EXPECT_EQ(d.valueAfter, d.row) << "the engine did not get the row released on";
                EXPECT_NE(d.textAfter, d.textBefore);
                continue;
            }
            EXPECT_EQ(d.open, d.end == End::OnBox);
            EXPECT_EQ(d.valueAfter, d.valueBefore) << "a row was chosen";
            EXPECT_EQ(d.textAfter, d.textBefore);
        }
    }
};

using DropListsUnderOpenbox = UnderWindowManager<DropLists, WindowManager::Openbox>;

TEST_P(DropLists, a_click_on_a_row_chooses_it_without_a_window_manager)
{
    TryEveryList("droplist-" + std::to_string(GetParam()) + ".png");
}

TEST_P(DropListsUnderOpenbox, a_click_on_a_row_chooses_it)
{
    TryEveryList("droplist-openbox-" + std::to_string(GetParam()) + ".png");
}

TEST_P(DropLists, a_press_dragged_off_the_box_and_its_list_closes_the_list_without_a_window_manager)
{
    DragOffAndBack();
}

TEST_P(DropListsUnderOpenbox, a_press_dragged_off_the_box_and_its_list_closes_the_list)
{
    DragOffAndBack();
}

INSTANTIATE_TEST_SUITE_P(Densities, DropLists, ::testing::Values(96, 192), DensityName);
INSTANTIATE_TEST_SUITE_P(Densities, DropListsUnderOpenbox, ::testing::Values(96, 192), DensityName);

} // namespace
} // namespace EndToEnd
