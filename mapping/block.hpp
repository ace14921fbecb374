// Block arrays of the mapping routines: nel elements of one type, element
// index first and fastest, nel itself as the leading dimension. The nel
// values of one entry across the block form a contiguous column; every
// arithmetic loop runs down such columns with unit stride, so that it
// vectorises and an element's result does not depend on its neighbours or
// on the block size.
#pragma once

#include <cstddef>

namespace zunvek::mapping {

using Index = std::ptrdiff_t;

// The column of entry (i, j), 1-based, of a block array (nel, rows, ...).
template <typename T>
inline T *column(T *array, Index nel, Index rows, Index i, Index j) noexcept {
  return array + ((i - 1) + (j - 1) * rows) * nel;
}

// Determinants whose magnitude does not exceed this are singular.
inline constexpr double kSingularDeterminant = 1e-40;

}  // namespace zunvek::mapping
