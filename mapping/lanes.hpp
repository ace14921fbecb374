// Two elements of a block side by side in one vector register (GCC and
// Clang vector extensions), so that the loops down the block's columns
// vectorise whatever the optimisation level. It matters most for the
// inversions: written as plain element loops, the compiler turns each
// regular/singular select into a branch around the division or product it
// guards and then gives up on vectorising; with explicit pairs the selects
// are bitwise blends and nothing is computed conditionally.
//
// A formula is written once as a generic step over V, used with V = Pair
// for the pairs and V = double for a last odd element (and for compilers
// without vector extensions): both perform the same IEEE operations in the
// same order, so an element's bits do not depend on where it falls.
#pragma once

#include <cstring>
#include <type_traits>

#include "mapping/block.hpp"

#if defined(__GNUC__)
#define ZUNVEK_MAPPING_PAIRS 1
#else
#define ZUNVEK_MAPPING_PAIRS 0
#endif

namespace zunvek::mapping {

#if ZUNVEK_MAPPING_PAIRS
typedef double Pair __attribute__((vector_size(16)));
// What comparing two pairs gives: all ones where true, per lane.
using PairMask = decltype(Pair{} > Pair{});

inline Pair load_pair(const double *at) noexcept {
  Pair v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
inline void store_pair(double *at, Pair v) noexcept {
  std::memcpy(at, &v, sizeof v);
}
// A lane-wise blend (and/andnot/or), never a branch.
inline Pair select(PairMask take_a, Pair a, Pair b) noexcept {
  return take_a ? a : b;
}
#endif

inline double select(bool take_a, double a, double b) noexcept {
  return take_a ? a : b;
}

// The value type of a step's arrays: Pair or double.
template <typename Entry>
using LaneOf = std::remove_cv_t<std::remove_reference_t<Entry>>;

// A constant in the shape of V.
template <typename V>
inline V splat(double c) noexcept {
  return V{} + c;
}

// Runs step(x, y) down the columns of a block: x[q] = in[q][e] for every
// element e, then out[q][e] = y[q]. An element's inputs are all read before
// its outputs are written, so in and out may name the same columns.
template <int In, int Out, typename Step>
inline void down_columns(Index nel, const double *const (&in)[In],
                         double *const (&out)[Out], Step step) noexcept {
  Index e = 0;
#if ZUNVEK_MAPPING_PAIRS
  for (; e + 2 <= nel; e += 2) {
    Pair x[In];
    Pair y[Out];
    for (int q = 0; q < In; ++q) x[q] = load_pair(in[q] + e);
    step(x, y);
    for (int q = 0; q < Out; ++q) store_pair(out[q] + e, y[q]);
  }
#endif
  for (; e < nel; ++e) {
    double x[In];
    double y[Out];
    for (int q = 0; q < In; ++q) x[q] = in[q][e];
    step(x, y);
    for (int q = 0; q < Out; ++q) out[q][e] = y[q];
  }
}

}  // namespace zunvek::mapping
