/*
 * Turns nodal positions and directors into what integration needs at a point: lamina axes, strain
 * weights and a volume weight. lamina_frames() comes first for a rule point, lamina_bases() then
 * uses its director and frames at one thickness level, and lamina_point() reads the arrays of
 * both, one element at a time. The arrays belong to the caller, are not resized here and run
 * fastest over the elements: component c of node k of element e is at e + c * n + k * 3 * n.
 */
#include "lamina_point.hpp"

#include <cmath>
#include <string>

namespace shell {

void lamina_frames(const ElementBlock &block, const std::size_t *elements, std::size_t n,
                   const std::vector<double> &coor, const std::vector<double> &dir,
                   const host_common::PointData &pt, std::vector<int> &iflag,
                   std::vector<double> &frame, std::vector<double> &vunit,
                   std::vector<double> &vlen) {
  const int nel = static_cast<int>(n), ldder = 2, nn = block.type->nodes;
  ebitrf(&nel, &ldder, &nn, coor.data(), pt.dnat.data(), iflag.data(), frame.data());
  // The flags are tested before the director is interpolated. elements serves only to name the
  // culprit, since coor and dir are already gathered in run order.
  for (std::size_t e = 0; e < n; ++e)
    if (iflag[e])
      throw BadInput{element_name(block, elements[e]) +
                     ": its normal is not reliably defined (degenerate or collapsed)"};
  ebib3r(&nel, &nn, dir.data(), pt.shp.data(), vunit.data(), vlen.data());
}

void lamina_bases(std::size_t n, int nn, const std::vector<double> &coor,
                  const std::vector<double> &dir, const host_common::PointData &pt, double t,
                  double half_h, const std::vector<double> &vunit,
                  const std::vector<double> &vlen, const std::vector<double> &frame,
                  std::vector<double> &base, std::vector<double> &inplane) {
  for (std::size_t e = 0; e < n; ++e)
    for (int c = 0; c < 3; ++c) {
      double gr = 0.0, gs = 0.0;
      for (int k = 0; k < nn; ++k) {
        const std::size_t at =
            e + static_cast<std::size_t>(c) * n + static_cast<std::size_t>(k) * 3 * n;
        const double q = coor[at] + t * half_h * dir[at];
        gr += pt.dnat[2 * k] * q;
        gs += pt.dnat[2 * k + 1] * q;
      }
      base[e + c * n] = gr;
      base[e + c * n + 3 * n] = gs;
      // The derivative of the position with respect to t; vlen gives the unit director back its
      // interpolated length.
      base[e + c * n + 6 * n] = half_h * vlen[e] * vunit[e + c * n];
    }
  const int nel = static_cast<int>(n), three = 3;
  ebimcl(&nel, &three, base.data(), frame.data(), inplane.data());
}

bool lamina_point(std::size_t e, std::size_t n, const std::vector<double> &frame,
                  const std::vector<double> &base, const std::vector<double> &inplane,
                  double point_weight, double level_weight, ReferencePoint &out) {
  // gl[a][i] is the component of base vector i along lamina axis a, so row i of its inverse holds
  // the contravariant vector g^i along the lamina axes. inplane supplies the first two rows, the
  // dot product with the lamina normal the third.
  double gl[3][3], cinv[3][3], det = 0.0;
  for (int i = 0; i < 3; ++i) {
    gl[0][i] = inplane[e + 3 * n * i];
    gl[1][i] = inplane[e + n + 3 * n * i];
    double dn = 0.0;
    for (int c = 0; c < 3; ++c) dn += frame[e + c * n + 6 * n] * base[e + c * n + 3 * n * i];
    gl[2][i] = dn;
  }
  if (!invert3(gl, cinv, det) || det <= 0.0) return false;
  static const int pair[kStrains][2] = {{0, 0}, {1, 1}, {0, 1}, {0, 2}, {1, 2}};
  for (int q = 0; q < kStrains; ++q) {
    const int a = pair[q][0], b = pair[q][1];
    // The shears are engineering strains, twice the tensor component: with cinv the identity, the
    // in-plane shear is 2 E_rs while the first normal strain is E_rr.
    const double f = q < 2 ? 1.0 : 2.0;
    out.w[q][e_rr] = f * cinv[0][a] * cinv[0][b];
    out.w[q][e_ss] = f * cinv[1][a] * cinv[1][b];
    out.w[q][e_rs] = f * (cinv[0][a] * cinv[1][b] + cinv[1][a] * cinv[0][b]);
    out.w[q][e_rt] = f * (cinv[0][a] * cinv[2][b] + cinv[2][a] * cinv[0][b]);
    out.w[q][e_st] = f * (cinv[1][a] * cinv[2][b] + cinv[2][a] * cinv[1][b]);
  }
  out.dv = det * point_weight * level_weight;
  return true;
}

bool invert3(const double a[3][3], double inv[3][3], double &det) {
  det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
        a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
        a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  // The negated comparison makes a NaN determinant fail too. det is set even then, inv is not.
  if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) return false;
  const double f = 1.0 / det;
  inv[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) * f;
  inv[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * f;
  inv[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * f;
  inv[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) * f;
  inv[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * f;
  inv[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * f;
  inv[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * f;
  inv[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * f;
  inv[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * f;
  return true;
}

}  // namespace shell
