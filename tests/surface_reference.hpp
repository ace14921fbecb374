// Straightforward per-element versions of the surface routines: one element
// at a time, all of its work done before the next, same argument lists as
// the library's. They evaluate the stated formulas in the stated operand
// order, so the tests compare the library's block passes with them bit for
// bit, and the benchmarks time the library against them.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>

namespace zunvek::reference {

using Index = std::ptrdiff_t;

struct V {
  double x, y, z;
};

// Column m of element i of a (nel, 3, *) block array.
inline V get(const double *a, Index nel, Index i, Index m) {
  // i and m count from zero, and the components of a column lie nel apart. With nel = 4, element 1
  // of column 2 starts at 1 + 2 * 12 = 25, so x, y and z are a[25], a[29] and a[33].
  const double *p = a + i + m * 3 * nel;
  return {p[0], p[nel], p[2 * nel]};
}
inline void put(double *a, Index nel, Index i, Index m, V v) {
  double *p = a + i + m * 3 * nel;
  p[0] = v.x;
  p[nel] = v.y;
  p[2 * nel] = v.z;
}

inline V mul(V v, double f) { return {v.x * f, v.y * f, v.z * f}; }
// The x and y squares are added first; another grouping may round the last bit differently and
// break the bit-for-bit comparison.
inline double len(V v) { return std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z); }
inline V cross(V a, V b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Scales by a reciprocal rather than dividing. A zero length is used as the factor itself, so a
// zero vector stays zero instead of becoming NaN.
inline V guarded(V v) {
  const double l = len(v);
  return mul(v, l > 0.0 ? 1.0 / l : l);
}

struct Tangents {
  V t1, t2;
};

// Sums coordinates times the two derivatives in node order. dnat holds ld values per node, of
// which the first two are read, so ld must be at least 2: with ld = 3, node 2 uses dnat[6] and
// dnat[7].
inline Tangents tangents(Index nel, Index ld, Index nnode, const double *coor,
                         const double *dnat, Index i) {
  Tangents t{{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
  for (Index j = 0; j < nnode; ++j) {
    const V x = get(coor, nel, i, j);
    const double d1 = dnat[j * ld], d2 = dnat[j * ld + 1];
    t.t1 = {t.t1.x + d1 * x.x, t.t1.y + d1 * x.y, t.t1.z + d1 * x.z};
    t.t2 = {t.t2.x + d2 * x.x, t.t2.y + d2 * x.y, t.t2.z + d2 * x.z};
  }
  return t;
}

inline void icno(const int *nel, const int *ldder, const int *nnode,
                 const double *coor, const double *dnat, double *vnor) {
  const Index n = *nel;
  for (Index i = 0; i < n; ++i) {
    const Tangents t = tangents(n, *ldder, *nnode, coor, dnat, i);
    const V c = cross(t.t1, t.t2);
    const double l = len(c);
    // The cut-off is absolute here: a cross product of length 1e-60 gives a zero normal, where
    // guarded would still scale it to unit length.
    put(vnor, n, i, 0, mul(c, l < 1e-50 ? 0.0 : 1.0 / l));
  }
}

inline void imno(const int *nel, const int *ldder, const int *nnode,
                 const double *coor, const double *dnat, double *frame) {
  const Index n = *nel;
  for (Index i = 0; i < n; ++i) {
    const Tangents t = tangents(n, *ldder, *nnode, coor, dnat, i);
    put(frame, n, i, 0, t.t1);
    put(frame, n, i, 1, t.t2);
    put(frame, n, i, 2, guarded(cross(t.t1, t.t2)));
  }
}

inline void imrf(const int *nel, const int *ldder, const int *nnode,
                 const double *coor, const double *dnat, double *frame) {
  const Index n = *nel;
  for (Index i = 0; i < n; ++i) {
    const Tangents t = tangents(n, *ldder, *nnode, coor, dnat, i);
    V a = guarded(t.t1), b = guarded(t.t2);
    // The sum and difference of two unit vectors are perpendicular, so halving the sum and
    // difference of those, once normalised, turns them back towards the tangents as an orthogonal
    // pair. Unit tangents (1, 0, 0) and (0.6, 0.8, 0) end as about (0.949, -0.316, 0) and (0.316,
    // 0.949, 0), each moved by the same angle.
    V p{a.x + b.x, a.y + b.y, a.z + b.z}, q{a.x - b.x, a.y - b.y, a.z - b.z};
    a = guarded(p);
    b = guarded(q);
    p = {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5};
    q = {(a.x - b.x) * 0.5, (a.y - b.y) * 0.5, (a.z - b.z) * 0.5};
    put(frame, n, i, 0, guarded(p));
    put(frame, n, i, 1, guarded(q));
    put(frame, n, i, 2, guarded(cross(t.t1, t.t2)));
  }
}

inline void imcl(const int *nel, const int *nnode, const double *vglob,
                 const double *frame, double *vloc) {
  const Index n = *nel;
  for (Index i = 0; i < n; ++i) {
    const V e1 = get(frame, n, i, 0), e2 = get(frame, n, i, 1);
    for (Index j = 0; j < *nnode; ++j) {
      const V g = get(vglob, n, i, j);
      // The part along the normal is dropped: the third component is set to zero and frame column
      // 2 is not read.
      put(vloc, n, i, j,
          {(e1.x * g.x + e1.y * g.y) + e1.z * g.z,
           (e2.x * g.x + e2.y * g.y) + e2.z * g.z, 0.0});
    }
  }
}

// The unit normal of element i, or false (and a zero normal) when it has no
// reliable one: |t1 x t2| must exceed 1e-4 * S * S and be finite.
inline bool reliable_normal(const Tangents &t, V &normal) {
  const V c = cross(t.t1, t.t2);
  const double l = len(c);
  const double s = std::fabs(t.t1.x) + std::fabs(t.t1.y) + std::fabs(t.t1.z) +
                   std::fabs(t.t2.x) + std::fabs(t.t2.y) + std::fabs(t.t2.z);
  // Both sides grow with the square of the tangents' scale, so element size does not matter.
  // Tangents (1, 0, 0) and (0, 1, 0) give S = 2 and 1 > 4e-4. A NaN or zero length fails the first
  // comparison, infinity the second.
  if (l > (1e-4 * s) * s && l <= std::numeric_limits<double>::max()) {
    normal = mul(c, 1.0 / l);
    return true;
  }
  normal = {0.0, 0.0, 0.0};
  return false;
}

inline void itno(const int *nel, const int *ldder, const int *nnode,
                 const double *coor, const double *dnat, int *iflag,
                 double *frame) {
  const Index n = *nel;
  for (Index i = 0; i < n; ++i) {
    const Tangents t = tangents(n, *ldder, *nnode, coor, dnat, i);
    V normal;
    // The flag is only raised here, so a 1 from an earlier call survives; itrf assigns it both
    // ways.
    if (!reliable_normal(t, normal)) iflag[i] = 1;
    put(frame, n, i, 0, t.t1);
    put(frame, n, i, 1, t.t2);
    put(frame, n, i, 2, normal);
  }
}

// Unguarded, so the length must not be zero. It differs from unit_xyz in summation order, which
// can change the last bit.
inline V unit_zyx(V v) {
  return mul(v, 1.0 / std::sqrt((v.z * v.z + v.y * v.y) + v.x * v.x));
}
inline V unit_xyz(V v) {
  return mul(v, 1.0 / std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z));
}

inline void itrf(const int *nel, const int *ldder, const int *nnode,
                 const double *coor, const double *dnat, int *iflag,
                 double *frame) {
  const Index n = *nel;
  for (Index i = 0; i < n; ++i) {
    const Tangents t = tangents(n, *ldder, *nnode, coor, dnat, i);
    V normal;
    iflag[i] = reliable_normal(t, normal) ? 0 : 1;
    V a{0.0, 0.0, 0.0}, b{0.0, 0.0, 0.0};
    // A flagged element skips the unguarded scalings and gets zeros in all three columns.
    if (iflag[i] == 0) {
      a = unit_zyx(t.t1);
      b = unit_xyz(t.t2);
      V p{a.x + b.x, a.y + b.y, a.z + b.z}, q{a.x - b.x, a.y - b.y, a.z - b.z};
      a = unit_zyx(p);
      b = unit_xyz(q);
      p = {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5};
      q = {(a.x - b.x) * 0.5, (a.y - b.y) * 0.5, (a.z - b.z) * 0.5};
      a = unit_zyx(p);
      b = unit_xyz(q);
    }
    put(frame, n, i, 0, a);
    put(frame, n, i, 1, b);
    put(frame, n, i, 2, normal);
  }
}

inline void itri(const int *nel, const int *ldder, const int *nnode,
                 const double *coor, const double *dnat, int *iflag,
                 const double *fref, double *frame) {
  const Index n = *nel;
  for (Index i = 0; i < n; ++i) {
    const Tangents t = tangents(n, *ldder, *nnode, coor, dnat, i);
    V b;
    if (!reliable_normal(t, b)) iflag[i] = 1;
    put(frame, n, i, 2, b);
    const V a = get(fref, n, i, 2);
    // k is a x b and c is a . b, so for unit normals they are the sine-scaled axis and the cosine
    // of the smallest rotation taking the reference normal a to the new normal b.
    const V k{a.y * b.z - a.z * b.y, a.z * b.x - b.z * a.x, b.y * a.x - a.y * b.x};
    const double c = (b.x * a.x + a.y * b.y) + b.z * a.z;
    // Near opposite normals 1 / (c + 1) blows up, so the raw tangents are stored instead. The
    // negated test also catches a NaN cosine.
    if (!(c >= -0.99999)) {
      iflag[i] = 1;
      put(frame, n, i, 0, t.t1);
      put(frame, n, i, 1, t.t2);
      continue;
    }
    const double h = 1.0 / (c + 1.0);
    for (Index m = 0; m < 2; ++m) {
      const V v = get(fref, n, i, m);
      // The rotated vector is c * v + k x v + k * (k . v) / (1 + c). For a = (0, 0, 1) and b = (1,
      // 0, 0), k = (0, 1, 0) and c = 0, so v = (1, 0, 0) becomes (0, 0, -1).
      const double s = ((k.x * v.x + k.y * v.y) + k.z * v.z) * h;
      put(frame, n, i, m,
          {((k.y * v.z + c * v.x) - k.z * v.y) + k.x * s,
           ((k.z * v.x + c * v.y) - k.x * v.z) + k.y * s,
           ((k.x * v.y + c * v.z) - k.y * v.x) + k.z * s});
    }
  }
}

inline void ib3r(const int *nel, const int *nnode, const double *vglob,
                 const double *shp, double *vunit, double *vlen) {
  const Index n = *nel;
  for (Index i = 0; i < n; ++i) {
    V u{0.0, 0.0, 0.0};
    for (Index j = 0; j < *nnode; ++j) {
      const double w = shp[j];
      // A zero weight skips the node altogether, so an infinite or NaN value there cannot turn the
      // sum into NaN.
      if (w == 0.0) continue;
      const V g = get(vglob, n, i, j);
      u = {g.x * w + u.x, g.y * w + u.y, g.z * w + u.z};
    }
    const double l = len(u);
    vlen[i] = l;
    // Each component is divided by the length, which rounds differently from multiplying by a
    // reciprocal. A zero sum is stored as it is.
    put(vunit, n, i, 0, l == 0.0 ? u : V{u.x / l, u.y / l, u.z / l});
  }
}

}  // namespace zunvek::reference
