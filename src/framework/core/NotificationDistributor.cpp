#include "framework/core/NotificationDistributor.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace VX
{

namespace
{
// Holds a reference to every distributor with registrations. Never destroyed: releasing
// distributors during exit would reach statics that are already gone.
struct ActiveDistributors
{
    Mutex lock;
    std::vector<RCPtr<LNotificationDistributor>> list;
};

ActiveDistributors& Active()
{
    static ActiveDistributors* active = new ActiveDistributors;
    return *active;
}
} // namespace

// References dropped under a lock are released here once the locks are left: a last release
// runs arbitrary destructors and may destroy the distributor itself.
class LNotificationDistributor::Releases
{
public:
    explicit Releases(LNotificationDistributor& owner) : m_owner(owner) {}
    Releases(const Releases&) = delete;
    Releases& operator=(const Releases&) = delete;
    ~Releases()
    {
        m_objects.clear();
        for (int i = 0; i < m_selfReferences; ++i)
            static_cast<LRefCountedObject&>(m_owner).Release();
    }

    void Keep(ConstRCPtr<LRefCountedObject> object) { m_objects.push_back(std::move(object)); }
    void SelfReference() { ++m_selfReferences; }

private:
    LNotificationDistributor& m_owner;
    std::vector<ConstRCPtr<LRefCountedObject>> m_objects;
    int m_selfReferences = 0;
};

// --- client pool -----------------------------------------------------------------------------

class LNotificationDistributor::LNotificationClientPool::ActiveCursor
{
public:
    ActiveCursor(LNotificationClientPool& pool, std::int32_t index) : m_pool(pool), m_cursor{index, nullptr}
    {
        MutexLock lock(m_pool.m_lock);
        m_cursor.next = m_pool.m_cursors;
        m_pool.m_cursors = &m_cursor;
    }
    ~ActiveCursor()
    {
        MutexLock lock(m_pool.m_lock);
        Cursor** link = &m_pool.m_cursors;
        while (*link != &m_cursor)
            link = &(*link)->next;
        *link = m_cursor.next;
    }
    ActiveCursor(const ActiveCursor&) = delete;
    ActiveCursor& operator=(const ActiveCursor&) = delete;

    Cursor& Get() { return m_cursor; }

private:
    LNotificationClientPool& m_pool;
    Cursor m_cursor;
};

std::int32_t LNotificationDistributor::LNotificationClientPool::GetFlags() const
{
    MutexLock lock(m_lock);
    return m_flags;
}

std::int32_t LNotificationDistributor::LNotificationClientPool::GetCount() const
{
    MutexLock lock(m_lock);
    return static_cast<std::int32_t>(m_registrations.size());
}

VXRESULT LNotificationDistributor::LNotificationClientPool::AddClient(const ConstRCPtr<LNotificationReceiver>& receiver,
                                                                      std::int32_t flags)
{
    if (!receiver)
        return E_INVALIDARG;
    MutexLock lock(m_lock);
    for (auto it = m_registrations.rbegin(); it != m_registrations.rend(); ++it)
    {
        if (it->receiver.Get() != receiver.Get())
            continue;
        if (it->flags != flags)
        {
            it->flags = flags;
            m_flags = 0;
            for (const auto& registration : m_registrations)
                m_flags |= registration.flags;
        }
        return S_OK;
    }
    m_registrations.push_back({RCPtr<LNotificationReceiver>(receiver), nullptr, flags});
    m_flags |= flags;
    return S_OK;
}

VXRESULT LNotificationDistributor::LNotificationClientPool::RemoveClient(LNotificationReceiver* receiver,
                                                                         RCPtr<LNotificationReceiver>* removed,
                                                                         RCPtr<LNotification>* pending)
{
    Registration registration;
    {
        MutexLock lock(m_lock);
        const std::int32_t index = FindClient(receiver);
        if (index < 0)
            return S_FALSE;
        registration = std::move(m_registrations[index]);
        m_registrations.erase(m_registrations.begin() + index);
        for (Cursor* cursor = m_cursors; cursor; cursor = cursor->next)
            if (index < cursor->index)
                --cursor->index;
    }
    if (removed)
        *removed = std::move(registration.receiver);
    if (pending)
        *pending = std::move(registration.pending);
    return S_OK;
}

std::int32_t LNotificationDistributor::LNotificationClientPool::FindClient(const LNotificationReceiver* receiver) const
{
    MutexLock lock(m_lock);
    for (auto i = static_cast<std::int32_t>(m_registrations.size()) - 1; i >= 0; --i)
        if (m_registrations[i].receiver.Get() == receiver)
            return i;
    return -1;
}

bool LNotificationDistributor::LNotificationClientPool::GetClientFlags(const LNotificationReceiver* receiver,
                                                                       std::int32_t& flags) const
{
    MutexLock lock(m_lock);
    const std::int32_t index = FindClient(receiver);
    if (index < 0)
        return false;
    flags = m_registrations[index].flags;
    return true;
}

void LNotificationDistributor::LNotificationClientPool::MarkPending(const RCPtr<LNotification>& notification)
{
    std::vector<RCPtr<LNotification>> replaced;
    MutexLock lock(m_lock);
    if (!(m_flags & NOTIFICATION_FLAG_LATEST_ONLY))
        return;
    for (auto it = m_registrations.rbegin(); it != m_registrations.rend(); ++it)
        if (it->flags & NOTIFICATION_FLAG_LATEST_ONLY)
        {
            replaced.push_back(std::move(it->pending));
            it->pending = notification;
        }
}

RCPtr<LNotificationReceiver> LNotificationDistributor::LNotificationClientPool::TakeReceiverAt(
    std::int32_t index, const RCPtr<LNotification>& notification, RCPtr<LNotification>& consumed)
{
    Registration& registration = m_registrations[index];
    if (registration.flags & NOTIFICATION_FLAG_LATEST_ONLY)
    {
        if (registration.pending.Get() != notification.Get())
            return nullptr;
        consumed = std::move(registration.pending);
    }
    return registration.receiver;
}

VXRESULT LNotificationDistributor::LNotificationClientPool::Dispatch(LNotificationDistributor& distributor,
                                                                     const RCPtr<LNotification>& notification)
{
    const RCPtr<LNotificationDistributor> sender(&distributor);
    ActiveCursor active(*this, std::numeric_limits<std::int32_t>::max());
    Cursor& cursor = active.Get();
    for (bool first = true;; first = false)
    {
        RCPtr<LNotification> consumed;
        RCPtr<LNotificationReceiver> receiver;
        {
            MutexLock lock(m_lock);
            if (!first)
                --cursor.index;
            cursor.index = std::min(cursor.index, static_cast<std::int32_t>(m_registrations.size()) - 1);
            if (cursor.index < 0)
                return first ? S_FALSE : S_OK;
            receiver = TakeReceiverAt(cursor.index, notification, consumed);
        }
        if (receiver)
            receiver->OnNotification(sender, notification);
    }
}

std::int32_t LNotificationDistributor::LNotificationClientPool::DispatchAt(LNotificationDistributor& distributor,
                                                                          std::int32_t index,
                                                                          const RCPtr<LNotification>& notification)
{
    const RCPtr<LNotificationDistributor> sender(&distributor);
    ActiveCursor active(*this, index);
    RCPtr<LNotification> consumed;
    RCPtr<LNotificationReceiver> receiver;
    {
        MutexLock lock(m_lock);
        const auto count = static_cast<std::int32_t>(m_registrations.size());
        if (index < 0 || index >= count)
            return count;
        receiver = TakeReceiverAt(index, notification, consumed);
    }
    if (receiver)
        receiver->OnNotification(sender, notification);
    MutexLock lock(m_lock);
    return active.Get().index;
}

std::vector<RCPtr<LNotificationReceiver>> LNotificationDistributor::LNotificationClientPool::SnapshotReceivers() const
{
    MutexLock lock(m_lock);
    std::vector<RCPtr<LNotificationReceiver>> receivers;
    receivers.reserve(m_registrations.size());
    for (auto it = m_registrations.rbegin(); it != m_registrations.rend(); ++it)
        receivers.push_back(it->receiver);
    return receivers;
}

// --- distributor -----------------------------------------------------------------------------

LNotificationDistributor::LNotificationDistributor() = default;
LNotificationDistributor::~LNotificationDistributor() = default;

RCPtr<LNotificationDistributor::LNotificationClientPool> LNotificationDistributor::FindClientPool(
    NotificationID identifier) const
{
    if (!identifier)
        return nullptr;
    MutexLock lock(m_lock);
    for (const auto& pool : m_pools)
        if (pool->GetIdentifier() == identifier)
            return pool;
    return nullptr;
}

VXRESULT LNotificationDistributor::RegisterClient(const ConstRCPtr<LNotificationReceiver>& receiver, const wchar_t* name,
                                                  std::int32_t flags)
{
    if (!receiver)
        return E_INVALIDARG;
    const NotificationID identifier = GetNotificationID(name);
    if (!identifier)
        return S_FALSE;
    MutexLock lock(m_lock);
    RCPtr<LNotificationClientPool> pool = FindClientPool(identifier);
    const bool known = pool && pool->FindClient(receiver.Get()) >= 0;
    if (!known)
    {
        // The registration holds the distributor; so does the active list while any exists.
        AddRef();
        AdjustInternalCount(+1);
        if (++m_registrationCount == 1)
        {
            ActiveDistributors& active = Active();
            MutexLock activeLock(active.lock);
            active.list.emplace_back(this);
            AdjustInternalCount(+1);
        }
    }
    if (!pool)
    {
        pool = RCPtr<LNotificationClientPool>::New(identifier);
        m_pools.push_back(pool);
    }
    pool->AddClient(receiver, flags);
    return known ? S_FALSE : S_OK;
}

VXRESULT LNotificationDistributor::UnregisterLocked(LNotificationReceiver* receiver, NotificationID identifier,
                                                    Releases& releases)
{
    RCPtr<LNotificationClientPool> pool = FindClientPool(identifier);
    if (!pool)
        return S_FALSE;
    RCPtr<LNotificationReceiver> removed;
    RCPtr<LNotification> pending;
    const VXRESULT result = pool->RemoveClient(receiver, &removed, &pending);
    if (result != S_OK)
        return result;
    releases.Keep(std::move(removed));
    releases.Keep(std::move(pending));
    if (--m_registrationCount == 0)
    {
        ActiveDistributors& active = Active();
        MutexLock activeLock(active.lock);
        auto it = std::find_if(active.list.begin(), active.list.end(),
                               [this](const auto& entry) { return entry.Get() == this; });
        if (it != active.list.end())
        {
            AdjustInternalCount(-1);
            releases.Keep(std::move(*it));
            active.list.erase(it);
        }
    }
    AdjustInternalCount(-1);
    releases.SelfReference();
    return S_OK;
}

VXRESULT LNotificationDistributor::UnregisterClient(const ConstRCPtr<LNotificationReceiver>& receiver,
                                                    const wchar_t* name)
{
    const NotificationID identifier = GetNotificationID(name);
    if (!receiver || !identifier)
        return E_INVALIDARG;
    Releases releases(*this);
    MutexLock lock(m_lock);
    return UnregisterLocked(receiver.Get(), identifier, releases);
}

std::int32_t LNotificationDistributor::UnregisterClientFromAll(const ConstRCPtr<LNotificationReceiver>& receiver)
{
    if (!receiver)
        return E_INVALIDARG;
    Releases releases(*this);
    MutexLock lock(m_lock);
    std::int32_t removed = 0;
    for (auto i = static_cast<std::int32_t>(m_pools.size()) - 1; i >= 0; --i)
        if (UnregisterLocked(receiver.Get(), m_pools[i]->GetIdentifier(), releases) == S_OK)
            ++removed;
    return removed;
}

bool LNotificationDistributor::IsClientRegistered(const ConstRCPtr<LNotificationReceiver>& receiver) const
{
    MutexLock lock(m_lock);
    for (auto it = m_pools.rbegin(); it != m_pools.rend(); ++it)
        if ((*it)->FindClient(receiver.Get()) >= 0)
            return true;
    return false;
}

VXRESULT LNotificationDistributor::GetRegistrationFlags(const ConstRCPtr<LNotificationReceiver>& receiver,
                                                        const wchar_t* name, std::int32_t& flags) const
{
    const RCPtr<LNotificationClientPool> pool = FindClientPool(GetNotificationID(name));
    return pool && pool->GetClientFlags(receiver.Get(), flags) ? S_OK : E_FAIL;
}

std::int32_t LNotificationDistributor::GetRegistrationCount() const
{
    MutexLock lock(m_lock);
    return m_registrationCount;
}

VXRESULT LNotificationDistributor::SendNotification(const RCPtr<LNotification>& notification)
{
    if (!notification)
        return E_INVALIDARG;
    const RCPtr<LNotificationClientPool> pool = FindClientPool(notification->GetIdentifier());
    if (!pool)
        return S_FALSE;
    return pool->Dispatch(*this, notification);
}

void LNotificationDistributor::DeliverToClient(const ConstRCPtr<LNotificationReceiver>& receiver,
                                               const RCPtr<LNotification>& notification)
{
    if (receiver)
        receiver->OnNotification(RCPtr<LNotificationDistributor>(this), notification);
}

VXRESULT LNotificationDistributor::ReleaseClients()
{
    const RCPtr<LNotificationDistributor> self(this);
    std::vector<RCPtr<LNotificationClientPool>> pools;
    {
        MutexLock lock(m_lock);
        pools.assign(m_pools.rbegin(), m_pools.rend());
    }
    // Receivers answer by unregistering, which needs this distributor's lock: none is held.
    for (const auto& pool : pools)
        for (const auto& receiver : pool->SnapshotReceivers())
            receiver->OnRegistrationReleased(self, pool->GetIdentifier());
    return S_OK;
}

std::size_t LNotificationDistributor::GetActiveDistributorCount()
{
    ActiveDistributors& active = Active();
    MutexLock lock(active.lock);
    return active.list.size();
}

// --- client ----------------------------------------------------------------------------------

NotificationID LNotificationClient::RegisterNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                                         const wchar_t* name, std::int32_t flags)
{
    const NotificationID identifier = sender ? GetNotificationID(name) : nullptr;
    if (!identifier)
        return nullptr;
    const RCPtr<LNotificationReceiver> self(this);
    const VXRESULT result = sender->RegisterClient(self, identifier, flags);
    if (result == S_OK)
    {
        // The registration's reference on this client is an internal one.
        AdjustInternalCount(+1);
        ++m_registrationCount;
    }
    if (result >= 0 && std::find(m_distributors.begin(), m_distributors.end(), sender.Get()) == m_distributors.end())
        m_distributors.push_back(sender.Get());
    return identifier;
}

VXRESULT LNotificationClient::UnregisterNotification(const ConstRCPtr<LNotificationDistributor>& sender,
                                                     const wchar_t* name)
{
    if (m_registrationCount.load() == 0)
        return S_FALSE;
    if (!sender || !name)
        return E_INVALIDARG;
    // Keeps the count above the internal one while the registration's reference goes; the
    // internal count is lowered first, so that it never counts a reference already dropped.
    const RCPtr<LNotificationReceiver> guard(this);
    AdjustInternalCount(-1);
    const VXRESULT result = sender->UnregisterClient(guard, name);
    if (result != S_OK)
        AdjustInternalCount(+1);
    else
    {
        --m_registrationCount;
        if (!sender->IsClientRegistered(guard))
            std::erase(m_distributors, sender.Get());
    }
    return result;
}

std::int32_t LNotificationClient::UnregisterAll()
{
    const std::int32_t count = m_registrationCount.load();
    if (count <= 0)
        return 0;
    AdjustInternalCount(-count);
    const RCPtr<LNotificationReceiver> guard(this);
    std::int32_t removed = 0;
    while (!m_distributors.empty())
    {
        // The distributor is alive while it holds a registration of ours; it may go with the last.
        LNotificationDistributor* distributor = m_distributors.back();
        m_distributors.pop_back();
        const std::int32_t result = distributor->UnregisterClientFromAll(guard);
        if (result > 0)
            removed += result;
    }
    m_registrationCount.store(0);
    return removed;
}

VXRESULT LNotificationClient::OnNotification(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    return S_OK;
}

VXRESULT LNotificationClient::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                                     NotificationID identifier)
{
    return UnregisterNotification(sender, identifier);
}

VXRESULT LNotificationClient::ReleaseInternalReferences()
{
    UnregisterAll();
    return LRefCountedObject::ReleaseInternalReferences();
}

} // namespace VX
