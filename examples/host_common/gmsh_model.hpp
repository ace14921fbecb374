// A Gmsh model as the elasticity host reads a problem from it: a mesh file
// or a geometry script meshed by Gmsh, uniformly refined on request, and
// its physical groups with their names and what they hold.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace host_common {

struct PhysicalGroup {
  int dim = 0;
  int tag = 0;
  std::string name;
  // Surfaces and curves: per element its nodes (indices into the mesh that
  // read_gmsh_file makes of the same file) in Gmsh's order, corners first.
  std::vector<std::vector<int>> elements;
  // Volumes: the file's element numbers.
  std::vector<std::size_t> element_tags;
  // Every node of the group (points: the point's node).
  std::vector<int> nodes;
};

// Writes the mesh of `model` to `target` (.msh, every element saved): a
// mesh file as it is, a .geo script meshed in 3D at the element order it
// asks for; then split uniformly `refinements` times by Gmsh's refinement
// (new nodes on the geometry where there is one) and raised back to the
// model's order, or to `order` where it is not 0 (2: Gmsh's incomplete
// second order, the serendipity hexahedra, wedges and pyramids). Gmsh runs in
// a child process; needs a GmshSession.
// Throws InputError.
// `constants` set a script's DefineConstant parameters (by their ONELAB
// names) before Gmsh reads it.
void mesh_model(const std::string &model, int refinements, int order, const std::string &target,
                const std::vector<std::pair<std::string, double>> &constants = {});

// The physical groups of a mesh file (Gmsh in a child process; needs a
// GmshSession). Throws InputError.
std::vector<PhysicalGroup> read_physical_groups(const std::string &path);

// "point", "curve", "surface" or "volume".
inline const char *dimension_name(int dim) {
  return dim == 0 ? "point" : dim == 1 ? "curve" : dim == 2 ? "surface" : "volume";
}

}  // namespace host_common
