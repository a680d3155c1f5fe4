#pragma once
// The font files of the system, by family: one record per family name found in the 'name'
// tables of the TrueType files and collections of the fonts folders, with the file of each of
// its four styles. A font maps to a file id (family index x 4 + style), which the FreeType
// text path uses as its face id. UI thread only; the registries are not locked.

#include "framework/containers/RCPtrArray.h"
#include "framework/containers/RCPtrMap.h"
#include "framework/core/RefCountedObject.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/render/Font.h"

#include <cstdint>
#include <vector>

namespace VX
{

class LFontFileInfo : public virtual LRefCountedObject
{
public:
    enum Slot : std::int32_t
    {
        RegularSlot = 0,
        BoldSlot = 1,
        ItalicSlot = 2,
        BoldItalicSlot = 3,
    };

    // Empties both registries and indexes the fonts folders again (file ids handed out before
    // may then name other families). E_FAIL when none of the folders exists; damaged files are
    // skipped.
    static VXRESULT ScanFontFolder();
    // Tests: the folders scanned instead of the system's (an empty list restores them).
    static void SetFontFolders(const std::vector<String>& folders);
    // Registers the faces of one file as the scan does. False when the file cannot be read or
    // its header is damaged; a damaged face registers nothing, the file's other faces do.
    static bool AddFontFile(const String& path);

    // A new record whose index is the current list length, appended to the family list.
    static RCPtr<LFontFileInfo> AddFamily();
    // The file id of a font. Falls back to the family the font system resolves the face name to
    // (the metric-compatible face of a Windows core font), then to the system font; throws the
    // runtime error when none is known.
    static std::int32_t GetFileID(const ConstRCPtr<LFont>& font);
    // The path of style (fileId & 3) of family (fileId >> 2); the empty string for a negative
    // id or a family index past the list.
    static const String& GetFilePath(std::int32_t fileId);

    // Empties the font map and the family list.
    static void ClearRegistries();
    static RCPtrArray<LFontFileInfo, 1, 0>& GetFamilyList();
    static RCPtrMap<LFont, LFontFileInfo, 8>& GetFontMap();

    const String& GetFamilyName() const { return m_familyName; }
    void SetFamilyName(const String& name) { m_familyName = name; }
    // Empty when the slot is unknown; slot is taken & 3.
    const String& GetFile(std::int32_t slot) const { return m_files[slot & 3]; }
    void SetFile(std::int32_t slot, const String& path) { m_files[slot & 3] = path; }
    std::int32_t GetIndex() const { return m_index; }

protected:
    explicit LFontFileInfo(std::int32_t index) : m_index(index) {}

private:
    String m_familyName;
    String m_files[4]; // regular, bold, italic, bold italic
    std::int32_t m_index;
};

namespace detail
{

// The bytes of a font file, read at offsets.
class IFontBytes
{
public:
    virtual ~IFontBytes() = default;
    virtual std::uint64_t GetSize() const = 0;
    // False unless all count bytes were read.
    virtual bool ReadAt(std::uint64_t offset, void* out, std::uint32_t count) = 0;
};

struct FontFaceName
{
    String family;
    String style; // lower-cased
};

// The family and style pairs of every face of a TrueType file or collection, read from the
// English names of the 'name' tables. Every count, offset and length is checked against the
// file's size: a face whose tables do not fit gives nothing. False when the file's header is
// damaged.
bool ReadFontFaceNames(IFontBytes& bytes, std::vector<FontFaceName>& names);

} // namespace detail

} // namespace VX
