#include "framework/render/ApplicationServices.h"

#include "framework/render/Renderer.h"
#include "framework/render/detail/RendererBackends.h"
#include "framework/render/direct3d/D3D9Renderer.h"
#include "platform/Clock.h"

#include <atomic>
#include <mutex>

namespace VX
{

namespace
{

LDefaultApplicationServices& DefaultServices()
{
    static LDefaultApplicationServices services;
    return services;
}

std::atomic<IApplicationServices*> g_installed{nullptr};

struct StandIn
{
    std::mutex lock;
    detail::MeasuringRendererFactory factory = nullptr;
    ConstRCPtr<LMeasurementRenderer> made;
    // Wins over made while not null. Setting it leaves made untouched, so clearing it brings that
    // one back.
    ConstRCPtr<LMeasurementRenderer> set;
};

// Never destroyed: fonts and layouts held in statics may measure while the process ends.
StandIn& GetStandIn()
{
    static StandIn* standIn = new StandIn;
    return *standIn;
}

const std::uint64_t g_startTicks = Platform::GetTickCount64();

} // namespace

namespace detail
{
// Dropping the made renderer lets the next GetStandInRenderer build one with the new factory.
void SetMeasuringRendererFactory(MeasuringRendererFactory factory)
{
    StandIn& standIn = GetStandIn();
    std::lock_guard guard(standIn.lock);
    standIn.factory = factory;
    standIn.made = nullptr;
}
} // namespace detail

std::int32_t LDefaultApplicationServices::GetTimeMs()
{
    // Tick counts above 2147483647, reached after about 24.8 days, come out negative.
    return static_cast<std::int32_t>(Platform::GetTickCount());
}

// The unsigned difference may wrap and the cast undoes that: start 5000 and clock 2000 give -3000
// ms, so -3.0 seconds.
double LDefaultApplicationServices::GetSecondsSinceStart()
{
    // Signed: a test clock may stand below the start read from the real one.
    return static_cast<double>(static_cast<std::int64_t>(Platform::GetTickCount64() - g_startTicks)) / 1000.0;
}

ConstRCPtr<LMeasurementRenderer> LDefaultApplicationServices::GetRenderer()
{
    return nullptr;
}

std::int32_t LDefaultApplicationServices::GetRendererType()
{
    return RendererTypeGdiPlus;
}

void LDefaultApplicationServices::GetSystemFont(String& faceName, float& size, std::int32_t& style)
{
    // Every new control asks; the name is made once and shared.
    static const String defaultFace(L"Arial");
    faceName = defaultFace;
    size = 9.0f;
    style = 0;
}

Rect LDefaultApplicationServices::GetWorkArea()
{
    return Rect(0, 0, 1024, 768);
}

namespace AppServices
{

IApplicationServices* Install(IApplicationServices* services)
{
    return g_installed.exchange(services);
}

IApplicationServices& Get()
{
    // Loaded once, so the null test and the dereference see the same pointer even if Install runs
    // in between.
    IApplicationServices* services = g_installed.load();
    return services ? *services : DefaultServices();
}

std::int32_t GetTimeMs()
{
    return Get().GetTimeMs();
}

double GetSecondsSinceStart()
{
    return Get().GetSecondsSinceStart();
}

ConstRCPtr<LMeasurementRenderer> GetRenderer()
{
    ConstRCPtr<LMeasurementRenderer> renderer = Get().GetRenderer();
    return renderer ? renderer : GetStandInRenderer();
}

std::int32_t GetRendererType()
{
    return Get().GetRendererType();
}

void GetSystemFont(String& faceName, float& size, std::int32_t& style)
{
    Get().GetSystemFont(faceName, size, style);
}

Rect GetWorkArea()
{
    return Get().GetWorkArea();
}

ConstRCPtr<LMeasurementRenderer> GetStandInRenderer()
{
    // Done before locking: the mutex is not recursive, and a registration that calls
    // SetMeasuringRendererFactory takes it too.
    detail::RegisterBackendsOnce();
    StandIn& standIn = GetStandIn();
    std::lock_guard guard(standIn.lock);
    if (standIn.set)
        return standIn.set;
    if (!standIn.made)
    {
        if (standIn.factory)
            standIn.made = standIn.factory();
        if (!standIn.made)
            standIn.made = ConstRCPtr<LMeasurementRenderer>(LD3D9Renderer::CreateRenderer(Rect(), nullptr));
    }
    return standIn.made;
}

void SetStandInRenderer(const ConstRCPtr<LMeasurementRenderer>& renderer)
{
    StandIn& standIn = GetStandIn();
    std::lock_guard guard(standIn.lock);
    standIn.set = renderer;
}

} // namespace AppServices

} // namespace VX
