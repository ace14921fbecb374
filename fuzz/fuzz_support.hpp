// What the fuzz targets share: arrays allocated to exactly the size a
// routine's contract asks of its caller (so that the address sanitizer's
// redzones sit right before and after them), values decoded from the fuzz
// bytes with a bias towards the ones that break arithmetic, and the check
// that stops a run when a routine breaks a promise.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

// The harness's own copying and comparing loops carry no coverage
// instrumentation: tracing their comparisons cost most of each execution,
// and their edges say nothing about the library.
#define ZUNVEK_FUZZ_UNTRACED __attribute__((no_sanitize("coverage")))

namespace zunvek::fuzz {

// A broken promise is a finding: report it and crash, so that libFuzzer
// keeps the input.
#define ZUNVEK_FUZZ_REQUIRE(condition, what)                               \
  do {                                                                     \
    if (!(condition)) {                                                    \
      std::fprintf(stderr, "broken promise: %s (%s:%d)\n", what, __FILE__, \
                   __LINE__);                                              \
      std::abort();                                                        \
    }                                                                      \
  } while (0)

// A heap array of exactly n values of T: nothing more, so that a routine
// reading or writing one value before or past it hits a redzone. n may be 0
// (then every access is out of bounds).
template <typename T>
class Exact {
 public:
  explicit Exact(std::size_t n) : n_(n), p_(static_cast<T *>(std::malloc(n * sizeof(T)))) {
    if (p_ == nullptr && n != 0) std::abort();
  }
  Exact(const Exact &) = delete;
  Exact &operator=(const Exact &) = delete;
  ~Exact() { std::free(p_); }

  T *data() { return p_; }
  const T *data() const { return p_; }
  std::size_t size() const { return n_; }
  T &operator[](std::size_t i) { return p_[i]; }
  const T &operator[](std::size_t i) const { return p_[i]; }

  ZUNVEK_FUZZ_UNTRACED void fill(const T &value) {
    for (std::size_t i = 0; i < n_; ++i) p_[i] = value;
  }
  ZUNVEK_FUZZ_UNTRACED void fill_from(const std::vector<T> &values) {
    const T *from = values.data();
    for (std::size_t i = 0; i < n_; ++i) p_[i] = from[i];
  }
  std::vector<T> copy() const { return std::vector<T>(p_, p_ + n_); }

 private:
  std::size_t n_;
  T *p_;
};

// A byte array of exactly n bytes for results that are doubles or 32-bit
// integers depending on the option.
using ExactBytes = Exact<unsigned char>;

// n > 0 ? n : 0, as a size.
inline std::size_t count(long long n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

// A double that may be anything, but mostly one of the values that break
// arithmetic: signed zeros, NaN, infinities, the extremes of the range,
// subnormals, or raw bits.
inline double any_double(FuzzedDataProvider &in) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  switch (in.ConsumeIntegralInRange<int>(0, 15)) {
    case 0: return 0.0;
    case 1: return -0.0;
    case 2: return 1.0;
    case 3: return -1.0;
    case 4: return std::numeric_limits<double>::quiet_NaN();
    case 5: return kInf;
    case 6: return -kInf;
    case 7: return std::numeric_limits<double>::max();
    case 8: return std::numeric_limits<double>::min();
    case 9: return std::numeric_limits<double>::denorm_min();
    case 10: return in.ConsumeBool() ? 1e300 : -1e-300;
    case 11: return 1.0 - 5e-7;  // inside the pyramids' apex band
    case 12: {
      const std::uint64_t bits = in.ConsumeIntegral<std::uint64_t>();
      double v;
      std::memcpy(&v, &bits, sizeof v);
      return v;
    }
    default:
      return in.ConsumeFloatingPointInRange<double>(-2.0, 2.0);
  }
}

// A coordinate: mostly an ordinary number of moderate size, sometimes one
// of any_double()'s.
inline double coordinate(FuzzedDataProvider &in) {
  if (in.ConsumeIntegralInRange<int>(0, 7) == 0) return any_double(in);
  return in.ConsumeFloatingPointInRange<double>(-10.0, 10.0);
}

// An int in [lo, hi] mostly, sometimes any int at all.
inline int small_or_any(FuzzedDataProvider &in, int lo, int hi) {
  if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
      case 0: return std::numeric_limits<int>::min();
      case 1: return std::numeric_limits<int>::max();
      default: return in.ConsumeIntegral<int>();
    }
  }
  return in.ConsumeIntegralInRange<int>(lo, hi);
}

// out[q] := entry q of element e of a block array of nel elements (element
// index first and fastest), for every q of out.
template <typename T>
ZUNVEK_FUZZ_UNTRACED void gather_element(const T *block, std::size_t nel, std::size_t e,
                                         T *out, std::size_t n) {
  for (std::size_t q = 0; q < n; ++q) out[q] = block[e + q * nel];
}

// Equal bits, or both NaN (a NaN's sign and payload may depend on the
// order in which the hardware met the operands).
// (Compared as integers: a memcmp call would go through the address
// sanitizer's interceptor on every entry.)
inline bool same_value(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  std::uint64_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

// Whether element e of a block array of nel elements holds exactly the
// values of `alone` (a call on that element by itself), entry for entry.
ZUNVEK_FUZZ_UNTRACED inline bool same_element(const double *block, std::size_t nel,
                                              std::size_t e, const double *alone,
                                              std::size_t n) {
  for (std::size_t q = 0; q < n; ++q)
    if (!same_value(block[e + q * nel], alone[q])) return false;
  return true;
}

inline bool all_zero(const double *v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (v[i] != 0.0) return false;
  return true;
}

inline bool all_finite(const double *v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

}  // namespace zunvek::fuzz
