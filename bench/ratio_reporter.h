#pragma once
// The console report of a benchmark run that also keeps the counters of every
// run, so that main() can print the ratios to the bare SQL at the end.

#include <benchmark/benchmark.h>

#include <cstdio>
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

// Runs the registered benchmarks and prints "<label>: <ratio>x the bare SQL" for
// each, labelled by benchmark name (the name itself when it has no label).
inline void run_and_print_bare_ratios(const std::map<std::string, const char*>& labels)
{
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [name, c] : reporter.counters)
        std::printf("%s: %.2fx the bare SQL\n", labels.count(name) ? labels.at(name) : name.c_str(),
                    c.at("x_bare").value);
}
