#pragma once
// VX::LDialog: a scroll view that runs modally in a root window of its own and closes with a
// result code. Its skin's standard buttons ("buttonOK" ... "buttonNo") close it with their
// codes, and so do Return (OK) and Escape (Cancel); listeners of "NID_DIALOG_CLOSING" may keep
// it open. UI thread only.

#include "framework/controlbase/LRootWindow.h"
#include "framework/controlbase/LScrollView.h"

namespace VX
{

// Opens a control in a modal root window of its own and runs the modal loop until the window's
// EndModal; answers the code given there (-1 when no loop could run). The application
// installs it; tests install their own.
class IModalRunner
{
public:
    virtual std::int32_t RunModal(const ConstRCPtr<LControl>& control) = 0;

protected:
    ~IModalRunner() = default;
};

namespace ModalRunner
{

// Installs a runner (null removes it) and answers the one installed before; it must outlive
// its installation.
IModalRunner* Install(IModalRunner* runner);
IModalRunner* Get();

class Scoped
{
public:
    explicit Scoped(IModalRunner& runner) : m_previous(Install(&runner)) {}
    ~Scoped() { Install(m_previous); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

private:
    IModalRunner* m_previous;
};

} // namespace ModalRunner

class LDialog : public LScrollView, public IRootCloseHandler
{
public:
    static constexpr std::int32_t ResultOK = 1;
    static constexpr std::int32_t ResultCancel = 2;
    static constexpr std::int32_t ResultAbort = 3;
    static constexpr std::int32_t ResultRetry = 4;
    static constexpr std::int32_t ResultIgnore = 5;
    static constexpr std::int32_t ResultYes = 6;
    static constexpr std::int32_t ResultNo = 7;

    LDialog(const ConstRCPtr<LControl>& parent, const String& name);
    ~LDialog() override;

    // ---- added operations, in table order
    // Runs the dialog through the installed modal runner; the code given to Close, or -1
    // without a runner.
    virtual std::int32_t DoModal();
    virtual void OnClosed();

    // Stores the code and asks the listeners; unless one cancels, the modal loop ends with the
    // code, "NID_DIALOG_CLOSED" goes out and OnClosed runs. Answers 0.
    VXRESULT Close(std::int32_t result) override;
    // "NID_DIALOG_CLOSING" with a fresh cancel flag, as the listeners left it.
    RCPtr<LCancelArgs> SendClosing();
    std::int32_t GetResult() const { return mResult; }

    // The code of a standard button's name; 0 for any other name.
    static std::int32_t GetButtonResult(const String& name);

    // Return that no control took acts as the OK (or Close) button, Escape as the close box.
    std::int32_t OnKeyDown(const ConstRCPtr<LKeyParam>& key) override;
    std::int32_t HandleHotKey(const ConstRCPtr<LKeyParam>& key) override;
    VXRESULT Initialize() override;
    VXRESULT ReleaseInternalReferences() override;
    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

protected:
    // "NID_LEFT_CLICK" of a standard button.
    VXRESULT OnButtonClick(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    // Closes with the code of the standard button; OK and Close first take the focus.
    void CloseFrom(LControl& button, std::int32_t code);
    // 0 when the key closed (or tried to close) the dialog, 1 when it is not one of its keys.
    std::int32_t HandleDialogKey(const ConstRCPtr<LKeyParam>& key);

    RCPtr<LNotificationHandler<LDialog>> mDialogHandler;
    std::int32_t mResult = 0;
};

} // namespace VX
