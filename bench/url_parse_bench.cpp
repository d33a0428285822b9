// Parses every URL of url_corpus.txt per iteration; the "ns_per_url" counter is
// the figure to set beside url_parse_node.js.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "url/url.h"

namespace {

// Blank lines are skipped; if the corpus file cannot be opened, getline fails at once and the
// corpus is empty.
std::vector<std::string> load_corpus() {
  std::ifstream file(ZUN_URL_CORPUS);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

void parse_corpus(benchmark::State& state) {
  // The corpus is read before the timed loop, so file reading is not part of the measured time.
  const auto corpus = load_corpus();
  std::size_t bytes = 0;
  for (const auto& line : corpus) bytes += line.size();
  for (auto _ : state) {
    for (const auto& line : corpus) {
      auto url = zun::url::parse(line);
      benchmark::DoNotOptimize(url);
    }
  }
  const auto urls = static_cast<double>(corpus.size());
  // The value is multiplied by iterations and divided by elapsed seconds, then inverted. Example:
  // 1000 URLs in 50 µs per iteration gives 1e-6 / 5e-5 = 0.02, inverted to 50 ns per URL.
  state.counters["ns_per_url"] = benchmark::Counter(
      urls * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(corpus.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(parse_corpus);

// The same with href and origin read, as the navigation guard does.
void parse_corpus_with_origin(benchmark::State& state) {
  const auto corpus = load_corpus();
  for (auto _ : state) {
    for (const auto& line : corpus) {
      auto url = zun::url::parse(line);
      // URLs that fail to parse still count in the per-URL figure, though no origin is read for
      // them.
      if (url) {
        auto origin = url->origin();
        benchmark::DoNotOptimize(origin);
      }
    }
  }
  state.counters["ns_per_url"] = benchmark::Counter(
      static_cast<double>(corpus.size()) * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(parse_corpus_with_origin);

}  // namespace

BENCHMARK_MAIN();
