#pragma once
// Synchronous notification delivery: distributors, the receivers registered with them, and
// clients that remember where they are registered. Delivery runs on the sender's thread with
// no lock held, so receivers may register, unregister, send and post from inside it.

#include "framework/core/Locks.h"
#include "framework/core/Notification.h"
#include "framework/core/RefCountedObject.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace VX
{

class LNotificationDistributor;

// A registration with this flag receives only notifications posted through a queue attached
// to the distributor, and of several posted before one pass only the last.
inline constexpr std::int32_t NOTIFICATION_FLAG_LATEST_ONLY = 1;

class LNotificationReceiver : public virtual LRefCountedObject
{
public:
    // The result is ignored by distributors. The sender may be null for a direct hand-over.
    virtual VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                    const RCPtr<LNotification>& notification) = 0;
    // The distributor is dropping its registrations; a receiver that wants to leave
    // unregisters itself here.
    virtual VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                            NotificationID identifier) = 0;
};

class LNotificationDistributor : public virtual LRefCountedObject
{
public:
    class LNotificationClientPool;

    LNotificationDistributor();
    ~LNotificationDistributor() override;

    // E_INVALIDARG for a null receiver; S_FALSE when the name has no identifier or the receiver
    // was registered already (its flags are then replaced); S_OK for a new registration.
    VXRESULT RegisterClient(const ConstRCPtr<LNotificationReceiver>& receiver, const wchar_t* name,
                            std::int32_t flags = 0);
    // E_INVALIDARG for a null receiver or a name without identifier; S_FALSE when not registered.
    VXRESULT UnregisterClient(const ConstRCPtr<LNotificationReceiver>& receiver, const wchar_t* name);
    // The number of registrations removed, or E_INVALIDARG.
    std::int32_t UnregisterClientFromAll(const ConstRCPtr<LNotificationReceiver>& receiver);
    bool IsClientRegistered(const ConstRCPtr<LNotificationReceiver>& receiver) const;
    // E_FAIL when the name has no identifier or the receiver is not registered for it.
    VXRESULT GetRegistrationFlags(const ConstRCPtr<LNotificationReceiver>& receiver, const wchar_t* name,
                                  std::int32_t& flags) const;
    std::int32_t GetRegistrationCount() const;

    // Delivers to every receiver registered for the identifier, newest registration first.
    // E_INVALIDARG for null; S_FALSE when nobody is registered.
    VXRESULT SendNotification(const RCPtr<LNotification>& notification);
    // Hands the notification to one receiver with this distributor as sender.
    void DeliverToClient(const ConstRCPtr<LNotificationReceiver>& receiver,
                         const RCPtr<LNotification>& notification);
    // Asks every registered receiver to leave; receivers may refuse.
    VXRESULT ReleaseClients();

    RCPtr<LNotificationClientPool> FindClientPool(NotificationID identifier) const;
    // False while no registration ever asked for NOTIFICATION_FLAG_LATEST_ONLY: a queue then
    // has nothing to mark when it posts.
    bool MayHaveLatestOnly() const { return m_latestOnly.load(); }

    // Distributors that currently hold registrations (each is kept alive by the list).
    static std::size_t GetActiveDistributorCount();

protected:
    // Without taking the lock: pools are only ever added, and live as long as the distributor.
    LNotificationClientPool* FindPoolUnlocked(NotificationID identifier) const;

private:
    class Releases;
    VXRESULT UnregisterLocked(LNotificationReceiver* receiver, NotificationID identifier, Releases& releases);

    mutable Mutex m_lock;
    std::vector<RCPtr<LNotificationClientPool>> m_pools;
    // The same pools, newest first, linked for lookups that take no lock.
    std::atomic<LNotificationClientPool*> m_poolChain{nullptr};
    std::int32_t m_registrationCount = 0;
    std::atomic<bool> m_latestOnly{false};
};

// The receivers registered with one distributor for one identifier.
class LNotificationDistributor::LNotificationClientPool : public LRefCountedObject
{
public:
    explicit LNotificationClientPool(NotificationID identifier) : m_identifier(identifier) {}
    ~LNotificationClientPool() override;

    NotificationID GetIdentifier() const { return m_identifier; }
    // The OR of the flags of every registration made (not recomputed on removal).
    std::int32_t GetFlags() const;
    std::int32_t GetCount() const;
    // The same count without the lock; it may change at any moment.
    std::int32_t GetPublishedCount() const { return m_publishedCount.load(); }

    VXRESULT AddClient(const ConstRCPtr<LNotificationReceiver>& receiver, std::int32_t flags);
    // S_OK when removed, S_FALSE when absent; the removed receiver and its pending notification
    // go to removed and pending when given, so the caller can drop them outside its locks.
    VXRESULT RemoveClient(LNotificationReceiver* receiver, RCPtr<LNotificationReceiver>* removed = nullptr,
                          RCPtr<LNotification>* pending = nullptr);
    std::int32_t FindClient(const LNotificationReceiver* receiver) const;
    bool GetClientFlags(const LNotificationReceiver* receiver, std::int32_t& flags) const;

    // Newest registration first; S_FALSE for an empty pool.
    VXRESULT Dispatch(LNotificationDistributor& distributor, const RCPtr<LNotification>& notification);
    // Delivers to the registration at index and returns the index of that registration after
    // the delivery (moved down by removals below it); the count when index is not below it.
    std::int32_t DispatchAt(LNotificationDistributor& distributor, std::int32_t index,
                            const RCPtr<LNotification>& notification);
    // Makes the notification the pending one of every latest-only registration.
    void MarkPending(const RCPtr<LNotification>& notification);
    // The receivers registered now, newest registration first.
    std::vector<RCPtr<LNotificationReceiver>> SnapshotReceivers() const;

private:
    friend class LNotificationDistributor;
    struct Registration
    {
        Registration(const ConstRCPtr<LNotificationReceiver>& receiver, std::int32_t flags)
            : receiver(receiver), target(receiver.Get()), flags(flags)
        {
        }
        RCPtr<LNotificationReceiver> receiver; // under the pool lock
        RCPtr<LNotification> pending;          // under the pool lock
        LNotificationReceiver* const target;   // alive while a dispatch may still read it
        std::atomic<std::int32_t> flags;
        std::atomic<bool> removed{false};
    };
    // The registrations as a dispatch found them, oldest first; never changed once published.
    struct Published
    {
        std::vector<Registration*> registrations;
    };
    class Reading;
    // Every dispatch under way keeps its own place, moved down when a registration below it goes.
    struct Cursor
    {
        std::int32_t index;
        Cursor* next;
    };
    class ActiveCursor;

    // Under the pool lock: the receiver due at index, or null when a latest-only registration
    // is not waiting for this notification.
    RCPtr<LNotificationReceiver> TakeReceiverAt(std::int32_t index, const RCPtr<LNotification>& notification,
                                                RCPtr<LNotification>& consumed);

    // Under the pool lock, after every addition or removal.
    void Publish();
    // Frees what removals left for dispatches that have all ended since.
    void ReleaseRetired();
    // Under the pool lock: true when a dispatch may be reading, so what goes must be retired.
    bool RetireWhileRead();

    NotificationID m_identifier;
    std::int32_t m_flags = 0;
    std::vector<std::unique_ptr<Registration>> m_registrations;
    Cursor* m_cursors = nullptr;
    mutable Mutex m_lock;
    // A dispatch reads the published list with no lock. What a removal takes away while a
    // dispatch may be reading it is retired, and freed once no dispatch is under way.
    std::atomic<const Published*> m_published{nullptr};
    std::atomic<std::int32_t> m_readers{0};
    std::atomic<std::int32_t> m_publishedCount{0};
    std::atomic<bool> m_hasRetired{false};
    std::vector<std::unique_ptr<const Published>> m_retiredLists;
    std::vector<std::unique_ptr<Registration>> m_retiredRegistrations;
    LNotificationClientPool* m_nextInChain = nullptr; // set before the pool is linked
};

// A receiver that remembers the distributors it is registered with, so it can leave them all.
// Its registrations hold it alive; when its last outside reference goes it leaves them.
// One thread at a time registers and unregisters a client.
class LNotificationClient : public virtual LNotificationReceiver
{
public:
    // The identifier of the name (also when the distributor refused), null for a null sender or
    // a name without identifier. Must not be called from a constructor: the client has to be held.
    NotificationID RegisterNotification(const ConstRCPtr<LNotificationDistributor>& sender, const wchar_t* name,
                                        std::int32_t flags = 0);
    // S_FALSE without registrations; E_INVALIDARG for a null sender or name.
    VXRESULT UnregisterNotification(const ConstRCPtr<LNotificationDistributor>& sender, const wchar_t* name);
    // The number of registrations removed.
    std::int32_t UnregisterAll();
    std::int32_t GetRegistrationCount() const { return m_registrationCount.load(); }
    std::size_t GetDistributorCount() const { return m_distributors.size(); }

    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;
    VXRESULT ReleaseInternalReferences() override;

private:
    std::atomic<std::int32_t> m_registrationCount{0};
    std::vector<LNotificationDistributor*> m_distributors;
};

} // namespace VX
