#pragma once
// What the skin and string documents define, and the loader that reads them: string tables by
// owner, and (from the skin) colourisers, parts, looks, look lists and one control-descriptor
// tree per skin. The control factory builds on it. Loading runs once on the UI thread, before
// any control exists; afterwards everything here is only read.

#include "framework/core/RefCountedObject.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/skin/SkinDescriptors.h"
#include "framework/skin/StringTable.h"
#include "framework/skin/XMLParser.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace VX
{

// The bytes of one document: a compiled-in resource ("::NAME") or a development file.
class XMLDocumentBytes
{
public:
    const char* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

    // "::" followed by a name finds the "VXXML" resource of that name (upper-cased, "." and " "
    // read as "_"); any other path, and every path when resourceNames is false, is a file.
    // E_FAIL when missing, empty, unreadable or over maxBytes (with why in *reason),
    // E_OUTOFMEMORY when the file's buffer cannot be allocated.
    VXRESULT Read(const String& path, std::size_t maxBytes, String* reason = nullptr, bool resourceNames = true);
    // After a failed Read: there was no document (missing or empty), rather than one that could
    // not be read.
    bool IsAbsent() const { return m_absent; }

private:
    const char* m_data = nullptr;
    std::size_t m_size = 0;
    std::vector<char> m_file;
    bool m_absent = false;
};

// The wide texts of one document load by their UTF-8 bytes: a skin names the same classes,
// controls and looks thousands of times, and equal texts share one buffer.
class XMLTextPool
{
public:
    const String& Get(std::string_view utf8);
    // The pool's own references go; the texts handed out stay.
    void Clear() { m_texts.clear(); }

private:
    struct Hash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_map<std::string, String, Hash, std::equal_to<>> m_texts;
};

// The state one parse needs between elements; meaningful only while a document loads.
struct XMLParseState
{
    bool skipRoot = false;
    bool stringTableMode = false;
    bool insideCreateParam = false;
    StringMap* currentTable = nullptr; // a table of m_tables
    String* currentText = nullptr;     // an entry of currentTable
    String currentId;
    bool insideMatchingLocale = false;
    std::int32_t matchedLocales = 0;
    bool inColorizers = false;
    bool inParts = false;
    bool inLooks = false;
    bool inSkins = false;
    std::string pendingParamText; // text of the open CreateParam, joined from its pieces
    bool pendingParamHasText = false;
};

class LSkinDocuments : public virtual LRefCountedObject, protected IXMLElementHandler
{
public:
    static constexpr const wchar_t* ResourceBase = L"::";
    static constexpr const wchar_t* ApplicationStringsResource = L"APP_STRINGS";
    static constexpr const wchar_t* FrameworkStringsResource = L"FRAMEWORK_STRINGS";
    static constexpr const wchar_t* SkinsResource = L"APP_SKINS";
    static constexpr const wchar_t* ApplicationStringsFile = L"StringTables.xml";
    static constexpr const wchar_t* FrameworkStringsFile = L"FrameworkStrings.xml";
    static constexpr const wchar_t* SkinsFile = L"Skins.xml";
    static constexpr const wchar_t* FrameworkTableKey = L"Framework";

    explicit LSkinDocuments(const String& applicationName);
    ~LSkinDocuments() override;

    // ---- loading
    // The application document in the user's language, else its primary language, else
    // English; then the framework document in the language the first one settled on, else
    // English. A missing or empty document is skipped (S_OK); a malformed one fails (E_FAIL)
    // with a debug line giving the parser's message and line, and so does one that is there but
    // cannot be read (too large, unreadable), with the reason as the last parse error.
    VXRESULT LoadStringTables(const String& applicationDocument, const String& frameworkDocument, std::int32_t lcid);
    // The skin document: E_FAIL when it is missing, empty or malformed, or has a SubControl
    // without Class or Name. What was built before an error stays.
    VXRESULT LoadSkins(const String& document);
    // The application's load: base "::" takes the three compiled-in documents, any other base
    // the three files in that folder. String tables first, then, unless they failed, the skins.
    VXRESULT LoadStringTablesAndSkins(const String& base, std::int32_t lcid);
    // One parse of a whole document into the current mode. E_FAIL when it is empty or malformed
    // or a handler threw; the message and line are kept as the last parse error.
    VXRESULT ParseXML(const void* buffer, std::size_t length);

    // ---- what was loaded
    const String& GetApplicationName() const { return m_applicationName; }
    // The language of the last string-table pass.
    std::int32_t GetLanguage() const { return m_language; }
    // "::" or a folder followed by "/"; the prefix of every image path of the skin.
    const String& GetBaseFolder() const { return m_baseFolder; }
    void SetBaseFolder(const String& base);
    const XMLParseError& GetLastParseError() const { return m_lastParseError; }
    const XMLParseLimits& GetParseLimits() const { return m_limits; }
    void SetParseLimits(const XMLParseLimits& limits) { m_limits = limits; }

    // ---- string tables: each lookup is the caller's own copy; null when the key is unknown
    // Key: the parent's class (the application name without a parent), "|", name.
    RCPtr<LStringTable> GetStringTable(const LControlDescriptor* parent, const String& name) const;
    RCPtr<LStringTable> GetStringTableByKey(const String& key) const;
    // "|" followed by the application name.
    RCPtr<LStringTable> GetRootStringTable() const;
    RCPtr<LStringTable> GetFrameworkStringTable() const;
    std::uint32_t GetStringTableCount() const { return static_cast<std::uint32_t>(m_tables.size()); }

    // ---- the skin: one root descriptor (class "Application") per skin, in document order
    const RCPtrArray<LControlDescriptor, 1, 0>& GetSkinRoots() const { return m_skinRoots; }
    std::int32_t GetCurrentSkinIndex() const { return m_currentSkinIndex; }
    void SetCurrentSkinIndex(std::int32_t index) { m_currentSkinIndex = index; }
    // The root of the current skin, or null.
    RCPtr<LControlDescriptor> GetCurrentSkinRoot() const;
    // Named records of the skin; null when the name is not defined.
    RCPtr<LColorizer> FindColorizer(const String& name) const;
    RCPtr<LVisualPartDescriptor> FindVisualPart(const String& name) const;
    RCPtr<LLookDescriptor> FindLook(const String& name) const;
    RCPtr<LLookList> FindLookList(const String& name) const;

protected:
    // ---- element handling (the parser calls these)
    void XMLStartElement(std::string_view name, const XMLAttributes& attributes) override;
    void XMLEndElement(std::string_view name) override;
    void XMLCharacterData(std::string_view text) override;

    XMLParseState m_state;
    XMLTextPool m_texts;

private:
    // One pass of a string document in one language; true when a Locale of it was met.
    VXRESULT ParseStringPass(const XMLDocumentBytes& document, std::int32_t language, bool& matched);
    void StringStartElement(std::string_view name, const XMLAttributes& attributes);
    void SkinStartElement(std::string_view name, const XMLAttributes& attributes);
    void SkinEndElement(std::string_view name);
    void StartColorizer(const XMLAttributes& attributes);
    void StartPart(const XMLAttributes& attributes);
    void StartLookEntry(const XMLAttributes& attributes);
    void StartClientPart(const XMLAttributes& attributes);
    void StartNonClientPart(const XMLAttributes& attributes);
    void StartTextProperties(const XMLAttributes& attributes);
    void StartLookList(const XMLAttributes& attributes);
    void StartSkin(const XMLAttributes& attributes);
    void StartFontXLat(const XMLAttributes& attributes);
    void StartSubControl(const XMLAttributes& attributes);
    void EndSubControl();
    void ReportParseFailure(const String& document);
    // S_OK with the document read, S_FALSE when there is none; a failure, with the reason in the
    // last parse error, when one is there but cannot be read.
    VXRESULT ReadStringDocument(const String& path, XMLDocumentBytes& document);

    String m_applicationName;
    std::int32_t m_language = 0;
    String m_baseFolder;
    // A table's key as its two halves, so that each control's lookup builds no string.
    struct TableKey
    {
        const wchar_t* owner;
        const wchar_t* name;
    };
    struct TableKeyLess : OrdinalLess
    {
        using is_transparent = void;
        using OrdinalLess::operator();
        bool operator()(const String& a, const TableKey& b) const { return Compare(a, b) < 0; }
        bool operator()(const TableKey& a, const String& b) const { return Compare(b, a) > 0; }
        // The order of a.Compare(owner + "|" + name).
        static std::int32_t Compare(const String& a, const TableKey& b);
    };
    std::map<String, StringMap, TableKeyLess> m_tables;
    XMLParseError m_lastParseError;
    XMLParseLimits m_limits;
    // Set while the documents of a folder load: their paths are files even when the folder's
    // name begins with "::".
    bool m_documentsAreFiles = false;

    RCPtrArray<LControlDescriptor, 1, 0> m_skinRoots;
    std::int32_t m_currentSkinIndex = 0;
    RCPtr<LControlDescriptor> m_currentControl; // the cursor into the control tree
    RCPtr<LLookDescriptor> m_currentLook;
    RCPtr<LLookList> m_currentLookList;
    RCPtr<LStringTable> m_currentCreateParams;
    std::map<String, RCPtr<LColorizer>, OrdinalLess> m_colorizers;
    std::map<String, RCPtr<LVisualPartDescriptor>, OrdinalLess> m_parts;
    std::map<String, RCPtr<LLookDescriptor>, OrdinalLess> m_looks;
    std::map<String, RCPtr<LLookList>, OrdinalLess> m_lookLists;
    std::uint64_t m_lookListEntries = 0;
    // The font of the last SubControl, for its nested Skin.
    struct PendingFont
    {
        String name;
        float size = 0.0f;
        std::int32_t style = -1;
        bool inheritsFromParent = false;
        bool sizeIsRelative = false;
    } m_pendingFont;
    std::map<String, String, OrdinalLess> m_fontTranslations;
    bool m_hasFontLocale = false;
    std::int32_t m_fontLocale = 0;
};

} // namespace VX
