#pragma once
// Hot keys: keys bound to notification names, loaded from the "prefix.NAME" entries of a
// string table. A key is bound to at most one name of a table. The global manager turns a
// bound key into a queued notification. UI thread only.

#include "framework/containers/Array.h"
#include "framework/core/Notification.h"
#include "framework/core/NotificationDistributor.h"
#include "framework/core/RefCountedObject.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/skin/KeyCode.h"

#include <map>

namespace VX
{

class LStringTable;

class HotKeyTable
{
public:
    // Binds every entry whose ID is prefix, ".", and a path ending in the notification name,
    // in ID order, so where two entries give equal keys the one sorting first wins. Texts that
    // have no text form are skipped. E_INVALIDARG for a null table.
    VXRESULT LoadHotKeys(const LStringTable* table, const String& prefix);
    // E_INVALIDARG when the name is empty or an equal key is bound already.
    VXRESULT AddHotKey(const KeyCode& key, const String& name);
    // The name a key equal to key is bound to, or empty.
    String FindHotKey(const KeyCode& key) const;
    // A copy; empty for an unbound name.
    Array<KeyCode> GetHotKeys(const String& name) const;
    bool HasHotKey(const String& name) const;

private:
    // Keyed by the interned name.
    std::map<NotificationID, Array<KeyCode>> m_keys;
};

class LGlobalHotKeyManager : public virtual LRefCountedObject
{
public:
    // target (may be null) receives the notifications: a posting receiver queues them.
    static RCPtr<LGlobalHotKeyManager> Create(const ConstRCPtr<LNotificationReceiver>& target);

    VXRESULT LoadHotKeys(const LStringTable* table, const String& prefix) { return m_hotKeys.LoadHotKeys(table, prefix); }
    VXRESULT AddHotKey(const KeyCode& key, const String& name) { return m_hotKeys.AddHotKey(key, name); }
    String FindHotKey(const KeyCode& key) const { return m_hotKeys.FindHotKey(key); }
    Array<KeyCode> GetHotKeys(const String& name) const { return m_hotKeys.GetHotKeys(name); }
    bool HasHotKey(const String& name) const { return m_hotKeys.HasHotKey(name); }
    HotKeyTable& GetHotKeyTable() { return m_hotKeys; }
    // Where the bound keys' notifications go; may be null.
    const ConstRCPtr<LNotificationReceiver>& GetTarget() const { return m_target; }

    // 0 when the key is bound: its notification, carrying an LKeyParam of the key with value 1,
    // goes to the target. 1 when nothing is bound to it.
    int HandleKey(const KeyCode& key);

    // The application's own manager, the last to hear a key no window handled. The application
    // installs it at start-up (null removes it); UI thread only.
    static void SetApplicationManager(const ConstRCPtr<LGlobalHotKeyManager>& manager);
    static RCPtr<LGlobalHotKeyManager> GetApplicationManager();

private:
    explicit LGlobalHotKeyManager(const ConstRCPtr<LNotificationReceiver>& target) : m_target(target) {}

    HotKeyTable m_hotKeys;
    ConstRCPtr<LNotificationReceiver> m_target;
};

} // namespace VX
