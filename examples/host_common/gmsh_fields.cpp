/*
 * Writes several meshes and their fields to one file through a Gmsh model that lives only for the
 * call. Each part becomes an entity whose node and element tags continue where the previous part
 * stopped. The tags are also gathered in the order of the parts and their blocks, and the views
 * pair them one by one with the field values, so the values must come in that same order. The file
 * is committed only after the last view is written.
 */
#include "gmsh_fields.hpp"

#include <gmsh.h>

#include <algorithm>

#include "gmsh_io.hpp"
#include "gmsh_node_order.hpp"

namespace host_common {

void write_gmsh_fields(OutputFile &out, const std::string &model, const std::vector<GmshPart> &parts,
                       const std::vector<GmshField> &fields) {
  GmshSession session;
  gmsh::model::add(model);
  std::vector<std::size_t> node_tags, element_tags;
  std::size_t next_node = 1, next_element = 1;
  for (const GmshPart &part : parts) {
    const Mesh &mesh = *part.mesh;
    int dim = 0;
    for (const ElementBlock &b : mesh.blocks) dim = std::max(dim, b.type->dim);
    const int entity = gmsh::model::addDiscreteEntity(dim);
    if (!part.name.empty()) {
      const int group = gmsh::model::addPhysicalGroup(dim, {entity});
      gmsh::model::setPhysicalName(dim, group, part.name);
    }
    std::vector<std::size_t> tags(mesh.node_count());
    // A copy, so that the shift leaves the caller's mesh as it was.
    std::vector<double> coords = mesh.coords;
    for (std::size_t i = 0; i < tags.size(); ++i) {
      tags[i] = next_node + i;
      coords[3 * i] += part.x_shift;
    }
    gmsh::model::mesh::addNodes(dim, entity, tags, coords);
    node_tags.insert(node_tags.end(), tags.begin(), tags.end());
    // Gmsh writes an entity's elements type by type in the order of its
    // type numbers: tags counted in that order keep them ascending in the
    // file, which readers that take element data in file order (meshio)
    // rely on.
    std::vector<std::size_t> by_type(mesh.blocks.size()), first_tag(mesh.blocks.size());
    for (std::size_t b = 0; b < by_type.size(); ++b) by_type[b] = b;
    std::stable_sort(by_type.begin(), by_type.end(), [&](std::size_t a, std::size_t b) {
      return gmsh_order_of(mesh.blocks[a].type->name)->gmsh_type <
             gmsh_order_of(mesh.blocks[b].type->name)->gmsh_type;
    });
    // With ten 8-node hexahedra (Gmsh type 5) in the block before four 4-node tetrahedra (type 4),
    // the tetrahedra get the first four tags and the hexahedra the next ten.
    for (std::size_t b : by_type) {
      first_tag[b] = next_element;
      next_element += mesh.blocks[b].size();
    }
    for (std::size_t k = 0; k < mesh.blocks.size(); ++k) {
      const ElementBlock &b = mesh.blocks[k];
      const GmshOrder *order = gmsh_order_of(b.type->name);
      const std::size_t n = static_cast<std::size_t>(b.type->nodes);
      std::vector<std::size_t> elements(b.size()), nodes(b.nodes.size());
      for (std::size_t e = 0; e < b.size(); ++e) {
        elements[e] = first_tag[k] + e;
        // library_from_gmsh[j] is the place in Gmsh's order that holds the library's node j, so it
        // indexes the target here.
        for (std::size_t j = 0; j < n; ++j)
          nodes[e * n + static_cast<std::size_t>(order->library_from_gmsh[j])] =
              next_node + static_cast<std::size_t>(b.nodes[e * n + j]);
      }
      // Appended in block order, not in tag order, to stay in step with per-element values.
      element_tags.insert(element_tags.end(), elements.begin(), elements.end());
      gmsh::model::mesh::addElementsByType(entity, order->gmsh_type, elements, nodes);
    }
    // Advanced only now, because the connectivity above still counts from this part's first node
    // tag.
    next_node += mesh.node_count();
  }
  std::vector<int> views;
  for (const GmshField &f : fields) {
    const int v = gmsh::view::add(f.name);
    gmsh::view::addModelData(v, 0, model, f.per_element ? "ElementData" : "NodeData",
                             f.per_element ? element_tags : node_tags, f.values);
    views.push_back(v);
  }
  const bool msh = ends_with(out.target(), ".msh");
  write_through(out, [&](const std::string &path) {
    try {
      gmsh::option::setNumber("PostProcessing.SaveMesh", msh ? 1 : 0);
      for (std::size_t i = 0; i < views.size(); ++i) {
        // The first view creates the file and later ones append to it. Saving the mesh is switched
        // off after the first, so a .msh file holds it once.
        gmsh::view::write(views[i], path, i > 0);
        gmsh::option::setNumber("PostProcessing.SaveMesh", 0);
      }
    } catch (...) {
      throw OutputError("cannot write '" + out.target() + "': Gmsh's writer failed");
    }
  });
  out.commit();
}

}  // namespace host_common
