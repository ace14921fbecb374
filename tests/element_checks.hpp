// Generic checks of an element routine, shared by the element suites: the
// properties every element must have (partition of unity, derivatives that
// are the derivatives of the values, the Kronecker property at the nodes)
// and the consistency of its face and edge tables with its own formulas
// (the element's functions restricted to a face or edge are the lower
// routine's functions at the table's nodes, and zero elsewhere).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "catalogue/element_catalogue.hpp"
#include "tests/harness.hpp"

namespace zunvek::testing {

using zunvek::catalogue::ElementRoutine;

struct ElementUnderTest {
  const char *name;
  ElementRoutine routine;
  int dim;
  int nodes;
};

// The element as the catalogue lists it.
inline ElementUnderTest from_catalogue(const char *name) {
  const catalogue::Element &e = catalogue::entry(name);
  return {e.name, e.routine, e.dim, e.nodes};
}

// res of one call with leading dimension ldres and ncol columns (zeroed
// first, so unwritten entries read 0). Fails the test on a nonzero status.
inline std::vector<double> evaluate(ElementRoutine routine, int iopt, int iface,
                                    int ncol, int ldres, int ipt,
                                    std::vector<double> xi,
                                    double *wgt = nullptr) {
  std::vector<double> res(static_cast<std::size_t>(ncol * ldres) + 8, 0.0);
  xi.resize(3, 0.0);
  double w = 0.0;
  RecordingHandler handler;
  const int status = routine(&iopt, &iface, &ncol, &ldres, &ipt, xi.data(),
                             wgt ? wgt : &w, res.data(), handler.context());
  EXPECT_EQ(status, 0) << "option " << iopt << " face/edge " << iface;
  EXPECT_TRUE(handler.reports().empty());
  res.resize(static_cast<std::size_t>(ncol * ldres));
  return res;
}

inline std::vector<double> shape_at(const ElementUnderTest &e,
                                     const std::vector<double> &xi) {
  return evaluate(e.routine, EBOPT_SHAPE, 0, e.nodes, 1, 0, xi);
}

inline std::vector<double> derivatives_at(const ElementUnderTest &e,
                                          const std::vector<double> &xi) {
  return evaluate(e.routine, EBOPT_DERIV, 0, e.nodes, e.dim, 0, xi);
}

// Natural coordinates of the nodes, node after node (dim values each).
inline std::vector<double> node_coordinates(const ElementUnderTest &e) {
  return evaluate(e.routine, EBOPT_NODES, 0, e.nodes, e.dim, 0, {});
}

inline void expect_partition_of_unity(const ElementUnderTest &e,
                                      const std::vector<double> &xi,
                                      double tol = 1e-14) {
  const auto n = shape_at(e, xi);
  const auto d = derivatives_at(e, xi);
  double sum = 0.0;
  for (double v : n) sum += v;
  EXPECT_NEAR(sum, 1.0, tol) << e.name;
  for (int k = 0; k < e.dim; ++k) {
    double dsum = 0.0;
    for (int j = 0; j < e.nodes; ++j) dsum += d[k + j * e.dim];
    EXPECT_NEAR(dsum, 0.0, tol * 10) << e.name << " row " << k + 1;
  }
}

// Option 2 against central differences of option 1.
inline void expect_derivatives_of_values(const ElementUnderTest &e,
                                         const std::vector<double> &xi,
                                         double tol = 1e-7) {
  const auto d = derivatives_at(e, xi);
  const double h = 1e-6;
  for (int k = 0; k < e.dim; ++k) {
    auto lo = xi, hi = xi;
    lo[k] -= h;
    hi[k] += h;
    const auto nlo = shape_at(e, lo);
    const auto nhi = shape_at(e, hi);
    for (int j = 0; j < e.nodes; ++j) {
      EXPECT_NEAR(d[k + j * e.dim], (nhi[j] - nlo[j]) / (2 * h), tol)
          << e.name << " dN" << j + 1 << "/dxi" << k + 1;
    }
  }
}

inline void expect_kronecker_at_nodes(const ElementUnderTest &e,
                                      double tol = 1e-15) {
  const auto x = node_coordinates(e);
  for (int m = 0; m < e.nodes; ++m) {
    std::vector<double> at(x.begin() + m * e.dim, x.begin() + (m + 1) * e.dim);
    const auto n = shape_at(e, at);
    for (int j = 0; j < e.nodes; ++j) {
      EXPECT_NEAR(n[j], j == m ? 1.0 : 0.0, tol)
          << e.name << " N" << j + 1 << " at node " << m + 1;
    }
  }
}

// A point of the lower element mapped into the element's natural space
// through the nodes `nodes` (1-based): sum_k lower_k * X(nodes[k]).
inline std::vector<double> map_through(const std::vector<double> &lower_values,
                                       const std::vector<int> &nodes,
                                       const std::vector<double> &node_xi,
                                       int dim) {
  std::vector<double> p(static_cast<std::size_t>(dim), 0.0);
  for (std::size_t k = 0; k < nodes.size(); ++k)
    for (int c = 0; c < dim; ++c)
      p[c] += lower_values[k] * node_xi[(nodes[k] - 1) * dim + c];
  return p;
}

// The element restricted to a face or an edge is the lower routine there:
// at a point of the lower element, mapped through the table's nodes, the
// element's functions equal the lower functions at those nodes and vanish
// at every other node.
inline void expect_restriction_is_lower(const ElementUnderTest &e,
                                        const ElementUnderTest &lower,
                                        const std::vector<int> &nodes,
                                        const std::vector<double> &lower_xi,
                                        double tol = 1e-14) {
  const auto node_xi = node_coordinates(e);
  const auto lower_values = shape_at(lower, lower_xi);
  ASSERT_EQ(static_cast<int>(nodes.size()), lower.nodes);
  const auto p = map_through(lower_values, nodes, node_xi, e.dim);
  const auto values = shape_at(e, p);
  std::vector<double> expected(static_cast<std::size_t>(e.nodes), 0.0);
  for (std::size_t k = 0; k < nodes.size(); ++k)
    expected[nodes[k] - 1] = lower_values[k];
  for (int j = 0; j < e.nodes; ++j)
    EXPECT_NEAR(values[j], expected[j], tol)
        << e.name << " on " << lower.name << ", node " << j + 1;
}

// Options 1 and 2 on face or edge `selector` (the routine's own iface value)
// place the lower routine's rows at the table's columns, bit for bit, with
// every other entry of ncol x ldres zero.
inline void expect_delegation(const ElementUnderTest &e, int selector,
                              const ElementUnderTest &lower, int lower_iface,
                              const std::vector<int> &nodes,
                              const std::vector<double> &lower_xi, int ncol,
                              int ldres) {
  for (int option : {EBOPT_SHAPE, EBOPT_DERIV}) {
    const auto res = evaluate(e.routine, option, selector, ncol, ldres, 0, lower_xi);
    const int lower_ld = 2;
    const auto low = evaluate(lower.routine, option, lower_iface, lower.nodes,
                              lower_ld, 0, lower_xi);
    const int rows = (option == EBOPT_DERIV && lower.dim == 2) ? 2 : 1;
    std::vector<double> expected(static_cast<std::size_t>(ncol * ldres), 0.0);
    for (std::size_t k = 0; k < nodes.size(); ++k)
      for (int r = 0; r < rows; ++r)
        expected[r + (nodes[k] - 1) * ldres] = low[r + k * lower_ld];
    for (int i = 0; i < ncol * ldres; ++i)
      EXPECT_TRUE(same_bits(res[i], expected[i]))
          << e.name << " option " << option << " selector " << selector
          << " entry " << i << ": " << res[i] << " vs " << expected[i];
  }
}

}  // namespace zunvek::testing
