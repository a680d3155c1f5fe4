#pragma once
// What rendering and the layers above ask of the application: its clocks, its renderer, the
// renderer type and the system font. The application framework installs its implementation at
// start-up; tests install their own; until then defaults answer. The free functions in
// AppServices read whichever is installed. Installation may happen from any thread; the
// services themselves are UI-thread calls.

#include "framework/core/RefCountedObject.h"
#include "framework/core/String.h"
#include "framework/render/Geometry.h"

#include <cstdint>

namespace VX
{

class LMeasurementRenderer;

class IApplicationServices
{
public:
    virtual ~IApplicationServices() = default;

    // Milliseconds of the system clock as a 32-bit int (press, drag and animation times, the
    // renderers' purge clocks).
    virtual std::int32_t GetTimeMs() = 0;
    virtual double GetSecondsSinceStart() = 0;
    // The renderer of the first root window; null while there is none, and then
    // AppServices::GetRenderer answers the stand-in measuring renderer.
    virtual ConstRCPtr<LMeasurementRenderer> GetRenderer() = 0;
    // The type handed to LRenderer::Create.
    virtual std::int32_t GetRendererType() = 0;
    // Size in points; style bits 1 bold, 2 italic, 4 underline, 8 strike-out.
    virtual void GetSystemFont(String& faceName, float& size, std::int32_t& style) = 0;
    // x, y, width, height of the desktop area windows may cover.
    virtual Rect GetWorkArea() = 0;
};

// The defaults: the platform clock, no renderer of its own, type 1 ("GDI+"), "Arial" 9 points
// regular, a 1024 x 768 work area.
class LDefaultApplicationServices : public IApplicationServices
{
public:
    std::int32_t GetTimeMs() override;
    double GetSecondsSinceStart() override;
    ConstRCPtr<LMeasurementRenderer> GetRenderer() override;
    std::int32_t GetRendererType() override;
    void GetSystemFont(String& faceName, float& size, std::int32_t& style) override;
    Rect GetWorkArea() override;
};

namespace AppServices
{

// Installs services (null restores the defaults) and answers those installed before. The
// services must outlive their installation.
IApplicationServices* Install(IApplicationServices* services);
IApplicationServices& Get();

std::int32_t GetTimeMs();
double GetSecondsSinceStart();
// Never null: the application's renderer, else the stand-in measuring renderer.
ConstRCPtr<LMeasurementRenderer> GetRenderer();
std::int32_t GetRendererType();
void GetSystemFont(String& faceName, float& size, std::int32_t& style);
Rect GetWorkArea();

// The process-wide measuring renderer that stands in before any window exists: the one set
// here, else one made by the measuring backend linked in, else a renderer that measures every
// text as empty. Setting null returns to the backend's.
ConstRCPtr<LMeasurementRenderer> GetStandInRenderer();
void SetStandInRenderer(const ConstRCPtr<LMeasurementRenderer>& renderer);

// Installs services for a scope and restores the previous ones at its end.
class ScopedServices
{
public:
    explicit ScopedServices(IApplicationServices& services) : m_previous(Install(&services)) {}
    ~ScopedServices() { Install(m_previous); }
    ScopedServices(const ScopedServices&) = delete;
    ScopedServices& operator=(const ScopedServices&) = delete;

private:
    IApplicationServices* m_previous;
};

} // namespace AppServices

} // namespace VX
