// The shell elements under large displacements and rotations, total
// Lagrangian: the same degenerated solid and the same assumed covariant
// strain fields as the linear formulations (formulation.hpp), with the
// covariant Green-Lagrange strains E_ij = (g_i . g_j - G_i . G_j) / 2 of
// the current base vectors g_i against the reference ones G_i tied at the
// tying points, taken to the lamina frame of the reference geometry and
// paired with the plane-stress law (second Piola-Kirchhoff stresses). The
// nodal directors turn by finite rotations; the unknowns of a Newton
// iteration are the translations and the rotations about the current
// nodal axes V1, V2, and the tangent is the exact second derivative of the
// strain energy in them (material plus geometric stiffness, the latter
// with the second-order term of the director's rotation).
//
// Dvorkin, E. N. and Bathe, K. J., "A continuum mechanics based four-node
// shell element for general non-linear analysis", Engineering Computations
// 1 (1984) 77-88; Bathe, K. J., "Finite Element Procedures", Prentice Hall
// (1996), sections 6.2.3 and 6.5.2 (total Lagrangian shell, finite
// director rotations).
#pragma once

#include <cstddef>
#include <vector>

#include "lamina_point.hpp"
#include "shell_element.hpp"

namespace shell {

// The nodal state of a deformed shell: positions and, per node, the
// director with its rotation axes (an orthonormal right-handed triple
// V1, V2, Vn).
struct ShellState {
  std::vector<double> x;  // 3 per node
  std::vector<double> u;  // x less the reference, summed from the increments
  std::vector<Vec3> director, v1, v2;
};

ShellState reference_state(const Model &model);

// One element's nodal data: reference and current positions and
// directors, current axes.
struct ElementNodes2 {
  int nn = 0;
  double X[9][3], V0[9][3], u[9][3], v[9][3], v1[9][3], v2[9][3];
};

// Per element of the model's block, rule point and level
// (p * 2 + level), from the library's lamina frames (ebitrf) and in-plane
// components (ebimcl) of the reference geometry; the lamina frames at the
// rule points (9 per point, frame layout) come back too.
struct ReferenceData {
  std::vector<std::vector<ReferencePoint>> points;  // [element][p * 2 + level]
  std::vector<std::vector<double>> frames;          // [element][9 * p + 9 entries]
};
ReferenceData reference_data(const Model &model, const TypeData &data);

// Energy, internal forces (m) and tangent (m x m, column-major) of one
// element; force and tangent may be null.
struct ElementResponse {
  double energy = 0.0;
  std::vector<double> force, tangent;
};
void element_response(const TypeData &data, const Material &mat, const ElementNodes2 &el,
                      const std::vector<ReferencePoint> &ref, bool want_force, bool want_tangent,
                      ElementResponse &out);

// The element's nodes moved by the increments q (kDofs per node: the
// translations, the rotations about the current V1, V2): the test's view
// of the energy as a function of the unknowns.
ElementNodes2 moved(const ElementNodes2 &el, const double *q);

// The director v turned by the rotation vector theta (Rodrigues).
Vec3 rotated(const Vec3 &v, const Vec3 &theta);

}  // namespace shell
