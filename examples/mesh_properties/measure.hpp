// Measuring a mesh through the library, block by block: volumes, areas,
// centroids, Jacobian determinants and the degeneracy flags of surfaces.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "mesh.hpp"

namespace mesh_properties {
// The hosts' shared units, by their own names.
using namespace host_common;

// Elements per library call. The block arrays of 64 elements of up to 20
// nodes stay in the first cache levels across the three or four sweeps of a
// point; bench/host_mesh_blocks.cpp measures 64 ahead of 16, 256 and 1024.
constexpr std::size_t kDefaultBlockSize = 64;

// The measure of the elements of one type.
struct TypeResult {
  const ElementType *type = nullptr;
  std::size_t elements = 0;
  double measure = 0.0;              // volume (solids) or area (surfaces)
  std::array<double, 3> moment{};    // integral of the position
  double det_min = 0.0;              // over all points of all elements;
  double det_max = 0.0;              // surfaces: |t1 x t2|
  std::size_t nonpositive = 0;       // elements with det <= 0 at some point
  std::size_t flagged = 0;           // surfaces: elements ebitno flagged;
                                     // solids: flagged boundary faces
  // Solids: the boundary faces of this type's elements (faces no other
  // element shares), their area and the integral of x.n over them.
  std::size_t boundary_faces = 0;
  double boundary_area = 0.0;
  double boundary_flux = 0.0;
  // Surfaces: the integral of x.n over the elements.
  double flux = 0.0;
  // Solids: largest deviation from the identity of the global derivatives
  // applied to the node coordinates (dx/dx), over elements with det > 0.
  double gradient_residual = 0.0;
  // Per element: smallest determinant, and 1 when an element has a
  // non-positive determinant or a flagged surface or boundary face.
  std::vector<double> element_min_det;
  std::vector<int> element_flag;
};

struct Totals {
  std::size_t elements = 0;
  double measure = 0.0;
  std::array<double, 3> centroid{};
  double boundary_area = 0.0;  // solids
  double flux = 0.0;           // solids: over the boundary; surfaces: over them
  std::size_t nonpositive = 0;
  std::size_t flagged = 0;
};

struct MeshResult {
  std::vector<TypeResult> rows;  // one per block of the mesh, in its order
  bool has_solids = false;
  bool has_surfaces = false;
  Totals solids;
  Totals surfaces;
};

// Blocks of block_size elements go through the library at once (at least 1).
MeshResult measure(const Mesh &mesh, std::size_t block_size = kDefaultBlockSize);

}  // namespace mesh_properties
