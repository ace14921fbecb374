// The 3-node and 6-node triangles: stored points, the values of every option
// in the stated operand order, what each option writes and zeroes, the
// edges through the bars, and the error and abort paths.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "catalogue/element_catalogue.hpp"
#include "tests/element_checks.hpp"
#include "tests/harness.hpp"

namespace {

using zunvek::testing::Answer;
using zunvek::testing::ElementUnderTest;
using zunvek::testing::from_catalogue;
using zunvek::testing::DoubleCanary;
using zunvek::testing::IntCanary;
using zunvek::testing::RecordingHandler;
using zunvek::testing::same_bits;
using zunvek::catalogue::ElementRoutine;

// One call's arguments; res is a canary buffer larger than any option needs.
struct TriCall {
  int iopt = EBOPT_SHAPE;
  int iface = 0;
  // Six columns cover every node of either triangle under the default shape option; tests that
  // check the padding raise ncol to 7 and ldres to 3.
  int ncol = 6;
  int ldres = 2;
  int ipt = 0;
  // Doubles as a marker: no stored point has these coordinates, so an unchanged (0.3, 0.2) after a
  // call shows that no point lookup took place.
  double xi[2] = {0.3, 0.2};
  // No table row has this weight, so -7.0 afterwards means the weight was not set.
  double wgt = -7.0;
  // The largest block used here is 3 * 7 = 21 entries, which leaves 11 behind it to show a write
  // past the end.
  DoubleCanary res{32};

  // Passes the addresses of the members themselves, so lookups and corrections made by an error
  // handler stay visible in the struct afterwards. Since a call can change xi, wgt and ipt, the
  // tests build a fresh TriCall for each run.
  int run(ElementRoutine routine, void *errctx = nullptr) {
    return routine(&iopt, &iface, &ncol, &ldres, &ipt, xi, &wgt, res.data(), errctx);
  }
};

// Anything other than ebtr3 counts as the 6-node triangle, so a third routine in the tables would
// need a case here.
int nodes_of(ElementRoutine routine) { return routine == ElementRoutine(ebtr3) ? 3 : 6; }

// These four must stay above kEdgeRows, which holds references to them: within one source file,
// namespace-scope objects are initialised in order of definition.
const ElementUnderTest kTri3 = from_catalogue("ebtr3");
const ElementUnderTest kTri6 = from_catalogue("ebtr6");
const ElementUnderTest kBar2 = from_catalogue("ebba2");
const ElementUnderTest kBar3 = from_catalogue("ebba3");

// The indices 0 to n - 1, in the form written() is compared with; range(21) stands for a whole
// block of ldres 3 by ncol 7.
std::vector<std::size_t> range(std::size_t n) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(i);
  return out;
}

// ---------------------------------------------------------------------------
// Built-in points.

struct StoredPoint {
  double xi, eta, wgt;
};

// Row k - 1 belongs to point number k, so the order matters. Point 1 is the one-point rule and
// points 2 to 4 the three-point rule; the remaining six have weight zero and add nothing to an
// integral, the last three being the edge midpoints.
const StoredPoint kTri3Table[] = {
    {0.3333333333333333, 0.3333333333333333, 0.5},
    {0.16666666666666666, 0.16666666666666666, 0.16666666666666666},
    {0.6666666666666666, 0.16666666666666666, 0.16666666666666666},
    {0.16666666666666666, 0.6666666666666666, 0.16666666666666666},
    {0.49, 0.02, 0.0},
    {0.02, 0.49, 0.0},
    {0.49, 0.49, 0.0},
    {0.5, 0.0, 0.0},
    {0.5, 0.5, 0.0},
    {0.0, 0.5, 0.0},
};

// Points 1 to 4 repeat the 3-node table. Points 5 to 8 form a four-point rule with a negative
// centre weight, -0.28125 + 3 * 0.2604166666666667 = 0.5; points 9 to 14 form the six-point rule,
// and 15 to 17 are the edge midpoints with weight zero.
const StoredPoint kTri6Table[] = {
    {0.3333333333333333, 0.3333333333333333, 0.5},
    {0.16666666666666666, 0.16666666666666666, 0.16666666666666666},
    {0.6666666666666666, 0.16666666666666666, 0.16666666666666666},
    {0.16666666666666666, 0.6666666666666666, 0.16666666666666666},
    {0.3333333333333333, 0.3333333333333333, -0.28125},
    {0.2, 0.2, 0.2604166666666667},
    {0.6, 0.2, 0.2604166666666667},
    {0.2, 0.6, 0.2604166666666667},
    {0.445948490915965, 0.445948490915965, 0.111690794839005},
    {0.10810301816807, 0.445948490915965, 0.111690794839005},
    {0.445948490915965, 0.10810301816807, 0.111690794839005},
    {0.091576213509771, 0.091576213509771, 0.054975871827661},
    {0.816847572980458, 0.091576213509771, 0.054975871827661},
    {0.091576213509771, 0.816847572980458, 0.054975871827661},
    {0.5, 0.0, 0.0},
    {0.5, 0.5, 0.0},
    {0.0, 0.5, 0.0},
};

struct PointTable {
  ElementRoutine routine;
  const StoredPoint *rows;
  // Must equal the number of rows: the loops run to it, and count + 1 is used as the first point
  // number outside the table.
  int count;
};

const PointTable kTables[] = {
    {ebtr3, kTri3Table, 10},
    {ebtr6, kTri6Table, 17},
};

TEST(Triangles, EveryStoredPointExactly) {
  for (const PointTable &t : kTables) {
    for (int k = 1; k <= t.count; ++k) {
      TriCall call;
      call.ipt = k;
      ASSERT_EQ(call.run(t.routine), 0);
      EXPECT_EQ(call.xi[0], t.rows[k - 1].xi) << nodes_of(t.routine) << " ipt " << k;
      EXPECT_EQ(call.xi[1], t.rows[k - 1].eta) << nodes_of(t.routine) << " ipt " << k;
      // Compared by bits because many weights are zero, and an ordinary comparison would accept
      // -0.0 for +0.0.
      EXPECT_TRUE(same_bits(call.wgt, t.rows[k - 1].wgt)) << nodes_of(t.routine) << " ipt " << k;
    }
  }
}

TEST(Triangles, RulesIntegrateTheAreaAndLowMoments) {
  // Weights of each rule sum to the area 0.5; the 6-point rule integrates
  // xi^2 * eta^2 (exactly 1/180) to its 15 stored digits.
  struct Rule { ElementRoutine routine; int first, count; };
  // Each entry gives the first point number and the number of points, so {ebtr6, 9, 6} sums points
  // 9 to 14. The one-point and three-point rules are summed through ebtr3 only.
  for (const Rule &r : {Rule{ebtr3, 1, 1}, Rule{ebtr3, 2, 3}, Rule{ebtr6, 5, 4},
                        Rule{ebtr6, 9, 6}}) {
    double area = 0.0, moment = 0.0;
    for (int k = r.first; k < r.first + r.count; ++k) {
      TriCall call;
      call.ipt = k;
      ASSERT_EQ(call.run(r.routine), 0);
      area += call.wgt;
      moment += call.wgt * call.xi[0] * call.xi[0] * call.xi[1] * call.xi[1];
    }
    EXPECT_NEAR(area, 0.5, 1e-14) << r.first;
    // The integrand has total degree 4, which the smaller rules do not integrate exactly, so only
    // the six-point rule is held to 1/180.
    if (r.first == 9) {
      EXPECT_NEAR(moment, 1.0 / 180.0, 1e-14);
    }
  }
}

TEST(Triangles, PartitionOfUnityAndZeroColumnSumsAtEveryStoredPoint) {
  for (const PointTable &t : kTables) {
    const ElementUnderTest &e = t.routine == ElementRoutine(ebtr3) ? kTri3 : kTri6;
    for (int k = 1; k <= t.count; ++k) {
      SCOPED_TRACE(k);
      zunvek::testing::expect_partition_of_unity(e, {t.rows[k - 1].xi, t.rows[k - 1].eta}, 1e-15);
    }
  }
}

TEST(Triangles, PointNumbersOutsideTheTableAreIgnoredSilently) {
  for (const PointTable &t : kTables) {
    // count + 1 is 11 for ebtr3 and 18 for ebtr6. INT_MIN is included because it has no positive
    // counterpart in int, so code that negates the number would overflow. Zero is left out, being
    // the ordinary request for no lookup.
    for (int bad : {t.count + 1, -1, INT_MIN, INT_MAX}) {
      RecordingHandler handler;
      TriCall call;
      call.ipt = bad;
      EXPECT_EQ(call.run(t.routine, handler.context()), 0) << bad;
      EXPECT_TRUE(handler.reports().empty());
      EXPECT_EQ(call.xi[0], 0.3);
      EXPECT_EQ(call.xi[1], 0.2);
      EXPECT_EQ(call.wgt, -7.0);
      const ElementUnderTest &e = t.routine == ElementRoutine(ebtr3) ? kTri3 : kTri6;
      EXPECT_EQ(call.res[0], zunvek::testing::shape_at(e, {0.3, 0.2})[0]) << "evaluated at xi";
    }
  }
}

// ---------------------------------------------------------------------------
// Values in the stated operand order.

TEST(Triangles, Tri3ShapeAtPointThreeTwoIsOneUlpBelowHalf) {
  TriCall call;
  call.ldres = 3;
  ASSERT_EQ(call.run(ebtr3), 0);
  // Pins the order of subtraction: (1 - 0.3) - 0.2 rounds to the double just below one half,
  // whereas 1 - (0.3 + 0.2) gives exactly 0.5.
  EXPECT_EQ(call.res[0], std::nextafter(0.5, 0.0));
  // With ldres 3 the first row lies at indices 0, 3 and 6, one per column.
  EXPECT_EQ(call.res[3], 0.3);
  EXPECT_EQ(call.res[6], 0.2);
}

// Options 1 and 2 at the nodes, bit for bit: the functions are exactly 1 or
// +0 there (the 6-node corner functions are 0 - (...), never -0), and the
// derivative products like xi*(-4) keep their sign of zero.
TEST(Triangles, KroneckerAtEveryNodeBitForBit) {
  for (const ElementUnderTest &e : {kTri3, kTri6}) {
    const auto x = zunvek::testing::node_coordinates(e);
    for (int i = 0; i < e.nodes; ++i) {
      const auto v = zunvek::testing::shape_at(e, {x[2 * i], x[2 * i + 1]});
      for (int j = 0; j < e.nodes; ++j) {
        EXPECT_TRUE(same_bits(v[j], i == j ? 1.0 : 0.0))
            << e.name << " node " << i + 1 << " N" << j + 1 << " = " << v[j];
      }
    }
  }
}

TEST(Triangles, Tri6DerivativesAtCornerOneBitForBit) {
  // At (0, 0): L = 1, a = -3; xi*(-4) is -0.0 and (L - xi)*4 is 4.
  const double expected[12] = {-3.0, -3.0, -1.0, 0.0,  0.0, -1.0,
                               4.0,  -0.0, 0.0,  0.0, -0.0, 4.0};
  // The values come in pairs, the xi derivative before the eta derivative, node by node. Index 7
  // is therefore node 4's eta derivative, 0 * (-4) = -0.0, which only a bitwise comparison tells
  // from +0.0.
  const auto d = zunvek::testing::derivatives_at(kTri6, {0.0, 0.0});
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(same_bits(d[i], expected[i])) << i << ": " << d[i];
}

TEST(Triangles, DerivativesMatchDifferencesOfValues) {
  for (const ElementUnderTest &e : {kTri3, kTri6}) {
    for (auto [x, y] : {std::pair{0.3, 0.2}, {0.1, 0.7}, {0.45, 0.45}, {0.05, 0.05}}) {
      zunvek::testing::expect_derivatives_of_values(e, {x, y}, 1e-8);
    }
  }
}

TEST(Triangles, NodeCoordinates) {
  // One list serves both triangles: the first three pairs are the corners, which they share, and
  // the last three the midpoints of edges 1-2, 2-3 and 3-1.
  const double expected[12] = {0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 0.5, 0.0, 0.5, 0.5, 0.0, 0.5};
  for (ElementRoutine routine : {ElementRoutine(ebtr3), ElementRoutine(ebtr6)}) {
    for (int iface : {0, -2}) {  // an edge selector is ignored
      TriCall call;
      call.iopt = EBOPT_NODES;
      call.iface = iface;
      call.ldres = 3;
      // One column more than the 6-node triangle has nodes, so both routines have spare columns to
      // zero.
      call.ncol = 7;
      ASSERT_EQ(call.run(routine), 0);
      for (int j = 0; j < 7; ++j) {
        const bool node = j < nodes_of(routine);
        // The node test also guards the array: column index 6 would read expected[12], one past
        // its end.
        EXPECT_EQ(call.res[3 * j], node ? expected[2 * j] : 0.0) << j;
        EXPECT_EQ(call.res[3 * j + 1], node ? expected[2 * j + 1] : 0.0) << j;
        EXPECT_EQ(call.res[3 * j + 2], 0.0) << "row 3 zeroed, column " << j + 1;
      }
      EXPECT_EQ(call.res.written(), range(21));
    }
  }
}

// ---------------------------------------------------------------------------
// What each option writes: entries of res written (zeroed included) with
// ldres 3 and ncol 7, in a buffer larger than ldres*ncol.

struct Footprint {
  const char *name;
  ElementRoutine routine;
  int iopt;
  int iface;
  // Ascending indices into res, stored column by column: with ldres 3, {0, 3, 6} is row 1 of
  // columns 1 to 3.
  std::vector<std::size_t> written;
};

// Shape values inside the triangle touch row 1 of the node columns only, while derivatives, node
// coordinates and shape values on an edge cover the whole block, zeros included. The lower option
// ignores ldres and fills consecutive entries. A positive iface such as 5 behaves like 0.
const Footprint kFootprints[] = {
    {"tr3 shape", ebtr3, EBOPT_SHAPE, 0, {0, 3, 6}},
    {"tr3 shape iface 5", ebtr3, EBOPT_SHAPE, 5, {0, 3, 6}},
    {"tr3 deriv", ebtr3, EBOPT_DERIV, 0, range(21)},
    {"tr3 nodes", ebtr3, EBOPT_NODES, 0, range(21)},
    {"tr3 lower", ebtr3, EBOPT_LOWER, 0, {0}},
    {"tr3 lower on edge", ebtr3, EBOPT_LOWER, -1, {0}},
    {"tr3 shape on edge", ebtr3, EBOPT_SHAPE, -1, range(21)},
    {"tr3 deriv on edge", ebtr3, EBOPT_DERIV, -3, range(21)},
    {"tr6 shape", ebtr6, EBOPT_SHAPE, 0, {0, 3, 6, 9, 12, 15}},
    {"tr6 deriv", ebtr6, EBOPT_DERIV, 0, range(21)},
    {"tr6 nodes on edge", ebtr6, EBOPT_NODES, -1, range(21)},
    {"tr6 lower", ebtr6, EBOPT_LOWER, 0, {0, 1, 2}},
    {"tr6 lower on edge", ebtr6, EBOPT_LOWER, -2, {0, 1, 2}},
    {"tr6 shape on edge", ebtr6, EBOPT_SHAPE, -2, range(21)},
};

TEST(Triangles, EachOptionWritesExactlyItsEntries) {
  for (const Footprint &f : kFootprints) {
    TriCall call;
    call.iopt = f.iopt;
    call.iface = f.iface;
    call.ldres = 3;
    call.ncol = 7;
    ASSERT_EQ(call.run(f.routine), 0) << f.name;
    EXPECT_EQ(call.res.written(), f.written) << f.name;
  }
}

TEST(Triangles, FlagsAreZeroIntegers) {
  struct Case { ElementRoutine routine; int ncol; int iface; std::size_t count; };
  // The last number is how many flags are expected. For ebtr3 it follows ncol, 2 then 5; for ebtr6
  // it stays 6 whether ncol is 2 or 9.
  for (const Case &t : {Case{ebtr3, 2, 0, 2}, Case{ebtr3, 5, -1, 5}, Case{ebtr6, 2, 0, 6},
                        Case{ebtr6, 9, -3, 6}}) {
    // Twelve integers exceed the largest ncol, 9, so a routine writing ncol flags instead of 6
    // would be noticed.
    IntCanary flags(12);
    int iopt = EBOPT_FLAGS, iface = t.iface, ncol = t.ncol, ldres = 1, ipt = 0;
    double xi[2] = {0.3, 0.2}, wgt = 0.0;
    ASSERT_EQ(t.routine(&iopt, &iface, &ncol, &ldres, &ipt, xi, &wgt,
                        flags.as_doubles(), nullptr),
              0);
    EXPECT_EQ(flags.written(), range(t.count)) << t.ncol;
    for (std::size_t i = 0; i < t.count; ++i) EXPECT_EQ(flags[i], 0);
  }
}

TEST(Triangles, Tri3LowerIsTheConstantOne) {
  for (int iface : {0, -1}) {
    TriCall call;
    call.iopt = EBOPT_LOWER;
    call.iface = iface;
    call.ipt = 3;
    ASSERT_EQ(call.run(ebtr3), 0);
    EXPECT_EQ(call.res[0], 1.0);
    EXPECT_EQ(call.res.written(), (std::vector<std::size_t>{0}));
  }
}

TEST(Triangles, Tri6LowerAtItsOwnStoredPoint) {
  TriCall call;
  call.iopt = EBOPT_LOWER;
  call.ipt = 9;
  call.ldres = 3;
  ASSERT_EQ(call.run(ebtr6), 0);
  EXPECT_EQ(call.wgt, 0.111690794839005);
  // The results are L, xi and eta in that order. Point 9 has xi = eta = 0.445948490915965, so L =
  // 1 - xi - eta = 0.10810301816807.
  EXPECT_EQ(call.res[0], 0.10810301816807);
  EXPECT_EQ(call.res[1], 0.445948490915965);
  EXPECT_EQ(call.res[2], 0.445948490915965);
}

TEST(Triangles, Tri6LowerWithEdgeSelectorUsesXiAsGiven) {
  TriCall call;
  call.iopt = EBOPT_LOWER;
  call.iface = -1;
  call.ipt = 9;  // no lookup for an edge selector
  ASSERT_EQ(call.run(ebtr6), 0);
  EXPECT_EQ(call.xi[0], 0.3);
  EXPECT_EQ(call.wgt, -7.0);
  // L at the caller's (0.3, 0.2), with the same rounding as the 3-node shape function; a lookup of
  // point 9 would have given about 0.108.
  EXPECT_EQ(call.res[0], std::nextafter(0.5, 0.0));
  EXPECT_EQ(call.res[1], 0.3);
  EXPECT_EQ(call.res[2], 0.2);
}

TEST(Triangles, Tri6WeightOfTheFourPointCentre) {
  TriCall call;
  // Point 5 has the same coordinates as point 1, whose weight is 0.5, so only the weight shows
  // that the right row was taken.
  call.ipt = 5;
  ASSERT_EQ(call.run(ebtr6), 0);
  EXPECT_EQ(call.wgt, -0.28125);
  EXPECT_EQ(call.xi[0], 0.3333333333333333);
  EXPECT_EQ(call.xi[1], 0.3333333333333333);
}

// ---------------------------------------------------------------------------
// Edges.

struct EdgeRows {
  const ElementUnderTest &triangle;
  const ElementUnderTest &bar;
  std::vector<int> nodes[3];  // per edge: the triangle's columns of the bar's nodes
};

// Node numbers start at 1 and follow the bar's own order, its two ends and then its middle node.
// Edge 3 runs from node 3 to node 1, so swapping those two would reverse the bar's coordinate.
const EdgeRows kEdgeRows[] = {
    {kTri3, kBar2, {{1, 2}, {2, 3}, {3, 1}}},
    {kTri6, kBar3, {{1, 2, 4}, {2, 3, 5}, {3, 1, 6}}},
};

// Options 1 and 2 on each edge put the bar's values, bit for bit, into row 1
// of the edge's columns, everything else of ldres*ncol zero; and the
// triangle's own functions along that edge are the bar's at those nodes.
TEST(TriangleEdges, EveryEdgePlacesTheBarValuesInItsColumns) {
  using namespace zunvek::testing;
  for (const EdgeRows &t : kEdgeRows) {
    for (int edge = 1; edge <= 3; ++edge) {
      // Both positions are off centre on purpose: at s = 0 the two end functions of a bar are
      // equal, and an edge taken in the wrong direction would give the same shape values.
      for (double s : {-0.6, 0.3}) {
        expect_delegation(t.triangle, -edge, t.bar, 0, t.nodes[edge - 1], {s},
                          t.triangle.nodes + 1, 3);
        expect_restriction_is_lower(t.triangle, t.bar, t.nodes[edge - 1], {s});
      }
    }
  }
}

TEST(TriangleEdges, ValuesAlongTheEdges) {
  // On an edge xi[0] = 0.3 is the bar's coordinate s. The 2-node bar gives (1 - s) / 2 = 0.35 and
  // (1 + s) / 2 = 0.65; the 3-node bar gives s(s - 1) / 2 = -0.105, s(s + 1) / 2 = 0.195 and 1 - s
  // * s = 0.91.
  struct Case { const char *name; ElementRoutine routine; int iopt, iface, ldres, ncol; std::vector<double> res; };
  const Case cases[] = {
      {"tr3 edge 1", ebtr3, EBOPT_SHAPE, -1, 2, 3, {0.35, 0, 0.65, 0, 0, 0}},
      {"tr3 edge 3 runs from node 3 to node 1", ebtr3, EBOPT_SHAPE, -3, 2, 3, {0.65, 0, 0, 0, 0.35, 0}},
      {"tr3 edge 2 derivative", ebtr3, EBOPT_DERIV, -2, 2, 3, {0, 0, -0.5, 0, 0.5, 0}},
      {"tr6 edge 1", ebtr6, EBOPT_SHAPE, -1, 2, 6, {-0.105, 0, 0.195, 0, 0, 0, 0.91, 0, 0, 0, 0, 0}},
  };
  for (const Case &t : cases) {
    TriCall call;
    call.iopt = t.iopt;
    call.iface = t.iface;
    call.ldres = t.ldres;
    call.ncol = t.ncol;
    ASSERT_EQ(call.run(t.routine), 0) << t.name;
    for (std::size_t i = 0; i < t.res.size(); ++i) EXPECT_EQ(call.res[i], t.res[i]) << t.name << " " << i;
    EXPECT_EQ(call.res.written(), range(t.res.size())) << t.name;
  }
}

TEST(TriangleEdges, PointNumberRefersToTheBarsTable) {
  TriCall call;
  call.iface = -1;
  call.ipt = 2;
  ASSERT_EQ(call.run(ebtr3), 0);
  EXPECT_EQ(call.xi[0], -0.5773502691896258);
  // A bar point has a single coordinate, so the second entry of xi keeps the caller's value.
  EXPECT_EQ(call.xi[1], 0.2);
  EXPECT_EQ(call.wgt, 1.0);
  EXPECT_EQ(call.res[0], (1.0 - -0.5773502691896258) * 0.5);

  TriCall quadratic;
  quadratic.iface = -2;
  quadratic.ipt = 4;  // a point of ebba3's 3-point rule, not ebtr6's table
  ASSERT_EQ(quadratic.run(ebtr6), 0);
  EXPECT_EQ(quadratic.xi[0], -0.774596669241483);
  EXPECT_EQ(quadratic.wgt, 0.555555555555556);
}

// A bad bar point number on an edge is reported by the bar; its abort is
// passed up at once. res was zeroed before the bar was called, nothing is
// scattered, and the error routine saw the caller's own ipt and errctx.
TEST(TriangleEdges, NestedAbortFromTheBar) {
  struct Case { ElementRoutine routine; int bad; };
  // 5 and 7 are valid in the triangles' own tables of 10 and 17 rows, so a report proves that the
  // bar's table was consulted. -1 is reported here, although the triangle itself ignores it
  // without an edge selector.
  for (const Case &t : {Case{ebtr3, 5}, Case{ebtr3, -1}, Case{ebtr6, 7}}) {
    RecordingHandler handler;
    handler.answer_always(1);
    TriCall call;
    call.iface = -2;
    call.ipt = t.bad;
    // With ldres 2 the block is 2 * 4 = 8 entries, which is the zeroed range checked below.
    call.ncol = 4;
    EXPECT_EQ(call.run(t.routine, handler.context()), 1);
    ASSERT_EQ(handler.reports().size(), 1u);
    EXPECT_EQ(handler.reports()[0].text, "INVALID NUMBER OF POINT");
    EXPECT_EQ(handler.reports()[0].length, 23);
    EXPECT_EQ(handler.reports()[0].value, t.bad);
    // The address has to be the caller's own ipt, not a copy, or a handler could not correct the
    // number in place.
    EXPECT_EQ(handler.reports()[0].address, &call.ipt);
    EXPECT_EQ(handler.reports()[0].context, handler.context());
    EXPECT_EQ(call.res.written(), range(8));
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(call.res[i], 0.0) << i;
    EXPECT_EQ(call.xi[0], 0.3);
    EXPECT_EQ(call.wgt, -7.0);
  }
}

TEST(TriangleEdges, BarPointCorrectedInPlaceGoesOn) {
  RecordingHandler handler;
  // Answers 0, go on, and replaces the point number by 3, which the 2-node bar accepts.
  handler.then(Answer{0, 3});
  TriCall call;
  call.iface = -1;
  call.ipt = 5;
  EXPECT_EQ(call.run(ebtr3, handler.context()), 0);
  EXPECT_EQ(call.ipt, 3);
  EXPECT_EQ(call.xi[0], 0.5773502691896258);
  // Index 2 is row 1 of column 2 for ldres 2, the function of the bar's second node on edge 1.
  EXPECT_EQ(call.res[2], (0.5773502691896258 + 1.0) * 0.5);
}

TEST(TriangleEdges, BarPointStillOutOfRangeAfterGoOnAborts) {
  RecordingHandler handler;
  // Going on without correcting the number does not lead to a second question: the handler is
  // asked once and the call then returns 1 by itself.
  handler.answer_always(0);
  TriCall call;
  call.iface = -3;
  call.ipt = 9;
  EXPECT_EQ(call.run(ebtr6, handler.context()), 1);
  EXPECT_EQ(handler.reports().size(), 1u);
  EXPECT_EQ(call.xi[0], 0.3);
  EXPECT_EQ(call.wgt, -7.0);
}

TEST(TriangleEdges, EdgeNumberBelowMinusThreeStopsWithNothingWritten) {
  for (ElementRoutine routine : {ElementRoutine(ebtr3), ElementRoutine(ebtr6)}) {
    // Only these two options take their values from an edge's bar; node coordinates, for example,
    // ignore the selector.
    for (int iopt : {EBOPT_SHAPE, EBOPT_DERIV}) {
      for (int iface : {-4, -1000, INT_MIN}) {
        RecordingHandler handler;
        TriCall call;
        call.iopt = iopt;
        call.iface = iface;
        // A valid point number, so unchanged xi and wgt show that the call stops before any
        // lookup.
        call.ipt = 2;
        EXPECT_EQ(call.run(routine, handler.context()), 1) << iface;
        EXPECT_TRUE(handler.reports().empty());
        EXPECT_TRUE(call.res.all_untouched()) << iface;
        EXPECT_EQ(call.xi[0], 0.3);
        EXPECT_EQ(call.wgt, -7.0);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Invalid options.

TEST(Triangles, InvalidOptionsReportAndWriteNothing) {
  for (ElementRoutine routine : {ElementRoutine(ebtr3), ElementRoutine(ebtr6)}) {
    for (int iopt : {0, 4, 5, 8, -1}) {
      // The handler's answer becomes the return value, yet res stays untouched even when the
      // answer is 0: going on does not select a substitute option.
      for (int answer : {1, 0}) {
        for (int iface : {0, -1}) {
          RecordingHandler handler;
          handler.answer_always(answer);
          TriCall call;
          call.iopt = iopt;
          call.iface = iface;
          call.ipt = 2;
          EXPECT_EQ(call.run(routine, handler.context()), answer) << iopt;
          EXPECT_TRUE(call.res.all_untouched()) << iopt;
          ASSERT_EQ(handler.reports().size(), 1u);
          EXPECT_EQ(handler.reports()[0].text, "INVALID OPTION VALUE");
          EXPECT_EQ(handler.reports()[0].length, 20);
          EXPECT_EQ(handler.reports()[0].value, iopt);
          EXPECT_EQ(handler.reports()[0].address, &call.iopt);
          // The element's point lookup comes before the option is examined;
          // with an edge selector there is none.
          EXPECT_EQ(call.xi[0], iface == 0 ? 0.16666666666666666 : 0.3);
          // Point 2 of both triangles has weight 1/6, the trace of the lookup that precedes the
          // option check.
          EXPECT_EQ(call.wgt, iface == 0 ? 0.16666666666666666 : -7.0);
        }
      }
    }
  }
}

}  // namespace
