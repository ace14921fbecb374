// Blocks of surface elements, element by element: the layout and the steps
// of ebicno, which keeps its sums in locals and runs element after element
// (the block passes of the other routines are in the path fragments listed
// in surface/bodies.hpp).
//
// Per-element arrays keep the element index first and fastest with the
// block size n as leading dimension, three rows per column: component c of
// column m of element i (all 0-based) sits at i + c*n + m*3*n. Offsets are
// formed in ptrdiff_t, so large blocks do not overflow int arithmetic.
//
// Every product and sum below is rounded on its own in the order written;
// the library is built without contraction into fused multiply-add.
#pragma once

#include <cmath>
#include <cstddef>

namespace zunvek::surface {

using Index = std::ptrdiff_t;

struct Vec3 {
  double x, y, z;
};

// One column of a block of 3-row arrays: the x, y and z rows, each n long.
template <typename T>
struct ColumnOf {
  T *x;
  T *y;
  T *z;

  Vec3 get(Index i) const noexcept { return {x[i], y[i], z[i]}; }
  void set(Index i, const Vec3 &v) const noexcept {
    x[i] = v.x;
    y[i] = v.y;
    z[i] = v.z;
  }
};

using Column = ColumnOf<double>;
using ConstColumn = ColumnOf<const double>;

// Column m (0-based) of a block of n elements.
template <typename T>
ColumnOf<T> column(T *block, Index n, Index m) noexcept {
  T *first = block + m * 3 * n;
  return {first, first + n, first + 2 * n};
}

// a x b, each component as a difference of two products.
inline Vec3 cross(const Vec3 &a, const Vec3 &b) noexcept {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// sqrt((x^2 + y^2) + z^2).
inline double length(const Vec3 &v) noexcept {
  return std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z);
}

inline Vec3 scaled(const Vec3 &v, double f) noexcept {
  return {v.x * f, v.y * f, v.z * f};
}

// Whether all three components are finite numbers.
inline bool finite(const Vec3 &v) noexcept {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline constexpr Vec3 kZero{0.0, 0.0, 0.0};

}  // namespace zunvek::surface
