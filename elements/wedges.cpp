// Wedges (triangular prisms): the 6-node linear and the 15-node quadratic
// serendipity wedge. xi and eta are triangle coordinates, zeta in [-1, 1]
// runs along the axis. Faces 1 and 5 are the lower and the upper triangle
// (evaluated by ebtr3/ebtr6), faces 2 to 4 the quadrilateral sides
// (ebqu4/ebqu8), the nine edges go to the bars. Point numbers are not
// tested against the tables: one outside them stops the routine with status
// 1, writing nothing, as does a face/edge number still out of range after
// the error routine said "go on".
#include "elements/solid.hpp"

namespace zunvek::elements {
namespace {

// ---------------------------------------------------------------------------
// Area coordinates of the triangle: L1 = (1 - xi) - eta, L2 = xi, L3 = eta,
// and their derivatives with respect to xi and eta.

struct AreaCoordinates {
  double l[3];
};

inline AreaCoordinates area_coordinates(const double *xi) noexcept {
  return AreaCoordinates{{(1.0 - xi[0]) - xi[1], xi[0], xi[1]}};
}

constexpr double kAreaSlope[3][2] = {{-1.0, -1.0}, {1.0, 0.0}, {0.0, 1.0}};

// ---------------------------------------------------------------------------
// 6-node wedge.

constexpr FaceRoutine kWedge6FaceRoutines[] = {
    {ebtr3, 3}, {ebqu4, 4}, {ebqu4, 4}, {ebqu4, 4}, {ebtr3, 3}};

// Triangle rows follow ebtr3's nodes, quadrilateral rows ebqu4's; the
// triangles are filled up with a zero.
alignas(8) constexpr int kWedge6FaceTable[] = {
    1, 3, 2, 0,  //
    1, 2, 5, 4,  //
    2, 3, 6, 5,  //
    1, 4, 6, 3,  //
    4, 5, 6, 0,
};

constexpr int kWedge6EdgeTable[] = {
    1, 2, 2, 3, 3, 1, 1, 4, 2, 5, 3, 6, 4, 5, 5, 6, 6, 4,
};

constexpr Solid kWedge6{5,  kWedge6FaceRoutines, 4,
                        kWedge6FaceTable, 9, ebba2,
                        2,  kWedge6EdgeTable};

// Abscissae of the rules below. The triangle's 1/3, 1/6 and 2/3 (and the
// last two stored one unit higher in the last digit, kSixthUp and
// kTwoThirdsUp, in the 3 x 3 rule); the 2-point Gauss rule's 1/sqrt(3) one
// unit lower in the last digit (one ulp) than the kG of the quadrilaterals
// and hexahedra, as this element's tables have it; the 3-point rule's
// sqrt(3/5); the 6-point triangle rule's coordinates (points at kA6, kB6
// and at kC6, kD6).
constexpr double kThird = 0.3333333333333333;
constexpr double kSixth = 0.16666666666666666;
constexpr double kTwoThirds = 0.6666666666666666;
constexpr double kSixthUp = 0.1666666666666667;
constexpr double kTwoThirdsUp = 0.6666666666666667;
constexpr double kGOneUlpLower = 0.5773502691896257;
constexpr double kS = 0.7745966692414834;
constexpr double kA6 = 0.445948490915965;
constexpr double kB6 = 0.10810301816807;
constexpr double kC6 = 0.091576213509771;
constexpr double kD6 = 0.816847572980458;

// Weights of the 3 x 3 and 6 x 3 rules: triangle point (kSixthUp, kA6 or
// kC6 family) by axis point (at +-kS or at 0).
constexpr double kWSixthS = 0.09259259259259259;
constexpr double kWSixth0 = 0.14814814814814814;
constexpr double kWAS = 0.062050441577225;
constexpr double kWA0 = 0.09928070652356;
constexpr double kWCS = 0.0305421510153672;
constexpr double kWC0 = 0.0488674416245876;

// sqrt(3) as the option-4 functions of the 15-node wedge store it.
constexpr double kRootThree = 1.73205080756888;

// Centroid, the 2-point rule along the axis, the 3 x 2 rule, then six
// sampling points near the centre. This table's 1/sqrt(3) is
// kGOneUlpLower, one unit lower in the last digit than elsewhere.
constexpr Point<3> kWedge6Points[] = {
    {{kThird, kThird, 0.0}, 1.0},
    {{kThird, kThird, kGOneUlpLower}, 0.5},
    {{kThird, kThird, -kGOneUlpLower}, 0.5},
    {{kSixth, kSixth, -kGOneUlpLower}, kSixth},
    {{kTwoThirds, kSixth, -kGOneUlpLower}, kSixth},
    {{kSixth, kTwoThirds, -kGOneUlpLower}, kSixth},
    {{kSixth, kSixth, kGOneUlpLower}, kSixth},
    {{kTwoThirds, kSixth, kGOneUlpLower}, kSixth},
    {{kSixth, kTwoThirds, kGOneUlpLower}, kSixth},
    {{0.345, 0.31, -0.1}, 0.0},
    {{0.345, 0.345, -0.1}, 0.0},
    {{0.31, 0.345, -0.1}, 0.0},
    {{0.345, 0.31, 0.1}, 0.0},
    {{0.345, 0.345, 0.1}, 0.0},
    {{0.31, 0.345, 0.1}, 0.0},
};

constexpr double kWedge6Nodes[6][3] = {
    {0.0, 0.0, -1.0}, {1.0, 0.0, -1.0}, {0.0, 1.0, -1.0},
    {0.0, 0.0, 1.0},  {1.0, 0.0, 1.0},  {0.0, 1.0, 1.0},
};

// Extra functions after the six nodal ones, chosen by ncol: the axial
// bubble 1 - zeta^2 (ncol 7), the triangle's quadratic bubble and the axial
// one (ncol 8), the three cubics vanishing at L = 0, 1/2, 1 and the axial
// bubble (ncol 10). Any other ncol: none.
double cubic(double t) noexcept { return 2.0 * (t * t * t) - 3.0 * (t * t) + t; }
double cubic_slope(double t) noexcept { return 6.0 * (t * t) - 6.0 * t + 1.0; }

void wedge6_extra_values(const AreaCoordinates &a, double zeta,
                         const Call &c) noexcept {
  const double axial = 1.0 - zeta * zeta;
  switch (*c.ncol) {
    case 7:
      c.at(1, 7) = axial;
      return;
    case 8:
      c.at(1, 7) = a.l[0] * a.l[1] + a.l[1] * a.l[2] + a.l[2] * a.l[0];
      c.at(1, 8) = axial;
      return;
    case 10:
      c.at(1, 7) = cubic(a.l[1]);
      c.at(1, 8) = cubic(a.l[2]);
      c.at(1, 9) = cubic(a.l[0]);
      c.at(1, 10) = axial;
      return;
    default:
      return;
  }
}

void set_column(const Call &c, int col, double d1, double d2,
                double d3) noexcept {
  c.at(1, col) = d1;
  c.at(2, col) = d2;
  c.at(3, col) = d3;
}

// Every row of the extra columns is written, zeros included.
void wedge6_extra_derivatives(const AreaCoordinates &a, double zeta,
                              const Call &c) noexcept {
  const double xi = a.l[1];
  const double eta = a.l[2];
  const double axial = -2.0 * zeta;
  switch (*c.ncol) {
    case 7:
      set_column(c, 7, 0.0, 0.0, axial);
      return;
    case 8:
      set_column(c, 7, 1.0 - 2.0 * xi - eta, 1.0 - xi - 2.0 * eta, 0.0);
      set_column(c, 8, 0.0, 0.0, axial);
      return;
    case 10: {
      const double along_l1 = -cubic_slope(a.l[0]);
      set_column(c, 7, cubic_slope(xi), 0.0, 0.0);
      set_column(c, 8, 0.0, cubic_slope(eta), 0.0);
      set_column(c, 9, along_l1, along_l1, 0.0);
      set_column(c, 10, 0.0, 0.0, axial);
      return;
    }
    default:
      return;
  }
}

// N_i = L_i (1 - zeta)/2 on the lower triangle, L_i (1 + zeta)/2 on the
// upper one.
void wedge6_values(const Call &c) noexcept {
  const AreaCoordinates a = area_coordinates(c.xi);
  const double zeta = c.xi[2];
  const double lower = (1.0 - zeta) / 2.0;
  const double upper = (1.0 + zeta) / 2.0;
  for (int i = 0; i < 3; ++i) {
    c.at(1, i + 1) = a.l[i] * lower;
    c.at(1, i + 4) = a.l[i] * upper;
  }
  wedge6_extra_values(a, zeta, c);
}

void wedge6_derivatives(const Call &c) noexcept {
  const AreaCoordinates a = area_coordinates(c.xi);
  const double zeta = c.xi[2];
  const double lower = (1.0 - zeta) / 2.0;
  const double upper = (1.0 + zeta) / 2.0;
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 2; ++k) {
      c.at(k + 1, i + 1) = kAreaSlope[i][k] * lower;
      c.at(k + 1, i + 4) = kAreaSlope[i][k] * upper;
    }
    c.at(3, i + 1) = -a.l[i] / 2.0;
    c.at(3, i + 4) = a.l[i] / 2.0;
  }
  wedge6_extra_derivatives(a, zeta, c);
}


// ---------------------------------------------------------------------------
// 15-node wedge.

constexpr FaceRoutine kWedge15FaceRoutines[] = {
    {ebtr6, 6}, {ebqu8, 8}, {ebqu8, 8}, {ebqu8, 8}, {ebtr6, 6}};

// Triangle rows follow ebtr6's nodes (corners, then the mid-sides 1-2, 2-3,
// 3-1) and are filled up with two zeros; quadrilateral rows follow ebqu8's.
alignas(8) constexpr int kWedge15FaceTable[] = {
    1, 3, 2, 9, 8,  7,  0,  0,   //
    1, 2, 5, 4, 7,  11, 13, 10,  //
    2, 3, 6, 5, 8,  12, 14, 11,  //
    1, 4, 6, 3, 10, 15, 12, 9,   //
    4, 5, 6, 13, 14, 15, 0, 0,
};

// End nodes, then the middle node, as ebba3 numbers them.
constexpr int kWedge15EdgeTable[] = {
    1, 2, 7,  2, 3, 8,  3, 1, 9,  1, 4, 10, 2, 5, 11,
    3, 6, 12, 4, 5, 13, 5, 6, 14, 6, 4, 15,
};

constexpr Solid kWedge15{5,  kWedge15FaceRoutines, 8,
                         kWedge15FaceTable, 9, ebba3,
                         3,  kWedge15EdgeTable};

// Rules of a triangle rule crossed with a Gauss rule along the axis:
// centroid; 3 x 2 (rows 2-7, the lower triangle's points first); 3 x 3
// (rows 8-16, triangle point slowest; its 1/6 and 2/3 are stored one unit
// higher in the last digit than in rows 2-7); 6 x 3 (rows 17-34).
constexpr Point<3> kWedge15Points[] = {
    {{kThird, kThird, 0.0}, 1.0},
    {{kSixth, kSixth, -kGOneUlpLower}, kSixth},
    {{kTwoThirds, kSixth, -kGOneUlpLower}, kSixth},
    {{kSixth, kTwoThirds, -kGOneUlpLower}, kSixth},
    {{kSixth, kSixth, kGOneUlpLower}, kSixth},
    {{kTwoThirds, kSixth, kGOneUlpLower}, kSixth},
    {{kSixth, kTwoThirds, kGOneUlpLower}, kSixth},
    {{kSixthUp, kSixthUp, -kS}, kWSixthS},
    {{kSixthUp, kSixthUp, 0.0}, kWSixth0},
    {{kSixthUp, kSixthUp, kS}, kWSixthS},
    {{kTwoThirdsUp, kSixthUp, -kS}, kWSixthS},
    {{kTwoThirdsUp, kSixthUp, 0.0}, kWSixth0},
    {{kTwoThirdsUp, kSixthUp, kS}, kWSixthS},
    {{kSixthUp, kTwoThirdsUp, -kS}, kWSixthS},
    {{kSixthUp, kTwoThirdsUp, 0.0}, kWSixth0},
    {{kSixthUp, kTwoThirdsUp, kS}, kWSixthS},
    {{kA6, kA6, -kS}, kWAS},
    {{kA6, kA6, 0.0}, kWA0},
    {{kA6, kA6, kS}, kWAS},
    {{kB6, kA6, -kS}, kWAS},
    {{kB6, kA6, 0.0}, kWA0},
    {{kB6, kA6, kS}, kWAS},
    {{kA6, kB6, -kS}, kWAS},
    {{kA6, kB6, 0.0}, kWA0},
    {{kA6, kB6, kS}, kWAS},
    {{kC6, kC6, -kS}, kWCS},
    {{kC6, kC6, 0.0}, kWC0},
    {{kC6, kC6, kS}, kWCS},
    {{kD6, kC6, -kS}, kWCS},
    {{kD6, kC6, 0.0}, kWC0},
    {{kD6, kC6, kS}, kWCS},
    {{kC6, kD6, -kS}, kWCS},
    {{kC6, kD6, 0.0}, kWC0},
    {{kC6, kD6, kS}, kWCS},
};

constexpr double kWedge15Nodes[15][3] = {
    {0.0, 0.0, -1.0}, {1.0, 0.0, -1.0}, {0.0, 1.0, -1.0},
    {0.0, 0.0, 1.0},  {1.0, 0.0, 1.0},  {0.0, 1.0, 1.0},
    {0.5, 0.0, -1.0}, {0.5, 0.5, -1.0}, {0.0, 0.5, -1.0},
    {0.0, 0.0, 0.0},  {1.0, 0.0, 0.0},  {0.0, 1.0, 0.0},
    {0.5, 0.0, 1.0},  {0.5, 0.5, 1.0},  {0.0, 0.5, 1.0},
};

// All zero: option 6 of the 15-node wedge copies it out.
constexpr int kWedge15Flags[15] = {};

// Corner nodes with their area coordinate and their zeta.
struct Corner {
  int node;
  int area;
  double zeta;
};
constexpr Corner kCorners[] = {{1, 0, -1.0}, {2, 1, -1.0}, {3, 2, -1.0},
                               {4, 0, 1.0},  {5, 1, 1.0},  {6, 2, 1.0}};

// Mid-edge nodes of the two triangles, between the corners with area
// coordinates a and b.
struct TriangleMidEdge {
  int node;
  int a;
  int b;
  double zeta;
};
constexpr TriangleMidEdge kTriangleMidEdges[] = {
    {7, 0, 1, -1.0}, {8, 1, 2, -1.0}, {9, 2, 0, -1.0},
    {13, 0, 1, 1.0}, {14, 1, 2, 1.0}, {15, 2, 0, 1.0}};

// Mid-edge nodes of the axial edges 1-4, 2-5, 3-6: nodes 10, 11, 12 take
// L1, L2, L3.
constexpr int kFirstAxialNode = 10;

void wedge15_values(const Call &c) noexcept {
  const AreaCoordinates a = area_coordinates(c.xi);
  const double zeta = c.xi[2];
  for (const Corner &n : kCorners) {
    const double l = a.l[n.area];
    const double zz = zeta * n.zeta;
    c.at(1, n.node) = 0.5 * l * (1.0 + zz) * (2.0 * l + zz - 2.0);
  }
  for (const TriangleMidEdge &n : kTriangleMidEdges) {
    c.at(1, n.node) = 2.0 * a.l[n.a] * a.l[n.b] * (1.0 + zeta * n.zeta);
  }
  const double axial = 1.0 - zeta * zeta;
  for (int i = 0; i < 3; ++i) c.at(1, kFirstAxialNode + i) = a.l[i] * axial;
}

void wedge15_derivatives(const Call &c) noexcept {
  const AreaCoordinates a = area_coordinates(c.xi);
  const double zeta = c.xi[2];
  for (const Corner &n : kCorners) {
    const double l = a.l[n.area];
    const double zz = zeta * n.zeta;
    for (int k = 0; k < 2; ++k) {
      c.at(k + 1, n.node) =
          0.5 * kAreaSlope[n.area][k] * (1.0 + zz) * (4.0 * l + zz - 2.0);
    }
    c.at(3, n.node) = 0.5 * l * n.zeta * (2.0 * l + 2.0 * zeta * n.zeta - 1.0);
  }
  for (const TriangleMidEdge &n : kTriangleMidEdges) {
    const double la = a.l[n.a];
    const double lb = a.l[n.b];
    const double along = 1.0 + zeta * n.zeta;
    for (int k = 0; k < 2; ++k) {
      c.at(k + 1, n.node) =
          2.0 * (lb * kAreaSlope[n.a][k] + la * kAreaSlope[n.b][k]) * along;
    }
    c.at(3, n.node) = 2.0 * la * lb * n.zeta;
  }
  const double axial = 1.0 - zeta * zeta;
  for (int i = 0; i < 3; ++i) {
    const int node = kFirstAxialNode + i;
    c.at(1, node) = kAreaSlope[i][0] * axial;
    c.at(2, node) = kAreaSlope[i][1] * axial;
    c.at(3, node) = -2.0 * zeta * a.l[i];
  }
}

// Option 4: the six functions through the 3 x 2 Gauss points (rows 2 to 7),
// function k being 1 at point k + 1, with the stored 1/3 and sqrt(3),
// kThird and kRootThree.
void wedge15_gauss_interpolation(const Call &c) noexcept {
  const double m2 = 2.0 * c.xi[0] - kThird;
  const double m3 = 2.0 * c.xi[1] - kThird;
  const double m1 = 1.0 - m2 - m3;
  const double s = kRootThree;
  const double below = (1.0 - s * c.xi[2]) * 0.5;
  const double above = (1.0 + s * c.xi[2]) * 0.5;
  c.at(1, 1) = m1 * below;
  c.at(1, 2) = m2 * below;
  c.at(1, 3) = m3 * below;
  c.at(1, 4) = m1 * above;
  c.at(1, 5) = m2 * above;
  c.at(1, 6) = m3 * above;
}

}  // namespace
}  // namespace zunvek::elements

using namespace zunvek;
using namespace zunvek::elements;

extern "C" int ebwe6(ZUNVEK_ELEMENT_ARGS) noexcept {
  const Call c = ZUNVEK_CALL;
  if (!check_selector(kWedge6, c)) return kAbort;
  if (!prepare_solid(kWedge6Points, PointRange::kUntested, c)) return kAbort;
  switch (*iopt) {
    case EBOPT_SHAPE:
    case EBOPT_LOWER:
      if (*iface != 0) return evaluate_face_or_edge(kWedge6, c);
      wedge6_values(c);
      return kDone;
    case EBOPT_DERIV:
      if (*iface != 0) return evaluate_face_or_edge(kWedge6, c);
      wedge6_derivatives(c);
      return kDone;
    case EBOPT_NODES:
      if (*iface != 0) return face_node_coordinates(kWedge6, c);
      write_columns(kWedge6Nodes, c);
      return kDone;
    case EBOPT_FACES:
      face_table(kWedge6, CopyBy::kWords, c);
      return kDone;
    case EBOPT_FLAGS:
      kernel::zero_ints(c.ints(), *ncol);
      return kDone;
    default:
      return reject_option(iopt, kInvalidNumberOfOption, errctx);
  }
}

extern "C" int ebwe15(ZUNVEK_ELEMENT_ARGS) noexcept {
  const Call c = ZUNVEK_CALL;
  if (!check_selector(kWedge15, c)) return kAbort;
  if (!prepare_solid(kWedge15Points, PointRange::kUntested, c)) return kAbort;
  switch (*iopt) {
    case EBOPT_SHAPE:
      if (*iface != 0) return evaluate_face_or_edge(kWedge15, c);
      wedge15_values(c);
      return kDone;
    case EBOPT_DERIV:
      if (*iface != 0) return evaluate_face_or_edge(kWedge15, c);
      wedge15_derivatives(c);
      return kDone;
    case EBOPT_NODES:
      if (*iface != 0) return face_node_coordinates(kWedge15, c);
      write_columns(kWedge15Nodes, c);
      return kDone;
    case EBOPT_EXTRAP:
      wedge15_gauss_interpolation(c);
      return kDone;
    case EBOPT_FACES:
      face_table(kWedge15, CopyBy::kWords, c);
      return kDone;
    case EBOPT_FLAGS:
      copy_int_table(kWedge15Flags, 15, CopyBy::kInts, c);
      return kDone;
    case EBOPT_LOWER: {
      // The element's own point is already in xi; a face or an edge hands
      // the point number on to the linear wedge's face or edge routine.
      int at_xi = 0;
      return sibling_shape(ebwe6, iface, *iface == 0 ? &at_xi : ipt, c);
    }
    default:
      return reject_option(iopt, kInvalidNumberOfOption, errctx);
  }
}
