/*
 * Solves one level of a model and turns the outcome into figures, verdicts and reports.
 * solve_model_level fills a ModelLevel from the assembled system, its solution and the balance of
 * forces, and returns the displacements in global axes. Once the levels are gathered in a
 * ModelStudy, add_model_orders estimates the convergence of the energy from the last three, and
 * add_model_checks, which reads that estimate, must follow it. The two print functions only read
 * the finished study: one as a table for people, one as JSON.
 */
#include "model_study.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "field_errors.hpp"
#include "input_error.hpp"
#include "json_string.hpp"
#include "report.hpp"

namespace elasticity {
namespace {

std::string vector_json(const std::array<double, 3> &v) {
  return "[" + json_number(v[0]) + ", " + json_number(v[1]) + ", " + json_number(v[2]) + "]";
}

}  // namespace

// One value per element, in the order of element_stresses: the normal stresses enter by their
// differences, the shears with weight 3. Uniaxial tension of 100 gives differences 100, 0 and
// -100, so sqrt(0.5 * 20000) = 100; equal normal stresses without shear give 0.
std::vector<double> von_mises(const Problem &problem, const std::vector<double> &u) {
  std::vector<double> out;
  for (const std::array<double, 6> &s : element_stresses(problem, u)) {
    const double a = s[0] - s[1], b = s[1] - s[2], c = s[2] - s[0];
    out.push_back(std::sqrt(0.5 * (a * a + b * b + c * c) +
                            3.0 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5])));
  }
  return out;
}

// The order of the steps is fixed: assembly must precede the test for inverted elements,
// preparation the solve, and the return to global axes everything that reads the displacements
// afterwards. `level.level` must be set by the caller, as the error message uses it.
std::vector<double> solve_model_level(const ModelProblem &model, LinearSystem &system,
                                      ModelLevel &level,
                                      const std::function<void(const std::string &)> &progress) {
  const Problem &p = model.problem;
  const Partition &part = p.part;
  // Sizes of the whole model (on a part, summed over the ranks: every rank
  // has every block, empty or not).
  level.nodes = part.distributed() ? part.nodes : p.mesh.node_count();
  level.dofs = part.distributed() ? p.free_dofs : static_cast<std::size_t>(p.equations);
  // Counts travel as doubles because they are summed over the ranks in one call; a double holds
  // integers exactly up to 2^53. Entry k belongs to block k on every rank, so the blocks must
  // stand in the same order everywhere.
  std::vector<double> sizes;
  for (const ElementBlock &b : p.mesh.blocks) sizes.push_back(static_cast<double>(b.size()));
  if (part.distributed()) part.sum_over_ranks(sizes.data(), sizes.size());
  for (std::size_t k = 0; k < p.mesh.blocks.size(); ++k) {
    const ElementBlock &b = p.mesh.blocks[k];
    const std::size_t count = static_cast<std::size_t>(sizes[k]);
    level.elements += count;
    level.order = std::max(level.order, b.type->order);
    // Blocks are split by material as well as by type, so those of one type are merged under its
    // name: two blocks of 300 and 200 such elements become one entry of 500.
    auto at = std::find_if(level.types.begin(), level.types.end(),
                           [&](const auto &t) { return t.first == b.type->name; });
    if (at == level.types.end())
      level.types.emplace_back(b.type->name, count);
    else
      at->second += count;
  }
  progress("assembly");
  system.assemble(p);
  level.inverted = system.inverted;
  // Their stiffness is no stiffness: the factorisation would fail on it.
  if (level.inverted > 0)
    throw host_common::InputError("the mesh of level " + std::to_string(level.level) + " has " +
                                  std::to_string(level.inverted) +
                                  " elements with a non-positive Jacobian determinant");
  progress(system.preparation());
  system.prepare();
  progress("solve");
  // Loads into the nodes' own bases and the displacements back.
  std::vector<double> load = model.load;
  // Done on a copy, because balance below takes the model again and needs its loads in global
  // axes.
  p.bases.to_local(load);
  Solution s = system.solve(p, load);
  // From here on `s.u` is in global axes, as the balance, the stresses, the couplings' motions and
  // the caller's output expect.
  p.bases.to_global(s.u);
  progress("equilibrium");
  const Balance bal = balance(model, s.u);
  level.work = bal.work;
  level.element_energy = bal.element_energy;
  level.applied_force = bal.applied_force;
  level.applied_moment = bal.applied_moment;
  level.reaction_force = bal.reaction_force;
  level.reaction_moment = bal.reaction_moment;
  level.centre = bal.centre;
  level.force_imbalance = bal.force_imbalance;
  level.moment_imbalance = bal.moment_imbalance;
  level.residual = bal.residual;
  level.energy_difference = bal.energy_difference;
  // The largest length of a nodal displacement, not the largest component: a node moved by (3, 4,
  // 0) counts as 5.
  for (std::size_t n = 0; n < p.mesh.node_count(); ++n)
    level.largest_displacement =
        std::max(level.largest_displacement,
                 std::sqrt(s.u[3 * n] * s.u[3 * n] + s.u[3 * n + 1] * s.u[3 * n + 1] +
                           s.u[3 * n + 2] * s.u[3 * n + 2]));
  for (double v : von_mises(p, s.u)) level.largest_von_mises = std::max(level.largest_von_mises, v);
  // The reduction yields the lowest value, so the maxima go in negated and come out negated again:
  // ranks with 2 and 5 send -2 and -5, the lowest is -5, and the result is 5.
  std::vector<double> largest{-level.largest_displacement, -level.largest_von_mises};
  lowest_over_ranks(part, largest);
  level.largest_displacement = -largest[0];
  level.largest_von_mises = -largest[1];
  for (const CouplingLoad &c : model.couplings) {
    CouplingResult r{c.surface, c.point, {}, c.resultant_difference};
    // Components 0 to 2 are the reference point's translation and 3 to 5 its rotation, the split
    // both reports print.
    for (int k = 0; k < 6; ++k) r.motion[static_cast<std::size_t>(k)] = reference_motion(c.coupling, s.u, k);
    // On a part, each rank's share of the motions.
    if (part.distributed()) part.sum_over_ranks(r.motion.data(), 6);
    level.couplings.push_back(r);
  }
  level.assembly_s = system.assembly_seconds;
  // The time of the solve includes the system's setup, so a factorisation done in advance is not
  // lost from the table.
  level.solve_s = system.setup_seconds + s.seconds;
  level.iterations = s.iterations;
  level.spread = system.spread(s);
  progress("");
  return s.u;
}

// Each uniform refinement halves the element size, and the energy's error falls as the square of
// the energy norm's, hence the factor 0.5. Works of 1.00, 1.16 and 1.17 change by 0.16 and then
// 0.01: the ratio is 16, the order 0.5 * log2(16) = 2, and the extrapolated energy 1.17 + 0.01 /
// 15, about 1.1707.
void add_model_orders(ModelStudy &study) {
  const std::size_t n = study.levels.size();
  if (n < 3) return;
  const double e1 = study.levels[n - 3].work, e2 = study.levels[n - 2].work,
               e3 = study.levels[n - 1].work;
  const double ratio = (e2 - e1) / (e3 - e2);
  // Energies that swing back and forth give a negative ratio, and two equal last energies an
  // infinite or undefined one. Written as !(ratio > 0.0), the test catches NaN too; both results
  // then stay unset.
  if (!(ratio > 0.0) || !std::isfinite(ratio)) return;
  study.energy_order = 0.5 * std::log2(ratio);
  study.energy_extrapolated = e3 + (e3 - e2) / (ratio - 1.0);
}

// Appends to the study's checks, so a second call would list them twice. A NaN in a measured
// quantity fails its check, because comparisons with NaN are false.
void add_model_checks(ModelStudy &study) {
  for (const ModelLevel &l : study.levels) {
    const std::string at = "level " + std::to_string(l.level) + ": ";
    study.checks.push_back({at + "reactions and loads in equilibrium (force " +
                                scientific(l.force_imbalance, 3) + ", moment " + scientific(l.moment_imbalance, 3) +
                                ", at most " + scientific(kEquilibriumBound, 3) + ")",
                            l.force_imbalance <= kEquilibriumBound &&
                                l.moment_imbalance <= kEquilibriumBound});
    study.checks.push_back({at + "the elements' forces balance the loads on the free equations "
                                 "(residual " + scientific(l.residual, 3) + ")",
                            l.residual <= kEquilibriumBound});
    // Work of zero fails as well, so a model on which no load does work does not pass.
    study.checks.push_back({at + "the loads' work " + scientific(l.work, 3) +
                                " is positive and equals the strain energy u.Ku (difference " +
                                scientific(l.energy_difference, 3) + ")",
                            l.work > 0.0 && l.energy_difference <= kEquilibriumBound});
    if (l.inverted > 0)
      study.checks.push_back({at + std::to_string(l.inverted) +
                                  " elements with a non-positive Jacobian determinant",
                              false});
    for (const CouplingResult &c : l.couplings)
      study.checks.push_back({at + "coupling of '" + c.surface + "' to '" + c.point +
                                  "' resolves to the force and moment there (difference " +
                                  scientific(c.resultant_difference, 3) + ")",
                              c.resultant_difference <= kEquilibriumBound});
  }
  const std::size_t n = study.levels.size();
  if (n >= 3) {
    // Both conditions are needed. Works of 1.0, 1.2 and 1.1 change by 0.2 and then 0.1, which is
    // falling, but their ratio of -2 leaves the order unset and the check fails.
    const double d1 = std::fabs(study.levels[n - 2].work - study.levels[n - 3].work);
    const double d2 = std::fabs(study.levels[n - 1].work - study.levels[n - 2].work);
    study.checks.push_back(
        {"the energy converges under refinement: its change falls from " + scientific(d1, 3) + " to " +
             scientific(d2, 3) +
             (study.energy_order ? " (observed order " + scientific(*study.energy_order, 3) + " in the energy norm)"
                                 : std::string()),
         d2 < d1 && study.energy_order.has_value()});
  }
}

void print_model_table(std::ostream &out, const ModelStudy &study) {
  out << "Model " << study.model;
  if (!study.problem_file.empty()) out << " with problem file " << study.problem_file;
  out << "; solver " << study.solver << "\n\nPhysical groups\n";
  for (const GroupUse &g : study.groups) {
    char line[512];
    // Padded columns keep the rows aligned. A group without conditions of its own is shown as a
    // reference point.
    std::snprintf(line, sizeof line, "  %-8s %-24s %8zu  %s\n", host_common::dimension_name(g.dim),
                  ("'" + g.name + "'").c_str(), g.items,
                  g.conditions.empty() ? "(reference point)" : g.conditions.c_str());
    out << line;
  }
  out << "\nlvl  elements     nodes      dofs  order   energy f.u          max |u|      max von Mises"
         "  assembly s   solve s  iter\n";
  for (const ModelLevel &l : study.levels) {
    char line[256];
    std::snprintf(line, sizeof line, "%3d %9zu %9zu %9zu %6d   %.12e %12.5e %12.5e %11.3f %9.3f %5d\n",
                  l.level, l.elements, l.nodes, l.dofs, l.order, l.work, l.largest_displacement,
                  l.largest_von_mises, l.assembly_s, l.solve_s, l.iterations);
    out << line;
    out << "    types:";
    for (const auto &[name, count] : l.types) out << " " << name << " " << count;
    out << "\n";
  }
  // add_model_orders sets the order and the extrapolated energy together, so testing the first
  // allows both to be read. The expected order is the highest element order in the finest level.
  if (study.energy_order) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "\nEnergy norm of the error falls at order %.3f (from the last three levels; "
                  "%d expected for a smooth solution); extrapolated energy %.12e\n",
                  *study.energy_order, study.levels.back().order, *study.energy_extrapolated);
    out << line;
  }
  // The study must hold at least one level, since back() on an empty vector is undefined.
  const ModelLevel &l = study.levels.back();
  char line[512];
  out << "\nFinest level: applied loads and reactions (moments about the centre of the bounding "
         "box)\n";
  std::snprintf(line, sizeof line,
                "  applied force   %13.6e %13.6e %13.6e   moment %13.6e %13.6e %13.6e\n"
                "  reactions       %13.6e %13.6e %13.6e   moment %13.6e %13.6e %13.6e\n",
                l.applied_force[0], l.applied_force[1], l.applied_force[2], l.applied_moment[0],
                l.applied_moment[1], l.applied_moment[2], l.reaction_force[0], l.reaction_force[1],
                l.reaction_force[2], l.reaction_moment[0], l.reaction_moment[1],
                l.reaction_moment[2]);
  out << line;
  for (const CouplingResult &c : l.couplings) {
    std::snprintf(line, sizeof line,
                  "  reference point '%s' (coupling of '%s'): translation %.6e %.6e %.6e, "
                  "rotation %.6e %.6e %.6e\n",
                  c.point.c_str(), c.surface.c_str(), c.motion[0], c.motion[1], c.motion[2],
                  c.motion[3], c.motion[4], c.motion[5]);
    out << line;
  }
  print_checks(out, study.checks);
}

// Writes the keys by hand, with strings passed through json_string so that quotes and backslashes
// in names or paths keep the document valid. Lists put the comma before each entry but the first.
void print_model_json(std::ostream &out, const ModelStudy &study) {
  using host_common::json_string;
  out << "{\n  \"model\": " << json_string(study.model)
      << ",\n  \"problem_file\": " << json_string(study.problem_file)
      << ",\n  \"solver\": " << json_string(study.solver) << ",\n  \"groups\": [";
  for (std::size_t i = 0; i < study.groups.size(); ++i) {
    const GroupUse &g = study.groups[i];
    out << (i ? "," : "") << "\n    {\"name\": " << json_string(g.name)
        << ", \"dim\": " << g.dim << ", \"conditions\": " << json_string(g.conditions)
        << ", \"items\": " << g.items << "}";
  }
  out << "\n  ],\n  \"levels\": [";
  for (std::size_t i = 0; i < study.levels.size(); ++i) {
    const ModelLevel &l = study.levels[i];
    out << (i ? "," : "") << "\n    {\"level\": " << l.level << ", \"elements\": " << l.elements
        << ", \"nodes\": " << l.nodes << ", \"dofs\": " << l.dofs << ", \"order\": " << l.order
        << ", \"types\": {";
    // Type names are keys of one object, which is why they must be unique; solve_model_level sees
    // to that by merging blocks.
    for (std::size_t k = 0; k < l.types.size(); ++k)
      out << (k ? ", " : "") << json_string(l.types[k].first) << ": " << l.types[k].second;
    out << "},\n     \"energy\": " << json_number(l.work)
        << ", \"strain_energy\": " << json_number(l.element_energy)
        << ", \"largest_displacement\": " << json_number(l.largest_displacement)
        << ", \"largest_von_mises\": " << json_number(l.largest_von_mises)
        << ",\n     \"applied_force\": " << vector_json(l.applied_force)
        << ", \"applied_moment\": " << vector_json(l.applied_moment)
        << ",\n     \"reaction_force\": " << vector_json(l.reaction_force)
        << ", \"reaction_moment\": " << vector_json(l.reaction_moment)
        << ", \"moment_centre\": " << vector_json(l.centre)
        << ",\n     \"force_imbalance\": " << json_number(l.force_imbalance)
        << ", \"moment_imbalance\": " << json_number(l.moment_imbalance)
        << ", \"residual\": " << json_number(l.residual)
        << ", \"energy_difference\": " << json_number(l.energy_difference) << ",\n     \"couplings\": [";
    for (std::size_t k = 0; k < l.couplings.size(); ++k) {
      const CouplingResult &c = l.couplings[k];
      out << (k ? ", " : "") << "{\"surface\": " << json_string(c.surface)
          << ", \"point\": " << json_string(c.point) << ", \"translation\": "
          << vector_json({c.motion[0], c.motion[1], c.motion[2]}) << ", \"rotation\": "
          << vector_json({c.motion[3], c.motion[4], c.motion[5]})
          << ", \"resultant_difference\": " << json_number(c.resultant_difference) << "}";
    }
    out << "],\n     \"assembly_s\": " << json_number(l.assembly_s) << ", \"solve_s\": " << json_number(l.solve_s)
        << ", \"iterations\": " << l.iterations;
    // The key is left out altogether when the solver gave no spread over the ranks.
    if (l.spread) out << ", \"ranks\": " << spread_json(*l.spread);
    out << "}";
  }
  // Both keys are written in every case, with NAN passed on when fewer than three levels or an
  // unusable ratio left no estimate.
  out << "\n  ],\n  \"energy_order\": " << json_number(study.energy_order.value_or(NAN))
      << ",\n  \"energy_extrapolated\": " << json_number(study.energy_extrapolated.value_or(NAN))
      << ",\n";
  // The object is still open here, after a trailing comma, so the checks have to follow as its
  // last part.
  print_checks_json(out, study.checks);
}

}  // namespace elasticity
