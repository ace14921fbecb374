// The shell formulations of the five surface types: a degenerated solid
// with the director interpolated from the nodes, plane stress in the
// lamina frame, and assumed covariant strain fields tied to the
// displacement-based strains at tying points (mixed interpolation of
// tensorial components):
//
//  ebqu4  MITC4: Dvorkin, E. N. and Bathe, K. J., "A continuum mechanics
//         based four-node shell element for general non-linear analysis",
//         Engineering Computations 1 (1984) 77-88. Transverse shears tied
//         at the edge midpoints.
//  ebtr3  MITC3: Lee, P. S. and Bathe, K. J., "Development of MITC
//         isotropic triangular shell finite elements", Computers and
//         Structures 82 (2004) 945-962. Constant transverse shears plus one
//         rotational term, tied at the edge midpoints.
//  ebqu9  MITC9i: Wisniewski, K. and Panasz, P., "Two improvements in
//         formulation of nine-node element MITC9", International Journal
//         for Numerical Methods in Engineering 93 (2013) 612-634, the
//         improvement of the tying: the strains of MITC9 (Bucalem, M. L.
//         and Bathe, K. J., "Higher-order MITC general shell elements",
//         same journal 36 (1993) 3729-3754) are carried at each tying
//         point into the natural basis of the element's centre,
//         interpolated there, and carried into the basis of the
//         integration point: e_rr, e_rt tied at the 2 x 3 points (linear in
//         r, quadratic in s), e_ss, e_st at the 3 x 2 points, e_rs at the
//         2 x 2 points (bilinear). A strain field constant in Cartesian
//         axes then stays constant on a distorted element, and the plate
//         patch tests hold; tied in each point's own basis (plain MITC9)
//         they miss by 1e-2 (membrane) and 1e-3 (bending). The paper's
//         other improvement, corrected shape functions for the centre
//         node, is not used: the 9-node field of the library already holds
//         the quadratic deflection on a straight-sided element.
//  ebqu8  the same strain interpolation and tying on the 8-node
//         serendipity field (not a published pairing): it passes the
//         membrane patch, but on a distorted element the 8-node field does
//         not hold the quadratic deflection of the bending patch.
//  ebtr6  MITC6 after Lee and Bathe (2004): transverse shears from the
//         complete linear field with two quadratic rotational terms, tied
//         at the two Gauss points of each edge and at the centroid; the
//         in-plane strains e_rr, e_ss and e_qq (along the third edge) from
//         complete linear fields tied at the same edge points and the
//         centroid.
//
// Transverse shear correction 5/6; two Gauss points through the thickness.
#pragma once

#include <string>
#include <vector>

#include "element_types.hpp"
#include "point_functions.hpp"

namespace shell {

// The covariant strain components the formulations interpolate.
enum Component { e_rr = 0, e_ss = 1, e_rs = 2, e_rt = 3, e_st = 4 };
constexpr int kComponents = 5;

// A tying condition: sum over c of weight[c] * e_c at the point.
struct TyingCondition {
  double r, s;
  double weight[kComponents];
};

// One assumed field: the components it gives, its basis functions (a
// value per component of the group) and as many tying conditions.
struct AssumedField {
  std::vector<Component> group;
  std::vector<std::vector<double>> (*basis)(double r, double s);  // [function][group entry]
  std::vector<TyingCondition> conditions;
};

struct Formulation {
  std::string name;       // e.g. "MITC4"
  std::string reference;  // e.g. "Dvorkin and Bathe (1984)"
  std::vector<AssumedField> fields;  // components not in a field are displacement-based
  // Tying done in the natural basis of the element's centre: the strains at
  // each tying point are carried into that basis, interpolated there, and
  // carried into the basis of the integration point.
  bool centre_basis = false;
};

// The formulation of a surface type; with full_shear the transverse shears
// are displacement-based too (the locking variant the tests plant).
Formulation formulation(const host_common::ElementType &type, bool full_shear = false);

// For one natural point: the assumed components as combinations of the
// tying conditions, mix[c][k] (c a component, k over all conditions of all
// fields in order), and a flag per component for displacement-based ones.
struct TyingWeights {
  std::vector<std::vector<double>> mix;  // kComponents x conditions
  bool direct[kComponents];
};
TyingWeights tying_weights(const Formulation &f, double r, double s);

// All tying conditions of a formulation in order.
std::vector<TyingCondition> all_conditions(const Formulation &f);

}  // namespace shell
