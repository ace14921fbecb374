// The obstacle course as the host runs it: every benchmark on every type
// at every mesh, the measured value over the reference, the times, and
// the checks the results must pass.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "obstacle_course.hpp"
#include "shell_system.hpp"

namespace shell {

struct MeshResult {
  int per_side = 0;
  std::size_t elements = 0, dofs = 0;
  double value = 0.0, ratio = 0.0;
  double assembly_s = 0.0, solve_s = 0.0, residual = 0.0;
  std::optional<double> patch_error;   // patch tests
  std::optional<double> unscaled_ratio;  // with --thickness-factor: at factor 1
};

struct CaseResult {
  const ElementType *type = nullptr;
  std::string formulation;
  std::vector<MeshResult> meshes;
};

struct BenchmarkResult {
  const Benchmark *benchmark = nullptr;
  std::vector<CaseResult> cases;
};

struct Check {
  std::string text;
  bool holds;
};

// One number through a printf format, for the texts of the checks.
std::string fmt(const char *f, double v);

// A triangle type, whose targets are looser.
bool triangle(const ElementType &t);

struct Study {
  std::vector<BenchmarkResult> results;
  std::vector<Check> checks;
  double thickness_factor = 1.0;
  std::string solver;
};

// The last model solved and its solution, for --output.
struct Snapshot {
  Model model;
  std::vector<double> u;
  const TypeData *data = nullptr;
  std::string name;  // e.g. "scordelis-lo ebqu4 32 per side", for --output
};

// A model with its thickness times f and its loads times f^3.
void scale_thickness(Model &m, double f);

// The targets of a mesh result; appends to study.checks.
void check_mesh(Study &study, const Benchmark &b, const ElementType &type, const MeshResult &r);

}  // namespace shell
