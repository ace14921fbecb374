// Geometric mapping of a block at one integration point: ebudnx followed by
// ebux, against a straightforward per-element reference doing the same work
// (Jacobian, inverse, determinant, global derivatives, position) in plain
// nested loops over an array of elements whose data are contiguous per
// element. Both run on the same distorted meshes, so the ratio of their
// element rates shows in one run.
//
// The derivative tables are built here from the standard shape functions
// (20-node hexahedron, 10-node tetrahedron, 4-node quadrilateral), at the
// first point of each element's usual Gauss rule.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "zunvek_elem.h"

namespace {

struct Table {
  int ndim;
  int nnode;
  std::vector<double> nodes;  // (ndim, nnode) natural coordinates
  std::vector<double> dnat;   // (ndim, nnode) at the point
  std::vector<double> shp;    // (nnode) at the point
};

// 20-node hexahedron: corners first (bottom face, then top), then the
// twelve edge midpoints; serendipity functions.
Table hex20_table() {
  const double corners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  const double edges[12][3] = {{0, -1, -1}, {1, 0, -1}, {0, 1, -1}, {-1, 0, -1},
                               {-1, -1, 0}, {1, -1, 0}, {1, 1, 0},  {-1, 1, 0},
                               {0, -1, 1},  {1, 0, 1},  {0, 1, 1},  {-1, 0, 1}};
  const double g = 0.5773502691896258;
  const double p[3] = {-g, -g, -g};
  Table t{3, 20, {}, {}, {}};
  auto add = [&](const double n[3]) {
    for (int i = 0; i < 3; ++i) t.nodes.push_back(n[i]);
  };
  for (const auto &n : corners) {
    add(n);
    const double a = 1 + p[0] * n[0], b = 1 + p[1] * n[1], c = 1 + p[2] * n[2];
    const double s = p[0] * n[0] + p[1] * n[1] + p[2] * n[2] - 2;
    t.shp.push_back(0.125 * a * b * c * s);
    t.dnat.push_back(0.125 * n[0] * b * c * (s + a));
    t.dnat.push_back(0.125 * n[1] * a * c * (s + b));
    t.dnat.push_back(0.125 * n[2] * a * b * (s + c));
  }
  for (const auto &n : edges) {
    add(n);
    int zero = 0;
    while (n[zero] != 0) ++zero;
    const int u = (zero + 1) % 3, v = (zero + 2) % 3;
    const double q = 1 - p[zero] * p[zero];
    const double a = 1 + p[u] * n[u], b = 1 + p[v] * n[v];
    double d[3];
    d[zero] = -2 * p[zero] * 0.25 * a * b;
    d[u] = 0.25 * q * n[u] * b;
    d[v] = 0.25 * q * a * n[v];
    t.shp.push_back(0.25 * q * a * b);
    for (double x : d) t.dnat.push_back(x);
  }
  return t;
}

// 10-node tetrahedron in volume coordinates L1 = 1 - xi - eta - zeta,
// L2 = xi, L3 = eta, L4 = zeta: corners, then the edge midpoints 1-2, 2-3,
// 3-1, 1-4, 2-4, 3-4.
Table tet10_table() {
  const double a = 0.1381966011250105;
  const double p[3] = {a, a, a};
  const double corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const int edges[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
  const double L[4] = {1 - p[0] - p[1] - p[2], p[0], p[1], p[2]};
  // dL_m / dxi_i
  const double dL[4][3] = {{-1, -1, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Table t{3, 10, {}, {}, {}};
  for (int m = 0; m < 4; ++m) {
    for (int i = 0; i < 3; ++i) t.nodes.push_back(corners[m][i]);
    t.shp.push_back(L[m] * (2 * L[m] - 1));
    for (int i = 0; i < 3; ++i) t.dnat.push_back((4 * L[m] - 1) * dL[m][i]);
  }
  for (const auto &e : edges) {
    for (int i = 0; i < 3; ++i) t.nodes.push_back(0.5 * (corners[e[0]][i] + corners[e[1]][i]));
    t.shp.push_back(4 * L[e[0]] * L[e[1]]);
    for (int i = 0; i < 3; ++i)
      t.dnat.push_back(4 * (dL[e[0]][i] * L[e[1]] + L[e[0]] * dL[e[1]][i]));
  }
  return t;
}

Table quad4_table() {
  const double g = 0.5773502691896258;
  const double p[2] = {-g, -g};
  const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  Table t{2, 4, {}, {}, {}};
  for (const auto &n : corners) {
    t.nodes.push_back(n[0]);
    t.nodes.push_back(n[1]);
    const double a = 1 + p[0] * n[0], b = 1 + p[1] * n[1];
    t.shp.push_back(0.25 * a * b);
    t.dnat.push_back(0.25 * n[0] * b);
    t.dnat.push_back(0.25 * a * n[1]);
  }
  return t;
}

const Table &table(int kind) {
  static const Table tables[3] = {hex20_table(), tet10_table(), quad4_table()};
  return tables[kind];
}

// A distorted mesh: element e sits in a 16 x 16 x n grid of cells of size
// h, its nodes mapped through a smooth curving of space plus a random shift
// of every node (2D elements get z = 0). Returns coor(nel, 3, nnode).
std::vector<double> distorted_coordinates(const Table &t, int nel) {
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

void block_routines(benchmark::State &state, int kind) {
  const Table &t = table(kind);
  const int nel = static_cast<int>(state.range(0));
  const int ndim = t.ndim, nnode = t.nnode, nfun = t.nnode;
  const std::vector<double> coor = distorted_coordinates(t, nel);
  std::vector<double> dglob(static_cast<std::size_t>(nel) * ndim * nfun);
  std::vector<double> jac(static_cast<std::size_t>(nel) * ndim * ndim);
  std::vector<double> det(static_cast<std::size_t>(nel)), pos(static_cast<std::size_t>(nel) * 3);
  for (auto _ : state) {
    ebudnx(&nel, &ndim, &nnode, &nfun, coor.data(), t.dnat.data(), dglob.data(),
           jac.data(), det.data());
    ebux(&nel, &nnode, coor.data(), t.shp.data(), pos.data());
    benchmark::DoNotOptimize(dglob.data());
    benchmark::DoNotOptimize(pos.data());
    benchmark::ClobberMemory();
  }
  state.counters["elements/s"] =
      benchmark::Counter(static_cast<double>(nel), benchmark::Counter::kIsIterationInvariantRate);
}

// The reference's per-element record: inputs and outputs contiguous.
struct ElementRecord {
  double coor[20][3];
  double jinv[3][3];
  double det;
  double dglob[20][3];
  double pos[3];
};

void reference_element(ElementRecord &r, const Table &t) {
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

void per_element_reference(benchmark::State &state, int kind) {
  const Table &t = table(kind);
  const int nel = static_cast<int>(state.range(0));
  const std::vector<double> coor = distorted_coordinates(t, nel);
  std::vector<ElementRecord> elements(static_cast<std::size_t>(nel));
  for (int e = 0; e < nel; ++e)
    for (int k = 0; k < t.nnode; ++k)
      for (int c = 0; c < 3; ++c)
        elements[e].coor[k][c] =
            coor[e + static_cast<std::size_t>(c) * nel + static_cast<std::size_t>(k) * 3 * nel];
  // Same work, same answers: the reference must agree with the routines.
  {
    const int ndim = t.ndim, nnode = t.nnode;
    std::vector<double> dglob(static_cast<std::size_t>(nel) * ndim * nnode);
    std::vector<double> jac(static_cast<std::size_t>(nel) * ndim * ndim);
    std::vector<double> det(static_cast<std::size_t>(nel)), pos(static_cast<std::size_t>(nel) * 3);
    ebudnx(&nel, &ndim, &nnode, &nnode, coor.data(), t.dnat.data(), dglob.data(), jac.data(),
           det.data());
    ebux(&nel, &nnode, coor.data(), t.shp.data(), pos.data());
    for (int e = 0; e < nel; ++e) {
      reference_element(elements[e], t);
      const double d = elements[e].dglob[nnode - 1][ndim - 1];
      const double b = dglob[e + static_cast<std::size_t>(ndim - 1) * nel +
                             static_cast<std::size_t>(nnode - 1) * ndim * nel];
      if (!(det[e] > 0.0) || std::fabs(elements[e].det - det[e]) > 1e-12 * det[e] ||
          std::fabs(d - b) > 1e-9 * (1.0 + std::fabs(b)) ||
          std::fabs(elements[e].pos[1] - pos[e + nel]) > 1e-12) {
        state.SkipWithError("reference and block routines disagree");
        return;
      }
    }
  }
  for (auto _ : state) {
    for (ElementRecord &r : elements) reference_element(r, t);
    benchmark::DoNotOptimize(elements.data());
    benchmark::ClobberMemory();
  }
  state.counters["elements/s"] =
      benchmark::Counter(static_cast<double>(nel), benchmark::Counter::kIsIterationInvariantRate);
}

void block_sizes(benchmark::internal::Benchmark *b) {
  for (int nel : {1, 16, 64, 256, 1024, 4096}) b->Arg(nel);
}

BENCHMARK_CAPTURE(block_routines, hex20, 0)->Apply(block_sizes);
BENCHMARK_CAPTURE(per_element_reference, hex20, 0)->Apply(block_sizes);
BENCHMARK_CAPTURE(block_routines, tet10, 1)->Apply(block_sizes);
BENCHMARK_CAPTURE(per_element_reference, tet10, 1)->Apply(block_sizes);
BENCHMARK_CAPTURE(block_routines, quad4_2d, 2)->Apply(block_sizes);
BENCHMARK_CAPTURE(per_element_reference, quad4_2d, 2)->Apply(block_sizes);

}  // namespace
