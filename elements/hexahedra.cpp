// Hexahedra: the 8-node trilinear and the 20-node serendipity hexahedron on
// [-1, 1]^3. Faces go to the quadrilateral of the same order (ebqu4, ebqu8),
// edges to the bar of the same order (ebba2, ebba3).
//
// What these routines leave open is settled safely:
//  - a point number outside the element's table (which neither routine
//    reports) makes the call return 1 at once, writing nothing;
//  - a face/edge number still outside -12..6 after the error routine said
//    "go on" makes the call return 1 at once, writing nothing;
//  - option 7 on an edge of ebhe8 reaches ebba2, which reports it; on "go
//    on" the edge's entries keep the zeros written before the call.
#include "elements/solid.hpp"

namespace zunvek::elements {
namespace {

// Natural coordinates of the nodes: the eight corners (both elements), then
// the twelve mid-edge nodes of the 20-node element.
constexpr double kHexNodes[20][3] = {
    {-1.0, -1.0, -1.0}, {1.0, -1.0, -1.0}, {1.0, 1.0, -1.0},
    {-1.0, 1.0, -1.0},  {-1.0, -1.0, 1.0}, {1.0, -1.0, 1.0},
    {1.0, 1.0, 1.0},    {-1.0, 1.0, 1.0},  {0.0, -1.0, -1.0},
    {1.0, 0.0, -1.0},   {0.0, 1.0, -1.0},  {-1.0, 0.0, -1.0},
    {-1.0, -1.0, 0.0},  {1.0, -1.0, 0.0},  {1.0, 1.0, 0.0},
    {-1.0, 1.0, 0.0},   {0.0, -1.0, 1.0},  {1.0, 0.0, 1.0},
    {0.0, 1.0, 1.0},    {-1.0, 0.0, 1.0},
};

// Abscissae: the 2-point Gauss rule's 1/sqrt(3), the 3-point rule's
// sqrt(3/5), and the 14-point rule's axis and diagonal coordinates.
constexpr double kG = 0.5773502691896258;
constexpr double kS = 0.7745966692414834;
constexpr double kAxis14 = 0.7958224257542215;
constexpr double kDiagonal14 = 0.7587869106393281;

// Weights of the 14-point rule (axis, diagonal points) and of the
// 3 x 3 x 3 rule, by the number of coordinates at +-kS (0: the centre).
constexpr double kWAxis14 = 0.8864265927977839;
constexpr double kWDiagonal14 = 0.335180055401662;
constexpr double kW000 = 0.7023319615912208;
constexpr double kWS00 = 0.438957475994513;
constexpr double kWSS0 = 0.2743484224965706;
constexpr double kWSSS = 0.1714677640603566;

// The centre, the 2 x 2 x 2 Gauss points (xi slowest, zeta fastest, + before
// -), then sampling points one tenth of the way towards nodes 1 to 8.
constexpr Point<3> kHex8Points[] = {
    {{0.0, 0.0, 0.0}, 8.0},
    {{kG, kG, kG}, 1.0},
    {{kG, kG, -kG}, 1.0},
    {{kG, -kG, kG}, 1.0},
    {{kG, -kG, -kG}, 1.0},
    {{-kG, kG, kG}, 1.0},
    {{-kG, kG, -kG}, 1.0},
    {{-kG, -kG, kG}, 1.0},
    {{-kG, -kG, -kG}, 1.0},
    {{-0.1, -0.1, -0.1}, 0.0},
    {{0.1, -0.1, -0.1}, 0.0},
    {{0.1, 0.1, -0.1}, 0.0},
    {{-0.1, 0.1, -0.1}, 0.0},
    {{-0.1, -0.1, 0.1}, 0.0},
    {{0.1, -0.1, 0.1}, 0.0},
    {{0.1, 0.1, 0.1}, 0.0},
    {{-0.1, 0.1, 0.1}, 0.0},
};

// The centre and the 2 x 2 x 2 Gauss points as in kHex8Points; a 14-point
// rule (six axis points, eight diagonal points in the Gauss-point order);
// the 3 x 3 x 3 Gauss rule, xi slowest and zeta fastest, -a before 0
// before a. Rows 2 to 9 are also the points of the option-4 functions.
constexpr Point<3> kHex20Points[] = {
    {{0.0, 0.0, 0.0}, 8.0},
    {{kG, kG, kG}, 1.0},
    {{kG, kG, -kG}, 1.0},
    {{kG, -kG, kG}, 1.0},
    {{kG, -kG, -kG}, 1.0},
    {{-kG, kG, kG}, 1.0},
    {{-kG, kG, -kG}, 1.0},
    {{-kG, -kG, kG}, 1.0},
    {{-kG, -kG, -kG}, 1.0},
    {{kAxis14, 0.0, 0.0}, kWAxis14},
    {{0.0, kAxis14, 0.0}, kWAxis14},
    {{0.0, 0.0, kAxis14}, kWAxis14},
    {{-kAxis14, 0.0, 0.0}, kWAxis14},
    {{0.0, -kAxis14, 0.0}, kWAxis14},
    {{0.0, 0.0, -kAxis14}, kWAxis14},
    {{kDiagonal14, kDiagonal14, kDiagonal14}, kWDiagonal14},
    {{kDiagonal14, kDiagonal14, -kDiagonal14}, kWDiagonal14},
    {{kDiagonal14, -kDiagonal14, kDiagonal14}, kWDiagonal14},
    {{kDiagonal14, -kDiagonal14, -kDiagonal14}, kWDiagonal14},
    {{-kDiagonal14, kDiagonal14, kDiagonal14}, kWDiagonal14},
    {{-kDiagonal14, kDiagonal14, -kDiagonal14}, kWDiagonal14},
    {{-kDiagonal14, -kDiagonal14, kDiagonal14}, kWDiagonal14},
    {{-kDiagonal14, -kDiagonal14, -kDiagonal14}, kWDiagonal14},
    {{-kS, -kS, -kS}, kWSSS},
    {{-kS, -kS, 0.0}, kWSS0},
    {{-kS, -kS, kS}, kWSSS},
    {{-kS, 0.0, -kS}, kWSS0},
    {{-kS, 0.0, 0.0}, kWS00},
    {{-kS, 0.0, kS}, kWSS0},
    {{-kS, kS, -kS}, kWSSS},
    {{-kS, kS, 0.0}, kWSS0},
    {{-kS, kS, kS}, kWSSS},
    {{0.0, -kS, -kS}, kWSS0},
    {{0.0, -kS, 0.0}, kWS00},
    {{0.0, -kS, kS}, kWSS0},
    {{0.0, 0.0, -kS}, kWS00},
    {{0.0, 0.0, 0.0}, kW000},
    {{0.0, 0.0, kS}, kWS00},
    {{0.0, kS, -kS}, kWSS0},
    {{0.0, kS, 0.0}, kWS00},
    {{0.0, kS, kS}, kWSS0},
    {{kS, -kS, -kS}, kWSSS},
    {{kS, -kS, 0.0}, kWSS0},
    {{kS, -kS, kS}, kWSSS},
    {{kS, 0.0, -kS}, kWSS0},
    {{kS, 0.0, 0.0}, kWS00},
    {{kS, 0.0, kS}, kWSS0},
    {{kS, kS, -kS}, kWSSS},
    {{kS, kS, 0.0}, kWSS0},
    {{kS, kS, kS}, kWSSS},
};

// Faces in the order of the quadrilateral's nodes: corners 1 to 4, then (20
// nodes) the mid-sides 1-2, 2-3, 3-4, 4-1.
alignas(8) constexpr int kHex8FaceTable[6 * 4] = {
    1, 4, 3, 2,  //
    1, 2, 6, 5,  //
    2, 3, 7, 6,  //
    3, 4, 8, 7,  //
    1, 5, 8, 4,  //
    5, 6, 7, 8,
};
alignas(8) constexpr int kHex20FaceTable[6 * 8] = {
    1, 4, 3, 2, 12, 11, 10, 9,   //
    1, 2, 6, 5, 9,  14, 17, 13,  //
    2, 3, 7, 6, 10, 15, 18, 14,  //
    3, 4, 8, 7, 11, 16, 19, 15,  //
    1, 5, 8, 4, 13, 20, 16, 12,  //
    5, 6, 7, 8, 17, 18, 19, 20,
};

// Edges in the bar's node order: end at -1, end at +1, (20 nodes) middle.
constexpr int kHex8EdgeTable[12 * 2] = {
    1, 2, 2, 3, 3, 4, 4, 1, 1, 5, 2, 6, 3, 7, 4, 8, 5, 6, 6, 7, 7, 8, 8, 5,
};
constexpr int kHex20EdgeTable[12 * 3] = {
    1, 2, 9,  2, 3, 10, 3, 4, 11, 4, 1, 12, 1, 5, 13, 2, 6, 14,
    3, 7, 15, 4, 8, 16, 5, 6, 17, 6, 7, 18, 7, 8, 19, 8, 5, 20,
};

// Option 6 of the 20-node element: one zero per node, moved as 8-byte words.
alignas(8) constexpr int kHex20Flags[20] = {};

constexpr FaceRoutine kHex8FaceRoutines[6] = {{ebqu4, 4}, {ebqu4, 4}, {ebqu4, 4},
                                       {ebqu4, 4}, {ebqu4, 4}, {ebqu4, 4}};
constexpr FaceRoutine kHex20FaceRoutines[6] = {{ebqu8, 8}, {ebqu8, 8}, {ebqu8, 8},
                                        {ebqu8, 8}, {ebqu8, 8}, {ebqu8, 8}};

constexpr Solid kHex8{6, kHex8FaceRoutines, 4, kHex8FaceTable,
                      12, ebba2, 2, kHex8EdgeTable};
constexpr Solid kHex20{6, kHex20FaceRoutines, 8, kHex20FaceTable,
                       12, ebba3, 3, kHex20EdgeTable};

// The multiplier of the Gauss-point interpolation: 3 times a Gauss
// coordinate is +-sqrt(3) up to rounding.
constexpr double kGaussScale = 3.0;

// ---------------------------------------------------------------------------
// 8 nodes.

void hex8_values(const Call &c) noexcept {
  const double x = c.xi[0], y = c.xi[1], z = c.xi[2];
  for (int j = 0; j < 8; ++j) {
    const double *n = kHexNodes[j];
    c.at(1, j + 1) =
        (1.0 + x * n[0]) * (1.0 + y * n[1]) * (1.0 + z * n[2]) / 8.0;
  }
  const double u = 1.0 - x * x, v = 1.0 - y * y, w = 1.0 - z * z;
  if (*c.ncol == 9) {
    c.at(1, 9) = u * v * w;
  } else if (*c.ncol == 11) {
    c.at(1, 9) = u;
    c.at(1, 10) = v;
    c.at(1, 11) = w;
  }
}

void hex8_derivatives(const Call &c) noexcept {
  const double x = c.xi[0], y = c.xi[1], z = c.xi[2];
  for (int j = 0; j < 8; ++j) {
    const double *n = kHexNodes[j];
    const double a = 1.0 + x * n[0], b = 1.0 + y * n[1], d = 1.0 + z * n[2];
    c.at(1, j + 1) = n[0] * b * d / 8.0;
    c.at(2, j + 1) = n[1] * a * d / 8.0;
    c.at(3, j + 1) = n[2] * a * b / 8.0;
  }
  const double u = 1.0 - x * x, v = 1.0 - y * y, w = 1.0 - z * z;
  if (*c.ncol == 9) {
    c.at(1, 9) = -2.0 * x * v * w;
    c.at(2, 9) = -2.0 * y * u * w;
    c.at(3, 9) = -2.0 * z * u * v;
  } else if (*c.ncol == 11) {
    c.at(1, 9) = -2.0 * x;
    c.at(2, 9) = 0.0;
    c.at(3, 9) = 0.0;
    c.at(1, 10) = 0.0;
    c.at(2, 10) = -2.0 * y;
    c.at(3, 10) = 0.0;
    c.at(1, 11) = 0.0;
    c.at(2, 11) = 0.0;
    c.at(3, 11) = -2.0 * z;
  }
}

// ---------------------------------------------------------------------------
// 20 nodes. A mid-edge node's function is written for the nodes with
// xi_j = 0; the nodes with eta_j = 0 (zeta_j = 0) swap the roles of xi and
// eta (xi and zeta) in it, factor order included.

void hex20_values(const Call &c) noexcept {
  const double x = c.xi[0], y = c.xi[1], z = c.xi[2];
  for (int j = 0; j < 20; ++j) {
    const double *n = kHexNodes[j];
    const double a = 1.0 + x * n[0], b = 1.0 + y * n[1], d = 1.0 + z * n[2];
    double value;
    if (j < 8) {
      value = a * b * d * (x * n[0] + y * n[1] + z * n[2] - 2.0) / 8.0;
    } else if (n[0] == 0.0) {
      value = (1.0 - x * x) * b * d / 4.0;
    } else if (n[1] == 0.0) {
      value = (1.0 - y * y) * a * d / 4.0;
    } else {
      value = (1.0 - z * z) * b * a / 4.0;
    }
    c.at(1, j + 1) = value;
  }
}

void hex20_derivatives(const Call &c) noexcept {
  const double x = c.xi[0], y = c.xi[1], z = c.xi[2];
  for (int j = 0; j < 20; ++j) {
    const double *n = kHexNodes[j];
    const double a = 1.0 + x * n[0], b = 1.0 + y * n[1], d = 1.0 + z * n[2];
    double dx, dy, dz;
    if (j < 8) {
      const double px = x * n[0], py = y * n[1], pz = z * n[2];
      dx = n[0] * b * d * (2.0 * x * n[0] + py + pz - 1.0) / 8.0;
      dy = n[1] * a * d * (px + 2.0 * y * n[1] + pz - 1.0) / 8.0;
      dz = n[2] * a * b * (px + py + 2.0 * z * n[2] - 1.0) / 8.0;
    } else if (n[0] == 0.0) {
      const double u = 1.0 - x * x;
      dx = -2.0 * x * b * d / 4.0;
      dy = n[1] * u * d / 4.0;
      dz = n[2] * u * b / 4.0;
    } else if (n[1] == 0.0) {
      const double v = 1.0 - y * y;
      dx = n[0] * v * d / 4.0;
      dy = -2.0 * y * a * d / 4.0;
      dz = n[2] * v * a / 4.0;
    } else {
      const double w = 1.0 - z * z;
      dx = n[0] * w * b / 4.0;
      dy = n[1] * w * a / 4.0;
      dz = -2.0 * z * b * a / 4.0;
    }
    c.at(1, j + 1) = dx;
    c.at(2, j + 1) = dy;
    c.at(3, j + 1) = dz;
  }
}

// Option 4: E_k is 1 at the k-th 2 x 2 x 2 Gauss point (row k + 1 of the
// point table) and 0 at the other seven.
void hex20_gauss_interpolation(const Call &c) noexcept {
  const double x = c.xi[0], y = c.xi[1], z = c.xi[2];
  for (int k = 0; k < 8; ++k) {
    const double *g = kHex20Points[k + 1].xi;
    c.at(1, k + 1) = (1.0 + kGaussScale * x * g[0]) *
                     (1.0 + kGaussScale * y * g[1]) *
                     (1.0 + kGaussScale * z * g[2]) / 8.0;
  }
}

}  // namespace
}  // namespace zunvek::elements

using namespace zunvek;
using namespace zunvek::elements;

extern "C" int ebhe8(ZUNVEK_ELEMENT_ARGS) noexcept {
  const Call c = ZUNVEK_CALL;
  if (!check_selector(kHex8, c)) return kAbort;
  if (!prepare_solid(kHex8Points, PointRange::kUntested, c)) return kAbort;
  switch (*iopt) {
    case EBOPT_SHAPE:
    case EBOPT_LOWER:
      // On an edge, option 7 reaches ebba2, which reports it; on "go on"
      // the edge's entries keep their zeros.
      if (*iface != 0) return evaluate_face_or_edge(kHex8, c);
      hex8_values(c);
      return kDone;
    case EBOPT_DERIV:
      if (*iface != 0) return evaluate_face_or_edge(kHex8, c);
      hex8_derivatives(c);
      return kDone;
    case EBOPT_NODES:
      if (*iface != 0) return face_node_coordinates(kHex8, c);
      write_columns(kHexNodes, 8, c);
      return kDone;
    case EBOPT_FACES:
      face_table(kHex8, CopyBy::kInts, c);
      return kDone;
    case EBOPT_FLAGS:
      kernel::zero_ints(c.ints(), *ncol);
      return kDone;
    default:
      return reject_option(iopt, kInvalidOptionNumber, errctx);
  }
}

extern "C" int ebhe20(ZUNVEK_ELEMENT_ARGS) noexcept {
  const Call c = ZUNVEK_CALL;
  if (!check_selector(kHex20, c)) return kAbort;
  if (!prepare_solid(kHex20Points, PointRange::kUntested, c)) return kAbort;
  switch (*iopt) {
    case EBOPT_SHAPE:
      if (*iface != 0) return evaluate_face_or_edge(kHex20, c);
      hex20_values(c);
      return kDone;
    case EBOPT_DERIV:
      if (*iface != 0) return evaluate_face_or_edge(kHex20, c);
      hex20_derivatives(c);
      return kDone;
    case EBOPT_NODES:
      if (*iface != 0) return face_node_coordinates(kHex20, c);
      write_columns(kHexNodes, 20, c);
      return kDone;
    case EBOPT_EXTRAP:
      hex20_gauss_interpolation(c);
      return kDone;
    case EBOPT_FACES:
      face_table(kHex20, CopyBy::kWords, c);
      return kDone;
    case EBOPT_FLAGS:
      copy_int_table(kHex20Flags, 20, CopyBy::kWords, c);
      return kDone;
    case EBOPT_LOWER: {
      // The element's own point is already in xi and wgt; a face or edge
      // numbers its points in the lower routine's table.
      int at_xi = 0;
      return sibling_shape(ebhe8, iface, *iface == 0 ? &at_xi : ipt, c);
    }
    default:
      return reject_option(iopt, kInvalidNumberOfOption, errctx);
  }
}
