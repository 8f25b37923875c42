// A console reporter that also remembers each benchmark's time per
// iteration, so a benchmark binary can print figures as ratios against a
// baseline measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace orbit::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.error_occurred) continue;
      const double seconds =
          r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      // With repetitions the median stands for the benchmark: this machine's
      // neighbours make single runs wander.
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        seconds_[r.run_name.str()] = seconds;
        medians_.insert(r.run_name.str());
      } else if (r.run_type == Run::RT_Iteration && !medians_.count(r.run_name.str())) {
        seconds_[r.run_name.str()] = seconds;
      }
    }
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
  std::set<std::string> medians_;
};

}  // namespace orbit::bench
