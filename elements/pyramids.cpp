// Pyramids: the 5-node linear and the 13-node quadratic pyramid. The square
// base lies in zeta = 0 with its corners on the axes, the apex at
// (0, 0, 1). Face 1 is the base (ebqu4/ebqu8), faces 2 to 5 the sloping
// triangles (ebtr3/ebtr6), the eight edges go to the bars.
//
// The shape functions are rational in q = 1 - zeta. Each one away from the
// apex is sign * P / (k q), P a product of two or three linear factors
// taken from one list, k = 4, 2 or 1. Within 1e-06 of zeta = 1 (|zeta - 1|
// only, whatever xi and eta are) fixed apex values replace the formulas;
// zeta further above 1 uses the formulas. Callers rely on the apex values
// exactly as they are, including the linear pyramid's zero xi and eta
// derivatives there, which are not the limit along the axis.
//
// The linear pyramid ignores point numbers outside its 11 rows. The
// quadratic one does not test them: one outside its 33 rows stops the
// routine with status 1, writing nothing, as does a face/edge number still
// out of range after the error routine said "go on".
#include <cmath>

#include "elements/solid.hpp"

namespace zunvek::elements {
namespace {

// ---------------------------------------------------------------------------
// Linear factors and rational functions.

// The factors the pyramids' numerators are made of, with their slopes with
// respect to (xi, eta, zeta). A, B, C, D vanish on the triangular faces 2,
// 5, 3, 4.
enum Factor { kA, kB, kC, kD, kXiHalf, kEtaHalf, kMinusXiHalf, kMinusEtaHalf, kZeta,
              kFactors };

constexpr double kSlopes[kFactors][3] = {
    {1.0, 1.0, 1.0},  {1.0, -1.0, 1.0}, {-1.0, 1.0, 1.0},
    {-1.0, -1.0, 1.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0},
    {-1.0, 0.0, 0.0}, {0.0, -1.0, 0.0}, {0.0, 0.0, 1.0},
};

struct Factors {
  double f[kFactors];
  double q;
};

// Each sum left to right.
Factors factors_at(const double *x) noexcept {
  const double xi = x[0], eta = x[1], zeta = x[2];
  return Factors{{xi + eta + zeta - 1.0, xi - eta + zeta - 1.0,
                  -xi + eta + zeta - 1.0, -xi - eta + zeta - 1.0, xi - 0.5,
                  eta - 0.5, -xi - 0.5, -eta - 0.5, zeta},
                 1.0 - zeta};
}

// N = sign * (f1 f2 [f3]) / (k q) at node `node`.
struct Rational {
  int node;
  int count;        // 2 or 3 factors
  Factor f[3];      // the third unused for two factors
  double sign;      // +1 or -1
  double k;         // 4, 2 or 1
};

// The product left to right.
double product(const Rational &r, const Factors &at) noexcept {
  double p = at.f[r.f[0]] * at.f[r.f[1]];
  if (r.count == 3) p = p * at.f[r.f[2]];
  return p;
}

// The product rule, terms in factor order, each term left to right and the
// sum left to right: f1' f2 f3 + f1 f2' f3 + f1 f2 f3'.
double product_slope(const Rational &r, const Factors &at, int k) noexcept {
  const double a = at.f[r.f[0]], b = at.f[r.f[1]];
  const double da = kSlopes[r.f[0]][k], db = kSlopes[r.f[1]][k];
  if (r.count == 2) return da * b + a * db;
  const double c = at.f[r.f[2]], dc = kSlopes[r.f[2]][k];
  return da * b * c + a * db * c + a * b * dc;
}

template <std::size_t N>
void rational_values(const Rational (&functions)[N], const Factors &at,
                     const Call &c) noexcept {
  for (const Rational &r : functions) {
    c.at(1, r.node) = r.sign * product(r, at) / (r.k * at.q);
  }
}

// d/dxi_k = sign P_k / (k q) for xi and eta; d/dzeta adds the quotient's
// own term, sign P / ((k q) q).
template <std::size_t N>
void rational_derivatives(const Rational (&functions)[N], const Factors &at,
                          const Call &c) noexcept {
  for (const Rational &r : functions) {
    const double w = r.k * at.q;
    c.at(1, r.node) = r.sign * product_slope(r, at, 0) / w;
    c.at(2, r.node) = r.sign * product_slope(r, at, 1) / w;
    c.at(3, r.node) = r.sign * product_slope(r, at, 2) / w +
                      r.sign * product(r, at) / (w * at.q);
  }
}

bool at_apex(const double *xi) noexcept {
  return std::fabs(xi[2] - 1.0) <= 1e-06;
}

// Corners 1-4 of the base, the apex 5, then (13-node only) the mid-edge
// nodes of the base edges 1-2, 2-3, 3-4, 4-1 and of the sloping edges 1-5,
// 2-5, 3-5, 4-5.
constexpr double kPyramidNodes[13][3] = {
    {1.0, 0.0, 0.0},   {0.0, 1.0, 0.0},   {-1.0, 0.0, 0.0}, {0.0, -1.0, 0.0},
    {0.0, 0.0, 1.0},   {0.5, 0.5, 0.0},   {-0.5, 0.5, 0.0}, {-0.5, -0.5, 0.0},
    {0.5, -0.5, 0.0},  {0.5, 0.0, 0.5},   {0.0, 0.5, 0.5},  {-0.5, 0.0, 0.5},
    {0.0, -0.5, 0.5},
};


// ---------------------------------------------------------------------------
// 5-node pyramid.

constexpr FaceRoutine kPyramid5FaceRoutines[] = {
    {ebqu4, 4}, {ebtr3, 3}, {ebtr3, 3}, {ebtr3, 3}, {ebtr3, 3}};

// The base follows ebqu4's nodes, the triangles ebtr3's, filled up with a 0.
alignas(8) constexpr int kPyramid5FaceTable[] = {
    1, 4, 3, 2,  //
    1, 2, 5, 0,  //
    2, 3, 5, 0,  //
    3, 4, 5, 0,  //
    4, 1, 5, 0,
};

constexpr int kPyramid5EdgeTable[] = {
    1, 2, 2, 3, 3, 4, 4, 1, 1, 5, 2, 5, 3, 5, 4, 5,
};

constexpr Solid kPyramid5{5,  kPyramid5FaceRoutines, 4,
                          kPyramid5FaceTable, 8, ebba2,
                          2,  kPyramid5EdgeTable};

// Point 1 (weight 2/3), the 5-point rule (rows 2-6), then sampling points on
// the base: its centre and four points towards the base edges' midpoints.
constexpr Point<3> kPyramid5Points[] = {
    {{0.0, 0.0, 0.2}, 0.6666666666666666},
    {{0.5, 0.0, 0.1531754163448146}, 0.13333333333333333},
    {{0.0, 0.5, 0.1531754163448146}, 0.13333333333333333},
    {{-0.5, 0.0, 0.1531754163448146}, 0.13333333333333333},
    {{0.0, -0.5, 0.1531754163448146}, 0.13333333333333333},
    {{0.0, 0.0, 0.6372983346207416}, 0.13333333333333333},
    {{0.0, 0.0, 0.0}, 0.0},
    {{0.353553, 0.353553, 0.0}, 0.0},
    {{-0.353553, 0.353553, 0.0}, 0.0},
    {{-0.353553, -0.353553, 0.0}, 0.0},
    {{0.353553, -0.353553, 0.0}, 0.0},
};

// N1..N4; N5 = zeta.
constexpr Rational kPyramid5Functions[] = {
    {1, 2, {kC, kD}, 1.0, 4.0},
    {2, 2, {kD, kB}, 1.0, 4.0},
    {3, 2, {kB, kA}, 1.0, 4.0},
    {4, 2, {kA, kC}, 1.0, 4.0},
};

void pyramid5_values(const Call &c) noexcept {
  if (at_apex(c.xi)) {
    for (int j = 1; j <= 4; ++j) c.at(1, j) = 0.0;
    c.at(1, 5) = 1.0;
    return;
  }
  rational_values(kPyramid5Functions, factors_at(c.xi), c);
  c.at(1, 5) = c.xi[2];
}

void pyramid5_derivatives(const Call &c) noexcept {
  if (at_apex(c.xi)) {
    for (int j = 1; j <= 5; ++j) {
      c.at(1, j) = 0.0;
      c.at(2, j) = 0.0;
      c.at(3, j) = j == 5 ? 1.0 : -0.25;
    }
    return;
  }
  rational_derivatives(kPyramid5Functions, factors_at(c.xi), c);
  c.at(1, 5) = 0.0;
  c.at(2, 5) = 0.0;
  c.at(3, 5) = 1.0;
}

// ---------------------------------------------------------------------------
// 13-node pyramid.

constexpr FaceRoutine kPyramid13FaceRoutines[] = {
    {ebqu8, 8}, {ebtr6, 6}, {ebtr6, 6}, {ebtr6, 6}, {ebtr6, 6}};

// The base follows ebqu8's nodes (corners, then the mid-sides 1-2, 2-3,
// 3-4, 4-1), the triangles ebtr6's (corners, then 1-2, 2-3, 3-1), filled
// up with two 0s.
alignas(8) constexpr int kPyramid13FaceTable[] = {
    1, 4, 3, 2, 9, 8,  7,  6,  //
    1, 2, 5, 6, 11, 10, 0, 0,  //
    2, 3, 5, 7, 12, 11, 0, 0,  //
    3, 4, 5, 8, 13, 12, 0, 0,  //
    4, 1, 5, 9, 10, 13, 0, 0,
};

// End nodes, then the middle node, as ebba3 numbers them.
constexpr int kPyramid13EdgeTable[] = {
    1, 2, 6,  2, 3, 7,  3, 4, 8,  4, 1, 9,
    1, 5, 10, 2, 5, 11, 3, 5, 12, 4, 5, 13,
};

constexpr Solid kPyramid13{5,  kPyramid13FaceRoutines, 8,
                           kPyramid13FaceTable, 8, ebba3,
                           3,  kPyramid13EdgeTable};

// Point 1; a 27-point rule (rows 2-28; rows 17-20 lie just below the base,
// rows 25-28 just above the apex); the positions of the linear pyramid's
// 5-point rule with weight 0 (rows 29-33). Several constants are single
// precision values, stored with the digits of their double widening.
constexpr Point<3> kPyramid13Points[] = {
    {{0.0, 0.0, 0.20000000298023224}, 0.6666666666666667},
    {{0.0, 0.0, 0.5}, 0.0492545926875},
    {{0.21210449934005737, 0.21210449934005737, 0.5}, 0.031210562625},
    {{-0.21210449934005737, 0.21210449934005737, 0.5}, 0.031210562625},
    {{-0.21210449934005737, -0.21210449934005737, 0.5}, 0.031210562625},
    {{0.21210449934005737, -0.21210449934005737, 0.5}, 0.031210562625},
    {{0.0, 0.0, 0.0757909945}, 0.10663554072380066},
    {{0.0, 0.0, 0.9242089986801147}, 0.000717128199427353},
    {{0.5394929051399231, 0.0, 0.1735917627811432}, 0.0816994048010844},
    {{0.0, 0.5394929051399231, 0.1735917627811432}, 0.0816994048010844},
    {{-0.5394929051399231, 0.0, 0.1735917627811432}, 0.0816994048010844},
    {{0.0, -0.5394929051399231, 0.1735917627811432}, 0.0816994048010844},
    {{0.11332356184720993, 0.0, 0.8264082074165344}, 0.00360485542649141},
    {{0.0, 0.11332356184720993, 0.8264082074165344}, 0.00360485542649141},
    {{-0.11332356184720993, 0.0, 0.8264082074165344}, 0.00360485542649141},
    {{0.0, -0.11332356184720993, 0.8264082074165344}, 0.00360485542649141},
    {{0.5826405882835388, 0.5826405882835388, -0.0532064445}, 0.00895818150158456},
    {{-0.5826405882835388, 0.5826405882835388, -0.0532064445}, 0.00895818150158456},
    {{-0.5826405882835388, -0.5826405882835388, -0.0532064445}, 0.00895818150158456},
    {{0.5826405882835388, -0.5826405882835388, -0.0532064445}, 0.00895818150158456},
    {{0.5532064437866211, 0.0, 0.5}, 0.002018983875},
    {{0.0, 0.5532064437866211, 0.5}, 0.002018983875},
    {{-0.5532064437866211, 0.0, 0.5}, 0.002018983875},
    {{0.0, -0.5532064437866211, 0.5}, 0.002018983875},
    {{-0.0294341479863316, -0.0294341479863316, 1.053206443786621}, 2.28623736519039e-05},
    {{0.0294341479863316, -0.0294341479863316, 1.053206443786621}, 2.28623736519039e-05},
    {{0.0294341479863316, 0.0294341479863316, 1.053206443786621}, 2.28623736519039e-05},
    {{-0.0294341479863316, 0.0294341479863316, 1.053206443786621}, 2.28623736519039e-05},
    {{0.5, 0.0, 0.1531754163448146}, 0.0},
    {{0.0, 0.5, 0.1531754163448146}, 0.0},
    {{-0.5, 0.0, 0.1531754163448146}, 0.0},
    {{0.0, -0.5, 0.1531754163448146}, 0.0},
    {{0.0, 0.0, 0.6372983346207416}, 0.0},
};

// Corners 1-4, base mid-edge nodes 6-9, sloping mid-edge nodes 10-13;
// N5 = 2 zeta (zeta - 0.5).
constexpr Rational kPyramid13Functions[] = {
    {1, 3, {kC, kD, kXiHalf}, 1.0, 2.0},
    {2, 3, {kD, kB, kEtaHalf}, 1.0, 2.0},
    {3, 3, {kB, kA, kMinusXiHalf}, 1.0, 2.0},
    {4, 3, {kA, kC, kMinusEtaHalf}, 1.0, 2.0},
    {6, 3, {kC, kD, kB}, -1.0, 2.0},
    {7, 3, {kD, kB, kA}, -1.0, 2.0},
    {8, 3, {kB, kA, kC}, -1.0, 2.0},
    {9, 3, {kA, kC, kD}, -1.0, 2.0},
    {10, 3, {kZeta, kC, kD}, 1.0, 1.0},
    {11, 3, {kZeta, kD, kB}, 1.0, 1.0},
    {12, 3, {kZeta, kB, kA}, 1.0, 1.0},
    {13, 3, {kZeta, kA, kC}, 1.0, 1.0},
};

void pyramid13_values(const Call &c) noexcept {
  if (at_apex(c.xi)) {
    c.zero_result();
    c.at(1, 5) = 1.0;
    return;
  }
  const double zeta = c.xi[2];
  rational_values(kPyramid13Functions, factors_at(c.xi), c);
  c.at(1, 5) = 2.0 * zeta * (zeta - 0.5);
}

struct ApexEntry {
  int row;
  int col;
  double value;
};

// The derivatives at the apex; every other entry of ncol x ldres is 0.
constexpr ApexEntry kPyramid13ApexDerivatives[] = {
    {1, 1, -0.5}, {1, 3, 0.5},  {1, 10, 2.0},  {1, 12, -2.0},
    {2, 2, -0.5}, {2, 4, 0.5},  {2, 11, 2.0},  {2, 13, -2.0},
    {3, 1, 0.25}, {3, 2, 0.25}, {3, 3, 0.25},  {3, 4, 0.25},
    {3, 5, 3.0},  {3, 10, -1.0}, {3, 11, -1.0}, {3, 12, -1.0},
    {3, 13, -1.0},
};

void pyramid13_derivatives(const Call &c) noexcept {
  if (at_apex(c.xi)) {
    c.zero_result();
    for (const ApexEntry &e : kPyramid13ApexDerivatives) c.at(e.row, e.col) = e.value;
    return;
  }
  const double zeta = c.xi[2];
  rational_derivatives(kPyramid13Functions, factors_at(c.xi), c);
  c.at(1, 5) = 0.0;
  c.at(2, 5) = 0.0;
  c.at(3, 5) = 4.0 * zeta - 1.0;
}

}  // namespace
}  // namespace zunvek::elements

using namespace zunvek;
using namespace zunvek::elements;

extern "C" int ebpy5(ZUNVEK_ELEMENT_ARGS) noexcept {
  const Call c = ZUNVEK_CALL;
  if (!check_selector(kPyramid5, c)) return kAbort;
  if (!prepare_solid(kPyramid5Points, PointRange::kIgnored, c)) return kAbort;
  switch (*iopt) {
    case EBOPT_SHAPE:
    case EBOPT_LOWER:
      if (*iface != 0) return evaluate_face_or_edge(kPyramid5, c);
      pyramid5_values(c);
      return kDone;
    case EBOPT_DERIV:
      if (*iface != 0) return evaluate_face_or_edge(kPyramid5, c);
      pyramid5_derivatives(c);
      return kDone;
    case EBOPT_NODES:
      // The element's own five nodes, for a face or an edge as well.
      write_columns(kPyramidNodes, 5, c);
      return kDone;
    case EBOPT_FACES:
      face_table(kPyramid5, CopyBy::kWords, c);
      return kDone;
    case EBOPT_FLAGS:
      kernel::zero_ints(c.ints(), *ncol);
      return kDone;
    default:
      return reject_option(iopt, kInvalidNumberOfOption, errctx);
  }
}

extern "C" int ebpy13(ZUNVEK_ELEMENT_ARGS) noexcept {
  const Call c = ZUNVEK_CALL;
  if (!check_selector(kPyramid13, c)) return kAbort;
  if (!prepare_solid(kPyramid13Points, PointRange::kUntested, c)) return kAbort;
  switch (*iopt) {
    case EBOPT_SHAPE:
      if (*iface != 0) return evaluate_face_or_edge(kPyramid13, c);
      pyramid13_values(c);
      return kDone;
    case EBOPT_DERIV:
      if (*iface != 0) return evaluate_face_or_edge(kPyramid13, c);
      pyramid13_derivatives(c);
      return kDone;
    case EBOPT_NODES:
      if (*iface != 0) return face_node_coordinates(kPyramid13, c);
      write_columns(kPyramidNodes, 13, c);
      return kDone;
    case EBOPT_FACES:
      face_table(kPyramid13, CopyBy::kWords, c);
      return kDone;
    case EBOPT_FLAGS:
      kernel::zero_ints(c.ints(), *ncol);
      return kDone;
    case EBOPT_LOWER: {
      // The element's own point is already in xi; a face or an edge hands
      // the point number on to the linear pyramid's face or edge routine.
      int at_xi = 0;
      return sibling_shape(ebpy5, iface, *iface == 0 ? &at_xi : ipt, c);
    }
    default:
      return reject_option(iopt, kInvalidNumberOfOption, errctx);
  }
}
