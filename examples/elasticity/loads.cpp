#include "loads.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "block_arrays.hpp"
#include "sparse_cholesky.hpp"
#include "stiffness_matrix.hpp"

namespace elasticity {
namespace {

// The largest difference of a from b relative to b's largest magnitude
// (absolute when b is zero).
double largest_difference(const std::vector<double> &a, const std::vector<double> &b) {
  double diff = 0.0, scale = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    diff = std::max(diff, std::fabs(a[i] - b[i]));
    scale = std::max(scale, std::fabs(b[i]));
  }
  return scale > 0.0 ? diff / scale : diff;
}

// For every face rule point of every face in the groups: calls
// visit(nodes of the element, shp, weight * |t1 x t2|, unit normal).
template <typename Visit>
void over_face_points(const Problem &problem, const std::vector<FaceGroup> &faces,
                      Visit visit) {
  std::vector<double> coor, frame, vnor;
  std::vector<int> iflag;
  for (const FaceGroup &group : faces) {
    const ElementBlock &block = problem.mesh.blocks[group.block];
    const ElementType &type = *block.type;
    const std::vector<PointData> points = host_common::rule_points(type, group.iface);
    const int nnode = type.nodes, ldder = 2;
    const std::size_t total = group.elements.size();
    for (std::size_t first = 0; first < total; first += kBlockSize) {
      const std::size_t n = std::min(kBlockSize, total - first);
      const int nel = static_cast<int>(n);
      host_common::gather_block(problem.mesh.coords, block, &group.elements[first], n, coor);
      frame.resize(9 * n);
      vnor.resize(3 * n);
      iflag.assign(n, 0);
      for (const PointData &p : points) {
        ebitno(&nel, &ldder, &nnode, coor.data(), p.dnat.data(), iflag.data(), frame.data());
        ebicno(&nel, &ldder, &nnode, coor.data(), p.dnat.data(), vnor.data());
        for (std::size_t e = 0; e < n; ++e) {
          const double t1[3] = {frame[e], frame[e + n], frame[e + 2 * n]};
          const double t2[3] = {frame[e + 3 * n], frame[e + 4 * n], frame[e + 5 * n]};
          const double c[3] = {t1[1] * t2[2] - t1[2] * t2[1], t1[2] * t2[0] - t1[0] * t2[2],
                               t1[0] * t2[1] - t1[1] * t2[0]};
          const double da = p.weight * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
          const double normal[3] = {vnor[e], vnor[e + n], vnor[e + 2 * n]};
          visit(&block.nodes[group.elements[first + e] * static_cast<std::size_t>(nnode)],
                nnode, p.shp.data(), da, normal);
        }
      }
    }
  }
}

Coupling make_coupling(const Problem &problem, const std::vector<double> &weights,
                       const std::array<double, 3> *reference) {
  Coupling out;
  double total = 0.0;
  std::array<double, 3> centroid{};
  for (std::size_t n = 0; n < weights.size(); ++n)
    if (weights[n] != 0.0) {
      out.nodes.push_back(static_cast<int>(n));
      out.weights.push_back(weights[n]);
      total += weights[n];
      for (std::size_t c = 0; c < 3; ++c) centroid[c] += weights[n] * problem.mesh.coords[3 * n + c];
    }
  for (double &c : centroid) c /= total;
  out.reference = reference ? *reference : centroid;
  const int npt = static_cast<int>(out.nodes.size()) + 1, nset = 1;
  const std::size_t m = 3 * out.nodes.size();
  std::vector<double> xpt(out.reference.begin(), out.reference.end());
  for (int node : out.nodes)
    for (std::size_t c = 0; c < 3; ++c)
      xpt.push_back(problem.mesh.coords[3 * static_cast<std::size_t>(node) + c]);
  const int irel[6] = {0, 0, 0, 0, 0, 0};
  const std::int64_t ipat = 0;
  std::vector<double> wnorm(out.nodes.size()), tmat(6 * m), wtmat(6 * m), gmat(6 * m),
      emat(3 * m), ceq(36 * static_cast<std::size_t>(npt), 0.0),
      csol(36 * static_cast<std::size_t>(npt), 0.0);
  int neqt = 0, neqs[2] = {0, 0}, ierr = 0;
  out.status = ebkiwi(&nset, &npt, irel, xpt.data(), out.weights.data(), wnorm.data(),
                      tmat.data(), wtmat.data(), gmat.data(), emat.data(), &ipat, &neqt, neqs,
                      ceq.data(), &ierr);
  if (out.status != ZUNVEK_DONE || ierr != 0 || neqt != 6) {
    out.status = ZUNVEK_ABORT;
    return out;
  }
  out.coefficients.assign(6 * m, 0.0);
  ebkfact(&npt, ceq.data(), csol.data());
  ebkcop(&npt, csol.data(), out.coefficients.data());
  return out;
}

}  // namespace

std::vector<double> pressure_load(const Problem &problem, const std::vector<FaceGroup> &faces,
                                  double pressure) {
  std::vector<double> f(3 * problem.mesh.node_count(), 0.0);
  over_face_points(problem, faces,
                   [&](const int *nodes, int nnode, const double *shp, double da,
                       const double *normal) {
                     for (int a = 0; a < nnode; ++a) {
                       if (shp[a] == 0.0) continue;  // off the face
                       const double s = -pressure * shp[a] * da;
                       for (std::size_t c = 0; c < 3; ++c)
                         f[3 * static_cast<std::size_t>(nodes[a]) + c] += s * normal[c];
                     }
                   });
  return f;
}

std::vector<double> face_weights(const Problem &problem, const std::vector<FaceGroup> &faces) {
  std::vector<double> w(problem.mesh.node_count(), 0.0);
  over_face_points(problem, faces,
                   [&](const int *nodes, int nnode, const double *shp, double da,
                       const double *) {
                     for (int a = 0; a < nnode; ++a)
                       w[static_cast<std::size_t>(nodes[a])] += shp[a] * da;
                   });
  return w;
}

Coupling weighted_coupling(const Problem &problem, const std::vector<double> &weights) {
  return make_coupling(problem, weights, nullptr);
}

Coupling weighted_coupling(const Problem &problem, const std::vector<double> &weights,
                           const std::array<double, 3> &reference) {
  return make_coupling(problem, weights, &reference);
}

Coupling equal_coupling(const Problem &problem, const Coupling &like) {
  Coupling out;
  out.reference = like.reference;
  out.nodes = like.nodes;
  out.weights.assign(like.nodes.size(), 1.0);
  const int npt = static_cast<int>(out.nodes.size()) + 1;
  std::vector<double> xpt(out.reference.begin(), out.reference.end());
  for (int node : out.nodes)
    for (std::size_t c = 0; c < 3; ++c)
      xpt.push_back(problem.mesh.coords[3 * static_cast<std::size_t>(node) + c]);
  out.coefficients.assign(18 * out.nodes.size(), 0.0);
  out.status = ebcstd(&npt, xpt.data(), out.coefficients.data());
  return out;
}

std::vector<double> distribute(const Coupling &coupling, std::size_t nodes,
                               const std::array<double, 3> &force,
                               const std::array<double, 3> &moment) {
  std::vector<double> f(3 * nodes, 0.0);
  const double load[6] = {force[0], force[1], force[2], moment[0], moment[1], moment[2]};
  for (std::size_t k = 0; k < coupling.nodes.size(); ++k)
    for (std::size_t c = 0; c < 3; ++c) {
      double s = 0.0;
      for (std::size_t r = 0; r < 6; ++r) s -= coupling.coefficients[r + 6 * (3 * k + c)] * load[r];
      f[3 * static_cast<std::size_t>(coupling.nodes[k]) + c] += s;
    }
  return f;
}

double reference_motion(const Coupling &coupling, const std::vector<double> &u, int c) {
  double s = 0.0;
  const std::size_t r = static_cast<std::size_t>(c);
  for (std::size_t k = 0; k < coupling.nodes.size(); ++k)
    for (std::size_t a = 0; a < 3; ++a)
      s -= coupling.coefficients[r + 6 * (3 * k + a)] *
           u[3 * static_cast<std::size_t>(coupling.nodes[k]) + a];
  return s;
}

EndCap end_cap(const Problem &problem, double force) {
  const std::vector<double> weights = face_weights(problem, problem.top);
  EndCap cap;
  cap.coupling = weighted_coupling(problem, weights);
  if (cap.coupling.status != ZUNVEK_DONE) throw host_common::SolverError("the end cap's coupling could not be built");
  const std::size_t nodes = problem.mesh.node_count();
  cap.forces = distribute(cap.coupling, nodes, {0.0, 0.0, force}, {0.0, 0.0, 0.0});
  double total = 0.0;
  for (double w : weights) total += w;
  cap.consistent.assign(3 * nodes, 0.0);
  for (std::size_t n = 0; n < nodes; ++n) cap.consistent[3 * n + 2] = force * weights[n] / total;
  cap.coupling_difference = largest_difference(cap.forces, cap.consistent);
  const Coupling equal = equal_coupling(problem, cap.coupling);
  if (equal.status == ZUNVEK_DONE)
    cap.equal_weight_difference = largest_difference(
        distribute(equal, nodes, {0.0, 0.0, force}, {0.0, 0.0, 0.0}), cap.consistent);
  return cap;
}

}  // namespace elasticity
