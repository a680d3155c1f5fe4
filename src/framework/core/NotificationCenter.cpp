#include "framework/core/NotificationCenter.h"

#include "framework/core/IdleTicks.h"
#include "platform/WindowSystem.h"

#include <utility>
#include <vector>

namespace VX
{

// --- ring ------------------------------------------------------------------------------------

void LNotificationQueue::Ring::Push(const RCPtr<LNotification>& item)
{
    const auto size = static_cast<std::uint32_t>(m_slots.size());
    if (m_count == size)
    {
        // Doubled, oldest first, so the order is kept.
        std::vector<RCPtr<LNotification>> grown(size ? size * 2 : 256);
        for (std::uint32_t i = 0; i < m_count; ++i)
            grown[i] = std::move(m_slots[(m_first + i) & (size - 1)]);
        m_slots.swap(grown);
        m_first = 0;
    }
    m_slots[(m_first + m_count) & (m_slots.size() - 1)] = item;
    ++m_count;
    IdleTicks::CountQueued(1);
}

RCPtr<LNotification> LNotificationQueue::Ring::Pop()
{
    RCPtr<LNotification> item = std::move(m_slots[m_first]);
    m_first = (m_first + 1) & static_cast<std::uint32_t>(m_slots.size() - 1);
    --m_count;
    IdleTicks::CountQueued(-1);
    return item;
}

// --- queue -----------------------------------------------------------------------------------

LNotificationQueue::LNotificationQueue()
    : m_postingReceiver(new LPostingReceiver(*this)), m_idle(LNotification::Create(NID_IDLE))
{
    // The posting receiver's reference on this queue.
    AdjustInternalCount(+1);
}

LNotificationQueue::~LNotificationQueue()
{
    Clear();
}

bool LNotificationQueue::IsSelf(const LNotificationDistributor* distributor) const
{
    return distributor && static_cast<const LRefCountedObject*>(distributor) == static_cast<const LRefCountedObject*>(this);
}

VXRESULT LNotificationQueue::SetDistributor(const ConstRCPtr<LNotificationDistributor>& distributor)
{
    std::lock_guard lock(m_lock);
    if (m_distributor || m_closed)
        return E_FAIL;
    m_distributor = distributor;
    // A queue that delivers through itself (a centre) holds itself.
    if (IsSelf(distributor.Get()))
        AdjustInternalCount(+1);
    return S_OK;
}

void LNotificationQueue::AttachOwnDistributor(LNotificationDistributor& distributor)
{
    std::lock_guard lock(m_lock);
    // Moved in: a temporary reference released here, before anyone holds the object, would
    // look like the last outside reference going.
    m_distributor = RCPtr<LNotificationDistributor>(&distributor);
    AdjustInternalCount(+1);
}

bool LNotificationQueue::IsClosed() const
{
    std::lock_guard lock(m_lock);
    return m_closed;
}

std::uint32_t LNotificationQueue::GetCount() const
{
    std::lock_guard lock(m_lock);
    return m_ring.GetCount();
}

VXRESULT LNotificationQueue::Post(const RCPtr<LNotification>& notification)
{
    if (!notification || !notification->TryMarkPosted())
        return E_INVALIDARG;
    RCPtr<LNotificationDistributor> distributor;
    {
        std::lock_guard lock(m_lock);
        if (m_distributor && !m_closed && !m_distributor->MayHaveLatestOnly())
        {
            // Nobody wants only the latest: nothing to mark, one trip through the lock.
            m_ring.Push(notification);
        }
        else if (!(distributor = m_distributor))
        {
            notification->ClearPosted();
            return E_FAIL;
        }
    }
    if (distributor)
    {
        // Marked under the pool's lock, since the UI thread delivers from the same pool.
        if (const auto pool = distributor->FindClientPool(notification->GetIdentifier()))
            pool->MarkPending(notification);
        std::lock_guard lock(m_lock);
        if (m_closed)
        {
            notification->ClearPosted();
            return E_FAIL;
        }
        m_ring.Push(notification);
    }
    // A sleeping loop is woken to find the notification waiting, which wants idle ticks.
    Platform::WindowSystem::WakeCurrentFromOtherThread();
    return S_OK;
}

VXRESULT LNotificationQueue::PostNew(const wchar_t* name, const ConstRCPtr<LRefCountedObject>& payload)
{
    return Post(LNotification::Create(name, payload));
}

bool LNotificationQueue::Process(bool idle)
{
    const RCPtr<LNotificationQueue> self(this);
    bool expected = false;
    if (m_processing.compare_exchange_strong(expected, true))
    {
        struct ProcessingGuard
        {
            std::atomic<bool>& flag;
            ~ProcessingGuard() { flag.store(false); }
        } processing{m_processing};

        std::uint32_t remaining;
        std::uint32_t generation;
        RCPtr<LNotificationDistributor> distributor;
        {
            std::lock_guard lock(m_lock);
            remaining = m_ring.GetCount();
            generation = m_clearGeneration;
            distributor = m_distributor;
        }
        // Only what was queued when the pass began; a Clear or Close during the pass ends it.
        // A distributor is attached once and only Close takes it away, so while one is
        // attached it is the one held here.
        for (; remaining > 0; --remaining)
        {
            RCPtr<LNotification> notification;
            {
                std::lock_guard lock(m_lock);
                if (generation != m_clearGeneration || !m_distributor || m_distributor.Get() != distributor.Get() ||
                    m_ring.GetCount() == 0)
                    break;
                notification = m_ring.Pop();
            }
            // Posting it again is refused until its delivery is over, however that ends.
            struct PostedGuard
            {
                LNotification& notification;
                ~PostedGuard() { notification.ClearPosted(); }
            } posted{*notification};
            distributor->SendNotification(notification);
        }
    }
    if (idle)
    {
        RCPtr<LNotificationDistributor> distributor;
        {
            std::lock_guard lock(m_lock);
            distributor = m_distributor;
        }
        if (distributor)
            distributor->SendNotification(m_idle);
    }
    return GetCount() > 0;
}

bool LNotificationQueue::Clear()
{
    std::vector<RCPtr<LNotification>> dropped;
    std::lock_guard lock(m_lock);
    ++m_clearGeneration;
    for (std::uint32_t k = m_ring.GetCount(); k > 0; --k)
    {
        dropped.push_back(m_ring.Pop());
        dropped.back()->ClearPosted();
    }
    return m_ring.GetCount() > 0;
}

void LNotificationQueue::Close()
{
    {
        std::lock_guard lock(m_lock);
        if (m_closed)
            return;
        m_closed = true;
    }
    Clear();
    RCPtr<LNotificationDistributor> distributor;
    RCPtr<LPostingReceiver> receiver;
    RCPtr<LNotificationQueue> receiverHold;
    {
        std::lock_guard lock(m_lock);
        distributor = std::move(m_distributor);
        receiver = std::move(m_postingReceiver);
    }
    if (receiver)
    {
        std::lock_guard lock(receiver->m_lock);
        receiverHold = std::move(receiver->m_queue);
    }
    // The internal counts go before the references they stood for.
    if (IsSelf(distributor.Get()))
        AdjustInternalCount(-1);
    AdjustInternalCount(-1);
}

ConstRCPtr<LNotificationReceiver> LNotificationQueue::GetPostingReceiver() const
{
    std::lock_guard lock(m_lock);
    return m_postingReceiver;
}

VXRESULT LNotificationQueue::ReleaseInternalReferences()
{
    Close();
    return LRefCountedObject::ReleaseInternalReferences();
}

// --- posting receiver ------------------------------------------------------------------------

VXRESULT LNotificationQueue::LPostingReceiver::OnNotification(const RCPtr<LNotificationDistributor>&,
                                                              const RCPtr<LNotification>& notification)
{
    RCPtr<LNotificationQueue> queue;
    {
        std::lock_guard lock(m_lock);
        queue = m_queue;
    }
    if (!queue || !notification)
        return S_FALSE;
    return queue->Post(LNotification::Create(notification->GetIdentifier(), notification->GetPayload()));
}

VXRESULT LNotificationQueue::LPostingReceiver::OnRegistrationReleased(const RCPtr<LNotificationDistributor>&,
                                                                      NotificationID)
{
    return E_FAIL;
}

// --- centre ----------------------------------------------------------------------------------

LNotificationCenter::LNotificationCenter(const StringT<wchar_t, char>& name) : m_name(name)
{
    AttachOwnDistributor(*this);
}

VXRESULT LNotificationCenter::ReleaseInternalReferences()
{
    ReleaseClients();
    Close();
    return LRefCountedObject::ReleaseInternalReferences();
}

// --- manager ---------------------------------------------------------------------------------

namespace
{
Mutex& InstanceLock()
{
    static Mutex* lock = new Mutex;
    return *lock;
}

// Under the instance lock.
RCPtr<LNotificationCenterManager>& InstanceSlot()
{
    static RCPtr<LNotificationCenterManager> instance;
    return instance;
}
} // namespace

RCPtr<LNotificationCenterManager>& LNotificationCenterManager::GetInstance()
{
    MutexLock lock(InstanceLock());
    RCPtr<LNotificationCenterManager>& instance = InstanceSlot();
    if (!instance)
        instance = RCPtr<LNotificationCenterManager>::New();
    return instance;
}

void LNotificationCenterManager::ReleaseInstance()
{
    // Declared first, so the centres go once the lock is left: their receivers may ask for
    // the instance again.
    RCPtr<LNotificationCenterManager> released;
    MutexLock lock(InstanceLock());
    released = std::move(InstanceSlot());
}

RCPtr<LNotificationCenter> LNotificationCenterManager::GetDefaultCenter()
{
    static const StringT<wchar_t, char> name(kDefaultCenterName);
    RCPtr<LNotificationCenterManager> manager;
    {
        MutexLock lock(InstanceLock());
        RCPtr<LNotificationCenterManager>& instance = InstanceSlot();
        if (!instance)
            instance = RCPtr<LNotificationCenterManager>::New();
        // Under the lock the manager, and with it its centres, cannot go: the known centre is
        // taken without holding the manager.
        if (LNotificationCenter* known = instance->m_defaultCenter.load(std::memory_order_acquire))
            return RCPtr<LNotificationCenter>(known);
        manager = instance;
    }
    RCPtr<LNotificationCenter> center = manager->GetCenter(name);
    manager->m_defaultCenter.store(center.Get(), std::memory_order_release);
    return center;
}

RCPtr<LNotificationCenter> LNotificationCenterManager::GetCenter(const StringT<wchar_t, char>& name)
{
    if (name.IsEmpty())
        return nullptr;
    MutexLock lock(m_lock);
    for (const auto& center : m_centers)
        if (center->GetName() == name)
            return center;
    return m_centers.emplace_back(new LNotificationCenter(name));
}

std::size_t LNotificationCenterManager::GetCenterCount() const
{
    MutexLock lock(m_lock);
    return m_centers.size();
}

bool LNotificationCenterManager::ProcessQueues(bool idle)
{
    std::vector<RCPtr<LNotificationCenter>> centers;
    {
        MutexLock lock(m_lock);
        centers.assign(m_centers.rbegin(), m_centers.rend());
    }
    bool more = false;
    for (const auto& center : centers)
        more = center->Process(idle) || more;
    return more;
}

} // namespace VX
