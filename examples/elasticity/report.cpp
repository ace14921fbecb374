/*
 * Writes a finished study to a stream, either as fixed-width tables for reading or as one JSON
 * object for programs. Both printers only read the study. They walk its cases and each case's
 * levels, and leave out, dash or null whatever a level or case does not have. The table rows are
 * formatted in local buffers, so the stream's own number format touches only the headings and the
 * counts. The JSON object is opened in print_json and closed in print_checks_json, so the checks
 * have to come last.
 */
#include "report.hpp"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "json_string.hpp"

namespace elasticity {
namespace {

// The format must hold exactly one conversion, for a double. Text beyond 63 characters is cut, not
// overrun.
std::string format(const char *f, double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, f, v);
  return buffer;
}

using host_common::json_string;

// An order of 1.987 prints as 1.99, and a missing one as a dash, so the column stays filled.
std::string order_text(const std::optional<double> &o) {
  return o ? format("%.2f", *o) : std::string("-");
}

}  // namespace

void print_table(std::ostream &out, const Study &study) {
  const Cylinder &c = study.cylinder;
  out << "Thick-walled cylinder sector under internal pressure: radii " << c.inner << " to "
      << c.outer << ", height " << c.height << ", p = " << c.pressure << ", E = " << study.material.E
      << ", nu = " << study.material.nu << "; solver " << study.solver << "\n";
  // Each load case filters the whole list, so the cases may be stored in any order. The heading
  // appears even when no case has that load.
  for (Load load : {Load::open, Load::closed}) {
    out << "\nLoad case \"" << load_name(load) << "\" ("
        << (load == Load::open ? "open ends, no axial stress"
                               : "closed ends: end-cap force through the averaging constraint")
        << ")\n";
    out << "type     lvl  elements      dofs    L2 error  energy err   u_r(a,45,h/2)       exact"
           "  assembly s   solve s  iter\n";
    for (const CaseResult &r : study.cases) {
      if (r.load != load) continue;
      for (const LevelResult &l : r.levels) {
        char line[256];
        // The widths here and those in the heading are written separately, so a changed column
        // needs both edited.
        std::snprintf(line, sizeof line,
                      "%-8s %3d %9zu %9zu %11.3e %11.3e %15.8e %11.8e %11.3f %9.3f %5d\n",
                      r.type->name, l.level, l.elements, l.dofs, l.l2_error, l.energy_error,
                      l.u_inner, l.u_inner_exact, l.assembly_s, l.solve_s, l.iterations);
        out << line;
      }
      // A mesh that is not the embedded one gets its source on a line of its own, once under all
      // its levels.
      if (r.source != "embedded") out << "         (" << r.source << ")\n";
    }
  }
  // The heading comes before the rows, so a first pass finds out whether any level has rank
  // figures; without one the whole table is left out.
  bool spread = false;
  for (const CaseResult &r : study.cases)
    for (const LevelResult &l : r.levels) spread = spread || l.spread.has_value();
  if (spread) {
    out << "\nRanks (largest / mean per rank; dofs are the rank's rows, ghosts the nodes it holds\n"
           "but another rank owns; setup is the preconditioner's, solve this load's)\n"
           "type     lvl load   ranks  elements max/mean      dofs max/mean  ghosts max/mean"
           "  setup s  solve s  iter  peak MB max/mean\n";
    for (const CaseResult &r : study.cases)
      for (const LevelResult &l : r.levels) {
        if (!l.spread) continue;
        const Spread &s = *l.spread;
        char line[256];
        // Elements and dofs show the largest count and its ratio to the mean: 1200 against a mean
        // of 1000 prints 1200 and 1.200, and 1.000 is an even split. Ghosts and memory show the
        // mean itself; a ratio for ghosts would divide by zero where no rank holds any.
        std::snprintf(line, sizeof line,
                      "%-8s %3d %-6s %5d %10.0f %6.3f %10.0f %6.3f %8.0f %6.0f %8.3f %8.3f %5d %8.0f %6.0f\n",
                      r.type->name, l.level, load_name(r.load), s.ranks, s.elements_max,
                      s.elements_max / s.elements_mean, s.dofs_max, s.dofs_max / s.dofs_mean,
                      s.ghosts_max, s.ghosts_mean, s.setup_s, s.solve_s, l.iterations,
                      s.peak_mb_max, s.peak_mb_mean);
        out << line;
      }
  }
  out << "\nObserved orders between the last two levels (expected: linear types 2 in L2, 1 in\n"
         "energy; quadratic 3 and 2; pyramids are reported, not checked: their functions are\n"
         "rational, which the built-in rules do not integrate exactly)\n";
  out << "type     source                 open L2  open energy  closed L2  closed energy\n";
  for (std::size_t i = 0; i < study.cases.size(); ++i) {
    const CaseResult &o = study.cases[i];
    // Rows are led by the open cases, so a closed case without an open partner has no row here.
    if (o.load != Load::open) continue;
    // The partner has the same type object and the same source. Should several match, the last one
    // is taken; with none, both closed columns show a dash.
    const CaseResult *cl = nullptr;
    for (const CaseResult &r : study.cases)
      if (r.load == Load::closed && r.type == o.type && r.source == o.source) cl = &r;
    char line[256];
    // The strings from order_text are temporaries that live until the end of this whole statement,
    // so their character pointers stay valid during the call.
    std::snprintf(line, sizeof line, "%-8s %-20s %9s %12s %10s %14s\n", o.type->name,
                  o.source.c_str(), order_text(o.l2_order).c_str(),
                  order_text(o.energy_order).c_str(), cl ? order_text(cl->l2_order).c_str() : "-",
                  cl ? order_text(cl->energy_order).c_str() : "-");
    out << line;
  }
  out << "\nEnd cap (closed ends), finest level: reference point's axial displacement against\n"
         "(1 - 2 nu) A h / E, and the coupling's nodal forces against the consistent load of a\n"
         "uniform traction (largest difference over the largest force), with the face's\n"
         "weights and with equal weights (ebcstd)\n";
  out << "type     source                reference u_z       exact   face weights  equal weights\n";
  for (const CaseResult &r : study.cases) {
    // The emptiness test has to come before back(). A set reference_uz also stands for the exact
    // value and the coupling difference, which are read below without a test of their own, so the
    // three must be set together.
    if (r.load != Load::closed || r.levels.empty() || !r.levels.back().reference_uz) continue;
    const LevelResult &l = r.levels.back();
    char line[256];
    // A missing equal-weight difference is passed as NAN and prints as nan, which keeps the
    // column.
    std::snprintf(line, sizeof line, "%-8s %-20s %14.8e %11.8e %14.2e %14.2e\n", r.type->name,
                  r.source.c_str(), *l.reference_uz, *l.reference_uz_exact, *l.coupling_difference,
                  l.equal_weight_difference ? *l.equal_weight_difference : NAN);
    out << line;
  }
  print_checks(out, study.checks);
}

// Two ways of showing absence are used: orders and the equal-weight difference keep their key with
// a null value, while rank and reference-point figures drop their keys altogether. Readers of the
// output have to allow for both.
void print_json(std::ostream &out, const Study &study) {
  const Cylinder &c = study.cylinder;
  out << "{\n  \"material\": {\"E\": " << json_number(study.material.E)
      << ", \"nu\": " << json_number(study.material.nu) << "},\n"
      << "  \"pressure\": " << json_number(c.pressure) << ",\n"
      << "  \"inner_radius\": " << json_number(c.inner) << ",\n"
      << "  \"outer_radius\": " << json_number(c.outer) << ",\n"
      << "  \"height\": " << json_number(c.height) << ",\n"
      << "  \"solver\": " << json_string(study.solver) << ",\n"
      << "  \"cases\": [";
  for (std::size_t i = 0; i < study.cases.size(); ++i) {
    const CaseResult &r = study.cases[i];
    // The comma goes before every entry but the first, so no trailing comma can arise, and an
    // empty list still gives a valid array.
    out << (i ? "," : "") << "\n    {\"load\": " << json_string(load_name(r.load))
        << ", \"type\": " << json_string(r.type->name) << ", \"source\": " << json_string(r.source)
        << ",\n     \"l2_order\": " << json_number(r.l2_order.value_or(NAN))
        << ", \"energy_order\": " << json_number(r.energy_order.value_or(NAN)) << ",\n     \"levels\": [";
    for (std::size_t k = 0; k < r.levels.size(); ++k) {
      const LevelResult &l = r.levels[k];
      out << (k ? "," : "") << "\n      {\"level\": " << l.level << ", \"elements\": " << l.elements
          << ", \"dofs\": " << l.dofs << ", \"l2_error\": " << json_number(l.l2_error)
          << ", \"energy_error\": " << json_number(l.energy_error) << ", \"u_inner\": {\"computed\": "
          << json_number(l.u_inner) << ", \"exact\": " << json_number(l.u_inner_exact)
          << "}, \"assembly_s\": " << json_number(l.assembly_s) << ", \"solve_s\": " << json_number(l.solve_s)
          << ", \"iterations\": " << l.iterations;
      if (l.spread) out << ", \"ranks\": " << spread_json(*l.spread);
      if (l.reference_uz)
        out << ", \"reference_uz\": {\"computed\": " << json_number(*l.reference_uz)
            << ", \"exact\": " << json_number(*l.reference_uz_exact)
            << "}, \"coupling_difference\": " << json_number(*l.coupling_difference)
            << ", \"equal_weight_difference\": " << json_number(l.equal_weight_difference.value_or(NAN));
      out << "}";
    }
    out << "]}";
  }
  out << "\n  ],\n";
  // The array above ends with a comma and the outer object is still open, so this call must follow
  // directly and nothing may be written after it.
  print_checks_json(out, study.checks);
}

// The result is a complete object without a line break, ready to stand as a member's value. The
// solve time goes out under the key cg_s, unlike the level's own solve_s.
std::string spread_json(const Spread &s) {
  std::ostringstream out;
  out << "{\"ranks\": " << s.ranks << ", \"elements_max\": " << json_number(s.elements_max)
      << ", \"elements_mean\": " << json_number(s.elements_mean) << ", \"dofs_max\": " << json_number(s.dofs_max)
      << ", \"dofs_mean\": " << json_number(s.dofs_mean) << ", \"ghosts_max\": " << json_number(s.ghosts_max)
      << ", \"ghosts_mean\": " << json_number(s.ghosts_mean) << ", \"nodes_max\": " << json_number(s.nodes_max)
      << ", \"nodes_total\": " << json_number(s.nodes_total) << ", \"setup_s\": " << json_number(s.setup_s)
      << ", \"cg_s\": " << json_number(s.solve_s) << ", \"peak_mb_max\": " << json_number(s.peak_mb_max)
      << ", \"peak_mb_mean\": " << json_number(s.peak_mb_mean);
  // Without coupling nodes on any rank both keys are left out, rather than written as zero.
  if (s.coupling_nodes_total > 0)
    out << ", \"coupling_nodes_max\": " << json_number(s.coupling_nodes_max)
        << ", \"coupling_nodes_total\": " << json_number(s.coupling_nodes_total);
  out << "}";
  return out.str();
}

// JSON has no infinity either, so that becomes null too. The longest output, such as
// -1.2345678901234567e-308, takes 24 characters and fits the buffer; 0.1 is written as
// 0.10000000000000001.
std::string json_number(double v) {
  if (!std::isfinite(v)) return "null";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

// Sign, leading digit, point and a five-character exponent take 8 of the 39 usable characters, so
// up to 31 digits come out whole.
std::string scientific(double v, int digits) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.*e", digits, v);
  return buffer;
}

// The count needs a pass of its own because it is printed ahead of the failures. An empty list
// reads 0 of 0.
void print_checks(std::ostream &out, const std::vector<Check> &checks) {
  std::size_t held = 0;
  for (const Check &k : checks) held += k.ok ? 1 : 0;
  out << "\nChecks: " << held << " of " << checks.size() << " hold\n";
  for (const Check &k : checks)
    if (!k.ok) out << "  FAILED: " << k.what << "\n";
}

// Writes the last member and then the closing brace of an object that the caller opened, so the
// output is valid JSON only after such an opening.
void print_checks_json(std::ostream &out, const std::vector<Check> &checks) {
  out << "  \"checks\": [";
  for (std::size_t i = 0; i < checks.size(); ++i)
    out << (i ? "," : "") << "\n    {\"what\": " << json_string(checks[i].what)
        << ", \"ok\": " << (checks[i].ok ? "true" : "false") << "}";
  out << "\n  ]\n}\n";
}

}  // namespace elasticity
