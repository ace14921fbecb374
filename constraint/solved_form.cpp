// ebkfact: the equations of one constraint set brought into solved form
// with respect to the reference point's six motions. The leading block M
// holds the coefficients of those motions (M(r, c) = ceq(c, r)); its
// inverse is applied to ceq read as a 6 x 6n matrix of leading dimension 6.
// The inversion's outcome is not tested: with fewer than six equations the
// block is singular and csol is meaningless.
#include <cstddef>

#include "constraint/motions.hpp"
#include "calls/kernel.hpp"
#include "zunvek_elem.h"

using namespace zunvek;
using zunvek::constraint::kMotions;

extern "C" void ebkfact(const int *npt, const double *ceq,
                        double *csol) noexcept {
  const int points = *npt;
  // No reference point: ceq has no leading block to read.
  if (points < 1) return;
  const std::ptrdiff_t ld = static_cast<std::ptrdiff_t>(kMotions) * points;

  double leading[kMotions * kMotions];
  for (std::ptrdiff_t r = 0; r < kMotions; ++r) {
    for (std::ptrdiff_t c = 0; c < kMotions; ++c) {
      leading[r + kMotions * c] = ceq[c + ld * r];
    }
  }
  kernel::invert(kMotions, leading);
  kernel::multiply(kMotions, kMotions, kMotions * points, leading, ceq, csol);
}
