// A benchmark binary whose cross-check fails, beside one that passes: its
// run must exit with status 1 (test bench_failed_check_fails_the_run).
#include <benchmark/benchmark.h>

namespace {

void passing(benchmark::State &state) {
  for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(passing);

void disagreeing(benchmark::State &state) {
  state.SkipWithError("reference and block routines disagree");
  for (auto _ : state) {
  }
}
BENCHMARK(disagreeing);

}  // namespace
