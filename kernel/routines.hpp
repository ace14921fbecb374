// The kernel's vector update, once per instruction-set path
// (kernel/axpy_path.hpp; see simd/dispatch.hpp). Its argument list is
// written here only.
#pragma once

#include "simd/dispatch.hpp"

#define ZUNVEK_SIGNATURE_daxpy                                                \
  (const int *n, const double *a, const double *x, const int *incx, double *y, \
   const int *incy),                                                          \
      (n, a, x, incx, y, incy)

#define ZUNVEK_KERNEL_PATH_ROUTINES(X) X(daxpy)

ZUNVEK_DECLARE_PATHS(kernel, ZUNVEK_KERNEL_PATH_ROUTINES)
