// The machine's limits as plain functions, shared by the Google Benchmark
// figures (bench_machine.cpp) and the paired timer (paired_timer.cpp):
// independent chains of multiplications and additions, eight, four or two
// doubles per instruction (no fused multiply-add: the library uses none), and the
// one-thread triad over arrays far larger than the caches.
#pragma once

#include <cstddef>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace zunvek::bench {


inline constexpr long kChainSteps = 1 << 20;
inline constexpr int kChains = 7;  // per kind: more than latency times pipes

// Factors that keep the chains away from overflow and subnormals.
inline constexpr double kFactor = 1.0 + 0x1p-40;
inline constexpr double kIncrement = 0x1p-40;

#if defined(__x86_64__)
__attribute__((target("avx2"), noinline)) inline double chains_avx2(long steps) {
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

__attribute__((target("avx512f"), noinline)) inline double chains_avx512(long steps) {
  __m512d products[kChains], sums[kChains];
  const __m512d factor = _mm512_set1_pd(kFactor), increment = _mm512_set1_pd(kIncrement);
  for (int u = 0; u < kChains; ++u) {
    products[u] = _mm512_set1_pd(1.0 + u);
    sums[u] = _mm512_set1_pd(u);
  }
  for (long i = 0; i < steps; ++i) {
    for (int u = 0; u < kChains; ++u) {
      products[u] = _mm512_mul_pd(products[u], factor);
      sums[u] = _mm512_add_pd(sums[u], increment);
    }
  }
  __m512d total = _mm512_setzero_pd();
  for (int u = 0; u < kChains; ++u) total = _mm512_add_pd(total, _mm512_add_pd(products[u], sums[u]));
  double lanes[8];
  _mm512_storeu_pd(lanes, total);
  double sum = 0.0;
  for (double lane : lanes) sum += lane;
  return sum;
}

__attribute__((noinline)) inline double chains_baseline(long steps) {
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

#endif

// Flops of chains(steps): a multiplication and an addition per chain, step
// and lane.
inline double chain_flops(long steps, int lanes) {
  return static_cast<double>(steps) * kChains * 2 * lanes;
}

// a(i) = b(i) + s * c(i) over three arrays of n doubles (64 MiB each by
// default); 24 bytes per i are counted, the bytes read and written as
// STREAM counts them (the write-allocate read of a is not).
struct Triad {
  explicit Triad(std::size_t n_ = std::size_t{1} << 23) : n(n_), a(n_, 0.0), b(n_, 1.0), c(n_, 2.0) {}
  void run() {
    double *x = a.data();
    const double *y = b.data(), *z = c.data();
    const double s = 0.5;
    for (std::size_t i = 0; i < n; ++i) x[i] = y[i] + s * z[i];
  }
  double bytes() const { return 24.0 * static_cast<double>(n); }
  std::size_t n;
  std::vector<double> a, b, c;
};

}  // namespace zunvek::bench
