// Jacobian assembly of a block: jac(e, i, j) = sum over nodes k of
// dnat(i, k) * coor(e, j, k), accumulated node by node from zero through the
// kernel's vector update, and ebujac = assembly, then inversion (one body
// per instruction-set path, mapping/jacobian_path.hpp). Bound to the stand-in
// kernel's own routines, the paths form the same sums in registers
// instead; the updates below are the assembly as any other kernel sees it.
#include <cstdint>

#include "calls/kernel.hpp"
#include "calls/own_kernel.hpp"
#include "mapping/block.hpp"
#include "mapping/routines.hpp"
#include "zunvek_elem.h"

namespace zunvek::mapping {

void assemble_by_updates(const int *nel, const int *ndim, const int *nnode, const double *coor,
                         const double *dnat, double *jac) noexcept {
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

namespace {

// Whether [a, a + a_count) and [b, b + b_count) share a double.
bool overlap(const double *a, Index a_count, const double *b, Index b_count) noexcept {
  if (a_count < 1 || b_count < 1) return false;
  const auto a0 = reinterpret_cast<std::uintptr_t>(a);
  const auto b0 = reinterpret_cast<std::uintptr_t>(b);
  const auto a1 = a0 + static_cast<std::uintptr_t>(a_count) * sizeof(double);
  const auto b1 = b0 + static_cast<std::uintptr_t>(b_count) * sizeof(double);
  return a0 < b1 && b0 < a1;
}

}  // namespace

bool may_form_in_registers(Index nel, int ndim, Index nnode, const double *coor,
                           const double *dnat, const double *jac) noexcept {
  // Only where no write to jac can change what a later update reads: then
  // the calls, one after another, and the sums in registers agree.
  const Index entries = nel * ndim * ndim;
  return kernel::vector_routines_are_own() && !overlap(jac, entries, coor, nel * 3 * nnode) &&
         !overlap(jac, entries, dnat, static_cast<Index>(ndim) * nnode);
}

}  // namespace zunvek::mapping

ZUNVEK_DISPATCHED(mapping, ebuja0);

ZUNVEK_DISPATCHED(mapping, ebujac);
