#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

// Timing for the benchmarks: wall-clock seconds of one job, and the median
// of several runs, which one slow run on a shared machine does not move.
namespace bench {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The seconds `job` took; a job that fails ends the benchmark.
inline double TimeOf(const std::function<bool()>& job) {
  const auto start = Clock::now();
  if (!job()) {
    std::fprintf(stderr, "a job failed\n");
    std::exit(1);
  }
  return SecondsSince(start);
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace bench
