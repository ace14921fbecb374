// ebitno's body on one instruction-set path, and its reliable normal with
// the flags, which ebitrf and ebitri share (path code, part of a path's
// translation unit; the stub in surface/flagged_normals.cpp).
#pragma once

#if !defined(ZUNVEK_PATH)
#error "surface/flagged_normals_path.hpp is part of a path's translation unit"
#endif

#include "surface/tangents_path.hpp"
#include "surface/vectors_path.hpp"

namespace zunvek::ZUNVEK_PATH::surface {
namespace {

// An element is reliable when |t1 x t2| > kNormalRelTol * S * S, S the sum
// of the absolute components of both tangents.
constexpr double kNormalRelTol = 1e-4;

template <typename V>
inline constexpr int kElementsOf = sizeof(V) / sizeof(double);

// iflag(e + l) := 1 for every lane l of the step where `keep` is not set.
template <typename V, typename Mask>
inline void flag_unless(Mask keep, int *iflag, Index e) noexcept {
  for (int l = 0; l < kElementsOf<V>; ++l) {
    if (!lane_set(keep, l)) iflag[e + l] = 1;
  }
}

// ebitno's normal: t1 x t2 made a unit vector when its length L exceeds
// (kNormalRelTol * S) * S and is finite; otherwise exact zeros. Written so
// that a NaN on either side fails the test, and a length that overflowed
// (1/L would be 0, and inf * 0 NaN) fails it too. Returns the mask of
// reliable lanes.
template <typename V>
inline auto reliable_normal(const Vec<V> &t1, const Vec<V> &t2, Vec<V> &normal) noexcept {
  const Vec<V> c = cross(t1, t2);
  const V l = length(c);
  const V s = magnitude(t1.x) + magnitude(t1.y) + magnitude(t1.z) + magnitude(t2.x) +
              magnitude(t2.y) + magnitude(t2.z);
  const V threshold = (kNormalRelTol * s) * s;
  const auto reliable = both(l > threshold, l <= splat<V>(DBL_MAX));
  const V one = splat<V>(1.0);
  normal = select(reliable, scaled(c, one / select(reliable, l, one)), uniform<V>(0.0, 0.0, 0.0));
  return reliable;
}

}  // namespace

void ebitno(const int *nel, const int *ldder, const int *nnode, const double *coor,
            const double *dnat, int *iflag, double *frame) noexcept {
  const Index n = *nel;
  accumulate_tangents(n, *ldder, *nnode, coor, dnat, frame);
  for_each_element(n, frame, [&](auto lanes, Index e) {
    using V = decltype(lanes);
    const Vec<V> t1 = load_column<V>(frame, n, 0, e);
    const Vec<V> t2 = load_column<V>(frame, n, 1, e);
    Vec<V> normal;
    const auto reliable = reliable_normal(t1, t2, normal);
    store_column(frame, n, 2, e, normal);
    flag_unless<V>(reliable, iflag, e);
  });
}

}  // namespace zunvek::ZUNVEK_PATH::surface
