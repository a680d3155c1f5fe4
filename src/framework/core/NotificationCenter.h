#pragma once
// Queued delivery: any thread posts, the thread that processes the queue (the UI thread, at
// idle) delivers through the queue's distributor with no lock held. A centre is a named
// distributor and queue in one; the manager owns the centres and processes them at idle.

#include "framework/core/Locks.h"
#include "framework/core/NotificationDistributor.h"
#include "framework/core/String.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace VX
{

class LNotificationQueue : public virtual LRefCountedObject
{
public:
    class LPostingReceiver;

    LNotificationQueue();
    ~LNotificationQueue() override;

    // Attaches the distributor once. E_FAIL when one is attached already or the queue is closed.
    VXRESULT SetDistributor(const ConstRCPtr<LNotificationDistributor>& distributor);
    // From any thread. E_INVALIDARG for null or an already posted notification, E_FAIL without
    // a distributor.
    VXRESULT Post(const RCPtr<LNotification>& notification);
    VXRESULT PostNew(const wchar_t* name, const ConstRCPtr<LRefCountedObject>& payload = nullptr);

    // Delivers what was queued when it began, then "NID_IDLE" when idle is true. A call from
    // inside its own delivery only sends the idle notification. True when notifications remain.
    bool Process(bool idle);
    // Drops what was queued when it began, undelivered. True when notifications remain.
    bool Clear();
    // Clears and detaches the distributor and the posting receiver; a second Close does nothing.
    void Close();
    bool IsClosed() const;

    std::uint32_t GetCount() const;
    // Turns a delivery into a post to this queue; null after Close.
    ConstRCPtr<LNotificationReceiver> GetPostingReceiver() const;

    // Nothing can process a queue whose last outside reference has gone: it closes.
    VXRESULT ReleaseInternalReferences() override;

protected:
    // For a queue that is its own distributor; called from the constructor.
    void AttachOwnDistributor(LNotificationDistributor& distributor);

private:
    bool IsSelf(const LNotificationDistributor* distributor) const;

    // First in, first out; grows by doubling and never refuses an item.
    class Ring
    {
    public:
        std::uint32_t GetCount() const { return m_count; }
        void Push(const RCPtr<LNotification>& item);
        RCPtr<LNotification> Pop();

    private:
        std::vector<RCPtr<LNotification>> m_slots;
        std::uint32_t m_first = 0;
        std::uint32_t m_count = 0;
    };

    std::atomic<bool> m_processing{false};
    // Each queue has its own lock: producers of one queue never wait for another's.
    mutable std::mutex m_lock;
    Ring m_ring;
    // The ones below change under the queue lock.
    RCPtr<LNotificationDistributor> m_distributor;
    RCPtr<LPostingReceiver> m_postingReceiver;
    bool m_closed = false;
    std::uint32_t m_clearGeneration = 0;
    RCPtr<LNotification> m_idle;
};

class LNotificationQueue::LPostingReceiver : public LNotificationReceiver
{
public:
    // Posts a new notification with the same name and payload.
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    // Never leaves: E_FAIL.
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

private:
    friend class LNotificationQueue;
    explicit LPostingReceiver(LNotificationQueue& queue) : m_queue(&queue) {}

    std::mutex m_lock; // guards m_queue, which the queue's Close takes away
    RCPtr<LNotificationQueue> m_queue;
};

class LNotificationCenter : public LNotificationDistributor, public LNotificationQueue
{
public:
    explicit LNotificationCenter(const StringT<wchar_t, char>& name);

    static NotificationID GetNotificationID(const wchar_t* name) { return VX::GetNotificationID(name); }
    const StringT<wchar_t, char>& GetName() const { return m_name; }

    // Asks every receiver to leave and closes the queue.
    VXRESULT ReleaseInternalReferences() override;

private:
    StringT<wchar_t, char> m_name;
};

class LNotificationCenterManager : public virtual LRefCountedObject
{
public:
    static constexpr const wchar_t* kDefaultCenterName = L"application";

    // Created on first use; the application lets it go at teardown with ReleaseInstance.
    static RCPtr<LNotificationCenterManager>& GetInstance();
    // Sets the singleton to null, releasing every centre nobody else holds.
    static void ReleaseInstance();
    static RCPtr<LNotificationCenter> GetDefaultCenter();

    // Created on first request; null for an empty name. Counted, so that a centre stays
    // usable by whoever holds it when others are added or the manager goes.
    RCPtr<LNotificationCenter> GetCenter(const StringT<wchar_t, char>& name);
    std::size_t GetCenterCount() const;

    // Processes every centre from the last created to the first; true when any still holds
    // notifications.
    bool ProcessQueues(bool idle);

private:
    mutable Mutex m_lock;
    std::deque<RCPtr<LNotificationCenter>> m_centers;
    // The default centre once made: centres stay in the list while the manager lives, so the
    // default one is found without the lock or a name compare on every post.
    std::atomic<LNotificationCenter*> m_defaultCenter{nullptr};
};

} // namespace VX
