// The 4-, 8- and 9-node quadrilaterals: stored points, node tables, shape
// functions and derivatives on the element, edges through the bars, what
// each option writes, and the unreported paths (unanswered options, values
// outside a table, the bar's reports and aborts).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "catalogue/element_catalogue.hpp"
#include "tests/element_checks.hpp"
#include "tests/harness.hpp"

namespace {

using zunvek::testing::Answer;
using zunvek::testing::DoubleCanary;
using zunvek::testing::ElementUnderTest;
using zunvek::testing::evaluate;
using zunvek::testing::IntCanary;
using zunvek::testing::RecordingHandler;
using zunvek::testing::same_bits;
using zunvek::catalogue::ElementRoutine;

// The squares of these four are 1/3, 3/5, 7/9 and 7/15. The tests compare them with EXPECT_EQ, so
// the digits have to round to the very doubles the routines store; shortening one by a digit or
// two breaks the stored-point tests.
constexpr double g = 0.5773502691896258;
constexpr double s = 0.7745966692414834;
constexpr double r = 0.8819171036881969;
constexpr double t = 0.6831300510639732;

// One call's arguments; `run` leaves them as the routine left them.
struct QuadCall {
  // The defaults ask for the shape functions on the element itself. A negative iface selects an
  // edge, -1 to -4, and a positive ipt makes the routine replace xi and wgt from its table, while
  // ipt 0 leaves xi as set here.
  int iopt = EBOPT_SHAPE;
  int iface = 0;
  int ncol = 9;
  int ldres = 2;
  int ipt = 0;
  double xi[2] = {0.0, 0.0};
  // No stored weight is negative, so finding -99 after a call shows that no point was looked up.
  double wgt = -99.0;

  // The routine gets the addresses of this object's own fields. Coordinates and weight therefore
  // come back in place, and a handler's reported address can be compared with &call.ipt or
  // &call.iopt of the same object.
  int run(ElementRoutine routine, double *res, void *errctx = nullptr) {
    return routine(&iopt, &iface, &ncol, &ldres, &ipt, xi, &wgt, res, errctx);
  }
};

// One stored integration point. Its position in the list matters: entry k, counted from 0, is what
// ipt = k + 1 must give.
struct Row {
  double xi, eta, wgt;
};

// What the tests expect of one quadrilateral, kept apart from the routines. Node numbers in edges
// are 1-based and follow the bar's own node order: first end, second end, then the middle. Rows
// shorter than the arrays are filled with zeros, so ebqu4 has 0 as its third edge entry and (0, 0)
// for nodes 5 to 9.
struct Quad {
  const char *name;
  ElementRoutine routine;
  int nodes;
  ElementRoutine bar;
  int bar_nodes;
  int edges[4][3];
  double node_xy[9][2];
  std::vector<Row> points;

  // The 2 is the number of local coordinates; the bar below has 1, because an edge is run along xi
  // alone.
  ElementUnderTest element() const { return {name, routine, 2, nodes}; }
  ElementUnderTest edge_bar() const {
    return {bar_nodes == 2 ? "ebba2" : "ebba3", bar, 1, bar_nodes};
  }
  // Takes the edge number from 1 to 4 and copies just bar_nodes entries, which keeps the filler
  // zero of a two-node edge out of the list. Edge 4 of ebqu4 gives {4, 1}.
  std::vector<int> edge(int e) const {
    return {edges[e - 1], edges[e - 1] + bar_nodes};
  }
};

// Each points list holds several rules one after another, and the weights of each rule add up to
// 4, the area of the square. For ebqu4 these are row 1, rows 2-5, rows 6-13 and rows 14-17; for
// the other two, row 1, rows 2-5 and rows 6-14. The nine-point rows of ebqu8 and ebqu9 differ in
// order from row 10 on, so the lists can't be shared. Node order differs as well: ebqu8 numbers
// corners before mid-sides, while ebqu9 goes round the boundary, which is why its first edge is
// {1, 3, 2}.
const Quad kQuads[] = {
    {"ebqu4",
     ebqu4,
     4,
     ebba2,
     2,
     {{1, 2}, {2, 3}, {3, 4}, {4, 1}},
     {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}},
     {{0, 0, 4.0},
      {-g, -g, 1.0},
      {g, -g, 1.0},
      {g, g, 1.0},
      {-g, g, 1.0},
      {-r, -r, 0.1836734693877551},
      {r, -r, 0.1836734693877551},
      {r, r, 0.1836734693877551},
      {-r, r, 0.1836734693877551},
      {t, 0, 0.8163265306122449},
      {-t, 0, 0.8163265306122449},
      {0, t, 0.8163265306122449},
      {0, -t, 0.8163265306122449},
      {0, -g, 1.0},
      {0, g, 1.0},
      {-g, 0, 1.0},
      {g, 0, 1.0}}},
    {"ebqu8",
     ebqu8,
     8,
     ebba3,
     3,
     {{1, 2, 5}, {2, 3, 6}, {3, 4, 7}, {4, 1, 8}},
     {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}},
     {{0, 0, 4.0},
      {-g, -g, 1.0},
      {g, -g, 1.0},
      {g, g, 1.0},
      {-g, g, 1.0},
      {0, 0, 0.7901234567901234},
      {0, s, 0.49382716049382713},
      {0, -s, 0.49382716049382713},
      {s, 0, 0.49382716049382713},
      {s, s, 0.30864197530864196},
      {s, -s, 0.30864197530864196},
      {-s, 0, 0.49382716049382713},
      {-s, s, 0.30864197530864196},
      {-s, -s, 0.30864197530864196}}},
    {"ebqu9",
     ebqu9,
     9,
     ebba3,
     3,
     {{1, 3, 2}, {3, 5, 4}, {5, 7, 6}, {7, 1, 8}},
     {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0},
      {0, 0}},
     {{0, 0, 4.0},
      {-g, -g, 1.0},
      {g, -g, 1.0},
      {g, g, 1.0},
      {-g, g, 1.0},
      {0, 0, 0.7901234567901234},
      {0, s, 0.49382716049382713},
      {0, -s, 0.49382716049382713},
      {s, 0, 0.49382716049382713},
      {-s, 0, 0.49382716049382713},
      {s, s, 0.30864197530864196},
      {s, -s, 0.30864197530864196},
      {-s, s, 0.30864197530864196},
      {-s, -s, 0.30864197530864196}}},
};

// Finds the table row by comparing routine pointers. A routine that is not in kQuads gets the
// ebqu4 row, so add a new routine to the table before using this for names or node counts.
const Quad &quad(ElementRoutine routine) {
  for (const Quad &q : kQuads)
    if (q.routine == routine) return q;
  return kQuads[0];
}

// Option 1 with ldres 1 and option 2 with ldres 2 at (x, y), ncol columns.
std::vector<double> values(ElementRoutine routine, int ncol, double x, double y) {
  // With a leading dimension of 1 the columns are consecutive, so entry j belongs to node j + 1.
  // Point number 0 keeps (x, y) as the place of evaluation.
  return evaluate(routine, EBOPT_SHAPE, 0, ncol, 1, 0, {x, y});
}

// Here each column takes two entries: the xi derivative of node j + 1 is at 2*j and the eta
// derivative at 2*j + 1.
std::vector<double> derivatives(ElementRoutine routine, int ncol, double x, double y) {
  return evaluate(routine, EBOPT_DERIV, 0, ncol, 2, 0, {x, y});
}

// The indices 0 to n - 1, for comparison with written(). Equality then proves both that the first
// n entries were all written and that nothing after them was.
std::vector<std::size_t> range(std::size_t n) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(i);
  return out;
}

// ---------------------------------------------------------------------------
// Stored tables.

TEST(Quadrilaterals, EveryStoredPointExactly) {
  for (const Quad &q : kQuads) {
    for (std::size_t k = 0; k < q.points.size(); ++k) {
      QuadCall call;
      call.ipt = static_cast<int>(k + 1);
      // Many stored coordinates are 0, which is also the default of xi. Starting from 42 means a
      // coordinate the routine failed to store can't pass as a correct zero.
      call.xi[0] = call.xi[1] = 42.0;
      DoubleCanary res(2 * 9);
      ASSERT_EQ(call.run(q.routine, res.data()), 0) << q.name << " " << k + 1;
      EXPECT_EQ(call.xi[0], q.points[k].xi) << q.name << " " << k + 1;
      EXPECT_EQ(call.xi[1], q.points[k].eta) << q.name << " " << k + 1;
      EXPECT_EQ(call.wgt, q.points[k].wgt) << q.name << " " << k + 1;
    }
    // Pins the length of the expected table, so that a row dropped from kQuads by mistake doesn't
    // just shorten the loop above. The routines' own limits are tested with point numbers one past
    // these lengths.
    EXPECT_EQ(q.points.size(), q.routine == ElementRoutine(ebqu4) ? 17u : 14u);
  }
}

TEST(Quadrilaterals, PartitionOfUnityAndZeroColumnSumsAtEveryStoredPoint) {
  for (const Quad &q : kQuads) {
    for (const Row &p : q.points) {
      SCOPED_TRACE(::testing::Message() << "at " << p.xi << ", " << p.eta);
      zunvek::testing::expect_partition_of_unity(q.element(), {p.xi, p.eta},
                                                 1e-15);
    }
  }
}

// Option 3 gives the node table, and option 1 at each node is 1 in the
// node's own column and 0 elsewhere.
TEST(Quadrilaterals, NodeTableAndKroneckerProperty) {
  for (const Quad &q : kQuads) {
    QuadCall call;
    call.iopt = EBOPT_NODES;
    call.ldres = 3;
    // One column more than there are nodes, and three rows for two coordinates. The written range
    // then shows that the option fills all of ldres*ncol and not just the coordinates; the third
    // row must be zero.
    call.ncol = q.nodes + 1;
    DoubleCanary res(3 * 10 + 2);
    ASSERT_EQ(call.run(q.routine, res.data()), 0);
    EXPECT_EQ(res.written(), range(3 * (q.nodes + 1))) << q.name;
    for (int j = 0; j < q.nodes; ++j) {
      EXPECT_EQ(res[3 * j], q.node_xy[j][0]) << q.name << " node " << j + 1;
      EXPECT_EQ(res[3 * j + 1], q.node_xy[j][1]) << q.name << " node " << j + 1;
      EXPECT_EQ(res[3 * j + 2], 0.0) << q.name << " node " << j + 1;
    }
    // A tolerance of 0 is possible because node coordinates are just -1, 0 and 1, for which the
    // shape functions come out without rounding.
    zunvek::testing::expect_kronecker_at_nodes(q.element(), 0.0);
  }
}

// ---------------------------------------------------------------------------
// Values and derivatives on the element.

TEST(Quadrilaterals, DerivativesMatchDifferencesOfValues) {
  struct Case {
    ElementRoutine routine;
    int ncol;
  };
  const Case cases[] = {{ebqu4, 4}, {ebqu4, 5}, {ebqu4, 6}, {ebqu4, 8},
                        {ebqu8, 8}, {ebqu9, 9}};
  // Points off the axes and diagonals, where exchanged coordinates or a wrong sign can't cancel by
  // symmetry.
  const double points[][2] = {{0.3, 0.2}, {-0.7, 0.45}, {0.15, -0.85},
                              {-0.4, -0.6}};
  for (const Case &c : cases) {
    // With ncol as its column count, ebqu4's extras are checked like nodes.
    const ElementUnderTest e{quad(c.routine).name, c.routine, 2, c.ncol};
    for (const auto &p : points) {
      SCOPED_TRACE(::testing::Message() << "ncol " << c.ncol);
      zunvek::testing::expect_derivatives_of_values(e, {p[0], p[1]}, 1e-9);
    }
  }
}

TEST(Quadrilaterals, BilinearWithMidSideExtrasAtPointThreeTwo) {
  const double x = 0.3, y = 0.2;
  const std::vector<double> n = values(ebqu4, 8, x, y);
  // Worked by hand at (0.3, 0.2): column 1 is 0.7 * 0.8 / 4 = 0.14 and column 5 is 0.8 * 0.91 / 2
  // = 0.364. These decimals check the mathematics within a tolerance.
  const double decimals[] = {0.14, 0.26, 0.39, 0.21, 0.364, 0.624, 0.546, 0.336};
  // The values in their operand order, bit for bit.
  const double u = 1.0 - x * x, v = 1.0 - y * y, h = u * 0.5;
  // Floating-point products depend on their grouping, so these expressions must keep their factors
  // and parentheses as written. Simplifying 1.0 + -1.0 * x or moving the 0.25 may change the last
  // bit and fail the comparison.
  const double ordered[] = {
      (1.0 + -1.0 * x) * 0.25 * (1.0 + -1.0 * y),
      (1.0 + 1.0 * x) * 0.25 * (1.0 + -1.0 * y),
      (1.0 + 1.0 * x) * 0.25 * (1.0 + 1.0 * y),
      (1.0 + -1.0 * x) * 0.25 * (1.0 + 1.0 * y),
      (1.0 - y) * h,
      (x + 1.0) * 0.5 * v,
      h * (y + 1.0),
      (1.0 - x) * 0.5 * v};
  for (int j = 0; j < 8; ++j) {
    EXPECT_NEAR(n[j], decimals[j], 1e-15) << "column " << j + 1;
    EXPECT_TRUE(same_bits(n[j], ordered[j])) << "column " << j + 1;
  }
  // The meaning of column 5 depends on ncol. With 5 it is the product u * v, with 6 columns 5 and
  // 6 are u and v by themselves, and with 8 columns 5 to 8 are the mid-side functions above.
  const std::vector<double> five = values(ebqu4, 5, x, y);
  EXPECT_TRUE(same_bits(five[4], u * v));
  const std::vector<double> six = values(ebqu4, 6, x, y);
  EXPECT_TRUE(same_bits(six[4], u));
  EXPECT_TRUE(same_bits(six[5], v));
}

// At the centre every value and derivative is exact; the zeros carry the
// sign of the formulas' forms ("0 - a*b" gives +0, "xi*(-2)" gives -0).
TEST(Quadrilaterals, CentreValuesWithSignedZeros) {
  // EXPECT_EQ treats -0.0 and 0.0 as equal, so the checks below go through same_bits, which tells
  // them apart.
  const double m = -0.0;
  struct Case {
    ElementRoutine routine;
    int ncol;
    std::vector<double> expected;  // res(1, j), res(2, j) per column
  };
  const std::vector<double> corners4 = {-0.25, -0.25, 0.25, -0.25,
                                        0.25,  0.25,  -0.25, 0.25};
  // Pairs of xi and eta derivatives for the sides at eta = -1, xi = 1, eta = 1 and xi = -1. The
  // first is (0, -0.5): the function (1 - eta)(1 - xi^2)/2 is flat in xi at the centre and falls
  // in eta. ebqu9 has the same pairs in its columns 2, 4, 6 and 8.
  const std::vector<double> mid_sides = {0, -0.5, 0.5, 0, 0, 0.5, -0.5, 0};
  auto join = [](std::vector<double> a, const std::vector<double> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {ebqu4, 4, corners4},
      {ebqu4, 5, join(corners4, {0, 0})},
      {ebqu4, 6, join(corners4, {m, 0, 0, m})},
      {ebqu4, 8, join(corners4, mid_sides)},
      {ebqu8, 8, join({0, 0, 0, 0, 0, 0, 0, 0}, mid_sides)},
      {ebqu9, 9, {0, 0, 0, -0.5, 0, 0, 0.5, 0, 0, 0, 0, 0.5, 0, 0, -0.5, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    const std::vector<double> d = derivatives(c.routine, c.ncol, 0.0, 0.0);
    // Has to be fatal, since the loop indexes c.expected up to d.size().
    ASSERT_EQ(d.size(), c.expected.size());
    for (std::size_t i = 0; i < d.size(); ++i)
      EXPECT_TRUE(same_bits(d[i], c.expected[i]))
          << quad(c.routine).name << " ncol " << c.ncol << " entry " << i
          << ": " << d[i] << " expected " << c.expected[i];
  }
  // ebqu9's values vanish at the centre except N9, all as +0.
  const std::vector<double> n = values(ebqu9, 9, 0.0, 0.0);
  for (int j = 0; j < 9; ++j)
    EXPECT_TRUE(same_bits(n[j], j == 8 ? 1.0 : 0.0)) << "N" << j + 1 << " " << n[j];
}

// Option 1 writes row 1 of its columns and zeroes nothing; option 2 zeroes
// ldres*ncol entries first. ebqu4 adds columns only for ncol 5, 6 and 8.
TEST(Quadrilaterals, WhatShapeAndDerivativesWrite) {
  struct Case {
    ElementRoutine routine;
    int ncol;
    int columns;
  };
  // The third number is how many columns get real values. ebqu4 with ncol 7 or 9 falls back to its
  // four corners, and the other two stop at their own node count however large ncol is.
  const Case cases[] = {{ebqu4, 4, 4}, {ebqu4, 5, 5}, {ebqu4, 6, 6},
                        {ebqu4, 7, 4}, {ebqu4, 8, 8}, {ebqu4, 9, 4},
                        {ebqu8, 10, 8}, {ebqu9, 11, 9}};
  for (const Case &c : cases) {
    QuadCall shape;
    shape.ldres = 3;
    shape.ncol = c.ncol;
    shape.xi[0] = 0.3;
    shape.xi[1] = -0.6;
    DoubleCanary res(3 * 12);
    ASSERT_EQ(shape.run(c.routine, res.data()), 0);
    std::vector<std::size_t> row1;
    for (int j = 0; j < c.columns; ++j) row1.push_back(3 * j);
    EXPECT_EQ(res.written(), row1) << quad(c.routine).name << " ncol " << c.ncol;
    EXPECT_EQ(shape.wgt, -99.0);

    // Copied after the first run, which is fine because with ipt 0 that run leaves the coordinates
    // and the weight alone. Both options are thus tried at the same point.
    QuadCall deriv = shape;
    deriv.iopt = EBOPT_DERIV;
    DoubleCanary d(3 * 12);
    ASSERT_EQ(deriv.run(c.routine, d.data()), 0);
    EXPECT_EQ(d.written(), range(3 * c.ncol)) << quad(c.routine).name;
    for (int j = 0; j < c.ncol; ++j) {
      EXPECT_EQ(d[3 * j + 2], 0.0) << quad(c.routine).name << " column " << j + 1;
      // Columns past the last function were zeroed but never filled. For ebqu4 with ncol 7 these
      // are columns 5 to 7.
      if (j >= c.columns) {
        EXPECT_EQ(d[3 * j], 0.0);
        EXPECT_EQ(d[3 * j + 1], 0.0);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Edges.

// Each edge of each routine places the bar's values (options 1 and 2) in
// row 1 of its nodes' columns with the rest of ldres*ncol zero, and the
// element restricted to the edge is the bar there.
TEST(Quadrilaterals, EdgesScatterTheBarsValues) {
  for (const Quad &q : kQuads) {
    for (int edge = 1; edge <= 4; ++edge) {
      SCOPED_TRACE(::testing::Message() << "edge " << edge);
      // Neither value is 0, where the two ends of a bar have equal values and an edge run
      // backwards would go unnoticed.
      for (double x : {0.3, -0.85}) {
        zunvek::testing::expect_delegation(q.element(), -edge, q.edge_bar(), 0,
                                           q.edge(edge), {x}, q.nodes + 1, 2);
        zunvek::testing::expect_restriction_is_lower(q.element(), q.edge_bar(),
                                                     q.edge(edge), {x});
      }
    }
  }
}

// Nothing beyond ldres*ncol is written on an edge; eta and wgt stay.
TEST(Quadrilaterals, EdgesWriteOnlyTheirResult) {
  for (const Quad &q : kQuads) {
    for (int iopt : {EBOPT_SHAPE, EBOPT_DERIV}) {
      QuadCall call;
      call.iopt = iopt;
      call.iface = -3;
      call.ldres = 3;
      call.ncol = q.nodes;
      call.xi[0] = 0.3;
      // An eta far outside the element. An edge runs along xi[0] alone, so 7.0 must still be there
      // afterwards.
      call.xi[1] = 7.0;
      DoubleCanary res(3 * 9 + 3);
      ASSERT_EQ(call.run(q.routine, res.data()), 0) << q.name;
      EXPECT_EQ(res.written(), range(3 * q.nodes)) << q.name;
      EXPECT_EQ(call.xi[0], 0.3);
      EXPECT_EQ(call.xi[1], 7.0);
      EXPECT_EQ(call.wgt, -99.0);
    }
  }
}

TEST(Quadrilaterals, EdgeValuesOfTheStatedCases) {
  struct Case {
    ElementRoutine routine;
    int edge;
    double xi;
    std::vector<std::pair<int, double>> columns;  // res(1, col) = value
  };
  // At 0.3 the linear bar gives 0.7 / 2 = 0.35 and 1.3 / 2 = 0.65, and edge 4 of ebqu4 runs from
  // node 4 to node 1. The quadratic bar gives 0.3 * -0.7 / 2 = -0.105, 0.3 * 1.3 / 2 = 0.195 and 1
  // - 0.09 = 0.91, the last for the middle: node 5 in ebqu8 but node 2 in ebqu9.
  const Case cases[] = {
      {ebqu4, 4, 0.3, {{4, 0.35}, {1, 0.65}}},
      {ebqu8, 1, 0.3, {{1, -0.105}, {2, 0.195}, {5, 0.91}}},
      {ebqu9, 1, 1.0, {{3, 1.0}, {1, 0.0}, {2, 0.0}}},
      {ebqu9, 1, 0.3, {{1, -0.105}, {3, 0.195}, {2, 0.91}}},
  };
  for (const Case &c : cases) {
    QuadCall call;
    call.iface = -c.edge;
    call.ldres = 2;
    call.ncol = quad(c.routine).nodes;
    call.xi[0] = c.xi;
    DoubleCanary res(2 * 9);
    ASSERT_EQ(call.run(c.routine, res.data()), 0);
    for (const auto &[col, value] : c.columns)
      EXPECT_EQ(res[2 * (col - 1)], value) << quad(c.routine).name << " column " << col;
  }
}

TEST(Quadrilaterals, EdgePointNumberIsTheBarsOwn) {
  QuadCall call;
  call.iface = -2;
  // Point 4 of ebqu8's own table would be (g, g) with weight 1. The values below differ, which
  // shows that the number is looked up in the bar's table.
  call.ipt = 4;
  call.ldres = 1;
  call.ncol = 8;
  call.xi[1] = 5.0;
  DoubleCanary res(8);
  ASSERT_EQ(call.run(ebqu8, res.data()), 0);
  // Written out instead of using s: the bar stores this abscissa with fewer digits than the
  // quadrilaterals do, so it is a different double and the exact comparison would fail. The weight
  // below is likewise not the nearest double to 5/9.
  EXPECT_EQ(call.xi[0], -0.774596669241483);
  EXPECT_EQ(call.xi[1], 5.0);
  EXPECT_EQ(call.wgt, 0.555555555555556);
  const double x = -0.774596669241483;
  EXPECT_EQ(res[1], (x - 1.0) * (0.5 * x));  // node 2, the edge's first end
  EXPECT_EQ(res[2], 0.5 * x * (x + 1.0));    // node 3
  EXPECT_EQ(res[5], 1.0 - x * x);            // node 6, the middle
}

// The bar reports a point number beyond its table; its abort is passed on,
// and on "go on" a corrected number is used.
TEST(Quadrilaterals, EdgePointReportedByTheBar) {
  for (const Quad &q : kQuads) {
    // Both numbers are valid in the quadrilaterals' longer tables, so a report can only come from
    // the lookup in the bar.
    const int beyond = q.bar == ElementRoutine(ebba2) ? 4 : 7;
    {
      RecordingHandler handler;
      QuadCall call;
      call.iface = -1;
      call.ipt = beyond;
      call.ncol = q.nodes;
      DoubleCanary res(2 * 9);
      EXPECT_EQ(call.run(q.routine, res.data(), handler.context()), 1) << q.name;
      ASSERT_EQ(handler.reports().size(), 1u);
      EXPECT_EQ(handler.reports()[0].text, "INVALID NUMBER OF POINT");
      EXPECT_EQ(handler.reports()[0].value, beyond);
      // The element hands its caller's pointer down to the bar, so the report points at the
      // caller's own variable and not at a copy.
      EXPECT_EQ(handler.reports()[0].address, &call.ipt);
      EXPECT_EQ(handler.reports()[0].context, handler.context());
      EXPECT_EQ(call.xi[0], 0.0);
    }
    {
      RecordingHandler handler;
      // The answer carries a status and a replacement: 0 to go on, and 3 as the point number to
      // use. Point 3 of either bar is at g with weight 1.
      handler.then(Answer{0, 3});
      QuadCall call;
      call.iface = -1;
      call.ipt = beyond;
      call.ncol = q.nodes;
      DoubleCanary res(2 * 9);
      EXPECT_EQ(call.run(q.routine, res.data(), handler.context()), 0) << q.name;
      EXPECT_EQ(call.xi[0], 0.5773502691896258);
      EXPECT_EQ(call.wgt, 1.0);
      // Node 1 is the first end of edge 1 in all three elements, so entry 0 holds the bar's first
      // function at g: (1 - g)/2 for the linear bar, g(g - 1)/2 for the quadratic one.
      EXPECT_EQ(res[0], q.bar == ElementRoutine(ebba2) ? (1.0 - g) * 0.5
                                                : (g - 1.0) * (0.5 * g));
    }
  }
}

// ---------------------------------------------------------------------------
// The lower interpolation.

TEST(Quadrilaterals, Quad8LowerIsBilinearConsecutively) {
  QuadCall call;
  call.iopt = EBOPT_LOWER;
  call.ipt = 2;
  call.ncol = 4;
  call.ldres = 3;
  DoubleCanary res(3 * 8);
  ASSERT_EQ(call.run(ebqu8, res.data()), 0);
  EXPECT_EQ(call.xi[0], -g);
  EXPECT_EQ(call.xi[1], -g);
  EXPECT_EQ(call.wgt, 1.0);
  // The four values are in entries 0 to 3 although ldres is 3. Unlike option 1, this option
  // doesn't use the leading dimension as a stride.
  EXPECT_EQ(res.written(), range(4));
  // Point 2 is (-g, -g), nearest to node 1, so the values are about 0.622, 0.167, 0.045 and 0.167.
  const double expected[] = {(1 + g) * (1 + g) / 4, (1 - g * g) / 4,
                             (1 - g) * (1 - g) / 4, (1 - g * g) / 4};
  QuadCall bilinear;
  bilinear.ncol = 4;
  bilinear.ldres = 1;
  bilinear.xi[0] = bilinear.xi[1] = -g;
  // A plain array of four is enough because ncol is 4 and ldres is 1; raising either in the call
  // above needs a larger array.
  double direct[4];
  ASSERT_EQ(bilinear.run(ebqu4, direct), 0);
  for (int j = 0; j < 4; ++j) {
    EXPECT_NEAR(res[j], expected[j], 1e-15) << j;
    EXPECT_TRUE(same_bits(res[j], direct[j])) << j;
  }
}

TEST(Quadrilaterals, Quad8LowerCarriesTheExtrasAndIgnoresTheEdge) {
  QuadCall call;
  call.iopt = EBOPT_LOWER;
  call.iface = -3;
  call.ipt = 5;  // no lookup for an edge selector: xi is used as it stands
  call.ncol = 8;
  call.ldres = 2;
  call.xi[0] = 0.3;
  call.xi[1] = 0.2;
  DoubleCanary res(2 * 8);
  ASSERT_EQ(call.run(ebqu8, res.data()), 0);
  EXPECT_EQ(call.xi[0], 0.3);
  EXPECT_EQ(call.wgt, -99.0);
  EXPECT_EQ(res.written(), range(8));
  const std::vector<double> direct = values(ebqu4, 8, 0.3, 0.2);
  for (int j = 0; j < 8; ++j) EXPECT_TRUE(same_bits(res[j], direct[j])) << j;
}

TEST(Quadrilaterals, Quad4AndQuad9LowerIsTheirShape) {
  const std::pair<ElementRoutine, int> cases[] = {{ebqu4, 8}, {ebqu4, 4}, {ebqu9, 9}};
  for (const auto &[routine, ncol] : cases) {
    QuadCall shape;
    shape.ncol = ncol;
    // A stored point, so that the comparison covers the lookup as well: coordinates and weight
    // must agree after both calls.
    shape.ipt = 7;
    DoubleCanary a(2 * 9);
    ASSERT_EQ(shape.run(routine, a.data()), 0);
    QuadCall lower;
    lower.iopt = EBOPT_LOWER;
    lower.ncol = ncol;
    lower.ipt = 7;
    DoubleCanary b(2 * 9);
    ASSERT_EQ(lower.run(routine, b.data()), 0);
    EXPECT_EQ(a.written(), b.written());
    // Runs over the whole array, including the gaps option 1 leaves between columns. A gap passes
    // when neither call has written it.
    for (std::size_t i = 0; i < a.size(); ++i)
      EXPECT_TRUE(same_bits(a[i], b[i]) || (a.untouched(i) && b.untouched(i)));
    EXPECT_EQ(lower.xi[0], shape.xi[0]);
    EXPECT_EQ(lower.wgt, shape.wgt);
  }
}

// On an edge, ebqu9's option 7 goes to ebba3, which answers the two linear
// values: the edge's ends get them and its middle node keeps its zero.
TEST(Quadrilaterals, Quad9LowerOnAnEdgeLeavesTheMiddleZero) {
  QuadCall call;
  call.iopt = EBOPT_LOWER;
  call.iface = -2;
  call.ncol = 9;
  call.xi[0] = 0.3;
  DoubleCanary res(2 * 9 + 2);
  ASSERT_EQ(call.run(ebqu9, res.data()), 0);
  EXPECT_EQ(res.written(), range(18));
  for (int i = 0; i < 18; ++i) {
    // Edge 2 of ebqu9 is {3, 5, 4}. With ldres 2, its ends are at entries 4 and 8, with 0.35 and
    // 0.65, and the middle, node 4, is at entry 6.
    const double expected = i == 2 * 2 ? 0.35 : i == 2 * 4 ? 0.65 : 0.0;
    EXPECT_EQ(res[i], expected) << i;
  }
}

// On an edge, ebqu4's option 7 goes to ebba2, which does not answer it.
TEST(Quadrilaterals, Quad4LowerOnAnEdgeIsTheBarsInvalidOption) {
  for (int answer : {1, 0}) {
    RecordingHandler handler;
    handler.answer_always(answer);
    QuadCall call;
    call.iopt = EBOPT_LOWER;
    call.iface = -1;
    call.ncol = 4;
    call.xi[0] = 0.3;
    DoubleCanary res(2 * 4 + 2);
    // The call returns the handler's answer: 1 stops it, 0 lets it go on to a normal end. What is
    // left in res is the same either way.
    EXPECT_EQ(call.run(ebqu4, res.data(), handler.context()), answer);
    ASSERT_EQ(handler.reports().size(), 1u);
    EXPECT_EQ(handler.reports()[0].text, "INVALID NUMBER OF OPTION");
    EXPECT_EQ(handler.reports()[0].value, EBOPT_LOWER);
    EXPECT_EQ(handler.reports()[0].address, &call.iopt);
    // The zeroing came first; on "go on" the edge's entries keep it.
    EXPECT_EQ(res.written(), range(8));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(res[i], 0.0) << i;
  }
}

// ---------------------------------------------------------------------------
// Integer options and unanswered options.

TEST(Quadrilaterals, FlagsAreZeroIntegersForAnySelector) {
  struct Case {
    ElementRoutine routine;
    int ncol;
    std::size_t count;
  };
  // For this option ebqu4 writes as many flags as ncol says, none at all for 0, whereas ebqu8 and
  // ebqu9 write one per node whatever ncol is.
  const Case cases[] = {{ebqu4, 5, 5}, {ebqu4, 0, 0}, {ebqu8, 2, 8},
                        {ebqu8, 12, 8}, {ebqu9, 2, 9}, {ebqu9, 12, 9}};
  for (const Case &c : cases) {
    for (int iface : {0, -1, -9}) {
      QuadCall call;
      call.iopt = EBOPT_FLAGS;
      call.iface = iface;
      call.ncol = c.ncol;
      call.ipt = iface < 0 ? 99 : 0;  // not looked up for an edge selector
      // Flags are ints stored through the double pointer of the common signature, so the buffer is
      // watched int by int. Its 14 entries leave room to see a write past the largest ncol, 12.
      IntCanary res(14);
      ASSERT_EQ(call.run(c.routine, reinterpret_cast<double *>(res.data())), 0);
      EXPECT_EQ(res.written(), range(c.count)) << quad(c.routine).name;
      for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(res[i], 0);
    }
  }
}

TEST(Quadrilaterals, UnansweredOptionsReturnZeroWithNothingWritten) {
  for (const Quad &q : kQuads) {
    for (int iopt : {0, 4, 5, 8, 9, -1, 100}) {
      for (int iface : {0, -1}) {
        RecordingHandler handler;
        QuadCall call;
        call.iopt = iopt;
        call.iface = iface;
        call.ipt = 3;
        DoubleCanary res(2 * 9);
        EXPECT_EQ(call.run(q.routine, res.data(), handler.context()), 0);
        EXPECT_TRUE(res.all_untouched()) << q.name << " option " << iopt;
        // ebqu4's option 7 on an edge is passed to the bar and reported there. These options end
        // without any report, for an edge selector too.
        EXPECT_TRUE(handler.reports().empty()) << q.name << " option " << iopt;
        // The element's point is looked up before the option is examined;
        // for an edge selector there is no lookup at this level.
        EXPECT_EQ(call.xi[0], iface == 0 ? g : 0.0);
        EXPECT_EQ(call.wgt, iface == 0 ? 1.0 : -99.0);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Values outside a table: status 1 at once, nothing written, nothing
// reported.

TEST(Quadrilaterals, PointOutsideTheTableStopsWithNothingWritten) {
  for (const Quad &q : kQuads) {
    const int beyond = static_cast<int>(q.points.size()) + 1;
    // The first number past the table, a negative one and both ends of int. The extremes require
    // the range to be tested before any arithmetic on ipt that could overflow.
    for (int ipt : {beyond, -1, INT_MIN, INT_MAX}) {
      // The point check comes before the option is examined, so even options that need no point,
      // such as the node table and the flags, stop with status 1.
      for (int iopt : {EBOPT_SHAPE, EBOPT_DERIV, EBOPT_NODES, EBOPT_FLAGS,
                       EBOPT_LOWER, EBOPT_FACES}) {
        RecordingHandler handler;
        QuadCall call;
        call.iopt = iopt;
        call.ipt = ipt;
        call.xi[0] = 0.25;
        DoubleCanary res(2 * 9);
        EXPECT_EQ(call.run(q.routine, res.data(), handler.context()), 1)
            << q.name << " ipt " << ipt << " option " << iopt;
        EXPECT_TRUE(res.all_untouched());
        EXPECT_TRUE(handler.reports().empty());
        EXPECT_EQ(call.xi[0], 0.25);
        EXPECT_EQ(call.xi[1], 0.0);
        EXPECT_EQ(call.wgt, -99.0);
      }
    }
  }
}

TEST(Quadrilaterals, EdgeOutsideTheTableStopsWithNothingWritten) {
  struct Case {
    ElementRoutine routine;
    int iopt;
  };
  // ebqu8 with option 7 is left out because it doesn't read the selector; it is run separately at
  // the end of this test.
  const Case cases[] = {{ebqu4, EBOPT_SHAPE}, {ebqu4, EBOPT_DERIV},
                        {ebqu4, EBOPT_LOWER}, {ebqu8, EBOPT_SHAPE},
                        {ebqu8, EBOPT_DERIV}, {ebqu9, EBOPT_SHAPE},
                        {ebqu9, EBOPT_DERIV}, {ebqu9, EBOPT_LOWER}};
  for (const Case &c : cases) {
    // There are four edges, so -5 is the first selector past the table. INT_MIN has no positive
    // counterpart in int, so turning the selector into an edge number by negation would overflow
    // before a check could reject it.
    for (int iface : {-5, -1000, INT_MIN}) {
      RecordingHandler handler;
      QuadCall call;
      call.iopt = c.iopt;
      call.iface = iface;
      // A valid point number for the bars. Since xi and wgt stay as they were, the edge must be
      // refused before the bar is called.
      call.ipt = 2;
      DoubleCanary res(2 * 9);
      EXPECT_EQ(call.run(c.routine, res.data(), handler.context()), 1)
          << quad(c.routine).name << " iface " << iface;
      EXPECT_TRUE(res.all_untouched());
      EXPECT_TRUE(handler.reports().empty());
      EXPECT_EQ(call.xi[0], 0.0);
      EXPECT_EQ(call.wgt, -99.0);
    }
  }
  // The options that do not read the selector answer as usual.
  QuadCall nodes;
  nodes.iopt = EBOPT_NODES;
  nodes.iface = -5;
  DoubleCanary res(2 * 9);
  EXPECT_EQ(nodes.run(ebqu9, res.data()), 0);
  EXPECT_EQ(res[0], -1.0);
  QuadCall lower;
  lower.iopt = EBOPT_LOWER;
  lower.iface = -5;
  lower.ncol = 4;
  EXPECT_EQ(lower.run(ebqu8, res.data()), 0);
  // The array is shared with the call before, which left -1 here. Reading 0.25, the bilinear value
  // at the centre, shows that the second call wrote its own result.
  EXPECT_EQ(res[0], 0.25);
}

}  // namespace
