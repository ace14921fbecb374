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

#include <cstddef>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr long kChainSteps = 1 << 20;
constexpr int kChains = 7;  // per kind: more than latency times pipes

// Factors that keep the chains away from overflow and subnormals.
constexpr double kFactor = 1.0 + 0x1p-40;
constexpr double kIncrement = 0x1p-40;

#if defined(__x86_64__)
__attribute__((target("avx2"), noinline)) double chains_avx2(long steps) {
  __m256d products[kChains], sums[kChains];
  const __m256d factor = _mm256_set1_pd(kFactor), increment = _mm256_set1_pd(kIncrement);
  for (int u = 0; u < kChains; ++u) {
    products[u] = _mm256_set1_pd(1.0 + u);
    sums[u] = _mm256_set1_pd(u);
  }
  for (long i = 0; i < steps; ++i) {
    for (int u = 0; u < kChains; ++u) {
      products[u] = _mm256_mul_pd(products[u], factor);
      sums[u] = _mm256_add_pd(sums[u], increment);
    }
  }
  __m256d total = _mm256_setzero_pd();
  for (int u = 0; u < kChains; ++u) total = _mm256_add_pd(total, _mm256_add_pd(products[u], sums[u]));
  double lanes[4];
  _mm256_storeu_pd(lanes, total);
  return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

__attribute__((noinline)) double chains_baseline(long steps) {
  __m128d products[kChains], sums[kChains];
  const __m128d factor = _mm_set1_pd(kFactor), increment = _mm_set1_pd(kIncrement);
  for (int u = 0; u < kChains; ++u) {
    products[u] = _mm_set1_pd(1.0 + u);
    sums[u] = _mm_set1_pd(u);
  }
  for (long i = 0; i < steps; ++i) {
    for (int u = 0; u < kChains; ++u) {
      products[u] = _mm_mul_pd(products[u], factor);
      sums[u] = _mm_add_pd(sums[u], increment);
    }
  }
  __m128d total = _mm_setzero_pd();
  for (int u = 0; u < kChains; ++u) total = _mm_add_pd(total, _mm_add_pd(products[u], sums[u]));
  double lanes[2];
  _mm_storeu_pd(lanes, total);
  return lanes[0] + lanes[1];
}

void machine_peak_mul_add(benchmark::State &state, double (*chains)(long), int lanes) {
  for (auto _ : state) benchmark::DoNotOptimize(chains(kChainSteps));
  const double flops = static_cast<double>(kChainSteps) * kChains * 2 * lanes;
  state.counters["flop/s"] = benchmark::Counter(flops, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_CAPTURE(machine_peak_mul_add, avx2, chains_avx2, 4);
BENCHMARK_CAPTURE(machine_peak_mul_add, baseline, chains_baseline, 2);
#endif

void machine_triad(benchmark::State &state) {
  const std::size_t n = std::size_t{1} << 23;  // 64 MiB per array
  static std::vector<double> a(n, 0.0), b(n, 1.0), c(n, 2.0);
  const double s = 0.5;
  for (auto _ : state) {
    double *x = a.data();
    const double *y = b.data(), *z = c.data();
    for (std::size_t i = 0; i < n; ++i) x[i] = y[i] + s * z[i];
    benchmark::ClobberMemory();
  }
  state.counters["bytes/s"] = benchmark::Counter(24.0 * static_cast<double>(n),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(machine_triad)->UseRealTime();

}  // namespace
