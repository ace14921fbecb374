// Interpolated unit vectors: ebib3r sums per-node vectors with one weight
// per node (the shape-function values at a point, say), returns the length
// of each element's sum and scales the sum to unit length.
#include <algorithm>
#include <limits>

#include "frame/kernel_calls.hpp"
#include "surface/block.hpp"
#include "zunvek_elem.h"

using namespace zunvek;
using namespace zunvek::surface;

extern "C" void ebib3r(const int *nel, const int *nnode, const double *vglob,
                       const double *shp, double *vunit,
                       double *vlen) noexcept {
  const int count = *nel;
  const Index n = count;
  const Index nodes = *nnode;
  // 3 * nel words in one kernel call; a block too large for that count in
  // an int is zeroed a column at a time instead. nel < 1 zeroes nothing.
  if (count > std::numeric_limits<int>::max() / 3) {
    for (Index c = 0; c < 3; ++c) kernel::zero(vunit + c * n, count);
  } else {
    kernel::zero(vunit, 3 * std::max(count, 0));
  }
  const Column sum = column(vunit, n, 0);
  for (Index j = 0; j < nodes; ++j) {
    const double w = shp[j];
    // A node with weight zero costs nothing for the whole block.
    if (w == 0.0 || n < 1) continue;
    const ConstColumn g = column(vglob, n, j);
    for (Index i = 0; i < n; ++i) {
      sum.x[i] = g.x[i] * w + sum.x[i];
      sum.y[i] = g.y[i] * w + sum.y[i];
      sum.z[i] = g.z[i] * w + sum.z[i];
    }
  }
  for (Index i = 0; i < n; ++i) vlen[i] = length(sum.get(i));
  // A true division, no tolerance: only an exactly zero sum stays zero. A
  // sum with a NaN or an infinite component (from non-finite vectors) has
  // neither a direction nor a length: it gets the zero sum's outcome, a
  // zero vector of length 0, rather than NaN.
  for (Index i = 0; i < n; ++i) {
    const double l = vlen[i];
    const Vec3 u = sum.get(i);
    if (!(l <= std::numeric_limits<double>::max()) && !finite(u)) {
      sum.set(i, kZero);
      vlen[i] = 0.0;
      continue;
    }
    if (l == 0.0) continue;
    sum.set(i, {u.x / l, u.y / l, u.z / l});
  }
}
