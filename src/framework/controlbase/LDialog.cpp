/*
 * Turns button clicks and the Return and Escape keys into a result code and ends the modal loop
 * with it. Initialize registers for clicks on the standard buttons it finds, so it must run before
 * a click can close the dialog; OnNotification then hands those clicks to OnButtonClick. Clicks
 * and Return go through CloseFrom, which may stop at the focus change, while Escape goes straight
 * to Close. All dialogs share one modal runner pointer.
 */
#include "framework/controlbase/LDialog.h"

#include "framework/skin/KeyCode.h"
#include "platform/VirtualKeys.h"

namespace VX
{

namespace
{

// Not owned: Install only swaps the pointer and hands back the old one, so nested installs are
// undone by putting the returned value back.
IModalRunner* g_modalRunner = nullptr;

struct StandardButton
{
    const wchar_t* name;
    std::int32_t result;
};

// The codes are all nonzero, which lets GetButtonResult use 0 for a name outside the table. Two
// names share ResultOK, so a click on buttonClose also has to pass the focus check in CloseFrom.
constexpr StandardButton kStandardButtons[] = {
    {L"buttonOK", LDialog::ResultOK},         {L"buttonClose", LDialog::ResultOK},
    {L"buttonCancel", LDialog::ResultCancel}, {L"buttonAbort", LDialog::ResultAbort},
    {L"buttonRetry", LDialog::ResultRetry},   {L"buttonIgnore", LDialog::ResultIgnore},
    {L"buttonYes", LDialog::ResultYes},       {L"buttonNo", LDialog::ResultNo},
};

} // namespace

namespace ModalRunner
{

IModalRunner* Install(IModalRunner* runner)
{
    IModalRunner* previous = g_modalRunner;
    g_modalRunner = runner;
    return previous;
}

IModalRunner* Get()
{
    return g_modalRunner;
}

} // namespace ModalRunner

LDialog::LDialog(const ConstRCPtr<LControl>& parent, const String& name) : LScrollView(parent, name)
{
}

LDialog::~LDialog() = default;

std::int32_t LDialog::GetButtonResult(const String& name)
{
    for (const StandardButton& button : kStandardButtons)
        if (name == button.name)
            return button.result;
    return 0;
}

VXRESULT LDialog::Initialize()
{
    const VXRESULT result = LScrollView::Initialize();
    mDialogHandler = RCPtr<LNotificationHandler<LDialog>>(new LNotificationHandler<LDialog>(*this));
    // The index is tested before it is decremented, so with eight entries the body sees 7 down to
    // 0. Buttons that are not found are skipped.
    for (std::size_t i = std::size(kStandardButtons); i-- > 0;)
        if (const RCPtr<LControl>& button = FindChildControl(String(kStandardButtons[i].name)))
            mDialogHandler->AddNotificationHandler(&LDialog::OnButtonClick, 0,
                                                   ConstRCPtr<LNotificationDistributor>(button.Get()),
                                                   L"NID_LEFT_CLICK");
    return result;
}

VXRESULT LDialog::OnButtonClick(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>&)
{
    const RCPtr<LControl> button(dynamic_cast<LControl*>(sender.Get()));
    if (!button)
        return S_OK;
    const std::int32_t code = GetButtonResult(button->GetName());
    if (code != 0)
        CloseFrom(*button, code);
    return S_OK;
}

void LDialog::CloseFrom(LControl& button, std::int32_t code)
{
    // Both are held because the focus change and Close run other code, which could drop the last
    // reference to either.
    const RCPtr<LControl> self(this);
    const RCPtr<LControl> held(&button);
    // A focused control that refuses to let go (invalid input) keeps the dialog open.
    if (code == ResultOK && VX_FAILED(held->SetFocus(true)))
        return;
    Close(code);
}

std::int32_t LDialog::HandleDialogKey(const ConstRCPtr<LKeyParam>& key)
{
    if (!key)
        return 1;
    const std::uint32_t code = key->Key.Code;
    // The whole code is compared, so a modifier bit makes the key differ: Shift+Return is not a
    // dialog key.
    const auto plain = [](std::uint32_t virtualKey) {
        return KeyCode::KeyDownBit | (virtualKey << KeyCode::VirtualKeyShift);
    };
    if (code == plain(Platform::VirtualKey::Escape))
    {
        const RCPtr<LControl> self(this);
        Close(ResultCancel);
        return 0;
    }
    if (code != plain(Platform::VirtualKey::Return))
        return 1;
    // A missing or disabled buttonOK lets buttonClose act instead. Once an enabled one is found
    // the key counts as handled, even if CloseFrom leaves the dialog open.
    for (const wchar_t* name : {L"buttonOK", L"buttonClose"})
        if (const RCPtr<LControl> button = FindChildControl(String(name)); button && button->IsEnabled(true))
        {
            CloseFrom(*button, ResultOK);
            return 0;
        }
    return 1;
}

std::int32_t LDialog::OnKeyDown(const ConstRCPtr<LKeyParam>& key)
{
    return HandleDialogKey(key) == 0 ? 0 : LScrollView::OnKeyDown(key);
}

std::int32_t LDialog::HandleHotKey(const ConstRCPtr<LKeyParam>& key)
{
    return HandleDialogKey(key) == 0 ? 0 : LScrollView::HandleHotKey(key);
}

VXRESULT LDialog::Close(std::int32_t result)
{
    const RCPtr<LControl> self(this);
    // Stored before the listeners are asked, so they can read it through GetResult; it stays set
    // even when one of them cancels.
    mResult = result;
    if (SendClosing()->Cancel)
        return S_OK;
    if (const RCPtr<LRootWindow> root = GetRootWindowRef())
        root->EndModal(result);
    Notify(L"NID_DIALOG_CLOSED");
    OnClosed();
    return S_OK;
}

RCPtr<LCancelArgs> LDialog::SendClosing()
{
    const RCPtr<LCancelArgs> args = LCancelArgs::Create();
    Notify(L"NID_DIALOG_CLOSING", args);
    return args;
}

std::int32_t LDialog::DoModal()
{
    IModalRunner* runner = ModalRunner::Get();
    if (!runner)
        return -1;
    const RCPtr<LControl> self(this);
    return runner->RunModal(ConstRCPtr<LControl>(this));
}

void LDialog::OnClosed()
{
}

VXRESULT LDialog::ReleaseInternalReferences()
{
    mDialogHandler = nullptr;
    return LScrollView::ReleaseInternalReferences();
}

VXRESULT LDialog::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                 const RCPtr<LNotification>& notification)
{
    if (mInitialized && mDialogHandler && notification)
    {
        const NotificationID identifier = notification->GetIdentifier();
        if (mDialogHandler->HasHandler(sender.Get(), identifier) || mDialogHandler->HasHandler(nullptr, identifier))
        {
            // The local reference keeps the handler alive if the call leads to
            // ReleaseInternalReferences, which clears the member.
            const RCPtr<LNotificationHandler<LDialog>> handler = mDialogHandler;
            return handler->InvokeHandler(sender, notification);
        }
    }
    return LScrollView::OnNotification(sender, notification);
}

VXRESULT LDialog::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender, NotificationID identifier)
{
    if (mDialogHandler)
        mDialogHandler->OnRegistrationReleased(sender.Get(), identifier);
    return LScrollView::OnRegistrationReleased(sender, identifier);
}

} // namespace VX
