/*
 * Binds keys to notification names and turns a matching press into a notification for the target.
 * Loading parses each string-table text into a KeyCode and hands it to AddHotKey, the one place
 * that writes the map, so its refusal of duplicates covers loaded and hand-added keys alike.
 * HandleKey goes the other way, from key to name, through FindHotKey. Both directions lean on
 * KeyCode's equality, which is looser for characters than for virtual keys.
 */
#include "framework/skin/HotKeys.h"
#include "framework/skin/EventParams.h"
#include "framework/skin/StringTable.h"

namespace VX
{

VXRESULT HotKeyTable::LoadHotKeys(const LStringTable* table, const String& prefix)
{
    if (!table)
        return E_INVALIDARG;
    StringPairArray entries;
    table->GetEntriesWithPrefix(prefix + String(L"."), entries);
    for (std::uint32_t i = 0; i < entries.GetCount(); ++i)
    {
        // Only the part after the last dot names the notification: with prefix "keys", the ID
        // "keys.edit.COPY" binds COPY. A refused entry does not stop the loop.
        const Pair<String, String>& entry = entries.GetAtConst(i);
        const KeyCode key = KeyCode::Parse(entry.second);
        if (key.Code & KeyCode::NoTextBit)
            continue;
        (void)AddHotKey(key, entry.first.MidToEnd(entry.first.ReverseFind(L'.') + 1));
    }
    return S_OK;
}

VXRESULT HotKeyTable::AddHotKey(const KeyCode& key, const String& name)
{
    const NotificationID id = GetNotificationID(name.GetText());
    if (!id || !FindHotKey(key).IsEmpty())
        return E_INVALIDARG;
    m_keys[id].Add(key);
    return S_OK;
}

String HotKeyTable::FindHotKey(const KeyCode& key) const
{
    // The map is ordered by name, so finding a key means walking every list. AddHotKey admits no
    // equal key twice, so the walk order cannot change the answer.
    for (const auto& [id, keys] : m_keys)
        for (std::uint32_t i = keys.GetCount(); i-- > 0;)
            if (keys.GetAtConst(i) == key)
                return String(id);
    return String();
}

Array<KeyCode> HotKeyTable::GetHotKeys(const String& name) const
{
    const NotificationID id = GetNotificationID(name.GetText());
    const auto found = id ? m_keys.find(id) : m_keys.end();
    return found == m_keys.end() ? Array<KeyCode>() : found->second;
}

bool HotKeyTable::HasHotKey(const String& name) const
{
    const NotificationID id = GetNotificationID(name.GetText());
    return id && m_keys.contains(id);
}

RCPtr<LGlobalHotKeyManager> LGlobalHotKeyManager::Create(const ConstRCPtr<LNotificationReceiver>& target)
{
    return RCPtr<LGlobalHotKeyManager>(new LGlobalHotKeyManager(target));
}

int LGlobalHotKeyManager::HandleKey(const KeyCode& key)
{
    // A parsed virtual key carries KeyDownBit and is compared as a whole word, so releasing that
    // key finds nothing and returns 1.
    const String name = FindHotKey(key);
    if (name.IsEmpty())
        return 1;
    const RCPtr<LNotification> notification = LNotification::Create(name.GetText(), LKeyParam::Create(key, 1));
    if (m_target)
        m_target->OnNotification(nullptr, notification);
    return 0;
}

namespace
{

RCPtr<LGlobalHotKeyManager>& ApplicationManager()
{
    static RCPtr<LGlobalHotKeyManager> manager;
    return manager;
}

} // namespace

void LGlobalHotKeyManager::SetApplicationManager(const ConstRCPtr<LGlobalHotKeyManager>& manager)
{
    ApplicationManager() = manager;
}

RCPtr<LGlobalHotKeyManager> LGlobalHotKeyManager::GetApplicationManager()
{
    return ApplicationManager();
}

} // namespace VX
