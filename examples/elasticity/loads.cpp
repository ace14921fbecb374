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

// The nodes a coupling ties, with their coordinates and weights; node
// is the local node, or -1 where another rank owns it.
struct CouplingPoints {
  std::vector<int> nodes;
  std::vector<double> points;  // 3 per node
  std::vector<double> weights;
};

// Nodes with a nonzero weight. On a part, every rank's partial weights
// are summed per node of the whole mesh, in the whole mesh's order, so
// that every rank builds the same coupling.
CouplingPoints weighted_points(const Problem &problem, const std::vector<double> &weights) {
  CouplingPoints out;
  const std::vector<double> &x = problem.mesh.coords;
  if (!problem.part.distributed()) {
    for (std::size_t n = 0; n < weights.size(); ++n)
      if (weights[n] != 0.0) {
        out.nodes.push_back(static_cast<int>(n));
        out.points.insert(out.points.end(), &x[3 * n], &x[3 * n] + 3);
        out.weights.push_back(weights[n]);
      }
    return out;
  }
  std::vector<double> mine;  // global number, x, y, z, weight
  for (std::size_t n = 0; n < weights.size(); ++n)
    if (weights[n] != 0.0) {
      mine.push_back(static_cast<double>(problem.part.global[n]));
      mine.insert(mine.end(), &x[3 * n], &x[3 * n] + 3);
      mine.push_back(weights[n]);
    }
  const std::vector<double> all = problem.part.all(mine);
  std::vector<std::size_t> order(all.size() / 5);
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = 5 * k;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return all[a] < all[b]; });
  const long long first_owned = problem.part.owned > 0 ? problem.part.global[0] : 0;
  std::vector<long long> global;
  for (std::size_t k : order) {
    const long long g = static_cast<long long>(all[k]);
    if (!global.empty() && global.back() == g) {
      out.weights.back() += all[k + 4];
      continue;
    }
    global.push_back(g);
    out.points.insert(out.points.end(), &all[k + 1], &all[k + 1] + 3);
    out.weights.push_back(all[k + 4]);
    const long long local = g - first_owned;
    out.nodes.push_back(local >= 0 && local < static_cast<long long>(problem.part.owned)
                            ? static_cast<int>(local)
                            : -1);
  }
  // Partial weights may cancel.
  std::size_t kept = 0;
  for (std::size_t k = 0; k < out.weights.size(); ++k)
    if (out.weights[k] != 0.0) {
      out.nodes[kept] = out.nodes[k];
      out.weights[kept] = out.weights[k];
      for (std::size_t c = 0; c < 3; ++c) out.points[3 * kept + c] = out.points[3 * k + c];
      ++kept;
    }
  out.nodes.resize(kept);
  out.weights.resize(kept);
  out.points.resize(3 * kept);
  return out;
}

Coupling make_coupling(const CouplingPoints &in, const std::array<double, 3> *reference) {
  Coupling out;
  out.nodes = in.nodes;
  out.points = in.points;
  out.weights = in.weights;
  double total = 0.0;
  std::array<double, 3> centroid{};
  for (std::size_t k = 0; k < in.weights.size(); ++k) {
    total += in.weights[k];
    for (std::size_t c = 0; c < 3; ++c) centroid[c] += in.weights[k] * in.points[3 * k + c];
  }
  for (double &c : centroid) c /= total;
  out.reference = reference ? *reference : centroid;
  const int npt = static_cast<int>(out.nodes.size()) + 1, nset = 1;
  const std::size_t m = 3 * out.nodes.size();
  std::vector<double> xpt(out.reference.begin(), out.reference.end());
  xpt.insert(xpt.end(), in.points.begin(), in.points.end());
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

// The forces (3 per node of the coupling) that a force along z at the
// reference point becomes.
std::vector<double> coupled_forces(const Coupling &coupling, double force) {
  std::vector<double> f(3 * coupling.weights.size(), 0.0);
  for (std::size_t k = 0; k < coupling.weights.size(); ++k)
    for (std::size_t c = 0; c < 3; ++c) f[3 * k + c] = -coupling.coefficients[2 + 6 * (3 * k + c)] * force;
  return f;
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
  return make_coupling(weighted_points(problem, weights), nullptr);
}

Coupling weighted_coupling(const Problem &problem, const std::vector<double> &weights,
                           const std::array<double, 3> &reference) {
  return make_coupling(weighted_points(problem, weights), &reference);
}

Coupling equal_coupling(const Problem &, const Coupling &like) {
  Coupling out;
  out.reference = like.reference;
  out.nodes = like.nodes;
  out.points = like.points;
  out.weights.assign(like.nodes.size(), 1.0);
  const int npt = static_cast<int>(out.nodes.size()) + 1;
  std::vector<double> xpt(out.reference.begin(), out.reference.end());
  xpt.insert(xpt.end(), out.points.begin(), out.points.end());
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
      if (coupling.nodes[k] < 0) continue;  // another rank's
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
      if (coupling.nodes[k] >= 0)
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
  // The differences over the coupling's nodes (the same on every rank);
  // every other node carries no force either way.
  const Coupling &c = cap.coupling;
  double total = 0.0;
  for (double w : c.weights) total += w;
  std::vector<double> consistent(3 * c.weights.size(), 0.0);
  cap.consistent.assign(3 * nodes, 0.0);
  for (std::size_t k = 0; k < c.weights.size(); ++k) {
    consistent[3 * k + 2] = force * c.weights[k] / total;
    if (c.nodes[k] >= 0) cap.consistent[3 * static_cast<std::size_t>(c.nodes[k]) + 2] = consistent[3 * k + 2];
  }
  cap.coupling_difference = largest_difference(coupled_forces(c, force), consistent);
  const Coupling equal = equal_coupling(problem, c);
  if (equal.status == ZUNVEK_DONE)
    cap.equal_weight_difference = largest_difference(coupled_forces(equal, force), consistent);
  return cap;
}

}  // namespace elasticity
