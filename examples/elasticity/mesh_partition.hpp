// This rank's part of a mesh for the distributed solve: its own elements,
// the nodes they touch (its own first, then ghosts), and PETSc's global
// numbers of them.
#pragma once

#include <functional>
#include <vector>

#include "sector_problem.hpp"

namespace elasticity {

// The embedded sector: each rank generates only its range of the cells
// (equal ranges, slabs of the angle) and the nodes they touch. A node
// belongs to the rank of the lowest cell that touches it; PETSc's
// application ordering turns the grid's node keys into its numbers.
Problem distributed_sector(const ElementType &type, int level, const Cylinder &cylinder,
                           const Material &material);

// What a rank receives of a mesh the first rank cut: every solid block of
// the whole (in its order, the rank's elements in it), the nodes they
// touch with the rank's own first, PETSc's number of each, and the values
// sent along with each node.
struct ReceivedPart {
  Mesh mesh;
  std::size_t owned = 0;
  std::vector<long long> global;
  std::vector<double> values;  // width per node
};

// Collective. On the first rank `whole` is the mesh and `values` `width`
// per node of it (both empty elsewhere): its solid elements are cut into
// a part per rank by PT-Scotch (PETSc's MatPartitioning on the graph of
// elements sharing a face; without PT-Scotch, equal ranges of elements),
// each node goes to the part of its first element, and each rank is sent
// its part alone; the first rank then drops the whole. There `owner` and
// `number` receive each node's rank and PETSc number (-1: no element).
ReceivedPart send_parts(Mesh &whole, std::vector<double> &values, std::size_t width,
                        std::vector<int> *owner = nullptr, std::vector<long long> *number = nullptr);

// The partition of a received part, with the whole mesh's element and
// node counts summed over the ranks (collective).
Partition received_partition(const ReceivedPart &received);

// A mesh file (or Gmsh's mesh): `read` on the first rank only, its nodes
// checked there (host_common::InputError on every rank alike, as from
// make_problem), then cut and sent by send_parts.
Problem distributed_mesh(const std::function<Mesh()> &read, const Cylinder &cylinder,
                         const Material &material, double tolerance);

}  // namespace elasticity
