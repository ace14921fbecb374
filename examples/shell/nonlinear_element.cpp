/*
 * Turns the nodal state of one element into strain energy, internal forces and tangent. Strains
 * and their first derivatives are formed at the tying points first, then mixed into the assumed
 * fields at the rule points, where the material law is applied and the sums are taken. Second
 * derivatives enter at the rule points for direct components and, once the rule points have all
 * added their stress shares, at the tying points for assumed ones. The weights and volumes used in
 * these sums come from the reference geometry and must be computed beforehand; finite rotations of
 * the directors are applied between evaluations, not inside one.
 */
#include "nonlinear_element.hpp"

#include <algorithm>
#include <cmath>

#include "block_arrays.hpp"
#include "element_runs.hpp"
#include "shell_system.hpp"

namespace shell {
namespace {

// The fixed arrays hold at most nine nodes with five unknowns each, 45 columns; an element type
// with more nodes would overrun them.
constexpr int kMaxDof = kDofs * 9;

// Base vectors, strains and their first derivatives at one point and
// level; d[i][a] is the derivative of base vector i (r, s, t) in dof a.
struct Kinematics {
  double g[3][3];
  // Shear entries are E_ij itself, not the doubled engineering shear. The thickness strain E_tt
  // has no entry.
  double e[kComponents];
  double b[kComponents][kMaxDof];
  double d[3][kMaxDof][3];
  double second[3][9];  // base vector i changes by -second[i][k] V_k in (rotation of k)^2
};

double dot3(const double *a, const double *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The index pairs (i, j) of the covariant components.
constexpr int kPair[kComponents][2] = {{0, 0}, {1, 1}, {0, 1}, {0, 2}, {1, 2}};

// t is the natural thickness coordinate of the level and hh half the thickness, so a material
// point lies at X + t hh V0 before the deformation and at X + u + t hh v after it. The base
// vectors g have to be complete before b is formed from them.
void kinematics(const ElementNodes2 &el, const double *shp, const double *dnat, double t,
                double hh, Kinematics &k) {
  const int nn = el.nn, m = kDofs * nn;
  // The strains from the change of the base vectors, (G_i . D_j + D_i .
  // G_j + D_i . D_j) / 2, so that they carry no rounding of the reference
  // geometry (a small load gives its small strains to full precision).
  double big[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, change[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  for (int n = 0; n < nn; ++n)
    for (int c = 0; c < 3; ++c) {
      // Only the change of the director enters, so an unmoved element gives change = 0 and strains
      // of exactly zero.
      const double dv = el.v[n][c] - el.V0[n][c];
      const double p = el.u[n][c] + t * hh * dv;
      const double q = el.X[n][c] + t * hh * el.V0[n][c];
      change[0][c] += dnat[2 * n] * p;
      change[1][c] += dnat[2 * n + 1] * p;
      change[2][c] += shp[n] * hh * dv;
      big[0][c] += dnat[2 * n] * q;
      big[1][c] += dnat[2 * n + 1] * q;
      big[2][c] += shp[n] * hh * el.V0[n][c];
    }
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) k.g[i][c] = big[i][c] + change[i][c];
  for (int c = 0; c < kComponents; ++c) {
    const int i = kPair[c][0], j = kPair[c][1];
    // Equals (g_i . g_j - G_i . G_j) / 2 without subtracting two large numbers. With G_r = (2, 0,
    // 0) and a change of (0.2, 0, 0) it is (0.4 + 0.4 + 0.04) / 2 = 0.42, the same as (2.2^2 -
    // 2^2) / 2.
    k.e[c] = 0.5 * ((dot3(big[i], change[j]) + dot3(change[i], big[j])) + dot3(change[i], change[j]));
  }
  for (int n = 0; n < nn; ++n) {
    // A translation moves the whole fibre through the node, so it changes g_r and g_s but not g_t;
    // hence the zero.
    const double coef[3] = {dnat[2 * n], dnat[2 * n + 1], 0.0};
    for (int c = 0; c < 3; ++c) {
      const int a = kDofs * n + c;
      for (int i = 0; i < 3; ++i)
        for (int cc = 0; cc < 3; ++cc) k.d[i][a][cc] = cc == c ? coef[i] : 0.0;
    }
    const double rot[3] = {dnat[2 * n] * t * hh, dnat[2 * n + 1] * t * hh, shp[n] * hh};
    for (int i = 0; i < 3; ++i) k.second[i][n] = rot[i];
    // For a small turn the director changes by theta x V: about V1 this is V1 x Vn = -V2, about V2
    // it is V2 x Vn = V1. The signs rest on V1, V2, Vn being orthonormal and right-handed.
    for (int r = 0; r < 2; ++r) {
      const int a = kDofs * n + 3 + r;
      for (int i = 0; i < 3; ++i)
        for (int cc = 0; cc < 3; ++cc)
          k.d[i][a][cc] = rot[i] * (r == 0 ? -el.v2[n][cc] : el.v1[n][cc]);
    }
  }
  for (int c = 0; c < kComponents; ++c) {
    const int i = kPair[c][0], j = kPair[c][1];
    // The derivative of g_i . g_j / 2 by the product rule. It uses the current g, so b changes
    // with the deformation and must be rebuilt in each iteration.
    for (int a = 0; a < m; ++a)
      k.b[c][a] = 0.5 * (dot3(k.d[i][a], k.g[j]) + dot3(k.g[i], k.d[j][a]));
  }
}

// tangent += sum_c coef[c] * (second derivative of E_c), column-major m x m.
void add_hessian(const ElementNodes2 &el, const Kinematics &k, const double coef[kComponents],
                 double *tangent) {
  // The coefficients become a symmetric 3 x 3 array over the base vectors. Shear coefficients are
  // halved because the sum over i and j meets each pair twice: a coefficient of 6 on E_rs is
  // stored as 3 at (r, s) and 3 at (s, r).
  const int nn = el.nn, m = kDofs * nn;
  double c3[3][3];
  c3[0][0] = coef[e_rr];
  c3[1][1] = coef[e_ss];
  c3[0][1] = c3[1][0] = 0.5 * coef[e_rs];
  c3[0][2] = c3[2][0] = 0.5 * coef[e_rt];
  c3[1][2] = c3[2][1] = 0.5 * coef[e_st];
  c3[2][2] = 0.0;
  // Scratch space, one copy per thread; the first m columns are overwritten on each call before
  // they are read.
  static thread_local double y[3][kMaxDof][3];
  // Contracting with c3 first leaves three dot products per tangent entry instead of nine.
  for (int a = 0; a < m; ++a)
    for (int j = 0; j < 3; ++j)
      for (int cc = 0; cc < 3; ++cc) {
        double s = 0.0;
        for (int i = 0; i < 3; ++i) s += c3[i][j] * k.d[i][a][cc];
        y[j][a][cc] = s;
      }
  for (int b = 0; b < m; ++b)
    for (int a = 0; a < m; ++a)
      tangent[a + b * m] += dot3(y[0][a], k.d[0][b]) + dot3(y[1][a], k.d[1][b]) +
                            dot3(y[2][a], k.d[2][b]);
  // The second-order term of the director's rotation: -|theta|^2 V / 2.
  double cg[3][3];
  // cg[i] is the derivative of the weighted strain sum in base vector i, which the second-order
  // change of that base vector multiplies.
  for (int i = 0; i < 3; ++i)
    for (int cc = 0; cc < 3; ++cc)
      cg[i][cc] = c3[i][0] * k.g[0][cc] + c3[i][1] * k.g[1][cc] + c3[i][2] * k.g[2][cc];
  for (int n = 0; n < nn; ++n) {
    double s = 0.0;
    for (int i = 0; i < 3; ++i) s += k.second[i][n] * dot3(cg[i], el.v[n]);
    // Only the two diagonal entries change: |theta|^2 = alpha^2 + beta^2 has no mixed term, and
    // theta is normal to V, so the remaining second-order term of the rotation vanishes.
    for (int r = 0; r < 2; ++r) {
      const int a = kDofs * n + 3 + r;
      tangent[a + a * m] -= s;
    }
  }
}

}  // namespace

ShellState reference_state(const Model &model) {
  return {model.mesh.coords, std::vector<double>(model.mesh.coords.size(), 0.0), model.director,
          model.v1, model.v2};
}

Vec3 rotated(const Vec3 &v, const Vec3 &theta) {
  const double angle = std::sqrt(dot3(theta.data(), theta.data()));
  // Without this return a zero rotation would divide by zero when the axis is formed.
  if (angle == 0.0) return v;
  const Vec3 a{theta[0] / angle, theta[1] / angle, theta[2] / angle};
  const double c = std::cos(angle), s = std::sin(angle), av = dot3(a.data(), v.data());
  const Vec3 axv{a[1] * v[2] - a[2] * v[1], a[2] * v[0] - a[0] * v[2], a[0] * v[1] - a[1] * v[0]};
  Vec3 out;
  // The part along the axis is kept and the part normal to it turns by the angle: v = (1, 0, 0)
  // with theta = (0, 0, pi / 2) gives (0, 1, 0). The length of v is preserved up to rounding.
  for (int c3 = 0; c3 < 3; ++c3) out[c3] = c * v[c3] + s * axv[c3] + (1.0 - c) * av * a[c3];
  return out;
}

// The axes v1 and v2 are copied unturned, so q is measured from el; applying a second increment to
// the result would use axes that no longer fit its directors.
ElementNodes2 moved(const ElementNodes2 &el, const double *q) {
  ElementNodes2 out = el;
  for (int n = 0; n < el.nn; ++n) {
    const double *dq = q + kDofs * n;
    Vec3 theta, v{el.v[n][0], el.v[n][1], el.v[n][2]};
    for (int c = 0; c < 3; ++c) {
      out.u[n][c] = el.u[n][c] + dq[c];
      // Both rotations are combined into one vector before turning, since two successive finite
      // turns would depend on their order.
      theta[c] = dq[3] * el.v1[n][c] + dq[4] * el.v2[n][c];
    }
    const Vec3 w = rotated(v, theta);
    for (int c = 0; c < 3; ++c) out.v[n][c] = w[c];
  }
  return out;
}

ReferenceData reference_data(const Model &model, const TypeData &data) {
  const ElementBlock &block = model.block();
  const int nn = block.type->nodes;
  const double hh = 0.5 * model.material.thickness;
  const std::size_t total = block.size(), np = data.points.size();
  ReferenceData out;
  out.points.assign(total, std::vector<ReferencePoint>(2 * np));
  out.frames.assign(total, std::vector<double>(9 * np));
  std::vector<double> flat(3 * model.nodes());
  for (std::size_t i = 0; i < model.nodes(); ++i)
    for (int c = 0; c < 3; ++c) flat[3 * i + c] = model.director[i][c];
  std::vector<double> coor, dir, frame, vunit, vlen, base, inplane;
  std::vector<int> iflag;
  // Elements are gathered in runs with the run index varying fastest, component c of element e at
  // e + c * n; the results are scattered back to one array per element.
  for_each_run(total, kBlockSize, [&](std::size_t first, std::size_t n,
                                      const std::size_t *elements) {
    host_common::gather_block(model.mesh.coords, block, elements, n, coor);
    host_common::gather_block(flat, block, elements, n, dir);
    frame.assign(9 * n, 0.0);
    vunit.assign(3 * n, 0.0);
    vlen.assign(n, 0.0);
    base.assign(9 * n, 0.0);
    inplane.assign(9 * n, 0.0);
    iflag.assign(n, 0);
    for (std::size_t p = 0; p < np; ++p) {
      const host_common::PointData &pt = data.points[p];
      // Fills frame, vunit and vlen, which lamina_bases reads for both levels of this point, so it
      // has to come first.
      lamina_frames(block, elements, n, coor, dir, pt, iflag, frame, vunit, vlen);
      for (std::size_t e = 0; e < n; ++e)
        for (int c = 0; c < 9; ++c) out.frames[first + e][9 * p + c] = frame[e + c * n];
      for (int l = 0; l < 2; ++l) {
        lamina_bases(n, nn, coor, dir, pt, data.thickness_point[l], hh, vunit, vlen, frame, base,
                     inplane);
        for (std::size_t e = 0; e < n; ++e)
          if (!lamina_point(e, n, frame, base, inplane, pt.weight, data.thickness_weight[l],
                            out.points[first + e][2 * p + static_cast<std::size_t>(l)]))
            throw BadInput{element_name(block, first + e) +
                           ": its director does not cross the mid-surface (singular or inverted)"};
      }
    }
  });
  return out;
}

void element_response(const TypeData &data, const Material &mat, const ElementNodes2 &el,
                      const std::vector<ReferencePoint> &ref, bool want_force, bool want_tangent,
                      ElementResponse &out) {
  const int nn = el.nn, m = kDofs * nn;
  const double hh = 0.5 * mat.thickness;
  const std::size_t nt = data.conditions.size(), np = data.points.size();
  // The outputs are sums over points and start from zero. A force or tangent that is not wanted
  // keeps whatever an earlier call left in it.
  out.energy = 0.0;
  if (want_force) out.force.assign(static_cast<std::size_t>(m), 0.0);
  if (want_tangent) out.tangent.assign(static_cast<std::size_t>(m * m), 0.0);
  double d[kStrains * kStrains];
  lamina_law(mat, d);
  // The tied strains per level and condition, their rows, and the
  // kinematics kept for the geometric stiffness.
  std::vector<Kinematics> tie(2 * nt);
  std::vector<double> tau(2 * nt, 0.0), tau_b(2 * nt * static_cast<std::size_t>(m), 0.0);
  std::vector<double> lambda(2 * nt, 0.0);
  // Each condition at each level becomes one scalar strain tau and its derivative row, stored at l
  // * nt + k. The rule points below read them, so this loop has to finish first.
  for (int l = 0; l < 2; ++l)
    for (std::size_t k = 0; k < nt; ++k) {
      Kinematics &kin = tie[static_cast<std::size_t>(l) * nt + k];
      kinematics(el, data.tying[k].shp.data(), data.tying[k].dnat.data(), data.thickness_point[l], hh, kin);
      double *row = &tau_b[(static_cast<std::size_t>(l) * nt + k) * static_cast<std::size_t>(m)];
      for (int c = 0; c < kComponents; ++c) {
        const double w = data.conditions[k].weight[c];
        if (w == 0.0) continue;
        tau[static_cast<std::size_t>(l) * nt + k] += w * kin.e[c];
        for (int a = 0; a < m; ++a) row[a] += w * kin.b[c][a];
      }
    }
  Kinematics kin;
  double ecov[kComponents], bcov[kComponents][kMaxDof], blam[kStrains][kMaxDof];
  for (std::size_t p = 0; p < np; ++p) {
    const host_common::PointData &pt = data.points[p];
    const TyingWeights &tw = data.weights[p];
    for (int l = 0; l < 2; ++l) {
      const ReferencePoint &rp = ref[2 * p + static_cast<std::size_t>(l)];
      kinematics(el, pt.shp.data(), pt.dnat.data(), data.thickness_point[l], hh, kin);
      for (int c = 0; c < kComponents; ++c) {
        // A direct component is taken at the rule point itself. Otherwise it is mixed from the
        // tied strains of the same level, with the same weights for value and derivative, so that
        // bcov stays the exact derivative of ecov. Weights 0.75 and 0.25 on tied strains 0.004 and
        // 0.008 give 0.005.
        if (tw.direct[c]) {
          ecov[c] = kin.e[c];
          for (int a = 0; a < m; ++a) bcov[c][a] = kin.b[c][a];
          continue;
        }
        ecov[c] = 0.0;
        for (int a = 0; a < m; ++a) bcov[c][a] = 0.0;
        for (std::size_t k = 0; k < nt; ++k) {
          const double w = tw.mix[c][k];
          if (w == 0.0) continue;
          const std::size_t at = static_cast<std::size_t>(l) * nt + k;
          ecov[c] += w * tau[at];
          const double *row = &tau_b[at * static_cast<std::size_t>(m)];
          for (int a = 0; a < m; ++a) bcov[c][a] += w * row[a];
        }
      }
      double eps[kStrains], sig[kStrains];
      for (int q = 0; q < kStrains; ++q) {
        eps[q] = 0.0;
        for (int c = 0; c < kComponents; ++c) eps[q] += rp.w[q][c] * ecov[c];
      }
      for (int q = 0; q < kStrains; ++q) {
        sig[q] = 0.0;
        for (int r = 0; r < kStrains; ++r) sig[q] += d[q * kStrains + r] * eps[r];
        out.energy += 0.5 * eps[q] * sig[q] * rp.dv;
      }
      // A call for the energy alone ends here for this point and skips the derivative products.
      if (!want_force && !want_tangent) continue;
      for (int q = 0; q < kStrains; ++q)
        for (int a = 0; a < m; ++a) {
          double s = 0.0;
          for (int c = 0; c < kComponents; ++c) s += rp.w[q][c] * bcov[c][a];
          blam[q][a] = s;
        }
      if (want_force)
        for (int a = 0; a < m; ++a) {
          double s = 0.0;
          for (int q = 0; q < kStrains; ++q) s += blam[q][a] * sig[q];
          out.force[static_cast<std::size_t>(a)] += s * rp.dv;
        }
      if (!want_tangent) continue;
      double db[kStrains][kMaxDof];
      for (int q = 0; q < kStrains; ++q)
        for (int a = 0; a < m; ++a) {
          double s = 0.0;
          for (int r = 0; r < kStrains; ++r) s += d[q * kStrains + r] * blam[r][a];
          // The volume goes in here, once, so the product below adds the material stiffness
          // without a further factor.
          db[q][a] = s * rp.dv;
        }
      for (int b = 0; b < m; ++b)
        for (int a = 0; a < m; ++a) {
          double s = 0.0;
          for (int q = 0; q < kStrains; ++q) s += blam[q][a] * db[q][b];
          out.tangent[static_cast<std::size_t>(a + b * m)] += s;
        }
      // The stresses on the covariant components, for the geometric
      // stiffness: direct ones here, assumed ones at their tying points.
      double coef[kComponents];
      // The transpose of the map used for eps takes the stresses back to the covariant components,
      // giving the derivative of this point's energy in each of them.
      for (int c = 0; c < kComponents; ++c) {
        double s = 0.0;
        for (int q = 0; q < kStrains; ++q) s += rp.w[q][c] * sig[q];
        s *= rp.dv;
        if (tw.direct[c]) {
          coef[c] = s;
        } else {
          coef[c] = 0.0;
          // The share is passed to the tying points with the weights that mixed the strain: a
          // value of 8 with weights 0.75 and 0.25 adds 6 and 2. The zero in coef keeps it from
          // being counted here as well.
          for (std::size_t k = 0; k < nt; ++k) lambda[static_cast<std::size_t>(l) * nt + k] += s * tw.mix[c][k];
        }
      }
      add_hessian(el, kin, coef, out.tangent.data());
    }
  }
  if (!want_tangent) return;
  // lambda is complete only after the last rule point. Deferring the work to here costs one
  // Hessian per condition and level instead of one per rule point and condition.
  for (int l = 0; l < 2; ++l)
    for (std::size_t k = 0; k < nt; ++k) {
      const double lam = lambda[static_cast<std::size_t>(l) * nt + k];
      // An unstressed condition, as in the reference state, adds nothing to the geometric
      // stiffness.
      if (lam == 0.0) continue;
      double coef[kComponents];
      for (int c = 0; c < kComponents; ++c) coef[c] = lam * data.conditions[k].weight[c];
      add_hessian(el, tie[static_cast<std::size_t>(l) * nt + k], coef, out.tangent.data());
    }
}

}  // namespace shell
