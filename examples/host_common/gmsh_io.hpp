// Gmsh's side of the hosts (built only with Gmsh): reading .msh files and
// meshing a sphere and a cylinder.
#pragma once

#include <string>
#include <vector>

#include "mesh.hpp"

namespace host_common {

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

// Gmsh's last error message, or "Gmsh could not read it" when it left none.
std::string last_gmsh_error();

}  // namespace host_common
