// ebitrf's body on one instruction-set path (path code, part of a path's
// translation unit; the stub in surface/flagged_frames.cpp).
#pragma once

#if !defined(ZUNVEK_PATH)
#error "surface/flagged_frames_path.hpp is part of a path's translation unit"
#endif

#include "surface/flagged_normals_path.hpp"
#include "surface/tangents_path.hpp"
#include "surface/vectors_path.hpp"

namespace zunvek::ZUNVEK_PATH::surface {
namespace {

// Unguarded unit vectors of ebitrf, with their own order of squares: z, y,
// x for column 1 and x, y, z for column 2.
template <typename V>
inline Vec<V> unit_zyx(const Vec<V> &v) noexcept {
  return scaled(v, splat<V>(1.0) / square_root((v.z * v.z + v.y * v.y) + v.x * v.x));
}
template <typename V>
inline Vec<V> unit_xyz(const Vec<V> &v) noexcept {
  return scaled(v, splat<V>(1.0) / square_root((v.x * v.x + v.y * v.y) + v.z * v.z));
}

}  // namespace

void ebitrf(const int *nel, const int *ldder, const int *nnode, const double *coor,
            const double *dnat, int *iflag, double *frame) noexcept {
  const int count = *nel;
  const Index n = count;
  ::zunvek::kernel::zero_ints(iflag, count);
  accumulate_tangents(n, *ldder, *nnode, coor, dnat, frame);
  // ebitno's normal and flags, then for reliable elements the five passes
  // with unguarded unit vectors (a reliable normal means two tangents that
  // are neither zero nor parallel, which the passes keep so); flagged
  // elements end with all nine values zero. Flagged lanes run the passes on
  // two fixed perpendicular unit vectors.
  for_each_element(n, frame, [&](auto lanes, Index e) {
    using V = decltype(lanes);
    const Vec<V> t1 = load_column<V>(frame, n, 0, e);
    const Vec<V> t2 = load_column<V>(frame, n, 1, e);
    Vec<V> normal;
    const auto reliable = reliable_normal(t1, t2, normal);
    store_column(frame, n, 2, e, normal);
    flag_unless<V>(reliable, iflag, e);
    Vec<V> a = unit_zyx(select(reliable, t1, uniform<V>(1.0, 0.0, 0.0)));
    Vec<V> b = unit_xyz(select(reliable, t2, uniform<V>(0.0, 1.0, 0.0)));
    Vec<V> p = sum(a, b);
    Vec<V> q = difference(a, b);
    a = unit_zyx(p);
    b = unit_xyz(q);
    p = half_sum(a, b);
    q = half_difference(a, b);
    const Vec<V> zero = uniform<V>(0.0, 0.0, 0.0);
    store_column(frame, n, 0, e, select(reliable, unit_zyx(p), zero));
    store_column(frame, n, 1, e, select(reliable, unit_xyz(q), zero));
  });
}

}  // namespace zunvek::ZUNVEK_PATH::surface
