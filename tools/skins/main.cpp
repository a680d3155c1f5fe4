// Writes the skin document: both skins from one description, every length given in "Skin1"
// pixels and doubled for "HighDPI".
//   kestrel2-skins OUTPUT.xml
#include "Looks.h"
#include "MainControlTree.h"
#include "SkinDocument.h"
#include "TopLevels.h"
#include "layout/ControllerLayout.h"

#include <cstdio>
#include <fstream>

namespace
{

using Skins::Dock;
using Skins::Resize;

void DefineLooks(Skins::SkinDocument& document, const Skins::Density& d)
{
    Skins::DefineMainControlLooks(document, d);
    document.AddLook(d.Name("MainBackground")).Client("Fill.Background");
    document.LookList(d.Name("MainLooks"), {d.Name("MainBackground")});
}

void DefineSkin(Skins::SkinDocument& document, const Skins::Density& density)
{
    Skins::Control& main = document.Skin(density, "PresetEditor.MainControl", "mainControl");
    // every control of the skin writes in the skin's font, not the system's
    main.SkinFont()
        .Position(40, 40)
        .Size(Layout::kWindowWidth, Layout::kWindowHeight)
        .MinSize(200, 100)
        .Looks(density.Name("MainLooks"));
    // only the standard skin keeps the window to the controller's size; the large one may grow
    if (density.scale == 1)
        main.MaxSize(Layout::kWindowWidth, Layout::kWindowHeight);
    Skins::AddMainMenu(main, density);
    Skins::AddDeviceView(main, density);
    Skins::AddTopLevels(document, density);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s OUTPUT.xml\n", argv[0]);
        return 2;
    }
    Skins::SkinDocument document("PresetEditor");
    Skins::DefineSharedLooks(document);
    Skins::DefineMainControlColours(document);
    for (const Skins::Density* density : {&Skins::kHighDPI, &Skins::kSkin1})
    {
        Skins::DefineControlLooks(document, *density);
        Skins::DefineTopLevelLooks(document, *density);
        DefineLooks(document, *density);
    }
    // "HighDPI" first: the program picks skins by their index.
    DefineSkin(document, Skins::kHighDPI);
    DefineSkin(document, Skins::kSkin1);
    const std::string text = document.Write();
    for (const std::string& error : document.Errors())
        std::fprintf(stderr, "skin description: %s\n", error.c_str());
    if (text.empty())
        return 1;
    std::ofstream out(argv[1], std::ios::binary);
    out << text;
    return out.flush() ? 0 : 1;
}
