// A console reporter that also remembers each benchmark's time per
// iteration, so a benchmark binary can print figures as ratios against a
// baseline measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace orbit::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs)
      if (!r.error_occurred && r.run_type == Run::RT_Iteration)
        seconds_[r.benchmark_name()] =
            r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
  }
  // Time per iteration in seconds, or a negative number when it did not run.
  double seconds(const std::string& name) const {
    auto it = seconds_.find(name);
    return it == seconds_.end() ? -1 : it->second;
  }
  void print_ratio(const std::string& label, const std::string& measured,
                   const std::string& baseline, const char* target = "") const {
    const double m = seconds(measured), b = seconds(baseline);
    if (m < 0 || b <= 0) return;
    std::printf("%-44s %8.3f  (%s / %s)%s%s\n", label.c_str(), m / b, measured.c_str(),
                baseline.c_str(), *target ? "  target: " : "", target);
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace orbit::bench
