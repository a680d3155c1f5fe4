#pragma once
// LDeviceView: the scrollable picture of the controller inside the main control. It is the
// device of the editor's copy of the parameter model and the home of the editor's commands:
// the File and Help menus, the program bank buttons, the program exchange with the controller,
// program files, the user guide and the About box. It lights the picture's "USB" light while the
// controller is connected. UI thread only.

#include "device/ParameterizedModule.h"
#include "framework/controlbase/LScrollView.h"
#include "framework/core/NotificationHandler.h"

#include <cstdint>
#include <vector>

namespace VX
{

class LFileDialog;
class LPresetManager;

// Handed out by the device view; holds nothing.
class LStatusView : public virtual LRefCountedObject
{
};

class LDeviceView : public LScrollView, public IDevice
{
public:
    LDeviceView(const ConstRCPtr<LControl>& parent, const String& name);
    ~LDeviceView() override;

    void OnRootWindowAttached() override;
    // 0 for every item: each keeps the state its menu gives it.
    std::int32_t QueryCommandState(const ConstRCPtr<LRefCountedObject>& sender, std::int32_t item,
                                   const String& command, MenuItemState* state) override;
    VXRESULT Initialize() override;

    const RCPtr<LStatusView>& GetStatusView() const { return m_statusView; }
    virtual String GetProgramFileExtension() const;
    virtual String GetProgramFileFilter(bool unused = false) const;
    virtual String GetProgramFileWildcard() const;
    // File, Open Program: the dialog's result when cancelled, else the load's (with its box).
    virtual VXRESULT LoadProgramFile();
    // File, Save Program: the dialog's result when cancelled, else the save's (a failure boxed).
    virtual VXRESULT SaveProgramFile();
    virtual VXRESULT ShowSaveProgramDialog(String& path);
    virtual VXRESULT ShowLoadProgramDialog(String& path);

    ConstRCPtr<IGlobalSettings> GetGlobalSettingsConst() const override;
    ConstRCPtr<IHardwarePads> GetHardwarePadsConst() const override;
    ConstRCPtr<IHardwareKnobs> GetHardwareKnobsConst() const override;

    const RCPtr<LPresetManager>& GetPresetManager() const { return m_presetManager; }

    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;
    VXRESULT ReleaseInternalReferences() override;

private:
    VXRESULT OnProgramButton(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VXRESULT OnCommand(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification);
    VXRESULT OnConnectionStatus(const RCPtr<LNotificationDistributor>& sender,
                                const RCPtr<LNotification>& notification);
    // The light shows while the MIDI manager holds both of the controller's ports.
    void ShowConnection();
    // Lets the focused text box take what is typed in it, as a focus change would.
    void ValidateFocusedEntry();
    void PlaceScrollBarUnderMenu(LControl& menuBar);
    void OpenUserGuide();
    void RunAbout();

    RCPtr<LNotificationHandler<LDeviceView>> m_handler;
    RCPtr<LStatusView> m_statusView;
    RCPtr<LPresetManager> m_presetManager;
    ConstRCPtr<LFileDialog> m_fileDialog;
    RCPtr<LControl> m_usbLight; // optional in the skin
    // The program bank buttons and the program number each one gets or sends.
    struct ProgramButton
    {
        const LNotificationDistributor* button;
        std::int32_t program;
        bool send;
    };
    std::vector<ProgramButton> m_programButtons;
};

// The program exchange with the controller, with the outcome shown in a box: the manager's
// result (0 or more is success), -1 when it failed without one.
std::int32_t GetProgramFromDevice(std::int32_t program);
std::int32_t SendProgramToDevice(std::int32_t program);
// True while a get or a send waits for the controller.
bool IsProgramExchangeRunning();

// A text of the application's string table; empty when it is missing.
String GetAppString(const String& id);
// A message box of the string table's caption and text (none when the text is missing), with
// secondLine under the text when given: a path or an address the user may still use by hand.
void ShowResultBox(const wchar_t* caption, const wchar_t* text, std::uint32_t flags = 0,
                   const String& secondLine = String());

} // namespace VX
