// Isotropic linear elastic material.
#pragma once

namespace elasticity {

struct Material {
  double E = 1000.0;
  double nu = 0.3;
  double lambda() const { return E * nu / ((1.0 + nu) * (1.0 - 2.0 * nu)); }
  double mu() const { return E / (2.0 * (1.0 + nu)); }
};

// Stress (xx, yy, zz, yz, xz, xy) of a displacement gradient g(i, j) =
// du_i/dx_j stored row by row.
inline void stress_of_gradient(const Material &m, const double g[9], double s[6]) {
  const double lambda = m.lambda(), mu = m.mu();
  const double trace = g[0] + g[4] + g[8];
  s[0] = lambda * trace + 2.0 * mu * g[0];
  s[1] = lambda * trace + 2.0 * mu * g[4];
  s[2] = lambda * trace + 2.0 * mu * g[8];
  s[3] = mu * (g[5] + g[7]);
  s[4] = mu * (g[2] + g[6]);
  s[5] = mu * (g[1] + g[3]);
}

}  // namespace elasticity
