/*
 * Implements synchronous delivery of notifications by identifier, from registration through
 * dispatch to the release of what a removal leaves behind. A distributor keeps one pool per
 * identifier, and each pool keeps its registrations twice: as an owned list changed under the pool
 * lock, and as an immutable copy that a full dispatch walks. Sending finds the pool through a
 * linked chain, counts itself as a reader and calls the receivers from newest to oldest. Locks are
 * taken from the distributor inwards, first its own and then a pool's or that of the active list.
 * Registrations and distributors hold references on each other, so removals hand these out and
 * drop them after the locks.
 */
#include "framework/core/NotificationDistributor.h"

#include "framework/core/IdleTicks.h"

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
    // Taken while a distributor's own lock is held, so code holding this one must not go on to
    // lock a distributor.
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
    // Create it before the MutexLock in the same scope: locals are destroyed in reverse order, so
    // the lock is left first and the releases follow.
    explicit Releases(LNotificationDistributor& owner) : m_owner(owner) {}
    Releases(const Releases&) = delete;
    Releases& operator=(const Releases&) = delete;
    ~Releases()
    {
        // The kept objects go first, while the self references still hold the owner. The last
        // Release below may destroy the owner, so the loop reads only members of this object.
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
    // The node lives inside this object on the dispatching thread's stack and is linked at the
    // head of the pool's list, so no allocation is needed.
    ActiveCursor(LNotificationClientPool& pool, std::int32_t index) : m_pool(pool), m_cursor{index, nullptr}
    {
        MutexLock lock(m_pool.m_lock);
        m_cursor.next = m_pool.m_cursors;
        m_pool.m_cursors = &m_cursor;
    }
    ~ActiveCursor()
    {
        MutexLock lock(m_pool.m_lock);
        // Dispatches on different threads may end in any order, so the node can be anywhere in the
        // list. The walk needs no null check because the node stays linked from the constructor
        // until here.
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

// A dispatch reading the published list. Removals made while any reading is under way retire
// what they take away instead of freeing it.
class LNotificationDistributor::LNotificationClientPool::Reading
{
public:
    explicit Reading(LNotificationClientPool& pool) : m_pool(pool)
    {
        // Counted before the list is loaded. In the other order a removal could find no readers
        // between the two steps and free the list just loaded.
        m_pool.m_readers.fetch_add(1);
        m_list = m_pool.m_published.load();
    }
    ~Reading()
    {
        // fetch_sub returns the value before the subtraction, so 1 means this was the last reading
        // under way. With 2 readers the first to end gets 2 and leaves the retired objects to the
        // other.
        if (m_pool.m_readers.fetch_sub(1) == 1 && m_pool.m_hasRetired.load())
            m_pool.ReleaseRetired();
    }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

    const Published* List() const { return m_list; }

private:
    LNotificationClientPool& m_pool;
    const Published* m_list;
};

namespace
{
// Registrations for "NID_IDLE" keep the window's idle tick running.
bool IsIdle(NotificationID identifier)
{
    static const NotificationID idle = GetNotificationID(NID_IDLE);
    return identifier == idle;
}
} // namespace

LNotificationDistributor::LNotificationClientPool::~LNotificationClientPool()
{
    // Registrations still here never went through RemoveClient, so their share of the idle count
    // is given back now: with 3 left the count changes by -3.
    if (!m_registrations.empty() && IsIdle(m_identifier))
        IdleTicks::CountIdleReceivers(-static_cast<std::int32_t>(m_registrations.size()));
    // Frees only the list of plain pointers; the registrations themselves belong to
    // m_registrations.
    delete m_published.load();
}

void LNotificationDistributor::LNotificationClientPool::Publish()
{
    // A new list is built for each change, because dispatches may be walking the current one
    // without a lock.
    auto list = std::make_unique<Published>();
    list->registrations.reserve(m_registrations.size());
    for (const auto& registration : m_registrations)
        list->registrations.push_back(registration.get());
    m_publishedCount.store(static_cast<std::int32_t>(m_registrations.size()));
    // The pool's ownership of the previous list passes to old, which frees it on return unless it
    // is moved to the retired lists. On the first publication there is no previous list and
    // nothing to retire.
    std::unique_ptr<const Published> old(m_published.exchange(list.release()));
    // Read after the exchange: a dispatch not counted by now reads the new list.
    if (old && RetireWhileRead())
        m_retiredLists.push_back(std::move(old));
}

bool LNotificationDistributor::LNotificationClientPool::RetireWhileRead()
{
    // Flagged before the readers are counted: a dispatch that ends after the count sees the
    // flag and frees what is retired here once this lock is left.
    m_hasRetired.store(true);
    if (m_readers.load() > 0)
        return true;
    // The flag is cleared only when nothing retired earlier is waiting. Otherwise the last reader
    // may already be on its way to ReleaseRetired, and the flag must stay up for what is still
    // stored.
    if (m_retiredLists.empty() && m_retiredRegistrations.empty())
        m_hasRetired.store(false);
    return false;
}

void LNotificationDistributor::LNotificationClientPool::ReleaseRetired()
{
    // Declared outside the locked scope, so what is swapped into them is destroyed after the lock
    // is left.
    std::vector<std::unique_ptr<const Published>> lists;
    std::vector<std::unique_ptr<Registration>> registrations;
    {
        // Returning on a nonzero count loses nothing: the flag stays set, and the dispatch that
        // next brings the count to zero comes here again.
        MutexLock lock(m_lock);
        // A dispatch that began since reads only what is published now.
        if (m_readers.load() != 0)
            return;
        lists.swap(m_retiredLists);
        registrations.swap(m_retiredRegistrations);
        m_hasRetired.store(false);
    }
    // The receivers' last references may go here, with no lock held.
}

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

// Registering a receiver again replaces its flags and keeps its place and pending notification.
// Nothing is published then, since the list points at the same registration and its flags are
// atomic. Both cases return S_OK, which is why RegisterClient looks the receiver up beforehand.
VXRESULT LNotificationDistributor::LNotificationClientPool::AddClient(const ConstRCPtr<LNotificationReceiver>& receiver,
                                                                      std::int32_t flags)
{
    if (!receiver)
        return E_INVALIDARG;
    MutexLock lock(m_lock);
    for (auto it = m_registrations.rbegin(); it != m_registrations.rend(); ++it)
    {
        if ((*it)->target != receiver.Get())
            continue;
        if ((*it)->flags.load() != flags)
        {
            (*it)->flags.store(flags);
            // Rebuilt from zero because an OR can only add bits. If one registration goes from 1
            // to 0 and the others have 0, the result drops to 0; bits left by removed
            // registrations vanish here too.
            m_flags = 0;
            for (const auto& registration : m_registrations)
                m_flags |= registration->flags.load();
        }
        return S_OK;
    }
    m_registrations.push_back(std::make_unique<Registration>(receiver, flags));
    m_flags |= flags;
    // Reached only for a new registration, so each one counts once and RemoveClient takes it off
    // once. The call runs with the pool lock held.
    if (IsIdle(m_identifier))
        IdleTicks::CountIdleReceivers(1);
    Publish();
    return S_OK;
}

VXRESULT LNotificationDistributor::LNotificationClientPool::RemoveClient(LNotificationReceiver* receiver,
                                                                         RCPtr<LNotificationReceiver>* removed,
                                                                         RCPtr<LNotification>* pending)
{
    // Filled under the lock but handed over or dropped after it. A caller that holds further
    // locks, as UnregisterLocked does, must pass both out parameters to delay the release past
    // those as well.
    RCPtr<LNotificationReceiver> receiverHeld;
    RCPtr<LNotification> pendingHeld;
    {
        MutexLock lock(m_lock);
        const std::int32_t index = FindClient(receiver);
        if (index < 0)
            return S_FALSE;
        // Taken out of the vector before the erase, so the object outlives its slot; an older
        // published list may still point at it.
        std::unique_ptr<Registration> registration = std::move(m_registrations[index]);
        m_registrations.erase(m_registrations.begin() + index);
        // Only cursors above the removed slot move. With a cursor at 3, removing 1 makes it 2,
        // while removing 3 itself leaves it at 3.
        for (Cursor* cursor = m_cursors; cursor; cursor = cursor->next)
            if (index < cursor->index)
                --cursor->index;
        // Tells dispatches still walking an older list to skip this registration when they reach
        // it.
        registration->removed.store(true);
        if (IsIdle(m_identifier))
            IdleTicks::CountIdleReceivers(-1);
        Publish();
        pendingHeld = std::move(registration->pending);
        // Asked after Publish: a dispatch not counted by now can only read the new list, which
        // lacks this registration. When nobody reads, the registration is freed at the end of this
        // scope, its receiver and pending notification already moved out.
        if (RetireWhileRead())
        {
            // A dispatch may still call it: the registration keeps its reference until then.
            receiverHeld = registration->receiver;
            m_retiredRegistrations.push_back(std::move(registration));
        }
        else
            receiverHeld = std::move(registration->receiver);
    }
    if (removed)
        *removed = std::move(receiverHeld);
    if (pending)
        *pending = std::move(pendingHeld);
    return S_OK;
}

// RemoveClient and GetClientFlags call this with the pool lock held, so Mutex has to let the same
// thread lock it again. The index found is good only while the caller keeps the lock.
std::int32_t LNotificationDistributor::LNotificationClientPool::FindClient(const LNotificationReceiver* receiver) const
{
    MutexLock lock(m_lock);
    for (auto i = static_cast<std::int32_t>(m_registrations.size()) - 1; i >= 0; --i)
        if (m_registrations[i]->target == receiver)
            return i;
    return -1;
}

// One lock covers the search and the read, so the index cannot shift in between. The output is
// left untouched when the receiver is absent.
bool LNotificationDistributor::LNotificationClientPool::GetClientFlags(const LNotificationReceiver* receiver,
                                                                       std::int32_t& flags) const
{
    MutexLock lock(m_lock);
    const std::int32_t index = FindClient(receiver);
    if (index < 0)
        return false;
    flags = m_registrations[index]->flags.load();
    return true;
}

void LNotificationDistributor::LNotificationClientPool::MarkPending(const RCPtr<LNotification>& notification)
{
    // Declared before the lock, so the notifications pushed out are released after it is left;
    // such a release may run destructors.
    std::vector<RCPtr<LNotification>> replaced;
    MutexLock lock(m_lock);
    // m_flags may keep bits of removed registrations but never lacks one in use, so a clear bit
    // proves there is nothing to mark.
    if (!(m_flags & NOTIFICATION_FLAG_LATEST_ONLY))
        return;
    for (auto it = m_registrations.rbegin(); it != m_registrations.rend(); ++it)
        if ((*it)->flags.load() & NOTIFICATION_FLAG_LATEST_ONLY)
        {
            replaced.push_back(std::move((*it)->pending));
            (*it)->pending = notification;
        }
}

// The index must already be checked. If A and then B were marked, pending is B: the pass for A
// gets null, and the pass for B takes it and gets the receiver. The comparison is by object, not
// by content, and consumed carries the pool's reference out of the lock.
RCPtr<LNotificationReceiver> LNotificationDistributor::LNotificationClientPool::TakeReceiverAt(
    std::int32_t index, const RCPtr<LNotification>& notification, RCPtr<LNotification>& consumed)
{
    Registration& registration = *m_registrations[index];
    if (registration.flags.load() & NOTIFICATION_FLAG_LATEST_ONLY)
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
    // Declared before the reading and so released after it: the end of the reading still touches
    // the pool, which may go with the distributor.
    const RCPtr<LNotificationDistributor> sender(&distributor);
    // Newest registration first; one that goes before its turn is skipped, one that comes
    // during the dispatch is not in the list read.
    const Reading reading(*this);
    const Published* list = reading.List();
    if (!list || list->registrations.empty())
        return S_FALSE;
    for (auto it = list->registrations.rbegin(); it != list->registrations.rend(); ++it)
    {
        Registration& registration = **it;
        // Checked without the lock, so a removal on another thread can slip in after it. The
        // receiver may then still get this one call after its unregistration has returned.
        if (registration.removed.load())
            continue;
        if (registration.flags.load() & NOTIFICATION_FLAG_LATEST_ONLY)
        {
            RCPtr<LNotification> consumed;
            {
                MutexLock lock(m_lock);
                // Checked again under the lock, where removals and MarkPending change these
                // fields. A notification that was sent directly and never marked pending does not
                // match and is skipped.
                if (registration.removed.load() || registration.pending.Get() != notification.Get())
                    continue;
                consumed = std::move(registration.pending);
            }
            registration.target->OnNotification(sender, notification);
            continue;
        }
        // Called through the plain pointer without taking a reference: the reading makes a
        // concurrent removal retire the registration, which keeps the receiver alive until the
        // dispatch ends.
        registration.target->OnNotification(sender, notification);
    }
    // Returned even if every registration in the list was skipped; S_FALSE means only that the
    // list was empty.
    return S_OK;
}

// Delivers to a single registration and reports where it ended up. If the receiver at 4 removes
// the registrations at 0 and 2 during the call, the cursor goes 4, 3, 2 and 2 is returned, so 1 is
// the next older one.
std::int32_t LNotificationDistributor::LNotificationClientPool::DispatchAt(LNotificationDistributor& distributor,
                                                                          std::int32_t index,
                                                                          const RCPtr<LNotification>& notification)
{
    const RCPtr<LNotificationDistributor> sender(&distributor);
    ActiveCursor active(*this, index);
    RCPtr<LNotification> consumed;
    // A counted reference keeps the receiver alive through the call, since this path uses no
    // reading to hold back removals.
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
    // Removals on other threads move the cursor under this lock. The index is copied out before
    // the lock is left and the cursor unlinked.
    MutexLock lock(m_lock);
    return active.Get().index;
}

// The copies hold references, so the caller can call the receivers without a lock while they
// unregister.
std::vector<RCPtr<LNotificationReceiver>> LNotificationDistributor::LNotificationClientPool::SnapshotReceivers() const
{
    MutexLock lock(m_lock);
    std::vector<RCPtr<LNotificationReceiver>> receivers;
    receivers.reserve(m_registrations.size());
    for (auto it = m_registrations.rbegin(); it != m_registrations.rend(); ++it)
        receivers.push_back((*it)->receiver);
    return receivers;
}

// --- distributor -----------------------------------------------------------------------------

LNotificationDistributor::LNotificationDistributor() = default;
LNotificationDistributor::~LNotificationDistributor() = default;

LNotificationDistributor::LNotificationClientPool* LNotificationDistributor::FindPoolUnlocked(
    NotificationID identifier) const
{
    if (!identifier)
        return nullptr;
    // The acquire pairs with the release store in RegisterClient: a pool found here is seen fully
    // built, with its link to the next one set.
    for (LNotificationClientPool* pool = m_poolChain.load(std::memory_order_acquire); pool; pool = pool->m_nextInChain)
        if (pool->GetIdentifier() == identifier)
            return pool;
    return nullptr;
}

RCPtr<LNotificationDistributor::LNotificationClientPool> LNotificationDistributor::FindClientPool(
    NotificationID identifier) const
{
    return RCPtr<LNotificationClientPool>(FindPoolUnlocked(identifier));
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
        // The first registration adds a second internal reference for the active list. Two
        // registrations thus make 3 internal references; removing one leaves 2, and removing the
        // last takes both remaining ones away.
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
        // Relaxed is enough for this load because the chain is changed only under m_lock. The link
        // must be set before the store below lets readers without a lock reach the pool.
        pool->m_nextInChain = m_poolChain.load(std::memory_order_relaxed);
        m_poolChain.store(pool.Get(), std::memory_order_release);
    }
    // Set before the registration is added, so no latest-only registration made here can exist
    // while MayHaveLatestOnly still says false. It is not reset when such registrations leave.
    if (flags & NOTIFICATION_FLAG_LATEST_ONLY)
        m_latestOnly.store(true);
    pool->AddClient(receiver, flags);
    return known ? S_FALSE : S_OK;
}

// The caller holds m_lock and must have created releases before taking it. Nothing is dropped in
// here; the references only move into releases.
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
    // With the last registration the distributor leaves the active list. The list's reference is
    // moved to releases before the erase, which would otherwise drop it under both locks.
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
    // The internal count falls now, while the reference it stood for is released only after the
    // lock.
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
    // Pools are not removed while the distributor lives, so the indexes stay good as registrations
    // go. Each pool holds a receiver at most once, so the result is also the number of identifiers
    // left.
    for (auto i = static_cast<std::int32_t>(m_pools.size()) - 1; i >= 0; --i)
        if (UnregisterLocked(receiver.Get(), m_pools[i]->GetIdentifier(), releases) == S_OK)
            ++removed;
    return removed;
}

// A null receiver gives false, since AddClient never lets one into a pool.
bool LNotificationDistributor::IsClientRegistered(const ConstRCPtr<LNotificationReceiver>& receiver) const
{
    MutexLock lock(m_lock);
    for (auto it = m_pools.rbegin(); it != m_pools.rend(); ++it)
        if ((*it)->FindClient(receiver.Get()) >= 0)
            return true;
    return false;
}

// A name without identifier finds no pool and ends in E_FAIL like an absent receiver; flags then
// keeps its old value.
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

// The distributor's lock is not taken, so a send does not wait for registrations in progress. The
// caller must hold the distributor until Dispatch takes its own reference.
VXRESULT LNotificationDistributor::SendNotification(const RCPtr<LNotification>& notification)
{
    if (!notification)
        return E_INVALIDARG;
    // The dispatch holds this distributor, and with it the pool.
    LNotificationClientPool* pool = FindPoolUnlocked(notification->GetIdentifier());
    if (!pool)
        return S_FALSE;
    return pool->Dispatch(*this, notification);
}

// Does not check that the receiver is registered, nor does it look at pending notifications.
void LNotificationDistributor::DeliverToClient(const ConstRCPtr<LNotificationReceiver>& receiver,
                                               const RCPtr<LNotification>& notification)
{
    if (receiver)
        receiver->OnNotification(RCPtr<LNotificationDistributor>(this), notification);
}

VXRESULT LNotificationDistributor::ReleaseClients()
{
    // Keeps the distributor alive when the answering receivers remove its last registrations and
    // the active list lets go of it.
    const RCPtr<LNotificationDistributor> self(this);
    std::vector<RCPtr<LNotificationClientPool>> pools;
    {
        MutexLock lock(m_lock);
        // Each pool's receivers are copied only when its turn comes, so one that left it during an
        // earlier pool's round is not asked again.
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
    // The identifier is passed on as the name, which RegisterClient turns into an identifier once
    // more.
    const VXRESULT result = sender->RegisterClient(self, identifier, flags);
    // Only a new registration added a reference on this client. S_FALSE means that existing flags
    // were replaced, and counting it would leave the internal count too high.
    if (result == S_OK)
    {
        // The registration's reference on this client is an internal one.
        AdjustInternalCount(+1);
        ++m_registrationCount;
    }
    // Each distributor is stored once, however many names the client has there, because
    // UnregisterAll leaves all of them in one call.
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
        // The distributor is forgotten only with the last registration there: a client registered
        // for two names keeps the entry after leaving the first.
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
    // Lowered for all registrations at once, before any of their references goes, in the same
    // order as in UnregisterNotification.
    AdjustInternalCount(-count);
    const RCPtr<LNotificationReceiver> guard(this);
    std::int32_t removed = 0;
    while (!m_distributors.empty())
    {
        // The distributor is alive while it holds a registration of ours; it may go with the last.
        LNotificationDistributor* distributor = m_distributors.back();
        // Removed from the list before the call, because the distributor may be destroyed when it
        // drops our last registration; the pointer is not used after that.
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

// The default answer to ReleaseClients is to leave. A subclass that wants to stay registered
// overrides this.
VXRESULT LNotificationClient::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                                     NotificationID identifier)
{
    return UnregisterNotification(sender, identifier);
}

VXRESULT LNotificationClient::ReleaseInternalReferences()
{
    // The registrations' references on this client are internal ones, so they are given back
    // before the base class does its part. A repeated call finds the count at zero and removes
    // nothing.
    UnregisterAll();
    return LRefCountedObject::ReleaseInternalReferences();
}

} // namespace VX
