/*
 * Turns a pressure and an end cap force into nodal forces by integrating over element faces.
 * Integrated face weights choose the nodes of a coupling, whose coefficients tie six motions of a
 * reference point to the nodes' displacements. The same coefficients spread a load at that point
 * over the nodes and average nodal displacements into its motion. In a distributed run the partial
 * weights meet on the first rank, which builds the coupling once and sends each rank the entries
 * of the nodes it owns.
 */
#include "loads.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>

#include "block_arrays.hpp"
#include "sparse_cholesky.hpp"
#include "stiffness_matrix.hpp"

namespace elasticity {
namespace {

// The largest difference of a from b relative to b's largest magnitude
// (absolute when b is zero).
double largest_difference(const std::vector<double> &a, const std::vector<double> &b) {
  // Both vectors need the same length. For a = {1, 2} and b = {1, 4} the largest difference is 2
  // and the scale 4, giving 0.5.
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
    // Elements go through the kernels in batches of at most kBlockSize. The last batch may be
    // shorter, so the arrays are sized and strided by n, the actual count, and not by kBlockSize.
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
          // The element index runs fastest in the kernels' output: component k of element e is at
          // e + k * n. The first six components of the frame are the two face tangents, whose
          // cross product has the length that turns the rule's weight into an area.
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

// The nodes a coupling ties, with their coordinates and weights.
struct CouplingPoints {
  // Indices of mesh nodes when weighted_points fills them, but positions in the list of PETSc
  // numbers when summed_points does.
  std::vector<int> nodes;
  std::vector<double> points;  // 3 per node
  std::vector<double> weights;
};

// Nodes with a nonzero weight, on one process.
CouplingPoints weighted_points(const Problem &problem, const std::vector<double> &weights) {
  CouplingPoints out;
  const std::vector<double> &x = problem.mesh.coords;
  for (std::size_t n = 0; n < weights.size(); ++n)
    if (weights[n] != 0.0) {
      out.nodes.push_back(static_cast<int>(n));
      out.points.insert(out.points.end(), &x[3 * n], &x[3 * n] + 3);
      out.weights.push_back(weights[n]);
    }
  return out;
}

// Per node a rank holds with a nonzero partial weight: its PETSc number,
// x, y, z and the weight.
constexpr std::size_t kPartialPoint = 5;

// On the first rank, from every rank's partial points one after another
// in rank order: the nodes with a nonzero weight in the order of their
// PETSc numbers, each weight the sum of its ranks' partial weights in rank
// order, so that the coupling does not depend on how the mesh is cut.
// The points' nodes index `number`, which receives their PETSc numbers.
CouplingPoints summed_points(const std::vector<double> &all, std::vector<long long> &number) {
  CouplingPoints out;
  // Holds the offset of each point in `all`. With points numbered 7 and 3 from rank 0 and 7 from
  // rank 1, the offsets 0, 5, 10 sort to 5, 0, 10; the two entries of node 7 are now adjacent and
  // are merged into one. The sort must be stable, since rounding makes a sum depend on its order
  // and equal numbers have to stay in rank order.
  std::vector<std::size_t> order(all.size() / kPartialPoint);
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = kPartialPoint * k;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return all[a] < all[b]; });
  number.clear();
  for (std::size_t k : order) {
    const long long g = static_cast<long long>(all[k]);
    if (!number.empty() && number.back() == g) {
      out.weights.back() += all[k + 4];
      continue;
    }
    number.push_back(g);
    out.points.insert(out.points.end(), &all[k + 1], &all[k + 1] + 3);
    out.weights.push_back(all[k + 4]);
  }
  // Partial weights may cancel.
  std::size_t kept = 0;
  // Compacts the arrays in place, which works because kept never runs ahead of k. The PETSc
  // numbers move along with the weights so that position k still means the same node in both.
  for (std::size_t k = 0; k < out.weights.size(); ++k)
    if (out.weights[k] != 0.0) {
      number[kept] = number[k];
      out.weights[kept] = out.weights[k];
      for (std::size_t c = 0; c < 3; ++c) out.points[3 * kept + c] = out.points[3 * k + c];
      ++kept;
    }
  number.resize(kept);
  out.weights.resize(kept);
  out.points.resize(3 * kept);
  out.nodes.resize(kept);
  for (std::size_t k = 0; k < kept; ++k) out.nodes[k] = static_cast<int>(k);
  return out;
}

// Builds the coefficients of a weighted coupling, six rows by three displacements for each node,
// stored with the row running fastest. Without a given reference point the weighted centroid is
// used, which needs weights with a nonzero sum. On failure the status is ZUNVEK_ABORT and the
// coefficients stay empty, so the status has to be tested before they are read.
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
  // The kernels count the reference as a point of its own, placed before the nodes in xpt; the
  // arrays per node leave it out.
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
  // Fewer than six equations would leave some motion of the reference point undetermined, so that
  // counts as a failure even when the kernel itself reports success.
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
  // Row 2 is the reference's z displacement. The result follows the coupling's own node order, not
  // the mesh's, so it can be compared before any node is mapped to a mesh.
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
                       // The pressure pushes against the face's normal, hence the minus sign. As
                       // the shape functions sum to one, the nodal forces of a point add up to
                       // pressure times its area.
                       const double s = -pressure * shp[a] * da;
                       for (std::size_t c = 0; c < 3; ++c)
                         f[3 * static_cast<std::size_t>(nodes[a]) + c] += s * normal[c];
                     }
                   });
  return f;
}

// Integrates each node's shape function over the faces, so the weights sum to the area of the
// faces given. In a distributed run these are the rank's own faces, and a node on a cut between
// ranks gets only part of its weight here.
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

// Takes the nodes, points and reference of `like`, so that the two couplings differ only in how
// they weight the nodes and their forces can be compared entry by entry. The caller must test the
// status, as ebcstd may not succeed.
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

// Applies the negated transpose of the coefficients to the load: rows 0 to 2 take the force, rows
// 3 to 5 the moment about the reference point. The result covers `nodes` mesh nodes, with zeros at
// those outside the coupling; the coupling's node indices must be below that count.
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

// Adds (x - centre) x f to m, so a caller summing over nodes starts m at zero. An arm of (1, 0, 0)
// with a force of (0, 0, 2) adds (0, -2, 0).
void add_moment(const double *x, const std::array<double, 3> &centre, const double *f,
                std::array<double, 3> &m) {
  const double r[3] = {x[0] - centre[0], x[1] - centre[1], x[2] - centre[2]};
  m[0] += r[1] * f[2] - r[2] * f[1];
  m[1] += r[2] * f[0] - r[0] * f[2];
  m[2] += r[0] * f[1] - r[1] * f[0];
}

// Component c is 0 to 2 for the displacement and 3 to 5 for the rotation, the order of the load in
// distribute. Both use the same coefficients with the same sign, so the nodal forces do the same
// work on u as the load does on the reference's motion.
double reference_motion(const Coupling &coupling, const std::vector<double> &u, int c) {
  double s = 0.0;
  const std::size_t r = static_cast<std::size_t>(c);
  for (std::size_t k = 0; k < coupling.nodes.size(); ++k)
    for (std::size_t a = 0; a < 3; ++a)
      s -= coupling.coefficients[r + 6 * (3 * k + a)] *
           u[3 * static_cast<std::size_t>(coupling.nodes[k]) + a];
  return s;
}

// Packs the nodes owned by `rank` as 23 doubles each: PETSc number, three coordinates, weight and
// 18 coefficients. local_coupling unpacks the same layout, so the two must change together.
std::vector<double> coupling_entries(const Coupling &c, const std::vector<int> &owner,
                                     const std::vector<long long> &number, int rank) {
  std::vector<double> out;
  for (std::size_t k = 0; k < c.nodes.size(); ++k) {
    const std::size_t n = static_cast<std::size_t>(c.nodes[k]);
    if (owner[n] != rank) continue;
    out.push_back(static_cast<double>(number[n]));
    out.insert(out.end(), c.points.data() + 3 * k, c.points.data() + 3 * k + 3);
    out.push_back(c.weights[k]);
    out.insert(out.end(), c.coefficients.data() + 18 * k, c.coefficients.data() + 18 * k + 18);
  }
  return out;
}

// Rebuilds a rank's share of the coupling from its entries. Subtracting first_owned gives the
// local node, for example 103 - 100 = 3, which relies on a rank's owned nodes coming first in its
// mesh with consecutive numbers. A rank without entries gets a coupling with no nodes, still
// marked as done.
Coupling local_coupling(const std::vector<double> &entries, const std::array<double, 3> &reference,
                        long long first_owned) {
  Coupling c;
  c.reference = reference;
  c.status = ZUNVEK_DONE;
  for (std::size_t at = 0; at + kCouplingEntry <= entries.size(); at += kCouplingEntry) {
    const double *e = entries.data() + at;
    c.nodes.push_back(static_cast<int>(static_cast<long long>(e[0]) - first_owned));
    c.points.insert(c.points.end(), e + 1, e + 4);
    c.weights.push_back(e[4]);
    c.coefficients.insert(c.coefficients.end(), e + 5, e + kCouplingEntry);
  }
  return c;
}

namespace {

double total_weight(const Coupling &c) {
  double total = 0.0;
  for (double w : c.weights) total += w;
  return total;
}

// The consistent load of the force spread by weight, on the mesh's nodes
// the coupling holds (every other node carries none).
std::vector<double> consistent_load(const Coupling &c, std::size_t nodes, double force, double total) {
  // The total is passed in because a rank's coupling may hold only some of the nodes. Weights 1
  // and 3 with a force of 8 give 2 and 6 along z.
  std::vector<double> out(3 * nodes, 0.0);
  for (std::size_t k = 0; k < c.weights.size(); ++k)
    out[3 * static_cast<std::size_t>(c.nodes[k]) + 2] = force * c.weights[k] / total;
  return out;
}

// The differences from the consistent load over every node of the whole
// coupling: of its forces, and of equal weights' when ebcstd builds them.
void add_differences(const Problem &problem, const Coupling &whole, double force, EndCap &cap) {
  // Needs the whole coupling, not a rank's share. If the equal weights cannot be built, their
  // difference is left unset and the end cap remains usable.
  const double total = total_weight(whole);
  std::vector<double> consistent(3 * whole.weights.size(), 0.0);
  for (std::size_t k = 0; k < whole.weights.size(); ++k)
    consistent[3 * k + 2] = force * whole.weights[k] / total;
  cap.coupling_difference = largest_difference(coupled_forces(whole, force), consistent);
  const Coupling equal = equal_coupling(problem, whole);
  if (equal.status == ZUNVEK_DONE)
    cap.equal_weight_difference = largest_difference(coupled_forces(equal, force), consistent);
}

const char *const kNoCoupling = "the end cap's coupling could not be built";

// The rank of each PETSc number: the one whose owned numbers (`ranges`:
// per rank the first and the count) hold it.
std::vector<int> owners(const std::vector<double> &ranges, const std::vector<long long> &number) {
  // A rank without nodes reports 0 as its first number and would tie with the rank that really
  // starts at 0, so it is left out. With ranges {0, 4, 0, 0, 4, 3} the starts are (0, rank 0) and
  // (4, rank 2); number 5 falls after the second, is below 4 + 3, and so belongs to rank 2.
  std::vector<std::pair<long long, int>> starts;  // of the ranks that own nodes
  for (std::size_t r = 0; r < ranges.size() / 2; ++r)
    if (ranges[2 * r + 1] > 0.0)
      starts.push_back({static_cast<long long>(ranges[2 * r]), static_cast<int>(r)});
  std::sort(starts.begin(), starts.end());
  std::vector<int> out(number.size(), -1);
  for (std::size_t k = 0; k < number.size(); ++k) {
    // The largest int as second member puts a number equal to a start behind that start, so the
    // step back finds the right rank.
    const auto after = std::upper_bound(starts.begin(), starts.end(),
                                        std::pair{number[k], std::numeric_limits<int>::max()});
    if (after == starts.begin()) throw host_common::SolverError("a node of the end cap has no owner");
    const std::size_t r = static_cast<std::size_t>(std::prev(after)->second);
    if (number[k] >= static_cast<long long>(ranges[2 * r] + ranges[2 * r + 1]))
      throw host_common::SolverError("a node of the end cap has no owner");
    out[k] = static_cast<int>(r);
  }
  return out;
}

// What the first rank sends each rank before its entries: the reference
// point, the coupling difference, whether equal weights' was built and
// its difference, and the coupling's total weight.
constexpr std::size_t kCapHeader = 7;

// Every rank has to take part in the two gathers and the send, in this order, even if it holds no
// node of the end cap. Building the coupling on one rank from summed weights gives the ranks one
// common reference point and one set of coefficients.
EndCap distributed_end_cap(const Problem &problem, const std::vector<double> &weights, double force) {
  const Partition &part = problem.part;
  const std::vector<double> &x = problem.mesh.coords;
  const long long first_owned = part.owned > 0 ? part.global[0] : 0;
  // On the first rank: every rank's owned numbers and its partial weights.
  const std::vector<double> ranges =
      part.gather_first({static_cast<double>(first_owned), static_cast<double>(part.owned)});
  std::vector<double> mine;
  for (std::size_t n = 0; n < weights.size(); ++n)
    if (weights[n] != 0.0) {
      mine.push_back(static_cast<double>(part.global[n]));
      mine.insert(mine.end(), &x[3 * n], &x[3 * n] + 3);
      mine.push_back(weights[n]);
    }
  std::vector<double> all = part.gather_first(mine);
  mine = {};

  std::vector<std::vector<double>> messages;
  part.on_first([&] {
    std::vector<long long> number;
    const Coupling whole = make_coupling(summed_points(all, number), nullptr);
    all = {};
    if (whole.status != ZUNVEK_DONE) throw host_common::SolverError(kNoCoupling);
    EndCap checks;
    add_differences(problem, whole, force, checks);
    const std::vector<int> owner = owners(ranges, number);
    // The flag in the fifth place keeps an unset difference distinct from one that is zero.
    const double head[kCapHeader] = {whole.reference[0], whole.reference[1], whole.reference[2],
                                     checks.coupling_difference,
                                     checks.equal_weight_difference ? 1.0 : 0.0,
                                     checks.equal_weight_difference.value_or(0.0), total_weight(whole)};
    messages.resize(ranges.size() / 2);
    for (std::size_t r = 0; r < messages.size(); ++r) {
      messages[r].assign(head, head + kCapHeader);
      const std::vector<double> e = coupling_entries(whole, owner, number, static_cast<int>(r));
      messages[r].insert(messages[r].end(), e.begin(), e.end());
    }
  });
  std::vector<double> message = part.send_from_first(messages);
  messages = {};

  EndCap cap;
  const std::array<double, 3> reference{message[0], message[1], message[2]};
  cap.coupling_difference = message[3];
  if (message[4] != 0.0) cap.equal_weight_difference = message[5];
  const double total = message[6];
  // The header has to go first, since local_coupling reads entries from the start of the message.
  message.erase(message.begin(), message.begin() + kCapHeader);
  cap.coupling = local_coupling(message, reference, first_owned);
  const std::size_t nodes = problem.mesh.node_count();
  // Only owned nodes carry force here, so a node shared between ranks is not counted twice when
  // the ranks' forces are added.
  cap.forces = distribute(cap.coupling, nodes, {0.0, 0.0, force}, {0.0, 0.0, 0.0});
  cap.consistent = consistent_load(cap.coupling, nodes, force, total);
  return cap;
}

}  // namespace

// Applies the force along z at the weighted centroid of the top face, without a moment. Throws
// SolverError when the coupling cannot be built, before its coefficients are used.
EndCap end_cap(const Problem &problem, double force) {
  const std::vector<double> weights = face_weights(problem, problem.top);
  if (problem.part.distributed()) return distributed_end_cap(problem, weights, force);
  EndCap cap;
  cap.coupling = weighted_coupling(problem, weights);
  if (cap.coupling.status != ZUNVEK_DONE) throw host_common::SolverError(kNoCoupling);
  const std::size_t nodes = problem.mesh.node_count();
  cap.forces = distribute(cap.coupling, nodes, {0.0, 0.0, force}, {0.0, 0.0, 0.0});
  cap.consistent = consistent_load(cap.coupling, nodes, force, total_weight(cap.coupling));
  add_differences(problem, cap.coupling, force, cap);
  return cap;
}

}  // namespace elasticity
