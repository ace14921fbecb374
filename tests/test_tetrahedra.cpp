// The 4-node and 10-node tetrahedra: stored points and rules, the element's
// functions, the node, edge and face tables against the geometry and against
// the lower routines, what every option writes on a face or an edge, and
// the error and abort paths.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/element_call.hpp"
#include "tests/element_checks.hpp"
#include "tests/harness.hpp"

namespace {

using namespace zunvek::testing;

const ElementUnderTest kTet4 = from_catalogue("ebte4");
const ElementUnderTest kTet10 = from_catalogue("ebte10");
const ElementUnderTest kTri3 = from_catalogue("ebtr3");
const ElementUnderTest kTri6 = from_catalogue("ebtr6");
const ElementUnderTest kBar2 = from_catalogue("ebba2");
const ElementUnderTest kBar3 = from_catalogue("ebba3");

constexpr double kUnset = -99.0;

// The tetrahedron suite's calls: option 1 of the element at (0.1, 0.2,
// 0.3), ten columns of leading dimension 3, into the test's own buffer.
struct Request : ElementCall {
  Request() : ElementCall(EBOPT_SHAPE, 0, 10, 3, 0) {
    at(0.1, 0.2, 0.3);
    wgt = kUnset;
  }
};

constexpr double a = 0.1381966011250105;
constexpr double b4 = 0.5854101966249685;   // 4-node table
constexpr double b10 = 0.5854101966249684;  // 10-node table
constexpr double p = 0.3197936278296299, q = 0.040619116511110276;
constexpr double r = 0.09197107805272303, s = 0.7240867658418308;
constexpr double t = 0.056350832689629156, u = 0.44364916731037085;
constexpr double w24 = 0.041666666666666664;
constexpr double wp = 0.011511367871045397, wr = 0.01198951396316977;
constexpr double wt = 0.008818342151675485;

const std::vector<StoredPoint> kTet4Points = {
    {0.25, 0.25, 0.25, 0.16666666666666666},
    {a, a, a, w24}, {a, a, b4, w24}, {a, b4, a, w24}, {b4, a, a, w24},
    {0.5, 0, 0, 0}, {0, 0.5, 0, 0}, {0, 0, 0.5, 0},
    {0.5, 0.5, 0, 0}, {0, 0.5, 0.5, 0}, {0.5, 0, 0.5, 0},
};

const std::vector<StoredPoint> kTet10Points = {
    {0.25, 0.25, 0.25, 0.1666666666666667},
    {a, a, a, w24}, {a, a, b10, w24}, {a, b10, a, w24}, {b10, a, a, w24},
    {0.25, 0.25, 0.25, 0.019753086419753086},
    {p, p, p, wp}, {r, r, r, wr}, {p, p, q, wp}, {r, r, s, wr},
    {p, q, p, wp}, {r, s, r, wr}, {q, p, p, wp}, {s, r, r, wr},
    {t, t, u, wt}, {t, u, t, wt}, {u, t, t, wt},
    {t, u, u, wt}, {u, t, u, wt}, {u, u, t, wt},
    {0.5, 0, 0, 0}, {0, 0.5, 0, 0}, {0, 0, 0.5, 0},
    {0.5, 0.5, 0, 0}, {0, 0.5, 0.5, 0}, {0.5, 0, 0.5, 0},
};

const std::vector<double> kNodes = {
    0, 0, 0,  1, 0, 0,  0, 1, 0,  0, 0, 1,  0.5, 0, 0,
    0.5, 0.5, 0,  0, 0.5, 0,  0, 0, 0.5,  0.5, 0, 0.5,  0, 0.5, 0.5,
};

// A tetrahedron with its lower routines and its tables as they must be.
struct Tetrahedron {
  ElementUnderTest element;
  ElementUnderTest face_routine;
  ElementUnderTest bar;
  std::vector<std::vector<int>> faces;
  std::vector<std::vector<int>> edges;
  const std::vector<StoredPoint> *points;
  std::vector<int> rule_starts;  // first row of each integration rule
  int sampling_start;            // first row of the weight-0 points
};

const Tetrahedron kTetrahedra[] = {
    {kTet4, kTri3, kBar2,
     {{1, 3, 2}, {1, 2, 4}, {2, 3, 4}, {3, 1, 4}},
     {{1, 2}, {2, 3}, {3, 1}, {1, 4}, {2, 4}, {3, 4}},
     &kTet4Points, {1, 2}, 6},
    {kTet10, kTri6, kBar3,
     {{1, 3, 2, 7, 6, 5}, {1, 2, 4, 5, 9, 8}, {2, 3, 4, 6, 10, 9}, {3, 1, 4, 7, 8, 10}},
     {{1, 2, 5}, {2, 3, 6}, {3, 1, 7}, {1, 4, 8}, {2, 4, 9}, {3, 4, 10}},
     &kTet10Points, {1, 2, 6}, 21},
};

std::vector<double> coordinates_of(const StoredPoint &pt) {
  return {pt.xi, pt.eta, pt.zeta};
}

// ---------------------------------------------------------------------------
// Built-in points.

TEST(Tetrahedra, EveryStoredPointExactly) {
  for (const Tetrahedron &tet : kTetrahedra) expect_stored_points(tet.element, *tet.points);
}

double factorial(int n) { return n <= 1 ? 1.0 : n * factorial(n - 1); }

// Each rule sums to the volume 1/6 and integrates the monomials
// xi^i eta^j zeta^k of its degree exactly: i! j! k! / (i + j + k + 3)!.
TEST(Tetrahedra, RulesIntegrateTheirDegree) {
  struct Rule {
    const std::vector<StoredPoint> *points;
    int first, last, degree;
  };
  const Rule rules[] = {
      {&kTet4Points, 1, 1, 1},   {&kTet4Points, 2, 5, 2},
      {&kTet10Points, 1, 1, 1},  {&kTet10Points, 2, 5, 2},
      {&kTet10Points, 6, 20, 5},
  };
  for (const Rule &rule : rules) {
    for (int i = 0; i <= rule.degree; ++i)
      for (int j = 0; i + j <= rule.degree; ++j)
        for (int k = 0; i + j + k <= rule.degree; ++k) {
          double sum = 0.0;
          for (int row = rule.first; row <= rule.last; ++row) {
            const StoredPoint &pt = (*rule.points)[row - 1];
            sum += pt.wgt * std::pow(pt.xi, i) * std::pow(pt.eta, j) *
                   std::pow(pt.zeta, k);
          }
          const double exact =
              factorial(i) * factorial(j) * factorial(k) / factorial(i + j + k + 3);
          EXPECT_NEAR(sum, exact, 1e-15)
              << "rows " << rule.first << ".." << rule.last << " monomial "
              << i << j << k;
        }
  }
}

// The weight-0 points are the edge midpoints: at the 10-node element's
// points 21..26 exactly one function is 1, that of nodes 5, 7, 8, 6, 10, 9;
// the 4-node element's points 6..11 are the same midpoints.
TEST(Tetrahedra, SamplingPointsAreTheEdgeMidpoints) {
  const int on_node[] = {5, 7, 8, 6, 10, 9};
  for (int k = 0; k < 6; ++k) {
    const StoredPoint &pt10 = kTet10Points[20 + k];
    const StoredPoint &pt4 = kTet4Points[5 + k];
    EXPECT_EQ(coordinates_of(pt4), coordinates_of(pt10));
    const auto n = shape_at(kTet10, coordinates_of(pt10));
    for (int j = 1; j <= 10; ++j)
      EXPECT_EQ(n[j - 1], j == on_node[k] ? 1.0 : 0.0) << "point " << 21 + k << " N" << j;
  }
}

// ---------------------------------------------------------------------------
// The element's functions.

TEST(Tetrahedra, ElementProperties) {
  const std::vector<std::vector<double>> interior = {
      {0.1, 0.2, 0.3}, {0.05, 0.6, 0.1}, {0.3, 0.3, 0.35}, {0.7, 0.1, 0.05}};
  for (const Tetrahedron &tet : kTetrahedra) {
    expect_kronecker_at_nodes(tet.element);
    std::vector<std::vector<double>> at = interior;
    for (const StoredPoint &pt : *tet.points) at.push_back(coordinates_of(pt));
    for (const auto &x : at) {
      expect_partition_of_unity(tet.element, x);
      expect_derivatives_of_values(tet.element, x);
    }
  }
}

TEST(Tetrahedra, NodeCoordinates) {
  for (const Tetrahedron &tet : kTetrahedra) {
    const int n = tet.element.nodes;
    DoubleCanary res(4 * n + 4);
    Request req;
    req.iopt = EBOPT_NODES;
    req.ldres = 4;
    ASSERT_EQ(req.run_into(tet.element.routine, res.data(), nullptr), 0);
    std::vector<std::size_t> written;
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(res[k + 4 * j], kNodes[3 * j + k]) << tet.element.name << " node " << j + 1;
        written.push_back(k + 4 * j);
      }
    EXPECT_EQ(res.written(), written) << tet.element.name << ": row 4 is not written";
  }
}

// (0.1, 0.2, 0.3): L1 = ((1 - 0.1) - 0.2) - 0.3 is one unit in the last
// place below 0.4, and the 10-node values are the doubles that the stated
// operand order gives from it.
TEST(Tetrahedra, ValuesAtOneTwoThree) {
  struct Case {
    ElementRoutine routine;
    std::vector<double> row1;
    std::vector<double> decimals;
  };
  const Case cases[] = {
      {ebte4, {0.39999999999999997, 0.1, 0.2, 0.3}, {0.4, 0.1, 0.2, 0.3}},
      {ebte10,
       {-0.08000000000000002, -0.08000000000000002, -0.12, -0.12, 0.16,
        0.08000000000000002, 0.32, 0.4799999999999999, 0.12, 0.24},
       {-0.08, -0.08, -0.12, -0.12, 0.16, 0.08, 0.32, 0.48, 0.12, 0.24}},
  };
  for (const Case &c : cases) {
    const int ldres = 3;
    DoubleCanary res(ldres * 10);
    Request req;
    req.ldres = ldres;
    ASSERT_EQ(req.run_into(c.routine, res.data(), nullptr), 0);
    std::vector<std::size_t> written;
    for (std::size_t j = 0; j < c.row1.size(); ++j) {
      EXPECT_EQ(res[j * ldres], c.row1[j]) << "column " << j + 1;
      EXPECT_NEAR(res[j * ldres], c.decimals[j], 1e-16) << "column " << j + 1;
      written.push_back(j * ldres);
    }
    EXPECT_EQ(res.written(), written) << "only row 1 is written";
    EXPECT_EQ(req.wgt, kUnset);
  }
}

TEST(Tetrahedra, LinearDerivativesAreTheConstants) {
  DoubleCanary res(16);
  Request req;
  req.iopt = EBOPT_DERIV;
  req.ldres = 4;
  ASSERT_EQ(req.run_into(ebte4, res.data(), nullptr), 0);
  const double rows[3][4] = {{-1, 1, 0, 0}, {-1, 0, 1, 0}, {-1, 0, 0, 1}};
  for (int j = 0; j < 4; ++j) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(res[k + 4 * j], rows[k][j]);
    EXPECT_TRUE(res.untouched(3 + 4 * j)) << "row 4 of column " << j + 1;
  }
}

// ---------------------------------------------------------------------------
// Edge and face tables.

// Each middle node sits halfway between its edge's ends; the 4-node tables
// are the corner columns of the 10-node ones; each face's corners run
// anticlockwise seen from outside, and its middle nodes sit halfway between
// the triangle corners they belong to (1-2, 2-3, 3-1).
TEST(Tetrahedra, TablesMatchTheGeometry) {
  const Tetrahedron &lin = kTetrahedra[0];
  const Tetrahedron &quad = kTetrahedra[1];
  auto node = [](int n, int c) { return kNodes[3 * (n - 1) + c]; };
  auto expect_midpoint = [&](int m, int a, int b) {
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(node(m, c), (node(a, c) + node(b, c)) * 0.5)
          << "node " << m << " between " << a << " and " << b;
  };
  for (int e = 0; e < 6; ++e) {
    const auto &row = quad.edges[e];
    expect_midpoint(row[2], row[0], row[1]);
    EXPECT_EQ(lin.edges[e], std::vector<int>(row.begin(), row.begin() + 2));
  }
  const double centre[3] = {0.25, 0.25, 0.25};
  for (int f = 0; f < 4; ++f) {
    const auto &row = quad.faces[f];
    EXPECT_EQ(lin.faces[f], std::vector<int>(row.begin(), row.begin() + 3));
    expect_midpoint(row[3], row[0], row[1]);
    expect_midpoint(row[4], row[1], row[2]);
    expect_midpoint(row[5], row[2], row[0]);
    double e1[3], e2[3], out[3];
    for (int c = 0; c < 3; ++c) {
      e1[c] = node(row[1], c) - node(row[0], c);
      e2[c] = node(row[2], c) - node(row[0], c);
      out[c] = node(row[0], c) - centre[c];
    }
    const double normal[3] = {e1[1] * e2[2] - e1[2] * e2[1],
                              e1[2] * e2[0] - e1[0] * e2[2],
                              e1[0] * e2[1] - e1[1] * e2[0]};
    EXPECT_GT(normal[0] * out[0] + normal[1] * out[1] + normal[2] * out[2], 0.0)
        << "face " << f + 1;
  }
}

TEST(Tetrahedra, StatedFaceAndEdgeValues) {
  struct Case {
    ElementRoutine routine;
    int iface;
    double xi1, xi2;
    std::vector<std::pair<int, double>> row1;  // column, value
  };
  const Case cases[] = {
      {ebte4, 2, 0.2, 0.3, {{1, 0.5}, {2, 0.2}, {4, 0.3}}},
      {ebte10, -1, 0.2, 0.0, {{1, -0.08}, {2, 0.12}, {5, 0.96}}},
  };
  for (const Case &c : cases) {
    const int ncol = 10, ldres = 2;
    DoubleCanary res(ncol * ldres + 2);
    Request req;
    req.iface = c.iface;
    req.ncol = ncol;
    req.ldres = ldres;
    req.xi[0] = c.xi1;
    req.xi[1] = c.xi2;
    ASSERT_EQ(req.run_into(c.routine, res.data(), nullptr), 0);
    std::vector<double> expected(ncol * ldres, 0.0);
    for (const auto &[column, value] : c.row1) expected[(column - 1) * ldres] = value;
    for (int i = 0; i < ncol * ldres; ++i)
      EXPECT_NEAR(res[i], expected[i], 1e-16) << "iface " << c.iface << " entry " << i;
    EXPECT_TRUE(res.untouched(ncol * ldres));
  }
}

// ---------------------------------------------------------------------------
// The lower interpolation.

TEST(Tetrahedra, LinearLowerIsTheConstant) {
  for (int iface : {0, 2, -3}) {
    DoubleCanary res(32);
    Request req;
    req.iopt = EBOPT_LOWER;
    req.iface = iface;
    req.ncol = 10;
    req.ldres = 3;
    ASSERT_EQ(req.run_into(ebte4, res.data(), nullptr), 0);
    EXPECT_EQ(res[0], 1.0);
    for (std::size_t i = 1; i < res.size(); ++i) {
      if (iface != 0 && i < 30)
        EXPECT_EQ(res[i], 0.0) << "zeroed for a face or edge, entry " << i;
      else
        EXPECT_TRUE(res.untouched(i)) << "iface " << iface << " entry " << i;
    }
  }
}

TEST(Tetrahedra, QuadraticLowerAtItsOwnPoint) {
  DoubleCanary res(12);
  Request req;
  req.iopt = EBOPT_LOWER;
  req.ipt = 7;
  req.ldres = 3;
  ASSERT_EQ(req.run_into(ebte10, res.data(), nullptr), 0);
  EXPECT_EQ(req.xi[0], p);
  EXPECT_EQ(req.xi[1], p);
  EXPECT_EQ(req.xi[2], p);
  EXPECT_EQ(req.wgt, 0.011511367871045397);
  // 1 - 3p as the linear routine forms it, ((1 - p) - p) - p.
  EXPECT_EQ(res[0], ((1.0 - p) - p) - p);
  EXPECT_NEAR(res[0], 1.0 - 3.0 * p, 1e-15);
  EXPECT_EQ(res[1], p);
  EXPECT_EQ(res[2], p);
  EXPECT_EQ(res[3], p);
  EXPECT_EQ(res.written(), (std::vector<std::size_t>{0, 1, 2, 3}));
}

// On a face or an edge the linear values land at the 4-node routine's node
// positions (leading dimension 1), the rest of ncol x ldres zero.
TEST(Tetrahedra, QuadraticLowerOnFacesAndEdges) {
  struct Case {
    int iface;
    int ipt;
    std::vector<double> xi;
    std::vector<double> first4;  // res[0..3]
    std::vector<double> xi_after;
  };
  const double g = 0.5773502691896258;
  const double sixth = 0.16666666666666666;
  const Case cases[] = {
      {2, 0, {0.2, 0.3}, {(1.0 - 0.2) - 0.3, 0.2, 0.0, 0.3}, {0.2, 0.3}},
      {-5, 0, {0.2}, {0.0, (1.0 - 0.2) * 0.5, 0.0, (0.2 + 1.0) * 0.5}, {0.2}},
      // The point number goes to the 4-node routine's face or edge.
      {1, 3, {0.0, 0.0}, {(1.0 - 0.6666666666666666) - sixth, sixth, 0.6666666666666666, 0.0},
       {0.6666666666666666, sixth}},
      {-1, 2, {0.0}, {(1.0 - -g) * 0.5, (-g + 1.0) * 0.5, 0.0, 0.0}, {-g}},
  };
  for (const Case &c : cases) {
    const int ncol = 10, ldres = 3;
    DoubleCanary res(ncol * ldres + 2);
    Request req;
    req.iopt = EBOPT_LOWER;
    req.iface = c.iface;
    req.ipt = c.ipt;
    req.ncol = ncol;
    req.ldres = ldres;
    for (std::size_t k = 0; k < c.xi.size(); ++k) req.xi[k] = c.xi[k];
    ASSERT_EQ(req.run_into(ebte10, res.data(), nullptr), 0);
    for (int i = 0; i < ncol * ldres; ++i)
      EXPECT_EQ(res[i], i < 4 ? c.first4[i] : 0.0) << "iface " << c.iface << " entry " << i;
    EXPECT_TRUE(res.untouched(ncol * ldres));
    for (std::size_t k = 0; k < c.xi_after.size(); ++k)
      EXPECT_EQ(req.xi[k], c.xi_after[k]) << "iface " << c.iface;
  }
}

// ---------------------------------------------------------------------------
// A face or an edge selected: ldres x ncol zeroed first, for every option.

TEST(Tetrahedra, FaceOrEdgeZeroesForEveryOption) {
  struct Case {
    ElementRoutine routine;
    int iopt;
    int iface;
    std::vector<double> leading;  // res[0..] beyond the zeros
  };
  // ebtr6's own node coordinates, leading dimension 2.
  const std::vector<double> tri6_nodes = {0, 0, 1, 0, 0, 1, 0.5, 0, 0.5, 0.5, 0, 0.5};
  // ebte4's nodes with leading dimension 3.
  const std::vector<double> tet4_nodes(kNodes.begin(), kNodes.begin() + 12);
  const Case cases[] = {
      {ebte4, EBOPT_NODES, 3, tet4_nodes},
      {ebte4, EBOPT_NODES, -2, tet4_nodes},
      {ebte10, EBOPT_NODES, 4, tri6_nodes},
      {ebte10, EBOPT_NODES, -6, {}},
      {ebte4, EBOPT_FACES, 1, {}},
      {ebte10, EBOPT_FACES, -1, {}},
      {ebte4, EBOPT_FLAGS, 2, {}},
      {ebte10, EBOPT_FLAGS, -2, {}},
      {ebte4, EBOPT_EXTRAP, 4, {}},
      {ebte10, EBOPT_EXTRAP, -4, {}},
  };
  for (const Case &c : cases) {
    const int ncol = 11, ldres = 3;
    RecordingHandler handler;
    handler.answer_always(0);
    DoubleCanary res(ncol * ldres + 3);
    Request req;
    req.iopt = c.iopt;
    req.iface = c.iface;
    req.ncol = ncol;
    req.ldres = ldres;
    ASSERT_EQ(req.run_into(c.routine, res.data(), handler.context()), 0);
    EXPECT_EQ(handler.reports().size(), c.iopt == EBOPT_EXTRAP ? 1u : 0u);
    for (int i = 0; i < ncol * ldres; ++i) {
      const double expected = i < static_cast<int>(c.leading.size()) ? c.leading[i] : 0.0;
      EXPECT_TRUE(same_bits(res[i], expected))
          << "option " << c.iopt << " iface " << c.iface << " entry " << i;
    }
    for (std::size_t i = ncol * ldres; i < res.size(); ++i)
      EXPECT_TRUE(res.untouched(i)) << "option " << c.iopt << " iface " << c.iface;
  }
}

// ---------------------------------------------------------------------------
// Errors.

// A selector corrected in place to face 2: the triangle's values in the
// operand order of its area coordinate.
TEST(Tetrahedra, SelectorCorrectedToAFace) {
  RecordingHandler corrects;
  corrects.then(Answer{0, 2});
  DoubleCanary res(30);
  Request req;
  req.iface = 9;
  req.xi[0] = 0.2;
  req.xi[1] = 0.3;
  req.ldres = 2;
  ASSERT_EQ(req.run_into(ebte4, res.data(), corrects.context()), 0);
  EXPECT_EQ(req.iface, 2);
  EXPECT_EQ(res[0], (1.0 - 0.2) - 0.3);
  EXPECT_EQ(res[2], 0.2);
  EXPECT_EQ(res[6], 0.3);
}

}  // namespace
