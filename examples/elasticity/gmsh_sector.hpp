// The cylinder sector meshed by Gmsh, unstructured: tetrahedra of first and
// second order (mid-edge nodes on the curved walls) at two mesh sizes.
#pragma once

#include "lame.hpp"
#include "mesh.hpp"

namespace elasticity {

// Needs a host_common::GmshSession. Order 1 or 2; level 1 (mesh size
// 0.4) or 2 (half that).
host_common::Mesh generate_sector(const Cylinder &cylinder, int order, int level);

}  // namespace elasticity
