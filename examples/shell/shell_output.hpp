// The fields of one solved shell: displacements, rotation vectors and
// directors at the nodes, lamina stresses and frames at the elements.
#pragma once

#include <string>
#include <vector>

#include "course_study.hpp"
#include "output_file.hpp"

namespace shell {

// .vtu, or with Gmsh .msh (mesh and views) and .pos (views). Commits out;
// throws host_common::OutputError.
void write_fields(host_common::OutputFile &out, const Snapshot &s);

// Every case given (the finest mesh of each benchmark and type of the run)
// in one file, side by side along x in the given order, the first where it
// is and each next one a quarter of the previous one's width beyond it.
// The same fields in every format, named without blanks: displacement,
// rotation and director at the nodes; lamina_stress (the tensor in the
// lamina axes), lamina_e1, lamina_e2, lamina_normal and lamina_frame_point
// (where the frame is taken) at the elements; .msh gets one physical group
// per case, named after it.
void write_fields(host_common::OutputFile &out, const std::vector<Snapshot> &cases);

// Throws host_common::InputError for an extension this build cannot write.
void check_output_extension(const std::string &path);

}  // namespace shell
