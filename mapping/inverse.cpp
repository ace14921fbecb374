// Batched inversion of small square matrices stored as a block: orders 1 to
// 3 by explicit cofactor formulas running down the columns of the block,
// orders 4 to 9 element by element through the kernel.
#include <cfloat>

#include "mapping/block.hpp"
#include "mapping/lanes.hpp"
#include "zunvek_elem.h"
#include "zunvek_kernel.h"

namespace zunvek::mapping {
namespace {

// Regular means 1e-40 < |d| and d finite. NaN fails every comparison. An
// infinite determinant (only from non-finite entries or overflow) would
// give s = 0, hence a zero or NaN "inverse" under a nonzero determinant, so
// it counts as singular as well.
template <typename V>
inline auto regular(V d) noexcept {
  const V tiny = splat<V>(kSingularDeterminant);
  const V huge = splat<V>(DBL_MAX);
  return ((d > tiny) & (d <= huge)) | ((d < -tiny) & (d >= -huge));
}

// What every order shares once the determinant is known: det, and the
// factor s = 1/d of the inverse. A singular element divides by 1 instead of
// by d (no division by zero ever happens) and gets s = 0; its entries are
// then written as zeros outright, not as products with s = 0, which would
// keep the sign of each entry and NaN where an entry is NaN or infinite.
template <typename V>
struct Scale {
  decltype(regular(V{})) ok;
  V s;
  V det;

  explicit Scale(V d) noexcept : ok(regular(d)) {
    const V zero = splat<V>(0.0);
    const V one = splat<V>(1.0);
    s = select(ok, one / select(ok, d, one), zero);
    det = select(ok, d, zero);
  }
  V operator()(V value) const noexcept {
    return select(ok, value * s, splat<V>(0.0));
  }
};

void invert_1(Index nel, double *jac, double *det) noexcept {
  down_columns<1, 2>(nel, {jac}, {jac, det}, [](const auto (&a)[1], auto (&r)[2]) {
    using V = LaneOf<decltype(a[0])>;
    const Scale<V> scale(a[0]);
    r[0] = scale.s;
    r[1] = scale.det;
  });
}

// Columns in block order: (1,1), (2,1), (1,2), (2,2).
void invert_2(Index nel, double *jac, double *det) noexcept {
  double *const c[4] = {jac, jac + nel, jac + 2 * nel, jac + 3 * nel};
  down_columns<4, 5>(nel, {c[0], c[1], c[2], c[3]}, {c[0], c[1], c[2], c[3], det},
                     [](const auto (&a)[4], auto (&r)[5]) {
    using V = LaneOf<decltype(a[0])>;
    const V j11 = a[0], j21 = a[1], j12 = a[2], j22 = a[3];
    const Scale<V> scale(j22 * j11 - j12 * j21);
    r[0] = scale(j22);
    r[1] = scale(0.0 - j21);
    r[2] = scale(0.0 - j12);
    r[3] = scale(j11);
    r[4] = scale.det;
  });
}

// Columns in block order: (1,1), (2,1), (3,1), (1,2), ... (3,3).
void invert_3(Index nel, double *jac, double *det) noexcept {
  double *c[9];
  for (int q = 0; q < 9; ++q) c[q] = jac + q * nel;
  down_columns<9, 10>(
      nel, {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]},
      {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], det},
      [](const auto (&a)[9], auto (&r)[10]) {
        using V = LaneOf<decltype(a[0])>;
        const V j11 = a[0], j21 = a[1], j31 = a[2];
        const V j12 = a[3], j22 = a[4], j32 = a[5];
        const V j13 = a[6], j23 = a[7], j33 = a[8];
        const V c11 = j22 * j33 - j23 * j32;
        const V c12 = j31 * j23 - j33 * j21;
        const V c13 = j32 * j21 - j31 * j22;
        const Scale<V> scale(j12 * c12 + j13 * c13 + j11 * c11);
        r[0] = scale(c11);
        r[1] = scale(c12);
        r[2] = scale(c13);
        r[3] = scale(j32 * j13 - j12 * j33);
        r[4] = scale(j33 * j11 - j13 * j31);
        r[5] = scale(j31 * j12 - j32 * j11);
        r[6] = scale(j12 * j23 - j13 * j22);
        r[7] = scale(j13 * j21 - j23 * j11);
        r[8] = scale(j22 * j11 - j12 * j21);
        r[9] = scale.det;
      });
}

constexpr int kLargestKernelOrder = 9;

// Orders 4 to 9: each element's matrix is gathered into a contiguous local
// array and inverted by the kernel, unless all its entries are zero (then
// it is left as it is). det is not written.
void invert_by_kernel(Index nel, int order, double *jac) noexcept {
  double local[kLargestKernelOrder * kLargestKernelOrder];
  const Index entries = static_cast<Index>(order) * order;
  for (Index e = 0; e < nel; ++e) {
    int zeros = 0;
    for (Index q = 0; q < entries; ++q) {
      local[q] = jac[e + q * nel];
      if (local[q] == 0.0) ++zeros;
    }
    if (zeros == entries) continue;
    const int mode = 1;
    double determinant = 0.0;  // the kernel's outputs; not read back
    int info = zeros;
    eaxinv(&mode, &order, &order, &determinant, &info, local);
    for (Index q = 0; q < entries; ++q) jac[e + q * nel] = local[q];
  }
}

}  // namespace
}  // namespace zunvek::mapping

using namespace zunvek::mapping;

extern "C" void ebuinj(const int *nel, const int *ndim, double *jac,
                       double *det) noexcept {
  const Index n = *nel;
  const int order = *ndim;
  if (n < 1) return;
  if (order == 1) {
    invert_1(n, jac, det);
  } else if (order == 2) {
    invert_2(n, jac, det);
  } else if (order == 3) {
    invert_3(n, jac, det);
  } else if (order >= 4 && order <= kLargestKernelOrder) {
    invert_by_kernel(n, order, jac);
  }
}
