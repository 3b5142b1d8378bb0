// Timing samples of the process benchmarks and the one JSON line each figure is printed as.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The nearest-rank percentile (p in 0..1) of samples; 0 for none.
inline double percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0.0;
  std::sort(samples.begin(), samples.end());
  const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(samples.size())));
  return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

// Each figure's ratio to its floor taken pair by pair (run i of the figure against run i of the
// floor, the two run next to each other), so a drift of the machine's speed cancels out.
inline std::vector<double> pairwise_ratios(const std::vector<double>& figure,
                                           const std::vector<double>& floor) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < std::min(figure.size(), floor.size()); ++i) {
    if (floor[i] > 0) ratios.push_back(figure[i] / floor[i]);
  }
  return ratios;
}

inline void print_figure(const std::string& name, const std::vector<double>& figure,
                         const std::vector<double>& floor = {}) {
  nlohmann::json line{{"name", name},
                      {"unit", "ms"},
                      {"runs", figure.size()},
                      {"p50", percentile(figure, 0.5)},
                      {"p99", percentile(figure, 0.99)},
                      {"min", percentile(figure, 0.0)}};
  if (!floor.empty()) {
    line["floor_p50"] = percentile(floor, 0.5);
    line["ratio_p50"] = percentile(pairwise_ratios(figure, floor), 0.5);
  }
  std::printf("%s\n", line.dump().c_str());
  std::fflush(stdout);
}

}  // namespace bench
