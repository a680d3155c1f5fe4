#pragma once
// What the OpenGL tests share: a headless surface, services with a settable clock that answer
// the renderer under test, and font folders holding the DejaVu faces the tests pin.

#include "framework/render/ApplicationServices.h"
#include "framework/render/FontFileInfo.h"
#include "framework/render/opengl/GLRenderer.h"
#include "platform/osmesa/HeadlessGLSurface.h"
#include "platform/testing/TempFolder.h"

#include <unistd.h>

namespace VX::Testing
{

class GLTestServices : public LDefaultApplicationServices
{
public:
    std::int32_t GetTimeMs() override { return now; }
    ConstRCPtr<LMeasurementRenderer> GetRenderer() override { return renderer; }
    void GetSystemFont(String& face, float& size, std::int32_t& style) override
    {
        face = L"DejaVu Sans";
        size = 9.0f;
        style = 0;
    }

    std::int32_t now = 1000;
    ConstRCPtr<LMeasurementRenderer> renderer;
};

class PinnedFontFolder
{
public:
    PinnedFontFolder()
    {
        for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
            static_cast<void>(::symlink((std::string("/usr/share/fonts/truetype/dejavu/") + name).c_str(),
                                        (m_folder.Path() + "/" + name).c_str()));
        LFontFileInfo::SetFontFolders({String(m_folder.Path().c_str())});
    }
    ~PinnedFontFolder() { LFontFileInfo::SetFontFolders({}); }

private:
    Platform::Testing::TempFolder m_folder;
};

} // namespace VX::Testing
