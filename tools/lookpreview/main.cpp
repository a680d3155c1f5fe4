// Draws every look of the program's look lists, one row per list and one column per index, as
// the framework's own renderer draws them, for a person to judge before the controls use them.
//   kestrel2-lookpreview FOLDER   (writes looks-skin1.png and looks-highdpi.png)
#include "framework/render/Font.h"
#include "framework/render/Look.h"
#include "framework/render/gdiplus/GDIRenderer.h"
#include "framework/skin/SkinDescriptors.h"
#include "framework/skin/SkinDocuments.h"
#include "platform/Resources.h"

#include <cstdio>
#include <string>

using namespace VX;

namespace
{

String Wide(const std::string& text)
{
    String wide;
    wide.AssignFromNarrow(text.c_str(), static_cast<std::int32_t>(text.size()));
    return wide;
}

// Draws one sheet at the given scale and writes it to path. A missing list leaves its row empty
// and makes the result false, but the other rows are still drawn.
bool DrawSheet(const LSkinDocuments& documents, int scale, const std::string& path)
{
    const char* lists[] = {"Button",   "TextBox", "ComboBox",  "ComboView", "ListRow", "MenuRow", "MenuCheck",
                           "CheckBox", "MenuBar", "MainMenuItem", "Popup",  "ToolTip", "Label"};
    const int width = 120 * scale, height = 24 * scale, gap = 6 * scale, columns = 14;
    // One gap before each column and one after the last: at scale 1 that is 14 * 126 + 6 = 1770
    // wide, and 13 lists give 13 * 30 + 6 = 396 high. Scale 2 doubles both.
    const int sheetWidth = columns * (width + gap) + gap;
    const int sheetHeight = static_cast<int>(std::size(lists)) * (height + gap) + gap;
    const ConstRCPtr<LRenderer> renderer = LRenderer::Create(RendererTypeGdiPlus, {}, nullptr);
    ConstRCPtr<LRenderContextInfo> context;
    if (renderer->InitRenderContextInfo({0, 0, sheetWidth, sheetHeight}, nullptr, 1, context) != S_OK)
        return false;
    // Covers the whole sheet, so the one region serves for every look drawn below.
    LRectRegion dirty;
    dirty.AddRect(0, 0, sheetWidth, sheetHeight);
    renderer->RenderStart(context);
    renderer->FillRect({0, 0, sheetWidth, sheetHeight}, Color::FromARGB(0xFF1E2024), false);
    bool complete = true;
    for (std::size_t row = 0; row < std::size(lists); ++row)
    {
        const std::string name = std::string(lists[row]) + (scale == 2 ? ".HighDPI" : "");
        const auto list = documents.FindLookList(Wide(name));
        if (!list)
        {
            std::fprintf(stderr, "no look list %s\n", name.c_str());
            complete = false;
            continue;
        }
        for (std::uint32_t index = 0; index < list->GetCount(); ++index)
        {
            const auto descriptor = list->GetAtConst(index);
            // An index without a descriptor leaves its cell blank, so the column still tells the
            // index.
            if (!descriptor)
                continue;
            ConstRCPtr<LLook> look = LLook::Create(descriptor, false);
            look->SetSize({width, height});
            // The font grows with the cell, 9 at scale 1 and 18 at scale 2, to keep the two sheets
            // comparable.
            look->SetFont(LFont::Get(String(L"Arial"), 9.0f * scale, 0));
            look->SetText(String(L"Channel 16"));
            // At scale 1, index 2 in row 1 lands at x = 6 + 2 * 126 = 258 and y = 6 + 30 = 36.
            const double x = gap + index * (width + gap), y = gap + row * (height + gap);
            // Pairs the cell's place on the sheet with a rectangle of the same size at the origin,
            // as the look is given only a size and no position.
            CAutoClip clip(renderer, RectT<double>(x, y, width, height), RectT<double>(0, 0, width, height), nullptr,
                           false);
            look->DrawClientPart(*renderer, dirty);
            look->DrawNonClientParts(*renderer, dirty);
            look->DrawLabelText(*renderer, dirty, {0, 0});
        }
    }
    renderer->RenderFinish(context);
    // The cast relies on the renderer having been created above as RendererTypeGdiPlus; another
    // type would need another way to the pixels.
    const auto& pixels = static_cast<const LGDIRenderContextInfo&>(*context).GetFrontSurface()->GetPixels();
    // Writing comes first in the condition, so an incomplete sheet is still saved for viewing.
    return pixels.WritePng(path) && complete;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    Platform::InstallResourceTable(Platform::GetCompiledResources());
    const auto documents = RCPtr<LSkinDocuments>::New(String(L"PresetEditor"));
    documents->SetBaseFolder(String(L"::"));
    if (documents->LoadSkins(String(L"::APP_SKINS")) != S_OK)
    {
        std::fprintf(stderr, "the skins do not load\n");
        return 1;
    }
    const std::string folder = argv[1];
    // Both results are stored before they are tested, so a failure in the first sheet does not
    // keep the second from being drawn.
    const bool standard = DrawSheet(*documents, 1, folder + "/looks-skin1.png");
    const bool large = DrawSheet(*documents, 2, folder + "/looks-highdpi.png");
    return standard && large ? 0 : 1;
}
