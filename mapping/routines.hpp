// The dispatched mapping routines, once per instruction-set path (bodies in
// mapping/paths.hpp, compiled by mapping/path_generic.cpp and
// mapping/path_avx2.cpp; see frame/dispatch.hpp), and the steps that do
// not depend on the path.
#pragma once

#include "frame/dispatch.hpp"
#include "zunvek_elem.h"
#include "mapping/block.hpp"

#define ZUNVEK_MAPPING_PATH_ROUTINES                                          \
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

// Orders 4 to 9 of ebuinj: element by element through the kernel's
// inversion, on a contiguous copy; an all-zero matrix is left as it is and
// not handed on. det is not written.
void invert_by_kernel(Index nel, int order, double *jac) noexcept;

inline constexpr int kLargestKernelOrder = 9;

}  // namespace zunvek::mapping
