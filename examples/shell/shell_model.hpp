// A shell model as the shell host solves it: the mid-surface mesh, its
// nodal directors and rotation axes, the material, the supports and the
// loads, five unknowns per node (three translations, the rotations about
// the nodal axes V1 and V2).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "mesh.hpp"

namespace shell {

using host_common::ElementBlock;
using host_common::ElementType;
using host_common::Mesh;
using Vec3 = std::array<double, 3>;

constexpr int kDofs = 5;  // u, v, w, rotation about V1, rotation about V2

struct Material {
  double thickness = 0.0;
  double young = 0.0;
  double poisson = 0.0;
};

// A prescribed unknown: node, dof 0 .. 4, value.
struct Fixed {
  int node;
  int dof;
  double value;
};

struct Model {
  Mesh mesh;                      // one block, of the type under study
  Material material;
  // Exact unit normals at the nodes where the geometry is known (empty
  // otherwise: the directors are then averaged element normals).
  std::vector<Vec3> exact_normals;
  // Filled by nodal_axes(): per node, director Vn and rotation axes V1, V2.
  std::vector<Vec3> director, v1, v2;
  std::vector<Fixed> fixed;
  std::vector<double> force;      // kDofs per node: point loads
  Vec3 gravity{0, 0, 0};          // load per unit area, global axes
  // The measured quantity: displacement of a node along a direction.
  int measure_node = -1;
  Vec3 measure_direction{0, 0, 0};
  std::size_t nodes() const { return mesh.node_count(); }
  const ElementBlock &block() const { return mesh.blocks.front(); }
};

// "ebqu4 element 12": the file's element number where there is one.
inline std::string element_name(const ElementBlock &block, std::size_t element) {
  const std::size_t number = element < block.tags.size() ? block.tags[element] : element + 1;
  return std::string(block.type->name) + " element " + std::to_string(number);
}

// "node 7": the file's node number where there is one.
inline std::string node_name(const Mesh &mesh, std::size_t node) {
  const std::size_t number = node < mesh.node_tags.size() ? mesh.node_tags[node] : node + 1;
  return "node " + std::to_string(number);
}

// An input that the host refuses (exit status 2); the message names it.
struct BadInput {
  std::string what;
};

}  // namespace shell
