#pragma once
// The console report of a benchmark run that also keeps the counters of every
// run, so that main() can print the ratios to the bare SQL at the end, and the
// arithmetic of those counters.

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                counters[r.benchmark_name()] = r.counters;
    }
    // Counters of each successful run, by benchmark name.
    std::map<std::string, benchmark::UserCounters> counters;
};

// Runs the benchmarks chosen on the command line, reported on the console; the
// counters of each successful run, by benchmark name.
inline std::map<std::string, benchmark::UserCounters> run_benchmarks_for_ratios()
{
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return reporter.counters;
}

// Milliseconds per iteration of a time summed over all iterations of a run.
inline double ms_per_iteration(const benchmark::State& state, std::chrono::steady_clock::duration total)
{
    return std::chrono::duration<double, std::milli>(total).count() / static_cast<double>(state.iterations());
}
