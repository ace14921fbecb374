// The kernel's vector update, once per instruction-set path
// (kernel/axpy_path.hpp; see simd/dispatch.hpp), typed as in the public
// header.
#pragma once

#include "simd/dispatch.hpp"
#include "zunvek_kernel.h"

#define ZUNVEK_KERNEL_PATH_ROUTINES(X) X(e_daxpy)

ZUNVEK_DECLARE_PATHS(kernel, ZUNVEK_KERNEL_PATH_ROUTINES)
