// Vector routines of the stand-in kernel: zeroing, copying and y += a*x with
// an increment per vector, offsets (k-1)*inc for k = 1..n.
#include "zunvek_kernel.h"

#include <cstddef>
#include <cstring>

namespace {

inline std::ptrdiff_t offset(int k, int inc) {
  return static_cast<std::ptrdiff_t>(k) * inc;
}

}  // namespace

extern "C" void e_dzero(const int *n, double *x, const int *incx) noexcept {
  const int count = *n;
  const int inc = *incx;
  if (inc == 1) {
    for (int k = 0; k < count; ++k) x[k] = 0.0;
    return;
  }
  for (int k = 0; k < count; ++k) x[offset(k, inc)] = 0.0;
}

extern "C" void e_izero(const int *n, int *ix, const int *incx) noexcept {
  const int count = *n;
  const int inc = *incx;
  for (int k = 0; k < count; ++k) ix[offset(k, inc)] = 0;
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
  for (int k = 0; k < count; ++k) {
    std::memcpy(dst + offset(k, iny) * word, src + offset(k, inx) * word, word);
  }
}

extern "C" void e_icopy(const int *n, const int *ix, const int *incx, int *iy,
                        const int *incy) noexcept {
  const int count = *n;
  const int inx = *incx;
  const int iny = *incy;
  for (int k = 0; k < count; ++k) iy[offset(k, iny)] = ix[offset(k, inx)];
}

extern "C" void e_daxpy(const int *n, const double *a, const double *x,
                        const int *incx, double *y, const int *incy) noexcept {
  const int count = *n;
  const double alpha = *a;
  const int inx = *incx;
  const int iny = *incy;
  if (inx == 1 && iny == 1) {
    for (int k = 0; k < count; ++k) y[k] = y[k] + alpha * x[k];
    return;
  }
  for (int k = 0; k < count; ++k) {
    y[offset(k, iny)] = y[offset(k, iny)] + alpha * x[offset(k, inx)];
  }
}
