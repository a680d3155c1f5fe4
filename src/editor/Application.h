#pragma once
// LApplication: the editor's application object. It adds the editor's hot keys and control
// classes, the application engine and the MIDI manager, the settings documents, the main control
// and the choice of skin by screen density to the framework's application.

#include "device/MidiManager.h"
#include "device/RootModuleEngine.h"
#include "framework/application/ApplicationBase.h"
#include "framework/application/FrameworkMain.h"
#include "platform/WindowSystem.h"

#include <cstddef>
#include <cstdint>

namespace VX
{

class LApplication : public LApplicationBase<LApplication>
{
public:
    static RCPtr<LApplication> New(const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& frameworkStrings,
                                   const String& commandLine, Platform::WindowSystem* system);
    ~LApplication() override;

    // The 36 editor classes in the order they are registered; the editor's panels replace the
    // placeholders as they are built.
    static const ControlClass* GetEditorControlClasses(std::size_t& count);
    static bool SetEditorControlClass(const wchar_t* name, ControlCreateFunction create);
    // As SetEditorControlClass, but a create function already in place (a test's stand-in) stays.
    static bool SetDefaultEditorControlClass(const wchar_t* name, ControlCreateFunction create);

    // The version values the program shows and stores under.
    static Version::Values GetVersionValues();

    String GetSettingsVersion() override { return String(L"1_0_0"); }
    String GetMainControlName() override { return String(L"mainControl"); }
    std::int32_t GetRendererType() override { return 1; }
    bool CanExit() override { return true; }
    std::string GetProgramFolderName() override { return "kestrel2-editor"; }

    std::int32_t GetCursor(const String& name) override;
    String GetFolder(std::int32_t id) override;
    // Kind 0 "AppSettings.ini" (shared, read only), kind 1 "UserSettings.ini"; 0 for others or
    // when the document cannot be opened (the next call tries again).
    IniFileHandle GetSettingsFile(std::int32_t kind) override;

    VXRESULT RunApplicationStartup() override;

    // A new MIDI manager with its status checking running: 1 when it ran already, else 0.
    std::int32_t ReinitalizeMidiManager();
    RCPtr<LMidiManager> GetMidiManager() const { return m_midiManager; }
    const RCPtr<LPresetEditorAppEngine>& GetEngine() const { return m_engine; }

    // Sends the current program: 0 when the device took it (the manager answers the bytes sent),
    // the manager's negative code otherwise, -1 without a manager.
    VXRESULT SendPresetToDevice(std::int32_t program);

    // The skin for a screen of that many pixels per inch when the document has the two skins.
    static std::int32_t ChooseSkinForDensity(std::int32_t dotsPerInch)
    {
        return Platform::WindowScaleForDensity(dotsPerInch) == 1 ? 1 : 0;
    }

protected:
    LApplication(const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& frameworkStrings,
                 const String& commandLine, Platform::WindowSystem* system);

private:
    RCPtr<LPresetEditorAppEngine> m_engine;
    IniFileHandle m_appSettings = 0;
    IniFileHandle m_userSettings = 0;
    RCPtr<LMidiManager> m_midiManager;
};

// The running editor application, or null.
RCPtr<LApplication> GetEditorApplication();

// main() of the program without the resource table: runs the editor with these arguments.
int RunEditor(int argc, char** argv);

} // namespace VX
