// Three-component vectors of lanes for the surface routines' path code
// (part of a path's translation unit, see simd/lanes.hpp): columns of a
// block array, blends, sums, cross products, lengths and the guarded unit
// vector.
#pragma once

#if !defined(ZUNVEK_PATH)
#error "surface/vectors_path.hpp is part of a path's translation unit"
#endif

namespace zunvek::ZUNVEK_PATH::surface {
namespace {

template <typename V>
struct Vec {
  V x, y, z;
};

template <typename V>
inline Vec<V> uniform(double x, double y, double z) noexcept {
  return {splat<V>(x), splat<V>(y), splat<V>(z)};
}

// Column m (0-based) of element e in a (n, 3, *) block array.
template <typename V>
inline Vec<V> load_column(const double *block, Index n, Index m, Index e) noexcept {
  const double *at = block + 3 * m * n + e;
  return {load<V>(at), load<V>(at + n), load<V>(at + 2 * n)};
}
template <typename V>
inline void store_column(double *block, Index n, Index m, Index e, const Vec<V> &v) noexcept {
  double *at = block + 3 * m * n + e;
  store(at, v.x);
  store(at + n, v.y);
  store(at + 2 * n, v.z);
}

// Blends and tests of whole vectors, beside the lanes' ones of single values.
using ::zunvek::ZUNVEK_PATH::is_finite;
using ::zunvek::ZUNVEK_PATH::select;
template <typename Mask, typename V>
inline Vec<V> select(Mask take_a, const Vec<V> &a, const Vec<V> &b) noexcept {
  return {select(take_a, a.x, b.x), select(take_a, a.y, b.y), select(take_a, a.z, b.z)};
}

template <typename V>
inline Vec<V> scaled(const Vec<V> &v, V f) noexcept {
  return {v.x * f, v.y * f, v.z * f};
}

template <typename V>
inline Vec<V> sum(const Vec<V> &a, const Vec<V> &b) noexcept {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
template <typename V>
inline Vec<V> difference(const Vec<V> &a, const Vec<V> &b) noexcept {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
template <typename V>
inline Vec<V> half_sum(const Vec<V> &a, const Vec<V> &b) noexcept {
  return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5};
}
template <typename V>
inline Vec<V> half_difference(const Vec<V> &a, const Vec<V> &b) noexcept {
  return {(a.x - b.x) * 0.5, (a.y - b.y) * 0.5, (a.z - b.z) * 0.5};
}

// a x b, each component as a difference of two products.
template <typename V>
inline Vec<V> cross(const Vec<V> &a, const Vec<V> &b) noexcept {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// sqrt((x^2 + y^2) + z^2).
template <typename V>
inline V length(const Vec<V> &v) noexcept {
  return square_root((v.x * v.x + v.y * v.y) + v.z * v.z);
}

// Whether all three components are finite numbers.
template <typename V>
inline auto is_finite(const Vec<V> &v) noexcept {
  return both(both(is_finite(v.x), is_finite(v.y)), is_finite(v.z));
}

// The guarded rule: v * (1/L) when L > 0, otherwise v * L, which is zero,
// so a zero vector stays zero. No tolerance. A vector with a NaN or an
// infinite component (from non-finite coordinates) has no direction: no
// factor would clear the NaN from it, so it becomes the zero vector, the
// degenerate outcome. (Its length is NaN or infinite; a finite vector whose
// squares overflow keeps the rule's outcome, zeros.)
template <typename V>
inline Vec<V> guarded_unit(const Vec<V> &v) noexcept {
  const V l = length(v);
  const auto positive = l > splat<V>(0.0);
  const V one = splat<V>(1.0);
  const Vec<V> unit = scaled(v, select(positive, one / select(positive, l, one), l));
  const auto finite_length = is_finite(l);
  if (all_lanes(finite_length)) return unit;
  return select(either(finite_length, is_finite(v)), unit, uniform<V>(0.0, 0.0, 0.0));
}

}  // namespace

}  // namespace zunvek::ZUNVEK_PATH::surface
