// The large-rotation problems of the shell host and their checks: the
// cantilever rolled into a full circle by an end moment (exact tip
// position), the cantilever under a tip force fixed in direction (the
// inextensible elastica), and rigid turns of the roof and hemisphere
// meshes (zero strain energy, the rigid position).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "course_study.hpp"
#include "nonlinear_solver.hpp"

namespace shell {

struct NonlinearBenchmark {
  std::string name;
  std::string reference;
  int default_steps;
};
const std::vector<NonlinearBenchmark> &nonlinear_benchmarks();
const NonlinearBenchmark *find_nonlinear_benchmark(const std::string &name);

// The problem of a benchmark on a type; for the rigid turns, the motion
// (axis 0 .. 2, angle in degrees).
NonlinearProblem rolled_cantilever(const ElementType &type);
NonlinearProblem tip_force_cantilever(const ElementType &type, double load_scale = 1.0);
NonlinearProblem rigid_turn(const ElementType &type, bool hemisphere, int axis, double degrees);

// Tip displacement (u along the strip, w normal to it) of the inextensible
// elastica of a cantilever of length L under a tip force normal to it,
// fixed in direction, at k = P L^2 / EI (shooting, fourth-order
// Runge-Kutta).
void elastica_tip(double k, double length, double &u, double &w);

struct NonlinearCase {
  const ElementType *type = nullptr;
  std::string formulation, motion;  // motion: "about x by 90" for the rigid turns
  std::size_t elements = 0, dofs = 0;
  NonlinearRun run;
  std::vector<Vec3> reference;  // per step: exact or reference tip (u, v, w)
  double energy_reference = 0.0;  // rigid turns: E V / 2
  double rigid_error = 0.0;       // rigid turns: largest |x - R X| over the size
  std::string failure;            // a load step that could not be completed
};

struct NonlinearResult {
  const NonlinearBenchmark *benchmark = nullptr;
  std::vector<NonlinearCase> cases;
};

struct NonlinearStudy {
  std::vector<NonlinearResult> results;
  std::vector<Check> checks;
  std::vector<std::string> failures;  // "rolled-cantilever ebtr6: load step 17 ..."
};

// Runs the benchmarks (empty: all) on the types. A case whose load step
// fails keeps the steps it completed and its failure, and the others run
// on; BadInput passes through.
NonlinearStudy run_nonlinear(const std::vector<std::string> &names,
                             const std::vector<TypeData> &types, const NewtonSettings &settings,
                             bool steps_given);

void print_nonlinear_table(std::ostream &out, const NonlinearStudy &study);
void print_nonlinear_json(std::ostream &out, const NonlinearStudy &study);

}  // namespace shell
