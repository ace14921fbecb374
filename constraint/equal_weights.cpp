// ebcstd: the averaging constraint of one reference point and npt - 1
// averaged points of equal weight, all six motions constrained. The
// equations are assembled by ebkiwi, brought into solved form by ebkfact
// and their translation coefficients copied out by ebkcop. The work arrays
// live on the free store for the duration of the call.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "calls/kernel.hpp"
#include "calls/status.hpp"
#include "zunvek_elem.h"

namespace {

using Array = std::unique_ptr<double[]>;

// Never throws: a failed allocation is an empty array.
Array obtain(std::size_t count) noexcept {
  return Array(new (std::nothrow) double[count]);
}

// Largest point count whose array sizes (36 npt values) the kernel's int
// counts can express.
constexpr int kMaxPoints = INT_MAX / 36;

}  // namespace

using namespace zunvek;

extern "C" int ebcstd(const int *npt, const double *xpt,
                      double *cout) noexcept {
  const int n = *npt;
  if (n < 1 || n > kMaxPoints) return kAbort;

  const std::size_t points = static_cast<std::size_t>(n);
  const std::size_t averaged = points - 1;
  const Array ceq = obtain(36 * points);
  const Array csol = obtain(36 * points);
  const Array wpt = obtain(averaged);
  const Array wnorm = obtain(points);
  const Array tmat = obtain(18 * averaged);
  const Array wtmat = obtain(18 * averaged);
  const Array gmat = obtain(18 * averaged);
  const Array emat = obtain(9 * averaged);
  if (!ceq || !csol || !wpt || !wnorm || !tmat || !wtmat || !gmat || !emat) {
    return kAbort;
  }

  for (std::size_t k = 0; k < averaged; ++k) wpt[k] = 1.0;
  kernel::zero(ceq.get(), 36 * n);
  kernel::zero(csol.get(), 36 * n);

  const int nset = 1;
  const int irel[6] = {0, 0, 0, 0, 0, 0};
  const std::int64_t ipat[1] = {0};
  int neqt = 0;
  int neqs[2] = {0, 0};
  int ierr = 0;
  // A failing eigen-solver sets ierr; that flag, not ebkiwi's status,
  // decides whether the equations are complete.
  ebkiwi(&nset, &n, irel, xpt, wpt.get(), wnorm.get(), tmat.get(),
         wtmat.get(), gmat.get(), emat.get(), ipat, &neqt, neqs, ceq.get(),
         &ierr);
  if (ierr != 0) return kAbort;

  ebkfact(&n, ceq.get(), csol.get());
  ebkcop(&n, csol.get(), cout);
  return kDone;
}
