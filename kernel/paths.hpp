// The kernel's vector update with unit increments, once per instruction-set
// path (kernel/axpy_path.hpp; see frame/dispatch.hpp).
#pragma once

#include <cstddef>

#include "frame/dispatch.hpp"

namespace zunvek::generic::kernel {
void axpy_unit(std::ptrdiff_t n, double a, const double *x, double *y) noexcept;
}
#if ZUNVEK_DISPATCH_AVX2
namespace zunvek::avx2::kernel {
void axpy_unit(std::ptrdiff_t n, double a, const double *x, double *y) noexcept;
}
#endif
