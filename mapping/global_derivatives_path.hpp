// ebudnx's body on one instruction-set path (path code, part of a path's
// translation unit; the stub in mapping/global_derivatives.cpp).
//
// ebudnx inverts and derives strip by strip: the inverses of a strip of
// elements are stored in jac and in a local buffer, and the global
// derivatives are formed from the buffer while it is in the nearest cache,
// instead of in a pass of their own that reads jac back.
#pragma once

#if !defined(ZUNVEK_PATH)
#error "mapping/global_derivatives_path.hpp is part of a path's translation unit"
#endif

#include "mapping/inversion_path.hpp"

namespace zunvek::ZUNVEK_PATH::mapping {
namespace {

// Elements whose inverses invert_and_derive keeps in a local buffer.
constexpr Index kStrip = 64;

// dglob(e, i, k) = inv(i, 1)*dnat(1, k) + ... + inv(i, Order)*dnat(Order, k),
// summed left to right, for Functions consecutive k from k0, the inverses
// read from `inverse` (kStrip apart per entry).
template <int Order, int Functions>
void derive(Index nel, Index count, const double *inverse, const double *dnat, Index k0,
            double *dglob) noexcept {
  constexpr int kEntries = Order * Order;
  double natural[Functions][Order];
  for (int f = 0; f < Functions; ++f)
    for (int j = 0; j < Order; ++j) natural[f][j] = dnat[(k0 + f) * Order + j];
  for_each_element(count, dglob + k0 * Order * nel, [&](auto lanes, Index s) {
    using V = decltype(lanes);
    V r[kEntries];
    for (int q = 0; q < kEntries; ++q) r[q] = load<V>(inverse + q * kStrip + s);
    for (int f = 0; f < Functions; ++f) {
      double *out = dglob + (k0 + f) * Order * nel + s;
      for (int i = 0; i < Order; ++i) {
        V sum = r[i] * splat<V>(natural[f][0]);
        for (int j = 1; j < Order; ++j) sum = sum + r[i + j * Order] * splat<V>(natural[f][j]);
        store(out + i * nel, sum);
      }
    }
  });
}

// ebuinj for orders 1 to 3, then the global derivatives of nfun
// functions. A strip of elements at a time: the strip's inverses are
// stored in jac and in a local buffer, from which the derivatives are
// formed two functions at a time. The columns one step touches are then
// the buffer (contiguous) and six of dglob, whatever the block size;
// reading the inverses back from jac, or forming all functions at once,
// would put up to 3 * nfun + 9 columns in one cache set when nel is a
// power of two.
template <int Order>
void invert_and_derive(Index nel, Index nfun, const double *dnat, double *dglob,
                       double *jac, double *det) noexcept {
  constexpr int kEntries = Order * Order;
  alignas(64) double inverse[kEntries * kStrip];
  for_each_strip(nel, dglob, kStrip, [&](Index first, Index count) {
    double *strip_jac = jac + first;
    for_each_element(count, strip_jac, [&](auto lanes, Index s) {
      using V = decltype(lanes);
      V a[kEntries], r[kEntries];
      for (int q = 0; q < kEntries; ++q) a[q] = load<V>(strip_jac + q * nel + s);
      const V d = invert<Order>(a, r);
      for (int q = 0; q < kEntries; ++q) {
        store(strip_jac + q * nel + s, r[q]);
        store(inverse + q * kStrip + s, r[q]);
      }
      store(det + first + s, d);
    });
    double *strip_dglob = dglob + first;
    Index k = 0;
    for (; k + 2 <= nfun; k += 2) derive<Order, 2>(nel, count, inverse, dnat, k, strip_dglob);
    if (k < nfun) derive<Order, 1>(nel, count, inverse, dnat, k, strip_dglob);
  });
}

}  // namespace

void ebudnx(const int *nel, const int *ndim, const int *nnode, const int *nfun, const double *coor,
            const double *dnat, double *dglob, double *jac, double *det) noexcept {
  const Index n = *nel;
  const int dim = *ndim;
  const Index functions = *nfun;
  if (functions < 1 || n < 1 || dim < 1 || dim > 3) {
    // Only the inverse Jacobians and determinants.
    ebujac(nel, ndim, nnode, coor, dnat, jac, det);
    return;
  }
  ebuja0(nel, ndim, nnode, coor, dnat, jac);
  if (dim == 3) {
    invert_and_derive<3>(n, functions, dnat, dglob, jac, det);
  } else if (dim == 2) {
    invert_and_derive<2>(n, functions, dnat, dglob, jac, det);
  } else {
    invert_and_derive<1>(n, functions, dnat, dglob, jac, det);
  }
}

}  // namespace zunvek::ZUNVEK_PATH::mapping
