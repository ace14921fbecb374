// Errors of a computed displacement field against the exact one, and the
// stresses of the computed field, integrated through the library at the
// points of each element's rule.
#pragma once

#include <array>
#include <vector>

#include "lame.hpp"
#include "sector_problem.hpp"

namespace elasticity {

struct FieldErrors {
  double l2 = 0.0;      // ||u_h - u|| / ||u||
  double energy = 0.0;  // a(u_h - u, u_h - u)^(1/2) / a(u, u)^(1/2)
};

// u holds 3 values per node.
FieldErrors field_errors(const Problem &problem, const std::vector<double> &u,
                         const ExactField &exact);

// Per element of every block in turn: the mean stress over its rule points
// (xx, yy, zz, yz, xz, xy).
std::vector<std::array<double, 6>> element_stresses(const Problem &problem,
                                                    const std::vector<double> &u);

// The radial displacement at (r = a, theta = 45 degrees, z = h / 2): the
// nodal value where a node lies there, else interpolated linearly between
// the nearest nodes below and above on that line (an element edge of every
// embedded linear mesh).
double radial_at_bore(const Problem &problem, const std::vector<double> &u);

}  // namespace elasticity
