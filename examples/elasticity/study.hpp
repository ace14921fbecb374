// The convergence study: every solid type at every level, both load cases,
// errors against the exact field, the observed orders and the checks.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lame.hpp"
#include "linear_system.hpp"
#include "loads.hpp"
#include "sector_problem.hpp"

namespace elasticity {

struct LevelResult {
  int level = 0;
  std::size_t elements = 0, dofs = 0;
  double l2_error = 0.0, energy_error = 0.0;
  double u_inner = 0.0, u_inner_exact = 0.0;  // NaN where not on the mesh
  double assembly_s = 0.0, solve_s = 0.0;
  int iterations = 0;
  std::optional<Spread> spread;  // under PETSc
  // Closed ends: the reference point's axial displacement and its exact
  // value (1 - 2 nu) A h / E; how far the coupling's nodal forces are from
  // the consistent load of a uniform traction on the top (largest
  // difference over the largest consistent force), with the face's weights
  // and with equal weights (ebcstd).
  std::optional<double> reference_uz, reference_uz_exact;
  std::optional<double> coupling_difference, equal_weight_difference;
};

struct CaseResult {
  Load load = Load::open;
  const ElementType *type = nullptr;
  std::string source;  // "embedded" or the mesh's name
  std::vector<LevelResult> levels;
  // Between the last two levels.
  std::optional<double> l2_order, energy_order;
};

struct Check {
  std::string what;
  bool ok = true;
};

struct Study {
  Material material;
  Cylinder cylinder;
  std::string solver;  // "cholmod", "eigen" or "petsc"
  std::vector<CaseResult> cases;
  std::vector<Check> checks;
};

// The largest error (L2 and energy, relative to the exact field's norms) a
// level may have on any mesh: the coarsest embedded level has 0.34 (ebwe6
// at level 1), a zero field 1 and a doubled one about 1.
constexpr double kLargestError = 0.5;

// Both loads' parts of a level: the pressure on the bore and the end cap.
struct LevelLoads {
  std::vector<double> bore;
  EndCap cap;
};
LevelLoads level_loads(const Problem &problem);

// What the checks judge of displacements s.u under one load: the errors
// against the exact field, the bore's and the reference point's motion,
// with the level's size and timings.
LevelResult level_errors(const Problem &problem, int level, const LinearSystem &system,
                         const Solution &s, const LevelLoads &loads, Load load);

// One problem solved for both loads; appends the level to the two cases
// and returns the displacements (open, closed). progress(name) is called
// before each phase, and with an empty name at the end.
std::array<std::vector<double>, 2> solve_level(const Problem &problem, int level, LinearSystem &system, CaseResult &open,
                 CaseResult &closed, const std::function<void(const std::string &)> &progress);

// Orders between the last two levels of every case with two or more.
void add_orders(Study &study);
// The host's checks: per case the errors finite and at most kLargestError;
// the expected orders for every type but the pyramids, the bore
// displacement within what the order gives, the end cap's reference point
// (each holding only with errors so bounded), and the coupling equal to
// the consistent load.
void add_checks(Study &study);

// The expected orders (L2, energy) of a type.
std::pair<double, double> expected_orders(const ElementType &type);

}  // namespace elasticity
