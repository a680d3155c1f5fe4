// The file dialogs over a fake zenity (no session bus, so no portal), with an in-process display
// that records message boxes and answers them from a script.

#include "framework/window/DialogHost.h"
#include "framework/window/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/WindowSystem.h"
#include "platform/testing/FakeDisplay.h"
#include "platform/testing/FakeFileChoosers.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace VX;
using Platform::FileChooserStatus;
using Platform::Testing::FakeDisplay;
using Platform::Testing::FakeHelperPrograms;
using Platform::Testing::ScopedEnvironment;
using Platform::Testing::TempFolder;

namespace
{
// Descriptions and patterns alternate between bars, so this text holds two filters.
const String kFilter(L"Kestrel II Program Editor (*.kestrel2)|*.kestrel2|All Files (*.*)|*.*");

std::string Utf8(const String& text)
{
    // The length is passed on explicitly, so the copy does not depend on a terminating zero.
    const StringA narrow = text.ToNarrow();
    return std::string(narrow.GetText(), narrow.GetLength());
}

bool HasArg(const std::vector<std::string>& args, const std::string& arg)
{
    // Matches a whole argument, not a part of one, so a path with something added to it does not
    // pass.
    return std::find(args.begin(), args.end(), arg) != args.end();
}

class FileDialogTest : public ::testing::Test
{
protected:
    FileDialogTest()
    {
        // The helpers are processes of their own: a loaded machine can hold one back for seconds.
        display.AllowRealWaits(20000);
        system = display.CreateSystem();
    }

    std::vector<std::string> Call(std::size_t index) const
    {
        // A call that was not made gives an empty list, so HasArg then fails the expectation
        // instead of the index running past the end.
        const auto calls = helpers.GetCalls("zenity");
        return index < calls.size() ? calls[index] : std::vector<std::string>();
    }

    // Members are built in this order, so the bus address already leads nowhere when the display
    // and the system come up. The system is declared last and so is destroyed before the display
    // it came from.
    ScopedEnvironment noBus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vx-test-bus"};
    FakeHelperPrograms helpers;
    FakeDisplay display;
    std::unique_ptr<Platform::WindowSystem> system;
};
} // namespace

TEST(FileDialogFilter, bars_separate_descriptions_from_their_semicolon_lists_of_patterns)
{
    using Filters = std::vector<Platform::FileFilter>;
    struct Case
    {
        const wchar_t* text;
        Filters expected;
    };
    // A closing bar adds no empty filter, blanks after a semicolon are dropped, and a description
    // without a partner is kept with no patterns. The pattern *.* stays as written here; it is
    // changed only when zenity is called.
    const Case cases[] = {
        {L"Programs (*.kestrel2)|*.kestrel2|All Files (*.*)|*.*",
         {{"Programs (*.kestrel2)", {"*.kestrel2"}}, {"All Files (*.*)", {"*.*"}}}},
        {L"Images|*.png; *.jpg;*.gif|", {{"Images", {"*.png", "*.jpg", "*.gif"}}}},
        {L"Only a description", {{"Only a description", {}}}},
        {L"A|*.a|B", {{"A", {"*.a"}}, {"B", {}}}},
        {L"", {}},
        {L"Caf\u00e9|*.caf", {{"Caf\xC3\xA9", {"*.caf"}}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LFileDialog::ParseFilter(String(c.text)), c.expected) << Utf8(String(c.text));
}

TEST(FileDialogFilter, extensions_and_folders_normalise)
{
    // Only a single plain extension survives, with its leading star and dot removed. A wildcard
    // inside it, or a second part as in tar.gz, gives an empty result, which means that no default
    // extension applies.
    const std::pair<const wchar_t*, const wchar_t*> extensions[] = {
        {L"*.kestrel2", L"kestrel2"}, {L".kestrel2", L"kestrel2"}, {L"kestrel2", L"kestrel2"},
        {L"*.*", L""}, {L"*", L""}, {L"", L""}, {L"*.k?", L""}, {L"tar.gz", L""},
    };
    for (const auto& [in, out] : extensions)
        EXPECT_EQ(Utf8(LFileDialog::NormalizeExtension(String(in))), Utf8(String(out))) << Utf8(String(in));

    // Both kinds of slash separate folders. A file in the root keeps the slash as its folder, and
    // a text without a separator comes back unchanged.
    const std::pair<const wchar_t*, const wchar_t*> folders[] = {
        {L"/home/u/a.kestrel2", L"/home/u"}, {L"C:\\data\\a.kestrel2", L"C:\\data"},
        {L"/a.kestrel2", L"/"}, {L"plain", L"plain"},
    };
    for (const auto& [in, out] : folders)
        EXPECT_EQ(Utf8(LFileDialog::FolderOf(String(in))), Utf8(String(out))) << Utf8(String(in));
}

TEST_F(FileDialogTest, an_open_starts_in_the_folder_of_the_last_choice)
{
    // The numbers are the helper's exit status and the call that this answer is for, so the two
    // opens below get different files.
    helpers.Add("zenity", "/data/set one/Bass.kestrel2\n", 0, 0);
    helpers.Add("zenity", "/data/set two/Lead.kestrel2\n", 0, 1);
    auto dialog = LFileDialog::Create(String(L"/start"));

    ASSERT_EQ(dialog->ShowOpen(kFilter, String(L"*.kestrel2"), String(L"Select Program File"), false), S_OK);
    EXPECT_EQ(Utf8(dialog->GetFileName()), "/data/set one/Bass.kestrel2");
    EXPECT_EQ(Utf8(dialog->GetDirectory()), "/data/set one");
    // The trailing slash makes zenity open the folder itself instead of selecting an entry named
    // start in its parent.
    EXPECT_TRUE(HasArg(Call(0), "--filename=/start/"));
    EXPECT_TRUE(HasArg(Call(0), "--title=Select Program File"));
    // The filter said *.*, but here that would match only names containing a dot, so all files
    // must be passed as a lone star.
    EXPECT_TRUE(HasArg(Call(0), "--file-filter=All Files (*.*) | *"));

    ASSERT_EQ(dialog->ShowOpen(kFilter, String(L"*.kestrel2"), String(L"Select Program File"), false), S_OK);
    // The second dialog starts where the first choice was made, no longer in /start, and its own
    // choice then moves the folder on again.
    EXPECT_TRUE(HasArg(Call(1), "--filename=/data/set one/"));
    EXPECT_EQ(Utf8(dialog->GetDirectory()), "/data/set two");
}

TEST_F(FileDialogTest, a_multiple_open_fills_the_selection_and_does_not_make_the_next_open_multiple)
{
    // The answer separates paths with the control character 0x1E, so spaces or bars in a name
    // cannot split it. The final newline belongs to zenity's output and must not end up in the
    // last path.
    helpers.Add("zenity", "/m/one.kestrel2\x1e/m/two.kestrel2\x1e/m/three.kestrel2\n", 0, 0);
    helpers.Add("zenity", "/n/single.kestrel2\n", 0, 1);
    auto dialog = LFileDialog::Create(String(L"."));

    ASSERT_EQ(dialog->ShowOpen(kFilter, String(), String(), true), S_OK);
    ASSERT_EQ(dialog->GetSelection().GetCount(), 3u);
    EXPECT_EQ(Utf8(dialog->GetSelection().GetAtConst(0)), "/m/one.kestrel2");
    EXPECT_EQ(Utf8(dialog->GetSelection().GetAtConst(2)), "/m/three.kestrel2");
    // With several files chosen, the first one also serves as the single file name and decides the
    // folder.
    EXPECT_EQ(Utf8(dialog->GetFileName()), "/m/one.kestrel2");
    EXPECT_EQ(Utf8(dialog->GetDirectory()), "/m");
    EXPECT_TRUE(HasArg(Call(0), "--multiple"));

    ASSERT_EQ(dialog->ShowOpen(kFilter, String(), String(), false), S_OK);
    EXPECT_FALSE(HasArg(Call(1), "--multiple"));
    // A single open clears the three earlier entries and does not list its own file there, so
    // callers must take it from GetFileName.
    EXPECT_EQ(dialog->GetSelection().GetCount(), 0u);
    EXPECT_EQ(Utf8(dialog->GetFileName()), "/n/single.kestrel2");
}

TEST_F(FileDialogTest, an_open_of_a_missing_bare_name_takes_the_file_with_the_default_extension)
{
    // Real files are needed because the dialog looks on disk to decide: Bass exists only with the
    // extension, Lead in both forms, and Pad in neither.
    TempFolder folder;
    folder.WriteFile("Bass.kestrel2", "b");
    folder.WriteFile("Lead", "l");
    folder.WriteFile("Lead.kestrel2", "l2");
    const std::string at = folder.Path() + "/";
    struct Case
    {
        std::string answer;
        const wchar_t* defaultExtension;
        bool multiple;
        std::vector<std::string> expected;
    };
    // The extension is added only if the typed name is missing, the longer name exists and the
    // default names a real extension; *.* and an empty one do not. In a multiple open each name is
    // settled by itself, and Bass and Bass.kestrel2 ending up as the same file stay two entries.
    const Case cases[] = {
        {at + "Bass\n", L"*.kestrel2", false, {at + "Bass.kestrel2"}},
        {at + "Bass\n", L"kestrel2", false, {at + "Bass.kestrel2"}},
        {at + "Lead\n", L"*.kestrel2", false, {at + "Lead"}},  // the typed name exists
        {at + "Pad\n", L"*.kestrel2", false, {at + "Pad"}},    // neither exists: the chooser's answer
        {at + "Bass\n", L"", false, {at + "Bass"}},
        {at + "Bass\n", L"*.*", false, {at + "Bass"}},
        {at + "Bass\x1e" + at + "Lead\x1e" + at + "Bass.kestrel2\n", L".kestrel2", true,
         {at + "Bass.kestrel2", at + "Lead", at + "Bass.kestrel2"}},
    };
    // The helper counts its calls over the whole test, not for each dialog, so the number has to
    // run on through the cases.
    int call = 0;
    for (const Case& c : cases)
    {
        helpers.Add("zenity", c.answer, 0, call++);
        auto dialog = LFileDialog::Create(String(L"/start"));
        ASSERT_EQ(dialog->ShowOpen(kFilter, String(c.defaultExtension), String(), c.multiple), S_OK);
        EXPECT_EQ(Utf8(dialog->GetFileName()), c.expected.front()) << c.answer;
        EXPECT_EQ(Utf8(dialog->GetDirectory()), folder.Path());
        // The selection is filled by a multiple open only, so there is nothing to compare for the
        // others.
        if (!c.multiple)
            continue;
        std::vector<std::string> selection;
        for (std::uint32_t i = 0; i < dialog->GetSelection().GetCount(); ++i)
            selection.push_back(Utf8(dialog->GetSelection().GetAtConst(i)));
        EXPECT_EQ(selection, c.expected);
    }
}

TEST_F(FileDialogTest, a_cancel_fails_quietly_and_keeps_the_folder)
{
    // Without a call number the answer serves both dialogs below. Exit status 1 with no output is
    // how zenity reports a cancel.
    helpers.Add("zenity", "", 1);
    auto dialog = LFileDialog::Create(String(L"/start"));
    EXPECT_EQ(dialog->ShowOpen(kFilter, String(), String(), false), E_FAIL);
    // A cancel and a missing chooser both return E_FAIL; only the status tells them apart, and
    // only the missing chooser brings up a box.
    EXPECT_EQ(dialog->GetLastStatus(), FileChooserStatus::Cancelled);
    EXPECT_EQ(dialog->ShowSave(kFilter, String(L"*.kestrel2"), String(), 255), E_FAIL);
    EXPECT_EQ(dialog->GetLastStatus(), FileChooserStatus::Cancelled);
    EXPECT_EQ(Utf8(dialog->GetDirectory()), "/start");
    EXPECT_TRUE(display.GetMessageBoxes().empty());
}

TEST_F(FileDialogTest, with_no_chooser_a_box_says_so_and_the_dialog_fails)
{
    // No zenity is added in this test, so there is no helper to run. The answer has to be queued
    // first because the box is shown and answered inside ShowOpen.
    display.AnswerMessageBoxes({Platform::IDOK});
    auto dialog = LFileDialog::Create(String(L"/start"));
    EXPECT_EQ(dialog->ShowOpen(kFilter, String(), String(), false), E_FAIL);
    EXPECT_EQ(dialog->GetLastStatus(), FileChooserStatus::Unavailable);
    ASSERT_EQ(display.GetMessageBoxes().size(), 1u);
    EXPECT_EQ(display.GetMessageBoxes()[0].caption, "File Dialog Error");
    EXPECT_EQ(display.GetMessageBoxes()[0].flags, Platform::MB_ICONERROR);
    // Only the name of the program to install is looked for, so the rest of the message may be
    // reworded.
    EXPECT_NE(display.GetMessageBoxes()[0].text.find("zenity"), std::string::npos);
}

TEST_F(FileDialogTest, a_save_offers_untitled_and_gives_a_bare_name_the_default_extension)
{
    struct Case
    {
        const char* answer;
        const wchar_t* defaultExtension;
        const char* expected;
    };
    // The default is added only to a name without an extension, so Lead.syx stays as typed. The
    // dot at the start of .hidden marks a hidden file and does not count as one.
    const Case cases[] = {
        {"/out/Lead\n", L"*.kestrel2", "/out/Lead.kestrel2"},
        {"/out/Lead\n", L".kestrel2", "/out/Lead.kestrel2"},
        {"/out/Lead.syx\n", L"*.kestrel2", "/out/Lead.syx"},
        {"/out/Lead\n", L"", "/out/Lead"},
        {"/out/.hidden\n", L"kestrel2", "/out/.hidden.kestrel2"},
    };
    int call = 0;
    for (const Case& c : cases)
    {
        helpers.Add("zenity", c.answer, 0, call);
        auto dialog = LFileDialog::Create(String(L"/start"));
        ASSERT_EQ(dialog->ShowSave(kFilter, String(c.defaultExtension), String(L"Select Save Location"), 255), S_OK);
        EXPECT_EQ(Utf8(dialog->GetFileName()), c.expected);
        EXPECT_EQ(Utf8(dialog->GetDirectory()), "/out");
        // Reads the arguments of this case's call and only then moves on, so the index matches the
        // answer added above.
        const auto args = Call(static_cast<std::size_t>(call++));
        EXPECT_TRUE(HasArg(args, "--save"));
        // Zenity itself asks about overwriting the name as typed. A name that changes afterwards
        // through an added extension needs a question of its own, which a later test covers.
        EXPECT_TRUE(HasArg(args, "--confirm-overwrite"));
        EXPECT_TRUE(HasArg(args, "--filename=/start/Untitled"));
    }
}

// The box speaks of characters: the caller's maximum counts characters, the file system's cap
// counts UTF-8 bytes, and the limit shown is always fewer characters than the refused name has.
TEST_F(FileDialogTest, a_name_beyond_the_limit_is_refused_with_the_file_save_error_box_naming_characters)
{
    // The shown limit is used only for refused names, so accepted ones carry 0.
    struct Case
    {
        std::string name;
        std::int32_t maximum;
        bool accepted;
        int shownLimit;
    };
    // Repeats whole UTF-8 sequences, so a name never ends in the middle of a character.
    auto repeat = [](const char* text, int count) {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += text;
        return out;
    };
    const char* accent = "\xC3\xA9";           // 2 bytes
    const char* face = "\xF0\x9F\x98\x80";     // 4 bytes, 2 UTF-16 units
    // The extension is 9 bytes, so 246 letters make exactly 255 and 247 make one too many. When
    // bytes are the problem, the box gives the number of leading characters that fit: 124 accents
    // take 248 bytes, leaving room for 7 characters of the extension, hence 131. For the faces 63
    // take 252 bytes and one more would make 256.
    const Case cases[] = {
        {std::string(246, 'a') + ".kestrel2", 255, true, 0},
        {std::string(247, 'a') + ".kestrel2", 255, false, 255},
        {repeat(accent, 123) + ".kestrel2", 255, true, 0},   // 132 characters, 255 bytes
        {repeat(accent, 124) + ".kestrel2", 255, false, 131}, // 133 characters, 257 bytes: 131 fit
        {repeat(face, 64), -1, false, 63},                    // 256 bytes, no maximum of the caller
        {"LongerThanTen.syx", 10, false, 10},
        {repeat(accent, 6) + ".syx", 10, true, 0},           // 10 characters, 16 bytes
        {repeat(face, 6) + ".syx", 10, true, 0},             // 10 characters, 28 bytes
        {repeat(accent, 7) + ".syx", 10, false, 10},
        {std::string(247, 'a') + ".kestrel2", 1000, false, 255},
    };
    int call = 0;
    for (const Case& c : cases)
    {
        helpers.Add("zenity", "/out/" + c.name + "\n", 0, call++);
        display.AnswerMessageBoxes({Platform::IDOK});
        // The display keeps the boxes of all cases, so each case compares with the count before
        // its own call.
        const std::size_t boxes = display.GetMessageBoxes().size();
        auto dialog = LFileDialog::Create(String(L"/start"));
        const VXRESULT result = dialog->ShowSave(kFilter, String(L"*.kestrel2"), String(), c.maximum);
        if (c.accepted)
        {
            EXPECT_EQ(result, S_OK) << c.name.size();
            EXPECT_EQ(display.GetMessageBoxes().size(), boxes);
            EXPECT_EQ(Utf8(dialog->GetDirectory()), "/out");
            continue;
        }
        EXPECT_EQ(result, E_FAIL) << c.name.size();
        // The chooser had answered with a file in /out, but a refused name must not move the
        // folder.
        EXPECT_EQ(Utf8(dialog->GetDirectory()), "/start");
        ASSERT_EQ(display.GetMessageBoxes().size(), boxes + 1);
        const auto& box = display.GetMessageBoxes().back();
        EXPECT_EQ(box.caption, "File Save Error");
        // The comparison is exact, including the blank at the end of the message.
        EXPECT_EQ(box.text, "The file length is larger than the maximum limit of " + std::to_string(c.shownLimit) +
                                " characters ");
        EXPECT_EQ(box.flags, 0x10u);
    }
}

TEST_F(FileDialogTest, a_maximum_of_zero_is_an_invalid_argument_and_shows_nothing)
{
    // An answer is ready, so the empty list of calls shows that the argument was rejected before
    // the chooser started, not that no chooser was found. A negative maximum, by contrast, means
    // no limit from the caller.
    helpers.Add("zenity", "/out/x.kestrel2\n", 0);
    auto dialog = LFileDialog::Create(String(L"/start"));
    EXPECT_EQ(dialog->ShowSave(kFilter, String(), String(), 0), E_INVALIDARG);
    EXPECT_TRUE(helpers.GetCalls("zenity").empty());
}

TEST_F(FileDialogTest, an_added_extension_that_names_an_existing_file_is_confirmed_again)
{
    TempFolder folder;
    folder.WriteFile("Lead.kestrel2", "old");
    // The first save uses up two of these answers, because its first name is turned down, and the
    // second save takes the third.
    helpers.Add("zenity", folder.Path() + "/Lead\n", 0, 0);
    helpers.Add("zenity", folder.Path() + "/Other\n", 0, 1);
    helpers.Add("zenity", folder.Path() + "/Lead\n", 0, 2);
    auto dialog = LFileDialog::Create(String(L"/start"));

    // "No" goes back to the chooser with the full name.
    display.AnswerMessageBoxes({Platform::IDNO});
    // A single ShowSave covers both chooser runs: Lead becomes Lead.kestrel2, which exists and is
    // declined, then Other becomes Other.kestrel2, which is free and needs no question.
    ASSERT_EQ(dialog->ShowSave(kFilter, String(L"*.kestrel2"), String(L"Select Save Location"), 255), S_OK);
    EXPECT_EQ(Utf8(dialog->GetFileName()), folder.Path() + "/Other.kestrel2");
    // The chooser comes back with the extended name, so the user sees which file the question was
    // about.
    EXPECT_TRUE(HasArg(Call(1), "--filename=" + folder.Path() + "/Lead.kestrel2"));
    ASSERT_EQ(display.GetMessageBoxes().size(), 1u);
    EXPECT_EQ(display.GetMessageBoxes()[0].text, "Lead.kestrel2 already exists.\nDo you want to replace it?");
    // The question carries the title that the caller gave to the dialog.
    EXPECT_EQ(display.GetMessageBoxes()[0].caption, "Select Save Location");

    display.AnswerMessageBoxes({Platform::IDYES});
    ASSERT_EQ(dialog->ShowSave(kFilter, String(L"*.kestrel2"), String(), 255), S_OK);
    EXPECT_EQ(Utf8(dialog->GetFileName()), folder.Path() + "/Lead.kestrel2");
    // Two runs for the declined save and one for the confirmed save: after a yes the chooser is
    // not shown again.
    EXPECT_EQ(helpers.GetCalls("zenity").size(), 3u);
}

TEST_F(FileDialogTest, the_active_window_owns_the_chooser)
{
    // A cancel is enough here, because only the arguments of the call are examined.
    helpers.Add("zenity", "", 1);
    // Declared before the window, which refers to it, so that it is destroyed after the window.
    struct : Platform::IWindowEvents
    {
    } events;
    std::unique_ptr<Platform::Window> window;
    ASSERT_EQ(system->CreateWindow(Platform::WindowOptions{}, events, window), Platform::WindowStatus::Ok);
    window->Show(Platform::ShowCommand::ShowNormal);
    // The dialog is never told about this window; having the focus is what makes it the owner.
    ASSERT_TRUE(window->SetFocus());
    auto dialog = LFileDialog::Create(String(L"/start"));
    dialog->ShowOpen(kFilter, String(), String(), false);
    // The native handle goes to zenity as a decimal number, so that its dialog can attach to the
    // window from another process.
    EXPECT_TRUE(HasArg(Call(0), "--attach=" + std::to_string(window->GetNativeHandle())));
    window.reset();
}

TEST_F(FileDialogTest, open_document_hands_the_path_to_xdg_open_and_reports_its_failure_afterwards)
{
    // The first opener to run succeeds and the second exits with 3, whichever document that
    // happens to be.
    helpers.Add("xdg-open", "", 0, 0);
    helpers.Add("xdg-open", "", 3, 1);
    // The path contains spaces and must arrive as one argument, which the comparison with a list
    // of one entry checks below.
    const std::string guide = "/opt/Kestrel II Program Editor - User Guide - v1.1.pdf";
    const std::string support = "https://example.org/support";
    int failures[2] = {};
    // S_OK says only that the opener was started. A failure is reported later through the
    // callback, while the system runs its loop.
    EXPECT_EQ(OpenDocument(String(guide.c_str()), [&] { ++failures[0]; }), S_OK);
    EXPECT_EQ(OpenDocument(String(support.c_str()), [&] { ++failures[1]; }), S_OK)
        << "started: its answer comes later";
    // An empty name starts no opener, which is why only two calls are counted below.
    EXPECT_EQ(OpenDocument(String()), E_FAIL);
    // Waits for both conditions: one failure has been reported and no child is still running, so
    // the successful opener has finished too.
    EXPECT_TRUE(
        system->RunUntil([&] { return failures[0] + failures[1] == 1 && Platform::Testing::ChildProcesses().empty(); }));
    // The two openers run side by side: the failing answer, the second, went to whichever asked
    // second, and only its caller hears of the failure.
    const auto calls = helpers.GetCalls("xdg-open");
    ASSERT_EQ(calls.size(), 2u);
    const std::vector<std::string> guideCall{guide}, supportCall{support};
    EXPECT_TRUE((calls[0] == guideCall && calls[1] == supportCall) || (calls[0] == supportCall && calls[1] == guideCall));
    // If the guide was the second call, its callback, index 0, must have been the one called;
    // otherwise it was the one for the support page, index 1.
    const int failed = calls[1] == guideCall ? 0 : 1;
    EXPECT_EQ(failures[failed], 1);
    EXPECT_EQ(failures[1 - failed], 0);
}

TEST(ShowMessageBox, goes_to_the_installed_host_with_text_caption_and_flags)
{
    // Both window queries return null, so the call has to reach the host without needing a window.
    // The host records what it receives as one text that can be compared at once.
    struct Host : IDialogHost
    {
        Platform::WindowSystem* GetWindowSystem() override { return nullptr; }
        Platform::Window* GetOwnerWindow() override { return nullptr; }
        std::int32_t ShowMessageBox(const String& text, const String& caption, std::uint32_t flags) override
        {
            seen = Utf8(text) + "/" + Utf8(caption) + "/" + std::to_string(flags);
            return Platform::IDRETRY;
        }
        std::string seen;
    } host;
    // Installs the host for this scope only. The host is declared first and so still exists when
    // the scope guard is destroyed.
    DialogHost::ScopedHost scoped(host);
    // The flags 0x15 appear as 21 in the record, since to_string writes decimal, and the host's
    // answer must come back unchanged.
    EXPECT_EQ(ShowMessageBox(String(L"The text"), String(L"The caption"), 0x15), Platform::IDRETRY);
    EXPECT_EQ(host.seen, "The text/The caption/21");
}
