#include "shell_output.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "block_arrays.hpp"
#include "input_error.hpp"
#include "shell_system.hpp"
#if ZUNVEK_HAVE_GMSH
#include "gmsh_fields.hpp"
#endif

namespace shell {
namespace {

// VTK cell type and the library's node of each VTK node.
struct VtkCell {
  int type;
  std::vector<int> order;
};

VtkCell vtk_cell(const ElementType &t) {
  const std::string n = t.name;
  if (n == "ebtr3") return {5, {0, 1, 2}};
  if (n == "ebtr6") return {22, {0, 1, 2, 3, 4, 5}};
  if (n == "ebqu4") return {9, {0, 1, 2, 3}};
  if (n == "ebqu8") return {23, {0, 1, 2, 3, 4, 5, 6, 7}};
  return {28, {0, 2, 4, 6, 1, 3, 5, 7, 8}};  // ebqu9: corners, middles, centre
}

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.12g", v);
  return buf;
}

void write_vtu(host_common::OutputFile &out, const Snapshot &s) {
  const Model &m = s.model;
  const ElementBlock &block = m.block();
  const VtkCell cell = vtk_cell(*block.type);
  const std::size_t nn = static_cast<std::size_t>(block.type->nodes), ne = block.size();
  std::vector<double> stress, frames;
  lamina_stresses(m, *s.data, s.u, stress, frames);
  std::string x;
  x += "<?xml version=\"1.0\"?>\n<VTKFile type=\"UnstructuredGrid\" version=\"0.1\" byte_order=\"LittleEndian\">\n"
       "<UnstructuredGrid>\n<Piece NumberOfPoints=\"" + std::to_string(m.nodes()) +
       "\" NumberOfCells=\"" + std::to_string(ne) + "\">\n<Points>\n"
       "<DataArray type=\"Float64\" NumberOfComponents=\"3\" format=\"ascii\">\n";
  for (double c : m.mesh.coords) x += num(c) + " ";
  x += "\n</DataArray>\n</Points>\n<Cells>\n<DataArray type=\"Int64\" Name=\"connectivity\" format=\"ascii\">\n";
  for (std::size_t e = 0; e < ne; ++e)
    for (int k : cell.order) x += std::to_string(block.nodes[e * nn + static_cast<std::size_t>(k)]) + " ";
  x += "\n</DataArray>\n<DataArray type=\"Int64\" Name=\"offsets\" format=\"ascii\">\n";
  for (std::size_t e = 0; e < ne; ++e) x += std::to_string((e + 1) * nn) + " ";
  x += "\n</DataArray>\n<DataArray type=\"UInt8\" Name=\"types\" format=\"ascii\">\n";
  for (std::size_t e = 0; e < ne; ++e) x += std::to_string(cell.type) + " ";
  x += "\n</DataArray>\n</Cells>\n<PointData Vectors=\"displacement\">\n";
  auto point_vectors = [&](const char *name, auto value) {
    x += std::string("<DataArray type=\"Float64\" Name=\"") + name +
         "\" NumberOfComponents=\"3\" format=\"ascii\">\n";
    for (std::size_t i = 0; i < m.nodes(); ++i) {
      const Vec3 v = value(i);
      x += num(v[0]) + " " + num(v[1]) + " " + num(v[2]) + " ";
    }
    x += "\n</DataArray>\n";
  };
  point_vectors("displacement", [&](std::size_t i) {
    return Vec3{s.u[kDofs * i], s.u[kDofs * i + 1], s.u[kDofs * i + 2]};
  });
  point_vectors("rotation", [&](std::size_t i) {
    const double a = s.u[kDofs * i + 3], b = s.u[kDofs * i + 4];
    Vec3 r;
    for (int c = 0; c < 3; ++c) r[c] = a * m.v1[i][c] + b * m.v2[i][c];
    return r;
  });
  point_vectors("director", [&](std::size_t i) { return m.director[i]; });
  x += "</PointData>\n<CellData>\n"
       "<DataArray type=\"Float64\" Name=\"lamina_stress_11_22_12_13_23\" NumberOfComponents=\"5\" format=\"ascii\">\n";
  for (double v : stress) x += num(v) + " ";
  x += "\n</DataArray>\n";
  const char *axes[3] = {"lamina_e1", "lamina_e2", "lamina_normal"};
  for (int a = 0; a < 3; ++a) {
    x += std::string("<DataArray type=\"Float64\" Name=\"") + axes[a] +
         "\" NumberOfComponents=\"3\" format=\"ascii\">\n";
    for (std::size_t e = 0; e < ne; ++e)
      for (int c = 0; c < 3; ++c) x += num(frames[9 * e + static_cast<std::size_t>(3 * a + c)]) + " ";
    x += "\n</DataArray>\n";
  }
  // Where each element's frame is given: its first rule point, placed by
  // the library's interpolation of the node coordinates.
  const std::vector<double> &shp = s.data->points.front().shp;
  std::vector<double> coor, pos;
  x += "<DataArray type=\"Float64\" Name=\"lamina_frame_point\" NumberOfComponents=\"3\" format=\"ascii\">\n";
  for (std::size_t first = 0; first < ne; first += kBlockSize) {
    const std::size_t n = std::min(kBlockSize, ne - first);
    const int nel = static_cast<int>(n), nnode = static_cast<int>(nn);
    std::vector<std::size_t> elements(n);
    for (std::size_t e = 0; e < n; ++e) elements[e] = first + e;
    host_common::gather_block(m.mesh.coords, block, elements.data(), n, coor);
    pos.resize(3 * n);
    ebux(&nel, &nnode, coor.data(), shp.data(), pos.data());
    for (std::size_t e = 0; e < n; ++e)
      for (std::size_t c = 0; c < 3; ++c) x += num(pos[e + c * n]) + " ";
  }
  x += "\n</DataArray>\n";
  x += "</CellData>\n</Piece>\n</UnstructuredGrid>\n</VTKFile>\n";
  out.write(x);
  out.commit();
}

#if ZUNVEK_HAVE_GMSH
void write_gmsh(host_common::OutputFile &out, const Snapshot &s) {
  const Model &m = s.model;
  std::vector<double> stress, frames;
  lamina_stresses(m, *s.data, s.u, stress, frames);
  std::vector<host_common::GmshField> fields = {{"displacement", false, {}},
                                                {"rotation", false, {}},
                                                {"director", false, {}},
                                                {"lamina stress (lamina axes)", true, {}},
                                                {"lamina normal", true, {}}};
  for (std::size_t i = 0; i < m.nodes(); ++i) {
    const double a = s.u[kDofs * i + 3], b = s.u[kDofs * i + 4];
    fields[0].values.push_back({s.u[kDofs * i], s.u[kDofs * i + 1], s.u[kDofs * i + 2]});
    fields[1].values.push_back({a * m.v1[i][0] + b * m.v2[i][0], a * m.v1[i][1] + b * m.v2[i][1],
                                a * m.v1[i][2] + b * m.v2[i][2]});
    fields[2].values.push_back({m.director[i][0], m.director[i][1], m.director[i][2]});
  }
  for (std::size_t e = 0; e < m.block().size(); ++e) {
    const double *t = &stress[kStrains * e];
    fields[3].values.push_back({t[0], t[2], t[3], t[2], t[1], t[4], t[3], t[4], 0.0});
    fields[4].values.push_back({frames[9 * e + 6], frames[9 * e + 7], frames[9 * e + 8]});
  }
  host_common::write_gmsh_fields(out, "shell", {{"", &m.mesh, 0.0}}, fields);
}
#endif

}  // namespace

void check_output_extension(const std::string &path) {
#if ZUNVEK_HAVE_GMSH
  if (!host_common::ends_with(path, ".vtu") && !host_common::ends_with(path, ".msh") &&
      !host_common::ends_with(path, ".pos"))
    throw host_common::InputError("--output writes .vtu, .msh or .pos files, not '" + path + "'");
#else
  if (!host_common::ends_with(path, ".vtu"))
    throw host_common::InputError("--output writes .vtu files in a build without Gmsh, not '" + path + "'");
#endif
}

void write_fields(host_common::OutputFile &out, const Snapshot &s) {
#if ZUNVEK_HAVE_GMSH
  if (!host_common::ends_with(out.target(), ".vtu")) {
    write_gmsh(out, s);
    return;
  }
#endif
  write_vtu(out, s);
}

}  // namespace shell
