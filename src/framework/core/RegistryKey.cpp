/*
 * Reads and writes one key of the registry store while holding that key's lock. Reads share a
 * helper that loads the key's whole contents, runs the work on that snapshot and drops it again
 * unless the key was open beforehand. A write checks the root and goes straight to the store, so
 * it neither needs an open key nor changes a loaded snapshot.
 */
#include "framework/core/RegistryKey.h"
#include "framework/core/StringConversion.h"

#include "framework/core/detail/DebugLog.h"

#include <cstring>
#include <string>
#include <vector>

namespace VX
{

namespace
{

bool ValidRoot(std::int32_t rootIndex)
{
    return rootIndex >= 0 && rootIndex < Platform::RegistryRootCount;
}


// Callers see only E_FAIL; a store that cannot be read or written is worth a line saying why.
bool Succeeded(const Platform::RegistryResult& result)
{
    // A missing key is an ordinary answer, so it fails without a log line.
    if (!result.Ok() && result.status != Platform::RegistryStatus::NotFound)
        detail::WriteDebugLine("Registry store: " + result.error);
    return result.Ok();
}

} // namespace

LRegistryKey::LRegistryKey(std::int32_t rootIndex, const String& path, bool use64BitView)
    : m_rootIndex(rootIndex), m_path(path), m_use64BitView(use64BitView)
{
}

template <class Work>
auto LRegistryKey::WithOpenKey(Work work)
{
    // Open and Close take the same lock again inside this scope, so it has to admit the thread
    // that already holds it.
    MutexLock guard(m_lock);
    const bool wasOpen = m_contents.has_value();
    // A failed Open is not reported here: the work runs all the same and has to check m_contents
    // itself.
    if (!wasOpen)
        Open();
    auto result = work();
    if (!wasOpen)
        Close();
    return result;
}

VXRESULT LRegistryKey::Open()
{
    MutexLock guard(m_lock);
    if (m_contents)
        return S_FALSE;
    if (!ValidRoot(m_rootIndex))
        return E_FAIL;
    Platform::RegistryKeyContents contents;
    if (!Succeeded(Platform::GetRegistryStore()->ReadKey(static_cast<Platform::RegistryRoot>(m_rootIndex),
                                                         ToUtf8(m_path), contents)))
        return E_FAIL;
    m_contents = std::move(contents);
    return S_OK;
}

void LRegistryKey::Close()
{
    MutexLock guard(m_lock);
    m_contents.reset();
}

VXRESULT LRegistryKey::QueryValue(const String& valueName, VariantEx& value)
{
    return WithOpenKey([&]() -> VXRESULT {
        if (!m_contents)
            return E_FAIL;
        const Platform::RegistryValue* stored = m_contents->FindValue(ToUtf8(valueName));
        if (!stored)
            return E_FAIL;
        const std::string& bytes = stored->bytes;
        if (stored->kind == Platform::RegistryValueKind::String)
        {
            const std::string text(bytes.data(), ::strnlen(bytes.data(), bytes.size()));
            return value.SetString(text.c_str()) == VariantTag::String ? S_OK : E_FAIL;
        }
        // Any result but S_OK, even another success code, counts as a bad record.
        return value.ReadRecord(bytes.data(), static_cast<std::uint32_t>(bytes.size())) == S_OK ? S_OK : E_FAIL;
    });
}

VXRESULT LRegistryKey::GetSubKeyNames(StringArrayT<wchar_t, char>& names)
{
    return WithOpenKey([&]() -> VXRESULT {
        names.RemoveAll();
        if (!m_contents)
            return E_FAIL;
        for (const std::string& name : m_contents->subKeys)
            names.Add(String(name.c_str()));
        return S_OK;
    });
}

RCPtr<LRegistryKey> LRegistryKey::OpenSubKey(const String& name)
{
    return WithOpenKey([&]() -> RCPtr<LRegistryKey> {
        StringArrayT<wchar_t, char> names;
        // The nested call finds the key open, so it lists the same snapshot and leaves it loaded
        // for the rest of this work.
        if (!m_contents || VX_FAILED(GetSubKeyNames(names)) || names.Find(name, true, 0) < 0)
            return nullptr;
        return RCPtr<LRegistryKey>::New(m_rootIndex, m_path + String(L"/") + name, m_use64BitView);
    });
}

VXRESULT LRegistryKey::SetValue(const String& valueName, const Variant& value)
{
    if (!ValidRoot(m_rootIndex))
        return E_FAIL;
    Platform::RegistryValue stored;
    if (value.GetType() == VariantTag::String)
        stored.bytes = value.GetString();
    else
    {
        std::uint32_t size = 0;
        value.GetData(size);
        stored.kind = Platform::RegistryValueKind::Record;
        // The writer is offered 12 bytes more than the data, and a result of 0 or more is then
        // taken as the number of bytes used. With 4 bytes of data 16 are offered, and a result of
        // 10 would cut the stored value to 10.
        stored.bytes.resize(size + 12);
        const VXRESULT written =
            Variant::WriteRecord(value, stored.bytes.data(), static_cast<std::uint32_t>(stored.bytes.size()));
        if (VX_FAILED(written))
            return E_FAIL;
        stored.bytes.resize(static_cast<std::size_t>(written));
    }
    MutexLock guard(m_lock);
    const bool ok = Succeeded(Platform::GetRegistryStore()->WriteValue(
        static_cast<Platform::RegistryRoot>(m_rootIndex), ToUtf8(m_path), ToUtf8(valueName), stored));
    // An open key keeps what it read; it sees the change once it is opened again.
    return ok ? S_OK : E_FAIL;
}

} // namespace VX
