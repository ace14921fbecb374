// Vector routines of the stand-in kernel: zeroing, copying and y += a*x with
// an increment per vector, offsets (k-1)*inc for k = 1..n.
//
// e_daxpy with unit increments, the element library's block assembly, runs
// in vector registers, with AVX2 and AVX-512 paths chosen by the dynamic
// linker on CPUs that have them (an indirect function, see
// simd/dispatch.hpp). Every
// path forms the rounded product a*x(k) and then the rounded sum, as the
// element-wise loop does, and falls back to that loop where x and y
// overlap so that a register would read entries not yet updated; results
// are the same bits on every path. Zeroing and contiguous copying go
// through the C library's memset and memmove, which pick their own paths.
//
// zunvek_standin_e_daxpy and zunvek_standin_e_dzero are this kernel's
// signature: the element library compares them with the e_daxpy and
// e_dzero it is bound to, and forms its Jacobians in registers only when
// both are these (calls/own_kernel.hpp). A kernel of a host must not
// define them.
#include "zunvek_kernel.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "simd/dispatch.hpp"
#include "kernel/routines.hpp"

namespace {

using Index = std::ptrdiff_t;

inline Index offset(Index k, Index inc) { return k * inc; }

}  // namespace

extern "C" void e_dzero(const int *n, double *x, const int *incx) noexcept {
  const int count = *n;
  const int inc = *incx;
  if (count < 1) return;
  // +0.0 is the all-zero word.
  if (inc == 1) {
    std::memset(x, 0, static_cast<std::size_t>(count) * sizeof(double));
    return;
  }
  for (Index k = 0; k < count; ++k) x[offset(k, inc)] = 0.0;
}

extern "C" void e_izero(const int *n, int *ix, const int *incx) noexcept {
  const int count = *n;
  const int inc = *incx;
  for (Index k = 0; k < count; ++k) ix[offset(k, inc)] = 0;
}

extern "C" void e_dcopy(const int *n, const double *x, const int *incx,
                        double *y, const int *incy) noexcept {
  // Words are moved as bytes: they may hold two 32-bit integers and need not
  // be aligned for double, and a copy through a floating-point register
  // could alter signalling NaN patterns.
  const int count = *n;
  const int inx = *incx;
  const int iny = *incy;
  const auto *src = reinterpret_cast<const unsigned char *>(x);
  auto *dst = reinterpret_cast<unsigned char *>(y);
  constexpr std::ptrdiff_t word = sizeof(double);
  if (inx == 1 && iny == 1) {
    if (count > 0) std::memmove(dst, src, static_cast<std::size_t>(count) * word);
    return;
  }
  for (Index k = 0; k < count; ++k) {
    std::memcpy(dst + offset(k, iny) * word, src + offset(k, inx) * word, word);
  }
}

extern "C" void e_icopy(const int *n, const int *ix, const int *incx, int *iy,
                        const int *incy) noexcept {
  const int count = *n;
  const int inx = *incx;
  const int iny = *incy;
  for (Index k = 0; k < count; ++k) iy[offset(k, iny)] = ix[offset(k, inx)];
}

ZUNVEK_DISPATCHED(kernel, e_daxpy);

#if ZUNVEK_DISPATCH_AVX2
// The same resolver, so the same body as e_daxpy.
extern "C" __attribute__((visibility("default"))) decltype(e_daxpy) zunvek_standin_e_daxpy
    __attribute__((ifunc("zunvek_resolve_e_daxpy")));
#endif
// With a single path, e_daxpy's body is that path's, and its alias is
// beside it (kernel/axpy_generic.cpp).
#if defined(__ELF__)
extern "C" __attribute__((visibility("default"))) decltype(e_dzero) zunvek_standin_e_dzero
    __attribute__((alias("e_dzero")));
#endif
