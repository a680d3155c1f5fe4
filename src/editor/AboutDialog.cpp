/*
 * Fills the About box's two labels from the program's version strings and turns a click on its
 * support button into opening the support address. Initialize finds the controls by name and
 * enters the click in the m_handler table; OnNotification offers incoming notifications to that
 * table and then, if it gave no answer, to the base dialog. ReleaseInternalReferences drops the
 * table and the button. The dialog becomes creatable through RegisterAboutDialogClass, which
 * startup calls before it hands the class table to the control factory.
 */
#include "editor/AboutDialog.h"

#include "editor/Application.h"
#include "editor/DeviceView.h"
#include "framework/application/ApplicationBase.h"
#include "framework/controlbase/LLabel.h"
#include "framework/controls/detail/HandlerChain.h"
#include "framework/core/Exception.h"
#include "framework/window/FileDialog.h"

#include <new>
#include <stdexcept>

namespace VX
{

namespace
{

constexpr const char* kInitialize = "LAboutDlg::Initialize";

// A missing child and a child of another type both come out of the cast as null, so either throws
// with detail as its message, and callers can use the label unchecked.
RCPtr<LLabel> RequireLabel(const LControl& dialog, const wchar_t* name, const char* detail)
{
    RCPtr<LLabel> label(dynamic_cast<LLabel*>(dialog.FindChildControl(String(name)).Get()));
    if (!label)
        VX_THROW(std::runtime_error, detail, kInitialize);
    return label;
}

} // namespace

LAboutDlg::LAboutDlg(const ConstRCPtr<LControl>& parent, const String& name) : LDialog(parent, name)
{
}

LAboutDlg::~LAboutDlg() = default;

VXRESULT LAboutDlg::Initialize()
{
    const VXRESULT base = LDialog::Initialize();
    if (VX_FAILED(base))
        return base;
    const RCPtr<LLabel> product =
        RequireLabel(*this, L"labelProduct", "Null Pointer : LAboutDlg couldn't find labelProduct");
    const RCPtr<LLabel> copyright =
        RequireLabel(*this, L"labelCopyright", "Null Pointer : LAboutDlg couldn't find labelCopyright");
    VXRESULT result = product->SetText(Version::GetStringFileInfo(String(L"ProductVersion")));
    if (VX_SUCCEEDED(result))
        result = copyright->SetText(Version::GetStringFileInfo(String(L"LegalCopyright")));

    m_handler = RCPtr<LNotificationHandler<LAboutDlg>>(new (std::nothrow) LNotificationHandler<LAboutDlg>(*this));
    if (m_handler)
    {
        m_supportButton = RCPtr<LButton>(dynamic_cast<LButton*>(FindChildControl(String(L"buttonSupport")).Get()));
        if (!m_supportButton)
            VX_THROW(std::runtime_error, "Null Pointer : LSupportPanel couldn't find buttonSupport", kInitialize);
        VX_THROW_IF_FAILED(m_handler->AddNotificationHandler(
                               &LAboutDlg::OnSupportButtonClick, 0,
                               ConstRCPtr<LNotificationDistributor>(
                                   static_cast<LNotificationDistributor*>(m_supportButton.Get())),
                               L"NID_LEFT_CLICK"),
                           kInitialize);
        m_supportButton->SetCursorId(GetCursor(String(L"UI_CURSOR_HAND")));
    }
    return result;
}

VXRESULT LAboutDlg::OnSupportButtonClick(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>&)
{
    if (!m_supportButton || sender.Get() != static_cast<LNotificationDistributor*>(m_supportButton.Get()))
        return 1;
    const String address = GetAppString(String(L"URL_SUPPORT"));
    // Named in the box, so the user can still type it into a browser. Captures no dialog: a
    // failure reported later may come after the box has closed.
    const auto failed = [address] {
        ShowResultBox(L"LABEL_OPEN_SUPPORT_URL_FAILED_MSGBOX_CAPTION", L"LABEL_OPEN_SUPPORT_URL_FAILED_MSGBOX_TEXT", 0,
                      address);
    };
    // An immediate failure comes back as a negative result and is shown here; the copy of the
    // callback passed in serves one that is found later.
    if (OpenDocument(address, failed) < 0)
        failed();
    return 1;
}

VXRESULT LAboutDlg::ReleaseInternalReferences()
{
    // Once the button is null, a click that still arrives is answered without opening anything.
    m_handler = nullptr;
    m_supportButton = nullptr;
    return LDialog::ReleaseInternalReferences();
}

VXRESULT LAboutDlg::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                   const RCPtr<LNotification>& notification)
{
    const VXRESULT answer = detail::OfferToTable(mInitialized, m_handler, sender, notification);
    return answer != 0 ? answer : LDialog::OnNotification(sender, notification);
}

VXRESULT LAboutDlg::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender, NotificationID identifier)
{
    // The table is null before Initialize has made it and again after ReleaseInternalReferences;
    // the base dialog is told in either case.
    if (m_handler)
        m_handler->OnRegistrationReleased(sender.Get(), identifier);
    return LDialog::OnRegistrationReleased(sender, identifier);
}

bool RegisterAboutDialogClass()
{
    return LApplication::SetDefaultEditorControlClass(L"PresetEditor.DialogAbout", &CreateControlOf<LAboutDlg>);
}

} // namespace VX
