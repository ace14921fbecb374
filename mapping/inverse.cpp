// Batched inversion of small square matrices stored as a block: orders 1 to
// 3 by explicit cofactor formulas running down the columns of the block
// (one body per instruction-set path, mapping/inversion_path.hpp and
// mapping/inverse_path.hpp), orders 4 to 9 element by element through the kernel.
#include "mapping/block.hpp"
#include "mapping/routines.hpp"
#include "zunvek_elem.h"
#include "zunvek_kernel.h"

namespace zunvek::mapping {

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

}  // namespace zunvek::mapping

ZUNVEK_DISPATCHED(mapping, ebuinj);
