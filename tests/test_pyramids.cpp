// The 5-node and 13-node pyramids: stored points, the rational functions
// and their derivatives, the apex values and the threshold around them,
// faces and edges through the lower routines, option 7, the integer options,
// and what is reported and written on bad arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/element_call.hpp"
#include "tests/element_checks.hpp"
#include "tests/harness.hpp"

namespace {

using namespace zunvek::testing;

const ElementUnderTest kPyramid5 = from_catalogue("ebpy5");
const ElementUnderTest kPyramid13 = from_catalogue("ebpy13");

// The pyramid suite's calls start at (0.1, 0.2, 0.4).
struct Args : ElementCall {
  Args(int option, int selector, int columns, int leading, std::size_t size = 64)
      : ElementCall(option, selector, columns, leading, size) {
    at(0.1, 0.2, 0.4);
  }
};

// Entries (row, col) of a result with leading dimension ld, 1-based.
std::size_t entry(int row, int col, int ld) {
  return static_cast<std::size_t>((row - 1) + (col - 1) * ld);
}

// ---------------------------------------------------------------------------
// Built-in points.

constexpr double kH1 = 0.1531754163448146;
constexpr double kH2 = 0.6372983346207416;

// Four points on the axes, counter-clockwise from +xi.
void on_axes(std::vector<StoredPoint> &rows, double c, double zeta, double w) {
  rows.insert(rows.end(), {{c, 0.0, zeta, w}, {0.0, c, zeta, w},
                           {-c, 0.0, zeta, w}, {0.0, -c, zeta, w}});
}
// Four points on the diagonals, counter-clockwise from (c, c).
void on_diagonals(std::vector<StoredPoint> &rows, double c, double zeta, double w) {
  rows.insert(rows.end(), {{c, c, zeta, w}, {-c, c, zeta, w},
                           {-c, -c, zeta, w}, {c, -c, zeta, w}});
}

std::vector<StoredPoint> pyramid5_points() {
  std::vector<StoredPoint> rows = {{0.0, 0.0, 0.2, 0.6666666666666666}};
  on_axes(rows, 0.5, kH1, 0.13333333333333333);
  rows.push_back({0.0, 0.0, kH2, 0.13333333333333333});
  rows.push_back({0.0, 0.0, 0.0, 0.0});
  on_diagonals(rows, 0.353553, 0.0, 0.0);
  return rows;
}

// The single-precision constants are the double widenings of floats.
std::vector<StoredPoint> pyramid13_points() {
  std::vector<StoredPoint> rows = {{0.0, 0.0, double(0.2f), 0.6666666666666667},
                                   {0.0, 0.0, 0.5, 0.0492545926875}};
  on_diagonals(rows, 0.21210449934005737, 0.5, 0.031210562625);
  rows.push_back({0.0, 0.0, 0.0757909945, 0.10663554072380066});
  rows.push_back({0.0, 0.0, 0.9242089986801147, 0.000717128199427353});
  on_axes(rows, 0.5394929051399231, 0.1735917627811432, 0.0816994048010844);
  on_axes(rows, 0.11332356184720993, 0.8264082074165344, 0.00360485542649141);
  on_diagonals(rows, 0.5826405882835388, -0.0532064445, 0.00895818150158456);
  on_axes(rows, 0.5532064437866211, 0.5, 0.002018983875);
  // above the apex: counter-clockwise from (-c, -c)
  const double c6 = 0.0294341479863316, z6 = 1.053206443786621, w6 = 2.28623736519039e-05;
  rows.insert(rows.end(), {{-c6, -c6, z6, w6}, {c6, -c6, z6, w6},
                           {c6, c6, z6, w6}, {-c6, c6, z6, w6}});
  on_axes(rows, 0.5, kH1, 0.0);
  rows.push_back({0.0, 0.0, kH2, 0.0});
  return rows;
}

TEST(Pyramids, EveryStoredPointExactly) {
  EXPECT_EQ(0.20000000298023224, double(0.2f));
  expect_stored_points(kPyramid5, pyramid5_points());
  expect_stored_points(kPyramid13, pyramid13_points());
}

// Over the reference pyramid, the integral of xi^a eta^b zeta^c is
// 4 a! b! c! / (a + b + c + 3)! for even a and b, and 0 otherwise. Each rule
// integrates the monomials up to its degree, to the accuracy of its stored
// digits (single precision for the 27-point rule).
TEST(Pyramids, RulesIntegrateTheirMonomials) {
  struct Rule {
    const ElementUnderTest *element;
    int first, last;
    int degree;
    double tol;
  };
  const Rule rules[] = {
      {&kPyramid5, 1, 1, 0, 1e-16},
      {&kPyramid5, 2, 6, 2, 1e-15},
      {&kPyramid13, 2, 28, 3, 2e-7},
  };
  auto factorial = [](int n) { double f = 1; for (int i = 2; i <= n; ++i) f *= i; return f; };
  for (const Rule &rule : rules) {
    for (int a = 0; a <= rule.degree; ++a)
      for (int b = 0; a + b <= rule.degree; ++b)
        for (int c = 0; a + b + c <= rule.degree; ++c) {
          double sum = 0.0;
          for (int p = rule.first; p <= rule.last; ++p) {
            Args args(EBOPT_SHAPE, 0, rule.element->nodes, 1);
            args.ipt = p;
            args.run(rule.element->routine);
            sum += args.wgt * std::pow(args.xi[0], a) * std::pow(args.xi[1], b) *
                   std::pow(args.xi[2], c);
          }
          const double exact = (a % 2 == 0 && b % 2 == 0)
                                   ? 4 * factorial(a) * factorial(b) * factorial(c) /
                                         factorial(a + b + c + 3)
                                   : 0.0;
          EXPECT_NEAR(sum, exact, rule.tol) << rule.element->name << " rows " << rule.first
                                            << ".." << rule.last << " monomial " << a << b << c;
        }
  }
}

// ---------------------------------------------------------------------------
// The element's functions away from the apex.

// Inside, near the apex, below the base and above the apex (the
// quadratic rule's rows 17-20 and 25-28 lie there).
const std::vector<std::vector<double>> kPoints = {
    {0.1, 0.2, 0.4},      {0.0, 0.0, 0.5},   {-0.3, 0.25, 0.15}, {0.02, -0.01, 0.97},
    {0.58, -0.58, -0.05}, {-0.03, 0.03, 1.05}, {0.35, 0.35, 0.0}};

TEST(Pyramids, PartitionOfUnityDerivativesAndKronecker) {
  for (const ElementUnderTest *e : {&kPyramid5, &kPyramid13}) {
    for (const auto &p : kPoints) {
      expect_partition_of_unity(*e, p, 2e-14);
      expect_derivatives_of_values(*e, p, 2e-7);
    }
    expect_kronecker_at_nodes(*e);
  }
}

struct ValuesCase {
  const ElementUnderTest *element;
  std::vector<double> at;
  std::vector<double> values;
};

const ValuesCase kValueCases[] = {
    {&kPyramid5, {0.1, 0.2, 0.4}, {3.0 / 16, 21.0 / 80, 7.0 / 80, 1.0 / 16, 0.4}},
    {&kPyramid5, {0.0, 0.0, 0.5}, {0.125, 0.125, 0.125, 0.125, 0.5}},
    {&kPyramid13, {0.0, 0.0, 0.5},
     {-0.125, -0.125, -0.125, -0.125, 0.0, 0.125, 0.125, 0.125, 0.125, 0.25, 0.25, 0.25,
      0.25}},
    {&kPyramid13, {0.1, 0.2, 0.4},
     {-0.15, -63.0 / 400, -0.105, -7.0 / 80, -0.08, 21.0 / 80, 63.0 / 400, 7.0 / 80,
      9.0 / 80, 0.3, 0.42, 0.14, 0.1}},
};

// Option 1 (and 7 of the linear pyramid) writes row 1 of the nodal columns
// and nothing else.
TEST(Pyramids, StatedValuesWriteRowOneOnly) {
  for (const ValuesCase &v : kValueCases) {
    for (int option : {EBOPT_SHAPE, EBOPT_LOWER}) {
      if (option == EBOPT_LOWER && v.element == &kPyramid13) continue;
      Args a(option, 0, v.element->nodes, 2);
      a.at(v.at[0], v.at[1], v.at[2]);
      ASSERT_EQ(a.run(v.element->routine), 0);
      std::vector<std::size_t> expected_written;
      for (std::size_t j = 0; j < v.values.size(); ++j) {
        EXPECT_NEAR(a.res[2 * j], v.values[j], 1e-16)
            << v.element->name << " column " << j + 1;
        expected_written.push_back(2 * j);
      }
      EXPECT_EQ(a.res.written(), expected_written) << v.element->name;
    }
  }
}

// At (0, 0, 0.5) every factor is -0.5 and q is 0.5: the derivatives come
// out exactly.
TEST(Pyramids, StatedDerivativesAtHalfHeight) {
  const double linear[3][5] = {{0.5, 0, -0.5, 0, 0},
                               {0, 0.5, 0, -0.5, 0},
                               {-0.25, -0.25, -0.25, -0.25, 1}};
  Args a(EBOPT_DERIV, 0, 5, 4);
  a.at(0.0, 0.0, 0.5);
  ASSERT_EQ(a.run(ebpy5), 0);
  std::vector<std::size_t> written;
  for (int j = 1; j <= 5; ++j)
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(a.res[entry(k, j, 4)], linear[k - 1][j - 1]) << k << "," << j;
      written.push_back(entry(k, j, 4));
    }
  EXPECT_EQ(a.res.written(), written);

  // ebpy13: N1 = C D (xi - 1/2)/(2q), N6 = -C D B/(2q), N10 = zeta C D/q
  // and their rotations; N5' = 4 zeta - 1 = 1.
  const double quadratic[3][13] = {
      {-0.25, 0, 0.25, 0, 0, 0.25, -0.25, -0.25, 0.25, 1, 0, -1, 0},
      {0, -0.25, 0, 0.25, 0, 0.25, 0.25, -0.25, -0.25, 0, 1, 0, -1},
      {0.25, 0.25, 0.25, 0.25, 1, -0.5, -0.5, -0.5, -0.5, 0, 0, 0, 0}};
  Args b(EBOPT_DERIV, 0, 13, 3);
  b.at(0.0, 0.0, 0.5);
  ASSERT_EQ(b.run(ebpy13), 0);
  EXPECT_EQ(b.res.written(), range(0, 39));
  for (int j = 1; j <= 13; ++j)
    for (int k = 1; k <= 3; ++k)
      EXPECT_EQ(b.res[entry(k, j, 3)], quadratic[k - 1][j - 1]) << k << "," << j;
}

// The derivatives follow the documented order bit for bit: the product
// rule's terms in factor order, each left to right, divided by k q, and
// for zeta the quotient's term P / ((k q) q) added last.
TEST(Pyramids, DerivativesInTheDocumentedOperandOrder) {
  for (const auto &p : kPoints) {
    const double xi = p[0], eta = p[1], zeta = p[2];
    const double A = xi + eta + zeta - 1.0, B = xi - eta + zeta - 1.0;
    const double C = -xi + eta + zeta - 1.0, D = -xi - eta + zeta - 1.0;
    const double q = 1.0 - zeta;
    const double x = xi - 0.5;

    Args linear(EBOPT_DERIV, 0, 5, 3);
    linear.at(xi, eta, zeta);
    ASSERT_EQ(linear.run(ebpy5), 0);
    EXPECT_TRUE(same_bits(linear.res[entry(3, 1, 3)],
                          (1.0 * D + C * 1.0) / (4.0 * q) + C * D / ((4.0 * q) * q)));
    EXPECT_TRUE(same_bits(linear.res[entry(2, 3, 3)], (-1.0 * A + B * 1.0) / (4.0 * q)));

    Args quadratic(EBOPT_DERIV, 0, 13, 3);
    quadratic.at(xi, eta, zeta);
    ASSERT_EQ(quadratic.run(ebpy13), 0);
    EXPECT_TRUE(same_bits(quadratic.res[entry(1, 1, 3)],
                          (-1.0 * D * x + C * -1.0 * x + C * D * 1.0) / (2.0 * q)));
    EXPECT_TRUE(same_bits(quadratic.res[entry(3, 6, 3)],
                          -(1.0 * D * B + C * 1.0 * B + C * D * 1.0) / (2.0 * q) +
                              -(C * D * B) / ((2.0 * q) * q)));
    EXPECT_TRUE(same_bits(quadratic.res[entry(3, 10, 3)],
                          (1.0 * C * D + zeta * 1.0 * D + zeta * C * 1.0) / q +
                              zeta * C * D / (q * q)));
  }
}

// ---------------------------------------------------------------------------
// The apex.

// The values that replace the formulas within 1e-06 of zeta = 1 (ldres 4,
// so the rows that stay untouched show).
struct Apex {
  const ElementUnderTest *element;
  int option;
  std::vector<std::vector<double>> rows;  // rows 1.. of columns 1..nodes
  bool zeroes_first;                      // ncol x ldres zeroed before
};

const Apex kApex[] = {
    {&kPyramid5, EBOPT_SHAPE, {{0, 0, 0, 0, 1}}, false},
    {&kPyramid5, EBOPT_DERIV,
     {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {-0.25, -0.25, -0.25, -0.25, 1}}, false},
    {&kPyramid13, EBOPT_SHAPE, {{0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}}, true},
    {&kPyramid13, EBOPT_DERIV,
     {{-0.5, 0, 0.5, 0, 0, 0, 0, 0, 0, 2, 0, -2, 0},
      {0, -0.5, 0, 0.5, 0, 0, 0, 0, 0, 0, 2, 0, -2},
      {0.25, 0.25, 0.25, 0.25, 3, 0, 0, 0, 0, -1, -1, -1, -1}},
     true},
};

// Whatever xi and eta are, and on both sides of zeta = 1.
TEST(PyramidApex, FixedValuesWithinTheThreshold) {
  const std::vector<std::vector<double>> at = {
      {0.0, 0.0, 1.0}, {0.0, 0.0, 1.0 - 5e-7}, {0.0, 0.0, 1.0 + 5e-7}, {0.4, -0.3, 1.0},
      {0.0, 0.0, 1.0 - 9.9e-7}};
  const int ld = 4;
  for (const Apex &apex : kApex) {
    for (const auto &p : at) {
      Args a(apex.option, 0, apex.element->nodes, ld);
      a.at(p[0], p[1], p[2]);
      ASSERT_EQ(a.run(apex.element->routine), 0);
      std::vector<std::size_t> written;
      for (int j = 1; j <= apex.element->nodes; ++j)
        for (int k = 1; k <= ld; ++k) {
          const std::size_t i = entry(k, j, ld);
          if (apex.zeroes_first || k <= static_cast<int>(apex.rows.size())) written.push_back(i);
          if (k <= static_cast<int>(apex.rows.size())) {
            EXPECT_TRUE(same_bits(a.res[i], apex.rows[k - 1][j - 1]))
                << apex.element->name << " option " << apex.option << " zeta " << p[2]
                << " (" << k << ", " << j << ") = " << a.res[i];
          } else if (apex.zeroes_first) {
            EXPECT_TRUE(same_bits(a.res[i], 0.0));
          }
        }
      EXPECT_EQ(a.res.written(), written) << apex.element->name << " option " << apex.option;
    }
  }
}

// The quadratic pyramid zeroes ncol x ldres at the apex, whatever it holds.
TEST(PyramidApex, QuadraticValuesZeroTheWholeArray) {
  Args a(EBOPT_SHAPE, 0, 13, 3);
  a.at(0.0, 0.0, 1.0);
  ASSERT_EQ(a.run(ebpy13), 0);
  EXPECT_EQ(a.res.written(), range(0, 39));
  for (std::size_t i = 0; i < 39; ++i) EXPECT_EQ(a.res[i], i == 12 ? 1.0 : 0.0) << i;
}

// Just outside the threshold the formulas answer: along the axis the
// linear pyramid's N1 is q/4 and dN1/dxi is 1/2 there.
TEST(PyramidApex, FormulasJustOutside) {
  for (double zeta : {1.0 - 2e-6, 1.0 + 2e-6}) {
    const double q = 1.0 - zeta;
    Args values(EBOPT_SHAPE, 0, 5, 1);
    values.at(0.0, 0.0, zeta);
    ASSERT_EQ(values.run(ebpy5), 0);
    EXPECT_NEAR(values.res[0], q / 4, 1e-18) << zeta;
    EXPECT_EQ(values.res[4], zeta);

    Args slopes(EBOPT_DERIV, 0, 5, 3);
    slopes.at(0.0, 0.0, zeta);
    ASSERT_EQ(slopes.run(ebpy5), 0);
    EXPECT_NEAR(slopes.res[0], 0.5, 1e-15) << zeta;

    Args quadratic(EBOPT_SHAPE, 0, 13, 3);
    quadratic.at(0.0, 0.0, zeta);
    ASSERT_EQ(quadratic.run(ebpy13), 0);
    EXPECT_EQ(quadratic.res.written().size(), 13u) << "row 1 only, nothing zeroed";
    EXPECT_NEAR(quadratic.res[entry(1, 10, 3)], zeta * q, 1e-15);  // N10 = zeta q^2 / q
  }
}

// Along the axis the quadratic pyramid's apex values are the limits of its
// functions and derivatives; so are the linear pyramid's values and zeta
// derivatives. Its xi and eta derivatives tend to +-1/2 along the axis; the
// apex keeps them at 0.
TEST(PyramidApex, AgainstTheLimitAlongTheAxis) {
  const double zeta = 1.0 - 1e-5;
  for (const Apex &apex : kApex) {
    Args near(apex.option, 0, apex.element->nodes, 3);
    near.at(0.0, 0.0, zeta);
    ASSERT_EQ(near.run(apex.element->routine), 0);
    for (std::size_t k = 0; k < apex.rows.size(); ++k)
      for (int j = 1; j <= apex.element->nodes; ++j) {
        const double limit = near.res[entry(static_cast<int>(k) + 1, j, 3)];
        const double kept = apex.rows[k][j - 1];
        const bool linear_in_plane =
            apex.element == &kPyramid5 && apex.option == EBOPT_DERIV && k < 2;
        if (!linear_in_plane) {
          EXPECT_NEAR(kept, limit, 1e-4) << apex.element->name << " option " << apex.option
                                         << " (" << k + 1 << ", " << j << ")";
        } else {
          EXPECT_EQ(kept, 0.0);
          // dN1/dxi, dN2/deta -> 1/2; dN3/dxi, dN4/deta -> -1/2
          const int own = static_cast<int>(k) + 1;
          const double axis_limit = j == own ? 0.5 : j == own + 2 ? -0.5 : 0.0;
          EXPECT_NEAR(limit, axis_limit, 1e-4) << "(" << k + 1 << ", " << j << ")";
        }
      }
  }
}

// ---------------------------------------------------------------------------
// Node coordinates, faces and edges.

const double kNodes[13][3] = {
    {1, 0, 0},      {0, 1, 0},      {-1, 0, 0},     {0, -1, 0},   {0, 0, 1},
    {0.5, 0.5, 0},  {-0.5, 0.5, 0}, {-0.5, -0.5, 0}, {0.5, -0.5, 0}, {0.5, 0, 0.5},
    {0, 0.5, 0.5},  {-0.5, 0, 0.5}, {0, -0.5, 0.5},
};

TEST(Pyramids, NodeCoordinates) {
  for (const ElementUnderTest *e : {&kPyramid5, &kPyramid13}) {
    Args a(EBOPT_NODES, 0, e->nodes, 4);
    ASSERT_EQ(a.run(e->routine), 0);
    std::vector<std::size_t> written;
    for (int j = 1; j <= e->nodes; ++j)
      for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(a.res[entry(k, j, 4)], kNodes[j - 1][k - 1]) << e->name << " node " << j;
        written.push_back(entry(k, j, 4));
      }
    EXPECT_EQ(a.res.written(), written);
  }
}

TEST(PyramidFaces, StatedQuadraticTriangleFace) {
  Args a(EBOPT_SHAPE, 3, 13, 1);
  a.at(0.2, 0.3, 0.4);
  ASSERT_EQ(a.run(ebpy13), 0);
  std::vector<double> expected(13, 0.0);
  expected[1] = 0.0;     // node 2
  expected[2] = -0.12;   // node 3
  expected[4] = -0.12;   // node 5
  expected[6] = 0.4;     // node 7
  expected[11] = 0.24;   // node 12
  expected[10] = 0.6;    // node 11
  EXPECT_EQ(a.res.written(), range(0, 13));
  for (int j = 0; j < 13; ++j) EXPECT_NEAR(a.res[j], expected[j], 1e-16) << "node " << j + 1;
  EXPECT_EQ(a.xi[2], 0.4) << "a face reads only its own two coordinates";
}

// ---------------------------------------------------------------------------
// Option 7.

// At the apex the linear pyramid's fixed values: 0 at the base nodes, 1 at
// the apex, consecutively.
TEST(PyramidLower, QuadraticPyramidAtTheApexGivesTheLinearApexValues) {
  Args apex(EBOPT_LOWER, 0, 13, 3);
  apex.at(0.2, 0.1, 1.0);
  ASSERT_EQ(apex.run(ebpy13), 0);
  EXPECT_EQ(apex.res.written(), range(0, 5));
  for (std::size_t j = 0; j < 5; ++j) EXPECT_EQ(apex.res[j], j == 4 ? 1.0 : 0.0);
}

}  // namespace
