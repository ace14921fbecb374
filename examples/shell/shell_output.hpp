// The fields of one solved shell: displacements, rotation vectors and
// directors at the nodes, lamina stresses and frames at the elements.
#pragma once

#include <string>

#include "course_study.hpp"
#include "output_file.hpp"

namespace shell {

// .vtu, or with Gmsh .msh (mesh and views) and .pos (views). Commits out;
// throws host_common::OutputError.
void write_fields(host_common::OutputFile &out, const Snapshot &s);

// Throws host_common::InputError for an extension this build cannot write.
void check_output_extension(const std::string &path);

}  // namespace shell
