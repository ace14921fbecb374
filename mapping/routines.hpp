// The dispatched mapping routines, once per instruction-set path (see
// simd/dispatch.hpp), typed as in the public header. Each body is in the
// path fragment beside its stub (mapping/jacobian_path.hpp for
// mapping/jacobian.cpp, and so on; the list in mapping/bodies.hpp),
// compiled by mapping/path_generic.cpp and mapping/path_avx2.cpp. Then
// the steps that do not depend on the path.
#pragma once

#include "simd/dispatch.hpp"
#include "zunvek_elem.h"
#include "mapping/block.hpp"

#define ZUNVEK_MAPPING_PATH_ROUTINES(X) X(ebuja0) X(ebuinj) X(ebujac) X(ebudnx) X(ebux)

ZUNVEK_DECLARE_PATHS(mapping, ZUNVEK_MAPPING_PATH_ROUTINES)

namespace zunvek::mapping {

// ebuja0 as stated: e_dzero on jac, then one e_daxpy per node, global and
// natural coordinate, node outermost.
void assemble_by_updates(const int *nel, const int *ndim, const int *nnode, const double *coor,
                         const double *dnat, double *jac) noexcept;

// Whether ebuja0 may form the Jacobians of a block (ndim 1 to 3, nel >= 1)
// in registers: the e_daxpy and e_dzero bound are the stand-in kernel's
// own, and jac overlaps neither coor nor dnat.
bool may_form_in_registers(Index nel, int ndim, Index nnode, const double *coor,
                           const double *dnat, const double *jac) noexcept;

// Orders 4 to 9 of ebuinj: element by element through the kernel's
// inversion, on a contiguous copy; an all-zero matrix is left as it is and
// not handed on. det is not written.
void invert_by_kernel(Index nel, int order, double *jac) noexcept;

inline constexpr int kLargestKernelOrder = 9;

}  // namespace zunvek::mapping
