// ebuinj's body on one instruction-set path (path code, part of a path's
// translation unit; the stub in mapping/inverse.cpp).
#pragma once

#if !defined(ZUNVEK_PATH)
#error "mapping/inverse_path.hpp is part of a path's translation unit"
#endif

#include "mapping/inversion_path.hpp"

namespace zunvek::ZUNVEK_PATH::mapping {
namespace {

namespace shared = ::zunvek::mapping;

// Inverts every element's Order x Order matrix in jac in place, det(e) :=
// its determinant.
template <int Order>
void invert_block(Index nel, double *jac, double *det) noexcept {
  constexpr int kEntries = Order * Order;
  for_each_element(nel, jac, [&](auto lanes, Index e) {
    using V = decltype(lanes);
    V a[kEntries], r[kEntries];
    for (int q = 0; q < kEntries; ++q) a[q] = load<V>(jac + q * nel + e);
    const V d = invert<Order>(a, r);
    for (int q = 0; q < kEntries; ++q) store(jac + q * nel + e, r[q]);
    store(det + e, d);
  });
}

}  // namespace

void ebuinj(const int *nel, const int *ndim, double *jac, double *det) noexcept {
  const Index n = *nel;
  const int order = *ndim;
  if (n < 1) return;
  if (order == 1) {
    invert_block<1>(n, jac, det);
  } else if (order == 2) {
    invert_block<2>(n, jac, det);
  } else if (order == 3) {
    invert_block<3>(n, jac, det);
  } else if (order >= 4 && order <= shared::kLargestKernelOrder) {
    shared::invert_by_kernel(n, order, jac);
  }
}

}  // namespace zunvek::ZUNVEK_PATH::mapping
