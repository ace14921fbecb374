// The dispatched mapping routines, once per instruction-set path (bodies in
// mapping/paths.hpp, compiled by mapping/path_generic.cpp and
// mapping/path_avx2.cpp; see frame/dispatch.hpp), and the steps that do
// not depend on the path.
#pragma once

#include "frame/dispatch.hpp"
#include "zunvek_elem.h"
#include "mapping/block.hpp"

#define ZUNVEK_MAPPING_PATH_ROUTINES                                          \
  void ebuja0(const int *nel, const int *ndim, const int *nnode,             \
              const double *coor, const double *dnat, double *jac) noexcept; \
  void ebuinj(const int *nel, const int *ndim, double *jac, double *det)     \
      noexcept;                                                              \
  void ebujac(const int *nel, const int *ndim, const int *nnode,             \
              const double *coor, const double *dnat, double *jac,           \
              double *det) noexcept;                                         \
  void ebudnx(const int *nel, const int *ndim, const int *nnode,             \
              const int *nfun, const double *coor, const double *dnat,       \
              double *dglob, double *jac, double *det) noexcept;             \
  void ebux(const int *nel, const int *nnode, const double *coor,            \
            const double *shp, double *pos) noexcept;

namespace zunvek::generic::mapping {
ZUNVEK_MAPPING_PATH_ROUTINES
}
#if ZUNVEK_DISPATCH_AVX2
namespace zunvek::avx2::mapping {
ZUNVEK_MAPPING_PATH_ROUTINES
}
#endif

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
