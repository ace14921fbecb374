// Runs the mesh-properties program and keeps its exit status and output.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.hpp"

namespace mesh_host_testing {

using host_testing::ProgramRun;

// args as for a shell; stderr is kept with stdout unless only_stdout;
// shell commands in `before` run first, in the same shell (ulimit, trap).
inline ProgramRun run_program(const std::string &args, bool only_stdout = false,
                              const std::string &before = "") {
  return host_testing::run_executable(MESH_PROPERTIES_PROGRAM, args, only_stdout, before);
}

inline std::string data_file(const std::string &name) {
  return std::string(MESH_PROPERTIES_DATA) + "/" + name;
}

// The whitespace-separated fields of the first table row of a type.
inline std::vector<std::string> table_row(const std::string &output, const std::string &type) {
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> row;
    for (std::string f; fields >> f;) row.push_back(f);
    if (!row.empty() && row[0] == type) return row;
  }
  return {};
}

}  // namespace mesh_host_testing
