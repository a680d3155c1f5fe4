#pragma once
// The program's life cycle: the entry routine and its phases. Initialising: the window system,
// the control factory, the string tables and skins from the resources, the main window class and
// the single-instance guard. Instance: the debug switch. Run: the application object, its
// start-up chain, the main window with its root control, the loop (with the idle hook and the
// termination signals) and the teardown.
//
// Exit status: 0 after a normal run and for a later instance that handed its command line to
// the first; 1 when start-up failed (the reason shown in a message box, or on standard error
// when there is no display).

#include "framework/application/ApplicationBase.h"
#include "platform/SingleInstance.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace VX
{

struct FrameworkEntryOptions
{
    // The program's arguments, its own path first.
    std::vector<std::string> arguments;
    // -1: the user's language.
    std::int32_t lcid = -1;
    // Empty: GetRuntimeFolder() (tests give their own).
    std::string runtimeFolder;
    // How long a later instance waits for the first to take its command line.
    int forwardTimeoutMs = 5000;
    // The X selections as the system clipboard (tests on the in-process display turn it off).
    bool systemClipboard = true;
    // The start-up picture, from the resources ("SPLASH_PNG") or the program's data folder; the
    // program ships none, so nothing shows.
    std::string splashImage = "Splash.png";
};

enum class EntryOutcome
{
    Ran,         // the loop ran and ended
    HandedOver,  // a first instance took the command line
    Failed       // start-up failed
};

using ApplicationMaker = std::function<RCPtr<LApplicationBaseCore>(
    const RCPtr<LControlFactory>& factory, const RCPtr<LStringTable>& frameworkStrings, const String& commandLine,
    Platform::WindowSystem* system)>;

// The application object while Run holds it, or null.
RCPtr<LApplicationBaseCore> GetApplicationInstance();

// Runs the program; the exit status. The resource table must be installed before.
int RunFrameworkApplication(const FrameworkEntryOptions& options, const ApplicationMaker& make,
                            EntryOutcome* outcome = nullptr);

// Where the start-up picture is found ("::SPLASH_PNG" style names for the resources, else a
// file of the data folder); empty when it does not exist.
String LoadSplashImage(const String& imageName);

} // namespace VX
