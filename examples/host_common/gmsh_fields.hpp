// Fields of solved meshes written through Gmsh (built only with Gmsh): each
// mesh a discrete entity in Gmsh's node orders, named as a physical group
// and shifted along x, and one view per field, node or element data over
// all of them. A .msh file gets the meshes and every view; any other
// extension Gmsh knows (.pos for one) gets the views.
#pragma once

#include <string>
#include <vector>

#include "mesh.hpp"
#include "output_file.hpp"

namespace host_common {

struct GmshPart {
  std::string name;  // the physical group's name; empty: none
  const Mesh *mesh;
  double x_shift;
};

struct GmshField {
  std::string name;
  bool per_element;                         // ElementData, else NodeData
  std::vector<std::vector<double>> values;  // per node or element, parts in order
};

// Commits out; throws OutputError.
void write_gmsh_fields(OutputFile &out, const std::string &model, const std::vector<GmshPart> &parts,
                       const std::vector<GmshField> &fields);

}  // namespace host_common
