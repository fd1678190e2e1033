#pragma once
// The console report of a benchmark run that also keeps the counters of every
// run, so that main() can print the ratios to the bare SQL at the end.

#include <benchmark/benchmark.h>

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
