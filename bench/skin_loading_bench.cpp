// Loading generated skin and string documents of the shipped size (2.8 MB) through the loader,
// against Expat with empty callbacks on the same bytes. The ratios are printed at the end.
#include "Ratios.h"

#include "framework/skin/SkinDocuments.h"
#include "platform/Resources.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <string>

namespace
{

constexpr std::size_t DocumentSize = 2800 * 1024;

std::string Utf16(const std::string& ascii)
{
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + ascii.size() * 2);
    for (char c : ascii)
    {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// Tables of strings, each with nine languages, as the framework document has them.
const std::string& StringDocument()
{
    static const std::string document = [] {
        const char* languages[] = {"0x0009", "0x000A", "0x0007", "0x0011", "0x000C",
                                   "0x0010", "0x0012", "0x7c04", "0x0004"};
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Vexar_StringTable_Definitions>\n"
                           "  <Application Name=\"PresetEditor\">\n";
        for (int table = 0; Utf16(text).size() < DocumentSize; ++table)
        {
            text += "    <StringTable ID=\"PresetEditor.Panel" + std::to_string(table) + "|control\">\n";
            for (int id = 0; id < 20; ++id)
            {
                text += "      <String ID=\"STRING_" + std::to_string(id) + "\">\n";
                for (const char* language : languages)
                    text += std::string("        <Locale LCID=\"") + language +
                            "\">Text of the string &amp; its language</Locale>\n";
                text += "      </String>\n";
            }
            text += "    </StringTable>\n";
        }
        text += "  </Application>\n</Vexar_StringTable_Definitions>\n";
        return Utf16(text);
    }();
    return document;
}

// The shape of the shipped skin: colourisers, parts, looks and look lists, then two skins of
// nested SubControls with their layouts, fonts, look lists and create parameters.
const std::string& SkinDocument()
{
    static const std::string document = [] {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Vexar_Skin_Definitions>\n"
                           "  <Application Name=\"PresetEditor\">\n    <Colorizers>\n";
        for (int i = 0; i < 32; ++i)
            text += "      <Colorizer Name=\"C" + std::to_string(i) +
                    "\" ColorType=\"SolidFill\" Color=\"0xFF" + std::to_string(100000 + i) + "\"/>\n";
        text += "    </Colorizers>\n    <Parts>\n";
        for (int i = 0; i < 197; ++i)
            text += "      <Part Name=\"P" + std::to_string(i) + "\" Width=\"12\" Height=\"0x20\" ResizeType=\"" +
                    (i % 3 ? "Stretch" : "Tile") + "\" ImageFile=\"Session Skin " + std::to_string(i % 4) +
                    ".png\" ImageLocX=\"" + std::to_string(i * 12) + "\" ImageLocY=\"0\" ColorizerName=\"C" +
                    std::to_string(i % 32) + "\" ColorizerAlphaMod=\"0.75\"/>\n";
        text += "    </Parts>\n    <Looks>\n";
        for (int i = 0; i < 132; ++i)
        {
            const std::string part = "P" + std::to_string(i);
            text += "      <Look Name=\"L" + std::to_string(i) + "\">\n        <ClientPart Name=\"" + part +
                    "\" OffsetLeft=\"2\" OffsetTop=\"2\" OffsetRight=\"2\" OffsetBottom=\"2\"/>\n"
                    "        <NonClientParts>\n          <NonClientPart Name=\"P" + std::to_string(i + 1) +
                    "\" OffsetLeft=\"0\" OffsetTop=\"0\" Width=\"2\"/>\n        </NonClientParts>\n"
                    "        <TextProperties TextLeftRel=\"0\" TextLeftAbs=\"4\" TextRightRel=\"1\" "
                    "TextRightAbs=\"-4\" TextHAlign=\"0.5\" TextTopRel=\"0\" TextTopAbs=\"2\" "
                    "TextBottomRel=\"1\" TextBottomAbs=\"-2\" TextVAlign=\"0.5\" TextForegroundPart=\"" +
                    part + "\"/>\n      </Look>\n";
        }
        text += "    </Looks>\n    <LookLists>\n";
        for (int i = 0; i < 51; ++i)
        {
            text += "      <LookList Name=\"LL" + std::to_string(i) + "\" NumLooks=\"6\">\n";
            for (int j = 0; j < 6; ++j)
                text += "        <Look Name=\"L" + std::to_string((i + j) % 132) + "\" Index=\"" +
                        std::to_string(j) + "\"/>\n";
            text += "      </LookList>\n";
        }
        text += "    </LookLists>\n    <Skins>\n";
        int control = 0;
        // Each control: its layout, font and look list, three children two levels down.
        auto subControl = [&](auto& self, int depth, const std::string& indent) -> void {
            const std::string n = std::to_string(control++);
            text += indent + "<SubControl Class=\"Framework.Button\" Name=\"control" + n + "\" LayoutOrder=\"" +
                    std::to_string(control % 5) + "\" TabStop=\"1\" IsVisible=\"True\" ClipToParent=\"True\" "
                    "XPlacementAnchor=\"0.5\" YPlacementAnchor=\"0\" XPositionToControl=\"Client\" "
                    "YPositionToControl=\"sibling" + n + "\" XPositionRel=\"0.5\" YPositionRel=\"1\" "
                    "XPositionAbs=\"-40\" YPositionAbs=\"12\" XSizeToControl=\"Self\" YSizeToControl=\"Parent\" "
                    "XSizeRel=\"0\" YSizeRel=\"0.25\" XSizeAbs=\"80\" YSizeAbs=\"24\" XMinSizeToControl=\"Self\" "
                    "XMinSizeAbs=\"20\" XMaxSizeToControl=\"Self\" XMaxSizeRel=\"1\" TextOverflowXType=\"Wrap\" "
                    "FontName=\"Arial\" FontSize=\"9.5\" FontStyle=\"1\" FontSizeIsRelative=\"False\">\n" +
                    indent + "  <Skin Name=\"CE.Control" + n + "\" LookList=\"LL" + std::to_string(control % 51) +
                    "\">\n";
            if (depth < 2)
                for (int i = 0; i < 3; ++i)
                    self(self, depth + 1, indent + "    ");
            text += indent + "  </Skin>\n";
            if (control % 3 == 0)
                text += indent + "  <CreateParamList>\n" + indent +
                        "    <CreateParam ID=\"Checked\" Type=\"Boolean\">true</CreateParam>\n" + indent +
                        "    <CreateParam ID=\"ITEM.1\">First &amp; second</CreateParam>\n" + indent +
                        "  </CreateParamList>\n";
            text += indent + "</SubControl>\n";
        };
        for (int skin = 0; text.size() < DocumentSize; ++skin)
        {
            text += "      <Skin Name=\"Skin" + std::to_string(skin) + "\" FontName=\"Arial\" FontSize=\"9\">\n";
            for (int i = 0; i < 40 && text.size() < DocumentSize; ++i)
                subControl(subControl, 0, "        ");
            text += "      </Skin>\n";
        }
        text += "    </Skins>\n  </Application>\n</Vexar_Skin_Definitions>\n";
        return text;
    }();
    return document;
}

void RawExpat(benchmark::State& state, const std::string& document)
{
    for (auto _ : state)
    {
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetElementHandler(parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
        XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
        const XML_Status status = XML_Parse(parser, document.data(), static_cast<int>(document.size()), XML_TRUE);
        XML_ParserFree(parser);
        if (status != XML_STATUS_OK)
            state.SkipWithError("the generated document does not parse");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document.size()));
}

void StringDocument_RawExpat(benchmark::State& state)
{
    RawExpat(state, StringDocument());
}

void StringDocument_Loader(benchmark::State& state)
{
    const auto registration =
        VX::Platform::RegisterResource(VX::Platform::kDocumentResourceType, "BENCH_STRINGS", StringDocument());
    for (auto _ : state)
    {
        auto documents = VX::RCPtr<VX::LSkinDocuments>::New(VX::String(L"PresetEditor"));
        // English itself matches in the first pass, so this is one parse like the baseline's; a
        // user of 0x0409 pays a second pass (0x0409 finds nothing, its primary language does).
        if (documents->LoadStringTables(VX::String(L"::BENCH_STRINGS"), VX::String(L"::NONE"), 0x0009) != S_OK ||
            !documents->GetStringTableByKey(VX::String(L"PresetEditor.Panel0|control")))
            state.SkipWithError("the loader failed");
        state.PauseTiming();
        documents = nullptr;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(StringDocument().size()));
}

void SkinDocument_RawExpat(benchmark::State& state)
{
    RawExpat(state, SkinDocument());
}

void SkinDocument_Loader(benchmark::State& state)
{
    const auto registration =
        VX::Platform::RegisterResource(VX::Platform::kDocumentResourceType, "BENCH_SKINS", SkinDocument());
    for (auto _ : state)
    {
        auto documents = VX::RCPtr<VX::LSkinDocuments>::New(VX::String(L"PresetEditor"));
        documents->SetBaseFolder(VX::String(L"::"));
        if (documents->LoadSkins(VX::String(L"::BENCH_SKINS")) != S_OK || documents->GetSkinRoots().GetCount() == 0)
            state.SkipWithError("the loader failed");
        // The program keeps what it loaded to the end; tearing it down is not part of loading.
        state.PauseTiming();
        documents = nullptr;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(SkinDocument().size()));
}

BENCHMARK(StringDocument_RawExpat)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StringDocument_Loader)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SkinDocument_RawExpat)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SkinDocument_Loader)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

VX_BENCHMARK_MAIN_WITH_RATIOS({"string document: loader / raw Expat", "StringDocument_Loader", "StringDocument_RawExpat"},
                              {"skin document: loader / raw Expat", "SkinDocument_Loader", "SkinDocument_RawExpat"})
