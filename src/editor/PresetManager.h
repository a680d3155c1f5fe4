#pragma once
// Program files: saves the application engine's program to a "kestrel2" file and loads one back
// into it, and remembers the folder of the last program file chosen. UI thread.

#include "framework/core/NotificationDistributor.h"
#include "framework/core/NotificationHandler.h"
#include "framework/core/String.h"

#include <cstdint>

namespace VX
{

class LFileDialog;

// The payload of "NID_PRESETFILE_POST_LOAD": the load's result.
class LPresetFileLoadNotificationData : public virtual LRefCountedObject
{
public:
    explicit LPresetFileLoadNotificationData(std::int32_t result) : m_result(result) {}
    std::int32_t GetResult() const { return m_result; }

private:
    std::int32_t m_result;
};

class LPresetManager : public LNotificationClient, public LNotificationDistributor
{
public:
    // Subscribed to "NID_GLOBAL_LOAD_CONTROL_PANEL_SETTINGS" of the default centre; throws the
    // failed-result exception when the subscription fails.
    static RCPtr<LPresetManager> Create();

    // Sends "NID_PRESETFILE_PRE_LOAD", then "NID_PRESETFILE_POST_LOAD" with the result: 0
    // loaded, -1 an older format, -2 a newer one, -3 unreadable or damaged, -4 another device.
    // The program changes only when the result is 0.
    std::int32_t LoadProgramFile(const String& path);
    // S_OK, or E_FAIL with the file on disk as it was (a missing one is not created).
    VXRESULT SaveProgramFile(const String& path);
    // The dialog's folder as "PresetLastFolderPath" of the user settings; the store's result,
    // E_FAIL without a running editor or its settings document.
    VXRESULT StoreLastFolderPath(const LFileDialog& dialog);

    VXRESULT OnNotification(const RCPtr<LNotificationDistributor>& sender,
                            const RCPtr<LNotification>& notification) override;
    VXRESULT OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                    NotificationID identifier) override;

protected:
    LPresetManager();

private:
    VXRESULT OnLoadControlPanelSettings(const RCPtr<LNotificationDistributor>& sender,
                                        const RCPtr<LNotification>& notification);
    std::int32_t ReadIntoEngine(const String& path);

    RCPtr<LNotificationHandler<LPresetManager>> m_handler;
};

} // namespace VX
