// The mapping as a host drives it over a mesh: shared nodes of a curved
// box, elements of one type, and per block the coordinates gathered from
// the node array into coor(nel, 3, nnode), then at every point of the rule
// the tables and ebudnx + ebux on the block.
//
// Two hosts do the same work on the same mesh:
//   PlainHost  gathers element by element (each element's 3 * nnode values
//              written to 3 * nnode columns nel apart) and asks the element
//              routine for dnat and shp at every point of every block;
//   TunedHost  gathers node by node (one node's three columns at a time,
//              the element index innermost) and asks the element routine
//              for the rule's tables once.
// With nel a power of two, the columns of coor are a multiple of 4 KiB
// apart: the plain gather's 3 * nnode columns per element then fall into
// the same few sets of the level-1 cache and evict one another before the
// next element writes its neighbouring entries (for 20-node hexahedra at
// nel 256, 60 lines in two sets of 12 ways).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "bench/mapping_rules.hpp"
#include "zunvek_elem.h"

namespace zunvek::bench {

// Natural coordinates (3, nnode) of the routine's nodes as it reports them.
inline std::vector<double> natural_nodes(ElementRoutine routine, int nnode) {
  std::vector<double> nodes(3 * static_cast<std::size_t>(nnode));
  int iopt = EBOPT_NODES, iface = 0, ldres = 3, ipt = 0;
  double xi[3] = {0, 0, 0}, wgt = 0.0;
  routine(&iopt, &iface, &nnode, &ldres, &ipt, xi, &wgt, nodes.data(), nullptr);
  return nodes;
}

// A curved box of n x n x n cells: the nodes of a lattice of half cells
// (corners, edge and face middles, centres), numbered x fastest, mapped
// through a smooth curving of space; 20-node hexahedra one per cell,
// 10-node tetrahedra six per cell (the cube split along its diagonal).
struct HostMesh {
  int nnode = 0;
  std::vector<double> coords;  // x, y, z per node
  std::vector<int> nodes;      // nnode per element
  std::size_t elements() const { return nodes.size() / static_cast<std::size_t>(nnode); }

  HostMesh(int kind, int n) {
    const int m = 2 * n + 1;  // lattice points per side
    const double h = 0.05;    // half a cell
    for (int k = 0; k < m; ++k)
      for (int j = 0; j < m; ++j)
        for (int i = 0; i < m; ++i) {
          const double x = h * i, y = h * j, z = h * k;
          coords.push_back(x + 0.05 * std::sin(3 * y));
          coords.push_back(y + 0.05 * std::sin(2 * x + z));
          coords.push_back(z + 0.03 * std::cos(x + y));
        }
    auto lattice = [m](int i, int j, int k) { return i + m * (j + m * k); };
    if (kind == kHex20) {
      nnode = 20;
      const std::vector<double> xi = natural_nodes(ebhe20, nnode);
      for (int ck = 0; ck < n; ++ck)
        for (int cj = 0; cj < n; ++cj)
          for (int ci = 0; ci < n; ++ci)
            for (int a = 0; a < nnode; ++a)
              nodes.push_back(lattice(2 * ci + 1 + static_cast<int>(xi[3 * a]),
                                      2 * cj + 1 + static_cast<int>(xi[3 * a + 1]),
                                      2 * ck + 1 + static_cast<int>(xi[3 * a + 2])));
    } else {
      nnode = 10;
      const std::vector<double> xi = natural_nodes(ebte10, nnode);
      const int axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
      for (int ck = 0; ck < n; ++ck)
        for (int cj = 0; cj < n; ++cj)
          for (int ci = 0; ci < n; ++ci)
            for (const auto &p : axes) {
              // Corners in half cells: 0, one axis, two axes, the far corner.
              std::array<std::array<int, 3>, 4> v{};
              v[1][p[0]] = 2;
              v[2][p[0]] = 2;
              v[2][p[1]] = 2;
              v[3] = {2, 2, 2};
              // Right-handed: positive volume of (v1 - v0, v2 - v0, v3 - v0).
              const int det = v[1][0] * (v[2][1] * v[3][2] - v[2][2] * v[3][1]) -
                              v[1][1] * (v[2][0] * v[3][2] - v[2][2] * v[3][0]) +
                              v[1][2] * (v[2][0] * v[3][1] - v[2][1] * v[3][0]);
              if (det < 0) std::swap(v[1], v[2]);
              for (int a = 0; a < nnode; ++a) {
                int q[3];
                for (int c = 0; c < 3; ++c)
                  q[c] = static_cast<int>(std::lround(v[0][c] + xi[3 * a] * (v[1][c] - v[0][c]) +
                                                      xi[3 * a + 1] * (v[2][c] - v[0][c]) +
                                                      xi[3 * a + 2] * (v[3][c] - v[0][c])));
                nodes.push_back(lattice(2 * ci + q[0], 2 * cj + q[1], 2 * ck + q[2]));
              }
            }
    }
  }
};

// The mesh's first blocks of nel elements (as many as it holds whole).
struct HostBlocks {
  const HostMesh &mesh;
  int nel, blocks;
  HostBlocks(const HostMesh &m, int nel_)
      : mesh(m), nel(nel_), blocks(static_cast<int>(m.elements() / static_cast<std::size_t>(nel_))) {}
  double elements() const { return static_cast<double>(nel) * blocks; }
  const int *nodes_of(int block) const {
    return &mesh.nodes[static_cast<std::size_t>(block) * nel * mesh.nnode];
  }
};

inline ElementRoutine routine_of(int kind) { return kind == kHex20 ? ebhe20 : ebte10; }

// The built-in points of the rules of mapping_rules.hpp.
inline std::vector<int> rule_point_numbers(int kind) {
  std::vector<int> points;
  for (int ipt = kind == kHex20 ? 24 : 2; ipt <= (kind == kHex20 ? 50 : 5); ++ipt)
    points.push_back(ipt);
  return points;
}

// What a host does differently from the plain loop.
struct HostTuning {
  bool node_gather = false;  // gather node by node, the element index innermost
  bool tables_once = false;  // ask the element routine for the rule's tables once
};

// Block arrays, each an allocation of its own starting on a cache line.
struct HostArrays {
  Array coor_, dglob_, jac_, det_, pos_;
  double *coor, *dglob, *jac, *det, *pos;
  HostArrays(std::size_t nel, int nnode)
      : coor_(nel * 3 * nnode), dglob_(nel * 3 * nnode), jac_(nel * 9), det_(nel), pos_(nel * 3),
        coor(coor_.data()), dglob(dglob_.data()), jac(jac_.data()), det(det_.data()),
        pos(pos_.data()) {}
};

struct HostLoop {
  HostBlocks b;
  int kind, ndim = 3, nnode;
  HostTuning tuning;
  std::vector<int> points;
  std::vector<Table> tables;  // dnat and shp of every point (tables_once)
  std::vector<double> weights;
  HostArrays a;
  std::vector<double> dnat, shp;
  double volume = 0.0;  // the sum of weight times determinant, so the work is used
  HostLoop(const HostMesh &m, int kind_, int nel, HostTuning t)
      : b(m, nel), kind(kind_), nnode(m.nnode), tuning(t), points(rule_point_numbers(kind_)),
        a(static_cast<std::size_t>(nel), m.nnode),
        dnat(3 * static_cast<std::size_t>(nnode)), shp(static_cast<std::size_t>(nnode)) {
    for (int ipt : points) {
      double wgt = 0.0;
      ask(ipt, wgt);
      tables.push_back(Table{3, nnode, {}, dnat, shp});
      weights.push_back(wgt);
    }
  }
  // dnat and shp at built-in point ipt, and its weight.
  void ask(int ipt, double &wgt) {
    const ElementRoutine routine = routine_of(kind);
    int iopt = EBOPT_DERIV, iface = 0, ldres = 3, at = ipt;
    double xi[3] = {0, 0, 0}, unused = 0.0;
    routine(&iopt, &iface, &nnode, &ldres, &at, xi, &wgt, dnat.data(), nullptr);
    iopt = EBOPT_SHAPE, ldres = 1, at = 0;
    routine(&iopt, &iface, &nnode, &ldres, &at, xi, &unused, shp.data(), nullptr);
  }
  void gather(int block) {
    const int *nodes = b.nodes_of(block);
    const std::size_t nel = static_cast<std::size_t>(b.nel), n = static_cast<std::size_t>(nnode);
    const double *coords = b.mesh.coords.data();
    if (tuning.node_gather) {
      for (std::size_t j = 0; j < n; ++j) {
        double *x = a.coor + 3 * nel * j, *y = x + nel, *z = y + nel;
        for (std::size_t e = 0; e < nel; ++e) {
          const double *p = coords + 3 * static_cast<std::size_t>(nodes[e * n + j]);
          x[e] = p[0];
          y[e] = p[1];
          z[e] = p[2];
        }
      }
    } else {
      for (std::size_t e = 0; e < nel; ++e)
        for (std::size_t j = 0; j < n; ++j) {
          const double *x = coords + 3 * static_cast<std::size_t>(nodes[e * n + j]);
          for (std::size_t c = 0; c < 3; ++c) a.coor[e + c * nel + j * 3 * nel] = x[c];
        }
    }
  }
  void run() {
    for (int block = 0; block < b.blocks; ++block) {
      gather(block);
      for (std::size_t q = 0; q < points.size(); ++q) {
        double wgt = weights[q];
        const double *d = tables[q].dnat.data(), *s = tables[q].shp.data();
        if (!tuning.tables_once) {
          ask(points[q], wgt);
          d = dnat.data();
          s = shp.data();
        }
        ebudnx(&b.nel, &ndim, &nnode, &nnode, a.coor, d, a.dglob, a.jac, a.det);
        ebux(&b.nel, &nnode, a.coor, s, a.pos);
        volume += wgt * a.det[0];
      }
    }
    __asm__ volatile("" : : "r"(a.dglob), "r"(a.pos) : "memory");
  }
};

}  // namespace zunvek::bench
