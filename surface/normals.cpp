// Tangents and unit normals of a block of surface elements at one natural
// point. ebicno returns the normal only and treats a cross product shorter
// than 1e-50 as zero; ebimno returns the tangents with the normal and gives
// a zero normal only for an exactly zero cross product. Both give a zero
// normal to an element whose cross product is not finite. ebimno has one
// body per instruction-set path, surface/normals_path.hpp.
#include <limits>

#include "surface/block.hpp"
#include "surface/routines.hpp"
#include "zunvek_elem.h"

using namespace zunvek::surface;

namespace {

// Cross products shorter than this give ebicno's zero normal; one of
// exactly this length is still normalised.
constexpr double kShortestNormal = 1e-50;
constexpr double kLargestLength = std::numeric_limits<double>::max();

}  // namespace

extern "C" void ebicno(const int *nel, const int *ldder, const int *nnode,
                       const double *coor, const double *dnat,
                       double *vnor) noexcept {
  const Index n = *nel;
  const Index ld = *ldder;
  const Index nodes = *nnode;
  if (n < 1) return;
  const Column normal = column(vnor, n, 0);
  // One element at a time, its six sums in locals, node order inside.
  for (Index i = 0; i < n; ++i) {
    Vec3 t1{0.0, 0.0, 0.0};
    Vec3 t2{0.0, 0.0, 0.0};
    for (Index j = 0; j < nodes; ++j) {
      const double d1 = dnat[j * ld];
      const double d2 = dnat[j * ld + 1];
      const Vec3 x = column(coor, n, j).get(i);
      t1 = {t1.x + d1 * x.x, t1.y + d1 * x.y, t1.z + d1 * x.z};
      t2 = {t2.x + d2 * x.x, t2.y + d2 * x.y, t2.z + d2 * x.z};
    }
    const Vec3 c = cross(t1, t2);
    const double l = length(c);
    const double f = l < kShortestNormal ? 0.0 : 1.0 / l;
    // A cross product with a NaN or an infinite component (non-finite
    // coordinates; its length is then NaN or infinite) would keep its NaN
    // under any factor: zero normal.
    const bool not_a_number = !(l <= kLargestLength) && !finite(c);
    normal.set(i, not_a_number ? kZero : scaled(c, f));
  }
}

ZUNVEK_DISPATCHED(surface, ebimno);
