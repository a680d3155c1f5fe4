#pragma once
// The application's clipboard object: it moves text between the program and the system
// clipboard, remembers the last object the program put there, and turns the four edit requests
// into edits of the control that has the keyboard focus. UI thread only.

#include "framework/core/Holder.h"
#include "framework/core/NotificationDistributor.h"
#include "framework/core/NotificationHandler.h"
#include "framework/core/String.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace VX::Platform
{
class IClipboard;
}

namespace VX
{

class LControl;

// The edit codes of the requests and of the controls' edit operations.
inline constexpr std::int32_t kEditDelete = 0;
inline constexpr std::int32_t kEditCut = 1;
inline constexpr std::int32_t kEditCopy = 2;
inline constexpr std::int32_t kEditPaste = 3;

// What edit requests reach: the edit target of a control.
class IEditTarget : public virtual LRefCountedObject
{
public:
    virtual bool CanPerformEdit(std::int32_t code) = 0;
    virtual VXRESULT PerformEdit(std::int32_t code) = 0;
};

// Text on the clipboard travels as this counted string.
using LClipboardText = LWrapperStringable<StringT<wchar_t, char>>;

class LClipboard : public LNotificationClient
{
public:
    // A new, uninitialised clipboard on the installed system clipboard (Platform::GetClipboard()
    // when null). It empties its content when another program takes the clipboard from it.
    static RCPtr<LClipboard> Create(std::shared_ptr<Platform::IClipboard> system = nullptr);
    ~LClipboard() override;

    // The application's clipboard, which edit controls read and write; null while there is none.
    static RCPtr<LClipboard> GetApplicationClipboard();
    static void SetApplicationClipboard(const RCPtr<LClipboard>& clipboard);

    // Registers for the four edit requests with the default centre. E_FAIL when a registration
    // fails, else 0.
    VXRESULT Initialize();
    bool IsInitialized() const { return m_initialized; }

    // Puts the object on the clipboard: text as text, any other object as the program's private
    // marker; null only empties the program's own content. 0, E_FAIL when the system clipboard
    // failed, 1 while a SetContent runs already.
    VXRESULT SetContent(const ConstRCPtr<LRefCountedObject>& object);
    // The program's own object while it is still on the clipboard, else the system's text as a
    // new LClipboardText; null when there is no text.
    ConstRCPtr<LRefCountedObject> GetContent();

    // Finds the edit target of the keyboard-focus control in the active root window; null when
    // there is none. The application sets it; without one there is never a target.
    using EditTargetFinder = std::function<RCPtr<IEditTarget>()>;
    void SetEditTargetFinder(EditTargetFinder finder) { m_findTarget = std::move(finder); }
    // What edit requests reach through a focus control: the control its GetEditTarget answers,
    // when that is an edit target; null otherwise.
    static RCPtr<IEditTarget> EditTargetOf(const ConstRCPtr<LControl>& focus);

    // The target's PerformEdit when it can perform the edit; 1 otherwise.
    VXRESULT PerformEditOnFocusedControl(std::int32_t code);
    bool CanPerformEditOnFocusedControl(std::int32_t code);

    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

private:
    explicit LClipboard(std::shared_ptr<Platform::IClipboard> system);

    VXRESULT OnEditCut(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&);
    VXRESULT OnEditCopy(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&);
    VXRESULT OnEditPaste(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&);
    VXRESULT OnEditDelete(const RCPtr<LNotificationDistributor>&, const RCPtr<LNotification>&);

    std::shared_ptr<Platform::IClipboard> m_system;
    RCPtr<LNotificationHandler<LClipboard>> m_handler;
    // The system's sequence number when the cache was last filled; 0 never matches.
    std::uint32_t m_sequence = 0;
    ConstRCPtr<LRefCountedObject> m_content;
    bool m_initialized = false;
    bool m_busy = false;
    EditTargetFinder m_findTarget;
};

} // namespace VX
