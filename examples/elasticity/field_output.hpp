// Displacement and stress fields of a solved problem, written for Gmsh
// (its own writer, .msh or .pos, when the build has Gmsh) or ParaView
// (.vtu).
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
  std::vector<std::array<double, 6>> stress_open, stress_closed;  // per element
};

FieldSnapshot snapshot(const Problem &problem, int level, const std::string &source,
                       const std::vector<double> &u_open, const std::vector<double> &u_closed);

// Throws InputError, before anything is computed, for an extension this
// build cannot write (the file itself is checked by OutputFile).
void check_output_extension(const std::string &path);

// Writes and commits `out` (.vtu ourselves, .msh and .pos through Gmsh's
// writer); throws host_common::OutputError.
void write_fields(host_common::OutputFile &out, const FieldSnapshot &fields);

}  // namespace elasticity
