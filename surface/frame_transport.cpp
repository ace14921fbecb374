// Frame transport: ebitri carries each element's reference frame onto its
// current normal by the smallest rotation, the one about a x b that takes
// the reference normal a onto the current normal b. Elements whose normal
// has turned almost exactly round are flagged instead of rotated.
#include "surface/block.hpp"
#include "zunvek_elem.h"

using namespace zunvek::surface;

namespace {

// Below this cosine between reference and current normal the rotation
// (which divides by 1 + cos) is not formed and the element is flagged.
constexpr double REVERSAL_COS = -0.99999;

}  // namespace

extern "C" void ebitri(const int *nel, const int *ldder, const int *nnode,
                       const double *coor, const double *dnat, int *iflag,
                       const double *fref, double *frame) noexcept {
  const int count = *nel;
  const int ld = *ldder;
  const int nodes = *nnode;
  // Flags are not cleared: they are only ever set here.
  ebitno(&count, &ld, &nodes, coor, dnat, iflag, frame);
  const Index n = count;
  if (n < 1) return;
  const ConstColumn reference_normal = column(fref, n, 2);
  const Column normal = column(frame, n, 2);
  for (Index i = 0; i < n; ++i) {
    const Vec3 a = reference_normal.get(i);
    const Vec3 b = normal.get(i);
    // k = a x b: the axis scaled by the sine; c the cosine.
    const double k1 = a.y * b.z - a.z * b.y;
    const double k2 = a.z * b.x - b.z * a.x;
    const double k3 = b.y * a.x - a.y * b.x;
    const double c = (b.x * a.x + a.y * b.y) + b.z * a.z;
    // Written so that a NaN cosine (a reference normal that is not finite)
    // is flagged like a reversal rather than rotated into NaN axes. The
    // frame then keeps ebitno's tangents and normal.
    if (!(c >= REVERSAL_COS)) {
      iflag[i] = 1;
      continue;
    }
    const double h = 1.0 / (c + 1.0);
    for (Index m = 0; m < 2; ++m) {
      const Vec3 v = column(fref, n, m).get(i);
      const double s = ((k1 * v.x + k2 * v.y) + k3 * v.z) * h;
      // R v = c v + k x v + (k . v) / (1 + c) k; column 3 keeps b.
      column(frame, n, m)
          .set(i, {((k2 * v.z + c * v.x) - k3 * v.y) + k1 * s,
                   ((k3 * v.x + c * v.y) - k1 * v.z) + k2 * s,
                   ((k1 * v.y + c * v.z) - k2 * v.x) + k3 * s});
    }
  }
}
