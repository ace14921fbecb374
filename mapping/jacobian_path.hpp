// The bodies of ebuja0 and ebujac on one instruction-set path (path code,
// part of a path's translation unit; the stubs in mapping/jacobian.cpp).
// The Jacobians are assembled through the kernel's vector update, call for
// call, unless the update and the zeroing bound are the stand-in kernel's
// own (mapping/jacobian.cpp): then each element's entries are summed in
// registers over the nodes in order and written once, with the kernel's
// products and sums in the kernel's operand order, so the same bits.
#pragma once

#if !defined(ZUNVEK_PATH)
#error "mapping/jacobian_path.hpp is part of a path's translation unit"
#endif

namespace zunvek::ZUNVEK_PATH::mapping {
namespace {

namespace shared = ::zunvek::mapping;

// A block that streams from memory has its node columns read a line of
// each at a time, 3 * nnode lines far apart per step, which the hardware's
// prefetchers follow less well than the calls' walk through coor in memory
// order: each step asks for its columns' lines this many elements ahead.
// Not where the columns crowd the cache sets (block sizes with a large
// power of two): the lines asked for would all go to one or two sets and
// evict each other before use, and the wasted requests cost the block in
// cache some 10 % against a size 8 above.
constexpr Index kPrefetchAhead = 2 * kStep;

// Doubles in a cache line: a step of AVX-512 registers covers two lines
// of every column, and each is asked for.
constexpr Index kLineDoubles = 64 / sizeof(double);

// Whether one register holds a whole line of a column: then the half steps
// of form_in_registers share no line, so no line has to stay in the cache
// from one half to the other, however crowded the sets are.
constexpr bool kWholeLineRegisters = kLanes >= kLineDoubles;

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
      const V x = in_register(load<V>(coor + (j0 + j + 3 * k) * n + e));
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
// second half still finds its lines in the nearest cache or needs none of
// the first half's (kWholeLineRegisters), and otherwise one global
// coordinate j at a time for the whole step.
template <int Order>
void form_in_registers(Index n, Index nodes, const double *coor, const double *dnat,
                       double *jac) noexcept {
  const bool crowded = crowds_cache_sets(n, 3 * nodes);
  const bool halves =
      Order == 3 && (kWholeLineRegisters || !crowds_cache_sets(n, 3 * nodes + Order * Order));
  for_each_element(n, coor, [&](auto lanes, Index e) {
    using V = decltype(lanes);
    if constexpr (std::is_same_v<V, Twin>) {
      if (!crowded && e + kPrefetchAhead < n)
        for (Index c = 0; c < 3 * nodes; ++c)
          for (Index l = 0; l < kStep; l += kLineDoubles)
            prefetch(coor + c * n + e + kPrefetchAhead + l);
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

void ebujac(const int *nel, const int *ndim, const int *nnode, const double *coor,
            const double *dnat, double *jac, double *det) noexcept {
  ebuja0(nel, ndim, nnode, coor, dnat, jac);
  ebuinj(nel, ndim, jac, det);
}

}  // namespace zunvek::ZUNVEK_PATH::mapping
