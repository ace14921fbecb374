/*
 * Gives each node of a shell mesh a unit director and two rotation axes. nodal_axes first rejects
 * elements whose normal is flagged at a rule point, then takes the exact normals or averages the
 * element normals, and passes the result to carried_frames. That function carries a reference
 * frame onto each director through carry, which works in blocks, and retries flagged nodes from a
 * second reference. Vectors left at zero are the shared sign of failure, and nodal_axes turns them
 * into BadInput naming the node.
 */
#include "nodal_axes.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "block_arrays.hpp"
#include "element_runs.hpp"
#include "point_functions.hpp"

namespace shell {
namespace {

constexpr std::size_t kBlock = 64;

Vec3 cross(const Vec3 &a, const Vec3 &b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Carries fref onto the normals of one block of "elements" whose normal
// is the director.
void carry(const std::vector<Vec3> &d, const std::vector<std::size_t> &which, const Vec3 fref[3],
           std::vector<Vec3> &v1, std::vector<Vec3> &v2, std::vector<Vec3> &vn,
           std::vector<std::size_t> &flagged) {
  std::vector<Vec3> directors;
  std::vector<double> ref, frame;
  std::vector<int> iflag;
  for (std::size_t first = 0; first < which.size(); first += kBlock) {
    const std::size_t n = std::min(kBlock, which.size() - first);
    directors.resize(n);
    // Entry e + c * n + 3 * n * col holds component c of column col for element e. The stride is
    // the current n, not kBlock, so a short last block is packed more tightly.
    ref.assign(9 * n, 0.0);
    for (std::size_t e = 0; e < n; ++e) {
      directors[e] = d[which[first + e]];
      for (int c = 0; c < 3; ++c)
        for (int col = 0; col < 3; ++col) ref[e + c * n + 3 * n * col] = fref[col][c];
    }
    carry_onto_directors(directors, ref, frame, iflag);
    for (std::size_t e = 0; e < n; ++e) {
      const std::size_t node = which[first + e];
      // A flagged node keeps the zero vectors set by carried_frames and is listed by its global
      // index, so that a second pass can take the list as it stands.
      if (iflag[e]) {
        flagged.push_back(node);
        continue;
      }
      for (int c = 0; c < 3; ++c) {
        v1[node][c] = frame[e + c * n];
        v2[node][c] = frame[e + c * n + 3 * n];
        vn[node][c] = frame[e + c * n + 6 * n];
      }
    }
  }
}

}  // namespace

void carry_onto_directors(const std::vector<Vec3> &d, const std::vector<double> &fref,
                          std::vector<double> &frame, std::vector<int> &iflag) {
  static const double dnat[6] = {-1, -1, 1, 0, 0, 1};
  const int ldder = 2, nnode = 3;
  const std::size_t n = d.size();
  const int nel = static_cast<int>(n);
  // The first corner stays at the origin, so with dnat the two tangents are exactly p and q.
  std::vector<double> coor(9 * n, 0.0);
  frame.assign(9 * n, 0.0);
  iflag.assign(n, 0);
  for (std::size_t e = 0; e < n; ++e) {
    const Vec3 &a = d[e];
    // p across the smallest component of d: never near zero for a unit d.
    int m = 0;
    // For a unit d the chosen component is at most 1/sqrt(3) in size, so |p| is at least about
    // 0.82. For d = (0, 0, 1) the tie keeps m = 0, which gives p = (0, 1, 0), q = (-1, 0, 0) and p
    // x q = d.
    for (int c = 1; c < 3; ++c)
      if (std::fabs(a[c]) < std::fabs(a[m])) m = c;
    Vec3 axis{0, 0, 0};
    axis[m] = 1.0;
    const Vec3 p = cross(a, axis), q = cross(a, p);
    for (int c = 0; c < 3; ++c) {
      coor[e + c * n + 3 * n] = p[c];
      coor[e + c * n + 6 * n] = q[c];
    }
  }
  ebitri(&nel, &ldder, &nnode, coor.data(), dnat, iflag.data(), fref.data(), frame.data());
}

std::vector<Vec3> averaged_normals(const Mesh &mesh) {
  std::vector<Vec3> sum(mesh.node_count(), Vec3{0, 0, 0});
  std::vector<double> coor, frame;
  for (const ElementBlock &block : mesh.blocks) {
    const ElementType &type = *block.type;
    const host_common::Topology topo = host_common::topology(type);
    const int ldder = 2, nnode = type.nodes;
    for_each_run(block.size(), kBlock, [&](std::size_t first, std::size_t n,
                                           const std::size_t *elements) {
      const int nel = static_cast<int>(n);
      host_common::gather_block(mesh.coords, block, elements, n, coor);
      frame.assign(9 * n, 0.0);
      for (int j = 0; j < nnode; ++j) {
        // The normal is taken at node j itself, so a curved element can give a different normal to
        // each of its nodes.
        const PointFunctions at = point_functions(type, topo.natural[j][0], topo.natural[j][1]);
        ebimno(&nel, &ldder, &nnode, coor.data(), at.dnat.data(), frame.data());
        for (std::size_t e = 0; e < n; ++e) {
          const int node = block.nodes[(first + e) * static_cast<std::size_t>(nnode) +
                                       static_cast<std::size_t>(j)];
          for (int c = 0; c < 3; ++c) sum[node][c] += frame[e + c * n + 6 * n];
        }
      }
    });
  }
  for (Vec3 &v : sum) {
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Cancelled normals give l = 0 and an undefined one makes l non-finite; both end as a zero
    // vector, which nodal_axes reports.
    if (l > 0.0 && std::isfinite(l))
      for (double &c : v) c /= l;
    else
      v = {0, 0, 0};
  }
  return sum;
}

void carried_frames(const std::vector<Vec3> &d, std::vector<Vec3> &v1, std::vector<Vec3> &v2,
                    std::vector<Vec3> &vn) {
  static const Vec3 first[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // The first frame turned by 180 degrees about x, which keeps it right-handed: x cross -y is -z.
  static const Vec3 second[3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
  v1.assign(d.size(), Vec3{0, 0, 0});
  v2 = v1;
  vn = v1;
  std::vector<std::size_t> all(d.size()), reversed, failed;
  for (std::size_t i = 0; i < d.size(); ++i) all[i] = i;
  carry(d, all, first, v1, v2, vn, reversed);
  carry(d, reversed, second, v1, v2, vn, failed);
}

void nodal_axes(Model &model) {
  // An element without a reliable normal at a rule point is named before
  // its nodes' directors are averaged.
  const ElementBlock &block = model.block();
  const int ldder = 2, nnode = block.type->nodes;
  std::vector<double> coor, frame;
  std::vector<int> iflag;
  const std::vector<host_common::PointData> points = host_common::rule_points(*block.type);
  for_each_run(block.size(), kBlock, [&](std::size_t first, std::size_t n,
                                         const std::size_t *elements) {
    const int nel = static_cast<int>(n);
    host_common::gather_block(model.mesh.coords, block, elements, n, coor);
    frame.assign(9 * n, 0.0);
    iflag.assign(n, 0);
    for (const host_common::PointData &p : points)
      ebitno(&nel, &ldder, &nnode, coor.data(), p.dnat.data(), iflag.data(), frame.data());
    for (std::size_t e = 0; e < n; ++e)
      if (iflag[e])
        throw BadInput{element_name(block, first + e) +
                       ": its normal is not reliably defined (degenerate or collapsed)"};
  });
  std::vector<Vec3> d = model.exact_normals.empty() ? averaged_normals(model.mesh)
                                                    : model.exact_normals;
  for (std::size_t i = 0; i < d.size(); ++i) {
    const Vec3 &v = d[i];
    // The squared length is 1 for a unit normal and 0 for a cancelled one, so 0.5 separates them.
    // The negated test also catches NaN.
    if (!(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] > 0.5))
      throw BadInput{node_name(model.mesh, i) +
                     ": no director (the normals of its elements cancel or are undefined)"};
  }
  carried_frames(d, model.v1, model.v2, model.director);
  // Exact comparison works because a node refused in both passes was never written after its zero
  // fill.
  for (std::size_t i = 0; i < d.size(); ++i)
    if (model.director[i] == Vec3{0, 0, 0})
      throw BadInput{node_name(model.mesh, i) + ": no rotation axes for its director"};
}

}  // namespace shell
