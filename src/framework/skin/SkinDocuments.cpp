/*
 * Reads the string and skin documents and fills the string tables; skin elements are passed on to
 * SkinStartElement and SkinEndElement. A load runs from LoadStringTablesAndSkins through
 * XMLDocumentBytes, which supplies the bytes, to ParseXML, whose parser calls back into the XML
 * handlers here. Between elements those handlers keep their place in m_state, whose flags tell
 * them which kind of document they see and where a text belongs. String tables must load before
 * the skins, because the language left in m_language also decides which font translations the skin
 * applies. Lookups hand out copies, so callers cannot alter the stored tables.
 */
#include "framework/skin/SkinDocuments.h"
#include "framework/core/StringConversion.h"

#include "framework/core/DebugStream.h"
#include "framework/core/File.h"
#include "framework/skin/SkinValues.h"
#include "framework/skin/UserLanguage.h"
#include "platform/Files.h"
#include "platform/Resources.h"

#include <exception>
#include <new>

namespace VX
{

const String& XMLTextPool::Get(std::string_view utf8)
{
    // The transparent hash lets the lookup run on the view itself; a std::string is built only
    // when a new text is added.
    if (const auto found = m_texts.find(utf8); found != m_texts.end())
        return found->second;
    String text;
    (void)text.AssignFromUtf8(utf8.data(), static_cast<std::int32_t>(utf8.size()));
    // References into an unordered_map survive later insertions, so a caller may hold the result
    // across further Get calls, but not past Clear.
    return m_texts.emplace(std::string(utf8), std::move(text)).first->second;
}

// A resource is used in place and not copied, while a file is read into m_file and m_data points
// there. Data() is therefore good only until the next Read, which resets all four members first.
VXRESULT XMLDocumentBytes::Read(const String& path, std::size_t maxBytes, String* reason, bool resourceNames)
{
    m_data = nullptr;
    m_size = 0;
    m_file.clear();
    m_absent = false;
    auto fail = [&](const String& why) {
        if (reason)
            *reason = why;
        return E_FAIL;
    };
    auto absent = [&](const String& why) {
        m_absent = true;
        return fail(why);
    };
    if (resourceNames && path.GetLength() >= 2 && path.GetText()[0] == L':' && path.GetText()[1] == L':')
    {
        const auto found =
            Platform::FindResource(Platform::kDocumentResourceType, ToUtf8(path.MidToEnd(2)));
        if (!found.found || found.size == 0)
            return absent(L"no such document resource");
        if (found.size > maxBytes)
            return fail(L"document larger than the limit");
        m_data = reinterpret_cast<const char*>(found.data);
        m_size = found.size;
        return S_OK;
    }
    try
    {
        File file(path, String(), File::ModeRead);
        if (!file.IsOpen())
        {
            // Only a path that is not a file counts as absent. A file that exists but cannot be
            // opened is a plain failure, and ReadStringDocument depends on that difference to
            // choose between skipping and failing.
            if (Platform::GetPathKind(ToUtf8(path)) != Platform::PathKind::File)
                return absent(L"no such file");
            return fail(L"cannot open the file");
        }
        const std::int64_t length = file.GetLength();
        if (length == 0)
            return absent(L"empty file");
        if (length < 0)
            return fail(L"cannot read the file's length");
        if (static_cast<std::uint64_t>(length) > maxBytes)
            return fail(L"file larger than the limit");
        try
        {
            m_file.resize(static_cast<std::size_t>(length));
        }
        catch (const std::bad_alloc&)
        {
            if (reason)
                *reason = L"out of memory";
            return E_OUTOFMEMORY;
        }
        std::size_t done = 0;
        while (done < m_file.size())
        {
            // Chunks stop at 1 GiB so that the count fits the 32-bit parameter and the number read
            // fits an int. If the limit allowed a 2.5 GiB file, it would take reads of 1, 1 and
            // 0.5 GiB.
            const std::uint32_t chunk = static_cast<std::uint32_t>(std::min<std::size_t>(m_file.size() - done, 1u << 30));
            const int got = file.Read(m_file.data() + done, chunk, static_cast<std::int64_t>(done));
            if (got <= 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        // A file that shrank while it was read is parsed as far as it was read.
        m_file.resize(done);
    }
    catch (const std::exception& e)
    {
        m_file.clear();
        String why;
        why.AssignFromNarrow(e.what(), -1);
        return fail(why);
    }
    // The length was above zero but no byte arrived, so this is reported as a failure and m_absent
    // stays false.
    if (m_file.empty())
        return fail(L"empty file");
    m_data = m_file.data();
    m_size = m_file.size();
    return S_OK;
}

LSkinDocuments::LSkinDocuments(const String& applicationName) : m_applicationName(applicationName) {}

LSkinDocuments::~LSkinDocuments() = default;

void LSkinDocuments::SetBaseFolder(const String& base)
{
    // The folder "Skins" becomes "Skins/", while "::" stays as it is because resource names follow
    // it directly.
    m_baseFolder = base == ResourceBase ? String(ResourceBase) : base + String(L"/");
}

VXRESULT LSkinDocuments::LoadStringTablesAndSkins(const String& base, std::int32_t lcid)
{
    SetBaseFolder(base);
    const bool resources = base == ResourceBase;
    // Gives "::APP_STRINGS" for resources or, with base "Skins", "Skins/StringTables.xml". It
    // reads m_baseFolder, so SetBaseFolder has to run before it.
    auto document = [&](const wchar_t* resource, const wchar_t* file) {
        return resources ? String(ResourceBase) + String(resource) : m_baseFolder + String(file);
    };
    m_documentsAreFiles = !resources;
    VXRESULT result = LoadStringTables(document(ApplicationStringsResource, ApplicationStringsFile),
                                       document(FrameworkStringsResource, FrameworkStringsFile), lcid);
    if (VX_SUCCEEDED(result))
        result = LoadSkins(document(SkinsResource, SkinsFile));
    m_documentsAreFiles = false;
    return result;
}

VXRESULT LSkinDocuments::ParseXML(const void* buffer, std::size_t length)
{
    // Set for each parse, because the first start element clears it again.
    m_state.skipRoot = true;
    const VXRESULT result = ParseXMLDocument(buffer, length, *this, m_lastParseError, m_limits);
    // What the handlers stored are String copies, so they outlive the pool; a reference from Get
    // must not be kept beyond this point.
    m_texts.Clear();
    return result;
}

// The cursors are cleared on both sides of the parse, since a parse that stops halfway would leave
// them pointing into a table. The tables themselves are not cleared: each pass adds to what
// earlier passes and documents left.
VXRESULT LSkinDocuments::ParseStringPass(const XMLDocumentBytes& document, std::int32_t language, bool& matched)
{
    m_state.stringTableMode = true;
    m_state.insideMatchingLocale = false;
    m_state.matchedLocales = 0;
    m_state.currentTable = nullptr;
    m_state.currentText = nullptr;
    m_state.currentId.Empty();
    m_language = language;
    const VXRESULT result = ParseXML(document.Data(), document.Size());
    m_state.currentTable = nullptr;
    m_state.currentText = nullptr;
    m_state.insideMatchingLocale = false;
    matched = m_state.matchedLocales > 0;
    return result;
}

void LSkinDocuments::ReportParseFailure(const String& document)
{
    WriteDebugLine("String document " + ToUtf8(document) + " is not valid: " + ToUtf8(m_lastParseError.text) +
                   " at line " + std::to_string(m_lastParseError.line));
}

VXRESULT LSkinDocuments::ReadStringDocument(const String& path, XMLDocumentBytes& document)
{
    String reason;
    const VXRESULT read = document.Read(path, m_limits.maxBytes, &reason, !m_documentsAreFiles);
    if (VX_SUCCEEDED(read))
        return S_OK;
    if (read != E_OUTOFMEMORY && document.IsAbsent())
        return S_FALSE;
    // Present but unreadable: as much a failure as a malformed one, not a missing one.
    m_lastParseError.text = reason;
    m_lastParseError.line = 0;
    WriteDebugLine("String document " + ToUtf8(path) + " cannot be read: " + ToUtf8(reason));
    return read == E_OUTOFMEMORY ? read : E_FAIL;
}

VXRESULT LSkinDocuments::LoadStringTables(const String& applicationDocument, const String& frameworkDocument,
                                          std::int32_t lcid)
{
    std::int32_t settled = lcid;
    {
        XMLDocumentBytes document;
        const VXRESULT read = ReadStringDocument(applicationDocument, document);
        // S_FALSE is positive and failures are negative, so an absent document passes this test
        // and only skips the block below, leaving settled at lcid.
        if (read < 0)
            return read;
        if (read == S_OK)
        {
            // The whole document is parsed again for each language until one matches. With lcid
            // equal to LcidEnglish the third pass repeats the first and is skipped.
            const std::int32_t passes[] = {lcid, PrimaryLanguageOf(lcid), LcidEnglish};
            for (std::size_t i = 0; i < 3; ++i)
            {
                const std::int32_t language = passes[i];
                // A pass in a language already tried would match nothing again.
                if ((i >= 1 && language == passes[0]) || (i == 2 && language == passes[1]))
                    continue;
                bool matched = false;
                if (VX_FAILED(ParseStringPass(document, language, matched)))
                {
                    ReportParseFailure(applicationDocument);
                    return E_FAIL;
                }
                if (matched)
                    break;
            }
            // The language of the last pass that ran, even if that pass matched nothing either.
            settled = m_language;
        }
    }
    XMLDocumentBytes document;
    const VXRESULT read = ReadStringDocument(frameworkDocument, document);
    if (read != S_OK)
        return read < 0 ? read : S_OK;
    for (std::int32_t language : {settled, LcidEnglish})
    {
        bool matched = false;
        if (VX_FAILED(ParseStringPass(document, language, matched)))
        {
            ReportParseFailure(frameworkDocument);
            return E_FAIL;
        }
        // When the settled language is already English, a second pass would only repeat the first.
        if (matched || settled == LcidEnglish)
            break;
    }
    return S_OK;
}

namespace
{
// Takes a String or a TableKey, as the map's comparison is transparent. The new LStringTable is
// built from the stored map, which stays untouched.
template <class Tables, class Key>
RCPtr<LStringTable> CopyOfTable(const Tables& tables, const Key& key)
{
    const auto found = tables.find(key);
    if (found == tables.end())
        return nullptr;
    return RCPtr<LStringTable>::New(found->second);
}
} // namespace

RCPtr<LStringTable> LSkinDocuments::GetStringTableByKey(const String& key) const
{
    return CopyOfTable(m_tables, key);
}

// Walks a once against owner, "|" and name as if they were joined. "Button|OK" against {"Button",
// "OK"} ends with both used up and gives 0; "Button" alone meets "|" at its terminator and gives
// -1; "Button|OKAY" has text left and gives 1. x cannot run past the terminator, since a zero
// differs from every *y and returns. The order must agree with the map's String order or find
// would miss entries.
std::int32_t LSkinDocuments::TableKeyLess::Compare(const String& a, const TableKey& b)
{
    const wchar_t* x = a.GetText();
    const wchar_t separator[2] = {L'|', 0};
    for (const wchar_t* part : {b.owner, static_cast<const wchar_t*>(separator), b.name})
        for (const wchar_t* y = part; *y; ++x, ++y)
            if (*x != *y)
                return static_cast<std::uint32_t>(*x) < static_cast<std::uint32_t>(*y) ? -1 : 1;
    return *x ? 1 : 0;
}

RCPtr<LStringTable> LSkinDocuments::GetStringTable(const LControlDescriptor* parent, const String& name) const
{
    // A parent of class "Toolbar" and the name "Tip" look up "Toolbar|Tip".
    const String& owner = parent ? parent->GetClass() : m_applicationName;
    return CopyOfTable(m_tables, TableKey{owner.GetText(), name.GetText()});
}

RCPtr<LStringTable> LSkinDocuments::GetRootStringTable() const
{
    return GetStringTableByKey(String(L"|") + m_applicationName);
}

RCPtr<LStringTable> LSkinDocuments::GetFrameworkStringTable() const
{
    return GetStringTableByKey(String(FrameworkTableKey));
}

void LSkinDocuments::XMLStartElement(std::string_view name, const XMLAttributes& attributes)
{
    // The root is consumed before any name is tested, so attributes on it are ignored, even if it
    // is called "Application".
    if (m_state.skipRoot)
    {
        // The root element, whatever its name.
        m_state.skipRoot = false;
        return;
    }
    if (name == "Application")
    {
        String applicationName;
        // A new name changes the keys that GetRootStringTable and parentless lookups build, and
        // the name given to skin roots created later.
        if (attributes.GetText("Name", applicationName) && !(applicationName == m_applicationName))
            m_applicationName = applicationName;
        return;
    }
    if (m_state.stringTableMode)
        StringStartElement(name, attributes);
    else
        SkinStartElement(name, attributes);
}

void LSkinDocuments::StringStartElement(std::string_view name, const XMLAttributes& attributes)
{
    if (name == "StringTable")
    {
        String key;
        attributes.GetText("ID", key);
        // Creates the table when the key is new. Map entries do not move, so the pointer stays
        // good while further tables are added.
        m_state.currentTable = &m_tables[key];
        m_state.currentText = nullptr;
    }
    else if (name == "String")
    {
        attributes.GetText("ID", m_state.currentId);
    }
    else if (name == "Locale")
    {
        const char* lcid = attributes.Find("LCID");
        if (!lcid || SkinValues::ParseNumber(lcid) != m_language)
            return;
        // Counted before the table and ID are checked, so even a Locale with nowhere to go makes
        // the pass count as matched and ends the search for a language.
        ++m_state.matchedLocales;
        // Texts belong to a table and an ID; a Locale outside them has nowhere to go.
        if (!m_state.currentTable || m_state.currentId.IsEmpty())
            return;
        m_state.insideMatchingLocale = true;
        m_state.currentText = &(*m_state.currentTable)[m_state.currentId];
    }
}

void LSkinDocuments::XMLEndElement(std::string_view name)
{
    if (m_state.stringTableMode)
    {
        // The end of any element stops the collecting of text, so whitespace between elements is
        // not added to the string.
        m_state.insideMatchingLocale = false;
        if (name == "StringTable")
        {
            m_state.currentTable = nullptr;
            m_state.currentText = nullptr;
        }
        return;
    }
    SkinEndElement(name);
}

void LSkinDocuments::XMLCharacterData(std::string_view text)
{
    if (m_state.stringTableMode)
    {
        if (m_state.insideMatchingLocale && m_state.currentText)
        {
            String piece;
            piece.AssignFromNarrow(text.data(), static_cast<std::int32_t>(text.size()));
            // Appended rather than assigned, because the parser may deliver one text in several
            // pieces.
            m_state.currentText->Append(piece);
        }
        return;
    }
    if (m_state.insideCreateParam)
    {
        m_state.pendingParamText.append(text);
        m_state.pendingParamHasText = true;
    }
}

} // namespace VX
