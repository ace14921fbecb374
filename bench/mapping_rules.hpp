// The integration rules of the mapping benchmarks, taken from the library's
// own element routines: the 27 Gauss points of ebhe20 and the 4-point rule
// of ebte10, each point's derivative and shape-function tables as a host
// gets them (options 2 and 1), and the block arrays of one block.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

#include "bench/mapping_reference.hpp"
#include "catalogue/element_catalogue.hpp"
#include "zunvek_elem.h"

namespace zunvek::bench {

using zunvek::catalogue::ElementRoutine;

struct Rule {
  int ndim;
  int nnode;
  std::vector<Table> points;  // the tables at every point of the rule
};

// The routine's table (nodes, derivatives with ldres = ndim, values with
// ldres = 1) at its built-in point ipt.
inline Table table_at(ElementRoutine routine, int ndim, int nnode, int ipt) {
  Table t{ndim, nnode, std::vector<double>(static_cast<std::size_t>(ndim) * nnode),
          std::vector<double>(static_cast<std::size_t>(ndim) * nnode),
          std::vector<double>(static_cast<std::size_t>(nnode))};
  double xi[3] = {0, 0, 0}, wgt = 0.0;
  auto ask = [&](int option, int ldres, int point, double *res) {
    int iopt = option, iface = 0, at = point;
    routine(&iopt, &iface, &nnode, &ldres, &at, xi, &wgt, res, nullptr);
  };
  ask(EBOPT_NODES, ndim, 0, t.nodes.data());
  ask(EBOPT_DERIV, ndim, ipt, t.dnat.data());
  ask(EBOPT_SHAPE, 1, 0, t.shp.data());  // at the xi the point lookup left
  // The reference's mesh maps natural coordinates from [-1, 1]; tetrahedra
  // have theirs in [0, 1].
  if (routine == ebte10)
    for (double &x : t.nodes) x = 2.0 * x - 1.0;
  return t;
}

inline const Rule &rule(int kind) {
  static const Rule rules[2] = {
      [] {
        Rule r{3, 20, {}};
        for (int ipt = 24; ipt <= 50; ++ipt) r.points.push_back(table_at(ebhe20, 3, 20, ipt));
        return r;
      }(),
      [] {
        Rule r{3, 10, {}};
        for (int ipt = 2; ipt <= 5; ++ipt) r.points.push_back(table_at(ebte10, 3, 10, ipt));
        return r;
      }()};
  return rules[kind];
}

// Additions and multiplications (and the one division) of ebudnx and ebux
// at one point for one element, nfun = nnode.
inline double flops_per_element_point(int ndim, int nnode) {
  const double assembly = 2.0 * nnode * ndim * ndim;
  const double inverse = ndim == 3 ? 9 + 5 + 1 + 3 + 6 * 4 : 0;
  const double derivatives = 1.0 * nnode * ndim * (2 * ndim - 1);
  const double position = 2.0 * 3 * nnode;
  return assembly + inverse + derivatives + position;
}

// Block arrays start on a cache line, as a host that cares for speed
// allocates them (with arrays that merely start on 16 bytes, the
// routines' figures are some 10 % lower).
template <typename T>
struct LineAligned {
  using value_type = T;
  LineAligned() = default;
  template <typename U>
  LineAligned(const LineAligned<U> &) {}
  T *allocate(std::size_t n) {
    return static_cast<T *>(::operator new(n * sizeof(T), std::align_val_t{64}));
  }
  void deallocate(T *p, std::size_t) { ::operator delete(p, std::align_val_t{64}); }
  bool operator==(const LineAligned &) const { return true; }
  bool operator!=(const LineAligned &) const { return false; }
};
using Array = std::vector<double, LineAligned<double>>;

inline Array aligned_copy(const std::vector<double> &values) {
  return Array(values.begin(), values.end());
}

struct BlockArrays {
  Array coor, dglob, jac, det, pos;
  BlockArrays(const Rule &r, int nel)
      : coor(aligned_copy(distorted_coordinates(r.points[0], nel))),
        dglob(static_cast<std::size_t>(nel) * r.ndim * r.nnode),
        jac(static_cast<std::size_t>(nel) * r.ndim * r.ndim),
        det(static_cast<std::size_t>(nel)),
        pos(static_cast<std::size_t>(nel) * 3) {}
};

inline constexpr int kHex20 = 0, kTet10 = 1;

}  // namespace zunvek::bench
