#pragma once
// Prints, after the usual table, each measured path's time divided by its baseline's from the
// same run. With repetitions the medians are compared. Pairs whose runs were filtered out are
// left out.
//
//   VX_BENCHMARK_MAIN_WITH_RATIOS({"append 8 pieces", "Append_String/8", "Append_WString/8"}, ...)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace VXBench
{

struct Ratio
{
    const char* label;
    // Run names without the time type or aggregate: "Function/arg".
    const char* path;
    const char* baseline;
};

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    explicit RatioReporter(std::vector<Ratio> ratios) : m_ratios(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate;
            if (median && run.aggregate_name != "median")
                continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            Seen& seen = m_seen[name];
            if (seen.median && !median)
                continue;
            // A benchmark that measures wall time is compared by wall time, others by CPU time.
            const bool wall = !run.run_name.time_type.empty();
            const double perIteration = wall ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
            seen.seconds = perIteration / benchmark::GetTimeUnitMultiplier(run.time_unit);
            seen.median = median;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        bool header = false;
        for (const Ratio& ratio : m_ratios)
        {
            const auto path = m_seen.find(ratio.path);
            const auto baseline = m_seen.find(ratio.baseline);
            if (path == m_seen.end() || baseline == m_seen.end() || baseline->second.seconds <= 0)
                continue;
            if (!header)
                std::printf("\n%-44s %12s %12s %8s\n", "ratio (path / baseline)", "path", "baseline", "ratio");
            header = true;
            std::printf("%-44s %12s %12s %7.2fx\n", ratio.label, Format(path->second.seconds).c_str(),
                        Format(baseline->second.seconds).c_str(), path->second.seconds / baseline->second.seconds);
        }
        std::fflush(stdout);
    }

private:
    struct Seen
    {
        double seconds = 0;
        bool median = false;
    };

    static std::string Format(double seconds)
    {
        char text[32];
        if (seconds >= 1e-3)
            std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
        else if (seconds >= 1e-6)
            std::snprintf(text, sizeof text, "%.3f us", seconds * 1e6);
        else
            std::snprintf(text, sizeof text, "%.2f ns", seconds * 1e9);
        return text;
    }

    std::vector<Ratio> m_ratios;
    std::map<std::string, Seen> m_seen;
};

// For runs of a few milliseconds or less on a shared machine, whose speed changes from second
// to second: many short repetitions, so that the two sides taking turns (below) share each
// slow spell and the ratio compares medians, where one long run each would set a slow spell
// against one side only. Used as BENCHMARK(...)->Apply(VXBench::ShortTurns).
inline constexpr double kShortTurnSeconds = 0.05;
inline void ShortTurns(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Repetitions(30)->MinTime(kShortTurnSeconds);
}

// Repetitions of the path and its baseline take turns in random order unless the command line
// says otherwise, so a slow spell of the machine weighs on both sides of a ratio, not on one.
inline int RunWithRatios(int argc, char** argv, std::vector<Ratio> ratios)
{
    constexpr std::string_view kFlag = "--benchmark_enable_random_interleaving";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    if (std::none_of(args.begin(), args.end(), [&](const char* arg) { return std::string_view(arg).starts_with(kFlag); }))
        args.insert(args.begin() + (argc > 0 ? 1 : 0), interleave);
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace VXBench

#define VX_BENCHMARK_MAIN_WITH_RATIOS(...)                                                          \
    int main(int argc, char** argv)                                                                 \
    {                                                                                               \
        return VXBench::RunWithRatios(argc, argv, {__VA_ARGS__});                                   \
    }
