// A model's problem solved at its levels of uniform refinement: per level
// the sizes, the energy, the equilibrium of reactions and loads, the
// reference points' motions; between levels the energy's convergence and
// its observed order; and the checks that hold for any problem.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "equilibrium.hpp"
#include "linear_system.hpp"
#include "model_problem.hpp"
#include "study.hpp"

namespace elasticity {

struct CouplingResult {
  std::string surface, point;
  std::array<double, 6> motion{};  // translations, rotations of the reference point
  double resultant_difference = 0.0;
};

struct ModelLevel {
  int level = 1;
  std::vector<std::pair<std::string, std::size_t>> types;  // elements per type
  std::size_t elements = 0, nodes = 0, dofs = 0, inverted = 0;
  int order = 1;  // the highest element order present
  double work = 0.0, element_energy = 0.0;
  std::array<double, 3> applied_force{}, applied_moment{}, reaction_force{}, reaction_moment{};
  std::array<double, 3> centre{};
  double force_imbalance = 0.0, moment_imbalance = 0.0, residual = 0.0, energy_difference = 0.0;
  double largest_displacement = 0.0, largest_von_mises = 0.0;
  std::vector<CouplingResult> couplings;
  double assembly_s = 0.0, solve_s = 0.0;
  int iterations = 0;
  std::optional<Spread> spread;  // under PETSc
};

struct ModelStudy {
  std::string model, problem_file, solver;
  std::vector<GroupUse> groups;
  std::vector<ModelLevel> levels;
  // From the last three levels: the energy norm of the error falls as h^p,
  // p = log2((E2 - E1) / (E3 - E2)) / 2 for a halving of h per level.
  std::optional<double> energy_order;
  std::optional<double> energy_extrapolated;
  std::vector<Check> checks;
};

// Relative bounds of the checks that hold for any problem.
constexpr double kEquilibriumBound = 1e-10;

// One level: assembly, supports, solve, balance. Fills `level` and returns
// the displacements.
std::vector<double> solve_model_level(const ModelProblem &model, LinearSystem &system,
                                      ModelLevel &level,
                                      const std::function<void(const std::string &)> &progress);

// Von Mises stress of each element (mean stress over its rule points), in
// block order.
std::vector<double> von_mises(const Problem &problem, const std::vector<double> &u);

void add_model_orders(ModelStudy &study);
void add_model_checks(ModelStudy &study);

void print_model_table(std::ostream &out, const ModelStudy &study);
void print_model_json(std::ostream &out, const ModelStudy &study);

}  // namespace elasticity
