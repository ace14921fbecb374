// The block passes shared by the tangent-and-normal routines: tangent sums,
// cross product and guarded normalisation, each one loop over the whole
// block with the element index innermost (stride 1 in every array).
#include "surface/block.hpp"

namespace zunvek::surface {

void accumulate_tangents(Index n, Index ldder, Index nnode, const double *coor,
                         const double *dnat, double *frame) noexcept {
  for (Index k = 0; k < 6 * n; ++k) frame[k] = 0.0;
  for (Index j = 0; j < nnode; ++j) {
    const double d1 = dnat[j * ldder];
    const double d2 = dnat[j * ldder + 1];
    for (Index c = 0; c < 3; ++c) {
      const double *x = coor + c * n + j * 3 * n;
      double *t1 = frame + c * n;
      double *t2 = frame + 3 * n + c * n;
      for (Index i = 0; i < n; ++i) {
        t1[i] = t1[i] + d1 * x[i];
        t2[i] = t2[i] + d2 * x[i];
      }
    }
  }
}

void cross_tangents(Index n, double *frame) noexcept {
  const Column t1 = column(frame, n, 0);
  const Column t2 = column(frame, n, 1);
  const Column normal = column(frame, n, 2);
  for (Index i = 0; i < n; ++i) normal.set(i, cross(t1.get(i), t2.get(i)));
}

void normalise_guarded(Index n, double *frame, Index m) noexcept {
  const Column v = column(frame, n, m);
  for (Index i = 0; i < n; ++i) v.set(i, guarded_unit(v.get(i)));
}

}  // namespace zunvek::surface
