// The dispatched mapping routines, once per instruction-set path (see
// simd/dispatch.hpp): each one's argument list, written here only. Each
// body is in the fragment beside its stub (mapping/jacobian.hpp for
// mapping/jacobian.cpp, and so on; the list in mapping/bodies.hpp),
// compiled by mapping/path_generic.cpp and mapping/path_avx2.cpp. Then
// the steps that do not depend on the path.
#pragma once

#include "simd/dispatch.hpp"
#include "zunvek_elem.h"
#include "mapping/block.hpp"

#define ZUNVEK_SIGNATURE_ebuja0                                          \
  (const int *nel, const int *ndim, const int *nnode, const double *coor, \
   const double *dnat, double *jac),                                     \
      (nel, ndim, nnode, coor, dnat, jac)
#define ZUNVEK_SIGNATURE_ebuinj \
  (const int *nel, const int *ndim, double *jac, double *det), (nel, ndim, jac, det)
#define ZUNVEK_SIGNATURE_ebujac                                          \
  (const int *nel, const int *ndim, const int *nnode, const double *coor, \
   const double *dnat, double *jac, double *det),                        \
      (nel, ndim, nnode, coor, dnat, jac, det)
#define ZUNVEK_SIGNATURE_ebudnx                                              \
  (const int *nel, const int *ndim, const int *nnode, const int *nfun,       \
   const double *coor, const double *dnat, double *dglob, double *jac,       \
   double *det),                                                             \
      (nel, ndim, nnode, nfun, coor, dnat, dglob, jac, det)
#define ZUNVEK_SIGNATURE_ebux                                                    \
  (const int *nel, const int *nnode, const double *coor, const double *shp,       \
   double *pos),                                                                 \
      (nel, nnode, coor, shp, pos)

#define ZUNVEK_MAPPING_PATH_ROUTINES(X) X(ebuja0) X(ebuinj) X(ebujac) X(ebudnx) X(ebux)

ZUNVEK_DECLARE_PATHS(mapping, ZUNVEK_MAPPING_PATH_ROUTINES)

namespace zunvek::mapping {

// ebuja0 as stated: e_dzero on jac, then one e_daxpy per node, global and
// natural coordinate, node outermost.
void assemble_by_updates ZUNVEK_PARAMS(ebuja0) noexcept;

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
