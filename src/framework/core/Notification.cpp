#include "framework/core/Notification.h"

#include <utility>
#include <vector>

namespace VX
{

namespace
{
// Never destroyed: notifications and identifiers may be used by other statics' destructors.
struct NotificationStatics
{
    Mutex lock;
    StringArrayT<wchar_t, char> names;
    std::vector<RCPtr<LNotification>> pool;
    std::atomic<bool> pooling{false};
};

NotificationStatics& Statics()
{
    static NotificationStatics* statics = new NotificationStatics;
    return *statics;
}
} // namespace

NotificationID GetNotificationID(const wchar_t* name)
{
    if (!name || !name[0])
        return nullptr;
    NotificationStatics& s = Statics();
    MutexLock lock(s.lock);
    if (s.names.FindByIdentity(name) >= 0)
        return name;
    const StringT<wchar_t, char> text(name);
    std::int32_t index = s.names.Find(text);
    if (index < 0)
        index = s.names.Add(text);
    // Entries are never changed, so the text stays where it is while the table grows.
    return s.names.GetAtConst(static_cast<std::uint32_t>(index)).GetText();
}

Mutex& GetNotificationLock()
{
    return Statics().lock;
}

const StringArrayT<wchar_t, char>& GetNotificationNameTable()
{
    return Statics().names;
}

StringT<wchar_t, char> GetNotificationName(const wchar_t* identifier)
{
    NotificationStatics& s = Statics();
    MutexLock lock(s.lock);
    const std::int32_t index = identifier ? s.names.FindByIdentity(identifier) : -1;
    return index < 0 ? StringT<wchar_t, char>() : s.names.GetAtConst(static_cast<std::uint32_t>(index));
}

RCPtr<LNotification> LNotification::Create(const wchar_t* name, const ConstRCPtr<LRefCountedObject>& payload)
{
    const NotificationID identifier = GetNotificationID(name);
    if (!identifier)
        return nullptr;
    RCPtr<LNotification> notification;
    NotificationStatics& s = Statics();
    {
        MutexLock lock(s.lock);
        if (s.pooling.load() && !s.pool.empty())
        {
            notification = std::move(s.pool.back());
            s.pool.pop_back();
        }
    }
    if (!notification)
        notification = RCPtr<LNotification>(new LNotification);
    // A recycled object starts clean, so a queue never refuses it as already posted.
    notification->m_posted.store(false);
    notification->m_recycling.store(false);
    notification->m_identifier = identifier;
    notification->m_payload = payload;
    return notification;
}

void LNotification::SetPoolingEnabled(bool enabled)
{
    std::vector<RCPtr<LNotification>> dropped;
    NotificationStatics& s = Statics();
    {
        MutexLock lock(s.lock);
        s.pooling.store(enabled);
        if (!enabled)
            dropped.swap(s.pool);
    }
}

bool LNotification::IsPoolingEnabled()
{
    return Statics().pooling.load();
}

std::size_t LNotification::GetPooledCount()
{
    NotificationStatics& s = Statics();
    MutexLock lock(s.lock);
    return s.pool.size();
}

std::int32_t LNotification::Release()
{
    if (!m_recycling.load() && GetRefCount() == 1)
    {
        m_recycling.store(true);
        ReturnToPool();
        m_recycling.store(false);
    }
    return LRefCountedObject::Release();
}

void LNotification::ReturnToPool()
{
    // This holder has the only reference, so nobody else reads the fields now.
    m_payload = nullptr;
    m_posted.store(false);
    NotificationStatics& s = Statics();
    MutexLock lock(s.lock);
    if (s.pooling.load())
        s.pool.emplace_back(this);
}

} // namespace VX
