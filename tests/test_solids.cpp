// What the eight solid routines (tetrahedra, wedges, pyramids, hexahedra)
// share, one row per routine: point numbers beyond the built-in table; the
// face table of option 5; each face and edge through its lower routine (a
// point number there being the lower routine's, option 3 there the face
// routine's coordinates); the zero flags of option 6; the face/edge
// selector's range and its correction; an invalid option after the point
// lookup or the zeroing; an abort two routines down; option 7 of the
// linear pyramid, wedge and hexahedron, and of the quadratic routines (the
// linear sibling's values, consecutively, on the element and on its faces
// and edges). What is particular to one family stays in its own suite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "tests/element_call.hpp"
#include "tests/element_checks.hpp"
#include "tests/harness.hpp"

namespace {

using namespace zunvek::testing;

const ElementUnderTest kTet4 = from_catalogue("ebte4");
const ElementUnderTest kTet10 = from_catalogue("ebte10");
const ElementUnderTest kWedge6 = from_catalogue("ebwe6");
const ElementUnderTest kWedge15 = from_catalogue("ebwe15");
const ElementUnderTest kPyramid5 = from_catalogue("ebpy5");
const ElementUnderTest kPyramid13 = from_catalogue("ebpy13");
const ElementUnderTest kHex8 = from_catalogue("ebhe8");
const ElementUnderTest kHex20 = from_catalogue("ebhe20");
const ElementUnderTest kTri3 = from_catalogue("ebtr3");
const ElementUnderTest kTri6 = from_catalogue("ebtr6");
const ElementUnderTest kQuad4 = from_catalogue("ebqu4");
const ElementUnderTest kQuad8 = from_catalogue("ebqu8");
const ElementUnderTest kBar2 = from_catalogue("ebba2");
const ElementUnderTest kBar3 = from_catalogue("ebba3");

// xi and wgt of the routine's own point ipt, as its point lookup sets them.
struct LookedUp {
  std::array<double, 3> xi;
  double wgt;
};
LookedUp own_point(const ElementUnderTest &e, int ipt) {
  ElementCall a(EBOPT_SHAPE, 0, e.nodes, 1);
  a.ipt = ipt;
  EXPECT_EQ(a.run(e.routine), 0) << e.name << " point " << ipt;
  return {a.xi, a.wgt};
}

// ---------------------------------------------------------------------------
// Point numbers beyond the built-in table.

// The linear tetrahedron and pyramid ignore them: unreported, xi and wgt
// keep their values and the functions are evaluated at xi. The others stop
// at once with status 1, unreported, writing nothing, whatever the option.
// The table's last row is still a point.
TEST(SolidPoints, NumbersBeyondTheTable) {
  struct Case {
    const ElementUnderTest *element;
    int last;  // rows in the table
    std::vector<int> beyond;
    bool ignored;
    std::vector<int> options;
    double first_value;  // N1 at (0.1, 0.2, 0.4) where ignored
  };
  const Case cases[] = {
      {&kTet4, 11, {12, -1}, true, {EBOPT_SHAPE}, 0.3},
      {&kTet10, 26, {27, -1}, false, {EBOPT_SHAPE, EBOPT_NODES, EBOPT_FLAGS}, 0.0},
      {&kWedge6, 15, {16, -1}, false, {EBOPT_SHAPE, EBOPT_DERIV, EBOPT_LOWER}, 0.0},
      {&kWedge15, 34, {35, -3}, false, {EBOPT_SHAPE, EBOPT_DERIV, EBOPT_LOWER}, 0.0},
      {&kPyramid5, 11, {12, -1, 1000}, true, {EBOPT_SHAPE}, 3.0 / 16},
      {&kPyramid13, 33, {34, -1}, false, {EBOPT_SHAPE, EBOPT_DERIV, EBOPT_LOWER, 4}, 0.0},
      {&kHex8, 17, {18, -1}, false, {EBOPT_SHAPE, EBOPT_DERIV, EBOPT_NODES}, 0.0},
      {&kHex20, 50, {51, -2}, false, {EBOPT_SHAPE, EBOPT_DERIV, EBOPT_NODES}, 0.0},
  };
  for (const Case &c : cases) {
    const ElementUnderTest &e = *c.element;
    for (int ipt : c.beyond) {
      for (int option : c.options) {
        RecordingHandler handler;
        ElementCall a(option, 0, e.nodes, 3);
        a.at(0.1, 0.2, 0.4);
        a.ipt = ipt;
        EXPECT_EQ(a.run(e.routine, handler.context()), c.ignored ? 0 : 1)
            << e.name << " point " << ipt << " option " << option;
        EXPECT_TRUE(handler.reports().empty()) << "not reported";
        EXPECT_EQ(a.xi, (std::array<double, 3>{0.1, 0.2, 0.4}));
        EXPECT_EQ(a.wgt, -9.0);
        if (c.ignored) {
          const auto at_xi = evaluate(e.routine, option, 0, e.nodes, 3, 0, {0.1, 0.2, 0.4});
          for (std::size_t j = 0; j < static_cast<std::size_t>(e.nodes); ++j)
            EXPECT_TRUE(same_bits(a.res[3 * j], at_xi[3 * j])) << e.name << " N" << j + 1;
          EXPECT_NEAR(a.res[0], c.first_value, 1e-16) << e.name;
        } else {
          EXPECT_TRUE(a.res.all_untouched()) << e.name << " point " << ipt;
        }
      }
    }
    ElementCall last(EBOPT_SHAPE, 0, e.nodes, 1);
    last.ipt = c.last;
    EXPECT_EQ(last.run(e.routine), 0) << e.name;
    EXPECT_NE(last.wgt, -9.0) << e.name << " row " << c.last;
  }
}

// ---------------------------------------------------------------------------
// Option 5: the face table.

struct FaceTableRow {
  const ElementUnderTest *element;
  int row;                // entries per face, ipt on return
  std::vector<int> table;  // face after face, zero fillers included
};

const std::vector<FaceTableRow> &face_table_rows() {
  static const std::vector<FaceTableRow> rows = {
      {&kTet4, 3, {1, 3, 2, 1, 2, 4, 2, 3, 4, 3, 1, 4}},
      {&kTet10, 6, {1, 3, 2, 7, 6, 5, 1, 2, 4, 5, 9, 8,
                    2, 3, 4, 6, 10, 9, 3, 1, 4, 7, 8, 10}},
      {&kWedge6, 4, {1, 3, 2, 0, 1, 2, 5, 4, 2, 3, 6, 5, 1, 4, 6, 3, 4, 5, 6, 0}},
      {&kWedge15, 8, {1, 3, 2, 9, 8, 7, 0, 0,     1, 2, 5, 4, 7, 11, 13, 10,
                      2, 3, 6, 5, 8, 12, 14, 11,  1, 4, 6, 3, 10, 15, 12, 9,
                      4, 5, 6, 13, 14, 15, 0, 0}},
      {&kPyramid5, 4, {1, 4, 3, 2, 1, 2, 5, 0, 2, 3, 5, 0, 3, 4, 5, 0, 4, 1, 5, 0}},
      {&kPyramid13, 8, {1, 4, 3, 2, 9, 8, 7, 6,      1, 2, 5, 6, 11, 10, 0, 0,
                        2, 3, 5, 7, 12, 11, 0, 0,    3, 4, 5, 8, 13, 12, 0, 0,
                        4, 1, 5, 9, 10, 13, 0, 0}},
      {&kHex8, 4, {1, 4, 3, 2, 1, 2, 6, 5, 2, 3, 7, 6,
                   3, 4, 8, 7, 1, 5, 8, 4, 5, 6, 7, 8}},
      {&kHex20, 8, {1, 4, 3, 2, 12, 11, 10, 9,   1, 2, 6, 5, 9, 14, 17, 13,
                    2, 3, 7, 6, 10, 15, 18, 14,  3, 4, 8, 7, 11, 16, 19, 15,
                    1, 5, 8, 4, 13, 20, 16, 12,  5, 6, 7, 8, 17, 18, 19, 20}},
  };
  return rows;
}

// With leading dimension 2 the whole table, as 32-bit integers and nothing
// beyond it; with any other the row length only. A face selected zeroes
// ncol x ldres doubles first, like every option.
TEST(SolidFaceTables, WholeTableWithLeadingDimensionTwoOnly) {
  const int ncol = 2;
  for (const FaceTableRow &r : face_table_rows()) {
    const std::size_t size = r.table.size();
    for (int iface : {0, 3}) {
      IntCanary two(size + 8);
      ElementCall with2(EBOPT_FACES, iface, ncol, 2);
      ASSERT_EQ(with2.run_into(r.element->routine, two.data()), 0);
      EXPECT_EQ(with2.ipt, r.row) << r.element->name;
      EXPECT_EQ(two.written(), range(0, size)) << r.element->name << " iface " << iface;
      for (std::size_t i = 0; i < size; ++i)
        EXPECT_EQ(two[i], r.table[i]) << r.element->name << " entry " << i;

      IntCanary three(size + 8);
      ElementCall with3(EBOPT_FACES, iface, ncol, 3);
      ASSERT_EQ(with3.run_into(r.element->routine, three.data()), 0);
      EXPECT_EQ(with3.ipt, r.row) << r.element->name;
      const std::size_t zeroed = iface == 0 ? 0 : 2 * static_cast<std::size_t>(ncol * 3);
      EXPECT_EQ(three.written(), range(0, zeroed)) << r.element->name << " iface " << iface;
      for (std::size_t i = 0; i < zeroed; ++i) EXPECT_EQ(three[i], 0) << i;
    }
  }
}

// ---------------------------------------------------------------------------
// Faces and edges through the lower routines.

struct TopologyRow {
  const ElementUnderTest *element;
  std::vector<const ElementUnderTest *> face_routines;  // face after face
  const ElementUnderTest *bar;
  std::vector<std::vector<int>> edges;  // ends, then (quadratic) the middle
};

const std::vector<TopologyRow> &topology_rows() {
  static const std::vector<TopologyRow> rows = {
      {&kTet4, {&kTri3, &kTri3, &kTri3, &kTri3}, &kBar2,
       {{1, 2}, {2, 3}, {3, 1}, {1, 4}, {2, 4}, {3, 4}}},
      {&kTet10, {&kTri6, &kTri6, &kTri6, &kTri6}, &kBar3,
       {{1, 2, 5}, {2, 3, 6}, {3, 1, 7}, {1, 4, 8}, {2, 4, 9}, {3, 4, 10}}},
      {&kWedge6, {&kTri3, &kQuad4, &kQuad4, &kQuad4, &kTri3}, &kBar2,
       {{1, 2}, {2, 3}, {3, 1}, {1, 4}, {2, 5}, {3, 6}, {4, 5}, {5, 6}, {6, 4}}},
      {&kWedge15, {&kTri6, &kQuad8, &kQuad8, &kQuad8, &kTri6}, &kBar3,
       {{1, 2, 7}, {2, 3, 8}, {3, 1, 9}, {1, 4, 10}, {2, 5, 11}, {3, 6, 12},
        {4, 5, 13}, {5, 6, 14}, {6, 4, 15}}},
      {&kPyramid5, {&kQuad4, &kTri3, &kTri3, &kTri3, &kTri3}, &kBar2,
       {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}},
      {&kPyramid13, {&kQuad8, &kTri6, &kTri6, &kTri6, &kTri6}, &kBar3,
       {{1, 2, 6}, {2, 3, 7}, {3, 4, 8}, {4, 1, 9}, {1, 5, 10}, {2, 5, 11},
        {3, 5, 12}, {4, 5, 13}}},
      {&kHex8, {&kQuad4, &kQuad4, &kQuad4, &kQuad4, &kQuad4, &kQuad4}, &kBar2,
       {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {1, 5}, {2, 6},
        {3, 7}, {4, 8}, {5, 6}, {6, 7}, {7, 8}, {8, 5}}},
      {&kHex20, {&kQuad8, &kQuad8, &kQuad8, &kQuad8, &kQuad8, &kQuad8}, &kBar3,
       {{1, 2, 9}, {2, 3, 10}, {3, 4, 11}, {4, 1, 12}, {1, 5, 13}, {2, 6, 14},
        {3, 7, 15}, {4, 8, 16}, {5, 6, 17}, {6, 7, 18}, {7, 8, 19}, {8, 5, 20}}},
  };
  return rows;
}

// The face's nodes: row `face` of the option-5 table, as many entries as
// the face routine has nodes (the rest of the row is zero filler).
std::vector<int> face_nodes(const TopologyRow &t, std::size_t face) {
  for (const FaceTableRow &r : face_table_rows()) {
    if (r.element != t.element) continue;
    const auto first = r.table.begin() + static_cast<std::ptrdiff_t>(face) * r.row;
    const int nodes = t.face_routines[face]->nodes;
    for (int k = nodes; k < r.row; ++k)
      EXPECT_EQ(first[k], 0) << t.element->name << " face " << face + 1 << " filler";
    return {first, first + nodes};
  }
  ADD_FAILURE() << t.element->name << " has no face table row";
  return {};
}

// Points of the lower elements, inside and (bars) at an end.
const std::vector<std::vector<double>> kTrianglePoints = {
    {0.2, 0.3}, {0.65, 0.1}, {0.6, 0.15}, {0.1, 0.05}};
const std::vector<std::vector<double>> kQuadrilateralPoints = {
    {0.3, -0.6}, {-0.9, 0.45}, {-0.85, 0.2}};
const std::vector<std::vector<double>> kBarPoints = {
    {0.3}, {-0.8}, {-0.7}, {0.15}, {1.0}, {0.2}, {0.9}, {-0.35}, {0.35}};

const std::vector<std::vector<double>> &points_of(const ElementUnderTest &lower) {
  if (lower.dim == 1) return kBarPoints;
  return lower.nodes == 3 || lower.nodes == 6 ? kTrianglePoints : kQuadrilateralPoints;
}

// The element restricted to each face and edge is the lower routine at the
// table's nodes (and zero at the others); an edge's middle node lies
// midway between its ends.
TEST(SolidFaces, RestrictionToEachFaceAndEdgeIsTheLowerRoutine) {
  for (const TopologyRow &t : topology_rows()) {
    for (std::size_t f = 0; f < t.face_routines.size(); ++f) {
      const std::vector<int> nodes = face_nodes(t, f);
      for (const auto &at : points_of(*t.face_routines[f]))
        expect_restriction_is_lower(*t.element, *t.face_routines[f], nodes, at);
    }
    const auto node_xi = node_coordinates(*t.element);
    for (std::size_t e = 0; e < t.edges.size(); ++e) {
      const std::vector<int> &nodes = t.edges[e];
      if (nodes.size() == 3) {
        for (int c = 0; c < 3; ++c) {
          EXPECT_EQ(node_xi[(nodes[2] - 1) * 3 + c],
                    (node_xi[(nodes[0] - 1) * 3 + c] + node_xi[(nodes[1] - 1) * 3 + c]) / 2)
              << t.element->name << " middle node of edge " << e + 1;
        }
      }
      for (const auto &at : points_of(*t.bar))
        expect_restriction_is_lower(*t.element, *t.bar, nodes, at);
    }
  }
}

// Options 1 and 2 on each face and edge: the lower routine's rows at the
// table's columns, bit for bit, every other entry of ncol x ldres zero.
TEST(SolidFaces, EachFaceAndEdgeIsItsLowerRoutineScattered) {
  for (const TopologyRow &t : topology_rows()) {
    for (int extra : {0, 1, 2}) {
      const int ncol = t.element->nodes + extra;
      for (int ldres : {2, 3, 5}) {
        for (std::size_t f = 0; f < t.face_routines.size(); ++f)
          expect_delegation(*t.element, static_cast<int>(f + 1), *t.face_routines[f], 1,
                            face_nodes(t, f), points_of(*t.face_routines[f])[0], ncol, ldres);
        for (std::size_t e = 0; e < t.edges.size(); ++e)
          for (double at : {0.3, -0.35, 0.35})
            expect_delegation(*t.element, -static_cast<int>(e + 1), *t.bar, 0, t.edges[e],
                              {at}, ncol, ldres);
      }
    }
  }
}

const TopologyRow &topology_of(const ElementUnderTest &e) {
  for (const TopologyRow &t : topology_rows())
    if (t.element == &e) return t;
  ADD_FAILURE() << e.name << " has no topology row";
  return topology_rows()[0];
}

// A point number with a face or an edge selected numbers the lower
// routine's points: the lower routine's lookup sets xi (its own
// coordinates only) and wgt, and the values there are scattered as for xi
// given. The stated entries are the lower routine's at that point.
TEST(SolidFaces, PointNumberOnAFaceOrEdgeIsTheLowerRoutines) {
  struct Case {
    const ElementUnderTest *element;
    int iopt, iface, ipt, ncol, ldres;
    std::array<double, 3> xi;     // on entry
    std::array<double, 3> xi_out;
    double wgt;
    std::vector<std::pair<std::size_t, double>> stated;  // res[i]
  };
  const double g = 0.5773502691896258;  // the quadrilaterals' and ebba2's own
  const double sixth = 0.16666666666666666;
  const Case cases[] = {
      {&kTet4, EBOPT_SHAPE, 1, 2, 10, 3, {0.1, 0.2, 0.3}, {sixth, sixth, 0.3}, sixth, {}},
      {&kTet10, EBOPT_SHAPE, -4, 4, 10, 3, {0.1, 0.2, 0.3},
       {-0.774596669241483, 0.2, 0.3}, 0.555555555555556, {}},
      {&kWedge15, EBOPT_SHAPE, 2, 2, 15, 1, {0.2, 0.3, 0.4}, {-g, -g, 0.4}, 1.0, {}},
      // dN/dxi of ebba3 at 0 into nodes 1, 4, 10
      {&kWedge15, EBOPT_DERIV, -4, 5, 15, 3, {0.2, 0.3, 0.4}, {0.0, 0.3, 0.4},
       0.888888888888889, {{0, -0.5}, {9, 0.5}, {27, 0.0}}},
      {&kPyramid13, EBOPT_SHAPE, 1, 2, 13, 1, {0.1, 0.2, 0.4}, {-g, -g, 0.4}, 1.0, {}},
      // dN/dxi of ebba2 into nodes 2 and 5, row 1
      {&kPyramid5, EBOPT_DERIV, -6, 3, 5, 3, {0.1, 0.2, 0.4}, {g, 0.2, 0.4}, 1.0,
       {{3, -0.5}, {12, 0.5}}},
      {&kHex8, EBOPT_SHAPE, 2, 3, 8, 1, {0.0, 0.0, 0.0}, {g, -g, 0.0}, 1.0, {}},
      {&kHex20, EBOPT_SHAPE, 2, 3, 20, 1, {0.0, 0.0, 0.0}, {g, -g, 0.0}, 1.0, {}},
  };
  for (const Case &c : cases) {
    const ElementUnderTest &e = *c.element;
    const std::size_t size = static_cast<std::size_t>(c.ncol * c.ldres);
    ElementCall a(c.iopt, c.iface, c.ncol, c.ldres, size + 2);
    a.xi = c.xi;
    a.ipt = c.ipt;
    ASSERT_EQ(a.run(e.routine), 0) << e.name << " " << c.iface;
    EXPECT_EQ(a.xi, c.xi_out) << e.name << " " << c.iface;
    EXPECT_EQ(a.wgt, c.wgt) << e.name << " " << c.iface;

    const TopologyRow &t = topology_of(e);
    const bool face = c.iface > 0;
    const std::size_t index = static_cast<std::size_t>(face ? c.iface : -c.iface) - 1;
    const ElementUnderTest &lower = face ? *t.face_routines[index] : *t.bar;
    const std::vector<int> nodes = face ? face_nodes(t, index) : t.edges[index];
    const int lower_ld = 2;
    const auto low = evaluate(lower.routine, c.iopt, face ? 1 : 0, lower.nodes, lower_ld, 0,
                              {c.xi_out[0], c.xi_out[1]});
    const int rows = c.iopt == EBOPT_DERIV && face ? 2 : 1;
    std::vector<double> expected(size, 0.0);
    for (std::size_t k = 0; k < nodes.size(); ++k)
      for (int r = 0; r < rows; ++r)
        expected[r + (nodes[k] - 1) * c.ldres] = low[r + k * lower_ld];
    EXPECT_EQ(a.res.written(), range(0, size)) << e.name << " " << c.iface;
    for (std::size_t i = 0; i < size; ++i)
      EXPECT_TRUE(same_bits(a.res[i], expected[i])) << e.name << " " << c.iface << " entry " << i;
    for (const auto &[i, value] : c.stated) EXPECT_EQ(a.res[i], value) << e.name << " entry " << i;
  }
}

// Option 3 with a face selected: the face routine writes its own node
// coordinates (leading dimension 2) straight into res, except in the
// linear pyramid, which writes the element's own nodes for a face or an
// edge alike; an edge of the others gets the zeroing only.
TEST(SolidFaces, OptionThreeOnAFaceOrAnEdge) {
  enum class Gives { kFaceRoutinesNodes, kElementsNodes, kZeros };
  struct Case {
    const ElementUnderTest *element;
    int selector;
    int ncol;
    Gives gives;
  };
  const Case cases[] = {
      {&kPyramid5, 1, 6, Gives::kElementsNodes},     {&kPyramid5, 4, 6, Gives::kElementsNodes},
      {&kPyramid5, -2, 6, Gives::kElementsNodes},    {&kPyramid13, 1, 13, Gives::kFaceRoutinesNodes},
      {&kPyramid13, 5, 13, Gives::kFaceRoutinesNodes}, {&kPyramid13, -8, 13, Gives::kZeros},
      {&kWedge6, 1, 6, Gives::kFaceRoutinesNodes},   {&kWedge6, 3, 6, Gives::kFaceRoutinesNodes},
      {&kWedge15, 2, 15, Gives::kFaceRoutinesNodes}, {&kWedge15, 5, 15, Gives::kFaceRoutinesNodes},
      {&kWedge15, -3, 15, Gives::kZeros},
      {&kHex8, 5, 8, Gives::kFaceRoutinesNodes},     {&kHex20, 5, 20, Gives::kFaceRoutinesNodes},
  };
  for (const Case &c : cases) {
    const int ldres = 3;
    const std::size_t size = static_cast<std::size_t>(c.ncol * ldres);
    std::vector<double> leading;
    if (c.gives == Gives::kElementsNodes) leading = node_coordinates(*c.element);
    if (c.gives == Gives::kFaceRoutinesNodes) {
      const TopologyRow &t = topology_of(*c.element);
      leading = node_coordinates(*t.face_routines[static_cast<std::size_t>(c.selector - 1)]);
    }
    ElementCall a(EBOPT_NODES, c.selector, c.ncol, ldres, size + 2);
    ASSERT_EQ(a.run(c.element->routine), 0);
    EXPECT_EQ(a.res.written(), range(0, size)) << c.element->name << " " << c.selector;
    for (std::size_t i = 0; i < size; ++i)
      EXPECT_EQ(a.res[i], i < leading.size() ? leading[i] : 0.0)
          << c.element->name << " " << c.selector << " entry " << i;
  }
}

// ---------------------------------------------------------------------------
// Option 6: zero flags, ncol of them or one per node.

TEST(SolidFlags, AreZeroIntegers) {
  struct Case {
    const ElementUnderTest *element;
    int ncol;
    std::size_t written;
  };
  const Case cases[] = {
      {&kTet4, 3, 3},       {&kTet4, 7, 7},        {&kTet10, 2, 10},     {&kTet10, 12, 10},
      {&kWedge6, 3, 3},     {&kWedge15, 3, 15},
      {&kPyramid5, 3, 3},   {&kPyramid5, 13, 13},  {&kPyramid5, 17, 17},
      {&kPyramid13, 3, 3},  {&kPyramid13, 13, 13}, {&kPyramid13, 17, 17},
      {&kHex8, 5, 5},       {&kHex8, 8, 8},        {&kHex20, 3, 20},     {&kHex20, 24, 20},
  };
  for (const Case &c : cases) {
    IntCanary flags(30);
    ElementCall a(EBOPT_FLAGS, 0, c.ncol, 1);
    a.at(0.0, 0.0, 0.0);
    ASSERT_EQ(a.run_into(c.element->routine, flags.as_doubles()), 0);
    EXPECT_EQ(flags.written(), range(0, c.written)) << c.element->name << " ncol " << c.ncol;
    for (std::size_t i = 0; i < c.written; ++i) EXPECT_EQ(flags[i], 0) << i;
  }
}

// With a face or an edge selected, ldres x ncol entries are zeroed for the
// integer options too before they are answered (option 5's row length
// still goes into ipt; with leading dimension 3 no table follows).
TEST(SolidOptions, FaceSelectorZeroesForTheIntegerOptionsToo) {
  struct Case {
    const ElementUnderTest *element;
    int iopt, iface, ncol, ldres;
    int ipt;  // on return
  };
  const Case cases[] = {
      {&kWedge15, EBOPT_FLAGS, 1, 12, 3, 0},
      {&kWedge6, EBOPT_FACES, -2, 4, 3, 4},
      {&kPyramid13, EBOPT_FLAGS, 2, 13, 3, 0},
      {&kPyramid5, EBOPT_FACES, -4, 5, 3, 4},
  };
  for (const Case &c : cases) {
    ElementCall a(c.iopt, c.iface, c.ncol, c.ldres);
    ASSERT_EQ(a.run(c.element->routine), 0) << c.element->name;
    EXPECT_EQ(a.ipt, c.ipt);
    const std::size_t zeroed = static_cast<std::size_t>(c.ncol * c.ldres);
    EXPECT_EQ(a.res.written(), range(0, zeroed)) << c.element->name;
    for (std::size_t i = 0; i < zeroed; ++i) EXPECT_EQ(a.res[i], 0.0) << i;
  }
}

// ---------------------------------------------------------------------------
// The face/edge selector.

struct SelectorRow {
  const ElementUnderTest *element;
  std::vector<int> bad;   // outside -edges .. faces
  std::vector<int> ends;  // -edges and faces themselves
  const ElementUnderTest *bar;
};

const std::vector<SelectorRow> &selector_rows() {
  static const std::vector<SelectorRow> rows = {
      {&kTet4, {5, -7, 100}, {4, -6}, &kBar2},
      {&kTet10, {5, -7, 100}, {4, -6}, &kBar3},
      {&kWedge6, {6, -10}, {5, -9}, &kBar2},
      {&kWedge15, {6, -10}, {5, -9}, &kBar3},
      {&kPyramid5, {6, -9}, {5, -8}, &kBar2},
      {&kPyramid13, {6, -9}, {5, -8}, &kBar3},
      {&kHex8, {7, -13, 100}, {6, -12}, &kBar2},
      {&kHex20, {7, -13, 100}, {6, -12}, &kBar3},
  };
  return rows;
}

// Reported once ("INVALID NUMBER OF FACE OR EDGE"); on "go on" with the value
// still out of range the call stops, having written nothing.
TEST(SolidSelector, OutOfRangeIsReportedAndNothingWritten) {
  for (const SelectorRow &r : selector_rows()) {
    const ElementUnderTest &e = *r.element;
    for (int bad : r.bad) {
      RecordingHandler aborts;
      ElementCall a(EBOPT_SHAPE, bad, e.nodes, 1);
      a.ipt = 1;
      EXPECT_EQ(a.run(e.routine, aborts.context()), 1) << e.name << " " << bad;
      ASSERT_EQ(aborts.reports().size(), 1u);
      EXPECT_EQ(aborts.reports()[0].text, "INVALID NUMBER OF FACE OR EDGE");
      EXPECT_EQ(aborts.reports()[0].length, 30);
      EXPECT_EQ(aborts.reports()[0].value, bad);
      EXPECT_EQ(aborts.reports()[0].address, &a.iface);
      EXPECT_EQ(aborts.reports()[0].context, aborts.context());
      EXPECT_TRUE(a.res.all_untouched()) << e.name;
      EXPECT_EQ(a.xi[0], 0.2);
      EXPECT_EQ(a.wgt, -9.0);

      RecordingHandler leaves;
      leaves.answer_always(0);
      ElementCall b(EBOPT_SHAPE, bad, e.nodes, 1);
      b.ipt = 1;
      EXPECT_EQ(b.run(e.routine, leaves.context()), 1) << e.name << " " << bad;
      EXPECT_EQ(leaves.reports().size(), 1u);
      EXPECT_TRUE(b.res.all_untouched()) << e.name;
      EXPECT_EQ(b.xi[0], 0.2);
      EXPECT_EQ(b.wgt, -9.0);
    }
    for (int end : r.ends) {
      RecordingHandler none;
      ElementCall a(EBOPT_SHAPE, end, e.nodes, 1);
      EXPECT_EQ(a.run(e.routine, none.context()), 0) << e.name << " " << end;
      EXPECT_TRUE(none.reports().empty());
    }
  }
}

// A value corrected in place is used without a second report: the element
// itself (its point looked up), edge 1 (the bar, whose node 1 is the
// element's node 1), or face 2 (as a call that asked for face 2).
TEST(SolidSelector, CorrectedInPlaceIsEvaluatedWithoutASecondReport) {
  for (const SelectorRow &r : selector_rows()) {
    const ElementUnderTest &e = *r.element;
    const int bad = r.bad[0];
    const std::size_t nodes = static_cast<std::size_t>(e.nodes);

    RecordingHandler to_element;
    to_element.then(Answer{0, 0});
    ElementCall a(EBOPT_SHAPE, bad, e.nodes, 1);
    a.ipt = 1;
    EXPECT_EQ(a.run(e.routine, to_element.context()), 0) << e.name;
    EXPECT_EQ(to_element.reports().size(), 1u);
    EXPECT_EQ(a.iface, 0);
    EXPECT_EQ(a.wgt, own_point(e, 1).wgt) << e.name;
    EXPECT_EQ(a.res.written(), range(0, nodes)) << e.name;

    RecordingHandler to_edge;
    to_edge.then(Answer{0, -1});
    ElementCall b(EBOPT_SHAPE, bad, e.nodes, 1);
    b.at(0.1, 0.2, 0.4);
    EXPECT_EQ(b.run(e.routine, to_edge.context()), 0) << e.name;
    EXPECT_EQ(to_edge.reports().size(), 1u);
    EXPECT_EQ(b.iface, -1);
    EXPECT_EQ(b.res.written(), range(0, nodes)) << e.name;
    // node 1 of edge 1 is the bar's node 1, at the bar coordinate 0.1
    EXPECT_NEAR(b.res[0], r.bar == &kBar2 ? 0.45 : -0.045, 1e-16) << e.name;
    EXPECT_TRUE(same_bits(b.res[0], evaluate(r.bar->routine, EBOPT_SHAPE, 0, r.bar->nodes, 1, 0, {0.1})[0]));

    RecordingHandler to_face;
    to_face.then(Answer{0, 2});
    ElementCall c(EBOPT_SHAPE, bad, e.nodes, 2);
    c.at(0.2, 0.3, 0.0);
    EXPECT_EQ(c.run(e.routine, to_face.context()), 0) << e.name;
    EXPECT_EQ(to_face.reports().size(), 1u);
    EXPECT_EQ(c.iface, 2);
    const auto face2 = evaluate(e.routine, EBOPT_SHAPE, 2, e.nodes, 2, 0, {0.2, 0.3});
    EXPECT_EQ(c.res.written(), range(0, 2 * nodes)) << e.name;
    for (std::size_t i = 0; i < 2 * nodes; ++i)
      EXPECT_TRUE(same_bits(c.res[i], face2[i])) << e.name << " entry " << i;
  }
}

// ---------------------------------------------------------------------------
// Invalid options.

struct InvalidOptionRow {
  const ElementUnderTest *element;
  std::vector<int> options;
  const char *message;
  int face;
};

// Reported with the routine's own message, status as the error routine
// answers. For the element the point lookup comes first (xi and wgt are
// point 2's, res untouched); for a face the zeroing of ldres x ncol does
// (xi and wgt untouched).
TEST(SolidOptions, InvalidOptionAfterLookupOrZeroing) {
  const InvalidOptionRow rows[] = {
      {&kTet4, {0, 4, 8, -1}, "INVALID NUMBER OF OPTION", 2},
      {&kTet10, {0, 4, 8, -1}, "INVALID NUMBER OF OPTION", 2},
      {&kWedge6, {0, 4, 8}, "INVALID NUMBER OF OPTION", 2},
      {&kWedge15, {0, 8, -1}, "INVALID NUMBER OF OPTION", 2},
      {&kPyramid5, {0, 4, 8, -1}, "INVALID NUMBER OF OPTION", 3},
      {&kPyramid13, {0, 4, 8, -1}, "INVALID NUMBER OF OPTION", 3},
      {&kHex8, {0, 4, 8, -1}, "INVALID OPTION NUMBER", 2},
      {&kHex20, {0, 8, -3}, "INVALID NUMBER OF OPTION", 2},
  };
  for (const InvalidOptionRow &r : rows) {
    const ElementUnderTest &e = *r.element;
    const LookedUp point2 = own_point(e, 2);
    for (int option : r.options) {
      for (int answer : {0, 1}) {
        RecordingHandler element_handler;
        element_handler.answer_always(answer);
        ElementCall element(option, 0, e.nodes, 2);
        element.ipt = 2;
        EXPECT_EQ(element.run(e.routine, element_handler.context()), answer);
        ASSERT_EQ(element_handler.reports().size(), 1u);
        const ErrorReport &report = element_handler.reports()[0];
        EXPECT_EQ(report.text, r.message) << e.name;
        EXPECT_EQ(report.length, static_cast<int>(std::string(r.message).size()));
        EXPECT_EQ(report.value, option);
        EXPECT_EQ(report.address, &element.iopt);
        EXPECT_EQ(report.context, element_handler.context());
        EXPECT_TRUE(element.res.all_untouched()) << e.name << " option " << option;
        EXPECT_EQ(element.xi, point2.xi) << "the point lookup comes first";
        EXPECT_EQ(element.wgt, point2.wgt);

        RecordingHandler face_handler;
        face_handler.answer_always(answer);
        ElementCall face(option, r.face, e.nodes, 2);
        face.ipt = 1;
        EXPECT_EQ(face.run(e.routine, face_handler.context()), answer);
        EXPECT_EQ(face_handler.reports().size(), 1u);
        EXPECT_EQ(face.xi[0], 0.2);
        EXPECT_EQ(face.wgt, -9.0);
        const std::size_t zeroed = static_cast<std::size_t>(2 * e.nodes);
        EXPECT_EQ(face.res.written(), range(0, zeroed)) << e.name << " option " << option;
        for (std::size_t i = 0; i < zeroed; ++i) EXPECT_EQ(face.res[i], 0.0);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// An abort two routines down.

// A point number beyond the bar's table, on an edge: reported once, by the
// bar, with the caller's own point number and errctx; the call returns 1
// and the zeroing of ldres x ncol is all that was written.
TEST(SolidAborts, NestedAbortIsPassedUp) {
  struct Case {
    const ElementUnderTest *element;
    int iopt, iface, ipt, ncol, ldres;
  };
  const Case cases[] = {
      {&kTet10, EBOPT_SHAPE, -1, 9, 10, 3},      // ebba3 has 6 points
      {&kTet4, EBOPT_DERIV, -6, 4, 10, 3},       // ebba2 has 3 points
      {&kTet10, EBOPT_LOWER, -2, 5, 10, 3},      // ebte4's edge, then ebba2
      {&kWedge15, EBOPT_LOWER, -1, 4, 15, 1},    // ebwe6's edge, then ebba2
      {&kPyramid13, EBOPT_LOWER, -3, 4, 13, 1},  // ebpy5's edge, then ebba2
      {&kHex8, EBOPT_SHAPE, -4, 4, 20, 1},
      {&kHex8, EBOPT_DERIV, -9, -1, 20, 1},
      {&kHex20, EBOPT_SHAPE, -6, 7, 20, 1},
      {&kHex20, EBOPT_LOWER, -6, 4, 20, 1},      // ebhe8's edge, then ebba2
  };
  for (const Case &c : cases) {
    RecordingHandler handler;
    const std::size_t zeroed = static_cast<std::size_t>(c.ncol * c.ldres);
    ElementCall a(c.iopt, c.iface, c.ncol, c.ldres, zeroed + 2);
    a.ipt = c.ipt;
    EXPECT_EQ(a.run(c.element->routine, handler.context()), 1) << c.element->name;
    ASSERT_EQ(handler.reports().size(), 1u) << "reported once, by the bar";
    EXPECT_EQ(handler.reports()[0].text, "INVALID NUMBER OF POINT");
    EXPECT_EQ(handler.reports()[0].value, c.ipt);
    EXPECT_EQ(handler.reports()[0].address, &a.ipt);
    EXPECT_EQ(handler.reports()[0].context, handler.context());
    EXPECT_EQ(a.res.written(), range(0, zeroed)) << c.element->name << " iface " << c.iface;
    for (std::size_t i = 0; i < zeroed; ++i) EXPECT_EQ(a.res[i], 0.0) << "the zeroing stays";
  }
}

// ---------------------------------------------------------------------------
// Option 7.

// The linear pyramid, wedge and hexahedron answer option 7 as option 1, on
// the element and on a face (ebqu4 does so for a quadrilateral face).
TEST(SolidLower, LinearSolidAnswersAsOptionOne) {
  struct Case {
    const ElementUnderTest *element;
    std::vector<int> selectors;
    std::vector<std::array<double, 3>> points;
    std::vector<int> ncols;
  };
  const Case cases[] = {
      {&kPyramid5, {0, 1}, {{0.1, 0.2, 0.4}, {0.3, -0.6, 1.0}}, {5}},
      {&kWedge6, {0, 2, 4}, {{0.1, 0.7, -0.9}}, {6, 10}},
      {&kHex8, {6}, {{0.4, -0.1, 0.0}}, {8}},
  };
  for (const Case &c : cases) {
    for (int selector : c.selectors) {
      for (const auto &p : c.points) {
        for (int ncol : c.ncols) {
          ElementCall shape(EBOPT_SHAPE, selector, ncol, 2);
          ElementCall lower(EBOPT_LOWER, selector, ncol, 2);
          shape.xi = p;
          lower.xi = p;
          ASSERT_EQ(shape.run(c.element->routine), 0);
          ASSERT_EQ(lower.run(c.element->routine), 0);
          EXPECT_EQ(shape.res.written(), lower.res.written()) << c.element->name << " " << selector;
          for (std::size_t i : shape.res.written())
            EXPECT_TRUE(same_bits(shape.res[i], lower.res[i]))
                << c.element->name << " " << selector << " " << i;
        }
      }
    }
  }
}

// On a triangular face ebtr3 answers option 7 with its single 1.0, at the
// face's first node; the other positions keep the zeros.
TEST(SolidLower, LinearSolidTriangleFaceKeepsTheZeros) {
  struct Case {
    const ElementUnderTest *element;
    int face;
    int first_node;
  };
  const Case cases[] = {{&kPyramid5, 2, 1}, {&kPyramid5, 4, 3}, {&kWedge6, 1, 1}, {&kWedge6, 5, 4}};
  for (const Case &c : cases) {
    const std::size_t size = 2 * static_cast<std::size_t>(c.element->nodes);
    ElementCall a(EBOPT_LOWER, c.face, c.element->nodes, 2);
    ASSERT_EQ(a.run(c.element->routine), 0);
    EXPECT_EQ(a.res.written(), range(0, size)) << c.element->name << " face " << c.face;
    for (std::size_t i = 0; i < size; ++i)
      EXPECT_EQ(a.res[i], i == 2 * static_cast<std::size_t>(c.first_node - 1) ? 1.0 : 0.0)
          << c.element->name << " face " << c.face << " entry " << i;
  }
}

// On an edge option 7 reaches the bar, which reports it; whatever the
// answer, the edge's entries keep the zeros written before the call.
TEST(SolidLower, LinearSolidEdgeIsAnInvalidOptionOfTheBar) {
  struct Case {
    const ElementUnderTest *element;
    int edge;
  };
  const Case cases[] = {{&kPyramid5, -7}, {&kWedge6, -5}, {&kHex8, -5}};
  for (const Case &c : cases) {
    for (int answer : {0, 1}) {
      RecordingHandler handler;
      handler.answer_always(answer);
      const std::size_t size = 2 * static_cast<std::size_t>(c.element->nodes);
      ElementCall a(EBOPT_LOWER, c.edge, c.element->nodes, 2);
      a.at(0.3, 0.0, 0.0);
      EXPECT_EQ(a.run(c.element->routine, handler.context()), answer) << c.element->name;
      ASSERT_EQ(handler.reports().size(), 1u);
      EXPECT_EQ(handler.reports()[0].text, "INVALID NUMBER OF OPTION");
      EXPECT_EQ(handler.reports()[0].value, EBOPT_LOWER);
      EXPECT_EQ(handler.reports()[0].address, &a.iopt);
      EXPECT_EQ(handler.reports()[0].context, handler.context());
      EXPECT_EQ(a.res.written(), range(0, size)) << c.element->name;
      for (std::size_t i = 0; i < size; ++i) EXPECT_EQ(a.res[i], 0.0) << i;
    }
  }
}

// On the element: the quadratic routine looks its own point up, and the
// linear sibling's values at that point (with its extras for ncol 9 or 11
// on the hexahedron) land consecutively, nothing else written.
TEST(SolidLower, QuadraticGivesTheLinearValuesConsecutively) {
  struct Case {
    const ElementUnderTest *quadratic;
    const ElementUnderTest *linear;
    int ipt;
    int ncol;
    std::size_t written;
    std::vector<double> point;  // xi, eta, zeta, wgt as stored; NaN: not stated
  };
  const double unstated = std::nan("");
  const double c = 0.7587869106393281;
  const Case cases[] = {
      {&kWedge15, &kWedge6, 8, 15, 6,
       {0.1666666666666667, unstated, -0.7745966692414834, 0.09259259259259259}},
      {&kPyramid13, &kPyramid5, 7, 13, 5, {}},
      {&kPyramid13, &kPyramid5, 27, 13, 5, {}},  // above the apex
      {&kHex20, &kHex8, 18, 20, 8, {c, -c, c, 0.335180055401662}},
      {&kHex20, &kHex8, 18, 9, 9, {c, -c, c, 0.335180055401662}},
      {&kHex20, &kHex8, 18, 11, 11, {c, -c, c, 0.335180055401662}},
  };
  for (const Case &t : cases) {
    ElementCall a(EBOPT_LOWER, 0, t.ncol, 3, 70);
    a.ipt = t.ipt;
    ASSERT_EQ(a.run(t.quadratic->routine), 0) << t.quadratic->name;
    const LookedUp own = own_point(*t.quadratic, t.ipt);
    EXPECT_EQ(a.xi, own.xi) << t.quadratic->name << " point " << t.ipt;
    EXPECT_EQ(a.wgt, own.wgt);
    for (std::size_t k = 0; k < t.point.size(); ++k) {
      if (std::isnan(t.point[k])) continue;
      EXPECT_EQ(k < 3 ? a.xi[k] : a.wgt, t.point[k]) << t.quadratic->name << " " << k;
    }
    const auto linear = evaluate(t.linear->routine, EBOPT_SHAPE, 0, t.ncol, 1, 0,
                                 {a.xi[0], a.xi[1], a.xi[2]});
    EXPECT_EQ(a.res.written(), range(0, t.written)) << t.quadratic->name << " ncol " << t.ncol;
    for (std::size_t j = 0; j < t.written; ++j)
      EXPECT_TRUE(same_bits(a.res[j], linear[j])) << t.quadratic->name << " " << j;
  }
}

// On a face or an edge: the linear sibling's face or edge, so the lower
// routine's values (at its own point when ipt is given, which it also
// leaves in xi and wgt) land at the linear element's node positions with
// leading dimension 1, the rest of ldres x ncol zero.
TEST(SolidLower, QuadraticFaceAndEdgeAtTheLinearNodesWithStrideOne) {
  struct Case {
    const ElementUnderTest *quadratic;
    int selector;
    int ipt;
    std::vector<int> nodes;
    const ElementUnderTest *lower;
    int lower_iface;
    std::array<double, 3> xi;
  };
  const std::array<double, 3> inside = {0.2, 0.3, 0.4};
  const std::array<double, 3> hex_xi = {0.35, -0.45, 0.9};
  const Case cases[] = {
      {&kWedge15, 1, 0, {1, 3, 2}, &kTri3, 1, inside},
      {&kWedge15, 3, 4, {2, 3, 6, 5}, &kQuad4, 1, inside},
      {&kWedge15, -5, 2, {2, 5}, &kBar2, 0, inside},
      {&kPyramid13, 1, 3, {1, 4, 3, 2}, &kQuad4, 1, inside},
      {&kPyramid13, 5, 0, {4, 1, 5}, &kTri3, 1, inside},
      {&kPyramid13, -6, 2, {2, 5}, &kBar2, 0, inside},
      {&kHex20, 4, 2, {3, 4, 8, 7}, &kQuad4, 0, hex_xi},
      {&kHex20, 4, 0, {3, 4, 8, 7}, &kQuad4, 0, hex_xi},
      {&kHex20, -3, 0, {3, 4}, &kBar2, 0, hex_xi},
      {&kHex20, -12, 3, {8, 5}, &kBar2, 0, hex_xi},
  };
  for (const Case &c : cases) {
    const int ncol = c.quadratic->nodes, ldres = 3;
    const std::size_t size = static_cast<std::size_t>(ncol * ldres);
    ElementCall a(EBOPT_LOWER, c.selector, ncol, ldres, size + 2);
    a.xi = c.xi;
    a.ipt = c.ipt;
    ASSERT_EQ(a.run(c.quadratic->routine), 0) << c.quadratic->name;

    ElementCall low(EBOPT_SHAPE, c.lower_iface, c.lower->nodes, 1);
    low.xi = c.xi;
    low.ipt = c.ipt;
    ASSERT_EQ(low.run(c.lower->routine), 0);
    EXPECT_EQ(a.xi, low.xi) << c.quadratic->name << " " << c.selector;
    EXPECT_EQ(a.wgt, c.ipt == 0 ? -9.0 : low.wgt);
    if (c.ipt != 0) {
      EXPECT_NE(a.xi, c.xi) << "the lower routine's point";
    }

    std::vector<double> expected(size, 0.0);
    for (std::size_t k = 0; k < c.nodes.size(); ++k) expected[c.nodes[k] - 1] = low.res[k];
    EXPECT_EQ(a.res.written(), range(0, size)) << c.quadratic->name << " " << c.selector;
    for (std::size_t i = 0; i < size; ++i)
      EXPECT_TRUE(same_bits(a.res[i], expected[i]))
          << c.quadratic->name << " " << c.selector << " entry " << i;
  }
}

}  // namespace
