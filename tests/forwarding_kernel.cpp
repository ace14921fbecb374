// A kernel preloaded in front of the stand-in (LD_PRELOAD) whose vector
// update and zeroing forward to the next definitions, the stand-in's: the
// element library then sees routines that are not the stand-in's own and
// makes every call, and the results must be the same bits as without it.
#include <dlfcn.h>

#include "zunvek_kernel.h"

namespace {

template <typename F>
F next(const char *name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" void e_daxpy(const int *n, const double *a, const double *x, const int *incx,
                        double *y, const int *incy) noexcept {
  static const auto forward = next<decltype(&e_daxpy)>("e_daxpy");
  forward(n, a, x, incx, y, incy);
}

extern "C" void e_dzero(const int *n, double *x, const int *incx) noexcept {
  static const auto forward = next<decltype(&e_dzero)>("e_dzero");
  forward(n, x, incx);
}
