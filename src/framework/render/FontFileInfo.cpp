/*
 * Finds font files and answers which file belongs to a given font. ScanFontFolder walks the
 * folders and gives each path to AddFontFile, which reads family and style names out of the file's
 * own tables and registers the path in one of a family's four slots. GetFileID later resolves a
 * font to a family and slot and packs both into one number, which GetFilePath unpacks. A scan has
 * to come first, because GetFileID throws when it finds no family, and ids from before a new scan
 * no longer hold.
 */
#include "framework/render/FontFileInfo.h"

#include "framework/core/Exception.h"
#include "framework/core/File.h"
#include "framework/render/ApplicationServices.h"
#include "platform/Files.h"
#include "platform/TextFonts.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <strings.h>

namespace VX
{

namespace
{

// While this list is empty, ScanFontFolder uses the platform's folders. A change takes effect at
// the next scan.
std::vector<String>& TestFolders()
{
    static auto* folders = new std::vector<String>;
    return *folders;
}

std::uint32_t ReadBig32(const unsigned char* p)
{
    // Font files store the high byte first: 00 01 00 00 gives 65536. Each byte is widened before
    // its shift so that a high byte of 0x80 or more does not run into the sign bit of an int.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint16_t ReadBig16(const unsigned char* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

// Whether [offset, offset + length) lies inside the file.
bool Fits(const detail::IFontBytes& bytes, std::uint64_t offset, std::uint64_t length)
{
    // The subtraction avoids offset + length, which could wrap for large values. In a file of 100
    // bytes, offset 90 fits with length 10 but not with 11.
    const std::uint64_t size = bytes.GetSize();
    return offset <= size && length <= size - offset;
}

// Platform 1 text is converted as UTF-8 and other text as 16-bit units, high byte first. The
// caller has already checked that the range lies inside the file. A length of 0 skips the read and
// gives empty text.
bool ReadText(detail::IFontBytes& bytes, std::uint16_t platform, std::uint64_t at, std::uint16_t length, String& out)
{
    std::vector<unsigned char> raw(length);
    if (length != 0 && !bytes.ReadAt(at, raw.data(), length))
        return false;
    out.Empty();
    if (platform == 1)
    {
        // Names that are not valid UTF-8 keep what converted before the fault.
        raw.push_back(0);
        out.AssignFromUtf8(reinterpret_cast<const char*>(raw.data()), length);
        return true;
    }
    std::vector<wchar_t> units;
    units.reserve(length / 2 + 1u);
    // An odd last byte is dropped: a length of 5 reads the units at 0 and 2 and stops.
    for (std::uint32_t i = 0; i + 1 < length; i += 2)
        units.push_back(static_cast<wchar_t>(ReadBig16(&raw[i])));
    // A zero unit ends the text as it would end a wide string anyway.
    units.push_back(0);
    out = String(units.data());
    return true;
}

// The pairs of one face's 'name' table at offset tableAt; false when it does not fit the file.
bool ReadNameTable(detail::IFontBytes& bytes, std::uint64_t tableAt, std::vector<detail::FontFaceName>& pairs)
{
    unsigned char header[6];
    if (!Fits(bytes, tableAt, 6) || !bytes.ReadAt(tableAt, header, 6))
        return false;
    const std::uint16_t count = ReadBig16(header + 2);
    const std::uint16_t stringOffset = ReadBig16(header + 4);
    // The record count comes from the file, so it is checked against the file's size before a
    // buffer is made from it.
    if (!Fits(bytes, tableAt + 6, std::uint64_t(count) * 12))
        return false;
    std::vector<unsigned char> records(std::size_t(count) * 12);
    if (count != 0 && !bytes.ReadAt(tableAt + 6, records.data(), static_cast<std::uint32_t>(records.size())))
        return false;

    // Each table starts with nothing pending: a family left over from another face never pairs
    // with this face's style.
    String family, style;
    for (std::uint32_t r = 0; r < count; ++r)
    {
        const unsigned char* record = &records[std::size_t(r) * 12];
        const std::uint16_t platform = ReadBig16(record);
        const std::uint16_t language = ReadBig16(record + 4);
        const std::uint16_t nameId = ReadBig16(record + 6);
        const std::uint16_t length = ReadBig16(record + 8);
        const std::uint16_t offset = ReadBig16(record + 10);
        // Language 0 on platform 1 and 0x0409 on platform 3 both mean English; names in other
        // languages are passed over. Name 1 is the family and name 2 the style.
        const bool english = (platform == 1 && language == 0) || (platform == 3 && language == 0x0409);
        if (!english || (nameId != 1 && nameId != 2))
            continue;
        // A name's offset counts from the table's string area, not from the start of the file. The
        // sum is made in 64 bits, so it cannot wrap.
        const std::uint64_t at = tableAt + stringOffset + offset;
        // One bad English family or style record fails the whole face. ReadFontFaceNames then
        // drops the pairs this face had already gathered.
        if (!Fits(bytes, at, length))
            return false;
        String text;
        if (!ReadText(bytes, platform, at, length, text))
            return false;
        if (text.IsEmpty())
            continue;
        if (nameId == 1)
        {
            // The first non-empty family is kept until a style completes the pair; further
            // families met before that are ignored. The style below follows the same rule.
            if (!family.IsEmpty())
                continue;
            family = text;
        }
        else
        {
            if (!style.IsEmpty())
                continue;
            // Register compares styles with lower-case words, so "Bold Italic" has to become "bold
            // italic" here.
            style = text.ToLower();
        }
        // The two halves may come in either order. Clearing both lets a face give several pairs:
        // names listed as family and style for platform 1, then again for platform 3, give two.
        if (!family.IsEmpty() && !style.IsEmpty())
        {
            pairs.push_back({family, style});
            family.Empty();
            style.Empty();
        }
    }
    return true;
}

// The pairs of the face whose offset table is at faceAt; false when the face is damaged.
bool ReadFace(detail::IFontBytes& bytes, std::uint64_t faceAt, std::vector<detail::FontFaceName>& pairs)
{
    unsigned char offsetTable[12];
    if (!Fits(bytes, faceAt, 12) || !bytes.ReadAt(faceAt, offsetTable, 12))
        return false;
    const std::uint16_t tableCount = ReadBig16(offsetTable + 4);
    // The directory holds 16 bytes for each table: the tag at 0, the offset at 8 and the length at
    // 12.
    if (!Fits(bytes, faceAt + 12, std::uint64_t(tableCount) * 16))
        return false;
    std::vector<unsigned char> directory(std::size_t(tableCount) * 16);
    if (tableCount != 0 &&
        !bytes.ReadAt(faceAt + 12, directory.data(), static_cast<std::uint32_t>(directory.size())))
        return false;
    for (std::uint32_t t = 0; t < tableCount; ++t)
    {
        const unsigned char* record = &directory[std::size_t(t) * 16];
        // A record whose tag starts with a zero byte ends the directory early, without failing the
        // face.
        if (record[0] == 0)
            break;
        char tag[5] = {};
        // The tag is lowered by hand, so a directory that spells it "NAME" still matches.
        for (int i = 0; i < 4; ++i)
            tag[i] = static_cast<char>(record[i] >= 'A' && record[i] <= 'Z' ? record[i] - 'A' + 'a' : record[i]);
        if (std::string(tag) != "name")
            continue;
        // Table offsets count from the start of the file even for a face inside a collection, so
        // faceAt is not added.
        const std::uint32_t offset = ReadBig32(record + 8);
        const std::uint32_t length = ReadBig32(record + 12);
        if (!Fits(bytes, offset, length))
            return false;
        return ReadNameTable(bytes, offset, pairs);
    }
    // A face without a name table is not treated as damaged; it just adds no pairs.
    return true;
}

// Gives the table readers access to an open File. It holds a reference, so the File must outlive
// it, and it takes the size once, when constructed.
class FileBytes : public detail::IFontBytes
{
public:
    explicit FileBytes(File& file) : m_file(file), m_size(static_cast<std::uint64_t>(file.GetLength())) {}
    std::uint64_t GetSize() const override { return m_size; }
    bool ReadAt(std::uint64_t offset, void* out, std::uint32_t count) override
    {
        // File::Read takes a signed 64-bit position, and a larger offset would turn negative in
        // the cast.
        if (offset > 0x7FFFFFFFFFFFFFFFull)
            return false;
        auto* target = static_cast<unsigned char*>(out);
        std::uint32_t done = 0;
        // A read may come back short before the end of the file: go on until it gives nothing.
        while (done < count)
        {
            const int got = m_file.Read(target + done, count - done, static_cast<std::int64_t>(offset + done));
            // Running out before count bytes is a failure, so true means the whole buffer was
            // filled.
            if (got <= 0)
                return false;
            done += static_cast<std::uint32_t>(got);
        }
        return true;
    }

private:
    File& m_file;
    std::uint64_t m_size;
};

bool HasExtension(const std::string& name, const char* extension)
{
    const std::size_t length = std::strlen(extension);
    // The name must be longer than the extension, so a file called just ".ttf" does not count.
    return name.size() > length && ::strcasecmp(name.c_str() + name.size() - length, extension) == 0;
}

// Every .ttf and .ttc file below folder, each folder once however links reach it.
void CollectFontFiles(const std::string& folder, int depth, std::set<std::string>& visited,
                      std::vector<std::string>& ttf, std::vector<std::string>& ttc)
{
    const std::string canonical = Platform::GetCanonicalPath(folder);
    // Marking the canonical path before going down stops a link that leads back to a parent. The
    // insert is tested last, so a folder refused for its depth stays unmarked and can still be
    // reached by a shorter way.
    if (depth > 32 || canonical.empty() || !visited.insert(canonical).second)
        return;
    std::vector<Platform::FolderEntry> entries;
    // A listing that breaks off still yields what it read.
    Platform::ListFolder(folder, entries);
    // Sorting makes the order of files within a folder, and with it the family indexes,
    // independent of the order the listing gives. Names that differ only in case are settled by
    // the exact comparison.
    std::sort(entries.begin(), entries.end(), [](const Platform::FolderEntry& a, const Platform::FolderEntry& b) {
        const int order = ::strcasecmp(a.name.c_str(), b.name.c_str());
        return order != 0 ? order < 0 : a.name < b.name;
    });
    for (const Platform::FolderEntry& entry : entries)
    {
        const std::string path = folder + "/" + entry.name;
        if (entry.isFolder)
            CollectFontFiles(path, depth + 1, visited, ttf, ttc);
        else if (HasExtension(entry.name, ".ttf"))
            ttf.push_back(path);
        else if (HasExtension(entry.name, ".ttc"))
            ttc.push_back(path);
    }
}

RCPtr<LFontFileInfo> FindFamily(const String& name)
{
    RCPtrArray<LFontFileInfo, 1, 0>& list = LFontFileInfo::GetFamilyList();
    for (std::uint32_t i = list.GetCount(); i-- > 0;)
        if (list.GetAtConst(i) && list.GetAtConst(i)->GetFamilyName() == name)
            return list.GetAt(i);
    return RCPtr<LFontFileInfo>();
}

void Register(const String& family, const String& style, const String& path)
{
    RCPtr<LFontFileInfo> record = FindFamily(family);
    if (!record)
    {
        // AddFamily has already put the record in the list, so the name set next is what lets
        // FindFamily match it for the family's other styles.
        record = LFontFileInfo::AddFamily();
        record->SetFamilyName(family);
    }
    // Many free fonts slant by "Oblique" where others say "Italic"; any other style name
    // (Book, Semibold, Condensed, ...) takes the regular slot.
    std::int32_t slot = LFontFileInfo::RegularSlot;
    if (style == L"bold")
        slot = LFontFileInfo::BoldSlot;
    else if (style == L"italic" || style == L"oblique")
        slot = LFontFileInfo::ItalicSlot;
    else if (style == L"bold italic" || style == L"bold oblique")
        slot = LFontFileInfo::BoldItalicSlot;
    record->SetFile(slot, path);
}

// The family a face name resolves to: the name itself, else the family the system's font
// matching answers for it (never its sans-serif fallback).
RCPtr<LFontFileInfo> FindFamilyForFace(const String& face, std::int32_t style)
{
    RCPtr<LFontFileInfo> found = FindFamily(face);
    if (found || face.IsEmpty())
        return found;
    // The mask keeps bold (1) and italic (2): a bold underlined style, 5, is asked for as 1.
    const Platform::FontFileMatch match = Platform::ResolveFontFace(face.ToNarrow().GetText(), style & 3);
    // A fallback answer counts as no match, which lets GetFileID try the system font instead.
    if (match.isFallback || match.family.empty())
        return found;
    // The matched family may not be among the scanned ones, and then the result is still null.
    return FindFamily(String(match.family.c_str()));
}

} // namespace

namespace detail
{

bool ReadFontFaceNames(IFontBytes& bytes, std::vector<FontFaceName>& names)
{
    unsigned char header[12];
    // Twelve bytes serve both kinds of file: a collection has its face count at byte 8, while a
    // single font starts with the offset table that ReadFace reads again from 0.
    if (!Fits(bytes, 0, 12) || !bytes.ReadAt(0, header, 12))
        return false;
    std::vector<std::uint64_t> faces;
    if (std::memcmp(header, "ttcf", 4) == 0)
    {
        const std::uint32_t count = ReadBig32(header + 8);
        if (!Fits(bytes, 12, std::uint64_t(count) * 4))
            return false;
        std::vector<unsigned char> offsets(std::size_t(count) * 4);
        if (count != 0 && !bytes.ReadAt(12, offsets.data(), static_cast<std::uint32_t>(offsets.size())))
            return false;
        for (std::uint32_t i = 0; i < count; ++i)
            faces.push_back(ReadBig32(&offsets[std::size_t(i) * 4]));
    }
    else
        faces.push_back(0);
    for (std::uint64_t face : faces)
    {
        // Each face gathers into its own list, so a damaged face loses its own names and the
        // others still count. The answer is true even if no face gave a name.
        std::vector<FontFaceName> pairs;
        if (ReadFace(bytes, face, pairs))
            names.insert(names.end(), pairs.begin(), pairs.end());
    }
    return true;
}

} // namespace detail

RCPtrArray<LFontFileInfo, 1, 0>& LFontFileInfo::GetFamilyList()
{
    // Kept to the end of the process, as the fonts that key the map are.
    static auto* list = new RCPtrArray<LFontFileInfo, 1, 0>;
    return *list;
}

// Remembers the family found for a font, so matching by name is not repeated until the registries
// are cleared.
RCPtrMap<LFont, LFontFileInfo, 8>& LFontFileInfo::GetFontMap()
{
    static auto* map = new RCPtrMap<LFont, LFontFileInfo, 8>;
    return *map;
}

// The two go together: a map entry kept after the list is emptied would still name a family whose
// index no longer fits the list.
void LFontFileInfo::ClearRegistries()
{
    GetFontMap().RemoveAll();
    GetFamilyList().RemoveAll();
}

void LFontFileInfo::SetFontFolders(const std::vector<String>& folders)
{
    TestFolders() = folders;
}

RCPtr<LFontFileInfo> LFontFileInfo::AddFamily()
{
    RCPtrArray<LFontFileInfo, 1, 0>& list = GetFamilyList();
    // The count before the add is the position the record is about to take, so the first family
    // gets 0. File ids depend on this match, so records must not be moved or removed singly.
    RCPtr<LFontFileInfo> record(new LFontFileInfo(static_cast<std::int32_t>(list.GetCount())));
    list.Add(record);
    return record;
}

bool LFontFileInfo::AddFontFile(const String& path)
{
    std::vector<detail::FontFaceName> names;
    // The names are gathered in full before the registering below, so a file that fails part way
    // leaves nothing in the registries.
    try
    {
        File file(path, String(), File::ModeRead);
        if (!file.IsOpen())
            return false;
        FileBytes bytes(file);
        if (!detail::ReadFontFaceNames(bytes, names))
            return false;
    }
    catch (const std::exception&)
    {
        // A file the system fails to read is skipped like a damaged one.
        return false;
    }
    // All faces of a collection register the collection's path.
    for (const detail::FontFaceName& name : names)
        Register(name.family, name.style, path);
    return true;
}

VXRESULT LFontFileInfo::ScanFontFolder()
{
    // This happens before the folders are checked, so a scan that answers E_FAIL leaves the
    // registries empty.
    ClearRegistries();
    std::vector<std::string> roots;
    if (TestFolders().empty())
        roots = Platform::GetFontFolders();
    else
        for (const String& folder : TestFolders())
            roots.push_back(folder.ToNarrow().GetText());

    bool anyFolder = false;
    // One set serves all the roots, so a root that lies inside another is not collected twice.
    std::set<std::string> visited;
    std::vector<std::string> ttf, ttc;
    for (const std::string& root : roots)
    {
        if (Platform::GetPathKind(root) != Platform::PathKind::Folder)
            continue;
        // One existing folder is enough for success, even if it holds no fonts.
        anyFolder = true;
        CollectFontFiles(root, 0, visited, ttf, ttc);
    }
    if (!anyFolder)
        return E_FAIL;
    // TrueType files first, collections after them.
    ttf.insert(ttf.end(), ttc.begin(), ttc.end());
    // The result is ignored so that one unreadable file does not end the scan.
    for (const std::string& path : ttf)
        AddFontFile(String(path.c_str()));
    return 0;
}

std::int32_t LFontFileInfo::GetFileID(const ConstRCPtr<LFont>& font)
{
    if (!font)
        Throw<std::runtime_error>("Null Pointer font", "VX::LFontFileInfo::GetFileID", "Renderer/FontRenderer/FontFileInfo",
                                  469);
    RCPtr<LFontFileInfo> family = GetFontMap().GetValue(font);
    if (!family)
    {
        // There are two tries: the font's own face, then the system font's face. If both fail the
        // function throws, and nothing is stored in the map.
        family = FindFamilyForFace(font->GetFaceName(), font->GetStyle());
        if (!family)
        {
            String face;
            float size = 0;
            std::int32_t style = 0;
            // The system font's style helps only to find the family; the slot below still follows
            // the style of the font asked for.
            AppServices::GetSystemFont(face, size, style);
            family = FindFamilyForFace(face, style);
        }
        if (!family)
            Throw<std::runtime_error>("", "VX::LFontFileInfo::GetFileID", "Renderer/FontRenderer/FontFileInfo", 469);
        // A family found through the system font is stored as well, so the next call for this font
        // skips both tries.
        GetFontMap().SetValue(font, family);
    }

    // Underline and strike-out do not choose a file: only the weight and slant bits count.
    static const std::int32_t fallbacks[4][4] = {
        {RegularSlot, BoldSlot, ItalicSlot, BoldItalicSlot},
        {BoldSlot, BoldItalicSlot, RegularSlot, ItalicSlot},
        {ItalicSlot, BoldItalicSlot, RegularSlot, BoldSlot},
        {BoldItalicSlot, BoldSlot, ItalicSlot, RegularSlot},
    };
    const std::int32_t style = font->GetStyle() & 3;
    // An empty slot takes the first filled one in its row. For a bold font in a family with just a
    // regular file, the bold and bold italic slots are tried and found empty, then regular is
    // taken.
    if (family->GetFile(style).IsEmpty())
        for (std::int32_t slot : fallbacks[style])
            if (!family->GetFile(slot).IsEmpty())
            {
                // The path is copied into the empty slot because GetFilePath has no fallback of
                // its own and reads exactly the slot named by the id. Later calls also find the
                // slot filled.
                family->SetFile(style, family->GetFile(slot));
                break;
            }
    // Two low bits hold the slot and the rest the family: index 5 with style 3 gives 23, which
    // GetFilePath splits into 23 >> 2 = 5 and 23 & 3 = 3.
    return family->GetIndex() * 4 + style;
}

const String& LFontFileInfo::GetFilePath(std::int32_t fileId)
{
    const RCPtrArray<LFontFileInfo, 1, 0>& list = GetFamilyList();
    // The sign is tested first, since a negative id would become a huge index in the unsigned
    // cast. An id outside the list gets the shared empty text rather than an error.
    if (fileId < 0 || static_cast<std::uint32_t>(fileId >> 2) >= list.GetCount() || !list.GetAtConst(fileId >> 2))
        return String::GetEmpty();
    return list.GetAtConst(static_cast<std::uint32_t>(fileId >> 2))->GetFile(fileId & 3);
}

} // namespace VX
