// The 6-node and 15-node wedges: stored points, the element's functions and
// their derivatives, the extra functions of the linear wedge, the Gauss-point
// interpolation of the quadratic one, faces and edges through the lower
// routines, the integer options, and what is reported and written on bad
// arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/element_call.hpp"
#include "tests/element_checks.hpp"
#include "tests/harness.hpp"

namespace {

using namespace zunvek::testing;

const ElementUnderTest kWedge6 = from_catalogue("ebwe6");
const ElementUnderTest kWedge15 = from_catalogue("ebwe15");

using Args = ElementCall;

// ---------------------------------------------------------------------------
// Built-in points.

constexpr double kThird = 0.3333333333333333;
constexpr double kSixth = 0.16666666666666666;
constexpr double kTwoThirds = 0.6666666666666666;
constexpr double kG = 0.5773502691896257;  // not the bars' ...258

const StoredPoint kWedge6Points[] = {
    {kThird, kThird, 0.0, 1.0},        {kThird, kThird, kG, 0.5},
    {kThird, kThird, -kG, 0.5},        {kSixth, kSixth, -kG, kSixth},
    {kTwoThirds, kSixth, -kG, kSixth}, {kSixth, kTwoThirds, -kG, kSixth},
    {kSixth, kSixth, kG, kSixth},      {kTwoThirds, kSixth, kG, kSixth},
    {kSixth, kTwoThirds, kG, kSixth},  {0.345, 0.31, -0.1, 0.0},
    {0.345, 0.345, -0.1, 0.0},         {0.31, 0.345, -0.1, 0.0},
    {0.345, 0.31, 0.1, 0.0},           {0.345, 0.345, 0.1, 0.0},
    {0.31, 0.345, 0.1, 0.0},
};

// The quadratic wedge's table as the product rules it is made of: a
// triangle rule crossed with a Gauss rule along the axis.
std::vector<StoredPoint> wedge15_points() {
  struct Pair {
    double xi, eta;
  };
  std::vector<StoredPoint> rows = {{kThird, kThird, 0.0, 1.0}};
  const Pair low[] = {{kSixth, kSixth}, {kTwoThirds, kSixth}, {kSixth, kTwoThirds}};
  for (double zeta : {-kG, kG})  // the axis slowest here
    for (const Pair &p : low) rows.push_back({p.xi, p.eta, zeta, kSixth});
  const double a = 0.7745966692414834;
  auto cross = [&](const std::vector<Pair> &triangle, double w_end, double w_mid) {
    for (const Pair &p : triangle) {  // the triangle point slowest
      rows.push_back({p.xi, p.eta, -a, w_end});
      rows.push_back({p.xi, p.eta, 0.0, w_mid});
      rows.push_back({p.xi, p.eta, a, w_end});
    }
  };
  const double s6 = 0.1666666666666667, t3 = 0.6666666666666667;
  cross({{s6, s6}, {t3, s6}, {s6, t3}}, 0.09259259259259259, 0.14814814814814814);
  const double p = 0.445948490915965, q = 0.10810301816807;
  cross({{p, p}, {q, p}, {p, q}}, 0.062050441577225, 0.09928070652356);
  const double r = 0.091576213509771, s = 0.816847572980458;
  cross({{r, r}, {s, r}, {r, s}}, 0.0305421510153672, 0.0488674416245876);
  return rows;
}

TEST(Wedges, EveryStoredPointExactly) {
  expect_stored_points(kWedge6, std::vector<StoredPoint>(std::begin(kWedge6Points), std::end(kWedge6Points)));
  expect_stored_points(kWedge15, wedge15_points());
}

// Independently of the decimals above: each rule integrates over the
// reference wedge (volume 1/2 * 2 = 1) the monomials it is exact for, to
// the accuracy of its stored digits (the 15-digit weights of rows 17-34 sum
// to 1 - 4e-15).
TEST(Wedges, RulesIntegrateTheirMonomials) {
  struct Rule {
    const ElementUnderTest *element;
    int first, last;
    int triangle_degree, axis_degree;
  };
  const Rule rules[] = {
      {&kWedge6, 1, 1, 1, 1},  {&kWedge6, 2, 3, 1, 3},  {&kWedge6, 4, 9, 2, 3},
      {&kWedge15, 1, 1, 1, 1}, {&kWedge15, 2, 7, 2, 3}, {&kWedge15, 8, 16, 2, 5},
      {&kWedge15, 17, 34, 4, 5},
  };
  auto factorial = [](int n) { double f = 1; for (int i = 2; i <= n; ++i) f *= i; return f; };
  for (const Rule &rule : rules) {
    for (int i = 0; i <= rule.triangle_degree; ++i)
      for (int j = 0; i + j <= rule.triangle_degree; ++j)
        for (int k = 0; k <= rule.axis_degree; ++k) {
          double sum = 0.0;
          for (int p = rule.first; p <= rule.last; ++p) {
            Args a(EBOPT_SHAPE, 0, rule.element->nodes, 1);
            a.ipt = p;
            a.run(rule.element->routine);
            sum += a.wgt * std::pow(a.xi[0], i) * std::pow(a.xi[1], j) * std::pow(a.xi[2], k);
          }
          const double exact = factorial(i) * factorial(j) / factorial(i + j + 2) *
                               (k % 2 == 0 ? 2.0 / (k + 1) : 0.0);
          EXPECT_NEAR(sum, exact, 1e-14) << rule.element->name << " rows " << rule.first
                                         << ".." << rule.last << " monomial " << i << j << k;
        }
  }
}

// ---------------------------------------------------------------------------
// The element's functions.

const std::vector<std::vector<double>> kInteriorPoints = {
    {0.2, 0.3, 0.4}, {0.1, 0.7, -0.9}, {0.6, 0.05, 0.25}, {0.3333, 0.3333, 0.0}};

TEST(Wedges, PartitionOfUnityDerivativesAndKronecker) {
  for (const ElementUnderTest *e : {&kWedge6, &kWedge15}) {
    for (const auto &p : kInteriorPoints) {
      expect_partition_of_unity(*e, p);
      expect_derivatives_of_values(*e, p);
    }
    expect_kronecker_at_nodes(*e);
  }
}

TEST(Wedges, LinearWedgeExtraDerivativesAreThoseOfTheValues) {
  for (int ncol : {7, 8, 10}) {
    const ElementUnderTest extended{"ebwe6 with extras", ebwe6, 3, ncol};
    for (const auto &p : kInteriorPoints) expect_derivatives_of_values(extended, p);
  }
}

struct ValuesCase {
  const ElementUnderTest *element;
  int ncol;
  std::vector<double> at;
  std::vector<double> values;
};

const ValuesCase kValueCases[] = {
    {&kWedge6, 6, {0.2, 0.3, 0.4}, {0.15, 0.06, 0.09, 0.35, 0.14, 0.21}},
    {&kWedge6, 7, {0.2, 0.3, 0.4}, {0.15, 0.06, 0.09, 0.35, 0.14, 0.21, 0.84}},
    {&kWedge6, 8, {0.2, 0.3, 0.4}, {0.15, 0.06, 0.09, 0.35, 0.14, 0.21, 0.31, 0.84}},
    {&kWedge6, 9, {0.2, 0.3, 0.4}, {0.15, 0.06, 0.09, 0.35, 0.14, 0.21}},
    {&kWedge6, 10, {0.2, 0.3, 0.4},
     {0.15, 0.06, 0.09, 0.35, 0.14, 0.21, 0.096, 0.084, 0.0, 0.84}},
    {&kWedge6, 11, {0.2, 0.3, 0.4}, {0.15, 0.06, 0.09, 0.35, 0.14, 0.21}},
    {&kWedge15, 15, {0.2, 0.3, 0.4},
     {-0.21, -0.12, -0.162, -0.21, -0.168, -0.21, 0.12, 0.072, 0.18, 0.42, 0.168,
      0.252, 0.28, 0.168, 0.42}},
    {&kWedge15, 15, {1.0 / 3, 1.0 / 3, 0.0},
     {-2.0 / 9, -2.0 / 9, -2.0 / 9, -2.0 / 9, -2.0 / 9, -2.0 / 9, 2.0 / 9, 2.0 / 9,
      2.0 / 9, 1.0 / 3, 1.0 / 3, 1.0 / 3, 2.0 / 9, 2.0 / 9, 2.0 / 9}},
};

// Option 1 (and 7 of the linear wedge) writes row 1 of the nodal columns and
// of the extra columns that ncol selects, and nothing else.
TEST(Wedges, StatedValuesWriteRowOneOnly) {
  for (const ValuesCase &v : kValueCases) {
    for (int option : {EBOPT_SHAPE, EBOPT_LOWER}) {
      if (option == EBOPT_LOWER && v.element == &kWedge15) continue;
      Args a(option, 0, v.ncol, 2);
      a.at(v.at[0], v.at[1], v.at[2]);
      ASSERT_EQ(a.run(v.element->routine), 0);
      std::vector<std::size_t> expected_written;
      for (std::size_t j = 0; j < v.values.size(); ++j) {
        EXPECT_NEAR(a.res[2 * j], v.values[j], 4e-16)
            << v.element->name << " ncol " << v.ncol << " column " << j + 1;
        expected_written.push_back(2 * j);
      }
      EXPECT_EQ(a.res.written(), expected_written) << v.element->name << " ncol " << v.ncol;
    }
  }
}

// The triangle's quadratic bubble is formed from the area coordinates,
// L1 L2 + L2 L3 + L3 L1: at (0.2, 0.3) that gives 0.31 exactly, where the
// expanded xi + eta - xi^2 - xi eta - eta^2 comes out one unit lower.
TEST(Wedges, TriangleBubbleFromAreaCoordinates) {
  Args a(EBOPT_SHAPE, 0, 8, 1);
  ASSERT_EQ(a.run(ebwe6), 0);
  EXPECT_EQ(a.res[6], 0.31);
}

TEST(Wedges, OptionTwoWritesEveryRowOfTheSelectedColumns) {
  struct Case {
    const ElementUnderTest *element;
    int ncol;
    int columns;  // written
  };
  const Case cases[] = {{&kWedge6, 6, 6},   {&kWedge6, 7, 7},    {&kWedge6, 8, 8},
                        {&kWedge6, 9, 6},   {&kWedge6, 10, 10},  {&kWedge15, 15, 15},
                        {&kWedge15, 10, 15}};
  for (const Case &c : cases) {
    Args a(EBOPT_DERIV, 0, c.ncol, 4);
    a.at(0.1, 0.7, -0.9);
    ASSERT_EQ(a.run(c.element->routine), 0);
    std::vector<std::size_t> expected;
    for (int j = 0; j < c.columns; ++j)
      for (int k = 0; k < 3; ++k) expected.push_back(static_cast<std::size_t>(k + 4 * j));
    EXPECT_EQ(a.res.written(), expected) << c.element->name << " ncol " << c.ncol;
  }
}

TEST(Wedges, LinearWedgeExtraDerivativesZerosWritten) {
  Args a(EBOPT_DERIV, 0, 10, 3);
  ASSERT_EQ(a.run(ebwe6), 0);
  // columns 7..10 at (0.2, 0.3, 0.4), L1 = 0.5
  const double expected[4][3] = {{6 * 0.04 - 6 * 0.2 + 1, 0, 0},
                                 {0, 6 * 0.09 - 6 * 0.3 + 1, 0},
                                 {0.5, 0.5, 0},
                                 {0, 0, -0.8}};
  for (int j = 0; j < 4; ++j)
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(a.res[k + 3 * (6 + j)], expected[j][k], 1e-15) << j + 7 << k + 1;
}

TEST(Wedges, NodeCoordinates) {
  const double wedge15[15][3] = {
      {0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {0, 0, 1},   {1, 0, 1},
      {0, 1, 1},  {0.5, 0, -1}, {0.5, 0.5, -1}, {0, 0.5, -1}, {0, 0, 0},
      {1, 0, 0},  {0, 1, 0},  {0.5, 0, 1}, {0.5, 0.5, 1}, {0, 0.5, 1}};
  for (const ElementUnderTest *e : {&kWedge6, &kWedge15}) {
    Args a(EBOPT_NODES, 0, e->nodes, 4);
    ASSERT_EQ(a.run(e->routine), 0);
    for (int j = 0; j < e->nodes; ++j)
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(a.res[k + 4 * j], wedge15[j][k]) << e->name << " node " << j + 1;
      }
    EXPECT_EQ(a.res.written().size(), static_cast<std::size_t>(3 * e->nodes));
  }
}

// ---------------------------------------------------------------------------
// Option 4 of the quadratic wedge.

TEST(Wedges, GaussInterpolationIsOneAtItsOwnPoint) {
  for (int point = 2; point <= 7; ++point) {
    Args a(EBOPT_EXTRAP, 0, 15, 2);
    a.ipt = point;
    ASSERT_EQ(a.run(ebwe15), 0);
    for (int k = 0; k < 6; ++k)
      EXPECT_NEAR(a.res[2 * k], k + 2 == point ? 1.0 : 0.0, 1e-14)
          << "function " << k + 1 << " at point " << point;
    EXPECT_EQ(a.res.written(), (std::vector<std::size_t>{0, 2, 4, 6, 8, 10}));
  }
}

// At the lower triangle's first Gauss point M1 = 1 and M2 = M3 = 0 exactly,
// so at zeta = 1 the axial factors show the stored sqrt(3), 1.73205080756888
// (not 1.7320508075688772).
TEST(Wedges, GaussInterpolationUsesTheStoredSquareRootOfThree) {
  Args a(EBOPT_EXTRAP, 0, 15, 1);
  a.at(kSixth, kSixth, 1.0);
  ASSERT_EQ(a.run(ebwe15), 0);
  EXPECT_EQ(a.res[0], (1.0 - 1.73205080756888) * 0.5);
  EXPECT_EQ(a.res[3], (1.0 + 1.73205080756888) * 0.5);
  EXPECT_EQ(a.res[1], 0.0);
  EXPECT_EQ(a.res[5], 0.0);
}

TEST(Wedges, GaussInterpolationAtTheCentroidAlsoOnAFace) {
  for (int selector : {0, 3, -2}) {
    Args a(EBOPT_EXTRAP, selector, 15, 2);
    a.at(kThird, kThird, 0.0);
    ASSERT_EQ(a.run(ebwe15), 0);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(a.res[2 * k], 1.0 / 6, 1e-16) << k;
    if (selector == 0) {
      EXPECT_EQ(a.res.written().size(), 6u);
    } else {  // the face or edge selector only zeroes first
      EXPECT_EQ(a.res.written(), range(0, 30));
      for (std::size_t i = 0; i < 30; ++i)
        if (i % 2 == 1 || i >= 12) {
          EXPECT_EQ(a.res[i], 0.0) << i;
        }
    }
  }
}

// ---------------------------------------------------------------------------
// Faces and edges.

TEST(WedgeFaces, StatedQuadraticTriangleFace) {
  Args a(EBOPT_SHAPE, 1, 15, 1);
  ASSERT_EQ(a.run(ebwe15), 0);
  std::vector<double> expected(15, 0.0);
  expected[1] = expected[2] = -0.12;
  expected[8] = 0.4;
  expected[7] = 0.24;
  expected[6] = 0.6;
  for (int j = 0; j < 15; ++j) EXPECT_NEAR(a.res[j], expected[j], 1e-16) << "node " << j + 1;
}

}  // namespace
