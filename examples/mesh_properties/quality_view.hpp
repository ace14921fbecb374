// The per-element quality as Gmsh post-processing views (built only with
// Gmsh).
#pragma once

#include <vector>

#include "output_file.hpp"
#include "report.hpp"

namespace mesh_properties {

// One Gmsh model with every measured mesh (side by side along x when there
// are several) and two element views: the smallest Jacobian determinant and
// the flag (1 for a non-positive determinant or a flagged face or surface
// element). A .msh file gets the mesh and both views; any other extension
// Gmsh knows (.pos for one) gets the views. Commits `out`; throws
// OutputError.
void write_quality(OutputFile &out, const std::vector<Measured> &runs);

}  // namespace mesh_properties
