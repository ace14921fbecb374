// Quadrilaterals on [-1, 1] x [-1, 1]: the 4-node bilinear, the 8-node
// serendipity and the 9-node Lagrange element. An edge is evaluated by the
// bar of the same order. These routines never report anything themselves:
// an option they do not answer returns 0 with nothing written, and only the
// bar routine called for an edge may report (its abort is passed on).
//
// Point and edge numbers are not reported: callers keep them in range. One
// that is out of range still never reads outside a table: a point number
// outside the element's table (iface >= 0) or an edge number below -4 makes
// the routine return 1 at once, writing nothing and reporting nothing.
#include "elements/plane.hpp"

namespace zunvek::elements {
namespace {

constexpr double kG = 0.5773502691896258;
constexpr double kS = 0.7745966692414834;
constexpr double kR = 0.8819171036881969;
constexpr double kT = 0.6831300510639732;

// 1-point rule, 2 x 2 Gauss rule, an 8-point rule (rows 6 to 13), then four
// points on the axes.
constexpr Point<2> kQuad4Points[] = {
    {{0.0, 0.0}, 4.0},
    {{-kG, -kG}, 1.0},
    {{kG, -kG}, 1.0},
    {{kG, kG}, 1.0},
    {{-kG, kG}, 1.0},
    {{-kR, -kR}, 0.1836734693877551},
    {{kR, -kR}, 0.1836734693877551},
    {{kR, kR}, 0.1836734693877551},
    {{-kR, kR}, 0.1836734693877551},
    {{kT, 0.0}, 0.8163265306122449},
    {{-kT, 0.0}, 0.8163265306122449},
    {{0.0, kT}, 0.8163265306122449},
    {{0.0, -kT}, 0.8163265306122449},
    {{0.0, -kG}, 1.0},
    {{0.0, kG}, 1.0},
    {{-kG, 0.0}, 1.0},
    {{kG, 0.0}, 1.0},
};

// The 3 x 3 Gauss rule comes in a different order in each of the two
// quadratic tables; hosts run through the point numbers they know.
constexpr double kW00 = 0.7901234567901234;
constexpr double kW0S = 0.49382716049382713;
constexpr double kWSS = 0.30864197530864196;

constexpr Point<2> kQuad8Points[] = {
    {{0.0, 0.0}, 4.0},
    {{-kG, -kG}, 1.0},
    {{kG, -kG}, 1.0},
    {{kG, kG}, 1.0},
    {{-kG, kG}, 1.0},
    {{0.0, 0.0}, kW00},
    {{0.0, kS}, kW0S},
    {{0.0, -kS}, kW0S},
    {{kS, 0.0}, kW0S},
    {{kS, kS}, kWSS},
    {{kS, -kS}, kWSS},
    {{-kS, 0.0}, kW0S},
    {{-kS, kS}, kWSS},
    {{-kS, -kS}, kWSS},
};

constexpr Point<2> kQuad9Points[] = {
    {{0.0, 0.0}, 4.0},
    {{-kG, -kG}, 1.0},
    {{kG, -kG}, 1.0},
    {{kG, kG}, 1.0},
    {{-kG, kG}, 1.0},
    {{0.0, 0.0}, kW00},
    {{0.0, kS}, kW0S},
    {{0.0, -kS}, kW0S},
    {{kS, 0.0}, kW0S},
    {{-kS, 0.0}, kW0S},
    {{kS, kS}, kWSS},
    {{kS, -kS}, kWSS},
    {{-kS, kS}, kWSS},
    {{-kS, -kS}, kWSS},
};

// Natural coordinates of the nodes, (xi, eta) per node. The 4- and 8-node
// elements number the corners first; the 9-node element sweeps the boundary
// (corner, mid-side, ...) and numbers the centre last.
constexpr double kQuad4Nodes[4][2] = {
    {-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0},
};
constexpr double kQuad8Nodes[8][2] = {
    {-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0},
    {0.0, -1.0},  {1.0, 0.0},  {0.0, 1.0}, {-1.0, 0.0},
};
constexpr double kQuad9Nodes[9][2] = {
    {-1.0, -1.0}, {0.0, -1.0}, {1.0, -1.0}, {1.0, 0.0}, {1.0, 1.0},
    {0.0, 1.0},   {-1.0, 1.0}, {-1.0, 0.0}, {0.0, 0.0},
};

// Edge rows in the bar's node order: the end at -1, the end at +1, middle.
constexpr int kQuad4EdgeTable[4][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}};
constexpr int kQuad8EdgeTable[4][3] = {{1, 2, 5}, {2, 3, 6}, {3, 4, 7}, {4, 1, 8}};
constexpr int kQuad9EdgeTable[4][3] = {{1, 3, 2}, {3, 5, 4}, {5, 7, 6}, {7, 1, 8}};

// Option 6 of the quadratic elements copies these out. Moved as 8-byte
// words (four words for eight integers) in the 8-node element.
alignas(8) constexpr int kQuad8Flags[8] = {};
constexpr int kQuad9Flags[9] = {};

// The element or one of its four edges. The point lookup only concerns the
// element: for an edge the bar routine looks the number up in its own table.
template <std::size_t N>
bool look_up_element_point(const Point<2> (&table)[N], const Call &c) noexcept {
  return *c.iface < 0 || look_up_point(table, PointRange::kUntested, c);
}

// ebqu4, options 1 and 7 on the element: four bilinear values and, for
// ncol 5, 6 or 8, the extra functions.
void quad4_values(const Call &c) noexcept {
  const double x = c.xi[0];
  const double y = c.xi[1];
  for (int j = 1; j <= 4; ++j) {
    const double xj = kQuad4Nodes[j - 1][0];
    const double yj = kQuad4Nodes[j - 1][1];
    c.at(1, j) = (1.0 + xj * x) * 0.25 * (1.0 + yj * y);
  }
  const double u = 1.0 - x * x;
  const double v = 1.0 - y * y;
  switch (*c.ncol) {
    case 5:
      c.at(1, 5) = u * v;
      break;
    case 6:
      c.at(1, 5) = u;
      c.at(1, 6) = v;
      break;
    case 8: {
      const double h = u * 0.5;
      c.at(1, 5) = (1.0 - y) * h;
      c.at(1, 6) = (x + 1.0) * 0.5 * v;
      c.at(1, 7) = h * (y + 1.0);
      c.at(1, 8) = (1.0 - x) * 0.5 * v;
      break;
    }
    default:
      break;
  }
}

// Derivatives of the four mid-side functions shared by ebqu8 (nodes 5 to 8)
// and ebqu4's ncol-8 extras.
void mid_side_derivatives(const Call &c) noexcept {
  const double x = c.xi[0];
  const double y = c.xi[1];
  const double u = 1.0 - x * x;
  const double v = 1.0 - y * y;
  c.at(1, 5) = 0.0 - (1.0 - y) * x;
  c.at(2, 5) = u * (-0.5);
  c.at(1, 6) = v * 0.5;
  c.at(2, 6) = 0.0 - (x + 1.0) * y;
  c.at(1, 7) = 0.0 - x * (y + 1.0);
  c.at(2, 7) = u * 0.5;
  c.at(1, 8) = v * (-0.5);
  c.at(2, 8) = 0.0 - y * (1.0 - x);
}

void quad4_derivatives(const Call &c) noexcept {
  c.zero_result();
  const double x = c.xi[0];
  const double y = c.xi[1];
  c.at(1, 1) = (1.0 - y) * (-0.25);
  c.at(2, 1) = 0.0 - (1.0 - x) * 0.25;
  c.at(1, 2) = (1.0 - y) * 0.25;
  c.at(2, 2) = 0.0 - (x + 1.0) * 0.25;
  c.at(1, 3) = (y + 1.0) * 0.25;
  c.at(2, 3) = (x + 1.0) * 0.25;
  c.at(1, 4) = (y + 1.0) * (-0.25);
  c.at(2, 4) = (1.0 - x) * 0.25;
  switch (*c.ncol) {
    case 5: {
      const double u = 1.0 - x * x;
      const double v = 1.0 - y * y;
      c.at(1, 5) = 0.0 - x * 2.0 * v;
      c.at(2, 5) = 0.0 - u * 2.0 * y;
      break;
    }
    case 6:
      c.at(1, 5) = x * (-2.0);
      c.at(2, 5) = 0.0;
      c.at(1, 6) = 0.0;
      c.at(2, 6) = y * (-2.0);
      break;
    case 8:
      mid_side_derivatives(c);
      break;
    default:
      break;
  }
}

void quad8_values(const Call &c) noexcept {
  const double x = c.xi[0];
  const double y = c.xi[1];
  const double a = 1.0 - y;
  const double b = y + 1.0;
  const double u = 1.0 - x * x;
  const double v = 1.0 - y * y;
  c.at(1, 1) = (x - 1.0) * a * 0.25 * (x + b);
  c.at(1, 2) = a * 0.25 * (-1.0 - x) * (b - x);
  c.at(1, 3) = (-1.0 - x) * b * 0.25 * (a - x);
  c.at(1, 4) = (x - 1.0) * b * 0.25 * (x + a);
  c.at(1, 5) = a * 0.5 * u;
  c.at(1, 6) = (x + 1.0) * (v * 0.5);
  c.at(1, 7) = b * 0.5 * u;
  c.at(1, 8) = (v * 0.5) * (1.0 - x);
}

void quad8_derivatives(const Call &c) noexcept {
  c.zero_result();
  const double x = c.xi[0];
  const double y = c.xi[1];
  const double p = (1.0 - y) * 0.25;
  const double q = (1.0 - x) * 0.25;
  const double r = (x + 1.0) * 0.25;
  const double t = (y + 1.0) * 0.25;
  const double s1 = y + x * 2.0;
  const double s2 = x + y * 2.0;
  const double d1 = x * 2.0 - y;
  const double d2 = y * 2.0 - x;
  c.at(1, 1) = s1 * p;
  c.at(2, 1) = s2 * q;
  c.at(1, 2) = p * d1;
  c.at(2, 2) = d2 * r;
  c.at(1, 3) = s1 * t;
  c.at(2, 3) = r * s2;
  c.at(1, 4) = t * d1;
  c.at(2, 4) = q * d2;
  mid_side_derivatives(c);
}

void quad9_values(const Call &c) noexcept {
  const double x = c.xi[0];
  const double y = c.xi[1];
  const double a = 1.0 - y;
  const double b = y + 1.0;
  const double u = 1.0 - x * x;
  const double v = 1.0 - y * y;
  const double h = u * 0.5;
  const double P = (x + 1.0) * 0.25 * x;
  const double Q = (1.0 - x) * 0.25 * x;
  c.at(1, 1) = a * Q * y;
  c.at(1, 2) = 0.0 - a * h * y;
  c.at(1, 3) = 0.0 - a * P * y;
  c.at(1, 4) = (x + 1.0) * 0.5 * x * v;
  c.at(1, 5) = P * b * y;
  c.at(1, 6) = b * h * y;
  c.at(1, 7) = 0.0 - Q * b * y;
  c.at(1, 8) = 0.0 - (1.0 - x) * 0.5 * x * v;
  c.at(1, 9) = u * v;
}

void quad9_derivatives(const Call &c) noexcept {
  c.zero_result();
  const double x = c.xi[0];
  const double y = c.xi[1];
  const double a = 1.0 - y;
  const double b = y + 1.0;
  const double u = 1.0 - x * x;
  const double v = 1.0 - y * y;
  const double h = u * 0.5;
  const double P = (x + 1.0) * 0.25 * x;
  const double Q = (1.0 - x) * 0.25 * x;
  const double T = x * 2.0;
  const double C = (1.0 - T) * 0.25;
  const double K = (T + 1.0) * 0.25;
  const double D = 1.0 - y * 2.0;
  const double G = y * 2.0 + 1.0;
  c.at(1, 1) = a * C * y;
  c.at(2, 1) = D * Q;
  c.at(1, 2) = a * x * y;
  c.at(2, 2) = 0.0 - D * h;
  c.at(1, 3) = 0.0 - a * K * y;
  c.at(2, 3) = 0.0 - D * P;
  c.at(1, 4) = (T + 1.0) * 0.5 * v;
  c.at(2, 4) = 0.0 - (x + 1.0) * x * y;
  c.at(1, 5) = K * b * y;
  c.at(2, 5) = P * G;
  c.at(1, 6) = 0.0 - b * x * y;
  c.at(2, 6) = G * h;
  c.at(1, 7) = 0.0 - C * b * y;
  c.at(2, 7) = 0.0 - Q * G;
  c.at(1, 8) = 0.0 - (1.0 - T) * 0.5 * v;
  c.at(2, 8) = x * (1.0 - x) * y;
  c.at(1, 9) = 0.0 - T * v;
  c.at(2, 9) = 0.0 - u * 2.0 * y;
}

}  // namespace
}  // namespace zunvek::elements

using namespace zunvek;
using namespace zunvek::elements;

extern "C" int ebqu4(ZUNVEK_ELEMENT_ARGS) noexcept {
  const Call c = ZUNVEK_CALL;
  if (!look_up_element_point(kQuad4Points, c)) return kAbort;
  switch (*iopt) {
    case EBOPT_SHAPE:
    case EBOPT_LOWER:
      // On an edge, option 7 goes to ebba2 as well, which reports it.
      if (*iface < 0) return evaluate_edge(ebba2, kQuad4EdgeTable, c);
      quad4_values(c);
      return kDone;
    case EBOPT_DERIV:
      if (*iface < 0) return evaluate_edge(ebba2, kQuad4EdgeTable, c);
      quad4_derivatives(c);
      return kDone;
    case EBOPT_NODES:
      write_two_rows(kQuad4Nodes, c);
      return kDone;
    case EBOPT_FLAGS:
      kernel::zero_ints(c.ints(), *ncol);
      return kDone;
    default:
      return kDone;
  }
}

extern "C" int ebqu8(ZUNVEK_ELEMENT_ARGS) noexcept {
  const Call c = ZUNVEK_CALL;
  if (!look_up_element_point(kQuad8Points, c)) return kAbort;
  switch (*iopt) {
    case EBOPT_SHAPE:
      if (*iface < 0) return evaluate_edge(ebba3, kQuad8EdgeTable, c);
      quad8_values(c);
      return kDone;
    case EBOPT_DERIV:
      if (*iface < 0) return evaluate_edge(ebba3, kQuad8EdgeTable, c);
      quad8_derivatives(c);
      return kDone;
    case EBOPT_NODES:
      write_two_rows(kQuad8Nodes, c);
      return kDone;
    case EBOPT_FLAGS:
      kernel::copy_words(kQuad8Flags, res, 4);
      return kDone;
    case EBOPT_LOWER: {
      // The bilinear values (and ebqu4's extras for the caller's ncol) at
      // xi as it stands, consecutively; the edge selector plays no part.
      int element = 0;
      int at_xi = 0;
      return sibling_shape(ebqu4, &element, &at_xi, c);
    }
    default:
      return kDone;
  }
}

extern "C" int ebqu9(ZUNVEK_ELEMENT_ARGS) noexcept {
  const Call c = ZUNVEK_CALL;
  if (!look_up_element_point(kQuad9Points, c)) return kAbort;
  switch (*iopt) {
    case EBOPT_SHAPE:
    case EBOPT_LOWER:
      // On an edge, option 7 goes to ebba3, which answers with the two
      // linear values: the edge's middle node keeps the zero written first.
      if (*iface < 0) return evaluate_edge(ebba3, kQuad9EdgeTable, c);
      quad9_values(c);
      return kDone;
    case EBOPT_DERIV:
      if (*iface < 0) return evaluate_edge(ebba3, kQuad9EdgeTable, c);
      quad9_derivatives(c);
      return kDone;
    case EBOPT_NODES:
      write_two_rows(kQuad9Nodes, c);
      return kDone;
    case EBOPT_FLAGS:
      kernel::copy_ints(kQuad9Flags, c.ints(), 9);
      return kDone;
    default:
      return kDone;
  }
}
