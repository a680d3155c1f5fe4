#pragma once
// The running application's engine, reachable from every subsystem. The application sets it at
// start-up and clears it at teardown; any thread may read it.

#include "device/RootModuleEngine.h"

namespace VX
{

// Null until set.
RCPtr<LPresetEditorAppEngine> GetApplicationEngine();
void SetApplicationEngine(const RCPtr<LPresetEditorAppEngine>& engine);

} // namespace VX
