/*
 * Keeps settings documents in memory as XNode trees and reads or changes their values by handle
 * and key. LIniFileManager passes its calls to CIniFileManagerProxy, which works on the list of
 * open documents in MemberData. A document has to be opened first; its handle then leads to the
 * document, and the key, put behind the document's prefix, leads to a node in its tree. Setters
 * change the tree and mark the document changed, while Write is the one step that saves it,
 * reached from Save, from Close with saving and from CloseAll.
 */
#include "framework/application/IniFileManager.h"
#include "framework/application/XNode.h"
#include "framework/core/DebugStream.h"
#include "framework/core/StringConversion.h"
#include "platform/Files.h"

#include <cmath>
#include <exception>
#include <string>
#include <vector>

namespace VX
{

namespace
{


// Bytes that are not UTF-8 read as U+FFFD instead of ending the text.
String Wide(const std::string& utf8)
{
    // One unit per byte is always enough: sequences of one to three bytes give one UTF-16 unit,
    // four bytes give two, and a replaced byte gives one. The extra unit holds the closing zero.
    std::vector<wchar_t> units(utf8.size() + 1);
    const char* source = utf8.data();
    const char* const end = source + utf8.size();
    wchar_t* target = units.data();
    while (source < end)
    {
        // The loop relies on the converter moving source and target up to the sequence it refused,
        // so that the next round goes on from there.
        const ConversionResult result = ConvertUTF8toUTF16(source, end, target, units.data() + utf8.size(),
                                                           LenientConversion);
        if (result == ConversionOK)
            break;
        *target++ = 0xFFFD;
        // Skipping exactly one byte guarantees progress and keeps the text that follows: the bytes
        // 41 FF 42 become "A", U+FFFD, "B".
        ++source;
    }
    *target = 0;
    return String(units.data(), static_cast<std::uint32_t>(target - units.data()));
}

// Drops the fraction and clamps to the int32 range, because casting a float outside that range is
// undefined in C++: 2.9 gives 2, -2.9 gives -2 and 3e9 gives 2147483647.
std::int32_t Truncate(float value)
{
    // NaN has to be caught first; it compares false with both limits and would reach the cast.
    if (std::isnan(value))
        return 0;
    // The limit is 2^31 because INT32_MAX itself has no exact float value.
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

} // namespace

struct CIniFileManagerProxy::MemberData
{
    // One open document. The list holds it through a pointer, so its address stays the same while
    // other documents are opened or closed.
    struct IniFileInfo
    {
        IniFileHandle handle = 0;
        std::string path;      // UTF-8
        // Any dots of the prefix given to Open are underscores here, so that the whole prefix is a
        // single level of the path.
        std::string keyPrefix; // "1_0_0."
        // Never null once Open has put the document in the list; the methods use it unchecked.
        std::unique_ptr<XNode> root;
        // Set by the setters and cleared by Save only after a successful write, so a failed save
        // is tried again later.
        bool changed = false;
        // Why the file on disk could not be read; it is moved aside before the first write.
        std::string damaged;
        bool keepDamaged = false; // could not be moved aside: never written over
    };

    // In the order of opening.
    std::vector<std::unique_ptr<IniFileInfo>> files;
    // Wider than a handle, so that Open can compare it with UINT32_MAX before it would wrap.
    std::uint64_t lastHandle = 0;

    // The result is valid until the document is closed. Handle 0 never matches, and an unknown
    // handle gives null.
    IniFileInfo* Find(IniFileHandle handle)
    {
        for (auto it = files.rbegin(); it != files.rend(); ++it)
            if ((*it)->handle == handle && handle != 0)
                return it->get();
        return nullptr;
    }

    // With the prefix "1_0_0." the key "Main.Width" is looked up as "1_0_0.Main.Width". Without
    // create a missing node gives null and the tree stays as it is.
    static XNode* Resolve(IniFileInfo& file, const String& key, bool create)
    {
        return file.root->GetNodeByPath(file.keyPrefix + ToUtf8(key), create ? XNode::PathCreate : 0);
    }

    // The open document of handle (null if none) and the node of key in it.
    struct Place
    {
        IniFileInfo* file = nullptr;
        XNode* node = nullptr;
    };
    // Keeps the two failures apart for the callers: a null file means the handle is unknown, a
    // null node with a file means the key was not found or could not be made.
    Place Find(IniFileHandle handle, const String& key, bool create)
    {
        Place place;
        place.file = Find(handle);
        if (place.file)
            place.node = Resolve(*place.file, key, create);
        return place;
    }

    // Hands the node of key, made if missing, to assign and marks the document changed.
    template <class Assign>
    VXRESULT Store(IniFileHandle handle, const String& key, Assign assign)
    {
        const Place place = Find(handle, key, true);
        if (!place.file)
            return ResultNoDocument;
        if (!place.node)
            return ResultFailed;
        assign(*place.node);
        // Set without comparing the old and the new value, so storing an equal value also leads to
        // a write.
        place.file->changed = true;
        return 0;
    }

    // The entries of the node of key; arrayOnly refuses a node of any other kind.
    VXRESULT Count(IniFileHandle handle, const String& key, bool arrayOnly, std::int32_t& count)
    {
        // Cleared before any check, so the caller reads 0 after every failure.
        count = 0;
        const Place place = Find(handle, key, false);
        if (!place.file)
            return ResultNoDocument;
        if (!place.node || (arrayOnly && place.node->GetType() != XNode::TypeArray))
            return ResultFailed;
        count = place.node->GetChildCount();
        return 0;
    }

    // The entry at index of the node of key; arrayOnly refuses a node of any other kind.
    VXRESULT Entry(IniFileHandle handle, const String& key, std::int32_t index, bool arrayOnly, const XNode*& entry)
    {
        entry = nullptr;
        const Place place = Find(handle, key, false);
        if (!place.file)
            return ResultNoDocument;
        // The index is not checked here; a null from GetChild is what turns into ResultFailed.
        if (place.node && (!arrayOnly || place.node->GetType() == XNode::TypeArray))
            entry = place.node->GetChild(index);
        return entry ? 0 : ResultFailed;
    }

    // Saves the tree, first moving a damaged file out of the way. It leaves the changed flag
    // alone; clearing that is up to Save.
    static VXRESULT Write(IniFileInfo& file)
    {
        if (file.keepDamaged)
            return ResultFailed;
        if (!file.damaged.empty())
        {
            // A damaged file that has vanished since Open needs no moving, so only an existing one
            // can stop the write here.
            if (Platform::GetPathKind(file.path) != Platform::PathKind::Missing &&
                !Platform::MoveAsideDamaged(file.path, file.damaged))
            {
                // Remembered for as long as the document is open: each later write fails at the
                // top without another attempt to move the file.
                file.keepDamaged = true;
                return ResultFailed;
            }
            // From here on the path holds nothing worth keeping, and later writes must not move
            // the document's own output aside.
            file.damaged.clear();
        }
        // A standard exception becomes an ordinary failure, so that CloseAll goes on with the
        // remaining documents.
        try
        {
            return file.root->SaveFile(file.path, XNode::WriteFrame) == 0 ? 0 : ResultFailed;
        }
        catch (const std::exception& error)
        {
            WriteDebugLine(file.path + ": " + error.what());
            return ResultFailed;
        }
    }

    // Makes the node an array of count entries and fills only the empty slots with string nodes.
    // Growing from 2 to 4 entries leaves 0 and 1 alone and adds nodes at 2 and 3.
    static VXRESULT MakeArray(XNode& node, std::int32_t count)
    {
        node.SetType(XNode::TypeArray);
        if (!node.ResizeArray(count))
            return ResultFailed;
        for (int i = 0; i < count; ++i)
            if (!node.GetChild(i) && !node.SetArrayItem(i, new XNode(nullptr, XNode::TypeString)))
                return ResultFailed;
        return 0;
    }
};

CIniFileManagerProxy::CIniFileManagerProxy() : m_data(std::make_unique<MemberData>()) {}

// Defined here because unique_ptr needs the complete MemberData to delete it, and the header only
// declares that type.
CIniFileManagerProxy::~CIniFileManagerProxy() = default;

// Needs no preparation: the text is ignored and the call succeeds.
VXRESULT CIniFileManagerProxy::Initialize(const String&)
{
    return 0;
}

VXRESULT CIniFileManagerProxy::CloseAll()
{
    while (!m_data->files.empty())
    {
        // Taken out of the list before writing, so the loop ends whatever the write does. A
        // document that cannot be written loses its changes.
        std::unique_ptr<MemberData::IniFileInfo> file = std::move(m_data->files.back());
        m_data->files.pop_back();
        if (file->changed)
            (void)MemberData::Write(*file);
    }
    return 0;
}

VXRESULT CIniFileManagerProxy::Open(const String& path, const String& keyPrefix, const String& applicationName,
                                    IniFileHandle& handle)
{
    handle = 0;
    const std::string utf8Path = ToUtf8(path);
    // For a path that is already open, the key prefix and application name of this call are
    // ignored; those of the first call stay in force.
    for (auto it = m_data->files.rbegin(); it != m_data->files.rend(); ++it)
        if ((*it)->path == utf8Path)
        {
            handle = (*it)->handle;
            return 0;
        }
    // Fails once the last 32-bit handle is used up, since wrapping round would give out 0 or a
    // handle used before.
    if (m_data->lastHandle >= UINT32_MAX)
        return ResultFailed;

    auto file = std::make_unique<MemberData::IniFileInfo>();
    file->path = utf8Path;
    file->keyPrefix = ToUtf8(keyPrefix);
    // A dot separates levels in a key, so "1.0.0" becomes "1_0_0" and, with the dot added below,
    // "1_0_0.".
    for (char& c : file->keyPrefix)
        if (c == '.')
            c = '_';
    file->keyPrefix += '.';
    Platform::RemoveInterruptedReplaces(utf8Path);
    file->root = XNode::LoadFile(utf8Path, &file->damaged);
    // The reason is kept only for a file that exists but did not load. A missing file is simply a
    // new document with nothing to move aside.
    if (file->root || Platform::GetPathKind(utf8Path) == Platform::PathKind::Missing)
        file->damaged.clear();
    if (!file->root)
    {
        // Built as a tree, so that any application name is stored as it is.
        file->root = std::make_unique<XNode>(nullptr, XNode::TypeDictionary);
        // Stored at the top of the tree, outside the key prefix. The node is given its parent here
        // and is not freed by this method.
        auto* application = new XNode(file->root.get(), XNode::TypeString);
        application->SetKey("Application");
        application->SetString(ToUtf8(applicationName));
        // The document's own changed flag is also still false, so opening a missing file and
        // closing it again writes nothing.
        file->root->SetChanged(false);
    }
    // Incremented first, so the first handle is 1 and 0 stays free to mean no document.
    file->handle = static_cast<IniFileHandle>(++m_data->lastHandle);
    handle = file->handle;
    m_data->files.push_back(std::move(file));
    return 0;
}

VXRESULT CIniFileManagerProxy::Save(IniFileHandle handle)
{
    MemberData::IniFileInfo* file = m_data->Find(handle);
    if (!file)
        return ResultNoDocument;
    if (!file->changed)
        return 0;
    // A failed write returns here, leaving the document marked as changed.
    VX_RETURN_IF_FAILED(MemberData::Write(*file));
    file->changed = false;
    return 0;
}

bool CIniFileManagerProxy::KeyExists(IniFileHandle handle, const String& key)
{
    MemberData::IniFileInfo* file = m_data->Find(handle);
    return file && MemberData::Resolve(*file, key, false);
}

VXRESULT CIniFileManagerProxy::Close(IniFileHandle handle, bool save)
{
    MemberData::IniFileInfo* file = m_data->Find(handle);
    if (!file)
        return ResultNoDocument;
    // Saving has to come before the removal below, which frees the document. Without save, any
    // unsaved changes are dropped.
    const VXRESULT result = save ? Save(handle) : 0;
    std::erase_if(m_data->files, [file](const auto& entry) { return entry.get() == file; });
    return result;
}

// A missing key gives the default and still counts as success. A node that is neither boolean,
// integer nor real gives 0, not the default, so a string "12" reads as 0.
VXRESULT CIniFileManagerProxy::GetInt(IniFileHandle handle, const String& key, std::int32_t defaultValue,
                                      std::int32_t& value)
{
    value = defaultValue;
    const auto [file, node] = m_data->Find(handle, key, false);
    if (!file)
        return ResultNoDocument;
    if (!node)
        return 0;
    switch (node->GetType())
    {
    case XNode::TypeBoolean: value = node->GetBoolean() ? 1 : 0; break;
    case XNode::TypeInteger: value = node->GetInteger(); break;
    case XNode::TypeReal: value = Truncate(node->GetReal()); break;
    default: value = 0; break;
    }
    return 0;
}

VXRESULT CIniFileManagerProxy::SetInt(IniFileHandle handle, const String& key, std::int32_t value)
{
    return m_data->Store(handle, key, [value](XNode& node) { node.SetInteger(value); });
}

VXRESULT CIniFileManagerProxy::GetString(IniFileHandle handle, const String& key, const String& defaultValue,
                                         String& value)
{
    value = defaultValue;
    const auto [file, node] = m_data->Find(handle, key, false);
    if (!file)
        return ResultNoDocument;
    if (node)
        value = Wide(node->GetStringValue());
    return 0;
}

VXRESULT CIniFileManagerProxy::SetString(IniFileHandle handle, const String& key, const String& text)
{
    // Capturing text by reference is fine because Store runs the function before it returns.
    return m_data->Store(handle, key, [&text](XNode& node) { node.SetString(ToUtf8(text)); });
}

VXRESULT CIniFileManagerProxy::GetChildCount(IniFileHandle handle, const String& key, std::int32_t& count)
{
    return m_data->Count(handle, key, false, count);
}

// Gives the key of the entry, not its value, and accepts a node of any kind; GetArrayString gives
// the value and accepts arrays only.
VXRESULT CIniFileManagerProxy::GetChildString(IniFileHandle handle, const String& key, std::int32_t index,
                                              String& text)
{
    text.Empty();
    const XNode* entry;
    VX_RETURN_IF_FAILED(m_data->Entry(handle, key, index, false, entry));
    text = Wide(entry->GetKey());
    return 0;
}

VXRESULT CIniFileManagerProxy::GetArrayCount(IniFileHandle handle, const String& key, std::int32_t& count)
{
    return m_data->Count(handle, key, true, count);
}

VXRESULT CIniFileManagerProxy::SetArrayCount(IniFileHandle handle, const String& key, std::int32_t count)
{
    MemberData::IniFileInfo* file = m_data->Find(handle);
    if (!file)
        return ResultNoDocument;
    // Checked before the key is resolved, so a refused count does not create a node.
    if (count < 0 || static_cast<std::size_t>(count) > XNode::MaxEntries)
        return ResultFailed;
    XNode* node = MemberData::Resolve(*file, key, true);
    if (!node)
        return ResultFailed;
    // Set before the outcome is known, because the node may already have been made or altered when
    // MakeArray fails.
    file->changed = true;
    return MemberData::MakeArray(*node, count);
}

VXRESULT CIniFileManagerProxy::GetArrayString(IniFileHandle handle, const String& key, std::int32_t index,
                                              String& text)
{
    text.Empty();
    const XNode* entry;
    VX_RETURN_IF_FAILED(m_data->Entry(handle, key, index, true, entry));
    text = Wide(entry->GetStringValue());
    return 0;
}

VXRESULT CIniFileManagerProxy::SetArrayString(IniFileHandle handle, const String& key, std::int32_t index,
                                              const String& text)
{
    MemberData::IniFileInfo* file = m_data->Find(handle);
    if (!file)
        return ResultNoDocument;
    // The highest index allowed is MaxEntries - 1, which keeps index + 1 below within the limit on
    // entries.
    if (index < 0 || static_cast<std::size_t>(index) >= XNode::MaxEntries)
        return ResultFailed;
    XNode* node = MemberData::Resolve(*file, key, true);
    if (!node)
        return ResultFailed;
    node->SetType(XNode::TypeArray);
    file->changed = true;
    // Writing past the end grows the array: with 2 entries and index 4 it gets 5, where 2 and 3
    // are new string nodes and 4 takes the text.
    if (index >= node->GetChildCount())
        VX_RETURN_IF_FAILED(MemberData::MakeArray(*node, index + 1));
    XNode* entry = node->GetChild(index);
    if (!entry)
        return ResultFailed;
    entry->SetString(ToUtf8(text));
    return 0;
}

VXRESULT CIniFileManagerProxy::RemoveArrayItem(IniFileHandle handle, const String& key, std::int32_t index)
{
    const auto [file, node] = m_data->Find(handle, key, false);
    if (!file)
        return ResultNoDocument;
    // The key is looked up without creating it, and the document counts as changed only after an
    // entry was really removed.
    if (!node || node->GetType() != XNode::TypeArray || !node->RemoveChildAt(index))
        return ResultFailed;
    file->changed = true;
    return 0;
}

// ---- LIniFileManager

LIniFileManager::LIniFileManager() : m_proxy(std::make_unique<CIniFileManagerProxy>()) {}

// Does not call CloseAll, so changes not saved by then are lost along with the proxy.
LIniFileManager::~LIniFileManager() = default;

// Like the methods below, passes its arguments and the result through unchanged; a change in
// behaviour belongs in the proxy.
VXRESULT LIniFileManager::Initialize(const String& text)
{
    return m_proxy->Initialize(text);
}

VXRESULT LIniFileManager::CloseAll()
{
    return m_proxy->CloseAll();
}

VXRESULT LIniFileManager::Open(const String& path, const String& keyPrefix, const String& applicationName,
                               IniFileHandle& handle)
{
    return m_proxy->Open(path, keyPrefix, applicationName, handle);
}

VXRESULT LIniFileManager::Save(IniFileHandle handle)
{
    return m_proxy->Save(handle);
}

bool LIniFileManager::KeyExists(IniFileHandle handle, const String& key)
{
    return m_proxy->KeyExists(handle, key);
}

VXRESULT LIniFileManager::Close(IniFileHandle handle, bool save)
{
    return m_proxy->Close(handle, save);
}

VXRESULT LIniFileManager::GetInt(IniFileHandle handle, const String& key, std::int32_t defaultValue,
                                 std::int32_t& value)
{
    return m_proxy->GetInt(handle, key, defaultValue, value);
}

VXRESULT LIniFileManager::SetInt(IniFileHandle handle, const String& key, std::int32_t value)
{
    return m_proxy->SetInt(handle, key, value);
}

VXRESULT LIniFileManager::GetString(IniFileHandle handle, const String& key, const String& defaultValue,
                                    String& value)
{
    return m_proxy->GetString(handle, key, defaultValue, value);
}

VXRESULT LIniFileManager::SetString(IniFileHandle handle, const String& key, const String& text)
{
    return m_proxy->SetString(handle, key, text);
}

VXRESULT LIniFileManager::GetChildCount(IniFileHandle handle, const String& key, std::int32_t& count)
{
    return m_proxy->GetChildCount(handle, key, count);
}

VXRESULT LIniFileManager::GetChildString(IniFileHandle handle, const String& key, std::int32_t index, String& text)
{
    return m_proxy->GetChildString(handle, key, index, text);
}

VXRESULT LIniFileManager::GetArrayCount(IniFileHandle handle, const String& key, std::int32_t& count)
{
    return m_proxy->GetArrayCount(handle, key, count);
}

VXRESULT LIniFileManager::SetArrayCount(IniFileHandle handle, const String& key, std::int32_t count)
{
    return m_proxy->SetArrayCount(handle, key, count);
}

VXRESULT LIniFileManager::GetArrayString(IniFileHandle handle, const String& key, std::int32_t index, String& text)
{
    return m_proxy->GetArrayString(handle, key, index, text);
}

VXRESULT LIniFileManager::SetArrayString(IniFileHandle handle, const String& key, std::int32_t index,
                                         const String& text)
{
    return m_proxy->SetArrayString(handle, key, index, text);
}

VXRESULT LIniFileManager::RemoveArrayItem(IniFileHandle handle, const String& key, std::int32_t index)
{
    return m_proxy->RemoveArrayItem(handle, key, index);
}

} // namespace VX
