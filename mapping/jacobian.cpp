// Jacobian assembly of a block: jac(e, i, j) = sum over nodes k of
// dnat(i, k) * coor(e, j, k), accumulated node by node from zero through the
// kernel's vector update, and ebujac = assembly, then inversion (one body
// per instruction-set path, mapping/paths.hpp).
#include "frame/kernel_calls.hpp"
#include "mapping/block.hpp"
#include "mapping/routines.hpp"
#include "zunvek_elem.h"

using namespace zunvek;
using namespace zunvek::mapping;

extern "C" void ebuja0(const int *nel, const int *ndim, const int *nnode,
                       const double *coor, const double *dnat,
                       double *jac) noexcept {
  const int n = *nel;
  const int dim = *ndim;
  const int nodes = *nnode;
  // No dimension, no array: a count formed from a negative one would
  // still be positive.
  if (dim < 1) return;
  kernel::zero(jac, n * dim * dim);
  // coor holds three coordinates per node; a larger dimension would read
  // past it, so such a Jacobian stays zero.
  if (dim > 3 || n < 1) return;
  // The scalar of each update is passed as its address in dnat.
  for (int k = 1; k <= nodes; ++k) {
    for (int j = 1; j <= dim; ++j) {
      const double *x = column(coor, n, 3, j, k);
      for (int i = 1; i <= dim; ++i) {
        kernel::axpy_at(&n, &dnat[(i - 1) + (k - 1) * dim], x, column(jac, n, dim, i, j));
      }
    }
  }
}

ZUNVEK_DISPATCHED(mapping, ebujac,
                  (const int *nel, const int *ndim, const int *nnode,
                   const double *coor, const double *dnat, double *jac,
                   double *det),
                  (nel, ndim, nnode, coor, dnat, jac, det));
