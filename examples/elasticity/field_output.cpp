/*
 * Writes solved cases side by side into one file, as VTK XML text or, where built in, through
 * Gmsh. snapshot gathers a case's mesh, displacements and element stresses; point_fields and
 * cell_fields string the cases' values together in the order in which write_vtu writes their
 * points and cells. Each case is moved along x by a shift so that the meshes do not overlap. For a
 * parallel run, write_piece writes one rank's share and write_pieces the index naming the pieces,
 * and the two must agree on field names, components and file names.
 */
#include "field_output.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "field_errors.hpp"
#include "gmsh_node_order.hpp"
#include "input_error.hpp"
#include "side_by_side.hpp"
#if ZUNVEK_HAVE_GMSH
#include "gmsh_fields.hpp"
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
  // Entry j is the VTK slot of library node j. Only as many entries count as the type has nodes;
  // the rest are zero filler.
  std::array<int, 20> position;
};

// Compares the text of the names, not their addresses. The table is static, so the returned
// pointer stays valid. An unlisted name gives null, so a new solid type needs a row here before it
// can be written.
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

// The four fields under the same names in every format, without blanks:
// Gmsh's graphics window drops the blanks of the text it draws (a view's
// name heads its colour scale).
constexpr const char *kDisplacementOpen = "displacement_open";
constexpr const char *kDisplacementClosed = "displacement_closed";
constexpr const char *kStressOpen = "stress_open";
constexpr const char *kStressClosed = "stress_closed";

// Takes the shifts from whole meshes; the overload on extents serves where only the ends along x
// are known.
std::vector<double> x_shifts(const std::vector<FieldSnapshot> &cases) {
  std::vector<const host_common::Mesh *> meshes;
  for (const FieldSnapshot &f : cases) meshes.push_back(&f.mesh);
  return host_common::x_shifts(meshes);
}

// The fields of the cases, one after another: displacements at the
// nodes, stresses in VTK's symmetric tensor order (xx, yy, zz, xy, yz, xz).
std::vector<VtuField> point_fields(const std::vector<FieldSnapshot> &cases) {
  // Without cases the fields still come out with their names and component counts but no values,
  // which is what write_pieces relies on.
  std::vector<VtuField> out;
  for (const auto &[name, u] : {std::pair{kDisplacementOpen, &FieldSnapshot::u_open},
                                std::pair{kDisplacementClosed, &FieldSnapshot::u_closed}}) {
    VtuField field{name, 3, {}};
    for (const FieldSnapshot &f : cases) field.values.insert(field.values.end(), (f.*u).begin(), (f.*u).end());
    out.push_back(std::move(field));
  }
  return out;
}

std::vector<VtuField> cell_fields(const std::vector<FieldSnapshot> &cases) {
  std::vector<VtuField> out;
  for (const auto &[name, s] : {std::pair{kStressOpen, &FieldSnapshot::stress_open},
                                std::pair{kStressClosed, &FieldSnapshot::stress_closed}}) {
    VtuField field{name, 6, {}};
    // The snapshots hold xx, yy, zz, yz, xz, xy, so the shears change places: 1 2 3 4 5 6 is
    // written as 1 2 3 6 4 5.
    for (const FieldSnapshot &f : cases)
      for (const auto &t : f.*s) field.values.insert(field.values.end(), {t[0], t[1], t[2], t[5], t[3], t[4]});
    out.push_back(std::move(field));
  }
  return out;
}

void write_vtu(host_common::OutputFile &file, const std::vector<FieldSnapshot> &cases,
               const std::vector<double> &shifts) {
  std::vector<const Mesh *> meshes;
  for (const FieldSnapshot &f : cases) meshes.push_back(&f.mesh);
  write_vtu(file, meshes, shifts, point_fields(cases), cell_fields(cases));
}

// Writes one tuple to a line. The number of values must be a multiple of the component count, or
// the last tuple would read past the end. The digits follow the precision the caller set on the
// stream.
void write_data_arrays(std::ostringstream &out, const std::vector<VtuField> &fields) {
  for (const VtuField &f : fields) {
    out << "<DataArray type=\"Float64\" Name=\"" << f.name << "\" NumberOfComponents=\"" << f.components
        << "\" format=\"ascii\">\n";
    const std::size_t c = static_cast<std::size_t>(f.components);
    for (std::size_t i = 0; i < f.values.size(); i += c) {
      for (std::size_t k = 0; k < c; ++k) out << (k ? " " : "") << f.values[i + k];
      out << "\n";
    }
    out << "</DataArray>\n";
  }
}

#if ZUNVEK_HAVE_GMSH
// One volume of the model per case, in a physical group named after it,
// so that Gmsh lists the cases by name and shows or hides each.
void write_gmsh(host_common::OutputFile &out, const std::vector<FieldSnapshot> &cases) {
  const std::vector<double> shifts = x_shifts(cases);
  std::vector<host_common::GmshPart> parts;
  for (std::size_t c = 0; c < cases.size(); ++c) parts.push_back({cases[c].name, &cases[c].mesh, shifts[c]});
  std::vector<host_common::GmshField> fields;
  for (const auto &[name, u] : {std::pair{kDisplacementOpen, &FieldSnapshot::u_open},
                                std::pair{kDisplacementClosed, &FieldSnapshot::u_closed}}) {
    host_common::GmshField field{name, false, {}};
    for (const FieldSnapshot &f : cases)
      for (std::size_t i = 0; i < f.mesh.node_count(); ++i)
        field.values.push_back({(f.*u)[3 * i], (f.*u)[3 * i + 1], (f.*u)[3 * i + 2]});
    fields.push_back(std::move(field));
  }
  for (const auto &[name, s] : {std::pair{kStressOpen, &FieldSnapshot::stress_open},
                                std::pair{kStressClosed, &FieldSnapshot::stress_closed}}) {
    host_common::GmshField field{name, true, {}};
    // The symmetric tensor is spelled out row by row as nine values: 1 2 3 4 5 6 becomes 1 6 5, 6
    // 2 4, 5 4 3.
    for (const FieldSnapshot &f : cases)
      for (const auto &t : f.*s) field.values.push_back({t[0], t[5], t[4], t[5], t[1], t[3], t[4], t[3], t[2]});
    fields.push_back(std::move(field));
  }
  host_common::write_gmsh_fields(out, "elasticity", parts, fields);
}
#endif

}  // namespace

// Builds the whole text in memory, writes it in one go and commits last. Points, connectivity,
// offsets and types walk the meshes and blocks in the same order, and the values in points and
// cells must follow that order too, since VTK matches them by position alone. One shift is needed
// per mesh.
void write_vtu(host_common::OutputFile &file, const std::vector<const Mesh *> &meshes,
               const std::vector<double> &shifts, const std::vector<VtuField> &points,
               const std::vector<VtuField> &cells) {
  {
    std::ostringstream out;
    std::size_t point_count = 0, cell_count = 0;
    for (const Mesh *m : meshes) {
      point_count += m->node_count();
      for (const ElementBlock &b : m->blocks) cell_count += b.size();
    }
    // Seventeen significant digits bring a double back unchanged when read; the setting also
    // covers the field values written further down.
    out.precision(17);
    out << "<?xml version=\"1.0\"?>\n<VTKFile type=\"UnstructuredGrid\" version=\"0.1\">\n"
           "<UnstructuredGrid>\n<Piece NumberOfPoints=\"" << point_count
        << "\" NumberOfCells=\"" << cell_count << "\">\n<Points>\n"
           "<DataArray type=\"Float64\" NumberOfComponents=\"3\" format=\"ascii\">\n";
    for (std::size_t c = 0; c < meshes.size(); ++c) {
      const std::vector<double> &x = meshes[c]->coords;
      for (std::size_t i = 0; i < x.size(); i += 3)
        out << x[i] + shifts[c] << "\n" << x[i + 1] << "\n" << x[i + 2] << "\n";
    }
    out << "</DataArray>\n</Points>\n<Cells>\n<DataArray type=\"Int64\" Name=\"connectivity\" format=\"ascii\">\n";
    // Node numbers start again at 0 in each mesh, but the file has one list of points: after a
    // mesh of 8 nodes, node 0 of the next is point 8.
    std::size_t first_point = 0;
    for (const Mesh *m : meshes) {
      for (const ElementBlock &b : m->blocks) {
        const VtkCell *cell = vtk_cell(b.type->name);
        const std::size_t n = static_cast<std::size_t>(b.type->nodes);
        // Filled by VTK slot rather than in library order: for ebwe15, j = 9 lands in slot 12. The
        // positions are a permutation of 0 to n - 1, so each element overwrites the whole row.
        std::vector<std::size_t> row(n);
        for (std::size_t e = 0; e < b.size(); ++e) {
          for (std::size_t j = 0; j < n; ++j)
            row[static_cast<std::size_t>(cell->position[j])] =
                first_point + static_cast<std::size_t>(b.nodes[e * n + j]);
          for (std::size_t v : row) out << v << " ";
          out << "\n";
        }
      }
      first_point += m->node_count();
    }
    out << "</DataArray>\n<DataArray type=\"Int64\" Name=\"offsets\" format=\"ascii\">\n";
    // VTK wants the end of each cell in the connectivity, not its start: an 8-node cell followed
    // by a 4-node one gives 8, 12.
    std::size_t offset = 0;
    for (const Mesh *m : meshes)
      for (const ElementBlock &b : m->blocks)
        for (std::size_t e = 0; e < b.size(); ++e)
          out << (offset += static_cast<std::size_t>(b.type->nodes)) << "\n";
    out << "</DataArray>\n<DataArray type=\"UInt8\" Name=\"types\" format=\"ascii\">\n";
    for (const Mesh *m : meshes)
      for (const ElementBlock &b : m->blocks)
        for (std::size_t e = 0; e < b.size(); ++e) out << vtk_cell(b.type->name)->type << "\n";
    out << "</DataArray>\n</Cells>\n<PointData";
    // Names the first point field as the active vectors, so the order in point_fields decides
    // which displacement that is.
    if (!points.empty()) out << " Vectors=\"" << points.front().name << "\"";
    out << ">\n";
    write_data_arrays(out, points);
    out << "</PointData>\n<CellData>\n";
    write_data_arrays(out, cells);
    out << "</CellData>\n</Piece>\n</UnstructuredGrid>\n</VTKFile>\n";
    file.write(out.str());
  }
  file.commit();
}

// Holds no data of its own, only the layout that the pieces share. Just the names and component
// counts of the fields are read here; they must match what write_vtu puts into each piece, in the
// same order.
void write_pvtu(host_common::OutputFile &out, int ranks, const std::vector<VtuField> &points,
                const std::vector<VtuField> &cells) {
  std::ostringstream s;
  s << "<?xml version=\"1.0\"?>\n<VTKFile type=\"PUnstructuredGrid\" version=\"0.1\">\n"
       "<PUnstructuredGrid GhostLevel=\"0\">\n<PPoints>\n"
       "<PDataArray type=\"Float64\" NumberOfComponents=\"3\"/>\n</PPoints>\n"
       "<PCells>\n<PDataArray type=\"Int64\" Name=\"connectivity\"/>\n"
       "<PDataArray type=\"Int64\" Name=\"offsets\"/>\n<PDataArray type=\"UInt8\" Name=\"types\"/>\n"
       "</PCells>\n<PPointData";
  if (!points.empty()) s << " Vectors=\"" << points.front().name << "\"";
  s << ">\n";
  for (const VtuField &f : points)
    s << "<PDataArray type=\"Float64\" Name=\"" << f.name << "\" NumberOfComponents=\"" << f.components << "\"/>\n";
  s << "</PPointData>\n<PCellData>\n";
  for (const VtuField &f : cells)
    s << "<PDataArray type=\"Float64\" Name=\"" << f.name << "\" NumberOfComponents=\"" << f.components << "\"/>\n";
  s << "</PCellData>\n";
  // The pieces beside the file, named relative to it.
  const std::string &target = out.target();
  // For a target out/run.pvtu the base is run.pvtu and the first piece run-0.vtu, so the directory
  // can be moved as a whole.
  const std::size_t slash = target.find_last_of('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int r = 0; r < ranks; ++r) s << "<Piece Source=\"" << piece_name(base, r) << "\"/>\n";
  s << "</PUnstructuredGrid>\n</VTKFile>\n";
  out.write(s.str());
  out.commit();
}

// A case without nodes here yields (infinity, -infinity), which leaves any lowest and highest
// taken with other parts' extents unchanged.
std::vector<std::array<double, 2>> x_extents(const std::vector<FieldSnapshot> &cases) {
  std::vector<std::array<double, 2>> out;
  for (const FieldSnapshot &f : cases) {
    const std::vector<double> &x = f.mesh.coords;
    // A part without nodes leaves the extent to the others.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (std::size_t i = 0; i < x.size(); i += 3) {
      lo = std::min(lo, x[i]);
      hi = std::max(hi, x[i]);
    }
    out.push_back({lo, hi});
  }
  return out;
}

// Leaves a gap of a quarter of the case's own width to its left neighbour. Extents 0 to 1 and 0 to
// 2 give shifts 0 and 1 + 0.5 - 0 = 1.5, so the second case spans 1.5 to 3.5. The extents must be
// finite, so those of parts have to be merged first.
std::vector<double> x_shifts(const std::vector<std::array<double, 2>> &extents) {
  std::vector<double> shifts;
  double right = 0.0;
  for (const auto &[lo, hi] : extents) {
    const double dx = shifts.empty() ? 0.0 : right + 0.25 * (hi - lo) - lo;
    shifts.push_back(dx);
    right = hi + dx;
  }
  return shifts;
}

// Needs a mesh with at least one block, whose type heads the name; the level is added only above
// 0. The mesh and displacements are copied, and the stresses are computed here from the same
// problem.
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

// The endings accepted depend on the build, and should stay in step with the formats the writers
// below can produce.
void check_output_extension(const std::string &path) {
#if ZUNVEK_HAVE_GMSH
  if (!ends_with(path, ".vtu") && !ends_with(path, ".pvtu") && !ends_with(path, ".msh") &&
      !ends_with(path, ".pos"))
    throw InputError("--output writes .vtu, .pvtu, .msh or .pos files, not '" + path + "'");
#else
  if (!ends_with(path, ".vtu") && !ends_with(path, ".pvtu"))
    throw InputError("--output writes .vtu or .pvtu files in a build without Gmsh, not '" + path + "'");
#endif
}

// Cuts the five characters of .pvtu, so the name must end in them: run.pvtu and rank 3 give
// run-3.vtu.
std::string piece_name(const std::string &pvtu, int rank) {
  return pvtu.substr(0, pvtu.size() - 5) + "-" + std::to_string(rank) + ".vtu";
}

// The shifts come from the caller because a rank sees only its own nodes; they must be the same on
// every rank, or the pieces of one case would drift apart.
void write_piece(host_common::OutputFile &out, const std::vector<FieldSnapshot> &cases,
                 const std::vector<double> &shifts) {
  write_vtu(out, cases, shifts);
}

void write_pieces(host_common::OutputFile &out, int ranks) {
  write_pvtu(out, ranks, point_fields({}), cell_fields({}));
}

void write_fields(host_common::OutputFile &out, const std::vector<FieldSnapshot> &cases) {
#if ZUNVEK_HAVE_GMSH
  // With Gmsh built in, a target not ending in .vtu goes there, so a .pvtu index belongs to
  // write_pieces instead.
  if (!ends_with(out.target(), ".vtu")) {
    write_gmsh(out, cases);
    return;
  }
#endif
  write_vtu(out, cases, x_shifts(x_extents(cases)));
}

}  // namespace elasticity
