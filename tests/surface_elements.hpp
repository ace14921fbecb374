// Surface elements for the surface-routine tests and benchmarks: the 3- and
// 6-node triangles and the 4- and 8-node quadrilaterals with the derivative
// tables of their element routines (leading dimension 2), blocks in the
// library's layout, and random curved elements of those types.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "catalogue/element_catalogue.hpp"
#include "zunvek_elem.h"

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

// An element routine, as exported.
using zunvek::catalogue::ElementRoutine;

struct SurfaceType {
  const char *name;
  ElementRoutine routine;
  int nnode;
  std::vector<std::array<double, 2>> nodes;  // natural coordinates
  bool triangle;

  // The routine's own EBOPT_DERIV table at (xi, eta): dnat(k, j) at offset
  // (k-1) + (j-1)*2.
  std::vector<double> derivatives(double xi, double eta) const {
    std::vector<double> dnat(2 * static_cast<std::size_t>(nnode), 0.0);
    int iopt = EBOPT_DERIV, iface = 0, ipt = 0;
    const int ncol = nnode, ldres = 2;
    double at[2] = {xi, eta}, wgt = 0.0;
    if (routine(&iopt, &iface, &ncol, &ldres, &ipt, at, &wgt, dnat.data(),
                nullptr) != ZUNVEK_DONE)
      dnat.assign(dnat.size(), std::nan(""));
    return dnat;
  }
};

inline const std::vector<SurfaceType> &surface_types() {
  static const std::vector<SurfaceType> types = {
      {"tri3", ebtr3, 3, {{0, 0}, {1, 0}, {0, 1}}, true},
      {"tri6", ebtr6, 6,
       {{0, 0}, {1, 0}, {0, 1}, {0.5, 0}, {0.5, 0.5}, {0, 0.5}}, true},
      {"quad4", ebqu4, 4, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, false},
      {"quad8", ebqu8, 8,
       {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}},
       false},
  };
  return types;
}

// The 3-node triangle's constant table: columns (-1, -1), (1, 0), (0, 1).
inline std::vector<double> tri3_derivatives() {
  return surface_types()[0].derivatives(0.0, 0.0);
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
