// The elasticity problem on a mesh of the cylinder sector: symmetry
// supports on x = 0, y = 0 and z = 0, the bore's faces (pressure) and the
// top's faces (end cap), and the numbering of the free degrees of freedom.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "lame.hpp"
#include "material.hpp"
#include "mesh.hpp"

namespace elasticity {

using host_common::ElementBlock;
using host_common::ElementType;
using host_common::Mesh;

// Faces iface of the listed elements of one block.
struct FaceGroup {
  std::size_t block = 0;
  int iface = 0;
  std::vector<std::size_t> elements;
};

struct Problem {
  Mesh mesh;  // solid blocks only
  Cylinder cylinder;
  Material material;
  // Per block where blocks differ (a model's volume groups); empty: material
  // throughout.
  std::vector<Material> block_materials;
  const Material &material_of(std::size_t block) const {
    return block < block_materials.size() ? block_materials[block] : material;
  }
  std::vector<char> fixed;       // per dof (3 per node): 1 on a symmetry plane
                                 // or at a node no element uses
  std::vector<char> used;        // per node: 1 when an element uses it
  std::size_t unused_nodes = 0;  // left out of the system
  std::vector<int> equation;     // per dof: its equation, -1 when fixed
  int equations = 0;
  std::vector<FaceGroup> bore;   // faces on r = a
  std::vector<FaceGroup> top;    // faces on z = h
  std::size_t elements() const;
  std::size_t dofs() const { return fixed.size(); }
};

// Keeps the mesh's solid blocks, finds the supports and loaded faces by
// position (within tolerance times the outer radius). Throws
// host_common::InputError when a node lies outside the sector or no
// face lies on the bore or the top.
Problem make_problem(Mesh mesh, const Cylinder &cylinder, const Material &material,
                     double tolerance = 1e-9);

// The embedded mesh of one solid type at a refinement level.
Mesh sector(const ElementType &type, int level, const Cylinder &cylinder);

}  // namespace elasticity
