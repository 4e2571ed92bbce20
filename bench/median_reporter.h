// A console reporter that also keeps each benchmark's time, for the ratios a benchmark
// program prints at its end.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace segscore {

// Prints the runs as usual and keeps, per benchmark function, its median real time when it
// ran with repetitions, otherwise the time of its one run.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  MedianReporter() : ConsoleReporter(OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Iteration && !medians.count(name))
        times[name] = run.GetAdjustedRealTime();
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        times[name] = run.GetAdjustedRealTime();
        medians.insert(name);
      }
    }
  }
  std::set<std::string> medians;
  std::map<std::string, double> times;
};

}  // namespace segscore
