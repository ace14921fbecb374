// Bodies of the dispatched surface routines (path code: part of a path's
// translation unit, see frame/lanes.hpp). An element's operations are
// exactly the stated ones in the stated order, so its bits depend neither
// on the path nor on the block.
//
// Every routine makes two kinds of pass over the block. The tangent sums
// accumulate in registers over the nodes and are stored in columns 1 and 2
// of frame (per coordinate and a few nodes at a time where the block size
// would crowd the cache, see accumulate_tangents); everything after them
// (cross product, the degeneracy test, the five normalisations of the
// symmetric frame, the rotation of a reference frame) depends on one
// element alone, so it runs as one pass, each element carried through all
// the stated passes in registers before the next, instead of one pass over
// the block per stated pass.
//
// Lanes an element-wise routine would skip (a flagged element in ebitrf, a
// reversed one in ebitri) go through the same arithmetic on harmless
// operands, and their results are discarded by a blend.

#if !defined(ZUNVEK_PATH)
#error "surface/paths.hpp is part of a path's translation unit"
#endif

#include "frame/node_sums.hpp"

namespace zunvek::ZUNVEK_PATH::surface {
namespace {

// An element is reliable when |t1 x t2| > NORMAL_REL_TOL * S * S, S the sum
// of the absolute components of both tangents.
constexpr double NORMAL_REL_TOL = 1e-4;

// Below this cosine between reference and current normal ebitri does not
// rotate (the rotation divides by 1 + cos) and flags the element.
constexpr double REVERSAL_COS = -0.99999;

// Elements whose in-plane axes ebimcl keeps in a local buffer.
constexpr Index kStrip = 64;

template <typename V>
struct Vec {
  V x, y, z;
};

template <typename V>
inline Vec<V> uniform(double x, double y, double z) noexcept {
  return {splat<V>(x), splat<V>(y), splat<V>(z)};
}

// Column m (0-based) of element e in a (n, 3, *) block array.
template <typename V>
inline Vec<V> load_column(const double *block, Index n, Index m, Index e) noexcept {
  const double *at = block + 3 * m * n + e;
  return {load<V>(at), load<V>(at + n), load<V>(at + 2 * n)};
}
template <typename V>
inline void store_column(double *block, Index n, Index m, Index e, const Vec<V> &v) noexcept {
  double *at = block + 3 * m * n + e;
  store(at, v.x);
  store(at + n, v.y);
  store(at + 2 * n, v.z);
}

// Blends and tests of whole vectors, beside the lanes' ones of single values.
using ::zunvek::ZUNVEK_PATH::is_finite;
using ::zunvek::ZUNVEK_PATH::select;
template <typename Mask, typename V>
inline Vec<V> select(Mask take_a, const Vec<V> &a, const Vec<V> &b) noexcept {
  return {select(take_a, a.x, b.x), select(take_a, a.y, b.y), select(take_a, a.z, b.z)};
}

template <typename V>
inline Vec<V> scaled(const Vec<V> &v, V f) noexcept {
  return {v.x * f, v.y * f, v.z * f};
}

template <typename V>
inline Vec<V> sum(const Vec<V> &a, const Vec<V> &b) noexcept {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
template <typename V>
inline Vec<V> difference(const Vec<V> &a, const Vec<V> &b) noexcept {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
template <typename V>
inline Vec<V> half_sum(const Vec<V> &a, const Vec<V> &b) noexcept {
  return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5};
}
template <typename V>
inline Vec<V> half_difference(const Vec<V> &a, const Vec<V> &b) noexcept {
  return {(a.x - b.x) * 0.5, (a.y - b.y) * 0.5, (a.z - b.z) * 0.5};
}

// a x b, each component as a difference of two products.
template <typename V>
inline Vec<V> cross(const Vec<V> &a, const Vec<V> &b) noexcept {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// sqrt((x^2 + y^2) + z^2).
template <typename V>
inline V length(const Vec<V> &v) noexcept {
  return square_root((v.x * v.x + v.y * v.y) + v.z * v.z);
}

// Whether all three components are finite numbers.
template <typename V>
inline auto is_finite(const Vec<V> &v) noexcept {
  return both(both(is_finite(v.x), is_finite(v.y)), is_finite(v.z));
}

// The guarded rule: v * (1/L) when L > 0, otherwise v * L, which is zero,
// so a zero vector stays zero. No tolerance. A vector with a NaN or an
// infinite component (from non-finite coordinates) has no direction: no
// factor would clear the NaN from it, so it becomes the zero vector, the
// degenerate outcome. (Its length is NaN or infinite; a finite vector whose
// squares overflow keeps the rule's outcome, zeros.)
template <typename V>
inline Vec<V> guarded_unit(const Vec<V> &v) noexcept {
  const V l = length(v);
  const auto positive = l > splat<V>(0.0);
  const V one = splat<V>(1.0);
  const Vec<V> unit = scaled(v, select(positive, one / select(positive, l, one), l));
  const auto finite_length = is_finite(l);
  if (all_lanes(finite_length)) return unit;
  return select(either(finite_length, is_finite(v)), unit, uniform<V>(0.0, 0.0, 0.0));
}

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
// (NORMAL_REL_TOL * S) * S and is finite; otherwise exact zeros. Written so
// that a NaN on either side fails the test, and a length that overflowed
// (1/L would be 0, and inf * 0 NaN) fails it too. Returns the mask of
// reliable lanes.
template <typename V>
inline auto reliable_normal(const Vec<V> &t1, const Vec<V> &t2, Vec<V> &normal) noexcept {
  const Vec<V> c = cross(t1, t2);
  const V l = length(c);
  const V s = magnitude(t1.x) + magnitude(t1.y) + magnitude(t1.z) + magnitude(t2.x) +
              magnitude(t2.y) + magnitude(t2.z);
  const V threshold = (NORMAL_REL_TOL * s) * s;
  const auto reliable = both(l > threshold, l <= splat<V>(DBL_MAX));
  const V one = splat<V>(1.0);
  normal = select(reliable, scaled(c, one / select(reliable, l, one)), uniform<V>(0.0, 0.0, 0.0));
  return reliable;
}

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

void ebitri(const int *nel, const int *ldder, const int *nnode, const double *coor,
            const double *dnat, int *iflag, const double *fref, double *frame) noexcept {
  const Index n = *nel;
  // Flags are not cleared: they are only ever set here.
  accumulate_tangents(n, *ldder, *nnode, coor, dnat, frame);
  for_each_element(n, frame, [&](auto lanes, Index e) {
    using V = decltype(lanes);
    const Vec<V> t1 = load_column<V>(frame, n, 0, e);
    const Vec<V> t2 = load_column<V>(frame, n, 1, e);
    Vec<V> b;
    const auto reliable = reliable_normal(t1, t2, b);
    store_column(frame, n, 2, e, b);
    const Vec<V> a = load_column<V>(fref, n, 2, e);
    // k = a x b: the axis scaled by the sine; c the cosine.
    const V k1 = a.y * b.z - a.z * b.y;
    const V k2 = a.z * b.x - b.z * a.x;
    const V k3 = b.y * a.x - a.y * b.x;
    const V c = (b.x * a.x + a.y * b.y) + b.z * a.z;
    // Written so that a NaN cosine (a reference normal that is not finite)
    // is flagged like a reversal rather than rotated into NaN axes. The
    // frame then keeps the tangents and the normal.
    const auto rotated = c >= splat<V>(REVERSAL_COS);
    flag_unless<V>(both(reliable, rotated), iflag, e);
    const V zero = splat<V>(0.0);
    const V kx = select(rotated, k1, zero), ky = select(rotated, k2, zero),
            kz = select(rotated, k3, zero), cosine = select(rotated, c, zero);
    const V h = 1.0 / (cosine + 1.0);
    for (Index m = 0; m < 2; ++m) {
      const Vec<V> v = select(rotated, load_column<V>(fref, n, m, e), Vec<V>{zero, zero, zero});
      const V s = ((kx * v.x + ky * v.y) + kz * v.z) * h;
      // R v = c v + k x v + (k . v) / (1 + c) k; column 3 keeps b.
      const Vec<V> turned = {((ky * v.z + cosine * v.x) - kz * v.y) + kx * s,
                             ((kz * v.x + cosine * v.y) - kx * v.z) + ky * s,
                             ((kx * v.y + cosine * v.z) - ky * v.x) + kz * s};
      store_column(frame, n, m, e, select(rotated, turned, m == 0 ? t1 : t2));
    }
  });
}

void ebib3r(const int *nel, const int *nnode, const double *vglob, const double *shp,
            double *vunit, double *vlen) noexcept {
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
