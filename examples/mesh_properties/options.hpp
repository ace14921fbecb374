// The command line of the mesh-properties host.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "input_error.hpp"

namespace mesh_properties {
using host_common::InputError;

constexpr int kMaxRefine = 5;

struct Options {
  int refine = 1;                      // levels of the embedded meshes
  bool json = false;
  bool generate = false;               // sphere and cylinder through Gmsh
  bool help = false;
  bool version = false;
  std::optional<std::string> quality;  // Gmsh view of the per-element quality
  std::vector<std::string> files;      // .msh files
  bool embedded() const { return files.empty() && !generate; }
  bool needs_gmsh() const { return !files.empty() || generate || quality.has_value(); }
};

Options parse_options(const std::vector<std::string> &args);
std::string usage();

}  // namespace mesh_properties
