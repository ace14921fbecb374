/*
 * Builds one Gmsh model out of all measured meshes and writes two element views of it to a single
 * output. Node and element tags run on from mesh to mesh, and three parallel lists collect the
 * tag, smallest determinant and flag of each element for the views. The code works on Gmsh's
 * global state and clears it first, so Gmsh must already be initialized and earlier models are
 * lost. The output is committed only after both views are written.
 */
#include "quality_view.hpp"

#include <gmsh.h>

#include <algorithm>
#include <string>

#include "gmsh_io.hpp"
#include "gmsh_node_order.hpp"

namespace mesh_properties {

void write_quality(OutputFile &out, const std::vector<Measured> &runs) {
  gmsh::clear();
  const std::string model = "mesh-properties";
  gmsh::model::add(model);
  // Meshes side by side: each shifted along x beyond the previous one.
  double shift = 0.0;
  std::size_t next_node = 1, next_element = 1;
  std::vector<std::size_t> tags;
  std::vector<std::vector<double>> least, flag;
  for (const Measured &m : runs) {
    const std::vector<double> &x = m.mesh.coords;
    if (x.empty()) continue;
    double lo = x[0], hi = x[0];
    // Coordinates are stored as x, y, z triples; the step of 3 visits x alone.
    for (std::size_t i = 0; i < x.size(); i += 3) {
      lo = std::min(lo, x[i]);
      hi = std::max(hi, x[i]);
    }
    const double dx = shift - lo;
    // A quarter of the width separates neighbours, and the constant keeps a mesh of zero width
    // from sharing its place with the next. A first mesh from -1 to 1 is moved by 1 to span 0 to
    // 2, and the next one starts at 2.501.
    shift += (hi - lo) * 1.25 + 1e-3;
    int top = 0;
    for (const ElementBlock &b : m.mesh.blocks) top = std::max(top, b.type->dim);
    // This entity of the highest dimension owns all nodes of the mesh. Blocks of a lower dimension
    // get their own entity below and refer to the same nodes by tag.
    const int holder = gmsh::model::addDiscreteEntity(top);
    std::vector<std::size_t> node_tags(m.mesh.node_count());
    std::vector<double> coords = x;
    for (std::size_t i = 0; i < node_tags.size(); ++i) {
      node_tags[i] = next_node + i;
      coords[3 * i] += dx;
    }
    gmsh::model::mesh::addNodes(top, holder, node_tags, coords);
    for (std::size_t b = 0; b < m.mesh.blocks.size(); ++b) {
      const ElementBlock &block = m.mesh.blocks[b];
      const GmshOrder *order = gmsh_order_of(block.type->name);
      const int entity = block.type->dim == top ? holder
                                                : gmsh::model::addDiscreteEntity(block.type->dim);
      const std::size_t n = static_cast<std::size_t>(block.type->nodes);
      std::vector<std::size_t> element_tags(block.size()), element_nodes(block.nodes.size());
      for (std::size_t e = 0; e < block.size(); ++e) {
        element_tags[e] = next_element + e;
        // Block node numbers count from 0 within their mesh; adding next_node gives the tags
        // assigned above.
        for (std::size_t j = 0; j < n; ++j)
          element_nodes[e * n + static_cast<std::size_t>(order->library_from_gmsh[j])] =
              next_node + static_cast<std::size_t>(block.nodes[e * n + j]);
        tags.push_back(element_tags[e]);
        // Result rows follow the order of the mesh's blocks, so b indexes both.
        least.push_back({m.result.rows[b].element_min_det[e]});
        flag.push_back({static_cast<double>(m.result.rows[b].element_flag[e])});
      }
      gmsh::model::mesh::addElementsByType(entity, order->gmsh_type, element_tags, element_nodes);
      next_element += block.size();
    }
    // Advanced only after the last block, since every block of this mesh needs the first tag.
    next_node += node_tags.size();
  }
  // Names without blanks: Gmsh's graphics window drops the blanks of the
  // text it draws (a view's name heads its colour scale).
  const int det_view = gmsh::view::add("smallest_jacobian_determinant");
  gmsh::view::addModelData(det_view, 0, model, "ElementData", tags, least);
  const int flag_view = gmsh::view::add("flag_nonpositive_determinant_or_flagged_surface");
  gmsh::view::addModelData(flag_view, 0, model, "ElementData", tags, flag);
  // A .msh file carries the mesh once, ahead of the two views. Gmsh does
  // not report its own write errors: its bytes go through `out`.
  const bool msh = ends_with(out.target(), ".msh");
  write_through(out, [&](const std::string &path) {
    try {
      gmsh::option::setNumber("PostProcessing.SaveMesh", msh ? 1 : 0);
      // The first write starts the file and the second appends to it, which is why saving the mesh
      // is switched off in between.
      gmsh::view::write(det_view, path, false);
      gmsh::option::setNumber("PostProcessing.SaveMesh", 0);
      gmsh::view::write(flag_view, path, true);
    } catch (...) {
      throw OutputError("cannot write '" + out.target() + "': " + last_gmsh_error());
    }
  });
  out.commit();
}

}  // namespace mesh_properties
