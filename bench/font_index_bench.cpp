// Indexing the system's font folders (listing them, then reading the 'name' table of every
// TrueType file and collection) against a plain recursive listing of the same folders that
// opens and reads the first bytes of the same files: the ratio is the price of the table walk.

#include "Ratios.h"

#include "framework/render/FontFileInfo.h"
#include "platform/Files.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <set>
#include <string>
#include <strings.h>
#include <vector>

namespace
{

bool IsFontFile(const std::string& name)
{
    return name.size() > 4 &&
           (::strcasecmp(name.c_str() + name.size() - 4, ".ttf") == 0 ||
            ::strcasecmp(name.c_str() + name.size() - 4, ".ttc") == 0);
}

void Walk(const std::string& folder, std::set<std::string>& visited, std::vector<std::string>& files)
{
    const std::string canonical = VX::Platform::GetCanonicalPath(folder);
    if (canonical.empty() || !visited.insert(canonical).second)
        return;
    std::vector<VX::Platform::FolderEntry> entries;
    VX::Platform::ListFolder(folder, entries);
    for (const auto& entry : entries)
    {
        if (entry.isFolder)
            Walk(folder + "/" + entry.name, visited, files);
        else if (IsFontFile(entry.name))
            files.push_back(folder + "/" + entry.name);
    }
}

void BM_IndexFontFolders(benchmark::State& state)
{
    for (auto _ : state)
    {
        VX::LFontFileInfo::ScanFontFolder();
        benchmark::DoNotOptimize(VX::LFontFileInfo::GetFamilyList().GetCount());
    }
    state.counters["families"] = VX::LFontFileInfo::GetFamilyList().GetCount();
    VX::LFontFileInfo::ClearRegistries();
}
BENCHMARK(BM_IndexFontFolders)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ListAndOpenFontFiles(benchmark::State& state)
{
    std::size_t count = 0;
    for (auto _ : state)
    {
        std::set<std::string> visited;
        std::vector<std::string> files;
        for (const std::string& root : VX::Platform::GetFontFolders())
            Walk(root, visited, files);
        for (const std::string& path : files)
        {
            std::FILE* file = std::fopen(path.c_str(), "rb");
            if (!file)
                continue;
            unsigned char header[12];
            benchmark::DoNotOptimize(std::fread(header, 1, sizeof header, file));
            std::fclose(file);
        }
        count = files.size();
    }
    state.counters["files"] = static_cast<double>(count);
}
BENCHMARK(BM_ListAndOpenFontFiles)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

VX_BENCHMARK_MAIN_WITH_RATIOS({"font index / plain listing", "BM_IndexFontFolders", "BM_ListAndOpenFontFiles"})
