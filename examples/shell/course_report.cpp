/*
 * Prints a shell benchmark study as a text table or as JSON. Both walk the same nesting of
 * benchmarks, cases and meshes; a case is one element type with one formulation, and each of its
 * meshes supplies one value. Optional values decide the form of a cell in the table and the
 * presence of a key in the JSON. print_checks_json also closes the JSON document, so it has to be
 * the last call on that stream.
 */
#include "course_report.hpp"

#include <cmath>
#include <cstdio>
#include <set>

#include "json_string.hpp"

namespace shell {
namespace {

using host_common::json_string;

// Ten significant digits are meant for reading and do not restore the exact double. Infinity and
// NaN have no JSON number and become null.
std::string number(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

}  // namespace

void print_table(std::ostream &out, const Study &study) {
  char line[512];
  // Bending stiffness grows with the cube of the thickness, so loads scaled by the cube leave the
  // deflection unchanged. A factor of 0.1 goes with loads times 0.001.
  if (study.thickness_factor != 1.0) {
    std::snprintf(line, sizeof line,
                  "Thickness times %g, loads times %g (the bending answer unchanged); "
                  "in brackets the ratio at the actual thickness.\n",
                  study.thickness_factor,
                  study.thickness_factor * study.thickness_factor * study.thickness_factor);
    out << line;
  }
  for (const BenchmarkResult &br : study.results) {
    const Benchmark &b = *br.benchmark;
    // The set merges the mesh sizes of all cases into sorted, distinct columns. Rows print their
    // meshes in stored order without looking up a column, so they line up when each case has the
    // same sizes in rising order.
    std::set<int> sides;
    for (const CaseResult &c : br.cases)
      for (const MeshResult &m : c.meshes) sides.insert(m.per_side);
    std::snprintf(line, sizeof line, "\n%s: %s, reference %g; value/reference%s\n", b.name.c_str(),
                  b.quantity.c_str(), b.reference, b.patch ? " and largest interior error" : " by elements per side");
    out << line;
    std::snprintf(line, sizeof line, "%-6s %-26s", "type", "formulation");
    out << line;
    // Each heading is as wide as the cell below it: 21 characters for a patch test, 18 with the
    // bracketed ratio and 9 for a plain ratio. Change both formats together.
    for (int s : sides) {
      if (b.patch)
        std::snprintf(line, sizeof line, " %10s %9s", "ratio", "error");
      else if (study.thickness_factor != 1.0)
        std::snprintf(line, sizeof line, " %17d", s);
      else
        std::snprintf(line, sizeof line, " %8d", s);
      out << line;
    }
    out << "   assembly us/element   solve s (finest)\n";
    for (const CaseResult &c : br.cases) {
      std::snprintf(line, sizeof line, "%-6s %-26s", c.type->name, c.formulation.c_str());
      out << line;
      for (const MeshResult &m : c.meshes) {
        // A patch result without an error prints as nan and keeps its column.
        if (b.patch)
          std::snprintf(line, sizeof line, " %10.6f %9.1e", m.ratio, m.patch_error.value_or(NAN));
        else if (m.unscaled_ratio)
          std::snprintf(line, sizeof line, " %7.4f (%7.4f)", m.ratio, *m.unscaled_ratio);
        else
          std::snprintf(line, sizeof line, " %8.4f", m.ratio);
        out << line;
      }
      // The last mesh is taken as the finest, and a case needs at least one. Assembly of 1000
      // elements in 0.02 s prints as 20.00 microseconds per element.
      const MeshResult &f = c.meshes.back();
      std::snprintf(line, sizeof line, "   %10.2f            %8.3f\n",
                    1e6 * f.assembly_s / static_cast<double>(f.elements), f.solve_s);
      out << line;
    }
  }
  std::size_t held = 0;
  out << "\n";
  for (const Check &k : study.checks) {
    held += k.holds ? 1 : 0;
    if (!k.holds) out << "FAILED: " << k.text << "\n";
  }
  out << "Checks: " << held << " of " << study.checks.size() << " hold\n";
}

void print_json(std::ostream &out, const Study &study) {
  out << "{\n  \"thickness_factor\": " << number(study.thickness_factor)
      << ",\n  \"solver\": " << json_string(study.solver) << ",\n  \"benchmarks\": [";
  for (std::size_t i = 0; i < study.results.size(); ++i) {
    const BenchmarkResult &br = study.results[i];
    out << (i ? "," : "") << "\n    {\"name\": " << json_string(br.benchmark->name)
        << ", \"reference\": " << number(br.benchmark->reference)
        << ", \"quantity\": " << json_string(br.benchmark->quantity) << ", \"cases\": [";
    for (std::size_t j = 0; j < br.cases.size(); ++j) {
      const CaseResult &c = br.cases[j];
      out << (j ? "," : "") << "\n      {\"type\": " << json_string(c.type->name)
          << ", \"formulation\": " << json_string(c.formulation) << ", \"meshes\": [";
      for (std::size_t k = 0; k < c.meshes.size(); ++k) {
        const MeshResult &m = c.meshes[k];
        out << (k ? "," : "") << "\n        {\"per_side\": " << m.per_side
            << ", \"elements\": " << m.elements << ", \"dofs\": " << m.dofs
            << ", \"value\": " << number(m.value) << ", \"ratio\": " << number(m.ratio)
            << ", \"assembly_s\": " << number(m.assembly_s) << ", \"solve_s\": " << number(m.solve_s);
        // These two keys are left out when there is no value, unlike non-finite numbers, which are
        // written as null.
        if (m.patch_error) out << ", \"patch_error\": " << number(*m.patch_error);
        if (m.unscaled_ratio) out << ", \"unscaled_ratio\": " << number(*m.unscaled_ratio);
        out << "}";
      }
      out << "]}";
    }
    out << "]}";
  }
  out << "\n  ],\n  ";
  print_checks_json(out, study.checks);
}

// Expects an object already open, with a comma written after any earlier member, and ends with the
// brace that closes it.
void print_checks_json(std::ostream &out, const std::vector<Check> &checks) {
  out << "\"checks\": [";
  for (std::size_t i = 0; i < checks.size(); ++i)
    out << (i ? "," : "") << "\n    {\"what\": " << json_string(checks[i].text)
        << ", \"ok\": " << (checks[i].holds ? "true" : "false") << "}";
  out << "\n  ]\n}\n";
}

}  // namespace shell
