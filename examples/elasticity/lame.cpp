/*
 * Reduces the exact solution to three constants when an ExactField is built; displacement and
 * gradient evaluate them at a point, and stress follows from the gradient through the material
 * law. Points must lie off the axis, since the formulas divide by r^2.
 */
#include "lame.hpp"

#include <cmath>

namespace elasticity {

const char *load_name(Load load) { return load == Load::open ? "open" : "closed"; }

// Equals the axial stress A times the quarter annulus pi (b^2 - a^2) / 4: with the default sizes,
// 1/3 * 3 pi / 4 = pi / 4.
double Cylinder::cap_force() const {
  return pressure * 3.141592653589793 * inner * inner / 4.0;
}

ExactField::ExactField(const Cylinder &c, const Material &m, Load load) : material_(m) {
  const double A = c.A(), B = c.B(), E = m.E, nu = m.nu;
  if (load == Load::open) {
    alpha_ = (1.0 - nu) * A / E;
    gamma_ = -2.0 * nu * A / E;
  } else {
    // The axial stress A adds -nu A / E to alpha and A / E to gamma of the open case.
    alpha_ = (1.0 - 2.0 * nu) * A / E;
    gamma_ = (1.0 - 2.0 * nu) * A / E;
  }
  beta_ = (1.0 + nu) * B / E;
}

double ExactField::radial(double r) const { return r * (alpha_ + beta_ / (r * r)); }

std::array<double, 3> ExactField::displacement(const std::array<double, 3> &x) const {
  const double r2 = x[0] * x[0] + x[1] * x[1];
  const double f = alpha_ + beta_ / r2;
  return {f * x[0], f * x[1], gamma_ * x[2]};
}

std::array<double, 9> ExactField::gradient(const std::array<double, 3> &x) const {
  const double r2 = x[0] * x[0] + x[1] * x[1];
  const double f = alpha_ + beta_ / r2;
  // d(beta / r^2)/dx_j = -2 beta x_j / r^4
  const double g = -2.0 * beta_ / (r2 * r2);
  return {f + g * x[0] * x[0], g * x[0] * x[1], 0.0,
          g * x[1] * x[0],     f + g * x[1] * x[1], 0.0,
          0.0,                 0.0,                 gamma_};
}

std::array<double, 6> ExactField::stress(const std::array<double, 3> &x) const {
  const std::array<double, 9> g = gradient(x);
  std::array<double, 6> s{};
  stress_of_gradient(material_, g.data(), s.data());
  return s;
}

}  // namespace elasticity
