// The exact fields the elasticity host measures its errors against: they
// must be equilibrium fields (by finite differences of the stress) that
// meet the pressure, the free surfaces, the end cap and the symmetry
// supports.
#include <gtest/gtest.h>

#include <cmath>

#include "lame.hpp"

namespace {

using elasticity::Cylinder;
using elasticity::ExactField;
using elasticity::Load;
using elasticity::Material;
using Point = std::array<double, 3>;

struct Fixture {
  Cylinder cylinder;
  Material material{210.0, 0.27};  // other than the defaults, to catch a fixed constant
};

// sigma_rr at (r, theta): n' sigma n with n = (cos, sin, 0).
double radial_stress(const ExactField &f, double r, double theta) {
  const auto s = f.stress({r * std::cos(theta), r * std::sin(theta), 0.3});
  const double c = std::cos(theta), sn = std::sin(theta);
  return c * c * s[0] + sn * sn * s[1] + 2 * c * sn * s[5];
}

TEST(ElasticityExactField, IsInEquilibriumByFiniteDifferences) {
  const Fixture fx;
  for (Load load : {Load::open, Load::closed}) {
    const ExactField f(fx.cylinder, fx.material, load);
    const double h = 1e-5;
    for (const Point x : {Point{1.1, 0.2, 0.1}, Point{0.3, 1.7, 0.8}, Point{1.2, 1.2, 0.5}}) {
      // (div sigma)_i = d sigma_ij / dx_j, sigma in (xx, yy, zz, yz, xz, xy).
      const int index[3][3] = {{0, 5, 4}, {5, 1, 3}, {4, 3, 2}};
      for (int i = 0; i < 3; ++i) {
        double div = 0.0, scale = 0.0;
        for (int j = 0; j < 3; ++j) {
          Point a = x, b = x;
          a[static_cast<std::size_t>(j)] -= h;
          b[static_cast<std::size_t>(j)] += h;
          const double sa = f.stress(a)[static_cast<std::size_t>(index[i][j])];
          const double sb = f.stress(b)[static_cast<std::size_t>(index[i][j])];
          div += (sb - sa) / (2 * h);
          scale = std::max(scale, std::fabs(sa) / h);
        }
        EXPECT_NEAR(div, 0.0, 1e-7 * scale) << elasticity::load_name(load) << " component " << i;
      }
    }
  }
}

TEST(ElasticityExactField, GradientIsTheDerivativeOfTheDisplacement) {
  const Fixture fx;
  const ExactField f(fx.cylinder, fx.material, Load::open);
  const Point x{1.3, 0.4, 0.6};
  const auto g = f.gradient(x);
  const double h = 1e-6;
  for (std::size_t j = 0; j < 3; ++j) {
    Point a = x, b = x;
    a[j] -= h;
    b[j] += h;
    const auto ua = f.displacement(a), ub = f.displacement(b);
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(g[3 * i + j], (ub[i] - ua[i]) / (2 * h), 1e-9) << i << "," << j;
  }
}

TEST(ElasticityExactField, MeetsTheBoundaryConditionsOfBothLoadCases) {
  const Fixture fx;
  const Cylinder &c = fx.cylinder;
  for (Load load : {Load::open, Load::closed}) {
    const ExactField f(c, fx.material, load);
    const char *name = elasticity::load_name(load);
    for (double theta : {0.0, 0.4, 1.2}) {
      EXPECT_NEAR(radial_stress(f, c.inner, theta), -c.pressure, 1e-12) << name;
      EXPECT_NEAR(radial_stress(f, c.outer, theta), 0.0, 1e-12) << name;
    }
    // Symmetry planes: the normal displacement vanishes on x = 0, y = 0, z = 0.
    EXPECT_NEAR(f.displacement({0.0, 1.5, 0.4})[0], 0.0, 1e-15) << name;
    EXPECT_NEAR(f.displacement({1.5, 0.0, 0.4})[1], 0.0, 1e-15) << name;
    EXPECT_NEAR(f.displacement({1.0, 1.0, 0.0})[2], 0.0, 1e-15) << name;
    // Top: no axial stress with open ends; with closed ends the end cap's
    // force p pi a^2 / 4 spread over the quarter annulus.
    const double szz = f.stress({1.2, 0.7, c.height})[2];
    const double cap = c.cap_force() / (3.141592653589793 / 4 * (c.outer * c.outer - c.inner * c.inner));
    EXPECT_NEAR(szz, load == Load::open ? 0.0 : cap, 1e-12) << name;
    // The axial displacement at the top is what the reference point must show.
    const double uz = f.displacement({1.5, 0.5, c.height})[2];
    const double A = c.A();
    EXPECT_NEAR(uz, (load == Load::open ? -2 * fx.material.nu : 1 - 2 * fx.material.nu) * A * c.height /
                        fx.material.E,
                1e-15)
        << name;
  }
}

}  // namespace
