// The colour selector and its palette: each button's colour picked by a click and shown as six
// digits, the start-up state, typed and pasted entries, a colour set from outside, Tab kept
// inside the open palette, the keys that open and close it and pick the focused colour, a refused
// entry dropped however the palette closes, the palette opening where Return and Escape keep the
// colour held, and a palette whose skin lacks a button.

#include "SelectorTestSupport.h"

#include "framework/core/Exception.h"

#include <functional>

namespace
{

using namespace SelectorTest;
using VX::LButton;
using VX::LColorPaletteView;
using VX::LColorSelectorComboView;
using VX::LTextBox;

// Keeps the selector, the palette it opens and the palette's number box at hand for the tests.
// Input goes through the simulated mouse and keyboard, and what the selector announces is recorded
// by Watch and read back with Said.
class ColorSelectors : public SelectorFixture
{
protected:
    void SetUp() override
    {
        SelectorFixture::SetUp();
        LoadSkin();
        selector = Find<LColorSelectorComboView>("colors");
        palette = Find<LColorPaletteView>("colors/view");
        box = Find<LTextBox>("colors/view/colorTextBox");
        ASSERT_TRUE(selector && palette && box);
        // The tests read the palette through this pointer, so it must be the very view the
        // selector drops down.
        ASSERT_EQ(selector->GetDropDownViewRef().Get(), palette.Get());
    }
    void TearDown() override
    {
        // The references are let go before the base class takes its window and controls down.
        selector = nullptr;
        palette = nullptr;
        box = nullptr;
        SelectorFixture::TearDown();
    }

    // A click on the selector also closes an open palette, so this must be called while it is
    // closed.
    void Open()
    {
        Click(*selector);
        ASSERT_TRUE(selector->IsDropDownOpen());
    }
    // The selector stores its colour as a position from 0 to 1; position 1.0 stands for 16777215,
    // which is 0xFFFFFF.
    double Colour() const { return selector->ValueFromPosition(selector->GetNormalizedValue()); }
    RCPtr<LButton> Button(int number) const { return Find<LButton>("colors/view/color" + std::to_string(number)); }
    // Text as pasted (the filter does not see it), then Enter.
    void EnterText(const char* text)
    {
        // Enter goes to whatever has the focus, so the box must have it first.
        box->SetFocus(true);
        box->SetText(W(text));
        Enter();
    }
    // Gives the bare name without the path, so the number box of the note control appears as
    // "textBox". Some control must have the focus.
    std::string Focus() const { return Utf8(window->GetFocusControl()->GetName()); }

    RCPtr<LColorSelectorComboView> selector;
    RCPtr<LColorPaletteView> palette;
    RCPtr<LTextBox> box;
};

// The first button stands for black, the colour held at the start, which is why it alone is on.
TEST_F(ColorSelectors, start_with_the_first_button_on_and_no_colour_picked)
{
    EXPECT_EQ(Button(1)->GetNormalizedValue(), 1.0);
    for (int i = 2; i <= 16; ++i)
        EXPECT_EQ(Button(i)->GetNormalizedValue(), 0.0) << i;
    EXPECT_EQ(Colour(), 0.0);
    EXPECT_EQ(Utf8(box->GetText()), "000000") << "the value it holds, so the box can give up the focus";
    EXPECT_EQ(selector->ValueFromPosition(1.0), 16777215.0);
    EXPECT_EQ(palette->ValueFromPosition(1.0), 16777215.0);

    // The button that is on picks nothing, so black needs another colour first.
    Open();
    // Recording starts after the palette has opened, so what follows concerns the click alone.
    Watch(*selector);
    Click(*Button(1));
    EXPECT_EQ(Said(), "");
    // Leaving the box with what it shows picks nothing either.
    box->SetFocus(true);
    // Moving the focus away makes the box give up its entry. That works because its "000000" is a
    // valid colour, and it equals the colour held, so nothing is announced.
    Button(2)->SetFocus(true);
    EXPECT_TRUE(Button(2)->HasFocus());
    EXPECT_EQ(Said(), "");
}

// Button 1 comes last in the table because it is on at the start and a click on it would pick
// nothing. By then another button has been clicked, and black counts as a change.
TEST_F(ColorSelectors, a_click_on_each_button_picks_its_colour_and_shows_six_digits)
{
    const struct
    {
        int button;
        std::uint32_t rgb;
        const char* digits;
    } cases[] = {
        {2, 0xFF0000, "FF0000"},  {3, 0xFFA500, "FFA500"},  {4, 0xFFBE00, "FFBE00"},  {5, 0xFFFF00, "FFFF00"},
        {6, 0x008000, "008000"},  {7, 0x0B64B4, "0B64B4"},  {8, 0x00FFFF, "00FFFF"},  {9, 0xADD8E6, "ADD8E6"},
        {10, 0x0000FF, "0000FF"}, {11, 0x800080, "800080"}, {12, 0xFFC0CB, "FFC0CB"}, {13, 0xFF69B4, "FF69B4"},
        {14, 0xC5B4E3, "C5B4E3"}, {15, 0x90EE90, "90EE90"}, {16, 0x808080, "808080"}, {1, 0x000000, "000000"},
    };
    Open();
    Watch(*selector);
    for (const auto& c : cases)
    {
        Click(*Button(c.button));
        EXPECT_EQ(Colour(), c.rgb) << c.button;
        EXPECT_EQ(palette->ValueFromPosition(palette->GetNormalizedValue()), c.rgb) << c.button;
        EXPECT_EQ(Utf8(box->GetText()), c.digits) << c.button;
        // The message carries the colour in decimal, so 0xFF0000 reads "VALUE 16711680". Comparing
        // the whole text also catches a second announcement of the same click.
        EXPECT_EQ(Said(), "VALUE " + std::to_string(c.rgb)) << c.button << ": once";
        EXPECT_EQ(Utf8(selector->GetText()), "") << "the selector shows no number";
    }
}

TEST_F(ColorSelectors, an_entry_of_six_hexadecimal_digits_sets_the_colour_and_any_other_is_refused)
{
    Open();
    Watch(*selector);
    box->SetFocus(true);
    TypeKeys("1");
    EXPECT_EQ(Utf8(box->GetText()), "000000") << "a full box takes no seventh digit";
    // Emptied first, because a box that already holds six digits takes no typed ones.
    box->SetText(VX::String());
    // Seven keys give six digits: the g is dropped, and 0, 0, f, f, 0, 0 remain.
    TypeKeys("0g0ff00");
    EXPECT_EQ(Utf8(box->GetText()), "00FF00") << "lower-case digits go in upper case, other letters stay out";
    Enter();
    EXPECT_EQ(Colour(), 0x00FF00);
    EXPECT_EQ(Said(), "VALUE 65280");

    // The order matters: the refused entries come first and must leave the 00FF00 entered above
    // untouched, so that value is expected until "abcdef" is taken.
    const struct
    {
        const char* pasted;
        bool taken;
        double colour;
        const char* shown;
    } cases[] = {
        {"12345", false, 0x00FF00, "12345"},    // too short: refused, the box keeps it
        {"1234567", false, 0x00FF00, "1234567"}, // pasted past the length
        {"GG0000", false, 0x00FF00, "GG0000"},   // not hexadecimal
        {"12 456", false, 0x00FF00, "12 456"},
        {"abcdef", true, 0xABCDEF, "ABCDEF"},    // lower case pasted is a colour
        {"000080", true, 0x000080, "000080"},
    };
    for (const auto& c : cases)
    {
        EnterText(c.pasted);
        EXPECT_EQ(Colour(), c.colour) << c.pasted;
        EXPECT_EQ(Utf8(box->GetText()), c.shown) << c.pasted;
        // Said hands over what was recorded since the last call and empties it, so each row sees
        // its own messages only. A refused entry must leave it empty.
        EXPECT_EQ(Said(), c.taken ? "VALUE " + std::to_string(static_cast<std::uint32_t>(c.colour)) : "") << c.pasted;
        if (!c.taken)
        {
            EXPECT_TRUE(box->HasFocus()) << c.pasted << ": the refused entry keeps the focus";
            EXPECT_FALSE(box->CanLoseFocus()) << c.pasted;
        }
    }

    // Pasted through the clipboard into the full box: it takes the entry's place, in upper case
    // before the entry is confirmed.
    UseClipboard();
    clipboard->OtherCopiesText("c0ffee");
    // The caret stands behind the sixth digit, where the pasted text could not fit beside the old
    // one. The paste is still accepted, because it takes the place of the whole entry.
    box->SetCaret(6);
    // Runs the box's own paste command, unlike SetText above, which puts the text in directly.
    ASSERT_EQ(box->PerformEdit(VX::kEditPaste), S_OK);
    EXPECT_EQ(Utf8(box->GetText()), "C0FFEE");
    Enter();
    EXPECT_EQ(Colour(), 0xC0FFEE);
    EXPECT_EQ(Said(), "VALUE 12648430");
}

TEST_F(ColorSelectors, a_colour_set_from_outside_shows_as_six_upper_case_digits)
{
    // The values cover both ends of the range and one with leading zeros: 0x000080 must show as
    // "000080", not "80".
    for (const std::uint32_t rgb : {0x000080u, 0xABCDEFu, 0x0u, 0xFFFFFFu})
    {
        selector->SetNormalizedValue(selector->PositionFromValue(rgb));
        // Room for six digits and the terminating zero.
        char digits[8];
        std::snprintf(digits, sizeof digits, "%06X", rgb);
        EXPECT_EQ(Utf8(box->GetText()), digits);
        EXPECT_EQ(Utf8(selector->GetText()), "");
    }
    // Checked after four colours have been set: button 1 has stayed on since the start, even while
    // the selector held another one.
    EXPECT_EQ(Button(1)->GetNormalizedValue(), 1.0) << "the buttons do not follow";
}

// The order is a ring: after the sixteenth button comes the number box and then the first button
// again. The test crosses that seam once in each direction.
TEST_F(ColorSelectors, tab_and_shift_tab_stay_inside_the_open_palette)
{
    Open();
    Button(16)->SetFocus(true);
    Key(0x09);
    EXPECT_EQ(Focus(), "colorTextBox");
    Key(0x09);
    EXPECT_EQ(Focus(), "color1") << "round to the first button";
    Key(0x09, VX::KeyCode::ModShift);
    EXPECT_EQ(Focus(), "colorTextBox");
    Key(0x09, VX::KeyCode::ModShift);
    EXPECT_EQ(Focus(), "color16");
    EXPECT_TRUE(selector->IsDropDownOpen());
}

TEST_F(ColorSelectors, keys_open_the_palette_pick_the_focused_colour_and_close_it)
{
    // Presses Return on the focused button and lets the delayed click happen. The test's clock is
    // moved on by hand and the idle work then runs, so no real time passes; without both, the
    // click would not have come yet.
    const auto returnOn = [&] {
        Enter();
        // The button shows its pressed look a moment before it clicks.
        services.now += 200;
        Idle();
    };
    selector->SetFocus(true);
    Key(0x1B);
    EXPECT_FALSE(selector->IsDropDownOpen()) << "Escape on a closed selector";
    Key(0x28);
    ASSERT_TRUE(selector->IsDropDownOpen()) << "Down opens";
    // The selector holds black at this point, so the palette opens on that colour's button.
    EXPECT_EQ(Focus(), "color1");
    Key(0x1B);
    EXPECT_FALSE(selector->IsDropDownOpen()) << "Escape on a colour closes";
    EXPECT_EQ(Focus(), "colors");
    Enter();
    ASSERT_TRUE(selector->IsDropDownOpen()) << "Return opens";

    Watch(*selector);
    // Two steps on from color1.
    Key(0x09);
    Key(0x09);
    ASSERT_EQ(Focus(), "color3");
    returnOn();
    EXPECT_EQ(Said(), "VALUE 16753920") << "FFA500";
    EXPECT_TRUE(selector->IsDropDownOpen());
    Button(1)->SetFocus(true);
    returnOn();
    EXPECT_EQ(Said(), "VALUE 0") << "black";
    ASSERT_EQ(Button(1)->GetNormalizedValue(), 1.0);
    // A button that is on still picks its colour while the selector holds another one.
    selector->SetNormalizedValue(selector->PositionFromValue(0x000080));
    // Throws away anything recorded while the colour was being set, so the next check sees the key
    // press alone.
    Said();
    returnOn();
    EXPECT_EQ(Said(), "VALUE 0") << "on, yet another colour was shown";
    returnOn();
    EXPECT_EQ(Said(), "") << "the colour it already holds";

    // One step back from color1 leads round to the number box.
    Key(0x09, VX::KeyCode::ModShift);
    ASSERT_EQ(Focus(), "colorTextBox");
    Key(0x1B);
    EXPECT_FALSE(selector->IsDropDownOpen()) << "Escape in the number box closes";
    EXPECT_EQ(Focus(), "colors");
}

// Goes through each way of opening with each colour, both with and without Return before Escape: 3
// x 4 x 2 = 24 rounds. In none of them may the colour change or be announced.
TEST_F(ColorSelectors, the_palette_opens_where_return_and_escape_keep_the_colour_held)
{
    const struct
    {
        std::uint32_t rgb;
        const char* focus; // where the palette opens
    } colours[] = {
        {0xFF0000, "color2"},        // a colour of the sixteen whose button is off
        {0x0B64B4, "color7"},
        {0x000000, "color1"},        // the button that is on
        {0x123456, "colorTextBox"},  // none of the sixteen
    };
    const struct
    {
        const char* road;
        std::function<void()> open;
    } roads[] = {
        {"a click", [&] { Click(*selector); }},
        {"Return", [&] { selector->SetFocus(true); Enter(); }},
        {"Down", [&] { selector->SetFocus(true); Key(0x28); }},
    };
    // Writes the sixteen button states as a row of ones and zeros, so that two moments can be
    // compared in one check and a difference shows its place.
    const auto states = [&] {
        std::string on;
        for (int i = 1; i <= 16; ++i)
            on += Button(i)->GetNormalizedValue() >= 0.5 ? '1' : '0';
        return on;
    };
    Watch(*selector);
    for (const auto& road : roads)
        for (const auto& c : colours)
            for (const bool withReturn : {false, true})
            {
                const std::string at = std::string(road.road) + ", " + c.focus + (withReturn ? ", Return" : "");
                selector->SetNormalizedValue(selector->PositionFromValue(c.rgb));
                Said();
                // Read anew in each round, because a Return in an earlier round may have changed
                // which button is on.
                const std::string before = states();
                road.open();
                ASSERT_TRUE(selector->IsDropDownOpen()) << at;
                EXPECT_EQ(Focus(), c.focus) << at;
                EXPECT_EQ(states(), before) << at << ": opening turned a button on";
                // True for 0x123456, which has no button. The whole entry is selected, since a
                // full box would otherwise take no typed digit.
                if (box->HasFocus())
                    EXPECT_EQ(Utf8(box->GetSelectedText()), Utf8(box->GetText())) << at << ": typing replaces it";
                if (withReturn)
                {
                    // For 0xFF0000 this clicks color2, the button of the colour already held, and
                    // so must announce nothing. The clock is moved on so that the delayed click
                    // really happens before Escape.
                    Enter();
                    services.now += 200;
                    Idle();
                }
                Key(0x1B);
                EXPECT_FALSE(selector->IsDropDownOpen()) << at;
                EXPECT_EQ(Colour(), c.rgb) << at;
                EXPECT_EQ(Said(), "") << at << ": a colour was picked";
            }
}

TEST_F(ColorSelectors, closing_the_palette_drops_a_refused_entry_and_the_focus_leaves_the_hidden_box)
{
    const RCPtr<LTextBox> noteBox = Find<LTextBox>("note/numericUpDown/textBox");
    ASSERT_TRUE(noteBox);
    // The corner of the other number box in window coordinates. The clicks go 4 further in each
    // direction, so that they land inside the box.
    const VX::Point note = noteBox->GetRootRect().RoundToInt().TopLeft();
    // The ways to close differ in where the focus ends: it returns to the selector, except when
    // the click lands on another box that takes the focus itself.
    const struct
    {
        const char* road;
        std::function<void()> close;
        const char* focus; // where the focus is once the palette has closed
    } roads[] = {
        {"Escape", [&] { Key(0x1B); }, "colors"},
        {"a click on the selector", [&] { Click(*selector); }, "colors"},
        {"a click on another number box", [&] { Press(note.x + 4, note.y + 4); Release(note.x + 4, note.y + 4); },
         "textBox"},
        {"a click on the background", [&] { Press(380, 280); Release(380, 280); }, "colors"},
    };
    Watch(*selector);
    for (const auto& road : roads)
    {
        // The previous turn typed into the other box, so each turn starts again from a known
        // colour, with the messages from setting it discarded.
        selector->SetNormalizedValue(selector->PositionFromValue(0x00FF00));
        Said();
        Open();
        box->SetFocus(true);
        // A range from 0 to -1 selects the whole text, so the typed digits replace it. The three
        // of "F00" are too few for a colour, which makes this a refused entry.
        box->SetSelection(0, -1);
        TypeKeys("F00");
        Enter();
        // The box may not lose the focus while its entry is refused, so Tab must leave it where it
        // is.
        Key(0x09);
        ASSERT_EQ(Focus(), "colorTextBox") << road.road << ": Return and Tab keep a refused entry in the open palette";
        ASSERT_TRUE(selector->IsDropDownOpen()) << road.road;

        road.close();
        EXPECT_FALSE(selector->IsDropDownOpen()) << road.road;
        // The refused "F00" has been replaced by the digits of the colour held, so the box no
        // longer has a reason to hold on to the focus.
        EXPECT_EQ(Utf8(box->GetText()), "00FF00") << road.road << ": the box shows the colour held again";
        EXPECT_FALSE(box->HasFocus()) << road.road;
        EXPECT_EQ(Focus(), road.focus) << road.road;
        EXPECT_EQ(Colour(), 0x00FF00) << road.road;
        EXPECT_EQ(Said(), "") << road.road << ": no colour picked";

        // The keyboard works on: another box takes the focus and the digits typed.
        Press(note.x + 4, note.y + 4);
        Release(note.x + 4, note.y + 4);
        ASSERT_EQ(Focus(), "textBox") << road.road;
        noteBox->SetSelection(0, -1);
        TypeKeys("42");
        EXPECT_EQ(Utf8(noteBox->GetText()), "42") << road.road;
    }
}

// The counterpart to the refused entry: six valid digits without Return are not dropped when the
// palette closes. The one click elsewhere closes it, confirms 0000FF, announced once as 255, and
// moves the focus.
TEST_F(ColorSelectors, six_digits_typed_are_taken_when_a_click_elsewhere_closes_the_palette)
{
    const VX::Point note = Find("note/numericUpDown/textBox")->GetRootRect().RoundToInt().TopLeft();
    Open();
    Watch(*selector);
    box->SetFocus(true);
    box->SetSelection(0, -1);
    TypeKeys("0000FF");
    Press(note.x + 4, note.y + 4);
    Release(note.x + 4, note.y + 4);
    EXPECT_FALSE(selector->IsDropDownOpen());
    EXPECT_EQ(Colour(), 0x0000FF);
    EXPECT_EQ(Said(), "VALUE 255");
    EXPECT_EQ(Focus(), "textBox");
}

// Has no set-up of its own, because the skin must be altered before it is loaded, whereas the
// other fixture loads the unaltered one.
class BrokenPalettes : public SelectorFixture
{
};

TEST_F(BrokenPalettes, a_palette_without_a_button_is_refused_with_its_line)
{
    std::string skin = SelectorSkin();
    const std::size_t at = skin.find("Name=\"color5\"");
    ASSERT_NE(at, std::string::npos);
    // The 13 characters replaced are exactly the length of the text searched for. With the button
    // renamed, the palette finds no color5 when it initialises.
    skin.replace(at, 13, "Name=\"colorX\"");
    Load(skin, SelectorStrings());
    try
    {
        Create("root");
        ADD_FAILURE() << "no exception";
    }
    catch (const std::exception& error)
    {
        // 80070057 is the Windows code for an invalid argument. The text is looked for anywhere in
        // the message, but its line number is part of the comparison and must stay the same.
        EXPECT_NE(std::string(error.what()).find("VXRESULT = 80070057 : LColorPaletteView::Initialize : "
                                                 "UI\\ColorPaletteView : Line 107"),
                  std::string::npos)
            << error.what();
    }
}

} // namespace
