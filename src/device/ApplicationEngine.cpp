#include "device/ApplicationEngine.h"

#include <mutex>

namespace VX
{

namespace
{
std::mutex g_engineMutex;

RCPtr<LPresetEditorAppEngine>& Engine()
{
    // Never destroyed: a worker may still ask for it while the process exits.
    static auto* engine = new RCPtr<LPresetEditorAppEngine>;
    return *engine;
}
} // namespace

RCPtr<LPresetEditorAppEngine> GetApplicationEngine()
{
    std::lock_guard lock(g_engineMutex);
    return Engine();
}

void SetApplicationEngine(const RCPtr<LPresetEditorAppEngine>& engine)
{
    RCPtr<LPresetEditorAppEngine> old;
    {
        std::lock_guard lock(g_engineMutex);
        old = Engine();
        Engine() = engine;
    }
    // old goes here, outside the lock: an engine's teardown may ask for the application's engine.
}

} // namespace VX
