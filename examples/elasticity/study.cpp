#include "study.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <utility>

#include "field_errors.hpp"
#include "loads.hpp"
#include "report.hpp"

namespace elasticity {
namespace {

using OnPhase = std::function<void(const std::string &)>;

std::string fixed(double v, int digits) {
  std::ostringstream s;
  s.setf(std::ios::fixed);
  s.precision(digits);
  s << v;
  return s.str();
}

bool is_pyramid(const ElementType &type) { return type.shape == host_common::Shape::pyramid; }

// The phases of one level, in solve_level's order.

// The stiffness of every element, summed into the system.
void assemble(const Problem &problem, LinearSystem &system, const OnPhase &progress) {
  progress("assembly");
  system.assemble(problem);
}

// The supports: their equations are left out (Problem::equation is -1
// there), and the free ones factored or preconditioned.
void leave_out_supports(LinearSystem &system, const OnPhase &progress) {
  progress(system.preparation());
  system.prepare();
}

}  // namespace

LevelLoads level_loads(const Problem &problem) {
  const Cylinder &cyl = problem.cylinder;
  std::vector<double> bore = pressure_load(problem, problem.bore, cyl.pressure);
  return {std::move(bore), end_cap(problem, cyl.cap_force())};
}

namespace {

// The displacements under one load: the bore's pressure, and with closed
// ends the end cap's forces too.
Solution solve_load(const Problem &problem, LinearSystem &system, const LevelLoads &loads, Load load,
                    const OnPhase &progress) {
  std::vector<double> f = loads.bore;
  if (load == Load::closed)
    for (std::size_t d = 0; d < f.size(); ++d) f[d] += loads.cap.forces[d];
  progress(std::string("solve (") + load_name(load) + ")");
  return system.solve(problem, f);
}

}  // namespace

LevelResult level_errors(const Problem &problem, int level, const LinearSystem &system, const Solution &s,
                         const LevelLoads &loads, Load load) {
  const Cylinder &cyl = problem.cylinder;
  const ExactField exact(cyl, problem.material, load);
  LevelResult r;
  r.level = level;
  r.elements = problem.elements();
  r.dofs = problem.free_dofs;
  const FieldErrors e = field_errors(problem, s.u, exact);
  r.l2_error = e.l2;
  r.energy_error = e.energy;
  r.u_inner = radial_at_bore(problem, s.u);
  r.u_inner_exact = exact.radial(cyl.inner);
  r.assembly_s = system.assembly_seconds;
  r.solve_s = system.setup_seconds + s.seconds;
  r.iterations = s.iterations;
  r.spread = system.spread(s);
  if (r.spread) {
    // The coupling's nodes a rank holds, and of them those it owns (each
    // node of the whole coupling owned once).
    const std::vector<int> &held = loads.cap.coupling.nodes;
    const double owned = static_cast<double>(std::count_if(held.begin(), held.end(), [&](int n) {
      return n >= 0 && static_cast<std::size_t>(n) < problem.part.owned;
    }));
    const std::vector<double> counts = problem.part.all({static_cast<double>(held.size()), owned});
    for (std::size_t k = 0; k + 1 < counts.size(); k += 2) {
      r.spread->coupling_nodes_max = std::max(r.spread->coupling_nodes_max, counts[k]);
      r.spread->coupling_nodes_total += counts[k + 1];
    }
  }
  if (load == Load::closed) {
    r.reference_uz = problem.part.total(reference_motion(loads.cap.coupling, s.u, 2));
    r.reference_uz_exact = exact.axial(loads.cap.coupling.reference[2]);
    r.coupling_difference = loads.cap.coupling_difference;
    r.equal_weight_difference = loads.cap.equal_weight_difference;
  }
  return r;
}

std::pair<double, double> expected_orders(const ElementType &type) {
  return type.order == 1 ? std::pair{2.0, 1.0} : std::pair{3.0, 2.0};
}

std::array<std::vector<double>, 2> solve_level(const Problem &problem, int level, LinearSystem &system, CaseResult &open,
                 CaseResult &closed, const std::function<void(const std::string &)> &progress) {
  assemble(problem, system, progress);
  leave_out_supports(system, progress);
  const LevelLoads loads = level_loads(problem);
  std::array<std::vector<double>, 2> out;
  for (CaseResult *c : {&open, &closed}) {
    const Solution s = solve_load(problem, system, loads, c->load, progress);
    c->levels.push_back(level_errors(problem, level, system, s, loads, c->load));
    out[c->load == Load::closed ? 1 : 0] = s.u;
  }
  progress("");
  return out;
}

void add_orders(Study &study) {
  for (CaseResult &c : study.cases) {
    const std::size_t n = c.levels.size();
    if (n < 2) continue;
    const LevelResult &a = c.levels[n - 2], &b = c.levels[n - 1];
    // The mesh size from the element count, h ~ n^(-1/3): a level step of
    // the embedded meshes (8 times the elements) halves it; Gmsh's meshes
    // do not follow the requested size exactly.
    const double steps = std::log2(static_cast<double>(b.elements) / static_cast<double>(a.elements)) / 3.0;
    if (!(steps > 0.0)) continue;
    c.l2_order = std::log2(a.l2_error / b.l2_error) / steps;
    c.energy_order = std::log2(a.energy_error / b.energy_error) / steps;
  }
}

void add_checks(Study &study) {
  // Every check of the displacements holds only where the level's errors
  // are finite and below kLargestError of the exact field's norms: a zero
  // or doubled field has errors of 1 and more, which relative comparisons
  // alone (an error at most another) would let pass.
  const auto bounded = [](double error) { return error >= 0.0 && error <= kLargestError; };
  const std::string bound = scientific(kLargestError, 2);
  for (const CaseResult &c : study.cases) {
    if (c.levels.empty()) continue;
    const std::string name = std::string(c.type->name) + " (" + load_name(c.load) + ", " + c.source + ")";
    const auto [p2, pe] = expected_orders(*c.type);
    const LevelResult &last = c.levels.back();
    const bool small = bounded(last.l2_error) && bounded(last.energy_error);
    study.checks.push_back({name + ": errors L2 " + scientific(last.l2_error, 2) + " and energy " +
                                scientific(last.energy_error, 2) + " finite and at most " + bound +
                                " of the exact field's norms",
                            small});
    // Orders are checked on the embedded meshes from levels 2 and 3 on:
    // level 1 has a single cell through the height and is not yet in the
    // asymptotic range. Within a quarter of an order below the expected
    // rate; rates above it are fine.
    const bool asymptotic = c.source == "embedded" && c.levels.size() >= 2 &&
                            c.levels[c.levels.size() - 2].level >= 2;
    if (!is_pyramid(*c.type) && asymptotic && c.l2_order && c.energy_order) {
      const LevelResult &before = c.levels[c.levels.size() - 2];
      const bool both = small && bounded(before.l2_error) && bounded(before.energy_error);
      study.checks.push_back({name + ": L2 error " + scientific(last.l2_error, 2) + " falls at order " +
                                  fixed(*c.l2_order, 2) + " (expected " + fixed(p2, 0) + ")",
                              both && *c.l2_order >= p2 - 0.25});
      study.checks.push_back({name + ": energy error " + scientific(last.energy_error, 2) +
                                  " falls at order " + fixed(*c.energy_order, 2) + " (expected " +
                                  fixed(pe, 0) + ")",
                              both && *c.energy_order >= pe - 0.25});
    }
    if (!is_pyramid(*c.type) && std::isfinite(last.u_inner_exact) && last.u_inner_exact != 0.0) {
      // A nodal value converges at least as fast as the energy norm: its
      // error stays below the energy error of the level.
      const double err = std::fabs(last.u_inner - last.u_inner_exact) / std::fabs(last.u_inner_exact);
      study.checks.push_back({name + ": bore displacement " + scientific(last.u_inner, 2) + " against " +
                                  scientific(last.u_inner_exact, 2) + " (relative error " + scientific(err, 2) +
                                  ", at most the energy error " + scientific(last.energy_error, 2) +
                                  ", itself at most " + bound + ")",
                              small && err <= last.energy_error});
    }
    if (c.load == Load::closed && last.reference_uz) {
      const double err = std::fabs(*last.reference_uz - *last.reference_uz_exact) /
                         std::fabs(*last.reference_uz_exact);
      if (!is_pyramid(*c.type))
        study.checks.push_back({name + ": end cap's reference point moves " + scientific(*last.reference_uz, 2) +
                                    " against " + scientific(*last.reference_uz_exact, 2) + " (relative error " +
                                    scientific(err, 2) + ", at most the energy error, itself at most " + bound +
                                    ")",
                                small && err <= last.energy_error});
      // A check of the load, not of the displacements.
      study.checks.push_back({name + ": coupling forces equal the consistent load of a uniform "
                                     "traction (largest difference " + scientific(*last.coupling_difference, 2) + ")",
                              *last.coupling_difference <= 1e-12});
    }
  }
}

}  // namespace elasticity
