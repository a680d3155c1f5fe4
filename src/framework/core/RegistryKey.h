#pragma once
// One key of the registry store, named by a root and a path, opened only for the operation that
// needs it: each operation reads the key as it is then. Any thread; a key's operations are
// serialised by its own lock.

#include "framework/core/Locks.h"
#include "framework/core/RefCountedObject.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/core/StringArray.h"
#include "framework/core/Variant.h"
#include "framework/core/VariantEx.h"
#include "platform/RegistryStore.h"

#include <cstdint>
#include <optional>

namespace VX
{

class LRegistryKey : public virtual LRefCountedObject
{
public:
    // Roots 0 classes, 1 current user, 2 local machine, 3 users; any other root never opens.
    // The path separates keys with "\" or "/". The store has one view, so the 64-bit view flag
    // only travels on to sub-keys.
    LRegistryKey(std::int32_t rootIndex, const String& path, bool use64BitView);

    // S_OK when read; E_FAIL when the key cannot be opened, the value does not exist, or a
    // value that is not a string is not a valid value record. A string is taken up to its
    // first zero, within its stored size.
    VXRESULT QueryValue(const String& valueName, VariantEx& value);
    // The sub-keys' names in the store's order; E_FAIL when the key cannot be opened.
    VXRESULT GetSubKeyNames(StringArrayT<wchar_t, char>& names);
    // The sub-key whose name matches in letter case as listed; null when there is none.
    RCPtr<LRegistryKey> OpenSubKey(const String& name);
    // Stores a string value as text and any other value as its record, making the key when
    // needed. E_FAIL when the store refuses.
    VXRESULT SetValue(const String& valueName, const Variant& value);

    // S_FALSE when already open, E_FAIL when the store refuses. A key left open keeps the
    // contents it read until Close.
    VXRESULT Open();
    void Close();

    std::int32_t GetRootIndex() const { return m_rootIndex; }
    const String& GetPath() const { return m_path; }

private:
    // Runs work with the key open, opening and closing it around the work when it was closed.
    template <class Work>
    auto WithOpenKey(Work work);

    std::optional<Platform::RegistryKeyContents> m_contents; // set while open
    std::int32_t m_rootIndex;
    String m_path;
    bool m_use64BitView;
    Mutex m_lock;
};

} // namespace VX
