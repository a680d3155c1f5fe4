// The note selector: names of notes across the range and at every octave boundary, typing and
// stepping in its up-down, one value change per change of note, and a skin that lacks a part.

#include "SelectorTestSupport.h"

namespace
{

using namespace SelectorTest;
using VX::LLabel;
using VX::LMidiNoteSelector;
using VX::LNumericUpDown;
using VX::LTextBox;

class NoteSelectors : public SelectorFixture
{
protected:
    void SetUp() override
    {
        SelectorFixture::SetUp();
        // A selector whose skin lacks its up-down.
        LoadSkin(SelectorSkin(Element("PresetEditor.MidiNoteSelector", "lame", 10, 200, 140, 20, "Back",
                                      Element("Framework.Label", "noteNameLabel", 76, 0, 32, 20, "Name") +
                                          Element("Framework.Label", "octaveNameLabel", 108, 0, 32, 20, "Name"))));
        note = Find<LMidiNoteSelector>("note");
        ASSERT_TRUE(note);
        ASSERT_TRUE(note->IsBound());
        upDown = Find<LNumericUpDown>("note/numericUpDown");
        box = Find<LTextBox>("note/numericUpDown/textBox");
        ASSERT_TRUE(upDown && box);
    }
    void TearDown() override
    {
        note = nullptr;
        upDown = nullptr;
        box = nullptr;
        SelectorFixture::TearDown();
    }

    std::string Names() const
    {
        return Utf8(Find<LLabel>("note/noteNameLabel")->GetText()) + " " +
               Utf8(Find<LLabel>("note/octaveNameLabel")->GetText());
    }
    void SetNote(double value) { note->SetNormalizedValue(note->PositionFromValue(value)); }
    double Note() const { return note->ValueFromPosition(note->GetNormalizedValue()); }

    RCPtr<LMidiNoteSelector> note;
    RCPtr<LNumericUpDown> upDown;
    RCPtr<LTextBox> box;
};

TEST_F(NoteSelectors, name_every_octave_boundary_and_both_ends)
{
    EXPECT_EQ(Names(), "C -1") << "note 0 at start";
    const struct
    {
        int note;
        const char* names;
    } cases[] = {
        {0, "C -1"},  {11, "B -1"}, {12, "C 0"},  {23, "B 0"},   {24, "C 1"},  {35, "B 1"},
        {36, "C 2"},  {47, "B 2"},  {48, "C 3"},  {59, "B 3"},   {60, "C 4"},  {61, "C# 4"},
        {71, "B 4"},  {72, "C 5"},  {83, "B 5"},  {84, "C 6"},   {95, "B 6"},  {96, "C 7"},
        {107, "B 7"}, {108, "C 8"}, {119, "B 8"}, {120, "C 9"},  {127, "G 9"},
    };
    for (const auto& c : cases)
    {
        SetNote(c.note);
        EXPECT_EQ(Names(), c.names) << c.note;
        EXPECT_EQ(upDown->GetValue(), c.note) << "the up-down follows";
        EXPECT_EQ(Utf8(box->GetText()), std::to_string(c.note));
    }
    SetNote(200);
    EXPECT_EQ(Note(), 127) << "clamped to the range";
    EXPECT_EQ(Names(), "G 9");
}

TEST_F(NoteSelectors, typed_note_and_enter_show_its_names_and_announce_it_once)
{
    Watch(*note);
    box->SetFocus(true);
    box->SetText(VX::String());
    TypeKeys("61");
    EXPECT_EQ(Said(), "") << "nothing before Enter";
    Enter();
    EXPECT_EQ(Note(), 61);
    EXPECT_EQ(Names(), "C# 4");
    EXPECT_EQ(Said(), "VALUE 61");

    // The box takes at most three digits; a number above the range comes back as 127.
    box->SetText(VX::String());
    TypeKeys("1999");
    EXPECT_EQ(Utf8(box->GetText()), "199") << "the fourth digit refused";
    Enter();
    EXPECT_EQ(Note(), 127);
    EXPECT_EQ(Utf8(box->GetText()), "127");
    EXPECT_EQ(Names(), "G 9");
    EXPECT_EQ(Said(), "VALUE 127");
}

TEST_F(NoteSelectors, step_across_an_octave_and_say_nothing_for_the_same_note)
{
    SetNote(71);
    EXPECT_EQ(Names(), "B 4");
    Watch(*note);
    Click(*Find("note/numericUpDown/buttonUp"));
    EXPECT_EQ(Note(), 72);
    EXPECT_EQ(Names(), "C 5");
    EXPECT_EQ(Said(), "VALUE 72");

    SetNote(72);
    EXPECT_EQ(Said(), "") << "the note it already has";
    box->SetFocus(true);
    box->SetText(VX::String(L"72"));
    Enter();
    EXPECT_EQ(Said(), "") << "typed again";
}

TEST_F(NoteSelectors, without_a_part_stay_inert)
{
    // "lame" has no up-down: it neither crashes nor speaks, and keeps its value.
    const RCPtr<LMidiNoteSelector> lame = Find<LMidiNoteSelector>("lame");
    ASSERT_TRUE(lame);
    EXPECT_FALSE(lame->IsBound());
    Watch(*lame);
    EXPECT_EQ(lame->SetNormalizedValue(0.5), 0.0);
    EXPECT_EQ(Said(), "");
    EXPECT_EQ(Utf8(Find<LLabel>("lame/noteNameLabel")->GetText()), "");
}

} // namespace
