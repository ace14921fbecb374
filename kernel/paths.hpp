// The kernel's vector update, once per instruction-set path
// (kernel/axpy_path.hpp; see frame/dispatch.hpp).
#pragma once

#include "frame/dispatch.hpp"

#define ZUNVEK_KERNEL_PATH_ROUTINES                                             \
  void daxpy(const int *n, const double *a, const double *x, const int *incx,  \
             double *y, const int *incy) noexcept;

namespace zunvek::generic::kernel {
ZUNVEK_KERNEL_PATH_ROUTINES
}
#if ZUNVEK_DISPATCH_AVX2
namespace zunvek::avx2::kernel {
ZUNVEK_KERNEL_PATH_ROUTINES
}
#endif
