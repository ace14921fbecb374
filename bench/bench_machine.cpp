// The machine's limits, measured in the same run as the routines so that
// the report can put the routines' figures beside them:
//   machine_peak_mul_add/avx2 and /baseline: multiplications and additions
//     per second from independent chains, four or two doubles per
//     instruction (no fused multiply-add: the library uses none), reported
//     as flop/s;
//   machine_triad: a(i) = b(i) + s * c(i) over three arrays far larger than
//     the caches, one thread, reported as bytes/s (24 bytes per i: the bytes
//     read and written, as STREAM counts them).
#include <benchmark/benchmark.h>

#include "bench/machine_limits.hpp"

namespace {

using namespace zunvek::bench;

#if defined(__x86_64__)
void machine_peak_mul_add(benchmark::State &state, double (*chains)(long), int lanes) {
  for (auto _ : state) benchmark::DoNotOptimize(chains(kChainSteps));
  const double flops = chain_flops(kChainSteps, lanes);
  state.counters["flop/s"] = benchmark::Counter(flops, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_CAPTURE(machine_peak_mul_add, avx2, chains_avx2, 4);
BENCHMARK_CAPTURE(machine_peak_mul_add, baseline, chains_baseline, 2);
#endif

void machine_triad(benchmark::State &state) {
  static Triad triad;
  for (auto _ : state) {
    triad.run();
    benchmark::ClobberMemory();
  }
  state.counters["bytes/s"] =
      benchmark::Counter(triad.bytes(), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(machine_triad)->UseRealTime();

}  // namespace
