// Element integration of the shells, a block of elements of one type at a
// time through the library: the built-in rule points of the type (options
// 1 and 2), the lamina frame at each point (ebitrf, whose flags make an
// element bad input), the director there interpolated from the nodes
// (ebib3r), the in-plane components of the covariant base vectors
// (ebimcl) and the Gauss points through the thickness of the 2-node bar.
#pragma once

#include <cstddef>
#include <vector>

#include "formulation.hpp"
#include "shell_model.hpp"

namespace shell {

// What every block of one type shares: the rule points, the tying points
// and the tying weights at each rule point.
struct TypeData {
  const ElementType *type = nullptr;
  Formulation formulation;
  std::vector<host_common::PointData> points;  // in-plane rule
  std::vector<TyingCondition> conditions;
  std::vector<PointFunctions> tying;               // at the conditions
  std::vector<TyingWeights> weights;               // per rule point
  double thickness_point[2] = {0, 0};              // natural t, weight 1
  double thickness_weight[2] = {0, 0};
};
TypeData type_data(const ElementType &type, bool full_shear = false);

// Lamina strain row order: eps11, eps22, gamma12, gamma13, gamma23.
constexpr int kStrains = 5;

// Element stiffness matrices of elements[0 .. nel-1] of the model's block:
// ke[e * m * m + i + j * m], m = kDofs * nodes, dof i of node a at
// kDofs * a + i. Throws BadInput for an element without a reliable normal.
void block_stiffness(const Model &model, const TypeData &data, const std::size_t *elements,
                     std::size_t nel, std::vector<double> &ke);

// Lamina stresses (sigma11, sigma22, tau12, tau13, tau23) at the
// mid-surface, averaged over the rule points, per element, and the lamina
// frame at the element's first rule point (9 per element).
void lamina_stresses(const Model &model, const TypeData &data, const std::vector<double> &u,
                     std::vector<double> &stress, std::vector<double> &frames);

// The plane-stress law with transverse shear correction 5/6, row-major.
void lamina_law(const Material &m, double d[kStrains * kStrains]);

}  // namespace shell
