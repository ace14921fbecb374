// The command line of the shell host.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace shell {

constexpr int kMaxPerSide = 128;

struct Options {
  std::vector<std::string> benchmarks;  // empty: all
  std::vector<std::string> types;       // empty: all five
  int refine = 32;                      // meshes of 4, 8, .. refine per side
  double thickness_factor = 1.0;        // thickness times F, loads times F^3
  bool json = false;
  bool help = false;
  bool version = false;
  std::string solver;                   // "cholmod" or "eigen"; empty: the default
  std::optional<std::string> output;    // fields of the finest mesh of every case
  std::optional<std::string> mesh;      // a Gmsh surface mesh
  std::optional<double> thickness, young, poisson;  // with --mesh
  bool nonlinear = false;               // the large-rotation problems
  int steps = 0;                        // load steps; 0: each problem's own
  int max_iterations = 25;              // Newton iterations per load step
};

// Throws host_common::InputError with a message for the user.
Options parse_options(const std::vector<std::string> &args);
std::string usage();

}  // namespace shell
