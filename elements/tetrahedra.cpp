// Tetrahedra: the 4-node linear and the 10-node quadratic tetrahedron on the
// unit tetrahedron xi, eta, zeta >= 0, xi + eta + zeta <= 1. A face goes to
// the triangle routine of the same order, an edge to the bar routine of the
// same order; the element itself is written in volume coordinates
// L1 = 1 - xi - eta - zeta (left to right), L2 = xi, L3 = eta, L4 = zeta.
#include "elements/solid.hpp"

namespace zunvek::elements {
namespace {

// Node coordinates: the four corners, then (10-node only) the edge
// midpoints in the order of the edge table.
constexpr double kTetNodes[10][3] = {
    {0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0},
    {0.5, 0.0, 0.0}, {0.5, 0.5, 0.0}, {0.0, 0.5, 0.0}, {0.0, 0.0, 0.5},
    {0.5, 0.0, 0.5}, {0.0, 0.5, 0.5},
};

// Edges in the bar routines' node order: end at -1, end at +1, middle.
constexpr int kTet4EdgeTable[] = {
    1, 2,  //
    2, 3,  //
    3, 1,  //
    1, 4,  //
    2, 4,  //
    3, 4,  //
};
constexpr int kTet10EdgeTable[] = {
    1, 2, 5,   //
    2, 3, 6,   //
    3, 1, 7,   //
    1, 4, 8,   //
    2, 4, 9,   //
    3, 4, 10,  //
};

// Faces in the triangle routines' node order: corners 1, 2, 3, then the
// mid-side nodes 1-2, 2-3, 3-1. Handed out by option 5 through e_dcopy.
alignas(8) constexpr int kTet4FaceTable[] = {
    1, 3, 2,  //
    1, 2, 4,  //
    2, 3, 4,  //
    3, 1, 4,  //
};
alignas(8) constexpr int kTet10FaceTable[] = {
    1, 3, 2, 7, 6, 5,   //
    1, 2, 4, 5, 9, 8,   //
    2, 3, 4, 6, 10, 9,  //
    3, 1, 4, 7, 8, 10,  //
};

// The ten zero flags of option 6 of the 10-node tetrahedron.
constexpr int kTet10Flags[10] = {};

// The 1-point and the 4-point rule, then the six edge midpoints (weight 0).
constexpr Point<3> kTet4Points[] = {
    {{0.25, 0.25, 0.25}, 0.16666666666666666},
    {{0.1381966011250105, 0.1381966011250105, 0.1381966011250105}, 0.041666666666666664},
    {{0.1381966011250105, 0.1381966011250105, 0.5854101966249685}, 0.041666666666666664},
    {{0.1381966011250105, 0.5854101966249685, 0.1381966011250105}, 0.041666666666666664},
    {{0.5854101966249685, 0.1381966011250105, 0.1381966011250105}, 0.041666666666666664},
    {{0.5, 0.0, 0.0}, 0.0},
    {{0.0, 0.5, 0.0}, 0.0},
    {{0.0, 0.0, 0.5}, 0.0},
    {{0.5, 0.5, 0.0}, 0.0},
    {{0.0, 0.5, 0.5}, 0.0},
    {{0.5, 0.0, 0.5}, 0.0},
};

// The 1-point, the 4-point and a 15-point rule of degree 5, then the six
// edge midpoints (weight 0, on nodes 5, 7, 8, 6, 10, 9). The 4-point rule's
// larger coordinate ends in ...684 here and in ...685 in the 4-node table,
// and the 1-point weight in ...667: both tables are kept as they are.
constexpr Point<3> kTet10Points[] = {
    {{0.25, 0.25, 0.25}, 0.1666666666666667},
    {{0.1381966011250105, 0.1381966011250105, 0.1381966011250105}, 0.041666666666666664},
    {{0.1381966011250105, 0.1381966011250105, 0.5854101966249684}, 0.041666666666666664},
    {{0.1381966011250105, 0.5854101966249684, 0.1381966011250105}, 0.041666666666666664},
    {{0.5854101966249684, 0.1381966011250105, 0.1381966011250105}, 0.041666666666666664},
    {{0.25, 0.25, 0.25}, 0.019753086419753086},
    {{0.3197936278296299, 0.3197936278296299, 0.3197936278296299}, 0.011511367871045397},
    {{0.09197107805272303, 0.09197107805272303, 0.09197107805272303}, 0.01198951396316977},
    {{0.3197936278296299, 0.3197936278296299, 0.040619116511110276}, 0.011511367871045397},
    {{0.09197107805272303, 0.09197107805272303, 0.7240867658418308}, 0.01198951396316977},
    {{0.3197936278296299, 0.040619116511110276, 0.3197936278296299}, 0.011511367871045397},
    {{0.09197107805272303, 0.7240867658418308, 0.09197107805272303}, 0.01198951396316977},
    {{0.040619116511110276, 0.3197936278296299, 0.3197936278296299}, 0.011511367871045397},
    {{0.7240867658418308, 0.09197107805272303, 0.09197107805272303}, 0.01198951396316977},
    {{0.056350832689629156, 0.056350832689629156, 0.44364916731037085}, 0.008818342151675485},
    {{0.056350832689629156, 0.44364916731037085, 0.056350832689629156}, 0.008818342151675485},
    {{0.44364916731037085, 0.056350832689629156, 0.056350832689629156}, 0.008818342151675485},
    {{0.056350832689629156, 0.44364916731037085, 0.44364916731037085}, 0.008818342151675485},
    {{0.44364916731037085, 0.056350832689629156, 0.44364916731037085}, 0.008818342151675485},
    {{0.44364916731037085, 0.44364916731037085, 0.056350832689629156}, 0.008818342151675485},
    {{0.5, 0.0, 0.0}, 0.0},
    {{0.0, 0.5, 0.0}, 0.0},
    {{0.0, 0.0, 0.5}, 0.0},
    {{0.5, 0.5, 0.0}, 0.0},
    {{0.0, 0.5, 0.5}, 0.0},
    {{0.5, 0.0, 0.5}, 0.0},
};

constexpr FaceRoutine kTet4FaceRoutines[] = {
    {ebtr3, 3}, {ebtr3, 3}, {ebtr3, 3}, {ebtr3, 3}};
constexpr FaceRoutine kTet10FaceRoutines[] = {
    {ebtr6, 6}, {ebtr6, 6}, {ebtr6, 6}, {ebtr6, 6}};

constexpr Solid kTet4{4, kTet4FaceRoutines, 3, kTet4FaceTable,
                      6, ebba2,             2, kTet4EdgeTable};
constexpr Solid kTet10{4, kTet10FaceRoutines, 6, kTet10FaceTable,
                       6, ebba3,              3, kTet10EdgeTable};

// dL_i / dxi_k, row k, column i.
constexpr double kVolumeDerivatives[3][4] = {
    {-1.0, 1.0, 0.0, 0.0},
    {-1.0, 0.0, 1.0, 0.0},
    {-1.0, 0.0, 0.0, 1.0},
};

struct VolumeCoordinates {
  double l[4];
  double operator()(int node) const noexcept { return l[node - 1]; }
};

VolumeCoordinates volume_coordinates(const double *xi) noexcept {
  return {{((1.0 - xi[0]) - xi[1]) - xi[2], xi[0], xi[1], xi[2]}};
}

double volume_derivative(int k, int node) noexcept {
  return kVolumeDerivatives[k - 1][node - 1];
}


// 4-node: N_i = L_i.
void tet4_values(const Call &c) noexcept {
  const VolumeCoordinates L = volume_coordinates(c.xi);
  for (int i = 1; i <= 4; ++i) c.at(1, i) = L(i);
}

void tet4_derivatives(const Call &c) noexcept {
  for (int i = 1; i <= 4; ++i)
    for (int k = 1; k <= 3; ++k) c.at(k, i) = volume_derivative(k, i);
}

// 10-node: corners N_i = L_i (2 L_i - 1); the middle node m of the edge
// from a to b N_m = 4 L_a L_b.
void tet10_values(const Call &c) noexcept {
  const VolumeCoordinates L = volume_coordinates(c.xi);
  for (int i = 1; i <= 4; ++i) c.at(1, i) = L(i) * (2.0 * L(i) - 1.0);
  for (int e = 0; e < 6; ++e) {
    const int *edge = kTet10EdgeTable + 3 * e;
    c.at(1, edge[2]) = 4.0 * L(edge[0]) * L(edge[1]);
  }
}

// dN_i/dxi_k = (4 L_i - 1) dL_i/dxi_k;
// dN_m/dxi_k = 4 (L_b dL_a/dxi_k + L_a dL_b/dxi_k).
void tet10_derivatives(const Call &c) noexcept {
  const VolumeCoordinates L = volume_coordinates(c.xi);
  for (int i = 1; i <= 4; ++i)
    for (int k = 1; k <= 3; ++k)
      c.at(k, i) = (4.0 * L(i) - 1.0) * volume_derivative(k, i);
  for (int e = 0; e < 6; ++e) {
    const int *edge = kTet10EdgeTable + 3 * e;
    const int a = edge[0];
    const int b = edge[1];
    for (int k = 1; k <= 3; ++k)
      c.at(k, edge[2]) = 4.0 * (L(b) * volume_derivative(k, a) +
                                L(a) * volume_derivative(k, b));
  }
}

}  // namespace
}  // namespace zunvek::elements

using namespace zunvek;
using namespace zunvek::elements;

extern "C" int ebte4(ZUNVEK_ELEMENT_ARGS) noexcept {
  const Call c = ZUNVEK_CALL;
  if (!check_selector(kTet4, c)) return kAbort;
  // A point number outside 1..11 is ignored: xi is used as it stands.
  if (!prepare_solid(kTet4Points, PointRange::kIgnored, c)) return kAbort;
  switch (*iopt) {
    case EBOPT_SHAPE:
      if (*iface != 0) return evaluate_face_or_edge(kTet4, c);
      tet4_values(c);
      return kDone;
    case EBOPT_DERIV:
      if (*iface != 0) return evaluate_face_or_edge(kTet4, c);
      tet4_derivatives(c);
      return kDone;
    case EBOPT_NODES:
      // The element's own nodes, for a face or an edge too.
      write_columns(kTetNodes, 4, c);
      return kDone;
    case EBOPT_FACES:
      face_table(kTet4, CopyBy::kWords, c);
      return kDone;
    case EBOPT_FLAGS:
      kernel::zero_ints(c.ints(), *ncol);
      return kDone;
    case EBOPT_LOWER:
      // The constant function, for a face or an edge too.
      res[0] = 1.0;
      return kDone;
    default:
      return reject_option(iopt, kInvalidNumberOfOption, errctx);
  }
}

extern "C" int ebte10(ZUNVEK_ELEMENT_ARGS) noexcept {
  const Call c = ZUNVEK_CALL;
  if (!check_selector(kTet10, c)) return kAbort;
  // The caller keeps the point number within 0..26; beyond, status 1.
  if (!prepare_solid(kTet10Points, PointRange::kUntested, c)) return kAbort;
  switch (*iopt) {
    case EBOPT_SHAPE:
      if (*iface != 0) return evaluate_face_or_edge(kTet10, c);
      tet10_values(c);
      return kDone;
    case EBOPT_DERIV:
      if (*iface != 0) return evaluate_face_or_edge(kTet10, c);
      tet10_derivatives(c);
      return kDone;
    case EBOPT_NODES:
      if (*iface != 0) return face_node_coordinates(kTet10, c);
      write_columns(kTetNodes, 10, c);
      return kDone;
    case EBOPT_FACES:
      face_table(kTet10, CopyBy::kWords, c);
      return kDone;
    case EBOPT_FLAGS:
      copy_int_table(kTet10Flags, 10, CopyBy::kInts, c);
      return kDone;
    case EBOPT_LOWER: {
      // For the element the point is already in xi; a face or an edge hands
      // the point number on to the 4-node routine's face or edge.
      int at_xi = 0;
      return sibling_shape(ebte4, iface, *iface == 0 ? &at_xi : ipt, c);
    }
    default:
      return reject_option(iopt, kInvalidNumberOfOption, errctx);
  }
}
