// The machine's limits, measured in the same run as the routines so that
// the report can put the routines' figures beside them:
//   machine_peak_mul_add/avx512, /avx2 and /baseline: multiplications and
//     additions per second from independent chains, eight, four or two
//     doubles per instruction (no fused multiply-add: the library uses
//     none), reported as flop/s; the 512-bit figure only where the CPU has
//     AVX-512F;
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

// Registered where it can run, so that no figure of a run is an error.
const bool kAvx512Registered =
    (__builtin_cpu_init(), __builtin_cpu_supports("avx512f")) &&
    benchmark::RegisterBenchmark("machine_peak_mul_add/avx512", machine_peak_mul_add,
                                 chains_avx512, 8) != nullptr;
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
