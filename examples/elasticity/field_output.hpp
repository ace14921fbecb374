// Displacement and stress fields of the solved problems, written for Gmsh
// (its own writer, .msh or .pos, when the build has Gmsh) or ParaView
// (.vtu, or .pvtu with a piece per rank).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "output_file.hpp"
#include "sector_problem.hpp"

namespace elasticity {

struct FieldSnapshot {
  std::string name;  // e.g. "ebhe20 embedded level 3"
  Mesh mesh;
  std::vector<double> u_open, u_closed;  // 3 per node
  // Per element: the mean of the stress at the points of its rule (the
  // rule the stiffness is integrated with), xx, yy, zz, yz, xz, xy.
  std::vector<std::array<double, 6>> stress_open, stress_closed;
};

FieldSnapshot snapshot(const Problem &problem, int level, const std::string &source,
                       const std::vector<double> &u_open, const std::vector<double> &u_closed);

// Throws InputError, before anything is computed, for an extension this
// build cannot write (the file itself is checked by OutputFile).
void check_output_extension(const std::string &path);

// Writes and commits `out`: every case given (the finest level of each
// element type and mesh source of the run) in one file, side by side
// along x in the given order, the first where it is and each next one a
// quarter of the previous one's width beyond it; the fields are named
// displacement_open, displacement_closed, stress_open and stress_closed in
// every format (.vtu ourselves, .msh and .pos through Gmsh's writer, one
// physical group per case named after it). Throws host_common::OutputError.
void write_fields(host_common::OutputFile &out, const std::vector<FieldSnapshot> &cases);

// A .pvtu and its pieces, one per rank: "u.pvtu" has "u-0.vtu", "u-1.vtu",
// ... beside it. Each rank writes its piece (its elements and the nodes
// they touch), the first rank the .pvtu that lists them.
// The pieces are shifted as the whole would be: by the extents along x of
// every rank's parts of each case.
std::string piece_name(const std::string &pvtu, int rank);
std::vector<std::array<double, 2>> x_extents(const std::vector<FieldSnapshot> &cases);
std::vector<double> x_shifts(const std::vector<std::array<double, 2>> &extents);
void write_piece(host_common::OutputFile &out, const std::vector<FieldSnapshot> &cases,
                 const std::vector<double> &shifts);
void write_pieces(host_common::OutputFile &out, int ranks);

// A field of ParaView's files: `components` values per point (or cell) of
// every mesh written, one mesh after another.
struct VtuField {
  std::string name;
  int components = 1;
  std::vector<double> values;
};

// Writes and commits a .vtu (a whole, or a rank's piece): the meshes side
// by side (each shifted along x by its shift), with their fields at the
// points and in the cells. Throws host_common::OutputError.
void write_vtu(host_common::OutputFile &out, const std::vector<const Mesh *> &meshes,
               const std::vector<double> &shifts, const std::vector<VtuField> &points,
               const std::vector<VtuField> &cells);
// The .pvtu of `ranks` pieces (piece_name) holding these fields (their
// names and components; the values are not read).
void write_pvtu(host_common::OutputFile &out, int ranks, const std::vector<VtuField> &points,
                const std::vector<VtuField> &cells);

}  // namespace elasticity
