#include "constraint.hpp"

#include <algorithm>
#include <cmath>

namespace mesh_properties {
namespace {

using Point = std::array<double, 3>;

// u + theta x x: the translation of a point at x under the rigid motion.
Point moved(const Point &u, const Point &theta, const Point &x) {
  return {u[0] + (theta[1] * x[2] - theta[2] * x[1]), u[1] + (theta[2] * x[0] - theta[0] * x[2]),
          u[2] + (theta[0] * x[1] - theta[1] * x[0])};
}

}  // namespace

ConstraintReport sector_constraint(const Sector &s) {
  ConstraintReport out;
  const Point reference = *exact_sector(s).centroid;
  const double c = std::cos(s.angle), sn = std::sin(s.angle), h = s.height;
  out.points = {reference,
                {s.inner, 0.0, h},
                {s.outer, 0.0, h},
                {s.outer * c, s.outer * sn, h},
                {s.inner * c, s.inner * sn, h}};
  const int npt = static_cast<int>(out.points.size());
  std::vector<double> xpt;
  for (const Point &p : out.points) xpt.insert(xpt.end(), p.begin(), p.end());
  out.coefficients.assign(18 * static_cast<std::size_t>(npt - 1), 0.0);
  out.status = ebcstd(&npt, xpt.data(), out.coefficients.data());
  if (out.status != ZUNVEK_DONE) return out;

  // Every point moves rigidly: equation r reads motion r of point 1 plus
  // the coefficients times the averaged points' translations.
  const Point u{0.1, -0.2, 0.3}, theta{0.01, 0.02, -0.03};
  const Point t1 = moved(u, theta, reference);
  for (std::size_t r = 0; r < 6; ++r) {
    double lhs = r < 3 ? t1[r] : theta[r - 3];
    for (std::size_t k = 1; k < out.points.size(); ++k) {
      const Point t = moved(u, theta, out.points[k]);
      for (std::size_t a = 0; a < 3; ++a) lhs += out.coefficients[r + 6 * (3 * (k - 1) + a)] * t[a];
    }
    out.residual = std::max(out.residual, std::fabs(lhs));
  }
  return out;
}

}  // namespace mesh_properties
