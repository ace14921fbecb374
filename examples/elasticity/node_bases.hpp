// Local bases at the nodes where a support holds a direction that is no
// coordinate axis (symmetry on an inclined plane). Such a node's three
// degrees of freedom are its displacement's components along its basis'
// rows, the held ones first: a held component is one degree of freedom,
// and the stiffness, Q K Q^T with Q orthogonal, stays symmetric positive
// definite after the supports. Both solvers' assembly turns the element
// stiffness into the bases; loads go in and displacements come out in them
// around the solve.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "mesh.hpp"

namespace elasticity {

struct BlockStiffness;

struct NodeBases {
  std::vector<int> of_node;  // per node: its basis, -1 none; empty: no node has one
  // rows[b][3 r + c]: component c of basis b's row r (orthonormal rows,
  // right-handed).
  std::vector<std::array<double, 9>> rows;

  bool empty() const { return rows.empty(); }
  // Basis of a node; null for the coordinate axes.
  const double *of(std::size_t node) const {
    if (of_node.empty() || of_node[node] < 0) return nullptr;
    return rows[static_cast<std::size_t>(of_node[node])].data();
  }
  // The stiffness of elements[0..n) of `block` (ke's elements, in order)
  // into their nodes' bases: K_ab becomes Q_a K_ab Q_b^T, a node's own
  // block symmetric as it was.
  void to_local(const host_common::ElementBlock &block, const std::size_t *elements, std::size_t n,
                BlockStiffness &ke) const;
  // Nodal vectors, 3 per node: into the bases (Q v) and back (Q^T v).
  void to_local(std::vector<double> &v) const;
  void to_global(std::vector<double> &v) const;
  // Sizes of nodal sums (|K| |u| + |f|, 3 per node) bounding those of the
  // components along the bases: |Q| s.
  void to_local_sizes(std::vector<double> &s) const;
};

}  // namespace elasticity
