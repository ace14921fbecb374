// The cylinder sector meshed by Gmsh, unstructured: tetrahedra of first and
// second order (mid-edge nodes on the curved walls) at two mesh sizes.
#pragma once

#include <string>
#include <vector>

#include "lame.hpp"
#include "mesh.hpp"

namespace elasticity {

struct GeneratedSector {
  host_common::Mesh mesh;
  int level = 0;       // 1 coarse, 2 with half the mesh size
  std::string source;  // "gmsh"
};

// Needs a host_common::GmshSession.
std::vector<GeneratedSector> generate_sectors(const Cylinder &cylinder);

}  // namespace elasticity
