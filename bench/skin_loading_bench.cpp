// Loading generated skin and string documents of the shipped size (2.8 MB) through the loader,
// against Expat with empty callbacks on the same bytes. The ratios are printed at the end.
#include "framework/skin/SkinDocuments.h"
#include "platform/Resources.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <map>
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
        if (documents->LoadStringTables(VX::String(L"::BENCH_STRINGS"), VX::String(L"::NONE"), 0x0409) != S_OK ||
            !documents->GetStringTableByKey(VX::String(L"PresetEditor.Panel0|control")))
            state.SkipWithError("the loader failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(StringDocument().size()));
}

BENCHMARK(StringDocument_RawExpat)->Unit(benchmark::kMillisecond);
BENCHMARK(StringDocument_Loader)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration so that main can print loader / baseline.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.iterations > 0)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"StringDocument", "SkinDocument"})
    {
        const auto loader = reporter.seconds.find(std::string(name) + "_Loader");
        const auto raw = reporter.seconds.find(std::string(name) + "_RawExpat");
        if (loader != reporter.seconds.end() && raw != reporter.seconds.end() && raw->second > 0)
            std::printf("%s: loader / raw Expat = %.2f\n", name, loader->second / raw->second);
    }
    benchmark::Shutdown();
    return 0;
}
