// ebkcop: the coefficients of the averaged points' translations, copied out
// of the solved form csol (6n x 6, leading dimension 6n: row 6k + c is
// translation c of averaged point k) into cout (6 x 3(n-1), leading
// dimension 6: one row per motion of the reference point).
#include <cstddef>

#include "zunvek_elem.h"

extern "C" void ebkcop(const int *npt, const double *csol,
                       double *cout) noexcept {
  const int points = *npt;
  const std::ptrdiff_t ld = static_cast<std::ptrdiff_t>(6) * points;
  for (std::ptrdiff_t k = 1; k < points; ++k) {
    for (std::ptrdiff_t r = 0; r < 6; ++r) {
      for (std::ptrdiff_t c = 0; c < 3; ++c) {
        cout[r + 6 * (3 * (k - 1) + c)] = csol[ld * r + 6 * k + c];
      }
    }
  }
}
