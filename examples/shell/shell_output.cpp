/*
 * Writes the nodal and element fields of solved cases into one output file, as VTK XML or, in a
 * build with Gmsh, through the Gmsh writer. Both writers first let all_case_fields() compute
 * displacements, rotations, stresses and frames for the cases, each with its own shift along x.
 * They then read them through the same small accessors and names, so the formats agree. A path
 * should pass check_output_extension() beforehand, because write_fields() tests for .vtu at most
 * and does not reject other endings.
 */
#include "shell_output.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "block_arrays.hpp"
#include "input_error.hpp"
#include "shell_system.hpp"
#include "side_by_side.hpp"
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

// order[k] is the library's node for VTK's node k. The 9-node type needs a real permutation, as
// its corners and edge middles alternate: VTK's node 4, the middle of the first edge, is library
// node 1. A name not listed here is treated as the 9-node type.
VtkCell vtk_cell(const ElementType &t) {
  const std::string n = t.name;
  if (n == "ebtr3") return {5, {0, 1, 2}};
  if (n == "ebtr6") return {22, {0, 1, 2, 3, 4, 5}};
  if (n == "ebqu4") return {9, {0, 1, 2, 3}};
  if (n == "ebqu8") return {23, {0, 1, 2, 3, 4, 5, 6, 7}};
  return {28, {0, 2, 4, 6, 1, 3, 5, 7, 8}};  // ebqu9: corners, middles, centre
}

// Twelve significant digits. The longest finite result, such as -1.23456789012e-308, has 19
// characters and fits the buffer.
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.12g", v);
  return buf;
}

// The fields of one case, as both formats write them.
struct CaseFields {
  // Not owned: the snapshot must outlive these fields, as its mesh and directors are still read
  // while writing.
  const Snapshot *s;
  double shift;
  std::vector<Vec3> displacement, rotation;
  std::vector<double> stress, frames, frame_point;  // 5, 9 and 3 per element
};

CaseFields case_fields(const Snapshot &s, double shift) {
  CaseFields f{&s, shift, {}, {}, {}, {}, {}};
  const Model &m = s.model;
  for (std::size_t i = 0; i < m.nodes(); ++i) {
    // Node i owns five consecutive unknowns, so for node 2 the rotations are entries 13 and 14.
    // Multiplied by the nodal axes V1 and V2 they give a rotation vector in global axes.
    const double a = s.u[kDofs * i + 3], b = s.u[kDofs * i + 4];
    f.displacement.push_back({s.u[kDofs * i], s.u[kDofs * i + 1], s.u[kDofs * i + 2]});
    Vec3 r;
    for (int c = 0; c < 3; ++c) r[c] = a * m.v1[i][c] + b * m.v2[i][c];
    f.rotation.push_back(r);
  }
  lamina_stresses(m, *s.data, s.u, f.stress, f.frames);
  // Where each element's frame is given: its first rule point, placed by
  // the library's interpolation of the node coordinates.
  const ElementBlock &block = m.block();
  const std::size_t ne = block.size();
  const int nnode = block.type->nodes;
  const std::vector<double> &shp = s.data->points.front().shp;
  std::vector<double> coor, pos;
  for (std::size_t first = 0; first < ne; first += kBlockSize) {
    // The last block may be shorter, and the arrays are laid out for the actual n.
    const std::size_t n = std::min(kBlockSize, ne - first);
    const int nel = static_cast<int>(n);
    std::vector<std::size_t> elements(n);
    for (std::size_t e = 0; e < n; ++e) elements[e] = first + e;
    host_common::gather_block(m.mesh.coords, block, elements.data(), n, coor);
    pos.resize(3 * n);
    ebux(&nel, &nnode, coor.data(), shp.data(), pos.data());
    // pos holds all x values, then all y, then all z, and is reordered to one triple per element.
    // The coordinates were gathered unshifted, so the shift is added here, to x alone.
    for (std::size_t e = 0; e < n; ++e)
      for (std::size_t c = 0; c < 3; ++c) f.frame_point.push_back(pos[e + c * n] + (c == 0 ? shift : 0.0));
  }
  return f;
}

std::vector<CaseFields> all_case_fields(const std::vector<Snapshot> &cases) {
  std::vector<const host_common::Mesh *> meshes;
  for (const Snapshot &s : cases) meshes.push_back(&s.model.mesh);
  // The shifts are computed from all meshes together, so they must be known before the fields of
  // the first case are built.
  const std::vector<double> shifts = host_common::x_shifts(meshes);
  std::vector<CaseFields> out;
  for (std::size_t c = 0; c < cases.size(); ++c) out.push_back(case_fields(cases[c], shifts[c]));
  return out;
}

// The fields under the same names in every format, without blanks (Gmsh's
// graphics window drops the blanks of a view's name). The lamina stress is
// the tensor in the lamina axes, sigma33 = 0.
constexpr const char *kNodeFields[] = {"displacement", "rotation", "director"};
constexpr const char *kStress = "lamina_stress";
// The order is tied to element_vector(): fields 0 to 2 are the three vectors of the frame and
// field 3 is the point where the frame is given.
constexpr const char *kElementVectors[] = {"lamina_e1", "lamina_e2", "lamina_normal",
                                           "lamina_frame_point"};

Vec3 node_vector(const CaseFields &f, int field, std::size_t i) {
  if (field == 0) return f.displacement[i];
  if (field == 1) return f.rotation[i];
  return f.s->model.director[i];
}

Vec3 element_vector(const CaseFields &f, int field, std::size_t e) {
  if (field == 3) return {f.frame_point[3 * e], f.frame_point[3 * e + 1], f.frame_point[3 * e + 2]};
  // Each element has nine frame entries, three per vector. Field 1 of element 2 starts at 9 * 2 +
  // 3 = 21.
  const double *a = &f.frames[9 * e + static_cast<std::size_t>(3 * field)];
  return {a[0], a[1], a[2]};
}

// Expands the five stresses to a full symmetric tensor by rows: (1, 2, 3, 4, 5) becomes (1, 3, 4),
// (3, 2, 5), (4, 5, 0).
std::array<double, 9> stress_tensor(const CaseFields &f, std::size_t e) {
  const double *t = &f.stress[kStrains * e];
  return {t[0], t[2], t[3], t[2], t[1], t[4], t[3], t[4], 0.0};
}

void write_vtu(host_common::OutputFile &out, const std::vector<Snapshot> &cases) {
  const std::vector<CaseFields> fields = all_case_fields(cases);
  // The piece header states both totals ahead of the data, so they are summed over the cases
  // first.
  std::size_t points = 0, cells = 0;
  for (const Snapshot &s : cases) {
    points += s.model.nodes();
    cells += s.model.block().size();
  }
  std::string x;
  x += "<?xml version=\"1.0\"?>\n<VTKFile type=\"UnstructuredGrid\" version=\"0.1\" byte_order=\"LittleEndian\">\n"
       "<UnstructuredGrid>\n<Piece NumberOfPoints=\"" + std::to_string(points) +
       "\" NumberOfCells=\"" + std::to_string(cells) + "\">\n<Points>\n"
       "<DataArray type=\"Float64\" NumberOfComponents=\"3\" format=\"ascii\">\n";
  for (const CaseFields &f : fields) {
    const std::vector<double> &c = f.s->model.mesh.coords;
    for (std::size_t i = 0; i < c.size(); i += 3)
      x += num(c[i] + f.shift) + " " + num(c[i + 1]) + " " + num(c[i + 2]) + " ";
  }
  x += "\n</DataArray>\n</Points>\n<Cells>\n<DataArray type=\"Int64\" Name=\"connectivity\" format=\"ascii\">\n";
  // All cases share one list of points, so each case's node numbers are raised by the nodes of the
  // cases before it. After a first case with 25 nodes, node 3 of the second is written as 28.
  std::size_t first_point = 0;
  for (const Snapshot &s : cases) {
    const ElementBlock &block = s.model.block();
    const VtkCell cell = vtk_cell(*block.type);
    const std::size_t nn = static_cast<std::size_t>(block.type->nodes);
    for (std::size_t e = 0; e < block.size(); ++e)
      for (int k : cell.order)
        x += std::to_string(first_point + static_cast<std::size_t>(block.nodes[e * nn + static_cast<std::size_t>(k)])) + " ";
    first_point += s.model.nodes();
  }
  x += "\n</DataArray>\n<DataArray type=\"Int64\" Name=\"offsets\" format=\"ascii\">\n";
  // An offset is the end of a cell's entries in the connectivity, hence the addition before
  // printing: two 4-node cells give 4 and 8.
  std::size_t offset = 0;
  for (const Snapshot &s : cases)
    for (std::size_t e = 0; e < s.model.block().size(); ++e)
      x += std::to_string(offset += static_cast<std::size_t>(s.model.block().type->nodes)) + " ";
  x += "\n</DataArray>\n<DataArray type=\"UInt8\" Name=\"types\" format=\"ascii\">\n";
  for (const Snapshot &s : cases)
    for (std::size_t e = 0; e < s.model.block().size(); ++e)
      x += std::to_string(vtk_cell(*s.model.block().type).type) + " ";
  x += "\n</DataArray>\n</Cells>\n<PointData Vectors=\"displacement\">\n";
  for (int k = 0; k < 3; ++k) {
    x += std::string("<DataArray type=\"Float64\" Name=\"") + kNodeFields[k] +
         "\" NumberOfComponents=\"3\" format=\"ascii\">\n";
    // The cases must be visited in the same order as for the points above, since values are
    // matched to points by position alone.
    for (const CaseFields &f : fields)
      for (std::size_t i = 0; i < f.s->model.nodes(); ++i) {
        const Vec3 v = node_vector(f, k, i);
        x += num(v[0]) + " " + num(v[1]) + " " + num(v[2]) + " ";
      }
    x += "\n</DataArray>\n";
  }
  x += std::string("</PointData>\n<CellData Tensors=\"") + kStress + "\">\n<DataArray type=\"Float64\" Name=\"" +
       kStress + "\" NumberOfComponents=\"9\" format=\"ascii\">\n";
  for (const CaseFields &f : fields)
    for (std::size_t e = 0; e < f.s->model.block().size(); ++e)
      for (double v : stress_tensor(f, e)) x += num(v) + " ";
  x += "\n</DataArray>\n";
  for (int k = 0; k < 4; ++k) {
    x += std::string("<DataArray type=\"Float64\" Name=\"") + kElementVectors[k] +
         "\" NumberOfComponents=\"3\" format=\"ascii\">\n";
    for (const CaseFields &f : fields)
      for (std::size_t e = 0; e < f.s->model.block().size(); ++e) {
        const Vec3 v = element_vector(f, k, e);
        x += num(v[0]) + " " + num(v[1]) + " " + num(v[2]) + " ";
      }
    x += "\n</DataArray>\n";
  }
  x += "</CellData>\n</Piece>\n</UnstructuredGrid>\n</VTKFile>\n";
  // The whole text is built in memory first, so an exception while the fields are computed comes
  // before anything is written to out.
  out.write(x);
  out.commit();
}

#if ZUNVEK_HAVE_GMSH
// One surface of the model per case, in a physical group named after it.
void write_gmsh(host_common::OutputFile &out, const std::vector<Snapshot> &cases) {
  const std::vector<CaseFields> fields = all_case_fields(cases);
  std::vector<host_common::GmshPart> parts;
  // The parts hold pointers to the meshes inside cases, and their order sets the order in which
  // the values below are appended.
  for (const CaseFields &f : fields) parts.push_back({f.s->name, &f.s->model.mesh, f.shift});
  std::vector<host_common::GmshField> views;
  for (int k = 0; k < 3; ++k) {
    // The flag is false for values per node and true for values per element.
    host_common::GmshField v{kNodeFields[k], false, {}};
    for (const CaseFields &f : fields)
      for (std::size_t i = 0; i < f.s->model.nodes(); ++i) {
        const Vec3 a = node_vector(f, k, i);
        v.values.push_back({a[0], a[1], a[2]});
      }
    views.push_back(std::move(v));
  }
  host_common::GmshField stress{kStress, true, {}};
  for (const CaseFields &f : fields)
    for (std::size_t e = 0; e < f.s->model.block().size(); ++e) {
      const std::array<double, 9> t = stress_tensor(f, e);
      stress.values.push_back(std::vector<double>(t.begin(), t.end()));
    }
  views.push_back(std::move(stress));
  for (int k = 0; k < 4; ++k) {
    host_common::GmshField v{kElementVectors[k], true, {}};
    for (const CaseFields &f : fields)
      for (std::size_t e = 0; e < f.s->model.block().size(); ++e) {
        const Vec3 a = element_vector(f, k, e);
        v.values.push_back({a[0], a[1], a[2]});
      }
    views.push_back(std::move(v));
  }
  host_common::write_gmsh_fields(out, "shell", parts, views);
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

void write_fields(host_common::OutputFile &out, const std::vector<Snapshot> &cases) {
#if ZUNVEK_HAVE_GMSH
  // Both .msh and .pos targets go this way.
  if (!host_common::ends_with(out.target(), ".vtu")) {
    write_gmsh(out, cases);
    return;
  }
#endif
  write_vtu(out, cases);
}

void write_fields(host_common::OutputFile &out, const Snapshot &s) {
  // The snapshot is copied into a temporary vector that lives until the call returns, so the
  // pointers kept in the case fields stay valid throughout.
  write_fields(out, std::vector<Snapshot>{s});
}

}  // namespace shell
