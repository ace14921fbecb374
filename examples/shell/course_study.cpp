#include "course_study.hpp"

#include <cmath>
#include <cstdio>

namespace shell {

std::string fmt(const char *f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

bool triangle(const ElementType &t) { return t.shape == host_common::Shape::triangle; }

void scale_thickness(Model &m, double f) {
  m.material.thickness *= f;
  const double load = f * f * f;
  for (double &v : m.force) v *= load;
  for (double &v : m.gravity) v *= load;
}

void check_mesh(Study &study, const Benchmark &b, const ElementType &type, const MeshResult &r) {
  const std::string where = b.name + " " + type.name + " " + std::to_string(r.per_side) + " per side";
  // A NaN, a zero or an unconverged solution fails here. Thinned shells
  // are ill-conditioned beyond what refinement of the factor recovers
  // (measured 2e-5 for the 9-node hemisphere at a hundredth of its
  // thickness): their bound is looser.
  const double bound = study.thickness_factor == 1.0 ? 1e-8 : 1e-4;
  const bool solved = std::isfinite(r.value) && r.value != 0.0 && r.residual <= bound;
  study.checks.push_back({where + ": solved, relative residual " + fmt("%.1e", r.residual) +
                              " <= " + fmt("%.0e", bound) + ", value finite and nonzero",
                          solved});
  if (b.patch) {
    // The 8-node serendipity field does not hold the quadratic deflection
    // on the distorted plate (measured error 2.5e-1): its bending bound is
    // the measured error rounded up, so that a change still shows.
    const std::string t = type.name;
    const bool outside = t == "ebqu8" && b.name == "patch-bending";
    const double bound = outside ? 0.3 : 1e-10;
    const std::string why =
        outside ? " (the quadratic deflection is outside the 8-node field on the distorted plate)" : "";
    const double e = r.patch_error.value_or(NAN);
    study.checks.push_back({where + ": interior nodes reproduce the field, error " +
                                fmt("%.1e", e) + " <= " + fmt("%.1e", bound) + why,
                            e <= bound});
    return;
  }
  if (r.per_side == 32 && study.thickness_factor == 1.0) {
    const double tol = triangle(type) ? 0.05 : 0.02;
    study.checks.push_back({where + ": value/reference " + fmt("%.4f", r.ratio) + " within " +
                                fmt("%.0f", tol * 100) + " %",
                            std::fabs(r.ratio - 1.0) <= tol});
  }
  // Thinner with the loads times the factor cubed keeps the answer of a
  // bending-dominated shell only: the hemisphere. The roof's and the
  // diaphragm cylinder's answers mix membrane and bending and fall with
  // the thickness for every type (reported, not checked).
  if (r.unscaled_ratio && r.per_side == 16 && b.name == "pinched-hemisphere") {
    const double move = r.ratio / *r.unscaled_ratio - 1.0;
    study.checks.push_back({where + ": thickness times " + fmt("%g", study.thickness_factor) +
                                " moves value/reference by " + fmt("%+.2f", 100 * move) +
                                " %, less than 5 %",
                            std::fabs(move) < 0.05});
  }
}

}  // namespace shell
