// This rank's part of a mesh for the distributed solve: its own elements,
// the nodes they touch (its own first, then ghosts), and PETSc's global
// numbers of them.
#pragma once

#include "sector_problem.hpp"

namespace elasticity {

// The embedded sector: each rank generates only its range of the cells
// (equal ranges, slabs of the angle) and the nodes they touch. A node
// belongs to the rank of the lowest cell that touches it; PETSc's
// application ordering turns the grid's node keys into its numbers.
Problem distributed_sector(const ElementType &type, int level, const Cylinder &cylinder,
                           const Material &material);

// A mesh every rank has read whole: its elements partitioned by PT-Scotch
// (PETSc's MatPartitioning on the graph of elements sharing a face), each
// node to the rank of its first element; the whole mesh is dropped once
// the part is cut out. Without PT-Scotch: nodes in equal ranges of their
// number, each element to the rank owning its first node. Throws
// host_common::InputError as make_problem does, on every rank alike.
Problem distributed_mesh(Mesh whole, const Cylinder &cylinder, const Material &material,
                         double tolerance);

}  // namespace elasticity
