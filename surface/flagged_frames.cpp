// Flagged local frames: ebitrf builds the symmetric orthonormal frame of
// ebimrf on the flagged normals of ebitno. The flags are cleared first;
// every flagged element gets an all-zero frame.
#include "frame/kernel_calls.hpp"
#include "surface/block.hpp"
#include "surface/symmetric_axes.hpp"
#include "zunvek_elem.h"

using namespace zunvek;
using namespace zunvek::surface;

namespace {

// Columns 1 and 2 of element i made unit vectors without a guard: only
// elements with a reliable normal come here, and a reliable normal means two
// tangents that are neither zero nor parallel, which the passes keep so. The
// sums of squares run z, y, x for column 1 and x, y, z for column 2.
inline void unit_axes(const Column &a, const Column &b, Index i) noexcept {
  const Vec3 u = a.get(i);
  const Vec3 v = b.get(i);
  a.set(i, scaled(u, 1.0 / std::sqrt((u.z * u.z + u.y * u.y) + u.x * u.x)));
  b.set(i, scaled(v, 1.0 / std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z)));
}

// One normalisation pass over the elements that are not flagged.
void normalise_reliable(Index n, double *frame, const int *iflag) noexcept {
  const Column a = column(frame, n, 0);
  const Column b = column(frame, n, 1);
  for (Index i = 0; i < n; ++i)
    if (iflag[i] != 1) unit_axes(a, b, i);
}

}  // namespace

extern "C" void ebitrf(const int *nel, const int *ldder, const int *nnode,
                       const double *coor, const double *dnat, int *iflag,
                       double *frame) noexcept {
  const int count = *nel;
  const int ld = *ldder;
  const int nodes = *nnode;
  kernel::zero_ints(iflag, count);
  ebitno(&count, &ld, &nodes, coor, dnat, iflag, frame);
  const Index n = count;
  const auto reliable = [iflag](Index i) { return iflag[i] != 1; };
  normalise_reliable(n, frame, iflag);  // unit tangents
  sum_and_difference(n, frame, reliable);
  normalise_reliable(n, frame, iflag);  // unit bisector, unit difference
  halved_sum_and_difference(n, frame, reliable);
  // Last pass, every element: the axes of a reliable element, zeros for a
  // flagged one (whose normal ebitno has already zeroed).
  const Column a = column(frame, n, 0);
  const Column b = column(frame, n, 1);
  for (Index i = 0; i < n; ++i) {
    if (iflag[i] != 1) {
      unit_axes(a, b, i);
    } else {
      a.set(i, {0.0, 0.0, 0.0});
      b.set(i, {0.0, 0.0, 0.0});
    }
  }
}
