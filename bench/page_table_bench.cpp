// Each embedded page file's look-up (one Brotli decompression) beside copying its plain bytes.
// The counters stored_bytes and plain_bytes give the table's stored size against the plain one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "manifest/embedded_pages.h"

namespace {

void BM_PageLookup(benchmark::State& state, const manifest::StoredFile& file) {
  const manifest::EmbeddedPageFiles files(manifest::embedded_page_table());
  std::size_t plain = 0;
  for (auto _ : state) {
    auto bytes = files.get(file.key);
    benchmark::DoNotOptimize(bytes);
    plain = bytes ? bytes->size() : 0;
  }
  if (plain == 0) state.SkipWithError("the file did not decompress");
  state.counters["stored_bytes"] = static_cast<double>(file.stored.size());
  state.counters["plain_bytes"] = static_cast<double>(plain);
}

void BM_Floor_CopyPlain(benchmark::State& state, const manifest::StoredFile& file) {
  const std::optional<std::vector<std::uint8_t>> plain = manifest::brotli_decompress(file.stored);
  if (!plain) {
    state.SkipWithError("the file did not decompress");
    return;
  }
  for (auto _ : state) {
    std::vector<std::uint8_t> copy(plain->begin(), plain->end());
    benchmark::DoNotOptimize(copy.data());
  }
}

// One pair of benchmarks per file of the table, registered before the run starts.
const bool kRegistered = [] {
  for (const manifest::StoredFile& file : manifest::embedded_page_table().files) {
    const std::string key(file.key);
    benchmark::RegisterBenchmark(("BM_PageLookup/" + key).c_str(), BM_PageLookup, file);
    benchmark::RegisterBenchmark(("BM_Floor_CopyPlain/" + key).c_str(), BM_Floor_CopyPlain, file);
  }
  return true;
}();

}  // namespace
