// The console report, then for each pair of benchmarks the ratio of their
// median process CPU times: the machine's other load moves single runs by a
// third, so a figure against the bare program is taken from medians.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quorix_bench {

struct TParCpu {
  const char* legenda;
  // Full run names of the two medians: what is measured, and what it is
  // measured against.
  const char* medido;
  const char* base;
};

class TRelatorRazaoCpu : public benchmark::ConsoleReporter {
 public:
  // `razao` names the quotient as it is printed ("window / bare").
  TRelatorRazaoCpu(const char* razao, std::vector<TParCpu> pares)
      : razao_(razao), pares_(std::move(pares)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        cpu_[run.run_name.str()] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const TParCpu& par : pares_) {
      const auto medido = cpu_.find(par.medido);
      const auto base = cpu_.find(par.base);
      if (medido == cpu_.end() || base == cpu_.end() || base->second <= 0) continue;
      std::printf("%-42s %s = %.2f\n", par.legenda, razao_, medido->second / base->second);
    }
  }

 private:
  const char* razao_;
  std::vector<TParCpu> pares_;
  std::map<std::string, double> cpu_;
};

}  // namespace quorix_bench
