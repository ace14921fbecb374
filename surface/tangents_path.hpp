// The two tangents of every element of a block, summed over the nodes
// (path code, part of a path's translation unit, see simd/lanes.hpp): the
// first pass of every routine that starts from coordinates.
#pragma once

#if !defined(ZUNVEK_PATH)
#error "surface/tangents_path.hpp is part of a path's translation unit"
#endif

namespace zunvek::ZUNVEK_PATH::surface {
namespace {

// Columns 1 and 2 of frame := t1 and t2 of every element:
// frame(e, c, 1) + dnat(1, k) * coor(e, c, k), and likewise with row 2, node
// by node from zero. A step keeps its six sums in registers over all
// nodes; where that would crowd the cache sets (see crowds_cache_sets), the
// two sums of one coordinate over kNodesPerStep nodes at a time, stored in
// columns 1 and 2 in between. Writes nothing when n < 1.
void accumulate_tangents(Index n, Index ldder, Index nodes, const double *coor,
                         const double *dnat, double *frame) noexcept {
  if (n < 1) return;
  if (nodes < 1) {
    for (Index q = 0; q < 6 * n; ++q) frame[q] = 0.0;
    return;
  }
  if (!crowds_cache_sets(n, 3 * nodes + 6)) {
    for_each_element(n, coor, [&](auto lanes, Index e) {
      using V = decltype(lanes);
      V t1[3] = {splat<V>(0.0), splat<V>(0.0), splat<V>(0.0)};
      V t2[3] = {splat<V>(0.0), splat<V>(0.0), splat<V>(0.0)};
      for (Index k = 0; k < nodes; ++k) {
        const V d1 = splat<V>(dnat[k * ldder]), d2 = splat<V>(dnat[k * ldder + 1]);
        for (int c = 0; c < 3; ++c) {
          const V x = load<V>(coor + (c + 3 * k) * n + e);
          t1[c] = t1[c] + d1 * x;
          t2[c] = t2[c] + d2 * x;
        }
      }
      for (int c = 0; c < 3; ++c) {
        store(frame + c * n + e, t1[c]);
        store(frame + 3 * n + c * n + e, t2[c]);
      }
    });
    return;
  }
  for (Index c = 0; c < 3; ++c) {
    double *t1 = frame + c * n;
    double *t2 = frame + 3 * n + c * n;
    for (Index first = 0; first < nodes; first += kNodesPerStep) {
      const int count = static_cast<int>(nodes - first < kNodesPerStep ? nodes - first : kNodesPerStep);
      double d1[kNodesPerStep], d2[kNodesPerStep];
      for (int m = 0; m < count; ++m) {
        d1[m] = dnat[(first + m) * ldder];
        d2[m] = dnat[(first + m) * ldder + 1];
      }
      const bool from_zero = first == 0;
      for_each_element(n, coor, [&](auto lanes, Index e) {
        using V = decltype(lanes);
        V a = from_zero ? splat<V>(0.0) : load<V>(t1 + e);
        V b = from_zero ? splat<V>(0.0) : load<V>(t2 + e);
        for (int m = 0; m < count; ++m) {
          const V x = load<V>(coor + (c + 3 * (first + m)) * n + e);
          a = a + splat<V>(d1[m]) * x;
          b = b + splat<V>(d2[m]) * x;
        }
        store(t1 + e, a);
        store(t2 + e, b);
      });
    }
  }
}

}  // namespace

}  // namespace zunvek::ZUNVEK_PATH::surface
