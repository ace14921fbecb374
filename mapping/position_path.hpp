// ebux's body on one instruction-set path (path code, part of a path's
// translation unit; the stub in mapping/position.cpp).
#pragma once

#if !defined(ZUNVEK_PATH)
#error "mapping/position_path.hpp is part of a path's translation unit"
#endif

#include "simd/node_sums_path.hpp"

namespace zunvek::ZUNVEK_PATH::mapping {

void ebux(const int *nel, const int *nnode, const double *coor, const double *shp,
          double *pos) noexcept {
  const int count = *nel;
  const Index n = count;
  const Index nodes = *nnode;
  ::zunvek::kernel::zero(pos, 3 * count);
  if (n < 1) return;
  // pos(e, c) = coor(e, c, k)*shp(k) + pos(e, c), k ascending, on the
  // zeroed pos.
  add_weighted_nodes<false>(n, nodes, coor, shp, pos);
}

}  // namespace zunvek::ZUNVEK_PATH::mapping
