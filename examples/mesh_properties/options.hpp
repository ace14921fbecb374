// The command line of the mesh-properties host.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mesh_properties {

// Bad input: a usage error or a file that cannot be measured. The message
// is for the user, as it stands.
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

constexpr int kMaxRefine = 5;

struct Options {
  int refine = 1;                      // levels of the embedded meshes
  bool json = false;
  bool generate = false;               // sphere and cylinder through Gmsh
  bool help = false;
  std::optional<std::string> quality;  // Gmsh view of the per-element quality
  std::vector<std::string> files;      // .msh files
  bool embedded() const { return files.empty() && !generate; }
  bool needs_gmsh() const { return !files.empty() || generate || quality.has_value(); }
};

Options parse_options(const std::vector<std::string> &args);
std::string usage();

}  // namespace mesh_properties
