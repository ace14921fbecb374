// Tangents and unit normals with a relative degeneracy test: ebitno works
// like ebimno but flags, and gives a zero normal to, every element whose
// cross product is small against the size of its tangents.
#include <limits>

#include "surface/block.hpp"
#include "zunvek_elem.h"

namespace zunvek::surface {
namespace {

// An element is reliable when |t1 x t2| > NORMAL_REL_TOL * S * S, S the sum
// of the absolute components of both tangents. Both sides grow with the
// square of the element's size, so the test is free of units.
constexpr double NORMAL_REL_TOL = 1e-4;

constexpr double kLargestFinite = std::numeric_limits<double>::max();

}  // namespace
}  // namespace zunvek::surface

using namespace zunvek::surface;

extern "C" void ebitno(const int *nel, const int *ldder, const int *nnode,
                       const double *coor, const double *dnat, int *iflag,
                       double *frame) noexcept {
  const Index n = *nel;
  accumulate_tangents(n, *ldder, *nnode, coor, dnat, frame);
  cross_tangents(n, frame);
  const Column t1 = column(frame, n, 0);
  const Column t2 = column(frame, n, 1);
  const Column normal = column(frame, n, 2);
  for (Index i = 0; i < n; ++i) {
    const Vec3 c = normal.get(i);
    const double l = length(c);
    const double s = std::fabs(t1.x[i]) + std::fabs(t1.y[i]) +
                     std::fabs(t1.z[i]) + std::fabs(t2.x[i]) +
                     std::fabs(t2.y[i]) + std::fabs(t2.z[i]);
    const double threshold = (NORMAL_REL_TOL * s) * s;
    // Written so that a NaN on either side fails it, and a length that
    // overflowed (1/L would be 0, and inf * 0 NaN) fails it too: such an
    // element is flagged instead of getting a NaN or zero normal reported
    // as reliable. Its normal is stored as zeros, not as a product with 0,
    // which a NaN would survive.
    if (l > threshold && l <= kLargestFinite) {
      normal.set(i, scaled(c, 1.0 / l));
    } else {
      iflag[i] = 1;
      normal.set(i, {0.0, 0.0, 0.0});
    }
  }
}

