// What the host checks of its own results: errors within what each element
// order is expected to give, quadratic below linear, outward normals, exact
// gradients, no degenerate elements where the geometry has none, and the
// averaging constraint on a rigid motion.
#pragma once

#include <vector>

#include "report.hpp"

namespace mesh_properties {

std::vector<Check> run_checks(const Report &report);

}  // namespace mesh_properties
