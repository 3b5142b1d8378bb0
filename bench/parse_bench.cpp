// One line of each protocol direction through its real parser, beside nlohmann/json parsing the
// same bytes with its plain parse.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string_view>

#include "agent/command_loop.h"
#include "alloc_counter.h"
#include "bridge/report_reader.h"

namespace {

// The agent's own spelling of a key report, and the one command it is sent.
constexpr std::string_view kKeyReport = R"({"down":true,"event":"key","vk":65})";
constexpr std::string_view kStopCommand = R"({"cmd":"stop"})";

void report_allocations(benchmark::State& state, std::uint64_t before) {
  const double made = static_cast<double>(bench::thread_allocations() - before);
  state.counters["allocs"] = benchmark::Counter(made, benchmark::Counter::kAvgIterations);
}

void BM_Bridge_ReportLine(benchmark::State& state) {
  const std::uint64_t before = bench::thread_allocations();
  for (auto _ : state) benchmark::DoNotOptimize(bridge::interpret_report_line(kKeyReport));
  report_allocations(state, before);
  if (!std::holds_alternative<bridge::KeyPair>(bridge::interpret_report_line(kKeyReport)))
    state.SkipWithError("the key report was not understood");
}
BENCHMARK(BM_Bridge_ReportLine);

void BM_Floor_NlohmannReportLine(benchmark::State& state) {
  const std::uint64_t before = bench::thread_allocations();
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(kKeyReport));
  report_allocations(state, before);
}
BENCHMARK(BM_Floor_NlohmannReportLine);

void BM_Agent_CommandLine(benchmark::State& state) {
  const std::uint64_t before = bench::thread_allocations();
  for (auto _ : state) benchmark::DoNotOptimize(agent::is_stop_command(kStopCommand));
  report_allocations(state, before);
  if (!agent::is_stop_command(kStopCommand)) state.SkipWithError("the stop command was missed");
}
BENCHMARK(BM_Agent_CommandLine);

void BM_Floor_NlohmannCommandLine(benchmark::State& state) {
  const std::uint64_t before = bench::thread_allocations();
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(kStopCommand));
  report_allocations(state, before);
}
BENCHMARK(BM_Floor_NlohmannCommandLine);

}  // namespace
