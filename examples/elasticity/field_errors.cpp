/*
 * Evaluates a computed displacement field at the elements' rule points and reduces it to error
 * norms and mean stresses. over_points does the shared work: it gathers a batch of elements, gets
 * positions, displacements and gradients through the library, and hands each point to a visitor.
 * field_errors and element_stresses supply the visitors that add up what they need. radial_at_bore
 * works from nodal values instead, and merges the candidates of the ranks before it picks or
 * interpolates one.
 */
#include "field_errors.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "block_arrays.hpp"
#include "stiffness_matrix.hpp"

namespace elasticity {
namespace {

// For every rule point of every element: visit(block index, element,
// weight * det, position, u_h, grad u_h (row by row)).
template <typename Visit>
void over_points(const Problem &problem, const std::vector<double> &u, Visit visit) {
  // In coor, disp and dglob the element index runs fastest: component i of node k for element e is
  // at e + n (i + 3 k). The arrays are resized to each batch's n because the last batch may be
  // shorter and n is the stride.
  std::vector<double> coor, disp, dglob, jac, det, pos, uh;
  for (std::size_t b = 0; b < problem.mesh.blocks.size(); ++b) {
    const ElementBlock &block = problem.mesh.blocks[b];
    const ElementType &type = *block.type;
    const std::vector<PointData> points = host_common::rule_points(type);
    const int nnode = type.nodes, ndim = 3;
    const std::vector<std::size_t> elements = host_common::all_elements(block);
    for (std::size_t first = 0; first < elements.size(); first += kBlockSize) {
      const std::size_t n = std::min(kBlockSize, elements.size() - first);
      const int nel = static_cast<int>(n);
      host_common::gather_block(problem.mesh.coords, block, &elements[first], n, coor);
      host_common::gather_block(u, block, &elements[first], n, disp);
      dglob.resize(3 * n * static_cast<std::size_t>(nnode));
      jac.resize(9 * n);
      det.resize(n);
      pos.resize(3 * n);
      uh.resize(3 * n);
      for (const PointData &p : points) {
        ebudnx(&nel, &ndim, &nnode, &nnode, coor.data(), p.dnat.data(), dglob.data(),
               jac.data(), det.data());
        ebux(&nel, &nnode, coor.data(), p.shp.data(), pos.data());
        ebux(&nel, &nnode, disp.data(), p.shp.data(), uh.data());
        // Zeroed for each point, as the loops below add one node's term at a time.
        std::vector<double> grad(9 * n, 0.0);  // (e, i, j) at e + n (3 i + j)
        for (std::size_t k = 0; k < static_cast<std::size_t>(nnode); ++k)
          for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j) {
              const double *g = &dglob[j * n + 3 * n * k];
              const double *v = &disp[i * n + 3 * n * k];
              double *out = &grad[n * (3 * i + j)];
              for (std::size_t e = 0; e < n; ++e) out[e] += g[e] * v[e];
            }
        for (std::size_t e = 0; e < n; ++e) {
          const std::array<double, 3> x{pos[e], pos[e + n], pos[e + 2 * n]};
          const std::array<double, 3> v{uh[e], uh[e + n], uh[e + 2 * n]};
          std::array<double, 9> g;
          for (std::size_t c = 0; c < 9; ++c) g[c] = grad[e + n * c];
          // first + e numbers the element within its block, not within the mesh.
          visit(b, first + e, p.weight * det[e], x, v, g);
        }
      }
    }
  }
}

// Stress times strain without a factor one half, which would cancel in the error ratio anyway.
// Rows of g are displacement components, so g[5] + g[7] is the full shear strain yz that belongs
// to s[3].
double energy_density(const Material &m, const std::array<double, 9> &g) {
  double s[6];
  stress_of_gradient(m, g.data(), s);
  return s[0] * g[0] + s[1] * g[4] + s[2] * g[8] + s[3] * (g[5] + g[7]) +
         s[4] * (g[2] + g[6]) + s[5] * (g[1] + g[3]);
}

}  // namespace

FieldErrors field_errors(const Problem &problem, const std::vector<double> &u,
                         const ExactField &exact) {
  double l2 = 0.0, l2_ref = 0.0, en = 0.0, en_ref = 0.0;
  over_points(problem, u,
              [&](std::size_t, std::size_t, double w, const std::array<double, 3> &x,
                  const std::array<double, 3> &uh, const std::array<double, 9> &gh) {
                const std::array<double, 3> ue = exact.displacement(x);
                const std::array<double, 9> ge = exact.gradient(x);
                std::array<double, 9> dg;
                for (std::size_t c = 0; c < 9; ++c) dg[c] = gh[c] - ge[c];
                for (std::size_t c = 0; c < 3; ++c) {
                  l2 += w * (uh[c] - ue[c]) * (uh[c] - ue[c]);
                  l2_ref += w * ue[c] * ue[c];
                }
                // The energy is quadratic in the gradient, so the difference has to be taken
                // before it, not between two energies.
                en += w * energy_density(problem.material, dg);
                en_ref += w * energy_density(problem.material, ge);
              });
  double sums[4] = {l2, l2_ref, en, en_ref};
  // The raw integrals are summed before any division or root, since the ratios of single parts
  // could not be combined.
  if (problem.part.sum_over_ranks) problem.part.sum_over_ranks(sums, 4);
  // The absolute value keeps the root real should the error's energy sum come out below zero.
  return {std::sqrt(sums[0] / sums[1]), std::sqrt(std::fabs(sums[2]) / sums[3])};
}

std::vector<std::array<double, 6>> element_stresses(const Problem &problem,
                                                    const std::vector<double> &u) {
  std::vector<std::size_t> offset;
  std::size_t total = 0;
  for (const ElementBlock &b : problem.mesh.blocks) {
    // Blocks of 10 and 4 elements get offsets 0 and 10, so element 2 of the second block is entry
    // 12.
    offset.push_back(total);
    total += b.size();
  }
  std::vector<std::array<double, 6>> out(total, std::array<double, 6>{});
  std::vector<int> count(total, 0);
  over_points(problem, u,
              [&](std::size_t b, std::size_t e, double, const std::array<double, 3> &,
                  const std::array<double, 3> &, const std::array<double, 9> &g) {
                double s[6];
                stress_of_gradient(problem.material_of(b), g.data(), s);
                const std::size_t at = offset[b] + e;
                for (std::size_t c = 0; c < 6; ++c) out[at][c] += s[c];
                ++count[at];
              });
  // A plain mean over the points, not weighted by volume; the max leaves an element without points
  // at zero.
  for (std::size_t at = 0; at < total; ++at)
    for (double &s : out[at]) s /= std::max(count[at], 1);
  return out;
}

double radial_at_bore(const Problem &problem, const std::vector<double> &u) {
  const Cylinder &c = problem.cylinder;
  // The tolerance scales with the outer radius, so the match does not depend on the unit of
  // length.
  const double tol = 1e-9 * c.outer, z0 = c.height / 2;
  const double inf = std::numeric_limits<double>::infinity();
  // On this process: whether a node lies at the point and its value, the
  // nearest heights below and above with their values.
  double at = 0.0, u_at = 0.0, below = -inf, above = inf, u_below = 0.0, u_above = 0.0;
  const std::vector<double> &x = problem.mesh.coords;
  for (std::size_t n = 0; n < problem.mesh.node_count() && at == 0.0; ++n) {
    // An empty mask means that every node counts.
    if (!problem.used.empty() && !problem.used[n]) continue;
    const double *xn = &x[3 * n];
    const double r = std::sqrt(xn[0] * xn[0] + xn[1] * xn[1]);
    if (std::fabs(r - c.inner) > tol || std::fabs(xn[0] - xn[1]) > tol) continue;
    // On the line x = y the radial direction is (1, 1) / sqrt(2).
    const double ur = (u[3 * n] + u[3 * n + 1]) / std::sqrt(2.0);
    if (std::fabs(xn[2] - z0) <= tol) {
      at = 1.0;
      u_at = ur;
    }
    if (xn[2] < z0 && xn[2] > below) {
      below = xn[2];
      u_below = ur;
    }
    if (xn[2] > z0 && xn[2] < above) {
      above = xn[2];
      u_above = ur;
    }
  }
  // Over the ranks: the first that holds the node, else the nearest.
  const std::vector<double> all = problem.part.all({at, u_at, below, u_below, above, u_above});
  below = -inf;
  above = inf;
  for (std::size_t r = 0; r + 6 <= all.size(); r += 6) {
    if (all[r] != 0.0) return all[r + 1];
    if (all[r + 2] > below) {
      below = all[r + 2];
      u_below = all[r + 3];
    }
    if (all[r + 4] < above) {
      above = all[r + 4];
      u_above = all[r + 5];
    }
  }
  // Without a node on each side there is nothing to interpolate between, and NaN reports that.
  if (below == -inf || above == inf) return std::numeric_limits<double>::quiet_NaN();
  // With z0 = 0.5 between heights 0.4 and 0.8, t is 0.25, a quarter of the way up from the lower
  // value.
  const double t = (z0 - below) / (above - below);
  return u_below + t * (u_above - u_below);
}

}  // namespace elasticity
