// Kernel calls with the by-address arguments filled in. The kernel is
// reached through the dynamic linker: these wrappers only spare every caller
// the local variables for counts and increments.
#pragma once

#include "zunvek_kernel.h"

namespace zunvek::kernel {

inline void zero(double *x, int n) noexcept {
  const int one = 1;
  e_dzero(&n, x, &one);
}

inline void zero_ints(int *x, int n) noexcept {
  const int one = 1;
  e_izero(&n, x, &one);
}

// Copies n 8-byte words (doubles, or pairs of 32-bit integers).
inline void copy_words(const void *from, void *to, int n) noexcept {
  const int one = 1;
  e_dcopy(&n, static_cast<const double *>(from), &one,
          static_cast<double *>(to), &one);
}

inline void copy_ints(const int *from, int *to, int n) noexcept {
  const int one = 1;
  e_icopy(&n, from, &one, to, &one);
}

inline void axpy(int n, double a, const double *x, double *y) noexcept {
  const int one = 1;
  e_daxpy(&n, &a, x, &one, y, &one);
}

}  // namespace zunvek::kernel
