#include "checks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace mesh_properties {
namespace {

std::string sci(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1e", v);
  return buf;
}

// Largest relative error of the volume or area, and of the centroid (over
// the geometry's length), expected at level 1 of the embedded meshes; each
// level divides it by 4 (linear) or 16 (quadratic). The figures are those
// measured, with room for a factor of about 2.
struct Expected {
  const char *type;
  double measure, centroid, surface;
};
constexpr Expected kExpected[] = {
    {"ebhe8", 5e-2, 2e-2, 3e-2},   {"ebhe20", 1e-4, 4e-5, 6e-5},
    {"ebte4", 5e-2, 2e-2, 3e-2},   {"ebte10", 1e-4, 4e-5, 6e-5},
    {"ebwe6", 5e-2, 2e-2, 3e-2},   {"ebwe15", 1e-4, 4e-5, 6e-5},
    {"ebpy5", 5e-2, 2e-2, 3e-2},   {"ebpy13", 1e-4, 4e-5, 6e-5},
    {"ebtr3", 7e-2, 5e-2, 0},      {"ebtr6", 5e-4, 3e-4, 0},
    {"ebqu4", 7e-2, 5e-2, 0},      {"ebqu8", 1e-3, 5e-4, 0},
    {"ebqu9", 2.5e-4, 1.5e-4, 0},
};
// Rounding: below this an error says nothing about the element's order.
constexpr double kRoundoff = 1e-11;

// Nor below what the rule's weights miss of the reference element's measure
// (the 13-node pyramid's 27-point rule is stored to single precision and
// sums to 2/3 within about 4e-9).
double error_floor(const ElementType &type) {
  double sum = 0.0;
  for (const PointData &p : rule_points(type)) sum += p.weight;
  const double missed = std::fabs(sum / reference_measure(type.shape) - 1.0);
  return std::max(kRoundoff, 4.0 * missed);
}

const Expected &expected(const ElementType &type) {
  for (const Expected &e : kExpected)
    if (std::string(e.type) == type.name) return e;
  return kExpected[0];
}

double scaled(double level1, const ElementType &type, int level) {
  const double per_level = type.order == 1 ? 4.0 : 16.0;
  return std::max(level1 / std::pow(per_level, level - 1), error_floor(type));
}

void check(std::vector<Check> &out, bool ok, const std::string &what) { out.push_back({what, ok}); }

void check_embedded(std::vector<Check> &out, const Measured &m) {
  const TypeResult &t = m.result.rows.front();
  const ElementType &type = *t.type;
  const Row row = rows_of(m).front();
  const std::string at = m.mesh.name + " level " + std::to_string(m.level) + ": ";
  const Expected &e = expected(type);
  const double bound = scaled(e.measure, type, m.level);
  check(out, row.measure_error && *row.measure_error <= bound,
        at + (row.solid ? "volume" : "area") + " error " + sci(row.measure_error.value_or(NAN)) +
            " within " + sci(bound));
  const double centroid_bound = scaled(e.centroid, type, m.level);
  check(out, row.centroid_error && *row.centroid_error <= centroid_bound,
        at + "centroid error " + sci(row.centroid_error.value_or(NAN)) + " within " +
            sci(centroid_bound));
  if (row.solid) {
    const double surface_bound = scaled(e.surface, type, m.level);
    check(out, row.boundary_error && *row.boundary_error <= surface_bound,
          at + "surface error " + sci(row.boundary_error.value_or(NAN)) + " within " +
              sci(surface_bound));
    // The divergence theorem on the boundary faces: outward unit normals.
    // The 13-node pyramid's 27-point rule is stored to single precision.
    const double flux_error = std::fabs(t.boundary_flux / 3.0 - t.measure) / t.measure;
    check(out, flux_error <= (type.shape == Shape::pyramid && type.order == 2 ? 1e-7 : 1e-9),
          at + "boundary flux of x.n / 3 equals the volume (" + sci(flux_error) + ")");
    check(out, t.gradient_residual <= 1e-9,
          at + "global derivatives reproduce the coordinates (" + sci(t.gradient_residual) + ")");
  } else {
    // On the sphere x.n is the radius: outward normals give flux = r * area.
    const double flux_error = std::fabs(t.flux / (m.mesh.exact->length * t.measure) - 1.0);
    check(out, flux_error <= bound * 4,
          at + "unit normals point outward, flux of x.n " + sci(flux_error) + " from r * area");
  }
  check(out, t.nonpositive == 0 && t.flagged == 0,
        at + "no non-positive determinant and no flagged element (" +
            std::to_string(t.nonpositive) + ", " + std::to_string(t.flagged) + ")");
}

// The quadratic types beat the linear one of their shape at every level.
void check_orders(std::vector<Check> &out, const std::vector<Measured> &runs) {
  std::map<std::pair<int, int>, std::pair<double, std::string>> linear;  // (level, shape)
  for (const Measured &m : runs) {
    if (m.level < 1) continue;
    const ElementType &type = *m.result.rows.front().type;
    if (type.order == 1)
      linear[{m.level, static_cast<int>(type.shape)}] = {*rows_of(m).front().measure_error,
                                                          type.name};
  }
  for (const Measured &m : runs) {
    if (m.level < 1) continue;
    const ElementType &type = *m.result.rows.front().type;
    if (type.order != 2) continue;
    const auto found = linear.find({m.level, static_cast<int>(type.shape)});
    if (found == linear.end()) continue;
    const double e = *rows_of(m).front().measure_error;
    check(out, e < found->second.first || found->second.first < error_floor(type),
          std::string(type.name) + " level " + std::to_string(m.level) + ": error " + sci(e) +
              " below " + found->second.second + "'s " + sci(found->second.first));
  }
}

void check_convergence(std::vector<Check> &out, const std::vector<Convergence> &all) {
  for (const Convergence &c : all) {
    if (!c.order || c.errors.back() < 10.0 * error_floor(*c.type)) continue;
    const double least = c.type->order == 1 ? 1.8 : 3.5;
    check(out, *c.order >= least,
          std::string(c.type->name) + ": observed order " + sci(*c.order) + " at least " +
              sci(least));
  }
}

// Gmsh's meshes of known geometry: first order within a few per cent,
// second order at least ten times closer.
void check_generated(std::vector<Check> &out, const std::vector<Measured> &runs) {
  std::map<std::string, double> first;  // geometry without the order -> error
  for (const Measured &m : runs) {
    if (m.level != 0 || !m.mesh.exact) continue;
    const bool second = m.mesh.name.find("order-2") != std::string::npos;
    for (const Row &row : rows_of(m)) {
      if (!row.measure_error) continue;
      const std::string what = m.mesh.name + " " + row.type + " " + (row.solid ? "volume" : "area");
      const double bound = second ? 2e-3 : 5e-2;
      check(out, *row.measure_error <= bound,
            what + " error " + sci(*row.measure_error) + " within " + sci(bound));
      check(out, row.nonpositive == 0,
            what + ": no non-positive determinant (" + std::to_string(row.nonpositive) + ")");
      const std::string key = m.mesh.geometry.substr(0, m.mesh.geometry.find(',')) + row.type +
                              (row.solid ? "3" : "2");
      if (!second) {
        first[key] = *row.measure_error;
      } else if (first.count(key)) {
        check(out, *row.measure_error * 10 <= first[key],
              what + " error " + sci(*row.measure_error) + " ten times below first order's " +
                  sci(first[key]));
      }
    }
  }
}

}  // namespace

std::vector<Check> run_checks(const Report &report) {
  std::vector<Check> out;
  for (const Measured &m : report.runs)
    if (m.level >= 1 && m.mesh.blocks.size() == 1 && m.mesh.exact) check_embedded(out, m);
  check_orders(out, report.runs);
  check_convergence(out, report.convergence);
  check_generated(out, report.runs);
  if (report.constraint) {
    const ConstraintReport &c = *report.constraint;
    check(out, c.status == ZUNVEK_DONE && c.residual <= 1e-12,
          "averaging constraint holds under a rigid motion (" + sci(c.residual) + ")");
  }
  return out;
}

}  // namespace mesh_properties
