// The per-element reference of the mapping benchmarks: the Jacobian,
// inverse, determinant, global derivatives and position of one element at
// a time, in plain nested loops over an array of elements whose data are
// contiguous per element, and the distorted meshes both it and the block
// routines run on.
#pragma once

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace zunvek::bench {

struct Table {
  int ndim;
  int nnode;
  std::vector<double> nodes;  // (ndim, nnode) natural coordinates
  std::vector<double> dnat;   // (ndim, nnode) at the point
  std::vector<double> shp;    // (nnode) at the point
};

// A distorted mesh: element e sits in a 16 x 16 x n grid of cells of size
// h, its nodes mapped through a smooth curving of space plus a random shift
// of every node (2D elements get z = 0). Returns coor(nel, 3, nnode).
inline std::vector<double> distorted_coordinates(const Table &t, int nel) {
  std::mt19937 random(1234);
  std::uniform_real_distribution<double> jitter(-0.04, 0.04);
  const double h = 0.1;
  std::vector<double> coor(static_cast<std::size_t>(nel) * 3 * t.nnode);
  for (int e = 0; e < nel; ++e) {
    const double cell[3] = {static_cast<double>(e % 16), static_cast<double>((e / 16) % 16),
                            static_cast<double>(e / 256)};
    for (int k = 0; k < t.nnode; ++k) {
      double x[3] = {0, 0, 0};
      for (int i = 0; i < t.ndim; ++i)
        x[i] = h * (cell[i] + 0.5 * (t.nodes[i + k * t.ndim] + 1) + jitter(random));
      const double curved[3] = {x[0] + 0.05 * std::sin(3 * x[1]),
                                x[1] + 0.05 * std::sin(2 * x[0] + x[2]),
                                t.ndim == 3 ? x[2] + 0.03 * std::cos(x[0] + x[1]) : 0.0};
      for (int c = 0; c < 3; ++c)
        coor[e + static_cast<std::size_t>(c) * nel + static_cast<std::size_t>(k) * 3 * nel] = curved[c];
    }
  }
  return coor;
}

// The reference's per-element record: inputs and outputs contiguous.
struct ElementRecord {
  double coor[20][3];
  double jinv[3][3];
  double det;
  double dglob[20][3];
  double pos[3];
};

inline void reference_element(ElementRecord &r, const Table &t) {
  const int n = t.ndim;
  double j[3][3] = {};
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < n; ++c)
      for (int k = 0; k < t.nnode; ++k) j[i][c] += t.dnat[i + k * n] * r.coor[k][c];
  double det;
  if (n == 3) {
    const double c11 = j[1][1] * j[2][2] - j[1][2] * j[2][1];
    const double c12 = j[2][0] * j[1][2] - j[2][2] * j[1][0];
    const double c13 = j[2][1] * j[1][0] - j[2][0] * j[1][1];
    det = j[0][1] * c12 + j[0][2] * c13 + j[0][0] * c11;
    const double s = std::fabs(det) > 1e-40 ? 1.0 / det : 0.0;
    r.jinv[0][0] = c11 * s;
    r.jinv[1][0] = c12 * s;
    r.jinv[2][0] = c13 * s;
    r.jinv[0][1] = (j[2][1] * j[0][2] - j[0][1] * j[2][2]) * s;
    r.jinv[1][1] = (j[2][2] * j[0][0] - j[0][2] * j[2][0]) * s;
    r.jinv[2][1] = (j[2][0] * j[0][1] - j[2][1] * j[0][0]) * s;
    r.jinv[0][2] = (j[0][1] * j[1][2] - j[0][2] * j[1][1]) * s;
    r.jinv[1][2] = (j[0][2] * j[1][0] - j[1][2] * j[0][0]) * s;
    r.jinv[2][2] = (j[1][1] * j[0][0] - j[0][1] * j[1][0]) * s;
  } else {
    det = j[1][1] * j[0][0] - j[0][1] * j[1][0];
    const double s = std::fabs(det) > 1e-40 ? 1.0 / det : 0.0;
    r.jinv[0][0] = j[1][1] * s;
    r.jinv[1][1] = j[0][0] * s;
    r.jinv[0][1] = (0.0 - j[0][1]) * s;
    r.jinv[1][0] = (0.0 - j[1][0]) * s;
  }
  r.det = std::fabs(det) > 1e-40 ? det : 0.0;
  for (int k = 0; k < t.nnode; ++k)
    for (int i = 0; i < n; ++i) {
      double sum = 0.0;
      for (int m = 0; m < n; ++m) sum += r.jinv[i][m] * t.dnat[m + k * n];
      r.dglob[k][i] = sum;
    }
  for (int c = 0; c < 3; ++c) {
    double sum = 0.0;
    for (int k = 0; k < t.nnode; ++k) sum += r.coor[k][c] * t.shp[k];
    r.pos[c] = sum;
  }
}

}  // namespace zunvek::bench
