// Bodies of the dispatched mapping routines (path code: part of a path's
// translation unit, see frame/lanes.hpp). Every loop runs down the block's
// columns, one element per lane; an element's operations are exactly the
// stated ones in the stated order, so its bits depend neither on the path
// nor on the block.
//
// ebudnx inverts and derives strip by strip: the inverses of a strip of
// elements are stored in jac and in a local buffer, and the global
// derivatives are formed from the buffer while it is in the nearest cache,
// instead of in a pass of their own that reads jac back.
//
// The Jacobians are assembled through the kernel's vector update, call for
// call, unless the update and the zeroing bound are the stand-in kernel's
// own (mapping/jacobian.cpp): then each element's entries are summed in
// registers over the nodes in order and written once, with the kernel's
// products and sums in the kernel's operand order, so the same bits.

#if !defined(ZUNVEK_PATH)
#error "mapping/paths.hpp is part of a path's translation unit"
#endif

#include "frame/node_sums.hpp"
#include "mapping/inversion.hpp"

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

// A block that streams from memory has its node columns read a line of
// each at a time, 3 * nnode lines far apart per step, which the hardware's
// prefetchers follow less well than the calls' walk through coor in memory
// order: each step asks for its columns' lines this many elements ahead.
// Not where the columns crowd the cache sets (block sizes with a large
// power of two): the lines asked for would all go to one or two sets and
// evict each other before use, and the wasted requests cost the block in
// cache some 10 % against a size 8 above.
constexpr Index kPrefetchAhead = 2 * kStep;

// Into the nearest cache. The instruction itself: the compiler's builtin,
// in a function that must not throw, gave it unwinding data.
inline void prefetch(const double *at) noexcept {
  __asm__("prefetcht0 %0" : : "m"(*reinterpret_cast<const char *>(at)));
}

// The sums of the entries (i, j) for j in [j0, j0 + Columns) of the
// elements at e, in registers over all nodes, then stored.
template <int Order, int Columns, typename V>
inline void sum_entries(Index n, Index nodes, const double *coor, const double *dnat, double *jac,
                        Index e, int j0) noexcept {
  V sum[Columns][Order];
  for (int j = 0; j < Columns; ++j)
    for (int i = 0; i < Order; ++i) sum[j][i] = splat<V>(0.0);
  for (Index k = 0; k < nodes; ++k) {
    for (int j = 0; j < Columns; ++j) {
      const V x = load<V>(coor + (j0 + j + 3 * k) * n + e);
      for (int i = 0; i < Order; ++i)
        sum[j][i] = ordered_sum(ordered_product(splat<V>(dnat[i + k * Order]), x), sum[j][i]);
    }
  }
  for (int j = 0; j < Columns; ++j)
    for (int i = 0; i < Order; ++i) store(jac + (i + (j0 + j) * Order) * n + e, sum[j][i]);
}

// jac(e, i, j) = 0 + dnat(i, 1)*coor(e, j, 1) + ... + dnat(i, nodes)*
// coor(e, j, nodes), k ascending, each product dnat first and each sum the
// product first, as e_daxpy forms a*x + y on the zeroed jac. The more
// sums are in flight, the less the additions wait for each other: orders
// 1 and 2 keep all their entries of a whole step in registers; order 3
// (18 registers for a step) keeps all nine of each half step, where the
// second half still finds its lines in the nearest cache, and otherwise
// one global coordinate j at a time for the whole step.
template <int Order>
void form_in_registers(Index n, Index nodes, const double *coor, const double *dnat,
                       double *jac) noexcept {
  const bool crowded = crowds_cache_sets(n, 3 * nodes);
  const bool halves = Order == 3 && !crowds_cache_sets(n, 3 * nodes + Order * Order);
  for_each_element(n, coor, [&](auto lanes, Index e) {
    using V = decltype(lanes);
    if constexpr (std::is_same_v<V, Twin>) {
      if (!crowded && e + kPrefetchAhead < n)
        for (Index c = 0; c < 3 * nodes; ++c) prefetch(coor + c * n + e + kPrefetchAhead);
      if constexpr (Order == 3) {
        if (halves) {
          sum_entries<Order, Order, Lanes>(n, nodes, coor, dnat, jac, e, 0);
          sum_entries<Order, Order, Lanes>(n, nodes, coor, dnat, jac, e + kLanes, 0);
        } else {
          for (int j = 0; j < Order; ++j) sum_entries<Order, 1, V>(n, nodes, coor, dnat, jac, e, j);
        }
        return;
      }
    }
    if constexpr (Order == 3 && !std::is_same_v<V, Twin>) {
      for (int j = 0; j < Order; ++j) sum_entries<Order, 1, V>(n, nodes, coor, dnat, jac, e, j);
    } else {
      sum_entries<Order, Order, V>(n, nodes, coor, dnat, jac, e, 0);
    }
  });
}

}  // namespace

void ebuja0(const int *nel, const int *ndim, const int *nnode, const double *coor,
            const double *dnat, double *jac) noexcept {
  const Index n = *nel;
  const int dim = *ndim;
  const Index nodes = *nnode;
  // Only where the operand order is pinned can the sums match the
  // kernel's bit for bit, NaN payloads included.
  if (ZUNVEK_PINNED_OPERANDS && n >= 1 && dim >= 1 && dim <= 3 &&
      shared::may_form_in_registers(n, dim, nodes, coor, dnat, jac)) {
    if (dim == 3) {
      form_in_registers<3>(n, nodes, coor, dnat, jac);
    } else if (dim == 2) {
      form_in_registers<2>(n, nodes, coor, dnat, jac);
    } else {
      form_in_registers<1>(n, nodes, coor, dnat, jac);
    }
    return;
  }
  shared::assemble_by_updates(nel, ndim, nnode, coor, dnat, jac);
}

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

void ebujac(const int *nel, const int *ndim, const int *nnode, const double *coor,
            const double *dnat, double *jac, double *det) noexcept {
  ebuja0(nel, ndim, nnode, coor, dnat, jac);
  ebuinj(nel, ndim, jac, det);
}

void ebudnx(const int *nel, const int *ndim, const int *nnode, const int *nfun,
            const double *coor, const double *dnat, double *dglob, double *jac,
            double *det) noexcept {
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

void ebux(const int *nel, const int *nnode, const double *coor, const double *shp,
          double *pos) noexcept {
  const int count = *nel;
  const Index n = count;
  const Index nodes = *nnode;
  ::zunvek::kernel::zero(pos, 3 * count);
  if (n < 1) return;
  // pos(e, c) = coor(e, c, k)*shp(k) + pos(e, c), k ascending, on the
  // zeroed pos.
  add_weighted_nodes<false>(n, nodes, coor, shp, pos);
}

}  // namespace zunvek::ZUNVEK_PATH::mapping
