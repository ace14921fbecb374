// Weighted sums over the nodes of every element of a block (path code:
// part of a path's translation unit, see simd/lanes.hpp): the global
// position of a point (ebux) and the interpolated vectors of ebib3r.

#pragma once

#if !defined(ZUNVEK_PATH)
#error "simd/node_sums_path.hpp is part of a path's translation unit"
#endif

namespace zunvek::ZUNVEK_PATH {

// out(e, c) = vectors(e, c, k) * weight(k) + out(e, c) for c = 1..3 and
// k = 1..nodes in ascending order, on the sums already in out (nel, 3);
// vectors is (nel, 3, nodes). With SkipZero, nodes whose weight is exactly
// zero are left out. A step keeps its three sums in registers over all
// nodes; where that would crowd the cache sets (see crowds_cache_sets), one
// sum over up to kNodesPerStep nodes at a time, stored back in between.
template <bool SkipZero>
void add_weighted_nodes(Index n, Index nodes, const double *vectors, const double *weights,
                        double *out) noexcept {
  if (!crowds_cache_sets(n, 3 * nodes + 3)) {
    for_each_element(n, out, [&](auto lanes, Index e) {
      using V = decltype(lanes);
      V sum[3];
      for (int c = 0; c < 3; ++c) sum[c] = load<V>(out + c * n + e);
      for (Index k = 0; k < nodes; ++k) {
        if (SkipZero && weights[k] == 0.0) continue;
        const V weight = splat<V>(weights[k]);
        for (int c = 0; c < 3; ++c)
          sum[c] = load<V>(vectors + (c + 3 * k) * n + e) * weight + sum[c];
      }
      for (int c = 0; c < 3; ++c) store(out + c * n + e, sum[c]);
    });
    return;
  }
  for (Index c = 0; c < 3; ++c) {
    double *sums = out + c * n;
    Index next = 0;
    while (next < nodes) {
      Index chosen[kNodesPerStep];
      int count = 0;
      for (; next < nodes && count < kNodesPerStep; ++next) {
        if (!SkipZero || weights[next] != 0.0) chosen[count++] = next;
      }
      if (count == 0) break;
      for_each_element(n, vectors, [&](auto lanes, Index e) {
        using V = decltype(lanes);
        V sum = load<V>(sums + e);
        for (int m = 0; m < count; ++m) {
          const Index k = chosen[m];
          sum = load<V>(vectors + (c + 3 * k) * n + e) * splat<V>(weights[k]) + sum;
        }
        store(sums + e, sum);
      });
    }
  }
}

}  // namespace zunvek::ZUNVEK_PATH
