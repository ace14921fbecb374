// Gmsh's side of the host (built only with Gmsh): reading .msh files,
// meshing a sphere and a cylinder, and writing the per-element quality as a
// post-processing view.
#pragma once

#include <string>
#include <vector>

#include "output_file.hpp"
#include "report.hpp"

namespace mesh_properties {

// Gmsh initialised, quiet, for the lifetime of the object; one at a time.
class GmshSession {
 public:
  GmshSession();
  ~GmshSession();
  GmshSession(const GmshSession &) = delete;
  GmshSession &operator=(const GmshSession &) = delete;
};

// The elements of every type the library has, in the library's node order;
// the others are counted in Mesh::skipped. Throws InputError for a file
// that is missing, is not a regular file, is not a Gmsh mesh, is not one
// Gmsh reads safely (see msh_check.hpp), does not parse, has a node with a
// non-finite coordinate or holds nothing to measure. Gmsh reads it in a
// child process: a fault of its reader ends that process, not the host.
Mesh read_gmsh_file(const std::string &path);

// A sphere (tetrahedra) and a cylinder (hexahedra and wedges, extruded from
// a half disk of quadrilaterals and one of triangles), each in first and in incomplete second order,
// with their exact volume, centroid and area.
std::vector<Mesh> generate_gmsh_meshes();

// One Gmsh model with every measured mesh (side by side along x when there
// are several) and two element views: the smallest Jacobian determinant and
// the flag (1 for a non-positive determinant or a flagged face or surface
// element). A .msh file gets the mesh and both views; any other extension
// Gmsh knows (.pos for one) gets the views. Commits `out`; throws
// OutputError.
void write_quality(OutputFile &out, const std::vector<Measured> &runs);

}  // namespace mesh_properties
