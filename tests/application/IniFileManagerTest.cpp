/*
 * Drives the settings store through its handles and checks what reaches the disk. A document is
 * opened by path, version and application name, changed in memory by the setters, and written by
 * Save, by Close with saving, or by CloseAll; the tests then read the raw file and compare it with
 * the expected text. Result codes, debug text, standard error and the folder's listing serve as
 * further evidence, mainly for damaged files and failed writes. The fixture gives each test its
 * own store, folder and debug capture, so handle numbers and file names start afresh.
 */
#include "framework/application/IniFileManager.h"
#include "platform/DebugOutput.h"
#include "platform/Files.h"
#include "platform/testing/CapturingDebugOutput.h"
#include "platform/testing/RenameRefusal.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using VX::IniFileHandle;
using VX::LIniFileManager;
using VX::RCPtr;
using VX::String;
using VX::Platform::Testing::CapturingDebugOutput;
using VX::Platform::Testing::TempFolder;

// The two codes part two situations: NoDocument answers a handle that is not open, Failed answers
// an open document on which the operation could not be done.
constexpr VXRESULT Failed = VX::IIniFileManager::ResultFailed;
constexpr VXRESULT NoDocument = VX::IIniFileManager::ResultNoDocument;

// Ends with the plist element still open, so each full expected text has to add the root value and
// the closing tag itself. It is also used alone, as a prefix that tells a written file from a
// hand-made one.
const std::string Frame = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                          "<plist version=\"1.0\">\n";

// Goes through c_str, so a zero byte inside the text would end it early.
String W(const std::string& utf8)
{
    return String(utf8.c_str());
}

// Returns a std::string, so that comparisons with literals are made by content and a mismatch is
// printed as readable text.
std::string Utf8(const String& text)
{
    return text.ToNarrow().GetText();
}

// gtest constructs a new fixture for every TEST_F, which is why tests can expect the first handle
// to be 1 and the folder to hold nothing but their own files.
class IniFileManagerTest : public ::testing::Test
{
protected:
    IniFileManagerTest() : m_output(std::make_shared<CapturingDebugOutput>())
    {
        // The members are already built when this body runs, so the capture covers what the store
        // reports from here on, not its construction.
        VX::Platform::SetDebugOutput(m_output);
    }
    // The debug output is set for the whole process. It is taken back before the members are
    // destroyed, so later tests do not write into this capture.
    ~IniFileManagerTest() override { VX::Platform::SetDebugOutput(nullptr); }

    // The version is fixed at 1.0.0, which appears in the files as the key 1_0_0. EXPECT is used
    // because ASSERT cannot stand in a function that returns a value; after a failure the test
    // therefore goes on with whatever handle it got.
    IniFileHandle Open(const std::string& path, const char* application = "Kestrel II Program Editor")
    {
        IniFileHandle handle = 0;
        EXPECT_EQ(m_store->Open(W(path), L"1.0.0", W(application), handle), 0);
        EXPECT_NE(handle, 0u);
        return handle;
    }

    std::string Path(const std::string& name) const { return m_folder.Path() + "/" + name; }

    std::string DebugText() const { return m_output->DebuggerText(); }

    std::vector<std::string> FolderNames() const { return m_folder.Names(); }

    std::shared_ptr<CapturingDebugOutput> m_output;
    TempFolder m_folder;
    // Declared last and so destroyed first, while the folder its documents live in still exists.
    RCPtr<LIniFileManager> m_store = RCPtr<LIniFileManager>::New();
};

TEST_F(IniFileManagerTest, writes_the_program_settings_in_their_layout_at_close_all)
{
    const std::string path = Path("UserSettings.ini");
    const IniFileHandle handle = Open(path);
    EXPECT_EQ(m_store->SetInt(handle, L"CurrentSkinIndex", 1), 0);
    EXPECT_EQ(m_store->SetString(handle, L"PresetLastFolderPath", W("/home/k/Programs \xC3\xA9")), 0);
    // No Save comes before this, so CloseAll itself has to write the changed document. It also
    // ends the handle, as the lookup after the file comparison shows.
    EXPECT_EQ(m_store->CloseAll(), 0);
    EXPECT_EQ(TempFolder::ReadFile(path),
              Frame + "<dict>\n"
                      "\t<key>Application</key><string>Kestrel II Program Editor</string>\n"
                      "\t<key>1_0_0</key><dict>\n"
                      "\t\t<key>CurrentSkinIndex</key><integer>1</integer>\n"
                      "\t\t<key>PresetLastFolderPath</key><string>/home/k/Programs \xC3\xA9</string>\n"
                      "\t</dict>\n"
                      "</dict>\n"
                      "</plist>\n");
    std::int32_t closed = 0;
    EXPECT_EQ(m_store->GetInt(handle, L"CurrentSkinIndex", 0, closed), NoDocument);

    // Read back by a new store, keys in any letter case.
    const IniFileHandle again = Open(path);
    // Starts at -1 while the default passed below is 0, so an output left untouched, a default and
    // the stored 1 can all be told apart.
    std::int32_t index = -1;
    String folder;
    EXPECT_EQ(m_store->GetInt(again, L"currentskinindex", 0, index), 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(m_store->GetString(again, L"PresetLastFolderPath", L"", folder), 0);
    EXPECT_EQ(Utf8(folder), "/home/k/Programs \xC3\xA9");
    EXPECT_TRUE(m_store->KeyExists(again, L"PresetLastFolderPath"));
    EXPECT_FALSE(m_store->KeyExists(again, L"Missing"));
}

TEST_F(IniFileManagerTest, reads_values_by_their_kind)
{
    // The text has neither XML header nor plist element: a bare dictionary is accepted as a
    // document.
    const std::string path = m_folder.WriteFile("values.ini", "<dict><key>1_0_0</key><dict>"
                                                              "<key>text</key><string>abc</string>"
                                                              "<key>real</key><real>2.75</real>"
                                                              "<key>negative</key><real>-2.75</real>"
                                                              "<key>huge</key><real>1e20</real>"
                                                              "<key>yes</key><true/>"
                                                              "<key>number</key><integer>12</integer>"
                                                              "<key>data</key><data>bytes</data>"
                                                              "</dict></dict>");
    const IniFileHandle handle = Open(path);
    // The caller's default stands in for a missing key alone. A value of another kind gives 0 or
    // an empty text instead: "abc" read as an integer is 0, not 77. Reals are cut towards zero, so
    // -2.75 gives -2 and not -3, and 1e20 stops at 2147483647. A data value reads as text, a
    // number does not.
    struct Case
    {
        const wchar_t* key;
        std::int32_t integer;
        const char* text;
    } cases[] = {
        {L"missing", 77, "default"}, {L"text", 0, "abc"},     {L"real", 2, ""},   {L"negative", -2, ""},
        {L"huge", 2147483647, ""},   {L"yes", 1, ""},         {L"number", 12, ""}, {L"data", 0, "bytes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Utf8(c.key));
        // No case expects -1, so an output the call did not write would fail the comparison.
        std::int32_t integer = -1;
        String text;
        EXPECT_EQ(m_store->GetInt(handle, c.key, 77, integer), 0);
        EXPECT_EQ(integer, c.integer);
        EXPECT_EQ(m_store->GetString(handle, c.key, L"default", text), 0);
        EXPECT_EQ(Utf8(text), c.text);
    }
}

TEST_F(IniFileManagerTest, an_unknown_handle_gives_no_document_and_the_defaults)
{
    const IniFileHandle handle = Open(Path("a.ini"));
    // Closing gives a handle that was once valid. The loop thus covers zero, a closed handle, and
    // a number that has not been given out yet.
    ASSERT_EQ(m_store->Close(handle, false), 0);
    for (const IniFileHandle unknown : {IniFileHandle(0), handle, handle + 1})
    {
        // Both outputs start with something other than the expected result, which proves that a
        // failing getter still overwrites them: with the caller's default where it takes one,
        // otherwise with an empty text or 0.
        std::int32_t value = 5;
        String text = L"x";
        EXPECT_EQ(m_store->GetInt(unknown, L"k", 9, value), NoDocument);
        EXPECT_EQ(value, 9);
        EXPECT_EQ(m_store->GetString(unknown, L"k", L"d", text), NoDocument);
        EXPECT_EQ(Utf8(text), "d");
        EXPECT_EQ(m_store->GetArrayString(unknown, L"k", 0, text), NoDocument);
        EXPECT_TRUE(text.IsEmpty());
        EXPECT_EQ(m_store->GetChildCount(unknown, L"k", value), NoDocument);
        EXPECT_EQ(value, 0);
        EXPECT_FALSE(m_store->KeyExists(unknown, L""));
        EXPECT_EQ(m_store->SetInt(unknown, L"k", 1), NoDocument);
        EXPECT_EQ(m_store->SetString(unknown, L"k", L"v"), NoDocument);
        EXPECT_EQ(m_store->SetArrayCount(unknown, L"k", 1), NoDocument);
        EXPECT_EQ(m_store->RemoveArrayItem(unknown, L"k", 0), NoDocument);
        EXPECT_EQ(m_store->Save(unknown), NoDocument);
        // Asking for a save makes no difference here: with no document behind the handle, the
        // result is NoDocument and not Failed.
        EXPECT_EQ(m_store->Close(unknown, true), NoDocument);
    }
}

TEST_F(IniFileManagerTest, handles_are_sequential_and_never_given_twice)
{
    const IniFileHandle first = Open(Path("one.ini"));
    const IniFileHandle second = Open(Path("two.ini"));
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    // The same path is the same document; another letter case is another one.
    EXPECT_EQ(Open(Path("one.ini")), first);
    // Gets 3 although this is the fourth call to Open, because opening one.ini again used up no
    // number.
    const IniFileHandle upper = Open(Path("ONE.ini"));
    EXPECT_EQ(upper, 3u);

    ASSERT_EQ(m_store->Close(first, false), 0);
    // The path was opened twice and closed once, and the document is already gone. Opens are not
    // counted, so one Close ends the handle for everybody who holds it.
    EXPECT_EQ(m_store->Close(first, false), NoDocument);
    EXPECT_EQ(Open(Path("one.ini")), 4u);
    EXPECT_EQ(m_store->CloseAll(), 0);
    // CloseAll does not restart the numbering. An old handle kept by a caller can therefore not
    // come to mean a different document.
    EXPECT_EQ(Open(Path("two.ini")), 5u);
}

TEST_F(IniFileManagerTest, writes_only_changed_documents)
{
    const std::string path = Path("UserSettings.ini");
    const IniFileHandle handle = Open(path);
    // Saving an unchanged document succeeds without writing, so a program that merely reads its
    // settings creates no file.
    EXPECT_EQ(m_store->Save(handle), 0);
    EXPECT_EQ(m_store->CloseAll(), 0);
    EXPECT_EQ(VX::Platform::GetPathKind(path), VX::Platform::PathKind::Missing);

    // Storing the value it already has still counts as a change.
    const std::string stored = m_folder.WriteFile("stored.ini", "<dict><key>1_0_0</key><dict><key>CurrentSkinIndex</key>"
                                                                "<integer>3</integer></dict></dict>");
    const IniFileHandle again = Open(stored);
    EXPECT_EQ(m_store->SetInt(again, L"CurrentSkinIndex", 3), 0);
    EXPECT_EQ(m_store->CloseAll(), 0);
    // The file was stored without the header. Finding it at position 0 proves that the document
    // was written again, although the value 3 is the same before and after.
    EXPECT_EQ(TempFolder::ReadFile(stored).rfind(Frame, 0), 0u);
}

TEST_F(IniFileManagerTest, a_broken_file_opens_as_the_default_document_and_is_moved_aside_at_the_first_save)
{
    // Cut off inside the closing tag, after the 3 has been read in full. The test expects 0 for
    // this key, so nothing from a half-read file may leak into the document.
    const std::string broken = "<dict><key>1_0_0</key><dict><key>CurrentSkinIndex</key><integer>3</integ";
    const std::string path = m_folder.WriteFile("UserSettings.ini", broken);
    // The name is stored as given, markup characters included.
    const IniFileHandle handle = Open(path, "Kestrel <II> & \"Co\"");
    EXPECT_NE(DebugText().find(path + ":1: "), std::string::npos) << DebugText();

    std::int32_t index = -1;
    EXPECT_EQ(m_store->GetInt(handle, L"CurrentSkinIndex", 0, index), 0);
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(m_store->KeyExists(handle, L""));

    // The document is open with defaults but has no change, so even a saving Close leaves the
    // damaged file where it is. The move aside waits for a save that has something to write.
    EXPECT_EQ(m_store->Close(handle, true), 0);
    EXPECT_EQ(TempFolder::ReadFile(path), broken) << "nothing changed, nothing written";

    const IniFileHandle again = Open(path, "Kestrel <II> & \"Co\"");
    EXPECT_EQ(m_store->SetInt(again, L"CurrentSkinIndex", 2), 0);
    EXPECT_EQ(m_store->Close(again, true), 0);
    // The old bytes must survive exactly under the new name, since they may be the user's last
    // copy of the settings.
    EXPECT_EQ(TempFolder::ReadFile(path + ".damaged"), broken);
    EXPECT_EQ(TempFolder::ReadFile(path),
              Frame + "<dict>\n"
                      "\t<key>Application</key><string>Kestrel &lt;II&gt; &amp; &quot;Co&quot;</string>\n"
                      "\t<key>1_0_0</key><dict>\n"
                      "\t\t<key>CurrentSkinIndex</key><integer>2</integer>\n"
                      "\t</dict>\n"
                      "</dict>\n"
                      "</plist>\n");
}

TEST_F(IniFileManagerTest, an_unreadable_document_is_kept_aside_and_named_before_defaults_are_saved)
{
    // The first byte is zero, so the length has to come from sizeof, less one for the terminator.
    // Built from the bare pointer, the string would be empty and would be taken for the folder
    // case below.
    static constexpr char kGarbage[] = "\x00\xff\xfe\x01 not a document \x7f";
    const struct
    {
        const char* what;
        // The oversized case is well-formed XML of 1048576 spaces plus 13 bytes of tags, so size
        // is the reason it is refused.
        std::string bytes; // empty: a folder in its place
    } cases[] = {
        {"cut short", "<dict><key>1_0_0</key><dict><key>CurrentSkinIndex</key><integer>3</int"},
        {"garbage", std::string(kGarbage, sizeof kGarbage - 1)},
        {"over the limit", "<dict>" + std::string(1u << 20, ' ') + "</dict>"},
        {"a folder in its place", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = Path(std::string(c.what) + ".ini");
        if (c.bytes.empty())
        {
            // A file inside the folder shows afterwards that the folder was moved whole, not
            // emptied or replaced.
            ASSERT_TRUE(VX::Platform::MakeFolder(path));
            m_folder.WriteFile(std::string(c.what) + ".ini/inside", "kept");
        }
        else
            m_folder.WriteFile(std::string(c.what) + ".ini", c.bytes);
        const IniFileHandle handle = Open(path);
        EXPECT_EQ(m_store->SetInt(handle, L"CurrentSkinIndex", 2), 0);
        ::testing::internal::CaptureStderr();
        // The capture begins after Open and SetInt, so the single line counted below comes from
        // the save.
        EXPECT_EQ(m_store->Save(handle), 0);
        const std::string message = ::testing::internal::GetCapturedStderr();

        if (c.bytes.empty())
            EXPECT_EQ(TempFolder::ReadFile(path + ".damaged/inside"), "kept");
        else
            EXPECT_EQ(TempFolder::ReadFile(path + ".damaged"), c.bytes);
        EXPECT_NE(TempFolder::ReadFile(path).find("<integer>2</integer>"), std::string::npos);
        // Counting line ends makes sure that the user gets one message for each document, not one
        // for each step of the move.
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_NE(message.find(path + " could not be read"), std::string::npos) << message;
        EXPECT_NE(message.find("moved to " + path + ".damaged"), std::string::npos) << message;
    }
}

TEST_F(IniFileManagerTest, a_document_that_cannot_be_moved_aside_is_never_written_over)
{
    const std::string broken = "<dict><key>1_0_0</key><dict><key>Current";
    const std::string path = m_folder.WriteFile("UserSettings.ini", broken);
    const IniFileHandle handle = Open(path);
    EXPECT_EQ(m_store->SetInt(handle, L"CurrentSkinIndex", 2), 0);
    // Lives outside the block so that renaming works again and standard error is restored before
    // the checks run.
    std::string message;
    {
        const VX::Platform::Testing::RenameRefusal refusal;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(m_store->Save(handle), Failed);
        // The second attempt must fail as well, but without repeating the message: the exact text
        // expected below is one line for two saves and a CloseAll.
        EXPECT_EQ(m_store->Save(handle), Failed);
        // CloseAll returns 0 even though this document could not be written, unlike Close with
        // saving, which passes the failure on.
        EXPECT_EQ(m_store->CloseAll(), 0);
        message = ::testing::internal::GetCapturedStderr();
    }

    EXPECT_EQ(TempFolder::ReadFile(path), broken);
    // The folder holds just the original file, so the refused save left neither a temporary nor a
    // .damaged copy behind.
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"UserSettings.ini"}));
    EXPECT_EQ(message, path + " could not be read (XML Load Error \"no element found\" line 1) nor moved to " + path +
                           ".damaged (Permission denied); it is left as it is and nothing is saved over it\n");
}

TEST_F(IniFileManagerTest, what_an_interrupted_save_left_is_removed_when_the_document_is_opened)
{
    const std::string path = m_folder.WriteFile("UserSettings.ini", "<dict><key>A</key><integer>1</integer></dict>");
    // Two names fit the pattern and must go: a1B2c3 and XyZ9QQ. The others each miss it in one
    // way: backup has letters alone, 202612 digits alone, a1B2c is a character short, damaged is
    // one too long, and the last belongs to another document.
    for (const char* name : {"UserSettings.ini.a1B2c3", "UserSettings.ini.XyZ9QQ", "UserSettings.ini.backup",
                             "UserSettings.ini.202612", "UserSettings.ini.a1B2c", "UserSettings.ini.damaged",
                             "Other.ini.a1B2c3"})
        m_folder.WriteFile(name, "x");
    // The name fits the pattern, so being a folder is all that keeps it.
    ASSERT_TRUE(VX::Platform::MakeFolder(Path("UserSettings.ini.Q1w2E3")));
    (void)Open(path);
    // Only six mixed letters and digits are a temporary's name; a folder is never one.
    EXPECT_EQ(FolderNames(),
              (std::vector<std::string>{"Other.ini.a1B2c3", "UserSettings.ini", "UserSettings.ini.202612",
                                        "UserSettings.ini.Q1w2E3", "UserSettings.ini.a1B2c", "UserSettings.ini.backup",
                                        "UserSettings.ini.damaged"}));
}

TEST_F(IniFileManagerTest, a_failed_save_keeps_the_change_for_the_next_save)
{
    const std::string folder = Path("later");
    const std::string path = folder + "/UserSettings.ini";
    const IniFileHandle handle = Open(path);
    ASSERT_EQ(m_store->SetInt(handle, L"CurrentSkinIndex", 4), 0);
    // The folder does not exist yet, and saving does not create it.
    EXPECT_EQ(m_store->Save(handle), Failed);
    // Failing again is the point. Had the first attempt cleared the change mark, this call would
    // return 0 as it does for an unchanged document, and the setting would be lost.
    EXPECT_EQ(m_store->Save(handle), Failed);
    EXPECT_NE(DebugText().find("Settings not saved"), std::string::npos);

    ASSERT_TRUE(VX::Platform::MakeFolder(folder));
    EXPECT_EQ(m_store->Save(handle), 0);
    EXPECT_NE(TempFolder::ReadFile(path).find("<integer>4</integer>"), std::string::npos);

    // Close with saving reports the failure and closes all the same.
    const std::string blocked = m_folder.WriteFile("blocked", "a file where a folder should be");
    const IniFileHandle other = Open(blocked + "/UserSettings.ini");
    ASSERT_EQ(m_store->SetInt(other, L"x", 1), 0);
    EXPECT_EQ(m_store->Close(other, true), Failed);
    // The handle is gone although the save failed, so the change cannot be tried again. A caller
    // who needs that should call Save first and close afterwards.
    EXPECT_EQ(m_store->Save(other), NoDocument);
    EXPECT_EQ(TempFolder::ReadFile(blocked), "a file where a folder should be");
}

TEST_F(IniFileManagerTest, a_save_cut_off_at_any_point_leaves_the_old_file_whole)
{
    const std::string path = Path("UserSettings.ini");
    const IniFileHandle handle = Open(path);
    ASSERT_EQ(m_store->SetString(handle, L"PresetLastFolderPath", W(std::string(3000, 'p'))), 0);
    ASSERT_EQ(m_store->Save(handle), 0);
    const std::string old = TempFolder::ReadFile(path);
    // Left unsaved on purpose: the file holds 3000 p while memory holds 5000 q, so any mixture of
    // the two would show.
    ASSERT_EQ(m_store->SetString(handle, L"PresetLastFolderPath", W(std::string(5000, 'q'))), 0);

    // The file size limit makes the system refuse a write past it, as a full disk would.
    for (const rlim_t limit : {rlim_t(0), rlim_t(1), rlim_t(2000), rlim_t(4096), rlim_t(5100)})
    {
        SCOPED_TRACE(limit);
        // The limit applies to a whole process and a lowered hard limit cannot normally be raised
        // again, so a child takes it on. The child also has its own copy of the document, which
        // leaves the parent's change pending.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // The default action of this signal would end the child. Ignored, the write returns an
            // error that the store has to handle.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit cap{limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &cap) != 0)
                _exit(90);
            const VXRESULT first = m_store->Save(handle);
            const VXRESULT second = m_store->Save(handle);
            // Leaves without running the fixture's destructors, which would otherwise act on the
            // folder the parent still uses. Code 90 means the limit could not be set, 91 that a
            // save did not report failure.
            _exit(first == Failed && second == Failed ? 0 : 91);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(TempFolder::ReadFile(path), old);
        // A listing with one name shows that the failed saves also removed their temporaries.
        EXPECT_EQ(FolderNames(), std::vector<std::string>{"UserSettings.ini"});
    }

    // The children failed in their own memory, so here the change is still marked and the full
    // text is written at last.
    EXPECT_EQ(m_store->Save(handle), 0);
    EXPECT_NE(TempFolder::ReadFile(path).find(std::string(5000, 'q')), std::string::npos);
}

TEST_F(IniFileManagerTest, keeps_arrays_of_strings)
{
    const IniFileHandle handle = Open(Path("arrays.ini"));
    std::int32_t count = -1;
    String text;
    // A missing key is an error for arrays, not an array of length 0.
    EXPECT_EQ(m_store->GetArrayCount(handle, L"list", count), Failed);

    // Index 3 on a missing key makes four string entries.
    EXPECT_EQ(m_store->SetArrayString(handle, L"list", 3, L"four"), 0);
    EXPECT_EQ(m_store->GetArrayCount(handle, L"list", count), 0);
    EXPECT_EQ(count, 4);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m_store->GetArrayString(handle, L"list", i, text), 0);
        EXPECT_TRUE(text.IsEmpty());
    }
    EXPECT_EQ(m_store->GetArrayString(handle, L"list", 3, text), 0);
    EXPECT_EQ(Utf8(text), "four");
    EXPECT_EQ(m_store->GetArrayString(handle, L"list", 4, text), Failed);
    EXPECT_EQ(m_store->SetArrayString(handle, L"list", -1, L"x"), Failed);

    // The list is now "one", "", "", "four". Removing index 1 moves the rest down, so "four" lands
    // at index 2 and index 3 no longer exists.
    EXPECT_EQ(m_store->SetArrayString(handle, L"list", 0, L"one"), 0);
    EXPECT_EQ(m_store->RemoveArrayItem(handle, L"list", 1), 0);
    EXPECT_EQ(m_store->RemoveArrayItem(handle, L"list", 3), Failed);
    EXPECT_EQ(m_store->GetArrayString(handle, L"list", 2, text), 0);
    EXPECT_EQ(Utf8(text), "four");

    EXPECT_EQ(m_store->SetArrayCount(handle, L"list", 1), 0);
    EXPECT_EQ(m_store->GetArrayCount(handle, L"list", count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(m_store->SetArrayCount(handle, L"list", -2), Failed);
    // A count this large is refused outright instead of allocating two billion entries. The file
    // compared at the end shows that the refused counts left the list alone.
    EXPECT_EQ(m_store->SetArrayCount(handle, L"list", 2000000000), Failed);

    // An integer in the way becomes an array.
    ASSERT_EQ(m_store->SetInt(handle, L"number", 5), 0);
    // Reading does not convert: the integer stays an integer until a call that sets an array size
    // replaces it.
    EXPECT_EQ(m_store->GetArrayCount(handle, L"number", count), Failed);
    EXPECT_EQ(m_store->SetArrayCount(handle, L"number", 2), 0);
    EXPECT_EQ(m_store->GetArrayCount(handle, L"number", count), 0);
    EXPECT_EQ(count, 2);

    // Children of the prefix dictionary, by key.
    EXPECT_EQ(m_store->GetChildCount(handle, L"", count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(m_store->GetChildString(handle, L"", 1, text), 0);
    EXPECT_EQ(Utf8(text), "number");
    EXPECT_EQ(m_store->GetChildString(handle, L"", 2, text), Failed);
    EXPECT_EQ(m_store->GetChildCount(handle, L"missing", count), Failed);

    EXPECT_EQ(m_store->CloseAll(), 0);
    EXPECT_EQ(TempFolder::ReadFile(Path("arrays.ini")),
              Frame + "<dict>\n"
                      "\t<key>Application</key><string>Kestrel II Program Editor</string>\n"
                      "\t<key>1_0_0</key><dict>\n"
                      "\t\t<key>list</key><array>\n"
                      "\t\t\t<string>one</string>\n"
                      "\t\t</array>\n"
                      "\t\t<key>number</key><array>\n"
                      "\t\t\t<string></string>\n"
                      "\t\t\t<string></string>\n"
                      "\t\t</array>\n"
                      "\t</dict>\n"
                      "</dict>\n"
                      "</plist>\n");
}

} // namespace
