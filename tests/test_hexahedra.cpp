// The 8-node and 20-node hexahedra: stored points, the element's functions
// and their properties, the node, edge and face tables by geometry, faces
// and edges through the quadrilaterals and bars, the integer options, the
// lower-order and Gauss-point functions, and the error and abort paths.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/element_call.hpp"
#include "tests/element_checks.hpp"
#include "tests/harness.hpp"

namespace {

using namespace zunvek::testing;

// These descriptions are defined before hexahedra(), which copies them into its table on its first
// call.
const ElementUnderTest kHex8 = from_catalogue("ebhe8");
const ElementUnderTest kHex20 = from_catalogue("ebhe20");
const ElementUnderTest kQuad4 = from_catalogue("ebqu4");
const ElementUnderTest kQuad8 = from_catalogue("ebqu8");
const ElementUnderTest kBar2 = from_catalogue("ebba2");
const ElementUnderTest kBar3 = from_catalogue("ebba3");

// One-based corner numbers of faces 1 to 6, which lie at zeta = -1, eta = -1, xi = +1, eta = +1,
// xi = -1 and zeta = +1. The corners go round counterclockwise as seen from outside, which gives
// the outward normal that FaceTablesByGeometry checks.
const std::vector<std::vector<int>> kFaces8 = {
    {1, 4, 3, 2}, {1, 2, 6, 5}, {2, 3, 7, 6},
    {3, 4, 8, 7}, {1, 5, 8, 4}, {5, 6, 7, 8},
};
// The same corners followed by four mid-side nodes, where entry 4 + k lies between corners k and k
// + 1, wrapping at the end. In face 1, node 12 is between 1 and 4, and node 9 between 2 and 1.
const std::vector<std::vector<int>> kFaces20 = {
    {1, 4, 3, 2, 12, 11, 10, 9}, {1, 2, 6, 5, 9, 14, 17, 13},
    {2, 3, 7, 6, 10, 15, 18, 14}, {3, 4, 8, 7, 11, 16, 19, 15},
    {1, 5, 8, 4, 13, 20, 16, 12}, {5, 6, 7, 8, 17, 18, 19, 20},
};
// Two end corners, then the mid-side node; edge n has mid-side node 8 + n. The direction matters
// as well, since the edge coordinate runs from the first corner to the second: edge 4 goes from 4
// to 1.
const std::vector<std::vector<int>> kEdges20 = {
    {1, 2, 9},  {2, 3, 10}, {3, 4, 11}, {4, 1, 12}, {1, 5, 13}, {2, 6, 14},
    {3, 7, 15}, {4, 8, 16}, {5, 6, 17}, {6, 7, 18}, {7, 8, 19}, {8, 5, 20},
};
std::vector<std::vector<int>> edges8() {
  std::vector<std::vector<int>> out;
  for (const auto &e : kEdges20) out.push_back({e[0], e[1]});
  return out;
}

// The two routines side by side, with their lower routines and tables.
struct Hexahedron {
  ElementUnderTest element;
  ElementUnderTest quad;
  ElementUnderTest bar;
  std::vector<std::vector<int>> faces;
  std::vector<std::vector<int>> edges;
  // Number of built-in points. They are numbered from 1, as ipt = 0 means that the caller's own xi
  // is used.
  int points;
};
const std::vector<Hexahedron> &hexahedra() {
  static const std::vector<Hexahedron> all = {
      {kHex8, kQuad4, kBar2, kFaces8, edges8(), 17},
      {kHex20, kQuad8, kBar3, kFaces20, kEdges20, 50},
  };
  return all;
}

// The hexahedron suite's calls: option 1 of the element at the centre,
// eight columns of leading dimension 1, into the test's own buffer.
struct Args : ElementCall {
  Args() : ElementCall(EBOPT_SHAPE, 0, 8, 1, 0) {
    at(0.0, 0.0, 0.0);
    // A marker value: calls without a built-in point must leave the weight alone, and the tests
    // look for -99 afterwards.
    wgt = -99.0;
  }
};

// Natural coordinates and weight of built-in point ipt.
std::pair<std::vector<double>, double> point(ElementRoutine routine, int ipt) {
  Args a;
  a.ipt = ipt;
  // Twenty columns at leading dimension 1 fit the buffer and suit either element. The functions
  // are discarded; what counts is that the call writes the point back into xi and wgt.
  a.ncol = 20;
  std::vector<double> res(20);
  EXPECT_EQ(a.run_into(routine, res.data()), 0) << ipt;
  return {{a.xi[0], a.xi[1], a.xi[2]}, a.wgt};
}

// ---------------------------------------------------------------------------
// Built-in points.

// The 2 x 2 x 2 points at +-h: xi slowest, zeta fastest, + before -.
void append_gauss_order(std::vector<StoredPoint> &rows, double h, double w) {
  // The first point is (+h, +h, +h), the second (+h, +h, -h) and the eighth (-h, -h, -h). The
  // Gauss-point functions of ebhe20 are numbered in this order too.
  for (double sx : {1.0, -1.0})
    for (double sy : {1.0, -1.0})
      for (double sz : {1.0, -1.0}) rows.push_back({sx * h, sy * h, sz * h, w});
}

std::vector<StoredPoint> expected_hex8_points() {
  // Point 1 is the centre with the full volume 8 of the cube as its weight, and points 2 to 9 are
  // the 2 x 2 x 2 rule.
  std::vector<StoredPoint> rows = {{0.0, 0.0, 0.0, 8.0}};
  append_gauss_order(rows, 0.5773502691896258, 1.0);
  const double toward[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                               {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  // Points 10 to 17 lie a tenth of the way to nodes 1 to 8. Their weight is zero, so they add
  // nothing to an integral.
  for (const auto &n : toward) rows.push_back({n[0] * 0.1, n[1] * 0.1, n[2] * 0.1, 0.0});
  return rows;
}

std::vector<StoredPoint> expected_hex20_points() {
  // The order is 1 centre point, 8 Gauss points, 6 + 8 points of the 14-point rule and 27 of the 3
  // x 3 x 3 rule, so the rules start at points 1, 2, 10 and 24.
  std::vector<StoredPoint> rows = {{0.0, 0.0, 0.0, 8.0}};
  append_gauss_order(rows, 0.5773502691896258, 1.0);
  const double b = 0.7958224257542215, wb = 0.8864265927977839;
  // The six points on the axes come as all three positive ones, then all three negative ones.
  for (double s : {1.0, -1.0}) {
    rows.push_back({s * b, 0.0, 0.0, wb});
    rows.push_back({0.0, s * b, 0.0, wb});
    rows.push_back({0.0, 0.0, s * b, wb});
  }
  append_gauss_order(rows, 0.7587869106393281, 0.335180055401662);
  const double a = 0.7745966692414834;
  // Weight by the number of coordinates at +-a: 0, 1, 2, 3.
  const double weight[] = {0.7023319615912208, 0.438957475994513,
                           0.2743484224965706, 0.1714677640603566};
  // Here the order is from minus to plus, unlike append_gauss_order. The index counts the nonzero
  // coordinates: (-a, 0, a) has two and takes 0.2743484224965706. The centre is the 14th of the
  // 27, which makes it stored point 23 + 14 = 37.
  for (double x : {-a, 0.0, a})
    for (double y : {-a, 0.0, a})
      for (double z : {-a, 0.0, a})
        rows.push_back({x, y, z, weight[(x != 0) + (y != 0) + (z != 0)]});
  return rows;
}

TEST(Hexahedra, EveryStoredPointExactly) {
  expect_stored_points(kHex8, expected_hex8_points());
  expect_stored_points(kHex20, expected_hex20_points());
  EXPECT_EQ(expected_hex8_points().size(), 17u);
  EXPECT_EQ(expected_hex20_points().size(), 50u);
}

TEST(Hexahedra, RulesIntegrateTheirPolynomials) {
  // Monomials over [-1, 1]^3 up to each rule's degree: 1, x^2 and x^2 y^2
  // for all; x^4 for the 14-point and 27-point rules; x^2 y^2 z^2 for the
  // 27-point rule only.
  struct Rule {
    ElementRoutine routine;
    int first, last;
    bool quartic, sixth;
  };
  // The ranges are stored point numbers, so they depend on the order of the tables above. The 2 x
  // 2 x 2 rule has quartic off because it gives 8 * (1/9) = 8/9 for x^4 where the integral is 8/5.
  const Rule rules[] = {{ebhe8, 2, 9, false, false},
                        {ebhe20, 2, 9, false, false},
                        {ebhe20, 10, 23, true, false},
                        {ebhe20, 24, 50, true, true}};
  for (const Rule &r : rules) {
    double one = 0.0, x2 = 0.0, x2y2 = 0.0, x4 = 0.0, x2y2z2 = 0.0;
    for (int k = r.first; k <= r.last; ++k) {
      const auto [p, w] = point(r.routine, k);
      const double xx = p[0] * p[0], yy = p[1] * p[1], zz = p[2] * p[2];
      one += w;
      x2 += w * xx;
      x2y2 += w * xx * yy;
      x4 += w * zz * zz;
      x2y2z2 += w * xx * yy * zz;
    }
    EXPECT_NEAR(one, 8.0, 1e-13) << r.first;
    EXPECT_NEAR(x2, 8.0 / 3.0, 1e-13) << r.first;
    EXPECT_NEAR(x2y2, 8.0 / 9.0, 1e-13) << r.first;
    if (r.quartic) {
      EXPECT_NEAR(x4, 8.0 / 5.0, 1e-13) << r.first;
    }
    if (r.sixth) {
      EXPECT_NEAR(x2y2z2, 8.0 / 27.0, 1e-13) << r.first;
    }
  }
}

// ---------------------------------------------------------------------------
// The element's functions.

TEST(Hexahedra, ElementPropertiesAtEveryBuiltInPoint) {
  for (const Hexahedron &h : hexahedra()) {
    expect_kronecker_at_nodes(h.element);
    for (int k = 1; k <= h.points; ++k) {
      const auto xi = point(h.element.routine, k).first;
      expect_partition_of_unity(h.element, xi);
      expect_derivatives_of_values(h.element, xi);
    }
    // Three unrelated coordinates away from the built-in points, so that swapped axes are not
    // hidden by symmetry.
    expect_derivatives_of_values(h.element, {0.9, -0.35, 0.61});
  }
}

TEST(Hexahedra, ValuesAtTheCentre) {
  std::vector<double> hex8 = shape_at(kHex8, {0.0, 0.0, 0.0});
  for (double v : hex8) EXPECT_EQ(v, 0.125);
  std::vector<double> hex20 = shape_at(kHex20, {0.0, 0.0, 0.0});
  // The corner functions are negative at the centre, yet the sum is still one: 8 * -0.25 + 12 *
  // 0.25 = 1.
  for (int j = 0; j < 20; ++j) EXPECT_EQ(hex20[j], j < 8 ? -0.25 : 0.25) << j + 1;
}

TEST(Hexahedra, StatedPoints) {
  auto [centre, w37] = point(ebhe20, 37);
  EXPECT_EQ(centre, (std::vector<double>{0.0, 0.0, 0.0}));
  EXPECT_EQ(w37, 0.7023319615912208);
  // Points 10 to 17 of ebhe8 lead toward nodes 1 to 8, so point 12 belongs to node 3 at (1, 1,
  // -1).
  auto [toward3, w12] = point(ebhe8, 12);
  EXPECT_EQ(toward3, (std::vector<double>{0.1, 0.1, -0.1}));
  EXPECT_EQ(w12, 0.0);
}

TEST(Hexahedra, Hex8RowOneOnlyWithoutZeroing) {
  // Options 1 and 7 write res(1, 1..8) at stride ldres, option 2 rows 1..3:
  // nothing else, and nothing zeroed.
  for (int option : {EBOPT_SHAPE, EBOPT_LOWER, EBOPT_DERIV}) {
    Args a;
    a.iopt = option;
    // One row more than the three that option 2 fills, so a write into the gap between columns
    // shows up.
    a.ldres = 4;
    a.xi = {0.3, -0.7, 0.45};
    DoubleCanary res(40);
    ASSERT_EQ(a.run_into(ebhe8, res.data()), 0);
    const int rows = option == EBOPT_DERIV ? 3 : 1;
    std::vector<std::size_t> expected;
    // Built in ascending order to match the list of written entries: for option 2 that is 0, 1, 2,
    // 4, 5, 6 and so on up to 30.
    for (int j = 0; j < 8; ++j)
      for (int r = 0; r < rows; ++r) expected.push_back(r + j * 4);
    EXPECT_EQ(res.written(), expected) << option;
  }
  const auto shape = evaluate(ebhe8, EBOPT_SHAPE, 0, 8, 2, 0, {0.3, -0.7, 0.45});
  const auto lower = evaluate(ebhe8, EBOPT_LOWER, 0, 8, 2, 0, {0.3, -0.7, 0.45});
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(same_bits(shape[i], lower[i])) << i;
}

TEST(Hexahedra, Hex8ExtraFunctionsByColumnCount) {
  // The extra functions depend on the exact column count, not on there being room. Nine columns
  // add the product (1 - xi^2)(1 - eta^2)(1 - zeta^2), eleven add its three factors separately,
  // while 10 and 12 leave the additional columns unwritten.
  struct Case {
    int ncol;
    std::vector<double> extra;  // res(1, 9..)
  };
  // 0.96 = 1 - 0.2^2, 0.91 = 1 - 0.3^2, 0.84 = 1 - 0.4^2 in double.
  const Case cases[] = {{9, {0.96 * 0.91 * 0.84}},
                        {11, {0.96, 0.91, 0.84}},
                        {10, {}},
                        {12, {}},
                        {8, {}}};
  for (int option : {EBOPT_SHAPE, EBOPT_LOWER}) {
    for (const Case &t : cases) {
      Args a;
      a.iopt = option;
      a.ncol = t.ncol;
      a.xi = {0.2, 0.3, 0.4};
      // Longer than the largest ncol of 12, so a write past the last column is seen as well.
      DoubleCanary res(14);
      ASSERT_EQ(a.run_into(ebhe8, res.data()), 0);
      EXPECT_EQ(res.written().size(), 8 + t.extra.size()) << t.ncol;
      for (std::size_t k = 0; k < t.extra.size(); ++k)
        EXPECT_EQ(res[8 + k], t.extra[k]) << t.ncol << " column " << 9 + k;
    }
  }
}

TEST(Hexahedra, Hex8ExtraDerivatives) {
  // The extra functions' derivatives are those of their values.
  for (int ncol : {9, 11}) {
    // Describing ebhe8 as an element with 9 or 11 functions lets the general derivative check take
    // in the extra columns.
    const ElementUnderTest with_extras{"ebhe8 + extras", ebhe8, 3, ncol};
    expect_derivatives_of_values(with_extras, {0.2, 0.3, 0.4});
    expect_derivatives_of_values(with_extras, {-0.8, 0.55, -0.1});
  }
  // With 11 columns the zeros are written, not left.
  Args a;
  a.iopt = EBOPT_DERIV;
  a.ncol = 11;
  a.ldres = 3;
  a.xi = {0.2, 0.3, 0.4};
  DoubleCanary res(36);
  ASSERT_EQ(a.run_into(ebhe8, res.data()), 0);
  // Columns 9 to 11 hold the derivatives of 1 - xi^2, 1 - eta^2 and 1 - zeta^2, with -2 xi = -0.4,
  // -2 eta = -0.6 and -2 zeta = -0.8 on the diagonal. They start at entry 24, after eight columns
  // of three rows, and entry 33 is the first one past them.
  const double expected[9] = {-0.4, 0.0, 0.0, 0.0, -0.6, 0.0, 0.0, 0.0, -0.8};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(res[24 + i], expected[i]) << i;
  EXPECT_TRUE(res.untouched(33));
}

TEST(Hexahedra, NodeCoordinates) {
  const double corners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  for (const Hexahedron &h : hexahedra()) {
    Args a;
    a.iopt = EBOPT_NODES;
    a.ncol = h.element.nodes;
    a.ldres = 4;
    DoubleCanary res(4 * 20 + 4);
    ASSERT_EQ(a.run_into(h.element.routine, res.data()), 0);
    EXPECT_EQ(res.written().size(), static_cast<std::size_t>(3 * h.element.nodes));
    // Both elements share these corners as nodes 1 to 8. The mid-side nodes of ebhe20 are held to
    // the edge midpoints in EdgeTablesByGeometry.
    for (int j = 0; j < 8; ++j)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(res[k + 4 * j], corners[j][k]);
  }
}

// ---------------------------------------------------------------------------
// Edge and face tables by geometry.

std::array<double, 3> node_at(const std::vector<double> &x, int node) {
  // Node numbers start at 1 and x holds three coordinates per node, so node 9 begins at index 24.
  return {x[3 * (node - 1)], x[3 * (node - 1) + 1], x[3 * (node - 1) + 2]};
}

// Exact comparison works because node coordinates are -1, 0 or 1. Two corners that differ in a
// single coordinate are joined by an edge of the cube.
int differing_coordinates(const std::array<double, 3> &p, const std::array<double, 3> &q) {
  return (p[0] != q[0]) + (p[1] != q[1]) + (p[2] != q[2]);
}

TEST(Hexahedra, EdgeTablesByGeometry) {
  for (const Hexahedron &h : hexahedra()) {
    const auto x = node_coordinates(h.element);
    std::set<std::set<int>> seen;
    for (const auto &edge : h.edges) {
      ASSERT_LE(edge[0], 8);
      ASSERT_LE(edge[1], 8);
      const auto p = node_at(x, edge[0]), q = node_at(x, edge[1]);
      EXPECT_EQ(differing_coordinates(p, q), 1) << edge[0] << "-" << edge[1];
      // A set of sets ignores direction, so an edge listed again the other way round would not
      // count twice. Twelve distinct pairs of adjacent corners are all the edges a cube has.
      seen.insert({edge[0], edge[1]});
      if (edge.size() == 3) {
        const auto m = node_at(x, edge[2]);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(m[k], (p[k] + q[k]) / 2) << edge[2];
      }
    }
    EXPECT_EQ(seen.size(), 12u) << h.element.name;
  }
}

TEST(Hexahedra, FaceTablesByGeometry) {
  for (const Hexahedron &h : hexahedra()) {
    const auto x = node_coordinates(h.element);
    std::set<std::pair<int, double>> planes;
    for (const auto &face : h.faces) {
      // All nodes on one plane of the cube.
      int axis = -1;
      // Finds the coordinate that all nodes of the face share: for {1, 2, 6, 5} it is eta, axis 1.
      // If there is none, axis stays -1 and the assertion below stops the test before it is used
      // as an index.
      for (int k = 0; k < 3; ++k) {
        bool on_plane = true;
        for (int n : face) on_plane = on_plane && node_at(x, n)[k] == node_at(x, face[0])[k];
        if (on_plane) axis = k;
      }
      ASSERT_GE(axis, 0) << h.element.name;
      const double side = node_at(x, face[0])[axis];
      EXPECT_EQ(std::fabs(side), 1.0);
      // Six different pairs of axis and side at the end mean that no face of the cube is missing
      // or repeated.
      planes.insert({axis, side});
      // Consecutive corners adjacent, mid-sides at their midpoints.
      for (int k = 0; k < 4; ++k) {
        const auto p = node_at(x, face[k]), q = node_at(x, face[(k + 1) % 4]);
        EXPECT_EQ(differing_coordinates(p, q), 1);
        if (face.size() == 8) {
          const auto m = node_at(x, face[4 + k]);
          for (int c = 0; c < 3; ++c) EXPECT_EQ(m[c], (p[c] + q[c]) / 2);
        }
      }
      // The quadrilateral's (xi, eta) frame has the outward normal.
      const auto o = node_at(x, face[0]), a = node_at(x, face[1]), b = node_at(x, face[3]);
      const double u[3] = {a[0] - o[0], a[1] - o[1], a[2] - o[2]};
      const double v[3] = {b[0] - o[0], b[1] - o[1], b[2] - o[2]};
      const double normal[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                u[0] * v[1] - u[1] * v[0]};
      EXPECT_GT(normal[axis] * side, 0.0) << h.element.name << " face " << face[0];
      // The element restricted to the face is the quadrilateral.
      for (const std::vector<double> &at : {std::vector<double>{0.3, -0.6},
                                            std::vector<double>{-0.85, 0.2}})
        expect_restriction_is_lower(h.element, h.quad, face, at);
    }
    EXPECT_EQ(planes.size(), 6u);
  }
}

// ---------------------------------------------------------------------------
// Faces and edges through the lower routines.

TEST(Hexahedra, FaceAndEdgeWriteNothingBeyondTheZeroing) {
  for (const Hexahedron &h : hexahedra()) {
    // A positive selector names a face and a negative one an edge: here face 4 and edge 7.
    for (int selector : {4, -7}) {
      for (int option : {EBOPT_SHAPE, EBOPT_DERIV, EBOPT_NODES}) {
        Args a;
        a.iopt = option;
        a.iface = selector;
        a.ncol = h.element.nodes;
        a.ldres = 3;
        a.xi = {0.25, 0.5, 0.75};
        DoubleCanary res(3 * 20 + 6);
        ASSERT_EQ(a.run_into(h.element.routine, res.data()), 0);
        // Even when option 1 fills just one row, all three rows of all columns must have been
        // written, since a face or edge call first zeroes ldres rows for each node of the element.
        for (int i = 0; i < 3 * h.element.nodes; ++i) EXPECT_FALSE(res.untouched(i)) << i;
        for (std::size_t i = 3 * h.element.nodes; i < res.size(); ++i)
          EXPECT_TRUE(res.untouched(i)) << h.element.name << " option " << option << " " << i;
        // A face uses two coordinates and an edge one, so the third stays as the caller left it.
        // The weight stays too, because ipt is 0.
        EXPECT_EQ(a.xi[2], 0.75) << "the face's coordinates only";
        EXPECT_EQ(a.wgt, -99.0);
      }
    }
  }
}

TEST(Hexahedra, StatedFaceAndEdgeValues) {
  // Face 3 is {2, 3, 7, 6}, and its nodes receive the bilinear values in that order: node 2 gets
  // 0.8 * 0.7 / 4 = 0.14 and node 7 gets 1.2 * 1.3 / 4 = 0.39.
  const auto face = evaluate(ebhe8, EBOPT_SHAPE, 3, 8, 1, 0, {0.2, 0.3});
  const double expected_face[8] = {0.0, 0.14, 0.21, 0.0, 0.0, 0.26, 0.39, 0.0};
  for (int j = 0; j < 8; ++j) EXPECT_DOUBLE_EQ(face[j], expected_face[j]) << j + 1;

  // Edge 1 is {1, 2, 9}. At 0.2 the quadratic bar gives -0.2 * 0.8 / 2 = -0.08, 0.2 * 1.2 / 2 =
  // 0.12 and 1 - 0.04 = 0.96, which land in columns 1, 2 and 9.
  const auto edge = evaluate(ebhe20, EBOPT_SHAPE, -1, 20, 1, 0, {0.2});
  for (int j = 0; j < 20; ++j) {
    const double expected = j == 0 ? -0.08 : j == 1 ? 0.12 : j == 8 ? 0.96 : 0.0;
    EXPECT_DOUBLE_EQ(edge[j], expected) << j + 1;
  }
}

// ---------------------------------------------------------------------------
// ebhe20's lower-order and Gauss-point functions.

TEST(Hexahedra, GaussPointFunctionsAreKroneckerAtTheGaussPoints) {
  for (int k = 1; k <= 8; ++k) {
    Args a;
    a.iopt = EBOPT_EXTRAP;
    // Stored point 1 is the centre, so Gauss point k is stored point k + 1.
    a.ipt = k + 1;
    DoubleCanary res(10);
    ASSERT_EQ(a.run_into(ebhe20, res.data()), 0);
    EXPECT_EQ(a.wgt, 1.0);
    EXPECT_EQ(std::fabs(a.xi[0]), 0.5773502691896258);
    ASSERT_EQ(res.written().size(), 8u);
    for (int j = 0; j < 8; ++j) EXPECT_NEAR(res[j], j + 1 == k ? 1.0 : 0.0, 1e-15);
  }
}

TEST(Hexahedra, GaussPointFunctionsAtTheCorner) {
  const auto e = evaluate(ebhe20, EBOPT_EXTRAP, 0, 8, 1, 0, {1.0, 1.0, 1.0});
  const double r3 = std::sqrt(3.0);
  // In one direction the function of the point at +h is (1 + sqrt(3) x) / 2, which is about 1.366
  // at x = 1; its cube is about 2.549. The function of the opposite point comes to about -0.049,
  // so values carried out to a corner can have negative weights.
  EXPECT_NEAR(e[0], std::pow(1 + r3, 3) / 8, 1e-14);
  EXPECT_NEAR(e[7], std::pow(1 - r3, 3) / 8, 1e-15);
  double sum = 0.0;
  for (double v : e) sum += v;
  EXPECT_NEAR(sum, 1.0, 1e-14);
  // Trilinear through the Gauss points: they reproduce x*y*z.
  const double g = 0.5773502691896258;
  const auto at = evaluate(ebhe20, EBOPT_EXTRAP, 0, 8, 1, 0, {0.3, -0.2, 0.7});
  double xyz = 0.0;
  int k = 0;
  // The nesting has to follow the stored order with zeta fastest, because k pairs each function
  // with the value of x*y*z at its own Gauss point.
  for (double sx : {1.0, -1.0})
    for (double sy : {1.0, -1.0})
      for (double sz : {1.0, -1.0}) xyz += at[k++] * (sx * g) * (sy * g) * (sz * g);
  EXPECT_NEAR(xyz, 0.3 * -0.2 * 0.7, 1e-14);
}

TEST(Hexahedra, GaussPointFunctionsOnAFaceUseXiAfterTheZeroing) {
  Args a;
  a.iopt = EBOPT_EXTRAP;
  a.iface = -2;
  a.ncol = 20;
  a.ldres = 2;
  // This option evaluates its functions from the three coordinates in xi even with an edge
  // selected. Point 5 is therefore never looked up, and xi and wgt come back unchanged.
  a.ipt = 5;  // left to the edge routine, which is not called
  a.xi = {0.3, -0.2, 0.7};
  DoubleCanary res(42);
  ASSERT_EQ(a.run_into(ebhe20, res.data()), 0);
  const auto e = evaluate(ebhe20, EBOPT_EXTRAP, 0, 8, 1, 0, {0.3, -0.2, 0.7});
  // With two rows, even entries are row 1 and i / 2 is the column. The eight functions stand in
  // columns 1 to 8 of row 1, and the rest of the 2 x 20 block is exactly zero.
  for (int i = 0; i < 40; ++i) {
    const double expected = (i % 2 == 0 && i / 2 < 8) ? e[i / 2] : 0.0;
    EXPECT_TRUE(same_bits(res[i], expected)) << i;
  }
  EXPECT_TRUE(res.untouched(40));
  EXPECT_EQ(a.xi[0], 0.3);
  EXPECT_EQ(a.wgt, -99.0);
}

}  // namespace
