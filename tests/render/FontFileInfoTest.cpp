/*
 * Builds small font files byte by byte, writes them to a temporary folder, scans it, and checks
 * which families, style slots and file IDs the font index derives. MakeFace lays out one face,
 * MakeFont and MakeCollection wrap it into whole files, and the fixture points the index at the
 * folder and supplies the system font. The index is static state shared by the tests, so the
 * fixture resets it after each one. Files must be written before the scan, and lookups come after
 * it.
 */
#include "framework/render/ApplicationServices.h"
#include "framework/render/FontFileInfo.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

using VX::ConstRCPtr;
using VX::LFont;
using VX::LFontFileInfo;
using VX::RCPtr;
using VX::String;
using VX::Platform::Testing::TempFolder;

// One entry of a face's name table. The encoding field isn't kept here, since MakeFace derives it
// from the platform: 1 for platform 3, otherwise 0.
struct NameRecord
{
    std::uint16_t platform;
    std::uint16_t language;
    // 1 is the family name and 2 the style name; the index is expected to pass over other ids.
    std::uint16_t nameId;
    std::string text; // UTF-8; platform 3 stores it as big-endian UTF-16
};

// Big-endian UTF-16 of well-formed UTF-8, with surrogate pairs beyond U+FFFF.
std::string Utf16BigEndian(const std::string& utf8)
{
    std::string out;
    auto unit = [&](std::uint32_t u) {
        out += static_cast<char>(u >> 8);
        out += static_cast<char>(u & 0xFF);
    };
    // There is no step in the loop header because a character takes one to four bytes; i moves on
    // by 1 + extra once the lead byte is known.
    for (std::size_t i = 0; i < utf8.size();)
    {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        // The mask strips the length marker from the lead byte: 0x1F, 0x0F or 0x07 for one, two or
        // three further bytes, each of which then adds six bits.
        std::uint32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += 1 + extra;
        if (c > 0xFFFF)
        {
            // U+1D11E minus 0x10000 is 0xD11E; its upper part 0x34 gives 0xD834 and its low ten
            // bits 0x11E give 0xDC00 + 0x11E = 0xDD1E.
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
            unit(c);
    }
    return out;
}

// Overwrites two existing bytes, high byte first, and never grows the string, so the caller must
// have sized it to at least at + 2. Bits above the lowest sixteen are dropped.
void Put16(std::string& out, std::size_t at, std::uint32_t v)
{
    out[at] = static_cast<char>(v >> 8);
    out[at + 1] = static_cast<char>(v);
}

void Put32(std::string& out, std::size_t at, std::uint32_t v)
{
    Put16(out, at, v >> 16);
    Put16(out, at + 2, v & 0xFFFF);
}

// One face at file offset base: offset table, a 'head' record, then the 'name' record and table.
std::string MakeFace(std::size_t base, const std::vector<NameRecord>& names)
{
    // The texts are encoded first, because the records need each one's length and position in
    // bytes as stored: "Bold" takes 4 bytes for platform 1 and 8 for platform 3.
    std::string strings;
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (const NameRecord& n : names)
    {
        spans.emplace_back(strings.size(), 0);
        strings += n.platform == 3 ? Utf16BigEndian(n.text) : n.text;
        spans.back().second = strings.size() - spans.back().first;
    }
    // Table offsets count from the start of the file, even for a face inside a collection, so base
    // is added to the 12-byte header and two 16-byte records.
    const std::size_t nameAt = base + 12 + 2 * 16;
    std::string name(6 + 12 * names.size(), '\0');
    Put16(name, 2, static_cast<std::uint32_t>(names.size()));
    // The string area starts right after the records. This must be read before the strings are
    // appended: with four names it is 6 + 4 * 12 = 54.
    Put16(name, 4, static_cast<std::uint32_t>(name.size()));
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        const std::size_t r = 6 + 12 * i;
        Put16(name, r, names[i].platform);
        Put16(name, r + 2, names[i].platform == 3 ? 1 : 0);
        Put16(name, r + 4, names[i].language);
        Put16(name, r + 6, names[i].nameId);
        // Length comes before offset in a record, and the offset counts from the start of the
        // string area, not of the table.
        Put16(name, r + 8, static_cast<std::uint32_t>(spans[i].second));
        Put16(name, r + 10, static_cast<std::uint32_t>(spans[i].first));
    }
    name += strings;

    std::string face(12 + 2 * 16, '\0');
    Put32(face, 0, 0x00010000);
    Put16(face, 4, 2);
    // The first record is there to be passed over on the way to 'name'. It points at the face's
    // own first 12 bytes, so its range lies inside the file.
    std::memcpy(&face[12], "head", 4);
    Put32(face, 12 + 8, static_cast<std::uint32_t>(base));
    Put32(face, 12 + 12, 12);
    std::memcpy(&face[28], "name", 4);
    // The second record starts at 12 + 16 = 28, with its offset at +8 and its length at +12. The
    // checksum at +4 stays zero.
    Put32(face, 28 + 8, static_cast<std::uint32_t>(nameAt));
    Put32(face, 28 + 12, static_cast<std::uint32_t>(name.size()));
    return face + name;
}

// Gives each name twice, as a platform 1 record in language 0 and a platform 3 record in 0x0409
// (US English), so a reader of either kind finds a full pair.
std::vector<NameRecord> Names(const std::string& family, const std::string& style)
{
    return {{1, 0, 1, family}, {1, 0, 2, style}, {3, 0x0409, 1, family}, {3, 0x0409, 2, style}};
}

std::string MakeFont(const std::string& family, const std::string& style)
{
    return MakeFace(0, Names(family, style));
}

std::string MakeCollection(const std::vector<std::vector<NameRecord>>& faces)
{
    std::string file(12 + 4 * faces.size(), '\0');
    std::memcpy(&file[0], "ttcf", 4);
    Put32(file, 4, 0x00010000);
    Put32(file, 8, static_cast<std::uint32_t>(faces.size()));
    for (std::size_t i = 0; i < faces.size(); ++i)
    {
        // The face's offset is the file size before it is appended, and the same size goes to
        // MakeFace as its base. With two faces the first starts at 12 + 2 * 4 = 20.
        Put32(file, 12 + 4 * i, static_cast<std::uint32_t>(file.size()));
        file += MakeFace(file.size(), faces[i]);
    }
    return file;
}

// Lets a test choose the system font that GetFileID falls back to. The initial face matches no
// family the tests write, so the fallback fails until a test sets systemFace.
class SystemFontServices : public VX::LDefaultApplicationServices
{
public:
    void GetSystemFont(String& face, float& size, std::int32_t& style) override
    {
        face = systemFace;
        size = 9.0f;
        style = 0;
    }
    String systemFace{L"No Such System Face"};
};

class FontFileIndex : public ::testing::Test
{
protected:
    void SetUp() override { LFontFileInfo::SetFontFolders({String(folder.Path().c_str())}); }
    void TearDown() override
    {
        // An empty list brings back the default system folders, and clearing the registries keeps
        // one test's families out of the next.
        LFontFileInfo::SetFontFolders({});
        LFontFileInfo::ClearRegistries();
    }

    // Searches the family list in order and returns the first exact match, or a null pointer if
    // there is none, which the tests use to prove that a family was not registered.
    RCPtr<LFontFileInfo> Family(const wchar_t* name) const
    {
        auto& list = LFontFileInfo::GetFamilyList();
        for (std::uint32_t i = 0; i < list.GetCount(); ++i)
            if (list.GetAtConst(i)->GetFamilyName() == name)
                return list.GetAt(i);
        return RCPtr<LFontFileInfo>();
    }
    String PathOf(const std::string& name) const { return String((folder.Path() + "/" + name).c_str()); }
    static ConstRCPtr<LFont> Font(const wchar_t* face, std::int32_t style)
    {
        return LFont::Get(String(face), 11.0f, style);
    }

    TempFolder folder;
    // Must be declared before scoped, which is built from it: members are constructed in this
    // order and destroyed in reverse, so the services outlive their registration.
    SystemFontServices services;
    VX::AppServices::ScopedServices scoped{services};
};

TEST_F(FontFileIndex, files_and_collection_faces_fill_the_style_slots_of_their_family)
{
    folder.WriteFile("a-regular.ttf", MakeFont("Test Sans", "Regular"));
    folder.WriteFile("b-italic.TTF", MakeFont("Test Sans", "Italic"));
    folder.WriteFile("c-boldoblique.ttf", MakeFont("Test Sans", "Bold Oblique"));
    folder.WriteFile("serif.ttc", MakeCollection({Names("Test Serif", "Regular"), Names("Test Serif", "Bold")}));
    ASSERT_EQ(LFontFileInfo::ScanFontFolder(), 0);

    ASSERT_EQ(LFontFileInfo::GetFamilyList().GetCount(), 2u);
    const RCPtr<LFontFileInfo> sans = Family(L"Test Sans");
    ASSERT_TRUE(sans);
    EXPECT_EQ(sans->GetIndex(), 0) << "files before collections";
    EXPECT_EQ(sans->GetFile(LFontFileInfo::RegularSlot), PathOf("a-regular.ttf"));
    EXPECT_TRUE(sans->GetFile(LFontFileInfo::BoldSlot).IsEmpty());
    EXPECT_EQ(sans->GetFile(LFontFileInfo::ItalicSlot), PathOf("b-italic.TTF"));
    EXPECT_EQ(sans->GetFile(LFontFileInfo::BoldItalicSlot), PathOf("c-boldoblique.ttf"));

    const RCPtr<LFontFileInfo> serif = Family(L"Test Serif");
    ASSERT_TRUE(serif);
    EXPECT_EQ(serif->GetIndex(), 1);
    EXPECT_EQ(serif->GetFile(LFontFileInfo::RegularSlot), PathOf("serif.ttc"));
    EXPECT_EQ(serif->GetFile(LFontFileInfo::BoldSlot), PathOf("serif.ttc"));

    // A file ID is the family index times 4 plus the slot. Serif has index 1 and bold is slot 1,
    // so 5, which GetFilePath splits back into the same two numbers.
    EXPECT_EQ(LFontFileInfo::GetFileID(Font(L"Test Serif", LFont::Bold)), 1 * 4 + 1);
    EXPECT_EQ(LFontFileInfo::GetFilePath(5), PathOf("serif.ttc"));
    EXPECT_TRUE(LFontFileInfo::GetFilePath(-1).IsEmpty());
    // With two families the valid IDs are 0 to 7, so 8 is the first one past the end.
    EXPECT_TRUE(LFontFileInfo::GetFilePath(2 * 4).IsEmpty()) << "family index equal to the list length";
}

TEST_F(FontFileIndex, only_english_family_and_style_names_count_and_other_styles_take_the_regular_slot)
{
    // 0x0809 is British English, and the file has no other records, so nothing in it can register
    // a family.
    folder.WriteFile("british.ttf", MakeFace(0, {{3, 0x0809, 1, "British"}, {3, 0x0809, 2, "Regular"}}));
    // Both files end up in the regular slot, because "Semibold" is not one of the known styles.
    // The check below needs a.ttf to be read before b.ttf.
    folder.WriteFile("a.ttf", MakeFont("Weights", "Regular"));
    folder.WriteFile("b.ttf", MakeFont("Weights", "Semibold"));
    // Names of other ids in between, empty texts and a Macintosh pair are read past.
    folder.WriteFile("mixed.ttf", MakeFace(0, {{1, 0, 1, ""},
                                               {1, 0, 4, "Full Name"},
                                               {1, 0, 1, "Mixed"},
                                               {3, 0x0409, 2, "BOLD"}}));
    ASSERT_EQ(LFontFileInfo::ScanFontFolder(), 0);

    EXPECT_FALSE(Family(L"British"));
    const RCPtr<LFontFileInfo> weights = Family(L"Weights");
    ASSERT_TRUE(weights);
    EXPECT_EQ(weights->GetFile(LFontFileInfo::RegularSlot), PathOf("b.ttf")) << "a later file overwrites";
    const RCPtr<LFontFileInfo> mixed = Family(L"Mixed");
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->GetFile(LFontFileInfo::BoldSlot), PathOf("mixed.ttf")) << "styles are lower-cased";
}

TEST_F(FontFileIndex, a_family_pending_from_one_face_never_pairs_with_the_next_faces_style)
{
    // The first face has a family without a style, the second a style ahead of its family. A
    // family carried over between faces would register Orphan as bold, while Real must still pair
    // with the style that came before it.
    folder.WriteFile("pair.ttc", MakeCollection({{{3, 0x0409, 1, "Orphan"}},
                                                 {{3, 0x0409, 2, "Bold"}, {3, 0x0409, 1, "Real"}}}));
    ASSERT_EQ(LFontFileInfo::ScanFontFolder(), 0);
    EXPECT_FALSE(Family(L"Orphan"));
    ASSERT_TRUE(Family(L"Real"));
    EXPECT_EQ(Family(L"Real")->GetFile(LFontFileInfo::BoldSlot), PathOf("pair.ttc"));
}

TEST_F(FontFileIndex, a_family_name_beyond_the_basic_plane_is_found_by_its_name)
{
    // U+1D11E (musical G clef) and U+1F3B9 (keyboard): one from each kind of record.
    folder.WriteFile("clef.ttf", MakeFace(0, {{3, 0x0409, 1, "Clef \xF0\x9D\x84\x9E"}, {3, 0x0409, 2, "Bold"}}));
    // The platform 1 record stores these UTF-8 bytes as they are, while the clef above goes
    // through Utf16BigEndian, so both decoding paths must end in the same surrogate form.
    folder.WriteFile("keys.ttf", MakeFace(0, {{1, 0, 1, "Keys \xF0\x9F\x8E\xB9"}, {1, 0, 2, "Regular"}}));
    ASSERT_EQ(LFontFileInfo::ScanFontFolder(), 0);

    // The expected names are spelled as two UTF-16 units per character, one in each wchar_t,
    // whatever the width of wchar_t.
    const wchar_t clef[] = {L'C', L'l', L'e', L'f', L' ', 0xD834, 0xDD1E, 0};
    const wchar_t keys[] = {L'K', L'e', L'y', L's', L' ', 0xD83C, 0xDFB9, 0};
    ASSERT_TRUE(Family(clef)) << "the pair read as one character of two units";
    ASSERT_TRUE(Family(keys));
    EXPECT_EQ(LFontFileInfo::GetFilePath(LFontFileInfo::GetFileID(Font(clef, LFont::Bold))), PathOf("clef.ttf"));
    EXPECT_EQ(LFontFileInfo::GetFilePath(LFontFileInfo::GetFileID(Font(keys, 0))), PathOf("keys.ttf"));
}

TEST_F(FontFileIndex, styles_fall_back_in_order_and_fill_the_asked_slot)
{
    folder.WriteFile("bold.ttf", MakeFont("Only Bold", "Bold"));
    folder.WriteFile("italic.ttf", MakeFont("Only Italic", "Italic"));
    ASSERT_EQ(LFontFileInfo::ScanFontFolder(), 0);

    const RCPtr<LFontFileInfo> bold = Family(L"Only Bold");
    // The ID names the slot that was asked for, 0, not the bold slot where the file was found.
    // That works only because the lookup also stores the path in slot 0, as the next two checks
    // show.
    EXPECT_EQ(LFontFileInfo::GetFileID(Font(L"Only Bold", LFont::Regular)), 0);
    EXPECT_EQ(bold->GetFile(LFontFileInfo::RegularSlot), PathOf("bold.ttf"));
    EXPECT_EQ(LFontFileInfo::GetFilePath(0), PathOf("bold.ttf"));

    // Underline and strike-out choose by the weight and slant bits alone.
    const RCPtr<LFontFileInfo> italic = Family(L"Only Italic");
    // Only Italic is the second family, so its IDs start at 4. Underline adds nothing to the slot
    // number: bold with italic is 3, giving 7.
    EXPECT_EQ(LFontFileInfo::GetFileID(Font(L"Only Italic", LFont::Bold | LFont::Italic | LFont::Underline)), 4 + 3);
    EXPECT_EQ(italic->GetFile(LFontFileInfo::BoldItalicSlot), PathOf("italic.ttf"));
    EXPECT_EQ(LFontFileInfo::GetFileID(Font(L"Only Italic", LFont::Bold | LFont::StrikeOut)), 4 + 1);
    EXPECT_EQ(italic->GetFile(LFontFileInfo::BoldSlot), PathOf("italic.ttf")) << "bold italic before regular";
}

TEST_F(FontFileIndex, unknown_faces_take_the_system_font_and_else_throw)
{
    folder.WriteFile("sys.ttf", MakeFont("System Face", "Regular"));
    ASSERT_EQ(LFontFileInfo::ScanFontFolder(), 0);

    // Family names match with case, unlike font faces.
    const ConstRCPtr<LFont> lower = Font(L"system face", 0);
    // A plain try block is used because the message is checked as well as the type; reaching
    // ADD_FAILURE means that nothing was thrown.
    try
    {
        LFontFileInfo::GetFileID(lower);
        ADD_FAILURE() << "no family and no system family";
    }
    catch (const std::runtime_error& error)
    {
        // The whole text is compared, including the path and the number at its end, so any change
        // to the thrown message must be made here too.
        EXPECT_STREQ(error.what(),
                     "Runtime Error : VX::LFontFileInfo::GetFileID : Renderer/FontRenderer/FontFileInfo : Line 469");
    }
    // A failed lookup must leave no entry in the font map, or the retry below could be answered
    // from it.
    EXPECT_FALSE(LFontFileInfo::GetFontMap().GetValue(lower));

    services.systemFace = L"System Face";
    EXPECT_EQ(LFontFileInfo::GetFileID(lower), 0);
    // The entry is kept under the font that was asked for, "system face", although the family it
    // leads to is spelled differently.
    EXPECT_EQ(LFontFileInfo::GetFontMap().GetValue(lower), Family(L"System Face"));
}

TEST_F(FontFileIndex, folders_are_walked_through_links_once_and_only_font_extensions_count)
{
    ASSERT_EQ(::mkdir((folder.Path() + "/sub").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((folder.Path() + "/sub/deep").c_str(), 0700), 0);
    folder.WriteFile("sub/deep/DEEP.TtF", MakeFont("Deep", "Regular"));
    // These two files hold complete fonts, so only their extensions can keep them out of the count
    // of 1 below.
    folder.WriteFile("sub/other.otf", MakeFont("Other", "Regular"));
    folder.WriteFile("sub/notes.txt", MakeFont("Text", "Regular"));
    // A link back up would walk forever if folders were not visited once.
    ASSERT_EQ(::symlink(folder.Path().c_str(), (folder.Path() + "/sub/loop").c_str()), 0);
    ASSERT_EQ(LFontFileInfo::ScanFontFolder(), 0);
    ASSERT_EQ(LFontFileInfo::GetFamilyList().GetCount(), 1u);
    EXPECT_EQ(Family(L"Deep")->GetFile(0), PathOf("sub/deep/DEEP.TtF"));

    // With its only folder missing the scan fails, and it also empties the list: Deep from the
    // earlier scan is gone.
    LFontFileInfo::SetFontFolders({String((folder.Path() + "/missing").c_str())});
    EXPECT_EQ(LFontFileInfo::ScanFontFolder(), E_FAIL);
    EXPECT_EQ(LFontFileInfo::GetFamilyList().GetCount(), 0u);
}

// Damaged files are skipped and the scan goes on with the next one.
TEST_F(FontFileIndex, damaged_files_and_faces_are_skipped)
{
    const std::string good = MakeFont("Damaged", "Regular");
    // Where the name table starts in a single font: 12 + 32 = 44. The cuts and patches below count
    // from here.
    const std::size_t nameAt = 12 + 2 * 16;
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", ""});
    cases.push_back({"header only", good.substr(0, 12)});
    // Byte 30 lies in the second table record, which spans 28 to 43, so 'head' is whole and 'name'
    // is not.
    cases.push_back({"cut in the table records", good.substr(0, 30)});
    cases.push_back({"cut in the name records", good.substr(0, nameAt + 10)});
    // Only the last platform 3 string loses bytes; the platform 1 pair before it is intact.
    // Nothing may register even so: one unreadable record rejects the whole face.
    cases.push_back({"cut in the strings", good.substr(0, good.size() - 3)});
    std::string tables = good;
    Put16(tables, 4, 0xFFFF);
    cases.push_back({"huge table count", tables});
    std::string records = good;
    Put16(records, nameAt + 2, 0xFFFF);
    cases.push_back({"huge name record count", records});
    std::string length = good;
    Put16(length, nameAt + 6 + 8, 0xFFFF);
    cases.push_back({"string past the end", length});
    std::string offset = good;
    // The table is 96 bytes long, so offset plus length in 32 bits would wrap to 0x50 and seem to
    // fit in the file.
    Put32(offset, 28 + 8, 0xFFFFFFF0u);
    cases.push_back({"name table past the end", offset});
    std::string faces = MakeCollection({Names("Damaged", "Regular")});
    // The single face is sound, but the file is far too short for the offsets that this count
    // promises.
    Put32(faces, 8, 0xFFFFFFFFu);
    cases.push_back({"huge face count", faces});

    for (std::size_t i = 0; i < cases.size(); ++i)
        folder.WriteFile("bad" + std::to_string(i) + ".ttf", cases[i].bytes);
    // One collection face points past the end; its sibling still registers.
    std::string partly = MakeCollection({Names("Half", "Regular"), Names("Half", "Bold")});
    // Offset 12 holds the position of the first face, so the regular face is lost and the bold one
    // remains.
    Put32(partly, 12, 0x7FFFFFF0u);
    folder.WriteFile("half.ttc", partly);
    folder.WriteFile("z-good.ttf", MakeFont("Intact", "Regular"));
    ASSERT_EQ(LFontFileInfo::ScanFontFolder(), 0);

    EXPECT_FALSE(Family(L"Damaged")) << "one of the damaged files registered";
    ASSERT_TRUE(Family(L"Intact"));
    ASSERT_TRUE(Family(L"Half"));
    EXPECT_TRUE(Family(L"Half")->GetFile(LFontFileInfo::RegularSlot).IsEmpty());
    EXPECT_EQ(Family(L"Half")->GetFile(LFontFileInfo::BoldSlot), PathOf("half.ttc"));
    // The scan above can't tell which file registered a family, so each is added alone to cleared
    // registries and a failure names its case.
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        LFontFileInfo::ClearRegistries();
        LFontFileInfo::AddFontFile(PathOf("bad" + std::to_string(i) + ".ttf"));
        EXPECT_EQ(LFontFileInfo::GetFamilyList().GetCount(), 0u) << cases[i].what;
    }
    EXPECT_TRUE(LFontFileInfo::AddFontFile(PathOf("z-good.ttf")));
    EXPECT_FALSE(LFontFileInfo::AddFontFile(PathOf("absent.ttf")));
}

TEST_F(FontFileIndex, the_system_folders_hold_the_fonts_the_program_relies_on)
{
    // An empty list selects the system folders, so this test depends on the fonts installed on the
    // machine, down to the DejaVu paths.
    LFontFileInfo::SetFontFolders({});
    ASSERT_EQ(LFontFileInfo::ScanFontFolder(), 0);
    const RCPtr<LFontFileInfo> dejaVu = Family(L"DejaVu Sans");
    ASSERT_TRUE(dejaVu);
    EXPECT_EQ(dejaVu->GetFile(LFontFileInfo::RegularSlot), String(L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    EXPECT_EQ(dejaVu->GetFile(LFontFileInfo::BoldItalicSlot),
              String(L"/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf"));
    const RCPtr<LFontFileInfo> liberation = Family(L"Liberation Sans");
    ASSERT_TRUE(liberation);
    // Slots 0 to 3 are regular, bold, italic and bold italic; the family must have a file for
    // each.
    for (std::int32_t slot = 0; slot < 4; ++slot)
        EXPECT_FALSE(liberation->GetFile(slot).IsEmpty()) << slot;
    // "Arial" is drawn with its metric-compatible face.
    EXPECT_EQ(LFontFileInfo::GetFileID(Font(L"Arial", LFont::Bold)), liberation->GetIndex() * 4 + 1);
}

} // namespace
