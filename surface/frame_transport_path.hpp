// ebitri's body on one instruction-set path (path code, part of a path's
// translation unit; the stub in surface/frame_transport.cpp).
#pragma once

#if !defined(ZUNVEK_PATH)
#error "surface/frame_transport_path.hpp is part of a path's translation unit"
#endif

#include "surface/flagged_normals_path.hpp"
#include "surface/tangents_path.hpp"
#include "surface/vectors_path.hpp"

namespace zunvek::ZUNVEK_PATH::surface {
namespace {

// Below this cosine between reference and current normal ebitri does not
// rotate (the rotation divides by 1 + cos) and flags the element.
constexpr double kReversalCos = -0.99999;

}  // namespace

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
    const auto rotated = c >= splat<V>(kReversalCos);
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

}  // namespace zunvek::ZUNVEK_PATH::surface
