/*
 * Turns element stiffness blocks and nodal vectors into the bases of the nodes that have one, and
 * vectors back, leaving other nodes untouched. Stiffness and loads have to pass through the same
 * bases before a solve, and to_global undoes the vector turn on the result. Each public method
 * returns at once when no basis exists.
 */
#include "node_bases.hpp"

#include <cmath>

#include "element_stiffness.hpp"

namespace elasticity {
namespace {

// m = Q_a k Q_b^T for 3 x 3 blocks at ij = i + 3 j; a null basis is the
// identity. upper: only i <= j formed, the rest mirrored.
void turn_block(const double *qa, const double *qb, const double *k, double *m, bool upper) {
  // k and m are stored by columns (i + 3 j) but the bases by rows (3 r + c), hence the two index
  // patterns.
  double left[9];  // Q_a k
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) {
      double s = 0.0;
      if (qa)
        for (std::size_t l = 0; l < 3; ++l) s += qa[3 * i + l] * k[l + 3 * j];
      else
        s = k[i + 3 * j];
      left[i + 3 * j] = s;
    }
  // Rounding would leave the two halves of a diagonal block slightly different; mirroring makes
  // them exactly equal.
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = upper ? i : 0; j < 3; ++j) {
      double s = 0.0;
      if (qb)
        for (std::size_t l = 0; l < 3; ++l) s += left[i + 3 * l] * qb[3 * j + l];
      else
        s = left[i + 3 * j];
      m[i + 3 * j] = s;
      if (upper) m[j + 3 * i] = s;
    }
}

}  // namespace

void NodeBases::to_local(const host_common::ElementBlock &block, const std::size_t *elements,
                         std::size_t n, BlockStiffness &ke) const {
  if (empty()) return;
  const std::size_t nnode = static_cast<std::size_t>(block.type->nodes);
  // The pair index just past the last column is the number of stored pairs a <= b, so it gives the
  // stride per element: 36 for 8 nodes.
  const std::size_t pairs = BlockStiffness::pair(0, ke.nnode);
  for (std::size_t e = 0; e < n; ++e) {
    const int *nodes = &block.nodes[elements[e] * nnode];
    bool any = false;
    for (std::size_t a = 0; a < nnode && !any; ++a) any = of(static_cast<std::size_t>(nodes[a]));
    if (!any) continue;
    double *values = &ke.values[9 * pairs * e];
    for (int b = 0; b < ke.nnode; ++b)
      for (int a = 0; a <= b; ++a) {
        const double *qa = of(static_cast<std::size_t>(nodes[a]));
        const double *qb = of(static_cast<std::size_t>(nodes[b]));
        // One turned node is enough to change the block, as its other side is then the identity.
        if (!qa && !qb) continue;
        double *k = &values[9 * BlockStiffness::pair(a, b)];
        double m[9];
        turn_block(qa, qb, k, m, a == b);
        for (std::size_t ij = 0; ij < 9; ++ij) k[ij] = m[ij];
      }
  }
}

void NodeBases::to_local(std::vector<double> &v) const {
  if (empty()) return;
  for (std::size_t node = 0; node < of_node.size(); ++node) {
    const double *q = of(node);
    if (!q) continue;
    // Copied first, since each new component needs all three old ones.
    const double x[3] = {v[3 * node], v[3 * node + 1], v[3 * node + 2]};
    for (std::size_t r = 0; r < 3; ++r)
      v[3 * node + r] = q[3 * r] * x[0] + q[3 * r + 1] * x[1] + q[3 * r + 2] * x[2];
  }
}

// Absolute values keep terms from cancelling: a row (0.6, -0.8, 0) with sizes (1, 1, 0) gives 1.4,
// not -0.2.
void NodeBases::to_local_sizes(std::vector<double> &s) const {
  if (empty()) return;
  for (std::size_t node = 0; node < of_node.size(); ++node) {
    const double *q = of(node);
    if (!q) continue;
    const double x[3] = {s[3 * node], s[3 * node + 1], s[3 * node + 2]};
    for (std::size_t r = 0; r < 3; ++r)
      s[3 * node + r] = std::fabs(q[3 * r]) * x[0] + std::fabs(q[3 * r + 1]) * x[1] +
                        std::fabs(q[3 * r + 2]) * x[2];
  }
}

void NodeBases::to_global(std::vector<double> &v) const {
  if (empty()) return;
  for (std::size_t node = 0; node < of_node.size(); ++node) {
    const double *q = of(node);
    if (!q) continue;
    const double x[3] = {v[3 * node], v[3 * node + 1], v[3 * node + 2]};
    // Reads q by columns, its transpose, which is its inverse because the rows are orthonormal.
    for (std::size_t c = 0; c < 3; ++c)
      v[3 * node + c] = q[c] * x[0] + q[3 + c] * x[1] + q[6 + c] * x[2];
  }
}

}  // namespace elasticity
