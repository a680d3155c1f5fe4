/*
 * Moves a whole program between a file on disk and the application engine. A load starts from a
 * direct call or from the global load notification, and both run through LoadProgramFile, which
 * frames the real work in ReadIntoEngine with a pre-load and a post-load notification. Loading and
 * saving each gather and check everything first, so a refused file leaves the engine untouched.
 * The file counts parameters from 0 while the engine counts from the root module's first parameter
 * ID, so IDs are shifted on their way into the engine.
 */
#include "editor/PresetManager.h"

#include "device/ApplicationEngine.h"
#include "device/ProgramLayout.h"
#include "editor/Application.h"
#include "editor/ProgramFile.h"
#include "framework/core/DebugStream.h"
#include "framework/core/Exception.h"
#include "framework/core/Holder.h"
#include "framework/core/NotificationCenter.h"
#include "framework/core/StringConversion.h"
#include "framework/window/FileDialog.h"
#include "platform/Files.h"

#include <array>
#include <span>

namespace VX
{

namespace
{
using LoadRequest = LWrapperStringable<StringT<wchar_t, char>>;

// Writes to the debug output only; callers learn of a failure from the result code that is
// returned next to each call.
void Report(const char* what, const String& path, const std::string& reason)
{
    WriteDebugLine(std::string("Program file ") + ToUtf8(path) + " " + what + ": " + reason);
}
} // namespace

RCPtr<LPresetManager> LPresetManager::Create()
{
    RCPtr<LPresetManager> manager(new LPresetManager);
    // Subscribing waits until a counted reference holds the manager, so the throw on failure also
    // releases it.
    VX_THROW_IF_FAILED(manager->m_handler->AddNotificationHandler(&LPresetManager::OnLoadControlPanelSettings, 0,
                                                                  LNotificationCenterManager::GetDefaultCenter(),
                                                                  NID_GLOBAL_LOAD_CONTROL_PANEL_SETTINGS),
                       "VX::LPresetManager::Create");
    return manager;
}

// The handler keeps a plain reference to this manager and calls its member functions, so it must
// not be used after the manager is gone.
LPresetManager::LPresetManager()
    : m_handler(RCPtr<LNotificationHandler<LPresetManager>>(new LNotificationHandler<LPresetManager>(*this)))
{
}

VXRESULT LPresetManager::OnNotification(const RCPtr<LNotificationDistributor>& sender,
                                        const RCPtr<LNotification>& notification)
{
    return m_handler ? m_handler->Dispatch(sender, notification) : S_OK;
}

VXRESULT LPresetManager::OnRegistrationReleased(const RCPtr<LNotificationDistributor>& sender,
                                                NotificationID identifier)
{
    if (m_handler)
        m_handler->OnRegistrationReleased(sender.Get(), identifier);
    return LNotificationClient::OnRegistrationReleased(sender, identifier);
}

VXRESULT LPresetManager::OnLoadControlPanelSettings(const RCPtr<LNotificationDistributor>&,
                                                    const RCPtr<LNotification>& notification)
{
    // Nobody is told the result: the request carries no one to tell.
    if (const auto request = notification->GetPayloadAs<LoadRequest>())
        (void)LoadProgramFile(*request);
    return S_OK;
}

std::int32_t LPresetManager::LoadProgramFile(const String& path)
{
    const RCPtr<LPresetManager> self(this); // a receiver may release the manager
    (void)SendNotification(LNotification::Create(NID_PRESETFILE_PRE_LOAD));
    // A refusal comes back as a code, so the post-load notification follows a failed load too and
    // a receiver that prepared on pre-load gets its matching end.
    const std::int32_t result = ReadIntoEngine(path);
    (void)SendNotification(
        LNotification::Create(NID_PRESETFILE_POST_LOAD, RCPtr<LPresetFileLoadNotificationData>::New(result)));
    return result;
}

std::int32_t LPresetManager::ReadIntoEngine(const String& path)
{
    std::string bytes;
    using Platform::ReadWholeStatus;
    const ReadWholeStatus read = Platform::ReadWholeFile(ToUtf8(path), ProgramFile::MaxFileSize, bytes);
    if (read != ReadWholeStatus::Ok)
    {
        Report("not loaded", path,
               read == ReadWholeStatus::CannotOpen   ? "it cannot be opened"
               : read == ReadWholeStatus::CannotRead ? "it cannot be read"
                                                     : "larger than " + std::to_string(ProgramFile::MaxFileSize) +
                                                           " bytes");
        // The three read failures share one code; only the debug line tells them apart.
        return ProgramFile::Damaged;
    }
    const ProgramFile::Contents contents =
        ProgramFile::Read(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (contents.result != ProgramFile::Loaded)
    {
        Report("not loaded", path, contents.reason);
        return contents.result;
    }
    // The engine is asked for only after the file has passed every check.
    const RCPtr<LPresetEditorAppEngine> engine = GetApplicationEngine();
    if (!engine)
    {
        Report("not loaded", path, "there is no program to load it into");
        // No result code stands for a missing engine, so a good file is answered with Damaged
        // here.
        return ProgramFile::Damaged;
    }

    // The file numbers parameters by their place in the program.
    const std::int32_t first = engine->GetRootModuleFirstParamID();
    Array<ParamValue> current;
    // When the current values cannot be had in full, haveCurrent is false and every record is
    // written instead of only the changed ones. The comparison below indexes this array by file
    // number, so it relies on the values coming in parameter order.
    const bool haveCurrent = engine->GetParamValues({first, ProgramLayout::ParamCount}, current, -1) >= 0 &&
                             current.GetCount() == static_cast<std::uint32_t>(ProgramLayout::ParamCount);
    // A later record for the same parameter wins.
    std::array<std::size_t, ProgramLayout::ParamCount> last{};
    // With records for parameters 5, 7, 5 this leaves last[5] = 2 and last[7] = 1, so record 0 is
    // passed over below. The index stays in range because Read keeps only parameters of the
    // program.
    for (std::size_t i = 0; i < contents.values.size(); ++i)
        last[static_cast<std::size_t>(contents.values[i].descriptor.id)] = i;

    // Only what changes is written, so a file of the program as it stands leaves the engine alone.
    const LRootModuleEngine::PostBatch batch;
    for (std::size_t i = 0; i < contents.values.size(); ++i)
    {
        const ParamValue& entry = contents.values[i];
        const auto parameter = static_cast<std::uint32_t>(entry.descriptor.id);
        // An unchanged value is skipped. With a first ID of 100, a changed record for parameter 5
        // goes to engine parameter 105.
        if (last[parameter] != i || (haveCurrent && current.GetAtConst(parameter).value == entry.value))
            continue;
        (void)engine->SetParamValue(ParamValue{ParamDescriptor(first + entry.descriptor.id), Variant()}, entry.value);
    }
    return ProgramFile::Loaded;
}

VXRESULT LPresetManager::SaveProgramFile(const String& path)
{
    // Everything is got and checked before the disk is touched.
    const RCPtr<LPresetEditorAppEngine> engine = GetApplicationEngine();
    Array<ParamValue> values;
    if (!engine ||
        engine->GetParamValues({engine->GetRootModuleFirstParamID(), ProgramLayout::ParamCount}, values, -1) < 0)
    {
        Report("not saved", path, "the program's values cannot be had");
        return E_FAIL;
    }
    const std::vector<std::uint8_t> file =
        ProgramFile::Write(std::span<const ParamValue>(values.GetData(), values.GetCount()));
    // A written file has at least its header, so an empty result can only mean a refusal.
    if (file.empty())
    {
        Report("not saved", path, "the program is not 84 values of its parameters' lengths");
        return E_FAIL;
    }
    std::string error;
    if (!Platform::ReplaceFile(ToUtf8(path), file.data(), file.size(), &error))
    {
        Report("not saved", path, error);
        return E_FAIL;
    }
    return S_OK;
}

VXRESULT LPresetManager::StoreLastFolderPath(const LFileDialog& dialog)
{
    const RCPtr<LApplication> application = GetEditorApplication();
    IIniFileManager* store = application ? application->GetIniFileManager() : nullptr;
    // A handle of 0 means that there is no settings document.
    const IniFileHandle document = application ? application->GetSettingsFile(1) : 0;
    if (!store || document == 0)
        return E_FAIL;
    return store->SetString(document, String(L"PresetLastFolderPath"), dialog.GetDirectory());
}

} // namespace VX
