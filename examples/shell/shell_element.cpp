/*
 * Integrates shell strains over blocks of elements and turns them into stiffness matrices or mean
 * mid-surface stresses. The shared core, integrate(), gathers nodal data and builds strain rows at
 * the tying points, then at each rule point and thickness level mixes these into the assumed
 * components, takes the result to the lamina axes and hands it to a visitor. block_stiffness() and
 * lamina_stresses() supply the thickness levels and the visitor. Both need a TypeData made by
 * type_data() for the block's own type, and a model whose directors and rotation axes are already
 * filled.
 */
#include "shell_element.hpp"

#include <array>
#include <cmath>
#include <string>

#include "block_arrays.hpp"
#include "element_runs.hpp"
#include "lamina_point.hpp"

namespace shell {
namespace {

using host_common::PointData;

// One element's nodal data, taken from the block arrays.
struct ElementNodes {
  int nn = 0;
  double x[9][3], v[9][3], v1[9][3], v2[9][3];
};

// In a block array the element index runs fastest, then the component, then the node. With n = 64,
// element 2, component 1 of node 3 is at 2 + 64 + 3 * 192 = 642.
void take(const std::vector<double> &block, std::size_t n, std::size_t e, int nn,
          double out[9][3]) {
  for (int k = 0; k < nn; ++k)
    for (int c = 0; c < 3; ++c)
      out[k][c] = block[e + static_cast<std::size_t>(c) * n + static_cast<std::size_t>(k) * 3 * n];
}

// Covariant strains e_rr, e_ss, e_rs, e_rt, e_st of the degenerated solid
// at (r, s, t) as rows over the element's dofs: b[c * m + dof].
void covariant_rows(const ElementNodes &el, const double *shp, const double *dnat, double t,
                    double half_h, double *b) {
  // Each entry of the five rows is assigned, not added to, so a caller can reuse one buffer
  // without clearing it.
  const int nn = el.nn, m = kDofs * nn;
  double gr[3] = {0, 0, 0}, gs[3] = {0, 0, 0}, gt[3] = {0, 0, 0};
  for (int k = 0; k < nn; ++k)
    for (int c = 0; c < 3; ++c) {
      // The point at level t on node k's director: t = -1 and t = 1 are the two faces, t = 0 the
      // mid-surface. The position is linear in t, so gt below has no factor t.
      const double p = el.x[k][c] + t * half_h * el.v[k][c];
      gr[c] += dnat[2 * k] * p;
      gs[c] += dnat[2 * k + 1] * p;
      gt[c] += shp[k] * half_h * el.v[k][c];
    }
  auto dot = [](const double *a, const double *b2) {
    return a[0] * b2[0] + a[1] * b2[1] + a[2] * b2[2];
  };
  for (int k = 0; k < nn; ++k) {
    const double nr = dnat[2 * k], ns = dnat[2 * k + 1], n0 = shp[k];
    // Translations: u_r = N,r u, u_s = N,s u, u_t = 0.
    for (int c = 0; c < 3; ++c) {
      const int col = kDofs * k + c;
      b[e_rr * m + col] = gr[c] * nr;
      b[e_ss * m + col] = gs[c] * ns;
      // The halves make the mixed terms tensor components, not engineering shears. change_rows()
      // depends on this, since it transforms the in-plane terms as a symmetric 2 by 2 tensor.
      b[e_rs * m + col] = 0.5 * (gr[c] * ns + gs[c] * nr);
      b[e_rt * m + col] = 0.5 * (gt[c] * nr);
      b[e_st * m + col] = 0.5 * (gt[c] * ns);
    }
    // Rotations alpha (about V1) and beta (about V2) move the director by
    // -alpha V2 + beta V1.
    for (int a = 0; a < 2; ++a) {
      double d[3];
      // The direction in which the director tip moves for a unit rotation: -V2 for alpha, V1 for
      // beta.
      for (int c = 0; c < 3; ++c) d[c] = a == 0 ? -el.v2[k][c] : el.v1[k][c];
      double ur[3], us[3], ut[3];
      for (int c = 0; c < 3; ++c) {
        ur[c] = nr * t * half_h * d[c];
        us[c] = ns * t * half_h * d[c];
        // The derivative along t drops the factor t that ur and us carry. At t = 0 those two
        // vanish but ut does not, so rotations still enter the transverse shear at the
        // mid-surface.
        ut[c] = n0 * half_h * d[c];
      }
      const int col = kDofs * k + 3 + a;
      b[e_rr * m + col] = dot(gr, ur);
      b[e_ss * m + col] = dot(gs, us);
      b[e_rs * m + col] = 0.5 * (dot(gr, us) + dot(gs, ur));
      b[e_rt * m + col] = 0.5 * (dot(gr, ut) + dot(gt, ur));
      b[e_st * m + col] = 0.5 * (dot(gs, ut) + dot(gt, us));
    }
  }
}

// Covariant base vectors g_r, g_s, g_t of the degenerated solid at
// (r, s, t): g[i][c].
void natural_basis(const ElementNodes &el, const double *shp, const double *dnat, double t,
                   double half_h, double g[3][3]) {
  // Cleared here because the sums below accumulate. They must stay the same as those for gr, gs
  // and gt in covariant_rows(), or the changes of basis would no longer fit the strain rows.
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) g[i][c] = 0.0;
  for (int k = 0; k < el.nn; ++k)
    for (int c = 0; c < 3; ++c) {
      const double p = el.x[k][c] + t * half_h * el.v[k][c];
      g[0][c] += dnat[2 * k] * p;
      g[1][c] += dnat[2 * k + 1] * p;
      g[2][c] += shp[k] * half_h * el.v[k][c];
    }
}

// The in-plane change of basis between the natural bases at two points of
// one element: m[a][b] = g^a(from) . g_b(to), a, b in {r, s}; the director
// component is kept. Strain components at "from" in the basis of "to":
// e'_kl = sum e_ij m[i][k] m[j][l]. False for a singular basis.
bool in_plane_change(const double from[3][3], const double to[3][3], double m[2][2]) {
  // If g_r is (2, 0, 0) at "from" and (1, 0, 0) at "to", with the other vectors orthogonal to it,
  // then g^r is (0.5, 0, 0) and m[0][0] = 0.5. A strain e_rr of 4 then becomes 4 * 0.5 * 0.5 = 1.
  double gt[3][3], inv[3][3], det = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) gt[c][i] = from[i][c];
  // Columns of gt are g_i; rows of its inverse are the contravariant g^i.
  if (!invert3(gt, inv, det)) return false;
  for (int a = 0; a < 2; ++a)
    for (int b = 0; b < 2; ++b)
      m[a][b] = inv[a][0] * to[b][0] + inv[a][1] * to[b][1] + inv[a][2] * to[b][2];
  return true;
}

// Rewrites the five covariant rows cov[c * m + j] in the basis the change
// m leads to (see in_plane_change).
void change_rows(const double mc[2][2], int m, double *cov) {
  // Each dof's column is transformed on its own. The in-plane part takes the change twice, as a
  // tensor, while the transverse pair takes it once, as a vector, because the director component
  // is kept.
  std::vector<double> out(kComponents * static_cast<std::size_t>(m));
  for (int j = 0; j < m; ++j) {
    const double rr = cov[e_rr * m + j], ss = cov[e_ss * m + j], rs = cov[e_rs * m + j];
    const double rt = cov[e_rt * m + j], st = cov[e_st * m + j];
    const double e[2][2] = {{rr, rs}, {rs, ss}}, et[2] = {rt, st};
    double f[2][2], ft[2];
    for (int k = 0; k < 2; ++k) {
      for (int l = 0; l < 2; ++l) {
        double sum = 0.0;
        for (int a = 0; a < 2; ++a)
          for (int b = 0; b < 2; ++b) sum += e[a][b] * mc[a][k] * mc[b][l];
        f[k][l] = sum;
      }
      ft[k] = et[0] * mc[0][k] + et[1] * mc[1][k];
    }
    out[e_rr * m + j] = f[0][0];
    out[e_ss * m + j] = f[1][1];
    // f is symmetric because e is, so f[0][1] stands for f[1][0] too.
    out[e_rs * m + j] = f[0][1];
    out[e_rt * m + j] = ft[0];
    out[e_st * m + j] = ft[1];
  }
  for (std::size_t i = 0; i < out.size(); ++i) cov[i] = out[i];
}

// Calls visit(e, lamina rows b[kStrains * m], volume weight) for every
// rule point and thickness level of every element of the block.
template <typename Visit>
void integrate(const Model &model, const TypeData &data, const std::size_t *elements,
               std::size_t n, const std::vector<double> &levels,
               const std::vector<double> &level_weights, Visit visit) {
  const ElementBlock &block = model.block();
  const int nn = block.type->nodes, m = kDofs * nn;
  const double half_h = 0.5 * model.material.thickness;
  std::vector<double> coor, dir, ax1, ax2;
  host_common::gather_block(model.mesh.coords, block, elements, n, coor);
  // Turns the per-node triples into one consecutive array, the form in which the mesh coordinates
  // are gathered above.
  auto flat = [](const std::vector<Vec3> &v) {
    std::vector<double> out(3 * v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
      for (int c = 0; c < 3; ++c) out[3 * i + c] = v[i][c];
    return out;
  };
  host_common::gather_block(flat(model.director), block, elements, n, dir);
  host_common::gather_block(flat(model.v1), block, elements, n, ax1);
  host_common::gather_block(flat(model.v2), block, elements, n, ax2);
  std::vector<ElementNodes> el(n);
  for (std::size_t e = 0; e < n; ++e) {
    el[e].nn = nn;
    take(coor, n, e, nn, el[e].x);
    take(dir, n, e, nn, el[e].v);
    take(ax1, n, e, nn, el[e].v1);
    take(ax2, n, e, nn, el[e].v2);
  }
  const std::size_t nt = data.conditions.size(), nlev = levels.size();
  // Tying rows per element, level and condition: sum of weight * row.
  std::vector<double> tied(n * nlev * nt * static_cast<std::size_t>(m), 0.0);
  std::vector<double> cov(kComponents * static_cast<std::size_t>(m));
  // Tied in the natural basis of the element's centre, the strains of a
  // field that is linear in Cartesian axes stay exact on a distorted
  // element; centre_basis[e * nlev + l] holds that basis.
  const bool at_centre = data.formulation.centre_basis;
  // Stays empty when the formulation does not use the centre's basis; centre_of() may then not be
  // called.
  std::vector<std::array<double, 9>> centre_basis(at_centre ? n * nlev : 0);
  if (at_centre) {
    const PointFunctions c0 = point_functions(*block.type, 0.0, 0.0);
    for (std::size_t e = 0; e < n; ++e)
      for (std::size_t l = 0; l < nlev; ++l) {
        double g[3][3];
        natural_basis(el[e], c0.shp.data(), c0.dnat.data(), levels[l], half_h, g);
        for (int i = 0; i < 9; ++i) centre_basis[e * nlev + l][i] = g[i / 3][i % 3];
      }
  }
  auto centre_of = [&](std::size_t e, std::size_t l, double g[3][3]) {
    for (int i = 0; i < 9; ++i) g[i / 3][i % 3] = centre_basis[e * nlev + l][i];
  };
  auto singular = [&](std::size_t e) {
    return BadInput{element_name(model.block(), elements[e]) +
                    ": its director does not cross the mid-surface (singular or inverted)"};
  };
  // The tying rows depend on the element and the level but not on the rule point, so they are
  // computed once here and reused by all rule points below.
  for (std::size_t e = 0; e < n; ++e)
    for (std::size_t l = 0; l < nlev; ++l)
      for (std::size_t k = 0; k < nt; ++k) {
        covariant_rows(el[e], data.tying[k].shp.data(), data.tying[k].dnat.data(), levels[l],
                       half_h, cov.data());
        // The rows are brought to the centre's basis before they are weighted, so that
        // contributions from different tying points are added in one common basis.
        if (at_centre) {
          double gp[3][3], g0[3][3], mc[2][2];
          natural_basis(el[e], data.tying[k].shp.data(), data.tying[k].dnat.data(), levels[l],
                        half_h, gp);
          centre_of(e, l, g0);
          if (!in_plane_change(gp, g0, mc)) throw singular(e);
          change_rows(mc, m, cov.data());
        }
        // The row for one element, level and condition, with the condition index running faster
        // than the level and the level faster than the element. The lookup of tie below must use
        // the same order.
        double *row = &tied[((e * nlev + l) * nt + k) * static_cast<std::size_t>(m)];
        for (int c = 0; c < kComponents; ++c) {
          // One condition may combine several covariant components, and those with weight zero are
          // skipped.
          const double w = data.conditions[k].weight[c];
          if (w != 0.0)
            for (int j = 0; j < m; ++j) row[j] += w * cov[c * m + j];
        }
      }

  std::vector<double> frame(9 * n), vunit(3 * n), vlen(n), base(9 * n), inplane(9 * n);
  std::vector<int> iflag(n);
  std::vector<double> lam(kStrains * static_cast<std::size_t>(m));
  for (std::size_t p = 0; p < data.points.size(); ++p) {
    const PointData &pt = data.points[p];
    // The frames belong to the rule point and serve all its levels, whereas lamina_bases() has to
    // run again for each t. It takes the unit directors and lengths passed here, so this call
    // comes first.
    lamina_frames(block, elements, n, coor, dir, pt, iflag, frame, vunit, vlen);
    const TyingWeights &tw = data.weights[p];
    for (std::size_t l = 0; l < nlev; ++l) {
      const double t = levels[l];
      lamina_bases(n, nn, coor, dir, pt, t, half_h, vunit, vlen, frame, base, inplane);
      for (std::size_t e = 0; e < n; ++e) {
        ReferencePoint rp;
        if (!lamina_point(e, n, frame, base, inplane, pt.weight, level_weights[l], rp))
          throw BadInput{element_name(model.block(), elements[e]) +
                         ": its director does not cross the mid-surface (singular or inverted)"};
        // The displacement-based rows for all five components. Those not marked direct are
        // overwritten next with the mix of tying rows.
        covariant_rows(el[e], pt.shp.data(), pt.dnat.data(), t, half_h, cov.data());
        // Points at the first condition of this element and level. Without conditions tied is
        // empty, so no address is taken from it.
        const double *tie = nt ? &tied[(e * nlev + l) * nt * static_cast<std::size_t>(m)] : nullptr;
        for (int c = 0; c < kComponents; ++c) {
          // A direct component keeps its displacement-based row. The others are cleared first
          // because the mix is accumulated.
          if (tw.direct[c]) continue;
          double *row = &cov[c * m];
          for (int j = 0; j < m; ++j) row[j] = 0.0;
          for (std::size_t k = 0; k < nt; ++k) {
            const double w = tw.mix[c][k];
            if (w == 0.0) continue;
            const double *src = tie + k * static_cast<std::size_t>(m);
            for (int j = 0; j < m; ++j) row[j] += w * src[j];
          }
        }
        if (at_centre) {
          // The assumed components are in the centre's basis: back to this
          // point's, where the displacement-based ones are.
          double gq[3][3], g0[3][3], mc[2][2];
          natural_basis(el[e], pt.shp.data(), pt.dnat.data(), t, half_h, gq);
          centre_of(e, l, g0);
          if (!in_plane_change(g0, gq, mc)) throw singular(e);
          // change_rows() transforms all five rows, yet the direct ones are already in this
          // point's basis. They are therefore put back from this copy afterwards.
          const std::vector<double> keep = cov;
          change_rows(mc, m, cov.data());
          for (int c = 0; c < kComponents; ++c)
            if (tw.direct[c])
              for (int j = 0; j < m; ++j) cov[c * m + j] = keep[c * m + j];
        }
        // To the lamina axes.
        for (int q = 0; q < kStrains; ++q)
          for (int j = 0; j < m; ++j)
            lam[q * m + j] = rp.w[q][e_rr] * cov[e_rr * m + j] + rp.w[q][e_ss] * cov[e_ss * m + j] +
                             rp.w[q][e_rs] * cov[e_rs * m + j] + rp.w[q][e_rt] * cov[e_rt * m + j] +
                             rp.w[q][e_st] * cov[e_st * m + j];
        // The row buffer and the frames are overwritten as the loops go on, so a visitor must use
        // them during the call and not keep the pointers. Here e counts within the given elements,
        // and component c of its frame is at frame[e + c * n].
        visit(e, p, lam.data(), rp.dv, &frame[0], n);
      }
    }
  }
}

}  // namespace

// A 5 by 5 matrix whose diagonal sits at 0, 6, 12, 18 and 24. For young = 2.4 and poisson = 0.2, c
// = 2.4 / 0.96 = 2.5, the coupling term is 0.5, g = 1 and the transverse shear entries are 0.833.
// A Poisson's ratio of 1 or -1 would divide by zero.
void lamina_law(const Material &mat, double d[kStrains * kStrains]) {
  for (int i = 0; i < kStrains * kStrains; ++i) d[i] = 0.0;
  const double e = mat.young, nu = mat.poisson;
  const double c = e / (1.0 - nu * nu), g = e / (2.0 * (1.0 + nu));
  d[0] = c;
  d[1] = c * nu;
  d[5] = c * nu;
  d[6] = c;
  d[12] = g;
  d[18] = 5.0 / 6.0 * g;
  d[24] = 5.0 / 6.0 * g;
}

// The lists run in parallel: tying[k] belongs to conditions[k] and weights[p] to points[p]. The
// formulation must be set before the conditions and weights derived from it. Only the address of
// the type is kept, so the type must outlive the result.
TypeData type_data(const ElementType &type, bool full_shear) {
  TypeData data;
  data.type = &type;
  data.formulation = formulation(type, full_shear);
  data.points = host_common::rule_points(type);
  data.conditions = all_conditions(data.formulation);
  for (const TyingCondition &c : data.conditions)
    data.tying.push_back(point_functions(type, c.r, c.s));
  for (const auto &p : data.points) data.weights.push_back(tying_weights(data.formulation, p.xi[0], p.xi[1]));
  // The two Gauss points through the thickness, from the 2-node bar.
  for (int k = 0; k < 2; ++k) {
    // Point numbers 2 and 3 are requested in turn. The routine returns the coordinate in xi[0] and
    // writes the weight directly into data.
    int iopt = EBOPT_SHAPE, iface = 0, ncol = 2, ldres = 1, ipt = 2 + k;
    double xi[3] = {0, 0, 0}, res[2];
    if (ebba2(&iopt, &iface, &ncol, &ldres, &ipt, xi, &data.thickness_weight[k], res, nullptr) !=
        ZUNVEK_DONE)
      throw host_common::LibraryError{"ebba2: no thickness point"};
    data.thickness_point[k] = xi[0];
  }
  return data;
}

void block_stiffness(const Model &model, const TypeData &data, const std::size_t *elements,
                     std::size_t nel, std::vector<double> &ke) {
  const int m = kDofs * model.block().type->nodes;
  const std::size_t mm = static_cast<std::size_t>(m) * static_cast<std::size_t>(m);
  // Zeroed because the visitor adds one contribution per rule point and level. A 4-node type has m
  // = 20, hence 400 entries per element.
  ke.assign(nel * mm, 0.0);
  double d[kStrains * kStrains];
  lamina_law(model.material, d);
  std::vector<double> db(kStrains * static_cast<std::size_t>(m));
  const std::vector<double> levels(data.thickness_point, data.thickness_point + 2);
  const std::vector<double> weights(data.thickness_weight, data.thickness_weight + 2);
  integrate(model, data, elements, nel, levels, weights,
            [&](std::size_t e, std::size_t, const double *b, double dv, const double *,
                std::size_t) {
              for (int q = 0; q < kStrains; ++q)
                for (int j = 0; j < m; ++j) {
                  // db holds D * B * dv, formed once per point so that the loop below only has to
                  // multiply by the transpose of B.
                  double s = 0.0;
                  for (int r = 0; r < kStrains; ++r) s += d[q * kStrains + r] * b[r * m + j];
                  db[q * m + j] = s * dv;
                }
              double *k = &ke[e * mm];
              for (int j = 0; j < m; ++j)
                for (int i = 0; i < m; ++i) {
                  double s = 0.0;
                  for (int q = 0; q < kStrains; ++q) s += b[q * m + i] * db[q * m + j];
                  // Stored by columns, with both triangles filled.
                  k[i + j * m] += s;
                }
            });
}

void lamina_stresses(const Model &model, const TypeData &data, const std::vector<double> &u,
                     std::vector<double> &stress, std::vector<double> &frames) {
  const ElementBlock &block = model.block();
  const int nn = block.type->nodes, m = kDofs * nn;
  const std::size_t total = block.size();
  stress.assign(kStrains * total, 0.0);
  frames.assign(9 * total, 0.0);
  double d[kStrains * kStrains];
  lamina_law(model.material, d);
  // A plain mean over the rule points: with four points each counts 0.25, whatever its weight or
  // the area around it.
  const double per_point = 1.0 / static_cast<double>(data.points.size());
  for_each_run(total, 64, [&](std::size_t first, std::size_t n, const std::size_t *elements) {
    // The single level t = 0 is the mid-surface, where the rotations' in-plane strains vanish. Its
    // weight of 1 has no effect on the result, since the visitor ignores the volume weight.
    integrate(model, data, elements, n, {0.0}, {1.0},
              [&](std::size_t e, std::size_t p, const double *b, double, const double *frame,
                  std::size_t nb) {
                // integrate() numbers elements within the run, while the connectivity and the
                // results use the index in the whole block.
                const std::size_t element = first + e;
                double eps[kStrains] = {0, 0, 0, 0, 0};
                // The strains are B * u. Column kDofs * k + i of b pairs with unknown i of the
                // element's k-th node, found in u through the connectivity.
                for (int q = 0; q < kStrains; ++q)
                  for (int k = 0; k < nn; ++k)
                    for (int i = 0; i < kDofs; ++i)
                      eps[q] += b[q * m + kDofs * k + i] *
                                u[kDofs * static_cast<std::size_t>(
                                              block.nodes[element * static_cast<std::size_t>(nn) +
                                                          static_cast<std::size_t>(k)]) +
                                  static_cast<std::size_t>(i)];
                for (int q = 0; q < kStrains; ++q) {
                  double s = 0.0;
                  for (int r = 0; r < kStrains; ++r) s += d[q * kStrains + r] * eps[r];
                  stress[kStrains * element + static_cast<std::size_t>(q)] += s * per_point;
                }
                // One frame is stored, not a mean, since averaged frames would in general not be
                // orthonormal.
                if (p == 0)
                  for (int c = 0; c < 9; ++c)
                    frames[9 * element + static_cast<std::size_t>(c)] =
                        frame[e + static_cast<std::size_t>(c) * nb];
              });
  });
}

}  // namespace shell
