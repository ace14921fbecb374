#include "field_output.hpp"

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "field_errors.hpp"
#include "gmsh_node_order.hpp"
#include "input_error.hpp"
#if ZUNVEK_HAVE_GMSH
#include <gmsh.h>

#include "gmsh_io.hpp"
#endif

namespace elasticity {

using host_common::ends_with;
using host_common::InputError;

namespace {

// VTK's cell of each solid type, and where each library node (0-based)
// sits in VTK's numbering of it (VTK numbers the 20-node hexahedron's and
// the 15-node wedge's vertical edges after the top ones).
struct VtkCell {
  const char *routine;
  int type;
  std::array<int, 20> position;
};

const VtkCell *vtk_cell(const char *routine) {
  static const VtkCell cells[] = {
      {"ebte4", 10, {0, 1, 2, 3}},
      {"ebte10", 24, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"ebwe6", 13, {0, 1, 2, 3, 4, 5}},
      {"ebwe15", 26, {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 9, 10, 11}},
      {"ebpy5", 14, {0, 1, 2, 3, 4}},
      {"ebpy13", 27, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"ebhe8", 12, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"ebhe20", 25, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 12, 13, 14, 15}},
  };
  for (const VtkCell &c : cells)
    if (std::string(c.routine) == routine) return &c;
  return nullptr;
}

void write_vtu(host_common::OutputFile &file, const FieldSnapshot &f) {
  {
    std::ostringstream out;
    std::size_t cells = 0;
    for (const ElementBlock &b : f.mesh.blocks) cells += b.size();
    out.precision(17);
    out << "<?xml version=\"1.0\"?>\n<VTKFile type=\"UnstructuredGrid\" version=\"0.1\">\n"
           "<UnstructuredGrid>\n<Piece NumberOfPoints=\"" << f.mesh.node_count()
        << "\" NumberOfCells=\"" << cells << "\">\n<Points>\n"
           "<DataArray type=\"Float64\" NumberOfComponents=\"3\" format=\"ascii\">\n";
    for (double x : f.mesh.coords) out << x << "\n";
    out << "</DataArray>\n</Points>\n<Cells>\n<DataArray type=\"Int64\" Name=\"connectivity\" format=\"ascii\">\n";
    for (const ElementBlock &b : f.mesh.blocks) {
      const VtkCell *cell = vtk_cell(b.type->name);
      const std::size_t n = static_cast<std::size_t>(b.type->nodes);
      std::vector<int> row(n);
      for (std::size_t e = 0; e < b.size(); ++e) {
        for (std::size_t j = 0; j < n; ++j)
          row[static_cast<std::size_t>(cell->position[j])] = b.nodes[e * n + j];
        for (int v : row) out << v << " ";
        out << "\n";
      }
    }
    out << "</DataArray>\n<DataArray type=\"Int64\" Name=\"offsets\" format=\"ascii\">\n";
    std::size_t offset = 0;
    for (const ElementBlock &b : f.mesh.blocks)
      for (std::size_t e = 0; e < b.size(); ++e) out << (offset += static_cast<std::size_t>(b.type->nodes)) << "\n";
    out << "</DataArray>\n<DataArray type=\"UInt8\" Name=\"types\" format=\"ascii\">\n";
    for (const ElementBlock &b : f.mesh.blocks)
      for (std::size_t e = 0; e < b.size(); ++e) out << vtk_cell(b.type->name)->type << "\n";
    out << "</DataArray>\n</Cells>\n<PointData Vectors=\"displacement_open\">\n";
    for (const auto &[name, u] : {std::pair{"displacement_open", &f.u_open},
                                  std::pair{"displacement_closed", &f.u_closed}}) {
      out << "<DataArray type=\"Float64\" Name=\"" << name
          << "\" NumberOfComponents=\"3\" format=\"ascii\">\n";
      for (double v : *u) out << v << "\n";
      out << "</DataArray>\n";
    }
    out << "</PointData>\n<CellData>\n";
    for (const auto &[name, s] : {std::pair{"stress_open", &f.stress_open},
                                  std::pair{"stress_closed", &f.stress_closed}}) {
      // VTK's symmetric tensor order: xx, yy, zz, xy, yz, xz.
      out << "<DataArray type=\"Float64\" Name=\"" << name
          << "\" NumberOfComponents=\"6\" format=\"ascii\">\n";
      for (const auto &t : *s) out << t[0] << " " << t[1] << " " << t[2] << " " << t[5] << " " << t[3] << " " << t[4] << "\n";
      out << "</DataArray>\n";
    }
    out << "</CellData>\n</Piece>\n</UnstructuredGrid>\n</VTKFile>\n";
    file.write(out.str());
  }
  file.commit();
}

#if ZUNVEK_HAVE_GMSH
void write_gmsh(host_common::OutputFile &out, const FieldSnapshot &f) {
  host_common::GmshSession session;
  gmsh::model::add("elasticity");
  const int entity = gmsh::model::addDiscreteEntity(3);
  std::vector<std::size_t> node_tags(f.mesh.node_count());
  for (std::size_t i = 0; i < node_tags.size(); ++i) node_tags[i] = i + 1;
  gmsh::model::mesh::addNodes(3, entity, node_tags, f.mesh.coords);
  std::vector<std::size_t> element_tags;
  std::size_t next = 1;
  for (const ElementBlock &b : f.mesh.blocks) {
    const host_common::GmshOrder *order = host_common::gmsh_order_of(b.type->name);
    const std::size_t n = static_cast<std::size_t>(b.type->nodes);
    std::vector<std::size_t> tags(b.size()), nodes(b.nodes.size());
    for (std::size_t e = 0; e < b.size(); ++e) {
      tags[e] = next++;
      for (std::size_t j = 0; j < n; ++j)
        nodes[e * n + static_cast<std::size_t>(order->library_from_gmsh[j])] =
            static_cast<std::size_t>(b.nodes[e * n + j]) + 1;
    }
    element_tags.insert(element_tags.end(), tags.begin(), tags.end());
    gmsh::model::mesh::addElementsByType(entity, order->gmsh_type, tags, nodes);
  }
  std::vector<int> views;
  for (const auto &[name, u] : {std::pair{"displacement, open ends", &f.u_open},
                                std::pair{"displacement, closed ends", &f.u_closed}}) {
    std::vector<std::vector<double>> data(node_tags.size());
    for (std::size_t i = 0; i < node_tags.size(); ++i) data[i] = {(*u)[3 * i], (*u)[3 * i + 1], (*u)[3 * i + 2]};
    const int v = gmsh::view::add(name);
    gmsh::view::addModelData(v, 0, "elasticity", "NodeData", node_tags, data);
    views.push_back(v);
  }
  for (const auto &[name, s] : {std::pair{"stress, open ends", &f.stress_open},
                                std::pair{"stress, closed ends", &f.stress_closed}}) {
    std::vector<std::vector<double>> data;
    for (const auto &t : *s) data.push_back({t[0], t[5], t[4], t[5], t[1], t[3], t[4], t[3], t[2]});
    const int v = gmsh::view::add(name);
    gmsh::view::addModelData(v, 0, "elasticity", "ElementData", element_tags, data);
    views.push_back(v);
  }
  const bool msh = ends_with(out.target(), ".msh");
  host_common::write_through(out, [&](const std::string &path) {
    try {
      gmsh::option::setNumber("PostProcessing.SaveMesh", msh ? 1 : 0);
      for (std::size_t i = 0; i < views.size(); ++i) {
        gmsh::view::write(views[i], path, i > 0);
        gmsh::option::setNumber("PostProcessing.SaveMesh", 0);
      }
    } catch (...) {
      throw host_common::OutputError("cannot write '" + out.target() + "': Gmsh's writer failed");
    }
  });
  out.commit();
}
#endif

}  // namespace

FieldSnapshot snapshot(const Problem &problem, int level, const std::string &source,
                       const std::vector<double> &u_open, const std::vector<double> &u_closed) {
  FieldSnapshot f;
  f.name = std::string(problem.mesh.blocks.front().type->name) + " " + source +
           (level > 0 ? " level " + std::to_string(level) : std::string());
  f.mesh = problem.mesh;
  f.u_open = u_open;
  f.u_closed = u_closed;
  f.stress_open = element_stresses(problem, u_open);
  f.stress_closed = element_stresses(problem, u_closed);
  return f;
}

void check_output_extension(const std::string &path) {
#if ZUNVEK_HAVE_GMSH
  if (!ends_with(path, ".vtu") && !ends_with(path, ".msh") && !ends_with(path, ".pos"))
    throw InputError("--output writes .vtu, .msh or .pos files, not '" + path + "'");
#else
  if (!ends_with(path, ".vtu"))
    throw InputError("--output writes .vtu files in a build without Gmsh, not '" + path + "'");
#endif
}

void write_fields(host_common::OutputFile &out, const FieldSnapshot &fields) {
#if ZUNVEK_HAVE_GMSH
  if (!ends_with(out.target(), ".vtu")) {
    write_gmsh(out, fields);
    return;
  }
#endif
  write_vtu(out, fields);
}

}  // namespace elasticity
