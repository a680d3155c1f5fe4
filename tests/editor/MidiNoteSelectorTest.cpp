// The note selector: names of notes across the range and at every octave boundary, typing and
// stepping in its up-down, one value change per change of note, and a skin that lacks a part;
// in the product skins at both densities, the widest notes drawn with their number (and the caret
// after it), their name and their octave apart.

#include "EditorWindowSupport.h"
#include "NoteColumns.h"
#include "SelectorTestSupport.h"

namespace
{

using namespace SelectorTest;
using VX::LLabel;
using VX::LMidiNoteSelector;
using VX::LNumericUpDown;
using VX::LTextBox;

// The selector tests share this fixture, which loads one skin and keeps handles to the complete
// selector "note", its up-down and the text box inside that. Tests drive the selector from either
// end, by its normalized position or by keys and clicks, and then read the labels, the box and
// what was announced.
class NoteSelectors : public SelectorFixture
{
protected:
    void SetUp() override
    {
        // The base is set up before the skin is loaded, and the handles are looked up only after
        // that. "lame" has both labels, so the up-down is the one thing it is short of.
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
    // The handles are counted references, so they are dropped before the base tears down;
    // otherwise they would still hold the controls during it.
    void TearDown() override
    {
        note = nullptr;
        upDown = nullptr;
        box = nullptr;
        SelectorFixture::TearDown();
    }

    // Joins the two label texts with a space, so note 61 reads "C# 4". Both labels must exist, as
    // neither lookup is checked.
    std::string Names() const
    {
        return Utf8(Find<LLabel>("note/noteNameLabel")->GetText()) + " " +
               Utf8(Find<LLabel>("note/octaveNameLabel")->GetText());
    }
    // The control takes a position rather than a note, so the value is converted first. Nothing is
    // limited here, which lets a test pass 200 to see the range applied.
    void SetNote(double value) { note->SetNormalizedValue(note->PositionFromValue(value)); }
    // The way back from position to note. Tests compare the result exactly, so a whole note has to
    // survive the round trip unchanged.
    double Note() const { return note->ValueFromPosition(note->GetNormalizedValue()); }

    RCPtr<LMidiNoteSelector> note;
    RCPtr<LNumericUpDown> upDown;
    RCPtr<LTextBox> box;
};

TEST_F(NoteSelectors, name_every_octave_boundary_and_both_ends)
{
    // Read before any note is set, so this covers the state straight after loading.
    EXPECT_EQ(Names(), "C -1") << "note 0 at start";
    // The pairs sit on both sides of each boundary: 59 is "B 3" and 60 is "C 4". The octave is the
    // note divided by 12, less one: 127 / 12 gives 10 with remainder 7, hence "G 9".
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
    // The box already holds the current note, so it is emptied for the typed digits to stand alone
    // within the three-digit limit.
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
    // Only the clamped value is announced, with no "VALUE 199" before it. The earlier "VALUE 61"
    // is absent because it was taken by the previous call to Said.
    EXPECT_EQ(Said(), "VALUE 127");
}

TEST_F(NoteSelectors, step_across_an_octave_and_say_nothing_for_the_same_note)
{
    SetNote(71);
    EXPECT_EQ(Names(), "B 4");
    // Watching starts after note 71 is set, so that change is not among the announcements checked
    // below.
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
    // The call returns the value the selector ends up with: 0.0, although 0.5 was asked for.
    EXPECT_EQ(lame->SetNormalizedValue(0.5), 0.0);
    EXPECT_EQ(Said(), "");
    EXPECT_EQ(Utf8(Find<LLabel>("lame/noteNameLabel")->GetText()), "");
}

} // namespace

namespace
{

using namespace VX;

using EditorWindowTest::Density;
using NotesInProductSkin = EditorWindowTest::ProductSkinEditor;

// The steps run inside the editor and only collect what it showed; names, caret and spacing are
// judged after the run from those copies.
TEST_P(NotesInProductSkin, the_widest_notes_show_their_number_their_name_and_their_octave_apart)
{
    const int scale = GetParam().dpi / 96;
    // Digits share one width, so three of them with the widest sharps, octave 9, and the
    // two-character octave -1 are the tightest.
    const struct
    {
        int note;
        const char* names;
    } cases[] = {{104, "G# 7"}, {109, "C# 8"}, {116, "G# 8"}, {121, "C# 9"}, {123, "D# 9"},
                 {126, "F# 9"}, {127, "G 9"},  {10, "A# -1"},  {11, "B -1"}};
    std::string skin;
    struct Seen
    {
        std::string names;
        bool caret = false;
        NoteColumns::Apart apart;
    };
    std::vector<Seen> seen; // each case unfocused, then each with the caret after its number
    RCPtr<LMidiNoteSelector> selector;
    RCPtr<LTextBox> box;
    // Cuts the text box's rectangle out of the window's pixels, row by row, and has it measured. A
    // failed assertion leaves only this lambda, so that case adds no entry to the list.
    const auto read = [&](LApplication& application) {
        const OSWindow* window = application.GetMainWindow();
        const Platform::Testing::FakeWindow* shown = m_display.FindWindow(window->GetPlatformWindow()->GetId());
        const RectT<double> at = box->GetRootRect();
        const int x0 = static_cast<int>(std::lround(at.x)), y0 = static_cast<int>(std::lround(at.y));
        const int width = static_cast<int>(std::lround(at.width)), height = static_cast<int>(std::lround(at.height));
        // The octave label's left edge is counted from the box's left edge, because the measured
        // pixels begin there and not at the window's.
        const int octave =
            static_cast<int>(std::lround(selector->FindChildControl(String(L"octaveNameLabel"))->GetRootRect().x)) - x0;
        ASSERT_TRUE(shown && shown->pixelsWidth > 0);
        ASSERT_LE(x0 + width, shown->pixelsWidth) << "the box is inside the window";
        ASSERT_LE(static_cast<std::size_t>((y0 + height) * shown->pixelsWidth), shown->pixels.size());
        std::vector<std::uint32_t> pixels;
        for (int y = y0; y < y0 + height; ++y)
            for (int x = x0; x < x0 + width; ++x)
                pixels.push_back(shown->pixels[static_cast<std::size_t>(y * shown->pixelsWidth + x)]);
        // The caret counts only if the box has the focus, the caret is showing and it stands
        // behind the last digit, at position 3 for "104".
        const bool caretAtEnd = box->HasFocus() && box->IsCaretShown() &&
                                box->GetCaret() == static_cast<std::int32_t>(box->GetText().GetLength());
        seen.push_back({SelectorTest::Utf8(selector->FindChildControl(String(L"noteNameLabel"))->GetText()) + " " +
                            SelectorTest::Utf8(selector->FindChildControl(String(L"octaveNameLabel"))->GetText()),
                        caretAtEnd, NoteColumns::Measure(pixels, width, height, scale, octave)});
    };
    std::vector<std::function<void(LApplication&)>> steps{[&](LApplication& application) {
        const auto factory = application.GetControlFactory();
        const auto& root = factory->GetSkinRoots().GetAtConst(factory->GetCurrentSkinIndex());
        skin = root->GetSkinDescriptor() ? SelectorTest::Utf8(root->GetSkinDescriptor()->Name) : std::string();
        const RCPtr<LControl> main = application.GetMainWindow()->GetRootWindow()->GetRootControl();
        ASSERT_TRUE(main);
        RCPtr<LControl> control = main;
        // Walks down one name at a time. Once a name is missing the handle stays null, the cast
        // yields null and the assertion below reports it.
        for (const wchar_t* name : {L"viewDevice", L"padBank1", L"pad1", L"note", L"parameterControl"})
            control = control ? control->FindChildControl(String(name)) : nullptr;
        selector = RCPtr<LMidiNoteSelector>(dynamic_cast<LMidiNoteSelector*>(control.Get()));
        ASSERT_TRUE(selector);
        const RCPtr<LControl> upDown = selector->FindChildControl(String(L"numericUpDown"));
        box = RCPtr<LTextBox>(dynamic_cast<LTextBox*>(upDown ? upDown->FindChildControl(String(L"textBox")).Get()
                                                             : nullptr));
        ASSERT_TRUE(box);
    }};
    // Each note is read in the step after the one that set it, once the window has painted it:
    // first every case in the box without the focus, then every case with it.
    const std::size_t count = std::size(cases);
    // With 9 cases this makes 19 steps: step 0 only sets, step 18 only reads, and those between
    // read the previous note before setting the next. The index is captured by value because the
    // steps run after the loop has ended.
    for (std::size_t i = 0; i <= 2 * count; ++i)
        steps.push_back([&, i](LApplication& application) {
            if (i > 0)
                read(application);
            // Step 9 takes the focus only after reading the last unfocused case, which would
            // otherwise be recorded with a caret.
            if (i == count)
                (void)box->SetFocus(true);
            if (i < 2 * count)
                selector->SetNormalizedValue(selector->PositionFromValue(cases[i % count].note));
            // The caret is placed after the note is set, since the text's length changes with it:
            // going from 127 to 10 moves the end from 3 to 2.
            if (i >= count && i < 2 * count)
                (void)box->SetCaret(static_cast<std::int32_t>(box->GetText().GetLength()));
        });
    EXPECT_EQ(RunSteps(steps), 0);
    selector = nullptr;
    box = nullptr;
    EXPECT_EQ(skin, GetParam().skin);
    // The loop pairs entries with cases by index, so a missing entry would shift all later ones;
    // the count has to match first.
    ASSERT_EQ(seen.size(), 2 * count);
    for (std::size_t i = 0; i < seen.size(); ++i)
    {
        const NoteColumns::Apart& apart = seen[i].apart;
        SCOPED_TRACE(std::to_string(cases[i % count].note) + (i < count ? ", unfocused" : ", with the caret"));
        EXPECT_EQ(seen[i].names, cases[i % count].names);
        EXPECT_EQ(seen[i].caret, i >= count) << "the caret is drawn after the number in the focused box only";
        NoteColumns::ExpectApart(apart);
    }
}

// The skin's name becomes the test's suffix, so it must be unique in this list and made of
// characters GoogleTest accepts in names.
INSTANTIATE_TEST_SUITE_P(BothSkins, NotesInProductSkin,
                         ::testing::Values(Density{96, "Skin1"}, Density{192, "HighDPI"}),
                         [](const auto& info) { return std::string(info.param.skin); });

} // namespace
