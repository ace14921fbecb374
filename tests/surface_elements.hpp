// Surface elements for the surface-routine tests and benchmarks: the
// natural-derivative tables of the 3- and 6-node triangles and the 4- and
// 8-node quadrilaterals (in the element routines' node order, leading
// dimension 2), blocks in the library's layout, and random curved elements
// built from those tables.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace zunvek::testing {

inline constexpr double kPi = 3.141592653589793;

struct Vec {
  double x, y, z;
};

inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double norm(Vec a) { return std::sqrt(dot(a, a)); }

// dnat(k, j) at offset (k-1) + (j-1)*2 for a natural point (xi, eta).
using DerivativeTable = std::vector<double> (*)(double xi, double eta);

inline std::vector<double> tri3_derivatives(double, double) {
  return {-1.0, -1.0, 1.0, 0.0, 0.0, 1.0};
}

inline std::vector<double> tri6_derivatives(double xi, double eta) {
  const double l = (1.0 - xi) - eta;
  const double a = 1.0 - l * 4.0;
  return {a,           a,          xi * 4.0 - 1.0, 0.0,
          0.0,         eta * 4.0 - 1.0, (l - xi) * 4.0, xi * (-4.0),
          eta * 4.0,   xi * 4.0,   eta * (-4.0),   (l - eta) * 4.0};
}

inline std::vector<double> quad4_derivatives(double xi, double eta) {
  return {(1.0 - eta) * (-0.25), 0.0 - (1.0 - xi) * 0.25,
          (1.0 - eta) * 0.25,    0.0 - (xi + 1.0) * 0.25,
          (eta + 1.0) * 0.25,    (xi + 1.0) * 0.25,
          (eta + 1.0) * (-0.25), (1.0 - xi) * 0.25};
}

inline std::vector<double> quad8_derivatives(double xi, double eta) {
  const double u = 1.0 - xi * xi, v = 1.0 - eta * eta;
  const double p = (1.0 - eta) * 0.25, q = (1.0 - xi) * 0.25;
  const double r = (xi + 1.0) * 0.25, t = (eta + 1.0) * 0.25;
  const double s1 = eta + xi * 2.0, s2 = xi + eta * 2.0;
  const double d1 = xi * 2.0 - eta, d2 = eta * 2.0 - xi;
  return {s1 * p, s2 * q, p * d1, d2 * r, s1 * t, r * s2, t * d1, q * d2,
          0.0 - (1.0 - eta) * xi, u * (-0.5),
          v * 0.5, 0.0 - (xi + 1.0) * eta,
          0.0 - xi * (eta + 1.0), u * 0.5,
          v * (-0.5), 0.0 - eta * (1.0 - xi)};
}

struct SurfaceType {
  const char *name;
  int nnode;
  DerivativeTable derivatives;
  std::vector<std::array<double, 2>> nodes;  // natural coordinates
  bool triangle;
};

inline const std::vector<SurfaceType> &surface_types() {
  static const std::vector<SurfaceType> types = {
      {"tri3", 3, tri3_derivatives, {{0, 0}, {1, 0}, {0, 1}}, true},
      {"tri6", 6, tri6_derivatives,
       {{0, 0}, {1, 0}, {0, 1}, {0.5, 0}, {0.5, 0.5}, {0, 0.5}}, true},
      {"quad4", 4, quad4_derivatives, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, false},
      {"quad8", 8, quad8_derivatives,
       {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}},
       false},
  };
  return types;
}

// A block of nel elements of nnode nodes: coor(nel, 3, nnode) as the surface
// routines take it.
struct SurfaceBlock {
  int nel;
  int nnode;
  std::vector<double> coor;

  SurfaceBlock(int elements, int nodes)
      : nel(elements), nnode(nodes),
        coor(static_cast<std::size_t>(elements) * 3 * nodes, 0.0) {}

  double &at(int i, int c, int j) {
    return coor[static_cast<std::size_t>(i) + static_cast<std::size_t>(c) * nel +
                static_cast<std::size_t>(j) * 3 * nel];
  }
  void set(int i, int j, Vec x) {
    at(i, 0, j) = x.x;
    at(i, 1, j) = x.y;
    at(i, 2, j) = x.z;
  }
  Vec node(int i, int j) const {
    const std::size_t base = static_cast<std::size_t>(i) +
                             static_cast<std::size_t>(j) * 3 * nel;
    return {coor[base], coor[base + nel], coor[base + 2 * nel]};
  }
  // Element i alone, as a block of one.
  SurfaceBlock element(int i) const {
    SurfaceBlock one(1, nnode);
    for (int j = 0; j < nnode; ++j) one.set(0, j, node(i, j));
    return one;
  }
};

// One 3-node triangle: with its derivative table t1 = b - a, t2 = c - a.
inline SurfaceBlock triangle(Vec a, Vec b, Vec c) {
  SurfaceBlock block(1, 3);
  block.set(0, 0, a);
  block.set(0, 1, b);
  block.set(0, 2, c);
  return block;
}

// Component c of column m of element i in a (nel, 3, m) block array.
inline double &entry(std::vector<double> &a, int nel, int i, int c, int m) {
  return a[static_cast<std::size_t>(i) + static_cast<std::size_t>(c) * nel +
           static_cast<std::size_t>(m) * 3 * nel];
}
inline double entry(const std::vector<double> &a, int nel, int i, int c,
                    int m) {
  return a[static_cast<std::size_t>(i) + static_cast<std::size_t>(c) * nel +
           static_cast<std::size_t>(m) * 3 * nel];
}
inline Vec column_of(const std::vector<double> &a, int nel, int i, int m) {
  const std::size_t base =
      static_cast<std::size_t>(i) + static_cast<std::size_t>(m) * 3 * nel;
  return {a[base], a[base + nel], a[base + 2 * nel]};
}

// Random curved elements: the natural plane mapped by a random affine map
// (tangent directions 25 to 155 degrees apart, lengths 0.3 to 3) plus a
// gentle bulge, anywhere within +-10 of the origin.
class RandomSurfaces {
 public:
  explicit RandomSurfaces(unsigned seed) : rng_(seed) {}

  double uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng_);
  }

  Vec direction() {
    const double z = uniform(-1.0, 1.0), phi = uniform(0.0, 2.0 * kPi);
    const double r = std::sqrt(1.0 - z * z);
    return {r * std::cos(phi), r * std::sin(phi), z};
  }

  // A natural point inside the element.
  std::array<double, 2> point(const SurfaceType &type) {
    if (type.triangle) {
      const double xi = uniform(0.05, 0.9);
      return {xi, uniform(0.05, 0.95 - xi)};
    }
    return {uniform(-0.95, 0.95), uniform(-0.95, 0.95)};
  }

  SurfaceBlock block(const SurfaceType &type, int nel) {
    SurfaceBlock b(nel, type.nnode);
    for (int i = 0; i < nel; ++i) {
      const Vec e = direction();
      Vec side = cross(e, direction());
      side = (1.0 / norm(side)) * side;
      const double angle = uniform(25.0, 155.0) * kPi / 180.0;
      const Vec f = std::cos(angle) * e + std::sin(angle) * side;
      const Vec n = cross(e, f);
      const Vec a = uniform(0.3, 3.0) * e, c = uniform(0.3, 3.0) * f;
      const double bulge = uniform(-0.1, 0.1);
      const Vec origin{uniform(-10, 10), uniform(-10, 10), uniform(-10, 10)};
      for (int j = 0; j < type.nnode; ++j) {
        const double xi = type.nodes[j][0], eta = type.nodes[j][1];
        b.set(i, j, origin + xi * a + eta * c + (bulge * (xi * xi + eta * eta)) * n);
      }
    }
    return b;
  }

 private:
  std::mt19937_64 rng_;
};

}  // namespace zunvek::testing
