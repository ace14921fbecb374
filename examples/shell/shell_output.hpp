// The fields of one solved shell as a VTU file: displacements, rotation
// vectors and directors at the nodes, lamina stresses and frames at the
// elements.
#pragma once

#include "course_study.hpp"
#include "output_file.hpp"

namespace shell {

// Commits out; throws host_common::OutputError.
void write_vtu(host_common::OutputFile &out, const Snapshot &s);

}  // namespace shell
