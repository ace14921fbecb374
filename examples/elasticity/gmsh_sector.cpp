/*
 * Cuts a quarter cylinder of the inner radius out of one of the outer radius with Gmsh's
 * OpenCASCADE kernel, fills the rest with tetrahedra and copies nodes and elements into the
 * library's own mesh. The geometry must be synchronized before it can be meshed, and the node tags
 * are indexed before the elements are read because connectivity refers to nodes by tag.
 */
#include "gmsh_sector.hpp"

#include <gmsh.h>

#include <unordered_map>

#include "element_types.hpp"
#include "gmsh_node_order.hpp"

namespace elasticity {

host_common::Mesh generate_sector(const Cylinder &c, int order, int level) {
  const double quarter = 1.5707963267948966;
  gmsh::clear();
  gmsh::model::add("sector");
  const int outer = gmsh::model::occ::addCylinder(0, 0, 0, 0, 0, c.height, c.outer, -1, quarter);
  const int inner = gmsh::model::occ::addCylinder(0, 0, 0, 0, 0, c.height, c.inner, -1, quarter);
  gmsh::vectorpair result;
  std::vector<gmsh::vectorpair> map;
  gmsh::model::occ::cut({{3, outer}}, {{3, inner}}, result, map);
  gmsh::model::occ::synchronize();
  // Equal minimum and maximum make the target size uniform: 0.4 at level 1, 0.4 / 2 = 0.2 at level
  // 2.
  const double size = 0.4 / (1 << (level - 1));
  gmsh::option::setNumber("Mesh.MeshSizeMin", size);
  gmsh::option::setNumber("Mesh.MeshSizeMax", size);
  gmsh::model::mesh::generate(3);
  if (order == 2) gmsh::model::mesh::setOrder(2);

  host_common::Mesh mesh;
  std::vector<std::size_t> node_tags;
  std::vector<double> coord, parametric;
  gmsh::model::mesh::getNodes(node_tags, coord, parametric, -1, -1, false, false);
  std::unordered_map<std::size_t, int> index;
  // Gmsh's tags need not be consecutive or start at zero, so each is mapped to its node's position
  // in coord.
  for (std::size_t i = 0; i < node_tags.size(); ++i) index.emplace(node_tags[i], static_cast<int>(i));
  mesh.coords = std::move(coord);
  const host_common::GmshOrder *gorder =
      host_common::gmsh_order_of(order == 1 ? "ebte4" : "ebte10");
  std::vector<std::size_t> tags, nodes;
  gmsh::model::mesh::getElementsByType(gorder->gmsh_type, tags, nodes, -1);
  host_common::ElementBlock block;
  block.type = host_common::find_element_type(gorder->routine);
  const std::size_t n = static_cast<std::size_t>(gorder->nodes);
  // For node j of the library's order, library_from_gmsh[j] is the place to read in Gmsh's.
  for (std::size_t e = 0; e < tags.size(); ++e)
    for (std::size_t j = 0; j < n; ++j)
      block.nodes.push_back(
          index.at(nodes[e * n + static_cast<std::size_t>(gorder->library_from_gmsh[j])]));
  mesh.blocks.push_back(std::move(block));
  mesh.name = "gmsh";
  return mesh;
}

}  // namespace elasticity
