// The elasticity problem on a mesh of the cylinder sector: symmetry
// supports on x = 0, y = 0 and z = 0, the bore's faces (pressure) and the
// top's faces (end cap), and the numbering of the free degrees of freedom.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "lame.hpp"
#include "material.hpp"
#include "mesh.hpp"
#include "node_bases.hpp"

namespace elasticity {

using host_common::ElementBlock;
using host_common::ElementType;
using host_common::Mesh;

// Faces iface of the listed elements of one block.
struct FaceGroup {
  std::size_t block = 0;
  int iface = 0;
  std::vector<std::size_t> elements;
};

// Where this process's part of the mesh sits in the whole one. One process
// holds the whole mesh and owns every node. Under MPI each rank holds its
// own elements and the nodes they touch: the first `owned` of them are its
// own, the others ghosts owned by other ranks, and `global` numbers them
// all in the whole mesh (PETSc's numbering, owned nodes contiguous).
struct Partition {
  std::size_t owned = 0;
  std::vector<long long> global;  // per node; empty for one process
  std::size_t elements = 0;       // of the whole mesh
  std::size_t nodes = 0;          // of the whole mesh
  // Collective over the ranks (unset for one process): sums n values in
  // place; every rank's values one after another, in rank order.
  std::function<void(double *, std::size_t)> sum_over_ranks;
  std::function<std::vector<double>(const std::vector<double> &)> gather_all;
  // Collective (unset for one process): `values`, `width` per node, become
  // on every rank that holds a node the sum of every such rank's values.
  std::function<void(const Partition &, std::vector<double> &, std::size_t)> sum_shared_nodes;
  // Collective (unset for one process), for what is built whole on the
  // first rank: every rank's values one after another there (empty on the
  // others); `work` run there alone, what it throws thrown on every rank
  // alike; one vector per rank sent from there, each rank given its own.
  std::function<std::vector<double>(const std::vector<double> &)> gather_first;
  std::function<void(const std::function<void()> &)> on_first;
  std::function<std::vector<double>(const std::vector<std::vector<double>> &)> send_from_first;
  bool distributed() const { return static_cast<bool>(sum_over_ranks); }
  double total(double mine) const {
    if (sum_over_ranks) sum_over_ranks(&mine, 1);
    return mine;
  }
  std::vector<double> all(const std::vector<double> &mine) const {
    return gather_all ? gather_all(mine) : mine;
  }
  void sum_shared(std::vector<double> &values, std::size_t width) const {
    if (sum_shared_nodes) sum_shared_nodes(*this, values, width);
  }
  long long global_node(std::size_t local) const {
    return global.empty() ? static_cast<long long>(local) : global[local];
  }
};

struct Problem {
  Mesh mesh;  // solid blocks only
  Cylinder cylinder;
  Material material;
  // Per block where blocks differ (a model's volume groups); empty: material
  // throughout.
  std::vector<Material> block_materials;
  const Material &material_of(std::size_t block) const {
    return block < block_materials.size() ? block_materials[block] : material;
  }
  std::vector<char> fixed;       // per dof (3 per node): 1 on a symmetry plane
                                 // or at a node no element uses
  std::vector<char> used;        // per node: 1 when an element uses it
  std::size_t unused_nodes = 0;  // left out of the system
  std::vector<int> equation;     // per dof: its equation, -1 when fixed
  NodeBases bases;               // where a node's dofs are along its own axes
  int equations = 0;             // of this process's dofs
  std::size_t free_dofs = 0;     // of the whole mesh
  Partition part;
  std::vector<FaceGroup> bore;   // faces on r = a
  std::vector<FaceGroup> top;    // faces on z = h
  std::size_t elements() const { return part.elements; }  // of the whole mesh
  std::size_t local_elements() const;
  std::size_t dofs() const { return fixed.size(); }
};

// Keeps the mesh's solid blocks, finds the supports and loaded faces by
// position (within tolerance times the outer radius). Throws
// host_common::InputError when a node lies outside the sector or no
// face lies on the bore or the top (on any rank, for a part: the counts
// are collective).
Problem make_problem(Mesh mesh, const Cylinder &cylinder, const Material &material,
                     double tolerance = 1e-9, Partition part = {});

// Throws host_common::InputError naming the first node of a solid element
// outside the sector; returns the nodes no solid element uses.
std::size_t check_inside(const Mesh &mesh, const Cylinder &cylinder, double tolerance);

// The embedded mesh of one solid type at a refinement level.
Mesh sector(const ElementType &type, int level, const Cylinder &cylinder);

}  // namespace elasticity
