// The multi-column list box: header clicks sort every column by one and alternate the direction,
// the selection survives a sort in silence, selection and hover stay in step across the columns,
// the first column's keyboard scrolling moves them all, item news is passed on, and a sort that
// fails leaves the columns subscribed as before.

#include "ListBoxTestSupport.h"

#include "framework/controls/Button.h"
#include "framework/controls/MultiColumnListBox.h"

#include <stdexcept>

namespace
{

using namespace ListTest;
using VX::LListBox;
using VX::LMultiColumnListBox;
using VX::RCPtr;

// A column starts at y 20, directly under its header, and its height of 100 has room for at most
// five rows of 20. It has no scroll bar of its own; the table around it holds the bar.
#define VX_COLUMN(n, x)                                                                                              \
    "<SubControl Class=\"Framework.listboxNoScroll\" Name=\"listboxNoScroll" n "\" XPositionAbs=\"" x "\""            \
    " YPositionAbs=\"20\" XSizeAbs=\"60\" YSizeAbs=\"100\"><Skin Name=\"c\" LookList=\"List\"/>"                        \
    "<SubControl Class=\"Framework.ListBoxItem\" Name=\"templateItem\" XSizeToControl=\"Client\" XSizeRel=\"1\""       \
    " XSizeAbs=\"0\" YSizeAbs=\"20\"><Skin Name=\"row\" LookList=\"Rows\"/></SubControl></SubControl>"
// The number in the name starts at 1 and must match that of the column below it, which uses the
// same x and width.
#define VX_HEADER(n, x)                                                                                              \
    "<SubControl Class=\"Framework.Button\" Name=\"buttonColumnHeader" n "\" XPositionAbs=\"" x "\""                  \
    " YPositionAbs=\"0\" XSizeAbs=\"60\" YSizeAbs=\"20\"><Skin Name=\"h\" LookList=\"Box\"/></SubControl>"

// Three columns of 60 take 180 of the table's 196, and the header's 20 plus the column's 100 fill
// its height of 120. The table covers y 10 to 130 in the root, which the pointer test relies on.
const char* const Skin = "<R><Application Name=\"Product\">" VX_LIST_LOOKS "<Skins><Skin Name=\"Only\">"
    "<SubControl Class=\"Test.Control\" Name=\"root\" XSizeToControl=\"Active Window\" XSizeRel=\"1\" XSizeAbs=\"0\""
    " YSizeToControl=\"Active Window\" YSizeRel=\"1\" YSizeAbs=\"0\"><Skin Name=\"root\" LookList=\"Back\"/>"
    " <SubControl Class=\"Framework.listbox2ColumnSortable\" Name=\"table\" XPositionAbs=\"10\" YPositionAbs=\"10\""
    "  XSizeAbs=\"196\" YSizeAbs=\"120\"><Skin Name=\"t\" LookList=\"List\"/>" VX_LIST_BAR
    VX_HEADER("1", "0") VX_HEADER("2", "60") VX_HEADER("3", "120")
    VX_COLUMN("1", "0") VX_COLUMN("2", "60") VX_COLUMN("3", "120") "</SubControl>"
    "</SubControl></Skin></Skins></Application></R>";

class Tables : public ListFixture
{
protected:
    void SetUp() override
    {
        ListFixture::SetUp();
        Load(Skin);
        Open("root");
        table = Find<LMultiColumnListBox>("table");
        ASSERT_TRUE(table);
        // The helpers below index columns 0 to 2 without checking, so the counts are settled here
        // first.
        ASSERT_EQ(table->GetColumnCount(), 3u);
        ASSERT_EQ(table->GetHeaderCount(), 3u);
        ear->Listen(*table, L"NID_SELECTION_CHANGE");
        ear->Listen(*table, L"NID_ITEM_RIGHT_CLICK");
        ear->Listen(*table, L"NID_ITEM_DOUBLE_CLICKED");
        // Counts only the notifications that carry a payload. The counter runs through the whole
        // test, so a test that reads it sets it to 0 first.
        ear->onHeard = [this](VX::LNotificationDistributor*, VX::LNotification* notification) {
            payloads += notification->GetPayload() ? 1 : 0;
        };
    }
    void TearDown() override
    {
        table = nullptr;
        ListFixture::TearDown();
    }

    // Counts from 0, while the skin's names count from 1.
    LListBox& Column(std::uint32_t c) { return *table->GetColumn(c); }
    // Rows "name|letter|number", one row a text of three cells.
    void Fill(const std::vector<std::string>& rows)
    {
        // Rows are appended, so repeated calls build up one table. Each text needs exactly two
        // bars: with fewer, the search would start again at the beginning of the text.
        for (const std::string& row : rows)
        {
            std::size_t start = 0;
            for (std::uint32_t c = 0; c < 3; ++c)
            {
                // For "one|b|1" the cells start at 0, 4 and 6. The last search finds no bar and
                // returns npos, so substr takes the rest of the text; the wrapped start that
                // follows is not used again.
                const std::size_t end = row.find('|', start);
                Column(c).AddTextItem(Column(c).GetItemCount(), W(row.substr(start, end - start)));
                start = end + 1;
            }
        }
    }
    // The rows as they stand, "a|b|c" joined by spaces.
    std::string Rows()
    {
        // The first column's count drives the loop, so the columns must be equally long.
        std::string rows;
        for (std::uint32_t r = 0; r < Column(0).GetItemCount(); ++r)
            rows += (r ? " " : "") + Utf8(Column(0).GetItemText(r)) + "|" + Utf8(Column(1).GetItemText(r)) + "|" +
                    Utf8(Column(2).GetItemText(r));
        return rows;
    }
    // "1 1 1": the selected rows of every column.
    std::string Selected()
    {
        // Several rows in one column are joined by commas and a column without a selection gives
        // "-", so "1,2 - 1" would show three columns out of step.
        std::string text;
        for (std::uint32_t c = 0; c < 3; ++c)
        {
            std::string each;
            for (const std::uint32_t r : Column(c).GetSelectedIndexes())
                each += (each.empty() ? "" : ",") + std::to_string(r);
            text += (c ? " " : "") + (each.empty() ? std::string("-") : each);
        }
        return text;
    }
    void ClickHeader(std::uint32_t h)
    {
        // Turns the index from 0 into the skin's name from 1: header 0 is "buttonColumnHeader1".
        ClickCentre(*table->FindChildControl(W("buttonColumnHeader" + std::to_string(h + 1))));
    }

    RCPtr<LMultiColumnListBox> table;
    int payloads = 0;
};

TEST_F(Tables, header_clicks_sort_every_column_and_alternate_the_direction)
{
    Fill({"one|b|1", "two|A|2", "three|c|3"});
    struct Step
    {
        std::uint32_t header;
        const char* rows;
    };
    // Each column keeps its own direction, whatever is sorted in between. Header 0 sorts ascending
    // on its first click, and after a sort by header 2 its second click sorts descending: "two",
    // "three", "one".
    const Step steps[] = {
        {1, "two|A|2 one|b|1 three|c|3"},
        {1, "three|c|3 one|b|1 two|A|2"},
        {1, "two|A|2 one|b|1 three|c|3"},
        {0, "one|b|1 three|c|3 two|A|2"},
        {2, "one|b|1 two|A|2 three|c|3"},
        {0, "two|A|2 three|c|3 one|b|1"},
    };
    for (const Step& step : steps)
    {
        ClickHeader(step.header);
        EXPECT_EQ(Rows(), step.rows) << "header " << step.header;
    }
    // Header 0 was clicked twice, so ascending is due again; header 1 three times and header 2
    // once, so both are due to go down.
    EXPECT_TRUE(table->IsNextSortAscending(0));
    EXPECT_FALSE(table->IsNextSortAscending(1));
    EXPECT_FALSE(table->IsNextSortAscending(2));
    EXPECT_EQ(ear->Take(), "");
}

TEST_F(Tables, a_sort_keeps_the_selected_row_and_its_alternate_look_in_silence_and_equal_texts_in_order)
{
    Fill({"x|b|1", "y|a|2", "z|b|3", "w|a|4"});
    Column(0).SetItemAlternateLook(2, true);
    // The selection is made in the third column and the other two follow, yet the table sends one
    // notification, not one for each column.
    Column(2).SelectRange(2, -1, true);
    EXPECT_EQ(Selected(), "2 2 2");
    EXPECT_EQ(ear->Take(), "table:NID_SELECTION_CHANGE");

    table->PerformSort(1);
    EXPECT_EQ(Rows(), "y|a|2 w|a|4 x|b|1 z|b|3") << "equal letters keep their order";
    EXPECT_EQ(Selected(), "3 3 3") << "z went to row 3 in every column";
    // The alternate look was set in the first column only, but after the sort it is expected on
    // z's row in all three, and on no other row.
    for (std::uint32_t c = 0; c < 3; ++c)
        for (std::uint32_t r = 0; r < 4; ++r)
            EXPECT_EQ(Column(c).GetItemRecord(r).AlternateLook, r == 3) << c << "," << r;
    EXPECT_EQ(ear->Take(), "");
    // Descending is not the ascending order read backwards, which would give z, x, w, y. The b
    // rows come first but x stays before z, and y before w.
    table->PerformSort(1);
    EXPECT_EQ(Rows(), "x|b|1 z|b|3 y|a|2 w|a|4");
    EXPECT_EQ(Selected(), "1 1 1");
    // With all texts equal, a sort that keeps equal rows in place must change nothing.
    table->PerformSort(7); // no such column: every text is empty
    EXPECT_EQ(Rows(), "x|b|1 z|b|3 y|a|2 w|a|4");
}

TEST_F(Tables, selecting_or_pointing_at_a_row_of_one_column_shows_it_in_every_column)
{
    Fill({"one|b|1", "two|A|2", "three|c|3"});
    // The middle column is clicked, so the news has to travel both to the left and to the right.
    const VX::Point second = RowCentre(Column(1), 1);
    Press(second.x, second.y);
    Release(second.x, second.y);
    EXPECT_EQ(Selected(), "1 1 1");
    EXPECT_EQ(ear->Take(), "table:NID_SELECTION_CHANGE");

    const VX::Point third = RowCentre(Column(2), 2);
    Move(third.x, third.y);
    // Only the two columns the pointer is not over are checked, since these can light up only by
    // being told.
    for (std::uint32_t c = 0; c < 2; ++c)
        EXPECT_TRUE((Column(c).GetRow(2)->GetConditionFlags() & VX::LControl::ConditionHighlight)) << c;
    // The table ends at y 130, so 290 takes the pointer off every row.
    Move(third.x, 290);
    for (std::uint32_t c = 0; c < 2; ++c)
        EXPECT_FALSE((Column(c).GetRow(2)->GetConditionFlags() & VX::LControl::ConditionHighlight)) << c;

    const VX::Point first = RowCentre(Column(0), 0);
    // The selection above may have sent payloads of its own, so the count starts afresh for the
    // right click.
    payloads = 0;
    Press(first.x, first.y, 4);
    Release(first.x, first.y, 4);
    EXPECT_EQ(ear->Take(), "table:NID_ITEM_RIGHT_CLICK");
    EXPECT_EQ(payloads, 0) << "the right click comes without the column's index";
    DoubleClick(first.x, first.y);
    // The right click left the selection on row 1, so the double click first moves it to row 0 and
    // sends that news before its own.
    EXPECT_EQ(ear->Take(), "table:NID_SELECTION_CHANGE table:NID_ITEM_DOUBLE_CLICKED");
    EXPECT_EQ(Selected(), "0 0 0");
}

TEST_F(Tables, keyboard_scrolling_of_the_first_column_scrolls_them_all)
{
    // Twenty rows of 20 make 400, against a column height of 100, so there is plenty to scroll.
    for (int i = 0; i < 20; ++i)
        Fill({"r" + std::to_string(i) + "|x|" + std::to_string(i)});
    Column(0).SelectRange(0, -1, true);
    // The keys go straight to the first column's handler. Eight steps from row 0 reach row 8,
    // which spans 160 to 180 and is out of view until the column scrolls.
    for (int i = 0; i < 8; ++i)
        Column(0).OnKeyDown(Key(0x20280000)); // Down
    EXPECT_EQ(Selected(), "8 8 8");
    const double offset = Column(0).GetScrollOffset().y;
    // Without this check the comparisons below would also pass if nothing had scrolled, with every
    // offset at 0.
    EXPECT_GT(offset, 0.0);
    EXPECT_EQ(table->GetScrollOffset().y, offset);
    for (std::uint32_t c = 1; c < 3; ++c)
    {
        EXPECT_EQ(Column(c).GetScrollOffset().y, offset) << c;
        EXPECT_EQ(Column(c).GetFirstVisible(), Column(0).GetFirstVisible()) << c;
    }
    EXPECT_TRUE(Column(1).IsNotFocusable()) << "only the first column takes the focus";
}

TEST_F(Tables, a_sort_that_fails_leaves_selection_and_scrolling_in_step)
{
    // The names run from r19 down to r0, so an ascending sort by the first column would visibly
    // move rows. That makes the unchanged order below a real proof.
    for (int i = 0; i < 20; ++i)
        Fill({"r" + std::to_string(19 - i) + "|x|" + std::to_string(i)});
    // The second column's subscription went with its sender's registration.
    table->OnRegistrationReleased(RCPtr<VX::LNotificationDistributor>(&Column(1)),
                                  VX::GetNotificationID(L"NID_SELECTION_CHANGE"));
    const std::string before = Rows();
    try
    {
        // An exception is the expected way out; reaching the next line is itself the failure.
        table->PerformSort(0);
        ADD_FAILURE() << "the sort went on without the subscription";
    }
    catch (const std::exception& failure)
    {
        const std::string text = failure.what();
        EXPECT_NE(text.find("VX::LMultiColumnListBox::PerformSort"), std::string::npos) << text;
        EXPECT_NE(text.find("725"), std::string::npos) << text;
    }
    EXPECT_EQ(Rows(), before) << "nothing moved";

    // The third column, suspended before the failure, still brings the others into line.
    Column(2).SelectRange(3, -1, true);
    EXPECT_EQ(Selected(), "3 3 3");
    EXPECT_EQ(ear->Take(), "table:NID_SELECTION_CHANGE");
    // Scrolling is tried as well as selection, because both must still be passed on after the
    // failed sort. The check for an offset above 0 keeps two unmoved columns from passing as
    // equal.
    for (int i = 0; i < 10; ++i)
        Column(0).OnKeyDown(Key(0x20280000));
    EXPECT_GT(Column(0).GetScrollOffset().y, 0.0);
    EXPECT_EQ(Column(2).GetScrollOffset().y, Column(0).GetScrollOffset().y);
}

// The underscore tells which way case is folded: its code lies after the capitals and before the
// small letters, so it sorts before "A" only if letters are compared as small ones. "b" and "B"
// then count as equal and keep the order they were added in, in both directions.
TEST_F(Tables, texts_sort_ignoring_case_then_by_units)
{
    Fill({"b|1|1", "A|2|2", "c|3|3", "_|4|4", "B|5|5"});
    table->PerformSort(0);
    EXPECT_EQ(Rows(), "_|4|4 A|2|2 b|1|1 B|5|5 c|3|3");
    table->PerformSort(0);
    EXPECT_EQ(Rows(), "c|3|3 b|1|1 B|5|5 A|2|2 _|4|4");
}

} // namespace
