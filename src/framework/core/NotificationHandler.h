#pragma once
// A table from (sender, notification identifier) to a member function of its owner, so that an
// owner's single OnNotification fans out to one function per notification. Used on the thread
// that delivers to the owner.

#include "framework/core/Exception.h"
#include "framework/core/NotificationDistributor.h"
#include "framework/core/TypeName.h"

#include <compare>
#include <cstdint>
#include <exception>
#include <map>
#include <string>

namespace VX
{

// Key of a handler table; a null sender matches any sender.
struct Receivable
{
    const LNotificationDistributor* sender;
    NotificationID identifier;

    auto operator<=>(const Receivable&) const = default;
};

template <class T>
class CAutoNotificationDisabler;

// T is a notification client (it registers itself with the senders).
template <class T>
class LNotificationHandler : public virtual LRefCountedObject
{
public:
    using Member = VXRESULT (T::*)(const RCPtr<LNotificationDistributor>& sender,
                                   const RCPtr<LNotification>& notification);

    explicit LNotificationHandler(T& owner) : m_owner(&owner) {}

    // Registers the owner with the sender for the name and records the member.
    // E_INVALIDARG without a sender or member, E_FAIL when the name has no identifier.
    VXRESULT AddNotificationHandler(Member member, std::int32_t handlerFlags,
                                    const ConstRCPtr<LNotificationDistributor>& sender, const wchar_t* name,
                                    std::int32_t registrationFlags = 0)
    {
        if (!sender || !member)
            return E_INVALIDARG;
        const NotificationID identifier = m_owner->RegisterNotification(sender, name, registrationFlags);
        if (!identifier)
            return E_FAIL;
        m_entries[{sender.Get(), identifier}] = {member, handlerFlags, registrationFlags};
        return S_OK;
    }

    // Records the member for any sender without registering anywhere: the notification
    // reaches the owner directly or through a registration of its own.
    VXRESULT AddNotificationHandlerAnySender(Member member, std::int32_t handlerFlags, const wchar_t* name)
    {
        const NotificationID identifier = GetNotificationID(name);
        if (!identifier || !member)
            return E_FAIL;
        m_entries[{nullptr, identifier}] = {member, handlerFlags, 0};
        return S_OK;
    }

    // Drops the entry and the owner's registration with the sender; S_FALSE when there was none.
    VXRESULT RemoveNotificationHandler(const ConstRCPtr<LNotificationDistributor>& sender, const wchar_t* name)
    {
        const NotificationID identifier = GetNotificationID(name);
        if (!m_entries.erase({sender.Get(), identifier}))
            return S_FALSE;
        if (sender)
            m_owner->UnregisterNotification(sender, identifier);
        return S_OK;
    }

    // The owner calls this when a sender releases its registration: the entry goes, nothing
    // is unregistered.
    void OnRegistrationReleased(const LNotificationDistributor* sender, NotificationID identifier)
    {
        m_entries.erase({sender, identifier});
    }

    bool HasHandler(const LNotificationDistributor* sender, const wchar_t* name) const
    {
        return m_entries.contains({sender, GetNotificationID(name)});
    }

    // The member's answer, 0 when no entry matches; an entry for the sender wins over one for
    // any sender.
    VXRESULT InvokeHandler(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
    {
        if (!notification)
            return S_OK;
        const NotificationID identifier = notification->GetIdentifier();
        auto it = m_entries.find({sender.Get(), identifier});
        if (it == m_entries.end() && sender)
            it = m_entries.find({nullptr, identifier});
        if (it == m_entries.end())
            return S_OK;
        // The member may change the table.
        const Member member = it->second.member;
        return (m_owner->*member)(sender, notification);
    }

    VXRESULT Dispatch(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
    {
        return InvokeHandler(sender, notification);
    }

private:
    friend class CAutoNotificationDisabler<T>;

    struct Entry
    {
        Member member;
        std::int32_t handlerFlags;
        std::int32_t registrationFlags;
    };

    T* m_owner;
    std::map<Receivable, Entry> m_entries;
};

// Suspends one entry of a handler table (and its registration) for the life of a scope.
template <class T>
class CAutoNotificationDisabler
{
public:
    CAutoNotificationDisabler(LNotificationHandler<T>& handler, const ConstRCPtr<LNotificationDistributor>& sender,
                              const wchar_t* name)
        : m_handler(handler), m_sender(sender), m_identifier(GetNotificationID(name)),
          m_uncaught(std::uncaught_exceptions())
    {
        auto it = m_handler.m_entries.find({m_sender.Get(), m_identifier});
        if (it == m_handler.m_entries.end())
            ThrowIfFailed(E_FAIL, FunctionName("CAutoNotificationDisabler"), "NotificationHandler", 247);
        m_entry = it->second;
        m_handler.m_entries.erase(it);
        if (m_sender)
            ThrowIfFailed(m_handler.m_owner->UnregisterNotification(m_sender, m_identifier),
                          FunctionName("CAutoNotificationDisabler"), "NotificationHandler", 248);
    }

    // Throws only when no other exception is leaving the scope.
    ~CAutoNotificationDisabler() noexcept(false)
    {
        const VXRESULT result =
            m_sender ? m_handler.AddNotificationHandler(m_entry.member, m_entry.handlerFlags, m_sender, m_identifier,
                                                        m_entry.registrationFlags)
                     : m_handler.AddNotificationHandlerAnySender(m_entry.member, m_entry.handlerFlags, m_identifier);
        if (std::uncaught_exceptions() == m_uncaught)
            ThrowIfFailed(result, FunctionName("~CAutoNotificationDisabler"), "NotificationHandler", 253);
    }

    CAutoNotificationDisabler(const CAutoNotificationDisabler&) = delete;
    CAutoNotificationDisabler& operator=(const CAutoNotificationDisabler&) = delete;

private:
    static std::string FunctionName(const char* method)
    {
        return "VX::CAutoNotificationDisabler<" + GetTypeName<T>() + ">::" + method;
    }

    LNotificationHandler<T>& m_handler;
    ConstRCPtr<LNotificationDistributor> m_sender;
    NotificationID m_identifier;
    typename LNotificationHandler<T>::Entry m_entry{};
    int m_uncaught;
};

} // namespace VX
