#pragma once
// The console report of a benchmark run that also keeps the counters of every
// run, so that main() can print the ratios to the bare SQL at the end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

// The counters of each successful run of a benchmark program, by name.
using BenchCounters = std::map<std::string, benchmark::UserCounters>;

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                counters[r.benchmark_name()] = r.counters;
    }
    BenchCounters counters;
};

// Runs the benchmarks chosen on the command line, reported on the console; the
// counters of each successful run.
inline BenchCounters run_benchmarks_for_ratios()
{
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return reporter.counters;
}

// Prints "<label>: <ratio>x the bare SQL" for each run, labelled by benchmark
// name (the name itself when it has no label).
inline void print_bare_ratios(const BenchCounters& counters, const std::map<std::string, const char*>& labels)
{
    for (const auto& [name, c] : counters)
        std::printf("%s: %.2fx the bare SQL\n", labels.count(name) ? labels.at(name) : name.c_str(),
                    c.at("x_bare").value);
}
