// One call of an element routine with every argument spelled out, for the
// suites that look at what a single call reads, writes and reports: the
// nine arguments as fields a test sets, and a canary result buffer (or the
// test's own buffer) so that entries written and entries left alone can be
// told apart exactly.
#pragma once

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
