// The averaging constraint shown with the embedded meshes.
#pragma once

#include "generators.hpp"
#include "report.hpp"

namespace mesh_properties {

// The sector's centroid tied to the four corners of its top face, through
// ebcstd; the equations are then checked on a rigid motion of all points.
ConstraintReport sector_constraint(const Sector &s = {});

}  // namespace mesh_properties
