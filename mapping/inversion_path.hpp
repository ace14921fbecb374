// Explicit inverses of 1 x 1, 2 x 2 and 3 x 3 matrices, one element per
// lane (path code: part of a path's translation unit, see simd/lanes.hpp).
// Entries are in block order, a[(i-1) + (j-1)*order] = entry (i, j).

#pragma once

#if !defined(ZUNVEK_PATH)
#error "mapping/inversion_path.hpp is part of a path's translation unit"
#endif

namespace zunvek::ZUNVEK_PATH::mapping {

// Regular means 1e-40 < |d| and d finite. NaN fails every comparison. An
// infinite determinant (only from non-finite entries or overflow) would
// give s = 0, hence a zero or NaN "inverse" under a nonzero determinant, so
// it counts as singular as well.
template <typename V>
inline auto regular(V d) noexcept {
  const V tiny = splat<V>(::zunvek::mapping::kSingularDeterminant);
  const V huge = splat<V>(DBL_MAX);
  return either(both(d > tiny, d <= huge), both(d < -tiny, d >= -huge));
}

// What every order shares once the determinant is known: det, and the
// factor s = 1/d of the inverse. A singular element divides by 1 instead of
// by d (no division by zero ever happens) and gets s = 0; its entries are
// then written as zeros outright, not as products with s = 0, which would
// keep the sign of each entry and NaN where an entry is NaN or infinite.
template <typename V>
struct Scale {
  decltype(regular(V{})) ok;
  V s;
  V det;

  explicit Scale(V d) noexcept : ok(regular(d)) {
    const V zero = splat<V>(0.0);
    const V one = splat<V>(1.0);
    s = select(ok, one / select(ok, d, one), zero);
    det = select(ok, d, zero);
  }
  V operator()(V value) const noexcept { return select(ok, value * s, splat<V>(0.0)); }
};

// r := the inverse of a; returns the determinant (0 if singular).
template <int Order, typename V>
inline V invert(const V (&a)[Order * Order], V (&r)[Order * Order]) noexcept {
  if constexpr (Order == 1) {
    const Scale<V> scale(a[0]);
    r[0] = scale.s;
    return scale.det;
  } else if constexpr (Order == 2) {
    const V j11 = a[0], j21 = a[1], j12 = a[2], j22 = a[3];
    const Scale<V> scale(j22 * j11 - j12 * j21);
    r[0] = scale(j22);
    r[1] = scale(0.0 - j21);
    r[2] = scale(0.0 - j12);
    r[3] = scale(j11);
    return scale.det;
  } else {
    static_assert(Order == 3, "orders 1 to 3");
    const V j11 = a[0], j21 = a[1], j31 = a[2];
    const V j12 = a[3], j22 = a[4], j32 = a[5];
    const V j13 = a[6], j23 = a[7], j33 = a[8];
    const V c11 = j22 * j33 - j23 * j32;
    const V c12 = j31 * j23 - j33 * j21;
    const V c13 = j32 * j21 - j31 * j22;
    const Scale<V> scale(j12 * c12 + j13 * c13 + j11 * c11);
    r[0] = scale(c11);
    r[1] = scale(c12);
    r[2] = scale(c13);
    r[3] = scale(j32 * j13 - j12 * j33);
    r[4] = scale(j33 * j11 - j13 * j31);
    r[5] = scale(j31 * j12 - j32 * j11);
    r[6] = scale(j12 * j23 - j13 * j22);
    r[7] = scale(j13 * j21 - j23 * j11);
    r[8] = scale(j22 * j11 - j12 * j21);
    return scale.det;
  }
}

}  // namespace zunvek::ZUNVEK_PATH::mapping
