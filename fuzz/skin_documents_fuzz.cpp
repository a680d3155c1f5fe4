// Untrusted skin documents through the skin handlers; the descriptor graph they leave must hang
// together.
#include "SkinFuzzSupport.h"

#include "framework/skin/SkinDocuments.h"
#include "platform/Resources.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{

// Every child points back to its parent and has a layout.
void CheckTree(const VX::LControlDescriptor& descriptor, int depth)
{
    if (depth > 1000)
        std::abort();
    const auto& children = descriptor.GetSubControls();
    for (std::uint32_t i = 0; i < children.GetCount(); ++i)
    {
        const auto& child = children.GetAtConst(i);
        if (!child || child->GetParent() != &descriptor || !child->GetLayout())
            std::abort();
        CheckTree(*child, depth + 1);
    }
}

// Half the inputs are wrapped into a skin that already defines a colouriser, a part, a look and a
// look list, so that mutations reach the control tree without having to build all that first.
constexpr std::string_view Prefix =
    "<R><Application Name='P'><Colorizers><Colorizer Name='C' ColorType='SolidFill' Color='0xFF102030'/>"
    "</Colorizers><Parts><Part Name='P' Width='4' Height='4' ResizeType='Tile' ColorizerName='C'/></Parts>"
    "<Looks><Look Name='L'><ClientPart Name='P' OffsetLeft='0' OffsetTop='0' OffsetRight='0' OffsetBottom='0'/>"
    "</Look></Looks><LookLists><LookList Name='LL' NumLooks='2'><Look Name='L' Index='1'/></LookList></LookLists>"
    "<Skins><FontLocale LCID='0'/><Skin Name='S' FontName='A'><SubControl Class='K' Name='n'><Skin Name='N' LookList='LL'>";
constexpr std::string_view Suffix = "</Skin></SubControl></Skin></Skins></Application></R>";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string wrapped;
    const std::string_view bytes =
        SkinFuzz::Wrap(std::string_view(reinterpret_cast<const char*>(data), size), Prefix, Suffix, wrapped);
    const auto skin = VX::Platform::RegisterResource(VX::Platform::kDocumentResourceType, "FUZZ_SKIN", bytes);
    const auto documents = SkinFuzz::NewDocuments();
    const VXRESULT result = documents->LoadSkins(VX::String(L"::FUZZ_SKIN"));
    if (result != S_OK && result != E_FAIL)
        std::abort();
    const auto& roots = documents->GetSkinRoots();
    for (std::uint32_t i = 0; i < roots.GetCount(); ++i)
    {
        if (!roots.GetAtConst(i) || roots.GetAtConst(i)->GetParent() != nullptr)
            std::abort();
        CheckTree(*roots.GetAtConst(i), 0);
    }
    return 0;
}
