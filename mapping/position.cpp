// Global position of the natural point in every element of a block:
// pos(e, c) = sum over nodes k of coor(e, c, k) * shp(k), from zero and in
// ascending node order, for all three coordinates whatever the element's
// dimension.
#include "frame/kernel_calls.hpp"
#include "mapping/block.hpp"
#include "mapping/lanes.hpp"
#include "zunvek_elem.h"

namespace zunvek::mapping {
namespace {

// out(e) = x(e)*weight + out(e), in explicit pairs (see lanes.hpp).
void accumulate(Index nel, const double *x, double weight, double *out) noexcept {
  down_columns<2, 1>(nel, {x, out}, {out}, [=](const auto (&a)[2], auto (&r)[1]) {
    r[0] = a[0] * weight + a[1];
  });
}

}  // namespace
}  // namespace zunvek::mapping

using namespace zunvek;
using namespace zunvek::mapping;

extern "C" void ebux(const int *nel, const int *nnode, const double *coor,
                     const double *shp, double *pos) noexcept {
  const int n = *nel;
  const int nodes = *nnode;
  kernel::zero(pos, 3 * n);
  if (n < 1) return;
  for (Index c = 1; c <= 3; ++c) {
    double *out = column(pos, n, 3, c, 1);
    for (Index k = 1; k <= nodes; ++k) {
      accumulate(n, column(coor, n, 3, c, k), shp[k - 1], out);
    }
  }
}
