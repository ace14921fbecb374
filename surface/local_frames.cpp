// Local surface frames and in-plane components. ebimrf turns the tangents
// of ebimno into a right-handed orthonormal frame whose in-plane axes lie
// symmetrically about the two tangents; ebimcl projects per-node vectors on
// the in-plane axes of such a frame.
#include "surface/block.hpp"
#include "surface/symmetric_axes.hpp"
#include "zunvek_elem.h"

using namespace zunvek::surface;

extern "C" void ebimrf(const int *nel, const int *ldder, const int *nnode,
                       const double *coor, const double *dnat,
                       double *frame) noexcept {
  const int count = *nel;
  const int ld = *ldder;
  const int nodes = *nnode;
  ebimno(&count, &ld, &nodes, coor, dnat, frame);
  const Index n = count;
  if (n < 1) return;
  // In place, five passes over the whole block; column 3 keeps ebimno's
  // normal. Degenerate tangents need no branch: the guarded rule keeps a
  // zero column zero.
  normalise_guarded(n, frame, 0);  // unit tangents
  normalise_guarded(n, frame, 1);
  sum_and_difference(n, frame, AllElements{});
  normalise_guarded(n, frame, 0);  // unit bisector b
  normalise_guarded(n, frame, 1);  // unit difference d, perpendicular to b
  halved_sum_and_difference(n, frame, AllElements{});
  normalise_guarded(n, frame, 0);  // e1 = (b + d) / sqrt 2
  normalise_guarded(n, frame, 1);  // e2 = (b - d) / sqrt 2
}

extern "C" void ebimcl(const int *nel, const int *nnode, const double *vglob,
                       const double *frame, double *vloc) noexcept {
  const Index n = *nel;
  const Index nodes = *nnode;
  if (nodes < 1 || n < 1) return;
  const ConstColumn e1 = column(frame, n, 0);
  const ConstColumn e2 = column(frame, n, 1);
  for (Index j = 0; j < nodes; ++j) {
    const ConstColumn g = column(vglob, n, j);
    const Column out = column(vloc, n, j);
    for (Index i = 0; i < n; ++i) {
      // All of g is read before anything is written: vloc may be vglob.
      const Vec3 v = g.get(i);
      const double along_e1 = (e1.x[i] * v.x + e1.y[i] * v.y) + e1.z[i] * v.z;
      const double along_e2 = (e2.x[i] * v.x + e2.y[i] * v.y) + e2.z[i] * v.z;
      out.set(i, {along_e1, along_e2, 0.0});
    }
  }
}
