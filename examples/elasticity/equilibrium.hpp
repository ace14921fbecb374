// What holds for any solved problem: the internal forces of the elements
// balance the loads on the free equations, and the reactions at the
// supports together with the applied loads are in equilibrium, in force
// and in moment.
#pragma once

#include <array>
#include <vector>

#include "model_problem.hpp"

namespace elasticity {

struct Balance {
  std::vector<double> reactions;  // 3 per node: internal force minus load at the supports
  std::array<double, 3> applied_force{}, applied_moment{};   // about `centre`
  std::array<double, 3> reaction_force{}, reaction_moment{};
  std::array<double, 3> centre{};
  // |reactions + loads| over the sum of the nodal forces' magnitudes (times
  // the model's size for the moment).
  double force_imbalance = 0.0, moment_imbalance = 0.0;
  // The largest |K u - f| on the free equations over the largest
  // |K| |u| + |f| (a backward error: rounding makes it a small multiple of
  // the machine epsilon, whatever the condition of K).
  double residual = 0.0;
  // |f . u - u . K u| over |u| . (|K| |u|), on the same scale.
  double energy_difference = 0.0;
  double work = 0.0;            // f . u
  double element_energy = 0.0;  // u . K u, element by element
};

// The elements' internal forces K u through the library (as assembled),
// and beside them |K| |u|, the size of what each sum adds up.
struct InternalForces {
  std::vector<double> forces, magnitudes;
};
InternalForces internal_forces(const Problem &problem, const std::vector<double> &u);

// On a part (collective): this rank's reactions, the ghosts' included;
// everything else over the whole model.
Balance balance(const ModelProblem &model, const std::vector<double> &u);

// Each value the lowest over the ranks, on every rank (unchanged for one
// process): negated, the highest.
void lowest_over_ranks(const Partition &part, std::vector<double> &values);

}  // namespace elasticity
