// Global derivatives of the shape functions for a block: the inverse
// Jacobian (from ebujac) applied to every column of the shared natural
// derivatives, dglob(e, i, k) = sum over j of jac(e, i, j) * dnat(j, k),
// summed over j in ascending order.
#include "mapping/block.hpp"
#include "mapping/lanes.hpp"
#include "zunvek_elem.h"

namespace zunvek::mapping {
namespace {

// One column of dglob from row i of the inverse Jacobians: out(e) =
// a1(e)*d1 + a2(e)*d2 + a3(e)*d3, or fewer terms for lower dimensions.
// Explicit pairs, so that the loops vectorise whatever the optimisation
// level.
void combine_3(Index nel, const double *a1, const double *a2, const double *a3,
               double d1, double d2, double d3, double *out) noexcept {
  down_columns<3, 1>(nel, {a1, a2, a3}, {out}, [=](const auto (&a)[3], auto (&r)[1]) {
    r[0] = a[0] * d1 + a[1] * d2 + a[2] * d3;
  });
}

void combine_2(Index nel, const double *a1, const double *a2, double d1,
               double d2, double *out) noexcept {
  down_columns<2, 1>(nel, {a1, a2}, {out}, [=](const auto (&a)[2], auto (&r)[1]) {
    r[0] = a[0] * d1 + a[1] * d2;
  });
}

void combine_1(Index nel, const double *a1, double d1, double *out) noexcept {
  down_columns<1, 1>(nel, {a1}, {out}, [=](const auto (&a)[1], auto (&r)[1]) {
    r[0] = a[0] * d1;
  });
}

void global_derivatives(Index nel, int dim, Index nfun, const double *jac,
                        const double *dnat, double *dglob) noexcept {
  auto inv = [&](Index i, Index j) { return column(jac, nel, dim, i, j); };
  for (Index k = 1; k <= nfun; ++k) {
    for (Index i = 1; i <= dim; ++i) {
      double *out = column(dglob, nel, dim, i, k);
      switch (dim) {
        case 3:
          combine_3(nel, inv(i, 1), inv(i, 2), inv(i, 3),
                    shared_entry(dnat, 3, 1, k), shared_entry(dnat, 3, 2, k),
                    shared_entry(dnat, 3, 3, k), out);
          break;
        case 2:
          combine_2(nel, inv(i, 1), inv(i, 2), shared_entry(dnat, 2, 1, k),
                    shared_entry(dnat, 2, 2, k), out);
          break;
        default:
          combine_1(nel, inv(i, 1), shared_entry(dnat, 1, 1, k), out);
          break;
      }
    }
  }
}

}  // namespace
}  // namespace zunvek::mapping

using namespace zunvek::mapping;

extern "C" void ebudnx(const int *nel, const int *ndim, const int *nnode,
                       const int *nfun, const double *coor, const double *dnat,
                       double *dglob, double *jac, double *det) noexcept {
  ebujac(nel, ndim, nnode, coor, dnat, jac, det);
  const int n = *nel;
  const int dim = *ndim;
  const int functions = *nfun;
  if (functions < 1 || n < 1) return;
  if (dim < 1 || dim > 3) return;
  global_derivatives(n, dim, functions, jac, dnat, dglob);
}
