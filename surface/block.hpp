// Blocks of surface elements: the layout every surface routine shares and
// the steps that more than one of them takes (the tangent sums, the cross
// product, the guarded normalisation).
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
#include <limits>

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

// Unit vector by the guarded rule: multiplied by 1/L when L > 0, otherwise
// by L itself, which is zero, so a zero vector stays zero. No tolerance.
// A vector with a NaN or an infinite component (from non-finite
// coordinates) has no direction: no factor would clear the NaN from it, so
// it becomes the zero vector, the degenerate outcome. Its length is NaN or
// infinite, so only such lengths need the closer look.
inline Vec3 guarded_unit(const Vec3 &v) noexcept {
  const double l = length(v);
  if (!(l <= std::numeric_limits<double>::max()) && !finite(v)) return kZero;
  const double f = l > 0.0 ? 1.0 / l : l;
  return scaled(v, f);
}

// Columns 1 and 2 of `frame` := t1 and t2 of every element: zeroed, then
// dnat(1, j) * coor(i, c, j) and dnat(2, j) * coor(i, c, j) added node by
// node, the element loop innermost. Writes nothing when n < 1.
void accumulate_tangents(Index n, Index ldder, Index nnode, const double *coor,
                         const double *dnat, double *frame) noexcept;

// Column 3 of `frame` := column 1 x column 2, for every element.
void cross_tangents(Index n, double *frame) noexcept;

// Column m of `frame` made a unit vector by the guarded rule, every element.
void normalise_guarded(Index n, double *frame, Index m) noexcept;

}  // namespace zunvek::surface
