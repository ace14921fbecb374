// What the reference geometry of a shell element gives at one rule point
// and thickness level, alike for the linear and the large-rotation
// formulations: the lamina frame (ebitrf, whose flags make an element bad
// input), the director interpolated from the nodes (ebib3r), the in-plane
// components of the covariant base vectors (ebimcl), and from them the
// weights that take covariant strains to the lamina axes and the volume
// weight of the point.
#pragma once

#include <cstddef>
#include <vector>

#include "shell_element.hpp"

namespace shell {

// Lamina strains from covariant ones, eps_q = sum_c w[q][c] E_c, and the
// volume weight.
struct ReferencePoint {
  double w[kStrains][kComponents];
  double dv;
};

// The lamina frames (frame, 9 * n, block layout) of elements[0 .. n-1] of
// block at the rule point pt, and the director interpolated there (vunit,
// vlen); coor and dir are the nodal positions and directors in block
// layout. Throws BadInput naming the first element the library flags.
void lamina_frames(const ElementBlock &block, const std::size_t *elements, std::size_t n,
                   const std::vector<double> &coor, const std::vector<double> &dir,
                   const host_common::PointData &pt, std::vector<int> &iflag,
                   std::vector<double> &frame, std::vector<double> &vunit,
                   std::vector<double> &vlen);

// The covariant base vectors g_r, g_s and g_t (half_h times the director
// of lamina_frames) at the natural thickness coordinate t, as three
// "nodes" in block layout (base, 9 * n), and their components in the
// lamina frames (ebimcl: inplane, 9 * n).
void lamina_bases(std::size_t n, int nn, const std::vector<double> &coor,
                  const std::vector<double> &dir, const host_common::PointData &pt, double t,
                  double half_h, const std::vector<double> &vunit,
                  const std::vector<double> &vlen, const std::vector<double> &frame,
                  std::vector<double> &base, std::vector<double> &inplane);

// Element e's weights to the lamina axes, eps_ab = sum e_ij (g^i . e_a)
// (g^j . e_b), and its volume weight det * point_weight * level_weight,
// from the outputs of lamina_frames and lamina_bases. False where the
// director does not cross the mid-surface (a singular or inverted basis).
bool lamina_point(std::size_t e, std::size_t n, const std::vector<double> &frame,
                  const std::vector<double> &base, const std::vector<double> &inplane,
                  double point_weight, double level_weight, ReferencePoint &out);

// The inverse of a 3 x 3 matrix and its determinant; false where the
// determinant is zero or not finite.
bool invert3(const double a[3][3], double inv[3][3], double &det);

}  // namespace shell
