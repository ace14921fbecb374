// ebimno's body on one instruction-set path (path code, part of a path's
// translation unit; the stub in surface/normals.cpp).
#pragma once

#if !defined(ZUNVEK_PATH)
#error "surface/normals_path.hpp is part of a path's translation unit"
#endif

#include "surface/tangents_path.hpp"
#include "surface/vectors_path.hpp"

namespace zunvek::ZUNVEK_PATH::surface {

void ebimno(const int *nel, const int *ldder, const int *nnode, const double *coor,
            const double *dnat, double *frame) noexcept {
  const Index n = *nel;
  accumulate_tangents(n, *ldder, *nnode, coor, dnat, frame);
  for_each_element(n, frame, [&](auto lanes, Index e) {
    using V = decltype(lanes);
    const Vec<V> t1 = load_column<V>(frame, n, 0, e);
    const Vec<V> t2 = load_column<V>(frame, n, 1, e);
    store_column(frame, n, 2, e, guarded_unit(cross(t1, t2)));
  });
}

}  // namespace zunvek::ZUNVEK_PATH::surface
