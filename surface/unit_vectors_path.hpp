// ebib3r's body on one instruction-set path (path code, part of a path's
// translation unit; the stub in surface/unit_vectors.cpp).
#pragma once

#if !defined(ZUNVEK_PATH)
#error "surface/unit_vectors_path.hpp is part of a path's translation unit"
#endif

#include "simd/node_sums_path.hpp"
#include "surface/vectors_path.hpp"

namespace zunvek::ZUNVEK_PATH::surface {

void ebib3r(const int *nel, const int *nnode, const double *vglob, const double *shp, double *vunit,
            double *vlen) noexcept {
  const int count = *nel;
  const Index n = count;
  const Index nodes = *nnode;
  // 3 * nel words in one kernel call; a block too large for that count in
  // an int is zeroed a column at a time instead. nel < 1 zeroes nothing.
  if (count > INT32_MAX / 3) {
    for (Index c = 0; c < 3; ++c) ::zunvek::kernel::zero(vunit + c * n, count);
  } else {
    ::zunvek::kernel::zero(vunit, 3 * (count > 0 ? count : 0));
  }
  if (n < 1) return;
  // A node with weight zero costs nothing for the whole block.
  add_weighted_nodes<true>(n, nodes, vglob, shp, vunit);
  // vlen, then a true division, no tolerance: only an exactly zero sum
  // stays as it is. A sum with a NaN or an infinite component (from
  // non-finite vectors) has neither a direction nor a length: it gets the
  // zero sum's outcome, a zero vector of length 0, rather than NaN.
  for_each_element(n, vunit, [&](auto lanes, Index e) {
    using V = decltype(lanes);
    const Vec<V> u = load_column<V>(vunit, n, 0, e);
    const V l = length(u);
    const auto finite_length = is_finite(l);
    const auto defined = all_lanes(finite_length) ? finite_length : either(finite_length, is_finite(u));
    const V zero = splat<V>(0.0);
    store(vlen + e, select(defined, l, zero));
    const auto nonzero = l != zero;
    const V divisor = select(both(nonzero, defined), l, splat<V>(1.0));
    const Vec<V> unit = select(nonzero, Vec<V>{u.x / divisor, u.y / divisor, u.z / divisor}, u);
    store_column(vunit, n, 0, e, select(defined, unit, Vec<V>{zero, zero, zero}));
  });
}

}  // namespace zunvek::ZUNVEK_PATH::surface
