// Shared by the mapping suites: block arrays with 1-based accessors, calls
// of the mapping routines with plain values, and reference-element tables
// (node coordinates, natural derivatives and shape values at one point) that
// the affine-map and block tests take as data.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/element_catalogue.hpp"
#include "zunvek_elem.h"

namespace zunvek::testing {

// Offset of entry (i, j) of element e (all 1-based) in a block array
// (nel, rows, ...).
inline std::size_t block_at(int nel, int rows, int e, int i, int j) {
  return static_cast<std::size_t>((e - 1) + (i - 1) * nel + (j - 1) * rows * nel);
}

// Node coordinates of a block, coor(nel, 3, nnode), sized exactly.
struct Coordinates {
  int nel;
  int nnode;
  std::vector<double> values;

  Coordinates(int nel_, int nnode_)
      : nel(nel_), nnode(nnode_),
        values(static_cast<std::size_t>(nel_) * 3 * nnode_, 0.0) {}

  double &at(int e, int c, int k) { return values[block_at(nel, 3, e, c, k)]; }
  double at(int e, int c, int k) const { return values[block_at(nel, 3, e, c, k)]; }

  // Element e of this block as a block of one.
  Coordinates element(int e) const {
    Coordinates one(1, nnode);
    for (int k = 1; k <= nnode; ++k)
      for (int c = 1; c <= 3; ++c) one.at(1, c, k) = at(e, c, k);
    return one;
  }
};

// What ebudnx and ebux return for a block.
struct Mapped {
  std::vector<double> jac, det, dglob, pos;
};

// ebudnx and ebux on a block, with output arrays sized exactly.
inline Mapped map_block(const Coordinates &coor, int ndim, int nfun,
                        const std::vector<double> &dnat,
                        const std::vector<double> &shp) {
  const int nel = coor.nel;
  Mapped out;
  out.jac.assign(static_cast<std::size_t>(nel) * ndim * ndim, -7.0);
  out.det.assign(static_cast<std::size_t>(nel), -7.0);
  out.dglob.assign(static_cast<std::size_t>(nel) * ndim * nfun, -7.0);
  out.pos.assign(static_cast<std::size_t>(nel) * 3, -7.0);
  ebudnx(&nel, &ndim, &coor.nnode, &nfun, coor.values.data(), dnat.data(),
         out.dglob.data(), out.jac.data(), out.det.data());
  ebux(&nel, &coor.nnode, coor.values.data(), shp.data(), out.pos.data());
  return out;
}

// A reference element at one natural point, as an element routine answers
// it: options 3 (nodes), 2 (derivatives, leading dimension ndim) and 1
// (values, leading dimension 1).
struct ElementTable {
  std::string name;
  int ndim;
  int nnode;
  std::vector<double> nodes;  // (ndim, nnode)
  std::vector<double> dnat;   // (ndim, nnode)
  std::vector<double> shp;    // (nnode)

  double node(int i, int k) const { return nodes[(i - 1) + (k - 1) * ndim]; }
  double deriv(int i, int k) const { return dnat[(i - 1) + (k - 1) * ndim]; }
};

// How GoogleTest names a table as a test parameter: without this it dumps
// the object's bytes, unused string storage included (which valgrind then
// reports as uninitialised).
inline void PrintTo(const ElementTable &t, std::ostream *os) {
  *os << t.name << " (" << t.ndim << "D, " << t.nnode << " nodes)";
}

using zunvek::catalogue::ElementRoutine;

// The table of an element routine of the library at natural point xi.
inline ElementTable table_of(const std::string &name, ElementRoutine routine,
                             int ndim, int nnode, std::vector<double> xi) {
  ElementTable t{name, ndim, nnode,
                 std::vector<double>(static_cast<std::size_t>(ndim) * nnode),
                 std::vector<double>(static_cast<std::size_t>(ndim) * nnode),
                 std::vector<double>(static_cast<std::size_t>(nnode))};
  auto ask = [&](int option, int ldres, double *res) {
    int iopt = option, iface = 0, ipt = 0;
    double wgt = 0.0;
    routine(&iopt, &iface, &nnode, &ldres, &ipt, xi.data(), &wgt, res, nullptr);
  };
  ask(EBOPT_NODES, ndim, t.nodes.data());
  ask(EBOPT_DERIV, ndim, t.dnat.data());
  ask(EBOPT_SHAPE, 1, t.shp.data());
  return t;
}

// Tensor-product linear elements written out here, so that the mapping is
// tested on 2D and 3D tables whatever element routines exist. Node k has
// natural coordinates signs[k] (counter-clockwise, bottom face first).
inline ElementTable linear_tensor_table(const std::string &name, int ndim,
                                        const std::vector<double> &xi) {
  static const int kSigns[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                   {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  const int nnode = 1 << ndim;
  ElementTable t{name, ndim, nnode, {}, {}, {}};
  const double scale = 1.0 / nnode;
  for (int k = 0; k < nnode; ++k) {
    double value = scale;
    for (int i = 0; i < ndim; ++i) {
      t.nodes.push_back(kSigns[k][i]);
      value *= 1.0 + kSigns[k][i] * xi[i];
    }
    t.shp.push_back(value);
    for (int i = 0; i < ndim; ++i) {
      double d = scale * kSigns[k][i];
      for (int m = 0; m < ndim; ++m)
        if (m != i) d *= 1.0 + kSigns[k][m] * xi[m];
      t.dnat.push_back(d);
    }
  }
  return t;
}

inline ElementTable quad4_table(double xi, double eta) {
  return linear_tensor_table("bilinear quadrilateral", 2, {xi, eta});
}
inline ElementTable hex8_table(double xi, double eta, double zeta) {
  return linear_tensor_table("trilinear hexahedron", 3, {xi, eta, zeta});
}

// Every table the mapping suites run on: every element routine of the
// catalogue at a point inside it, then two tables built by hand.
inline std::vector<ElementTable> mapping_tables() {
  std::vector<ElementTable> tables;
  for (const catalogue::Element &e : catalogue::elements()) {
    // One point per shape; the two bars at points of their own.
    std::vector<double> xi;
    if (e.routine == ebba2) xi = {0.25};
    else if (e.routine == ebba3) xi = {-0.375};
    else if (e.linear == ebtr3) xi = {0.2, 0.3};
    else if (e.linear == ebqu4) xi = {0.3, -0.7};
    else if (e.linear == ebte4) xi = {0.2, 0.15, 0.3};
    else if (e.linear == ebwe6) xi = {0.2, 0.3, -0.4};
    else if (e.linear == ebpy5) xi = {0.1, 0.2, 0.3};
    else xi = {0.3, -0.7, 0.45};
    tables.push_back(table_of(e.name, e.routine, e.dim, e.nodes, xi));
  }
  tables.push_back(quad4_table(0.25, -0.5));
  tables.push_back(hex8_table(0.25, -0.5, 0.75));
  return tables;
}

}  // namespace zunvek::testing
