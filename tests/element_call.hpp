// One call of an element routine with every argument spelled out, for the
// suites that look at what a single call reads, writes and reports: the
// nine arguments as fields a test sets, and a canary result buffer (or the
// test's own buffer) so that entries written and entries left alone can be
// told apart exactly. With it, the check of a solid's built-in points.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <vector>

#include "tests/element_checks.hpp"
#include "tests/harness.hpp"

namespace zunvek::testing {

struct ElementCall {
  int iopt;
  int iface;
  int ncol;
  int ldres;
  int ipt = 0;
  std::array<double, 3> xi = {0.2, 0.3, 0.4};
  double wgt = -9.0;  // no routine's weight
  DoubleCanary res;

  ElementCall(int option, int selector, int columns, int leading,
              std::size_t size = 64)
      : iopt(option), iface(selector), ncol(columns), ldres(leading),
        res(size) {}

  ElementCall &at(double a, double b, double c) {
    xi = {a, b, c};
    return *this;
  }
  // Into res.
  int run(ElementRoutine routine, void *errctx = nullptr) {
    return run_into(routine, res.data(), errctx);
  }
  // Into the test's own buffer (an integer canary for the integer options).
  int run_into(ElementRoutine routine, void *buffer, void *errctx = nullptr) {
    return routine(&iopt, &iface, &ncol, &ldres, &ipt, xi.data(), &wgt,
                   static_cast<double *>(buffer), errctx);
  }
};

// One row of a solid's built-in point table: natural coordinates, weight.
struct StoredPoint {
  double xi, eta, zeta, wgt;
};

// Point numbers 1 .. rows.size() of a solid: option 1 copies each row bit
// for bit into xi and wgt, unreported, and evaluates the functions there.
inline void expect_stored_points(const ElementUnderTest &e,
                                 const std::vector<StoredPoint> &rows) {
  for (std::size_t k = 0; k < rows.size(); ++k) {
    RecordingHandler handler;
    ElementCall a(EBOPT_SHAPE, 0, e.nodes, 1);
    a.ipt = static_cast<int>(k + 1);
    ASSERT_EQ(a.run(e.routine, handler.context()), 0) << e.name << " point " << k + 1;
    EXPECT_TRUE(handler.reports().empty());
    const StoredPoint &row = rows[k];
    EXPECT_TRUE(same_bits(a.xi[0], row.xi) && same_bits(a.xi[1], row.eta) &&
                same_bits(a.xi[2], row.zeta))
        << e.name << " point " << k + 1 << ": " << a.xi[0] << " " << a.xi[1] << " "
        << a.xi[2];
    EXPECT_TRUE(same_bits(a.wgt, row.wgt)) << e.name << " point " << k + 1 << ": " << a.wgt;
    const auto at_point = shape_at(e, {row.xi, row.eta, row.zeta});
    for (int j = 0; j < e.nodes; ++j)
      EXPECT_TRUE(same_bits(a.res[static_cast<std::size_t>(j)], at_point[j]))
          << e.name << " point " << k + 1 << " N" << j + 1;
  }
}

// The integers an integer option wrote into res.
inline std::vector<int> ints_of(ElementCall &a, std::size_t n) {
  const int *p = reinterpret_cast<const int *>(a.res.data());
  return std::vector<int>(p, p + n);
}

// from, from + 1, ..., to - 1.
inline std::vector<std::size_t> range(std::size_t from, std::size_t to) {
  std::vector<std::size_t> out;
  for (std::size_t i = from; i < to; ++i) out.push_back(i);
  return out;
}

}  // namespace zunvek::testing
