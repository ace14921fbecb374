// The thick-walled cylinder under internal pressure: the exact plane
// fields with open ends (no axial stress) and with closed ends (the end cap
// carries the pressure on the bore, a uniform axial stress).
#pragma once

#include <array>

#include "material.hpp"

namespace elasticity {

enum class Load { open, closed };
const char *load_name(Load load);

struct Cylinder {
  double inner = 1.0;   // a
  double outer = 2.0;   // b
  double height = 1.0;  // of the sector, from z = 0
  double pressure = 1.0;
  double A() const { return pressure * inner * inner / (outer * outer - inner * inner); }
  double B() const {
    return pressure * inner * inner * outer * outer / (outer * outer - inner * inner);
  }
  // The axial force on the quarter end cap: p pi a^2 / 4.
  double cap_force() const;
};

class ExactField {
 public:
  ExactField(const Cylinder &c, const Material &m, Load load);
  std::array<double, 3> displacement(const std::array<double, 3> &x) const;
  // du_i/dx_j, row by row.
  std::array<double, 9> gradient(const std::array<double, 3> &x) const;
  std::array<double, 6> stress(const std::array<double, 3> &x) const;
  // u_r at radius r (any angle and height).
  double radial(double r) const;
  // u_z at height z.
  double axial(double z) const { return gamma_ * z; }

 private:
  Material material_;
  // u_r / r = alpha + beta / r^2, u_z = gamma z.
  double alpha_, beta_, gamma_;
};

}  // namespace elasticity
