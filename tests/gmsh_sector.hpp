// The elasticity tests' sector drawn and meshed in Gmsh: a quarter of the
// hollow cylinder of radii 1 and 2 and height 1, in tetrahedra no larger
// than 0.5. Called within a host_common::GmshSession; the caller then
// raises the order, partitions or writes the mesh as its case needs.
#pragma once

#include <gmsh.h>

#include <vector>

namespace host_testing {

inline void mesh_sector_in_gmsh() {
  gmsh::model::add("sector");
  const int outer = gmsh::model::occ::addCylinder(0, 0, 0, 0, 0, 1, 2, -1, 1.5707963267948966);
  const int inner = gmsh::model::occ::addCylinder(0, 0, 0, 0, 0, 1, 1, -1, 1.5707963267948966);
  gmsh::vectorpair out;
  std::vector<gmsh::vectorpair> map;
  gmsh::model::occ::cut({{3, outer}}, {{3, inner}}, out, map);
  gmsh::model::occ::synchronize();
  gmsh::option::setNumber("Mesh.MeshSizeMax", 0.5);
  gmsh::model::mesh::generate(3);
}

}  // namespace host_testing
