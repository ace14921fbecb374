// The bodies of ebimrf and ebimcl on one instruction-set path (path code,
// part of a path's translation unit; the stubs in surface/local_frames.cpp).
#pragma once

#if !defined(ZUNVEK_PATH)
#error "surface/local_frames_path.hpp is part of a path's translation unit"
#endif

#include "surface/tangents_path.hpp"
#include "surface/vectors_path.hpp"

namespace zunvek::ZUNVEK_PATH::surface {
namespace {

// Elements whose in-plane axes ebimcl keeps in a local buffer.
constexpr Index kStrip = 64;

}  // namespace

void ebimrf(const int *nel, const int *ldder, const int *nnode, const double *coor,
            const double *dnat, double *frame) noexcept {
  const Index n = *nel;
  accumulate_tangents(n, *ldder, *nnode, coor, dnat, frame);
  // ebimno's normal, then the five passes on the tangents: unit tangents;
  // sum and difference; unit bisector b and unit difference d; their half
  // sum and half difference; unit e1 and e2. Degenerate tangents need no
  // branch: the guarded rule keeps a zero column zero.
  for_each_element(n, frame, [&](auto lanes, Index e) {
    using V = decltype(lanes);
    const Vec<V> t1 = load_column<V>(frame, n, 0, e);
    const Vec<V> t2 = load_column<V>(frame, n, 1, e);
    store_column(frame, n, 2, e, guarded_unit(cross(t1, t2)));
    Vec<V> a = guarded_unit(t1);
    Vec<V> b = guarded_unit(t2);
    Vec<V> p = sum(a, b);
    Vec<V> q = difference(a, b);
    a = guarded_unit(p);
    b = guarded_unit(q);
    p = half_sum(a, b);
    q = half_difference(a, b);
    store_column(frame, n, 0, e, guarded_unit(p));
    store_column(frame, n, 1, e, guarded_unit(q));
  });
}

void ebimcl(const int *nel, const int *nnode, const double *vglob, const double *frame,
            double *vloc) noexcept {
  const Index n = *nel;
  const Index nodes = *nnode;
  if (nodes < 1 || n < 1) return;
  if (!crowds_cache_sets(n, 6 + 6 * nodes)) {
    // Per step, the in-plane axes stay in registers for all nodes.
    for_each_element(n, vloc, [&](auto lanes, Index e) {
      using V = decltype(lanes);
      const Vec<V> e1 = load_column<V>(frame, n, 0, e);
      const Vec<V> e2 = load_column<V>(frame, n, 1, e);
      for (Index j = 0; j < nodes; ++j) {
        // All of g is read before anything is written: vloc may be vglob.
        const Vec<V> g = load_column<V>(vglob, n, j, e);
        const V along_e1 = (e1.x * g.x + e1.y * g.y) + e1.z * g.z;
        const V along_e2 = (e2.x * g.x + e2.y * g.y) + e2.z * g.z;
        store_column(vloc, n, j, e, Vec<V>{along_e1, along_e2, splat<V>(0.0)});
      }
    });
    return;
  }
  // Per strip, the in-plane axes go to a local buffer first: a step then
  // reads that buffer and three columns of vglob and writes three of vloc,
  // however the block size places the six frame columns in the cache.
  alignas(64) double axes[6 * kStrip];
  for_each_strip(n, vloc, kStrip, [&](Index first, Index count) {
    for (int r = 0; r < 6; ++r) {
      const double *from = frame + r * n + first;
      for (Index s = 0; s < count; ++s) axes[r * kStrip + s] = from[s];
    }
    for (Index j = 0; j < nodes; ++j) {
      for_each_element(count, vloc + first, [&](auto lanes, Index s) {
        using V = decltype(lanes);
        const Index e = first + s;
        const Vec<V> e1 = {load<V>(axes + s), load<V>(axes + kStrip + s),
                           load<V>(axes + 2 * kStrip + s)};
        const Vec<V> e2 = {load<V>(axes + 3 * kStrip + s), load<V>(axes + 4 * kStrip + s),
                           load<V>(axes + 5 * kStrip + s)};
        // All of g is read before anything is written: vloc may be vglob.
        const Vec<V> g = load_column<V>(vglob, n, j, e);
        const V along_e1 = (e1.x * g.x + e1.y * g.y) + e1.z * g.z;
        const V along_e2 = (e2.x * g.x + e2.y * g.y) + e2.z * g.z;
        store_column(vloc, n, j, e, Vec<V>{along_e1, along_e2, splat<V>(0.0)});
      });
    }
  });
}

}  // namespace zunvek::ZUNVEK_PATH::surface
