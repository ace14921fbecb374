// Load steps and full Newton iterations on the total Lagrangian shells of
// nonlinear_element.hpp: after every iteration each nodal director turns
// by its rotation vector (Rodrigues) and the library's ebitri carries its
// axes V1, V2 onto the new director; at every rule point ebitri carries
// the lamina frame of the last converged step onto the current geometry,
// and a reversed or unreliable normal there cuts the step. A step that
// does not converge is halved, at most max_cuts times in a row.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "nonlinear_element.hpp"
#include "shell_system.hpp"

namespace shell {

struct NonlinearProblem {
  Model model;                   // mesh, material, supports (fixed dofs take no increment)
  std::vector<double> force;     // 3 per node at load factor 1, fixed in space
  std::vector<Vec3> moment;      // per node at load factor 1, fixed in space (or empty)
  std::vector<int> tip;          // nodes whose mean displacement is the tip's
  // Prescribed motion: the increments (kDofs per node, on the state's
  // axes) that take the fixed nodes of a state to their place at a load
  // factor (rigid motions); empty for none. The first iteration of a step
  // applies them with the linear response of the free nodes.
  std::function<std::vector<double>(double load_factor, const ShellState &)> motion;
};

struct NewtonSettings {
  int steps = 10;
  int max_iterations = 25;
  int max_cuts = 4;
  double tolerance = 1e-10;  // residual over the step's first residual
  std::string solver;        // empty: the build's default
};

struct StepRecord {
  double load_factor = 0.0;
  Vec3 tip{0, 0, 0};
  int iterations = 0;
  std::vector<double> residuals;  // relative, from the step's first
  double energy = 0.0;
};

struct NonlinearRun {
  std::vector<StepRecord> steps;
  int cuts = 0, iterations = 0;
  double assembly_s = 0.0, solve_s = 0.0;
  double volume = 0.0;  // of the reference shell
  ShellState state;
};

// A load step that cannot be completed (exit status 3): the message names
// the step and what stopped it (the element, for a frame).
struct NonlinearFailure {
  std::string what;
};

NonlinearRun solve_nonlinear(const NonlinearProblem &problem, const TypeData &data,
                             const NewtonSettings &settings);

// Turns every node's director by alpha V1 + beta V2 (q: kDofs per node,
// rotations at 3 and 4) and carries its axes onto the new director
// through ebitri; returns the first node whose director reversed, or -1.
long turn_directors(ShellState &state, const std::vector<double> &q);

// The element's nodes of a state, for element e of the model's block.
ElementNodes2 element_nodes(const Model &model, const ShellState &state, std::size_t e);

}  // namespace shell
