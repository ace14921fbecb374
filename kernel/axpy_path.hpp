// y := y + a*x with unit increments in vector registers (path code: part of
// a path's translation unit, see frame/lanes.hpp and frame/dispatch.hpp).
// Four registers per step, every x and y entry of a step read before any y
// entry of it is written; that equals the element-wise loop, k ascending,
// unless y starts less than one step after x, where the loop itself runs.

#if !defined(ZUNVEK_PATH)
#error "kernel/axpy_path.hpp is part of a path's translation unit"
#endif

namespace zunvek::ZUNVEK_PATH::kernel {

void axpy_unit(Index n, double a, const double *x, double *y) noexcept {
  constexpr Index kUnroll = 4;
  constexpr Index kChunk = kUnroll * kLanes;
  const auto from = reinterpret_cast<std::uintptr_t>(x);
  const auto to = reinterpret_cast<std::uintptr_t>(y);
  Index k = 0;
  if (!(to > from && to - from < kChunk * sizeof(double))) {
    const Lanes alpha = splat<Lanes>(a);
    for (; k + kChunk <= n; k += kChunk) {
      Lanes xs[kUnroll], ys[kUnroll];
      for (Index u = 0; u < kUnroll; ++u) {
        xs[u] = load<Lanes>(x + k + u * kLanes);
        ys[u] = load<Lanes>(y + k + u * kLanes);
      }
      for (Index u = 0; u < kUnroll; ++u) store(y + k + u * kLanes, ys[u] + alpha * xs[u]);
    }
    for (; k + kLanes <= n; k += kLanes) {
      store(y + k, load<Lanes>(y + k) + alpha * load<Lanes>(x + k));
    }
  }
  for (; k < n; ++k) y[k] = y[k] + a * x[k];
}

}  // namespace zunvek::ZUNVEK_PATH::kernel
