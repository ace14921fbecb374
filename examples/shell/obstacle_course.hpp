// The classical shell obstacle course (MacNeal and Harder, 1985;
// Belytschko et al., 1985) on embedded meshes whose every node lies on the
// exact surface, symmetric parts only: the Scordelis-Lo roof, the pinched
// cylinder with end diaphragms, the pinched hemisphere with an 18 degree
// hole, the twisted beam under its two tip loads, and the membrane and
// bending patch tests on the distorted five-element plate.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell_model.hpp"

namespace shell {

struct Benchmark {
  std::string name;       // e.g. "scordelis-lo"
  std::string quantity;   // what the value is
  double reference;
  bool patch = false;     // one mesh only; its interior must be exact
  // The model of one type at per_side elements per side.
  std::function<Model(const ElementType &, int per_side)> build;
  // Supports and loads only, on a model whose mesh and material are
  // given (a Gmsh surface): geometric rules by node position.
  std::function<void(Model &)> apply;
  // Patch tests: the exact field (kDofs per node), given the model's axes.
  std::function<std::vector<double>(const Model &)> exact;
};

const std::vector<Benchmark> &benchmarks();

// A surface over the parameter square with its exact unit normal.
struct Surface {
  std::function<Vec3(double a, double b)> point;   // (a, b) in [0, 1]^2
  std::function<Vec3(double a, double b)> normal;  // unit, along P_a x P_b
};

// A structured mesh of na x nb cells of the parameter square, every node
// placed on the exact surface: quadrilaterals, or each cell split into two
// triangles along its diagonal from (a0, b0) to (a1, b1).
void structured(Model &model, const ElementType &type, int na, int nb, const Surface &surface);
const Benchmark *find_benchmark(const std::string &name);

// The five surface types, in the order of the report.
std::vector<const ElementType *> shell_types();

// The measured value of a solved model: displacement of the measure node
// along the measure direction.
double measured_value(const Model &model, const std::vector<double> &u);

// Patch tests: the largest error at the interior nodes over the largest
// value of the field.
double patch_error(const Model &model, const std::vector<double> &u,
                   const std::vector<double> &exact);

}  // namespace shell
