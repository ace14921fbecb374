// e_daxpy on one instruction-set path (path code: part of a path's
// translation unit, see simd/lanes.hpp and simd/dispatch.hpp).
//
// With unit increments the update runs in vector registers: single entries
// until y is aligned to a cache line (so that no store straddles two), then
// four registers per step with every x and y entry of a step read before
// any y entry of it is written, then single entries again. That equals the
// element-wise loop, k ascending, unless y starts less than one step after
// x, where the loop itself runs; so does every other increment. Each
// entry is the product a * x(k), a first, then the sum of the product and
// y(k), the product first, in that operand order on every path
// (ordered_product and ordered_sum): a NaN in both operands gives the
// first one's payload, the same bits on either path and in the Jacobian
// the element library forms in registers. (With the product first, y can
// be read by the addition itself.)

#if !defined(ZUNVEK_PATH)
#error "kernel/axpy_path.hpp is part of a path's translation unit"
#endif

namespace zunvek::ZUNVEK_PATH::kernel {
namespace {

void axpy_in_order(Index n, double a, const double *x, Index incx, double *y,
                   Index incy) noexcept {
  for (Index k = 0; k < n; ++k) y[k * incy] = ordered_sum(ordered_product(a, x[k * incx]), y[k * incy]);
}

void axpy_unit(Index n, double a, const double *x, double *y) noexcept {
  constexpr Index kUnroll = 4;
  constexpr Index kChunk = kUnroll * kLanes;
  const auto from = reinterpret_cast<std::uintptr_t>(x);
  const auto to = reinterpret_cast<std::uintptr_t>(y);
  if (to > from && to - from < kChunk * sizeof(double)) {
    axpy_in_order(n, a, x, 1, y, 1);
    return;
  }
  Index k = 0;
  if (to % sizeof(double) == 0) {
    constexpr std::uintptr_t kLine = 64;
    const auto lead = static_cast<Index>((kLine - to % kLine) % kLine / sizeof(double));
    for (; k < lead && k < n; ++k) y[k] = ordered_sum(ordered_product(a, x[k]), y[k]);
  }
  const Lanes alpha = splat<Lanes>(a);
  for (; k + kChunk <= n; k += kChunk) {
    Lanes xs[kUnroll], ys[kUnroll];
    for (Index u = 0; u < kUnroll; ++u) {
      xs[u] = load<Lanes>(x + k + u * kLanes);
      ys[u] = load<Lanes>(y + k + u * kLanes);
    }
    for (Index u = 0; u < kUnroll; ++u) store(y + k + u * kLanes, ordered_sum(ordered_product(alpha, xs[u]), ys[u]));
  }
  for (; k + kLanes <= n; k += kLanes) {
    store(y + k, ordered_sum(ordered_product(alpha, load<Lanes>(x + k)), load<Lanes>(y + k)));
  }
  for (; k < n; ++k) y[k] = ordered_sum(ordered_product(a, x[k]), y[k]);
}

}  // namespace

void e_daxpy(const int *n, const double *a, const double *x, const int *incx, double *y,
             const int *incy) noexcept {
  if (*incx == 1 && *incy == 1) {
    axpy_unit(*n, *a, x, y);
  } else {
    axpy_in_order(*n, *a, x, *incx, y, *incy);
  }
}

}  // namespace zunvek::ZUNVEK_PATH::kernel
