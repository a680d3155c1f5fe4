/*
 * Keeps one cached object in step with the system clipboard and hands edit requests to the control
 * that has the focus. SetContent caches an object, writes it out and records the system's sequence
 * number; GetContent compares that number with the current one to choose between the cache and a
 * fresh read. The four request handlers look up a target through the finder and pass it an edit
 * code. Initialize has to succeed before OnNotification hands anything to them.
 */
#include "framework/controls/Clipboard.h"

#include "framework/controlbase/LControl.h"

#include "framework/core/Exception.h"
#include "framework/core/NotificationCenter.h"
#include "platform/Clipboard.h"

namespace VX
{

namespace
{
// Adapts a control to IEditTarget. It holds a counted reference, so the control lives at least as
// long as the target handed out.
class LControlEditTarget final : public IEditTarget
{
public:
    explicit LControlEditTarget(const RCPtr<LControl>& control) : m_control(control) {}
    bool CanPerformEdit(std::int32_t code) override { return m_control->CanPerformEdit(code); }
    VXRESULT PerformEdit(std::int32_t code) override { return m_control->PerformEdit(code); }

private:
    RCPtr<LControl> m_control;
};
RCPtr<LClipboard>& ApplicationClipboard()
{
    // Built on first use, so callers do not depend on the order in which static objects are
    // constructed.
    static RCPtr<LClipboard> clipboard;
    return clipboard;
}
} // namespace

RCPtr<LClipboard> LClipboard::GetApplicationClipboard()
{
    return ApplicationClipboard();
}

void LClipboard::SetApplicationClipboard(const RCPtr<LClipboard>& clipboard)
{
    ApplicationClipboard() = clipboard;
}

RCPtr<IEditTarget> LClipboard::EditTargetOf(const ConstRCPtr<LControl>& focus)
{
    if (!focus)
        return nullptr;
    // The focus control may name another control to take its edits; it is that control, not the
    // one with the focus, that has to pass the IsEditTarget test.
    const RCPtr<LControl> target = focus->GetEditTarget();
    if (!target || !target->IsEditTarget())
        return nullptr;
    return RCPtr<IEditTarget>(new LControlEditTarget(target));
}

RCPtr<LClipboard> LClipboard::Create(std::shared_ptr<Platform::IClipboard> system)
{
    if (!system)
        system = Platform::GetClipboard();
    return RCPtr<LClipboard>(new LClipboard(std::move(system)));
}

LClipboard::LClipboard(std::shared_ptr<Platform::IClipboard> system) : m_system(std::move(system))
{
    // Another program emptied or replaced what the program owned.
    if (m_system)
        m_system->SetOwnershipLostHandler([this] { (void)SetContent(nullptr); });
}

LClipboard::~LClipboard()
{
    // The handler set in the constructor holds a bare this, and the shared system clipboard can
    // outlive this object, so the handler has to go first.
    if (m_system)
        m_system->SetOwnershipLostHandler(nullptr);
}

VXRESULT LClipboard::Initialize()
{
    // ThrowIfFailed turns any failed registration into an exception. On that path m_initialized
    // stays false, so OnNotification ignores whatever was registered before the failure.
    try
    {
        m_handler = RCPtr<LNotificationHandler<LClipboard>>(new LNotificationHandler<LClipboard>(*this));
        const RCPtr<LNotificationCenter> center = LNotificationCenterManager::GetDefaultCenter();
        const char* const method = "VX::LClipboard::Initialize";
        ThrowIfFailed(m_handler->AddNotificationHandler(&LClipboard::OnEditCut, 0, center, NID_EDIT_CUT_REQ), method,
                      "System\\ClipBoard", 41);
        ThrowIfFailed(m_handler->AddNotificationHandler(&LClipboard::OnEditCopy, 0, center, NID_EDIT_COPY_REQ), method,
                      "System\\ClipBoard", 42);
        ThrowIfFailed(m_handler->AddNotificationHandler(&LClipboard::OnEditPaste, 0, center, NID_EDIT_PASTE_REQ),
                      method, "System\\ClipBoard", 43);
        ThrowIfFailed(m_handler->AddNotificationHandler(&LClipboard::OnEditDelete, 0, center, NID_EDIT_DELETE_REQ),
                      method, "System\\ClipBoard", 44);
    }
    catch (const std::exception&)
    {
        return E_FAIL;
    }
    m_initialized = true;
    return 0;
}

VXRESULT LClipboard::SetContent(const ConstRCPtr<LRefCountedObject>& object)
{
    // Also swallows the ownership loss the program's own writing may report.
    if (m_busy)
        return 1;
    m_busy = true;
    // Resets the flag on every way out, early returns and exceptions included; a flag left set
    // would make each later SetContent answer 1.
    struct Clear
    {
        bool& busy;
        ~Clear() { busy = false; }
    } clear{m_busy};

    m_content = object;
    if (!object)
        return 0;
    // Without a system clipboard the call reports E_FAIL, yet the object stays cached and
    // GetContent still returns it.
    if (!m_system)
    {
        m_sequence = 0;
        return E_FAIL;
    }
    bool placed;
    if (const auto* text = dynamic_cast<const LClipboardText*>(object.Get()))
    {
        const StringA utf8 = text->ToNarrow();
        placed = m_system->SetText(std::string_view(utf8.GetText(), static_cast<std::size_t>(utf8.GetLength())));
    }
    else
        placed = m_system->SetPrivateMarker();
    // A failed write leaves someone else's content there: the next read must look at it.
    m_sequence = placed ? m_system->GetSequenceNumber() : 0;
    return placed ? 0 : E_FAIL;
}

ConstRCPtr<LRefCountedObject> LClipboard::GetContent()
{
    if (!m_system)
        return m_content;
    // Read before the text is fetched: if the clipboard changes in between, the older number is
    // stored and the next call reads again.
    const std::uint32_t sequence = m_system->GetSequenceNumber();
    // The cache answers when nothing has changed since it was filled, or when the program's marker
    // is still there although the number has moved.
    if (sequence == m_sequence || m_system->HasPrivateMarker())
        return m_content;
    if (!m_system->HasText())
    {
        // The cached number stays, so the next call looks again.
        m_content = nullptr;
        return m_content;
    }
    const std::optional<std::string> text = m_system->GetText();
    if (text)
    {
        String wide;
        (void)wide.AssignFromUtf8(text->data(), static_cast<std::int32_t>(text->size()));
        m_content = LClipboardText::Create(wide);
    }
    else
        m_content = nullptr;
    m_sequence = sequence;
    return m_content;
}

VXRESULT LClipboard::PerformEditOnFocusedControl(std::int32_t code)
{
    // Looked up anew for each request, because the focus may have moved since the last one.
    const RCPtr<IEditTarget> target = m_findTarget ? m_findTarget() : nullptr;
    if (target && target->CanPerformEdit(code))
        return target->PerformEdit(code);
    return 1;
}

bool LClipboard::CanPerformEditOnFocusedControl(std::int32_t code)
{
    const RCPtr<IEditTarget> target = m_findTarget ? m_findTarget() : nullptr;
    return target && target->CanPerformEdit(code);
}

VXRESULT LClipboard::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                    const RCPtr<LNotification>& notification)
{
    if (!m_initialized || !m_handler)
        return S_OK;
    return m_handler->InvokeHandler(sender, notification);
}

VXRESULT LClipboard::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender, NotificationID identifier)
{
    if (m_handler)
        m_handler->OnRegistrationReleased(sender.Get(), identifier);
    return LNotificationClient::OnRegistrationReleased(sender, identifier);
}

VXRESULT LClipboard::OnEditCut(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    (void)PerformEditOnFocusedControl(kEditCut);
    // The edit's own result is dropped: the request is answered with 1 whether or not a control
    // performed it. The other three handlers do the same.
    return 1;
}

VXRESULT LClipboard::OnEditCopy(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    (void)PerformEditOnFocusedControl(kEditCopy);
    return 1;
}

VXRESULT LClipboard::OnEditPaste(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    (void)PerformEditOnFocusedControl(kEditPaste);
    return 1;
}

VXRESULT LClipboard::OnEditDelete(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&)
{
    (void)PerformEditOnFocusedControl(kEditDelete);
    return 1;
}

} // namespace VX
